#include "batch/PackedCell.h"

#include <cstdint>
#include <cstring>

namespace trevian::batch {

namespace {

// Exponent all ones, the quiet bit clear and bit 21 set: a signalling NaN that neither a stored
// value, nor the quiet NaN of a refused cell, nor an infinity (empty payload) can be.
constexpr std::uint32_t PackedMark = 0x7F800000u | (1u << 21);
constexpr std::uint32_t PackedMask = 0x7FE00000u;
constexpr std::uint32_t DigitBits = 18;
constexpr std::uint32_t MaxPackedDigits = (1u << DigitBits) - 1;
constexpr int MaxPackedDecimals = 7;

} // namespace

std::optional<float> PackPlainCell(std::string_view text, char decimalMark) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        i = 1;
    }
    std::uint32_t digits = 0;
    bool anyDigit = false;
    // -1 before the mark.
    int decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
            if (digits > MaxPackedDigits) {
                return std::nullopt;
            }
            anyDigit = true;
            decimals += decimals >= 0 ? 1 : 0;
            continue;
        }
        if (c == decimalMark && decimals < 0 && anyDigit) {
            decimals = 0;
            continue;
        }
        return std::nullopt;
    }
    if (!anyDigit || decimals == 0 || decimals > MaxPackedDecimals) {
        return std::nullopt;
    }
    const std::uint32_t bits =
        (negative ? 0x80000000u : 0u) | PackedMark |
        (static_cast<std::uint32_t>(decimals < 0 ? 0 : decimals) << DigitBits) | digits;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool IsPackedCell(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & PackedMask) == PackedMark;
}

void AppendPackedCell(std::string& out, float value, char separator) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int decimals = static_cast<int>((bits >> DigitBits) & 7u);
    std::uint32_t digits = bits & MaxPackedDigits;
    // Written from the end: the digits, the mark after the whole part, the sign. At least one
    // digit before the mark: 5 with two decimals is 0.05.
    char text[16];
    char* start = text + sizeof text;
    int written = 0;
    do {
        if (written == decimals && written != 0) {
            *--start = separator;
        }
        *--start = static_cast<char>('0' + digits % 10);
        digits /= 10;
        ++written;
    } while (digits != 0 || written <= decimals);
    if ((bits & 0x80000000u) != 0) {
        *--start = '-';
    }
    out.append(start, static_cast<std::size_t>(text + sizeof text - start));
}

} // namespace trevian::batch
