/*
 * Reads numbers under a fixed "C" locale, leaving the thread's own locale untouched.
 */
#include "analysis/CNumberText.h"

#include <cfenv>
#include <cstdlib>
#include <locale.h>

namespace trevian {

namespace {

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

long double ReadCNumber(const char* text) {
    std::fenv_t environment;
    std::feholdexcept(&environment);
    const long double value = strtold_l(text, nullptr, CLocale());
    // Restores the saved flags, discarding any the conversion raised, such as inexact.
    std::fesetenv(&environment);
    return value;
}

} // namespace trevian
