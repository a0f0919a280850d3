#include "analysis/NumberText.h"

#include "analysis/DecimalDigits.h"
#include "analysis/DecimalParse.h"
#include "errors/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace trevian {

namespace {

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

} // namespace

namespace {

std::string Swapped(std::string text, std::string_view from, std::string_view to) {
    if (from.empty() || from == to) {
        return text;
    }
    if (const std::size_t at = text.find(from); at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace

std::string WithDecimalSeparator(std::string text, std::string_view separator) {
    return Swapped(std::move(text), ".", separator);
}

std::string WithDecimalPoint(std::string text, std::string_view separator) {
    return Swapped(std::move(text), separator, ".");
}

std::string FormatInt(std::int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void FormatRealInto(double value, std::string_view separator, std::string& text) {
    switch (std::fpclassify(value)) {
    case FP_ZERO:
        text.assign("0");
        return;
    case FP_NAN:
        text.assign("NAN");
        return;
    case FP_INFINITE:
        text.assign(std::signbit(value) ? "-INF" : "INF");
        return;
    default:
        break;
    }

    // The first rounding: 18 significant digits of the exact binary value, ties to even.
    const EighteenDigits rounded = RoundToEighteenDigits(std::fabs(value));
    char digits[18];
    WriteEighteenDigits(rounded.significand, digits);
    int exponent = rounded.exponent; // of the form d1.d2d3... x 10^exponent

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

    // Written as 0.d1d2... x 10^point, the layout switches to scientific outside -3..15. The
    // text is measured first and filled in place, in the room of the text it replaces.
    const int point = exponent + 1;
    const bool scientific = point > 15 || point < -3;
    const auto count = static_cast<std::size_t>(length);
    char exponentText[8];
    std::size_t exponentLength = 0;
    std::size_t size = value < 0 ? 1 : 0;
    if (scientific) {
        exponentLength = static_cast<std::size_t>(
            std::to_chars(exponentText, exponentText + sizeof exponentText, exponent).ptr -
            exponentText);
        size += 1 + (length > 1 ? separator.size() + count - 1 : 0) + 1 + exponentLength;
    } else if (point <= 0) {
        size += 1 + separator.size() + static_cast<std::size_t>(-point) + count;
    } else if (length <= point) {
        size += static_cast<std::size_t>(point);
    } else {
        size += count + separator.size();
    }
    // Every position not written below is one of the zeros of the layout.
    text.assign(size, '0');
    char* out = text.data();
    const auto put = [&out](const char* from, std::size_t n) { out = std::copy_n(from, n, out); };
    if (value < 0) {
        *out++ = '-';
    }
    if (scientific) {
        *out++ = digits[0];
        if (length > 1) {
            put(separator.data(), separator.size());
            put(digits + 1, count - 1);
        }
        *out++ = 'E';
        put(exponentText, exponentLength);
    } else if (point <= 0) {
        ++out;
        put(separator.data(), separator.size());
        out += -point;
        put(digits, count);
    } else if (length <= point) {
        put(digits, count);
    } else {
        const auto whole = static_cast<std::size_t>(point);
        put(digits, whole);
        put(separator.data(), separator.size());
        put(digits + whole, count - whole);
    }
}

std::string FormatReal(double value, std::string_view separator) {
    std::string text;
    FormatRealInto(value, separator, text);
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
    const std::optional<Extended> value = ParseDecimal(text, separator);
    if (!value) {
        ThrowNotReal(text);
    }
    return *value;
}

} // namespace trevian
