#include "CNumberText.h"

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
    return strtold_l(text, nullptr, CLocale());
}

} // namespace trevian
