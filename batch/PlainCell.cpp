#include "batch/PlainCell.h"

#include <cstdint>

#include "analysis/DecimalParse.h"

namespace trevian::batch {

namespace {

// Fifteen digits stay below 2^53, which StoredDecimal converts in double.
constexpr int MaxPlainDigits = 15;

} // namespace

std::optional<float> PlainCellValue(std::string_view text, char decimalMark) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    p += negative ? 1 : 0;
    // The digits before the mark, then those after it: each a run of digits, no other byte.
    const char* const whole = p;
    std::uint64_t digits = 0;
    for (; p != end && static_cast<unsigned char>(*p - '0') <= 9; ++p) {
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    const auto wholeDigits = static_cast<int>(p - whole);
    int decimals = 0;
    if (p != end) {
        if (*p != decimalMark || wholeDigits == 0) {
            return std::nullopt;
        }
        const char* const fraction = ++p;
        for (; p != end && static_cast<unsigned char>(*p - '0') <= 9; ++p) {
            digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        decimals = static_cast<int>(p - fraction);
        if (p != end || decimals == 0) {
            return std::nullopt;
        }
    }
    // More digits would have wrapped the sum, which is then not used.
    if (wholeDigits == 0 || wholeDigits + decimals > MaxPlainDigits) {
        return std::nullopt;
    }
    return StoredDecimal(negative, digits, decimals);
}

} // namespace trevian::batch
