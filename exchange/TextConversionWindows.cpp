/*
 * Converts Windows-1251 bytes and UTF-16 pieces to UTF-8 with the Windows code-page calls. Convert
 * assembles the units itself, finds the longest valid run from the start and hands only that to
 * the system, so the place and reason of a stop come from its own scan. No state passes from one
 * call to the next except the byte order.
 */
#include "exchange/TextConversion.h"

#include <windows.h>

namespace trevian::exchange {

namespace {

void AppendUtf8(const wchar_t* units, std::size_t count, std::string& out) {
    // WideCharToMultiByte treats a length of zero as an error, so an empty run stops here.
    if (count == 0) {
        return;
    }
    // The first call only measures; the second writes into exactly that much new room at the end
    // of out.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(count), nullptr, 0,
                                             nullptr, nullptr);
    const std::size_t used = out.size();
    out.resize(used + static_cast<std::size_t>(length));
    ::WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(count), out.data() + used, length,
                          nullptr, nullptr);
}

bool IsHigh(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::string Cp1251ByteAsUtf8(unsigned char byte) {
    const char in = static_cast<char>(byte);
    wchar_t unit = 0;
    if (::MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, &in, 1, &unit, 1) != 1) {
        return {};
    }
    // Windows fills the code page's one unassigned byte (0x98) with the C1 control of the same
    // number; the code page itself, and iconv, have no character there.
    if (byte >= 0x80 && unit >= 0x80 && unit <= 0x9F) {
        return {};
    }
    std::string out;
    AppendUtf8(&unit, 1, out);
    return out;
}

Utf16Conversion::Utf16Conversion(bool littleEndian) : littleEndian_(littleEndian) {}

Utf16Conversion::~Utf16Conversion() = default;

Utf16Conversion::Stop Utf16Conversion::Convert(std::string_view in, std::size_t& consumed,
                                               std::string& out) {
    // Read as unsigned, since a negative char would spread its sign bits over the other half of
    // the unit.
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t count = in.size() / 2;
    std::wstring units(count, L'\0');
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned first = bytes[2 * i];
        const unsigned second = bytes[2 * i + 1];
        // The bytes 10 04 in little-endian order give 0x10 | 0x0400 = 0x0410, the Cyrillic capital
        // А.
        units[i] =
            static_cast<wchar_t>(littleEndian_ ? first | (second << 8) : (first << 8) | second);
    }
    // The units up to the first that does not belong to a valid sequence.
    std::size_t good = 0;
    // An odd last byte is half a unit. The scan below overwrites this if it meets an invalid
    // sequence earlier.
    Stop stop = in.size() % 2 != 0 ? Stop::Cut : Stop::Done;
    while (good < count) {
        const wchar_t unit = units[good];
        if (IsHigh(unit)) {
            // The second half of the pair may open the next piece, so this is a cut and not an
            // error.
            if (good + 1 == count) {
                stop = Stop::Cut;
                break;
            }
            if (!IsLow(units[good + 1])) {
                stop = Stop::Invalid;
                break;
            }
            good += 2;
        } else if (IsLow(unit)) {
            // A valid pair is stepped over whole, so a low unit met here has no high one before
            // it.
            stop = Stop::Invalid;
            break;
        } else {
            ++good;
        }
    }
    AppendUtf8(units.data(), good, out);
    // For 41 00 3D D8 in little-endian order good is 1, so consumed is 2 and the lone high unit is
    // left to the caller.
    consumed = 2 * good;
    return stop;
}

} // namespace trevian::exchange
