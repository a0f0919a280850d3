#include "Cell.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace trevian::exchange {

std::string NumberText(double value, char decimalMark) {
    if (!std::isfinite(value)) {
        return {};
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (decimalMark != '.') {
        std::replace(text.begin(), text.end(), '.', decimalMark);
    }
    return text;
}

} // namespace trevian::exchange
