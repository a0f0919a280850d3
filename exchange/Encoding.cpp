#include "Encoding.h"

#include "ExchangeErrors.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace trevian::exchange {

namespace {

std::uint64_t LineAt(std::string_view bytes, std::size_t offset, std::uint64_t firstLine) {
    return firstLine +
           static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            throw EInputError(std::string("Преобразование кодировки ") + from +
                              " недоступно в системе");
        }
    }
    ~Iconv() { iconv_close(handle_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // The converted text, or false when the input holds a sequence the source encoding lacks.
    bool Convert(std::string_view in, std::string& out) {
        out.resize(in.size() * 4 + 16);
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        const std::size_t result = iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
        if (result == static_cast<std::size_t>(-1)) {
            return false;
        }
        out.resize(out.size() - outLeft);
        return true;
    }

private:
    iconv_t handle_;
};

// Windows-1251 is one byte a character, so the whole code page is decoded once through iconv
// and the text then goes through the table, which is many times faster than a call per chunk.
struct Cp1251Table {
    std::array<std::array<char, 3>, 256> bytes{};
    std::array<std::uint8_t, 256> lengths{};
};

const Cp1251Table& Cp1251() {
    static const Cp1251Table table = [] {
        Cp1251Table t;
        Iconv convert("UTF-8", "CP1251");
        std::string out;
        for (int byte = 0; byte < 256; ++byte) {
            const char in = static_cast<char>(byte);
            if (convert.Convert(std::string_view(&in, 1), out) && !out.empty() && out.size() <= 3) {
                std::copy(out.begin(), out.end(), t.bytes[byte].begin());
                t.lengths[byte] = static_cast<std::uint8_t>(out.size());
            }
        }
        return t;
    }();
    return table;
}

std::string FromUtf16(std::string_view bytes) {
    const bool little = static_cast<unsigned char>(bytes[0]) == 0xFF;
    Iconv convert("UTF-8", little ? "UTF-16LE" : "UTF-16BE");
    std::string out;
    if (!convert.Convert(bytes.substr(2), out)) {
        throw EInputError("Текст в UTF-16 повреждён: в нём есть недопустимая последовательность");
    }
    RequireText(out);
    return out;
}

} // namespace

std::size_t Utf8BomLength(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

bool IsValidUtf8(std::string_view bytes) {
    return FirstInvalidUtf8(bytes) == std::string_view::npos;
}

std::size_t FirstInvalidUtf8(std::string_view bytes) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto* end = p + bytes.size();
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
        int length;
        std::uint32_t min;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, min = 0x10000;
        } else {
            return static_cast<std::size_t>(p - begin);
        }
        if (end - p < length) {
            return static_cast<std::size_t>(p - begin);
        }
        std::uint32_t code = lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return static_cast<std::size_t>(p - begin);
            }
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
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
    static const auto forbidden = [] {
        std::array<std::uint8_t, 256> table{};
        for (int byte = 0; byte < 0x20; ++byte) {
            table[byte] = 1;
        }
        for (const char allowed : {'\t', '\n', '\v', '\f', '\r'}) {
            table[static_cast<unsigned char>(allowed)] = 0;
        }
        return table;
    }();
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
    if (bytes.size() >= 2 && (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))) {
        return FromUtf16(bytes);
    }
    bytes.remove_prefix(Utf8BomLength(bytes));
    RequireText(bytes);
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    AppendCp1251AsUtf8(bytes, out);
    return out;
}

} // namespace trevian::exchange
