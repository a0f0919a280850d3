#include "CNumberText.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace trevian {

// MinGW's strtold keeps the 80-bit precision and rounds as glibc's does, but has no form that
// takes a locale: the text gets the current locale's decimal point instead of its own.
long double ReadCNumber(const char* text) {
    const std::lconv* conventions = std::localeconv();
    const char* point = conventions != nullptr ? conventions->decimal_point : ".";
    if (point == nullptr || std::string(point) == ".") {
        return std::strtold(text, nullptr);
    }
    std::string local;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.') {
            local += point;
        } else {
            local += *p;
        }
    }
    return std::strtold(local.c_str(), nullptr);
}

} // namespace trevian
