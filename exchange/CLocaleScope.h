#pragma once

#include <clocale>
#include <locale.h>

namespace trevian::exchange {

// While it lives, the C library formats and reads numbers on this thread in the C locale, whatever
// setlocale() was given: the windows' QApplication sets the user's locale, and a library that
// writes its doubles with printf (libxlsxwriter) would otherwise write "90,1" into a file format
// that knows only "90.1". Thread-local, so other threads and the process locale are untouched.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(C())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    // Made once and never freed: a locale object may be in use on any thread until the end.
    static locale_t C() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return c;
    }

    locale_t previous_;
};

} // namespace trevian::exchange
