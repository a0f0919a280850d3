/*
 * Formats doubles with std::to_chars, which ignores the locale, so the point is a '.' until
 * ShortestText replaces it: 1.5 with "," gives "1,5".
 */
#include "exchange/Cell.h"

#include <charconv>
#include <cmath>

namespace trevian::exchange {

std::string ShortestText(double value, std::string_view separator) {
    // The longest result, such as -2.2250738585072014e-308, takes 24 characters, so to_chars
    // cannot run out of room.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (separator != ".") {
        if (const auto point = text.find('.'); point != std::string::npos) {
            text.replace(point, 1, separator);
        }
    }
    return text;
}

std::string NumberText(double value, char decimalMark) {
    return std::isfinite(value) ? ShortestText(value, std::string_view(&decimalMark, 1))
                                : std::string();
}

} // namespace trevian::exchange
