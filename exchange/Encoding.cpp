#include "exchange/Encoding.h"

#include "exchange/ExchangeErrors.h"
#include "exchange/TextConversion.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>

namespace trevian::exchange {

namespace {

std::uint64_t LineAt(std::string_view bytes, std::size_t offset, std::uint64_t firstLine) {
    return firstLine +
           static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

// Windows-1251 is one byte a character, so the whole code page is decoded once by the system
// and the text then goes through the table, which is many times faster than a call per chunk.
struct Cp1251Table {
    std::array<std::array<char, 3>, 256> bytes{};
    std::array<std::uint8_t, 256> lengths{};
};

const Cp1251Table& Cp1251() {
    static const Cp1251Table table = [] {
        Cp1251Table t;
        for (int byte = 0; byte < 256; ++byte) {
            const std::string out = Cp1251ByteAsUtf8(static_cast<unsigned char>(byte));
            if (!out.empty() && out.size() <= 3) {
                std::copy(out.begin(), out.end(), t.bytes[byte].begin());
                t.lengths[byte] = static_cast<std::uint8_t>(out.size());
            }
        }
        return t;
    }();
    return table;
}

// The control characters text does not hold: all below a space but a tab, the line breaks, a
// vertical tab and a form feed.
const std::array<std::uint8_t, 256>& ControlBytes() {
    static const auto table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int byte = 0; byte < 0x20; ++byte) {
            t[byte] = 1;
        }
        for (const char allowed : {'\t', '\n', '\v', '\f', '\r'}) {
            t[static_cast<unsigned char>(allowed)] = 0;
        }
        return t;
    }();
    return table;
}

// The length of the valid multi-byte UTF-8 sequence at p, or 0 when none starts there.
int SequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = *p;
    int length;
    std::uint32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length) {
        return 0;
    }
    std::uint32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// A code unit of what the users write: ASCII text, Latin and Cyrillic letters, the general
// punctuation (dashes, quotes) and "№".
bool IsLikelyUnit(unsigned unit) {
    return unit == '\t' || unit == '\n' || unit == '\r' || (unit >= 0x20 && unit < 0x7F) ||
           (unit >= 0xA0 && unit < 0x530) || (unit >= 0x2000 && unit < 0x2070) || unit == 0x2116;
}

// How many code units UTF-16 detection looks at.
constexpr std::size_t kUtf16SampleUnits = 32 * 1024;

} // namespace

std::optional<Utf16Form> DetectUtf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) {
        return Utf16Form{true, 2};
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return Utf16Form{false, 2};
    }
    const std::size_t units = std::min(bytes.size() / 2, kUtf16SampleUnits);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::array<std::uint8_t, 256>& control = ControlBytes();
    if (units == 0 || !std::any_of(data, data + 2 * units,
                                   [&](unsigned char byte) { return control[byte] != 0; })) {
        return std::nullopt;
    }
    std::size_t little = 0;
    std::size_t big = 0;
    for (std::size_t i = 0; i < units; ++i) {
        const unsigned first = data[2 * i];
        const unsigned second = data[2 * i + 1];
        little += IsLikelyUnit(first | (second << 8));
        big += IsLikelyUnit((first << 8) | second);
    }
    // Nine units in ten leave room for a few signs of other alphabets.
    if (little > big && little * 10 >= units * 9) {
        return Utf16Form{true, 0};
    }
    if (big > little && big * 10 >= units * 9) {
        return Utf16Form{false, 0};
    }
    return std::nullopt;
}

Utf16Decoder::Utf16Decoder(bool littleEndian) : handle_(new Utf16Conversion(littleEndian)) {}

Utf16Decoder::~Utf16Decoder() {
    delete static_cast<Utf16Conversion*>(handle_);
}

