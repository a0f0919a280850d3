#include "batch/PlainCell.h"

#include <cstdint>

#include "analysis/DecimalParse.h"

namespace trevian::batch {

namespace {

// Fifteen digits stay below 2^53, which StoredDecimal converts in double.
constexpr int MaxPlainDigits = 15;

} // namespace

std::optional<float> PlainCellValue(std::string_view text, char decimalMark) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        i = 1;
    }
    std::uint64_t digits = 0;
    int count = 0;
    // -1 before the mark.
    int decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++count > MaxPlainDigits) {
                return std::nullopt;
            }
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            decimals += decimals >= 0 ? 1 : 0;
            continue;
        }
        if (c == decimalMark && decimals < 0 && count > 0) {
            decimals = 0;
            continue;
        }
        return std::nullopt;
    }
    if (count == 0 || decimals == 0) {
        return std::nullopt;
    }
    return StoredDecimal(negative, digits, decimals < 0 ? 0 : decimals);
}

} // namespace trevian::batch
