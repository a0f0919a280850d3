#include "analysis/NumberText.h"

#include "analysis/DecimalDigits.h"
#include "analysis/DecimalParse.h"
#include "errors/Exceptions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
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

namespace {

// The text of a figure from its 18 digits: the second rounding, then the layout.
// Inlined into both callers: the call alone costs a tenth of the text.
[[gnu::always_inline]] inline std::size_t
WriteRounded(bool negative, EighteenDigits rounded, std::string_view separator, char* const start) {
    char* out = start;
    const auto put = [&out](std::string_view part) {
        if (part.size() == 1) {
            *out++ = part[0];
        } else {
            out = std::copy(part.begin(), part.end(), out);
        }
    };
    int exponent = rounded.exponent; // of the form d1.d2d3... x 10^exponent

    // The second rounding, half up at the fifteenth digit, sees only the sixteenth of the 18
    // digits kept above, so 0.207865640521049499511... is shown as ...05 rather than ...049.
    constexpr std::uint64_t Ten14 = 100000000000000ULL;
    constexpr std::uint64_t Ten15 = 1000000000000000ULL;
    std::uint64_t significand = (rounded.significand / 100 + 5) / 10;
    if (significand == Ten15) {
        significand = Ten14;
        ++exponent;
    }
    // All fifteen digits, the first never zero, then the length without the trailing zeros; the
    // copies below take sixteen bytes at a time, of which those past the digits are overwritten
    // or left beyond the text.
    const auto high = static_cast<std::uint32_t>(significand / 100000000);
    const auto low = static_cast<std::uint32_t>(significand % 100000000);
    // The high part has seven digits, after a zero that the text leaves out.
    char written[33];
    WriteEightDigits(high, written);
    WriteEightDigits(low, written + 8);
    std::memset(written + 16, '0', 17);
    const char* const digits = written + 1;
    int length = 15;
    if (low % 10 == 0) {
        std::uint32_t rest = low;
        if (rest == 0) {
            rest = high;
            length = 7;
        }
        while (rest % 10 == 0) {
            rest /= 10;
            --length;
        }
    }

    // Written as 0.d1d2... x 10^point, the layout switches to scientific outside -3..15.
    const int point = exponent + 1;
    const auto count = static_cast<std::size_t>(length);
    if (negative) {
        *out++ = '-';
    }
    if (point > 15 || point < -3) {
        *out++ = digits[0];
        if (length > 1) {
            put(separator);
            std::memcpy(out, digits + 1, 16);
            out += count - 1;
        }
        *out++ = 'E';
        out = std::to_chars(out, out + 8, exponent).ptr;
    } else if (point <= 0) {
        *out++ = '0';
        put(separator);
        std::memcpy(out, "000", 3);
        out += -point;
        std::memcpy(out, digits, 16);
        out += count;
    } else if (length <= point) {
        std::memcpy(out, digits, 16);
        out += count;
        std::memcpy(out, "000000000000000", 16);
        out += point - length;
    } else {
        const auto whole = static_cast<std::size_t>(point);
        std::memcpy(out, digits, 16);
        out += whole;
        put(separator);
        std::memcpy(out, digits + whole, 16);
        out += count - whole;
    }
    return static_cast<std::size_t>(out - start);
}

// The texts of zero, NaN and the infinities, or 0 for a number that has digits.
std::size_t WriteSpecial(int kind, bool negative, char* const out) {
    switch (kind) {
    case FP_ZERO:
        *out = '0';
        return 1;
    case FP_NAN:
        std::memcpy(out, "NAN", 3);
        return 3;
    case FP_INFINITE:
        if (negative) {
            std::memcpy(out, "-INF", 4);
            return 4;
        }
        std::memcpy(out, "INF", 3);
        return 3;
    default:
        return 0;
    }
}

} // namespace

std::size_t WriteReal(double value, std::string_view separator, char* const start) {
    if (const std::size_t special =
            WriteSpecial(std::fpclassify(value), std::signbit(value), start)) {
        return special;
    }
    // The first rounding: 18 significant digits of the exact binary value, ties to even.
    return WriteRounded(value < 0, RoundToEighteenDigits(std::fabs(value)), separator, start);
}

std::size_t WriteFloat(float value, std::string_view separator, char* const start) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    // A normal float, the usual case, is known by its exponent field alone; a subnormal has
    // digits as well.
    if (magnitude - 0x00800000u >= 0x7F000000u) {
        if (const std::size_t special =
                WriteSpecial(std::fpclassify(value), std::signbit(value), start)) {
            return special;
        }
    }
    return WriteRounded(magnitude != bits, FloatEighteenDigits(std::bit_cast<float>(magnitude)),
                        separator, start);
}

namespace {

// The text into `text`, through a room on the stack unless the separator is too long for it.
template <typename Value>
void TextInto(Value value, std::string_view separator, std::string& text,
              std::size_t (*write)(Value, std::string_view, char*)) {
    char buffer[RealTextRoom + 8];
    if (separator.size() > 8) {
        std::string room(RealTextRoom + separator.size(), '\0');
        text.assign(room.data(), write(value, separator, room.data()));
        return;
    }
    text.assign(buffer, write(value, separator, buffer));
}

} // namespace

void FormatRealInto(double value, std::string_view separator, std::string& text) {
    TextInto(value, separator, text, WriteReal);
}

void FormatFloatInto(float value, std::string_view separator, std::string& text) {
    TextInto(value, separator, text, WriteFloat);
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
