#include "exchange/CLocaleScope.h"

#include <clocale>
#include <locale.h>

namespace trevian::exchange {

namespace {

// Made once and never freed: a locale object may be in use on any thread until the end.
locale_t C() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

CLocaleScope::CLocaleScope() : previous_(uselocale(C())) {}

CLocaleScope::~CLocaleScope() {
    uselocale(static_cast<locale_t>(previous_));
}

} // namespace trevian::exchange
