#include "analysis/CNumberText.h"

#include <cfenv>
#include <clocale>
#include <cstdlib>
#include <string>
#include <xmmintrin.h>

namespace trevian {

namespace {

long double Read(const char* text) {
    // MinGW's feholdexcept and fesetenv keep the x87 unit's flags but not those of SSE, which
    // strtold also uses: its control and status register is kept on its own.
    const unsigned int sse = _mm_getcsr();
    std::fenv_t environment;
    std::feholdexcept(&environment);
    const long double value = std::strtold(text, nullptr);
    std::fesetenv(&environment);
    _mm_setcsr(sse);
    return value;
}

} // namespace

// MinGW's strtold keeps the 80-bit precision and rounds as glibc's does, but has no form that
// takes a locale: the text gets the current locale's decimal point instead of its own.
long double ReadCNumber(const char* text) {
    const std::lconv* conventions = std::localeconv();
    const char* point = conventions != nullptr ? conventions->decimal_point : ".";
    if (point == nullptr || std::string(point) == ".") {
        return Read(text);
    }
    std::string local;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.') {
            local += point;
        } else {
            local += *p;
        }
    }
    return Read(local.c_str());
}

} // namespace trevian