void Utf16Decoder::Append(std::string_view bytes, std::string& out, bool last) {
    pending_.append(bytes);
    const std::size_t start = out.size();
    std::size_t consumed = 0;
    const Utf16Conversion::Stop stop =
        static_cast<Utf16Conversion*>(handle_)->Convert(pending_, consumed, out);
    if (stop == Utf16Conversion::Stop::Invalid || (stop == Utf16Conversion::Stop::Cut && last)) {
        const std::uint64_t line =
            lines_ + 1 +
            static_cast<std::uint64_t>(
                std::count(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\n'));
        throw EInputError("Строка " + std::to_string(line) +
                              ": текст в UTF-16 повреждён, в нём недопустимая последовательность",
                          line);
    }
    lines_ += static_cast<std::uint64_t>(
        std::count(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\n'));
    pending_.erase(0, consumed);
}

namespace {

// One step of the byte-at-a-time check from the start of a sequence: the bytes it takes, or 0
// for a control character or a byte that starts no valid sequence.
int CleanStep(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
        return ControlBytes()[lead] != 0 ? 0 : 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
        return 2;
    }
    return SequenceLength(p, end);
}

// How far from the start the bytes are valid UTF-8 (and, with refuseControls, free of the control
// characters RequireText refuses), looked at 64 bytes at a time; the offset returned is a
// sequence boundary at or before the first fault, and the bytes' size when there is none there.
// ASCII and the sequences of two bytes and of three with a lead 0xE1..0xEC or 0xEE..0xEF (the
// Cyrillic letters, "№", dashes and quotes) are told by masks: every continuation byte must be
// one a lead before it asks for, and every byte outside ASCII a lead or a continuation. A window
// with anything else stops the scan, for the byte-by-byte check to go on from.
template <bool refuseControls> std::size_t CleanPrefix(std::string_view bytes) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto* const end = p + bytes.size();
    const __m128i belowSpace = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8('\t');
    // '\t' '\n' '\v' '\f' '\r' are the codes 9 to 13.
    const __m128i breaks = _mm_set1_epi8(4);
    const __m128i lead2Low = _mm_set1_epi8(static_cast<char>(0xC2));
    const __m128i lead2Range = _mm_set1_epi8(0xDF - 0xC2);
    const __m128i lead3Low = _mm_set1_epi8(static_cast<char>(0xE1));
    const __m128i lead3Range = _mm_set1_epi8(0xEF - 0xE1);
    const __m128i surrogateLead = _mm_set1_epi8(static_cast<char>(0xED));
    // The continuation bytes 0x80..0xBF are, as signed bytes, those below 0xC0's -64.
    const __m128i continuationEnd = _mm_set1_epi8(static_cast<char>(0xC0));
    // The continuations the last window's leads ask of this one (bit 0 its first byte), and where
    // the sequence they complete starts.
    std::uint64_t carried = 0;
    const unsigned char* boundary = p;
    while (end - p >= 64) {
        std::uint64_t high = 0;
        std::uint64_t leads2 = 0;
        std::uint64_t leads3 = 0;
        std::uint64_t continuations = 0;
        __m128i refused = _mm_setzero_si128();
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            if constexpr (refuseControls) {
                const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, belowSpace), block);
                const __m128i shifted = _mm_sub_epi8(block, tab);
                const __m128i allowed = _mm_cmpeq_epi8(_mm_min_epu8(shifted, breaks), shifted);
                refused = _mm_or_si128(refused, _mm_andnot_si128(allowed, control));
            }
            const __m128i from2 = _mm_sub_epi8(block, lead2Low);
            const __m128i from3 = _mm_sub_epi8(block, lead3Low);
            const __m128i is3 =
                _mm_andnot_si128(_mm_cmpeq_epi8(block, surrogateLead),
                                 _mm_cmpeq_epi8(_mm_min_epu8(from3, lead3Range), from3));
            const int shift = 16 * k;
            high |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(block))} << shift;
            leads2 |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(
                          _mm_cmpeq_epi8(_mm_min_epu8(from2, lead2Range), from2)))}
                      << shift;
            leads3 |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is3))} << shift;
            continuations |= std::uint64_t{static_cast<std::uint16_t>(
                                 _mm_movemask_epi8(_mm_cmplt_epi8(block, continuationEnd)))}
                             << shift;
        }
        const std::uint64_t asked = (leads2 << 1) | (leads3 << 1) | (leads3 << 2) | carried;
        if (_mm_movemask_epi8(refused) != 0 || (leads2 | leads3 | continuations) != high ||
            asked != continuations) {
            break;
        }
        const std::uint64_t lastTwo = (leads2 | leads3) >> 63;
        carried = lastTwo | ((leads3 >> 63) << 1) | ((leads3 >> 62) & 1);
        p += 64;
        boundary = lastTwo != 0 ? p - 1 : ((leads3 >> 62) & 1) != 0 ? p - 2 : p;
    }
    return static_cast<std::size_t>(boundary - begin);
}

// True when the bytes hold no control character RequireText refuses and are valid UTF-8.
bool IsCleanUtf8Text(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    p += CleanPrefix<true>(bytes);
    while (p < end) {
        // Past a window the masks do not take, on with them from the next boundary.
        if (end - p >= 128) {
            for (const unsigned char* const stop = p + 64; p < stop;) {
                const int length = CleanStep(p, end);
                if (length == 0) {
                    return false;
                }
                p += length;
            }
            const std::string_view rest(reinterpret_cast<const char*>(p),
                                        static_cast<std::size_t>(end - p));
            p += CleanPrefix<true>(rest);
            continue;
        }
        const int length = CleanStep(p, end);
        if (length == 0) {
            return false;
        }
        p += length;
    }
    return true;
}

} // namespace

bool ReadsAsUtf8(std::string_view bytes) {
    if (FirstInvalidUtf8(bytes) == std::string_view::npos) {
        return true;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    std::size_t valid = 0;
    std::size_t invalid = 0;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (const int length = SequenceLength(p, end)) {
            ++valid;
            p += length;
        } else {
            ++invalid;
            ++p;
        }
    }
    return valid > invalid || invalid == 0;
}

