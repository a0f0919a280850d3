#include "exchange/CLocaleScope.h"

#include <clocale>
#include <locale.h>

namespace trevian::exchange {

// The thread gets a locale of its own while the scope lives, set to C for numbers; the process
// locale and the other threads keep theirs.
CLocaleScope::CLocaleScope() : previousMode_(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
    if (const char* name = std::setlocale(LC_NUMERIC, nullptr)) {
        previousName_ = name;
    }
    std::setlocale(LC_NUMERIC, "C");
}

CLocaleScope::~CLocaleScope() {
    if (!previousName_.empty()) {
        std::setlocale(LC_NUMERIC, previousName_.c_str());
    }
    _configthreadlocale(previousMode_);
}

} // namespace trevian::exchange
