#pragma once

#include <string>

namespace trevian::exchange {

// While it lives, the C library formats and reads numbers on this thread in the C locale, whatever
// setlocale() was given: the windows' QApplication sets the user's locale, and a library that
// writes its doubles with printf (libxlsxwriter) would otherwise write "90,1" into a file format
// that knows only "90.1". Thread-local, so other threads and the process locale are untouched.
// One implementation for each system: uselocale, or a thread's own locale on Windows.
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    void* previous_ = nullptr;
#ifdef _WIN32
    int previousMode_ = 0;
    std::string previousName_;
#endif
};

} // namespace trevian::exchange
