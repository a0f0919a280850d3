#include "NumberText.h"

#include "Exceptions.h"

#include <cerrno>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <utility>

namespace trevian {

namespace {

// True when text is the UTF-8 encoding of exactly one code point (shortest form, no surrogate).
bool IsOneUtf8Character(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    if (lead < 0x80) {
        length = 1;
        codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return false;
    }
    if (text.size() != length) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    return codePoint >= shortest[length] && codePoint <= 0x10FFFF &&
           (codePoint < 0xD800 || codePoint > 0xDFFF);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

[[noreturn]] void ThrowConvertError(std::string_view text, std::string_view rest) {
    std::string message = "'";
    message.append(text).append(rest);
    throw EConvertError(std::move(message));
}

[[noreturn]] void ThrowNotInteger(std::string_view text) {
    ThrowConvertError(text, "' is not a valid integer value");
}

[[noreturn]] void ThrowNotReal(std::string_view text) {
    ThrowConvertError(text, "' is not a valid floating point value");
}

// The C library's decimal point follows setlocale(), which the windows set from the user's
// environment; the canonical texts handed to strtold are always in the C locale.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::string DecimalSeparatorFrom(std::string_view candidate) {
    return IsOneUtf8Character(candidate) ? std::string(candidate) : std::string(".");
}

std::string FormatInt(std::int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatReal(double value, std::string_view separator) {
    switch (std::fpclassify(value)) {
    case FP_ZERO:
        return "0";
    case FP_NAN:
        return "NAN";
    case FP_INFINITE:
        return std::signbit(value) ? "-INF" : "INF";
    default:
        break;
    }

    // libstdc++ converts exactly and rounds ties to even, which is the first rounding: 18
    // significant digits of the exact binary value, laid out as "d.ddddddddddddddddde±x".
    char buffer[40];
    const auto converted = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::scientific, 17);
    char digits[18];
    digits[0] = buffer[0];
    for (int i = 1; i < 18; ++i) {
        digits[i] = buffer[i + 1];
    }
    const char* exponentText = buffer + 20;
    if (*exponentText == '+') {
        ++exponentText;
    }
    int exponent = 0; // of the form d1.d2d3... x 10^exponent
    std::from_chars(exponentText, converted.ptr, exponent);

    // The second rounding, half up at the fifteenth digit, sees only the 18 digits kept above, so
    // 0.207865640521049499511... is shown as ...05 rather than ...049.
    int length = 15;
    if (digits[15] >= '5') {
        int i = 14;
        while (i >= 0 && digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';
            length = 1;
            ++exponent;
        }
    }
    while (length > 1 && digits[length - 1] == '0') {
        --length;
    }

    std::string text;
    text.reserve(32);
    if (value < 0) {
        text += '-';
    }
    // Written as 0.d1d2... x 10^point, the layout switches to scientific outside -3..15.
    const int point = exponent + 1;
    if (point > 15 || point < -3) {
        text += digits[0];
        if (length > 1) {
            text += separator;
            text.append(digits + 1, digits + length);
        }
        text += 'E';
        char exponentBuffer[8];
        const auto written =
            std::to_chars(exponentBuffer, exponentBuffer + sizeof exponentBuffer, exponent);
        text.append(exponentBuffer, written.ptr);
    } else if (point <= 0) {
        text += '0';
        text += separator;
        text.append(static_cast<std::size_t>(-point), '0');
        text.append(digits, digits + length);
    } else if (length <= point) {
        text.append(digits, digits + length);
        text.append(static_cast<std::size_t>(point - length), '0');
    } else {
        text.append(digits, digits + point);
        text += separator;
        text.append(digits + point, digits + length);
    }
    return text;
}

std::int32_t ParseInt(std::string_view text) {
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size && text[pos] == ' ') {
        ++pos;
    }

    bool hex = false;
    if (pos < size && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        hex = true;
        pos += 1;
    } else if (pos + 1 < size && text[pos] == '0' &&
               (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        hex = true;
        pos += 2;
    }

    if (hex) {
        // Leading zeros are not significant; past eight significant digits the pattern would
        // not fit 32 bits.
        const std::size_t first = pos;
        std::uint32_t pattern = 0;
        int significant = 0;
        for (; pos < size; ++pos) {
            const int digit = HexDigitValue(text[pos]);
            if (digit < 0) {
                break;
            }
            if (significant > 0 || digit != 0) {
                if (++significant > 8) {
                    ThrowNotInteger(text);
                }
            }
            pattern = (pattern << 4) | static_cast<std::uint32_t>(digit);
        }
        if (pos == first || pos != size) {
            ThrowNotInteger(text);
        }
        return static_cast<std::int32_t>(pattern);
    }

    bool negative = false;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t first = pos;
    // The magnitude saturates just above the widest allowed value, so any number of digits is
    // read without overflowing the accumulator.
    constexpr std::uint64_t limit = 2147483648u;
    std::uint64_t magnitude = 0;
    for (; pos < size && IsDigit(text[pos]); ++pos) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        if (magnitude > limit) {
            magnitude = limit + 1;
        }
    }
    if (pos == first || pos != size || magnitude > (negative ? limit : limit - 1)) {
        ThrowNotInteger(text);
    }
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
}

Extended ParseReal(std::string_view text, std::string_view separator) {
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size && text[pos] == ' ') {
        ++pos;
    }

    // The number is rewritten as "[-]digits[.digits]e[-]exponent" for the C library.
    std::string canonical;
    canonical.reserve(size + 8);
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        if (text[pos] == '-') {
            canonical += '-';
        }
        ++pos;
    }
    const std::size_t mantissaStart = pos;
    canonical += '0';
    for (; pos < size && IsDigit(text[pos]); ++pos) {
        canonical += text[pos];
    }
    if (text.substr(pos, separator.size()) == separator) {
        pos += separator.size();
        canonical += '.';
        for (; pos < size && IsDigit(text[pos]); ++pos) {
            canonical += text[pos];
        }
    }
    if (pos == mantissaStart) {
        ThrowNotReal(text);
    }

    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
        // Digits are taken only while the exponent is below 500, so it stays under 5000 and
        // a longer exponent leaves a digit behind, which is refused below.
        int exponent = 0;
        for (; pos < size && IsDigit(text[pos]) && exponent < 500; ++pos) {
            exponent = exponent * 10 + (text[pos] - '0');
        }
        canonical += 'e';
        if (negativeExponent) {
            canonical += '-';
        }
        canonical += std::to_string(exponent);
    }

    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    if (pos != size) {
        ThrowNotReal(text);
    }

    // glibc rounds correctly to nearest even, including into the subnormal range. The conversion
    // must neither trap nor leave its inexact or underflow flags for the checked arithmetic.
    std::fenv_t environment;
    std::feholdexcept(&environment);
    const int savedErrno = errno;
    errno = 0;
    const Extended value = strtold_l(canonical.c_str(), nullptr, CLocale());
    const bool overflow = errno == ERANGE && std::isinf(value);
    errno = savedErrno;
    std::fesetenv(&environment);
    if (overflow) {
        ThrowNotReal(text);
    }
    return value;
}

} // namespace trevian