void RequireUtf8(std::string_view bytes, std::uint64_t firstLine) {
    const std::size_t bad = FirstInvalidUtf8(bytes);
    if (bad == std::string_view::npos) {
        return;
    }
    const std::uint64_t line = LineAt(bytes, bad, firstLine);
    const std::size_t lineStart = bytes.substr(0, bad).find_last_of('\n');
    // In characters, as an editor shows the line: the bytes before the bad one are good UTF-8.
    std::uint64_t column = 1;
    for (std::size_t i = lineStart == std::string_view::npos ? 0 : lineStart + 1; i < bad; ++i) {
        column += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
    }
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(bytes[bad]));
    throw EInputError("Строка " + std::to_string(line) + ", столбец " + std::to_string(column) +
                          ": байт " + byte +
                          " недопустим в UTF-8, в котором записан остальной текст",
                      line, column);
}

std::size_t Utf8BomLength(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

bool IsValidUtf8(std::string_view bytes) {
    return FirstInvalidUtf8(bytes) == std::string_view::npos;
}

std::size_t FirstInvalidUtf8(std::string_view bytes) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin + CleanPrefix<false>(bytes);
    const auto* const end = begin + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            // Runs of ASCII (numbers and separators) eight bytes at a time.
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                if ((word & 0x8080808080808080ULL) != 0) {
                    break;
                }
                p += 8;
            }
            continue;
        }
        // Two-byte letters (Cyrillic) are the common case of a text outside ASCII.
        if (lead >= 0xC2 && lead <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            p += 2;
            continue;
        }
        const int length = SequenceLength(p, end);
        if (length == 0) {
            return static_cast<std::size_t>(p - begin);
        }
        p += length;
    }
    return std::string_view::npos;
}

std::string_view WorkbookKind(std::string_view bytes) {
    if (bytes.starts_with("PK\x03\x04")) {
        return "книга XLSX или ODS";
    }
    if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        return "книга Excel 97–2003 (XLS)";
    }
    return {};
}

void RequireText(std::string_view bytes, std::uint64_t firstLine) {
    const std::array<std::uint8_t, 256>& forbidden = ControlBytes();
    // Blocks without a branch a byte, then the byte itself only in a block that has one.
    constexpr std::size_t kBlock = 64;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t start = 0; start < bytes.size(); start += kBlock) {
        const std::size_t end = std::min(bytes.size(), start + kBlock);
        std::uint8_t any = 0;
        for (std::size_t i = start; i < end; ++i) {
            any |= forbidden[data[i]];
        }
        if (any == 0) {
            continue;
        }
        for (std::size_t i = start; i < end; ++i) {
            if (forbidden[data[i]]) {
                throw EInputError("Данные не похожи на текст: в строке " +
                                  std::to_string(LineAt(bytes, i, firstLine)) +
                                  " есть управляющий символ с кодом " + std::to_string(data[i]));
            }
        }
    }
}

void RequireUtf8Text(std::string_view bytes, std::uint64_t firstLine) {
    if (IsCleanUtf8Text(bytes)) {
        return;
    }
    // The first control character is named before any bad byte, wherever each stands.
    RequireText(bytes, firstLine);
    RequireUtf8(bytes, firstLine);
}

void AppendCp1251AsUtf8(std::string_view bytes, std::string& out, std::uint64_t firstLine) {
    const Cp1251Table& table = Cp1251();
    const std::size_t start = out.size();
    out.resize(start + bytes.size() * 3);
    char* write = out.data() + start;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            *write++ = static_cast<char>(byte);
            continue;
        }
        const std::uint8_t length = table.lengths[byte];
        if (length == 0) {
            out.resize(start);
            throw EInputError("Текст не в UTF-8 и не в Windows-1251: в строке " +
                              std::to_string(LineAt(bytes, i, firstLine)) +
                              " есть байт, которого нет в этих кодировках");
        }
        std::memcpy(write, table.bytes[byte].data(), length);
        write += length;
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
}

std::string ToUtf8(std::string_view bytes) {
    if (const std::optional<Utf16Form> utf16 = DetectUtf16(bytes)) {
        Utf16Decoder decoder(utf16->littleEndian);
        std::string out;
        decoder.Append(bytes.substr(utf16->markLength), out, true);
        RequireText(out);
        return out;
    }
    const std::size_t bom = Utf8BomLength(bytes);
    bytes.remove_prefix(bom);
    RequireText(bytes);
    if (bom > 0 || ReadsAsUtf8(bytes)) {
        RequireUtf8(bytes);
        return std::string(bytes);
    }
    std::string out;
    AppendCp1251AsUtf8(bytes, out);
    return out;
}

} // namespace trevian::exchange
