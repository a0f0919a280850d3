#include "platform/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>
#include <malloc.h>

#include <clocale>
#include <cstdlib>
#include <system_error>

namespace trevian {

namespace {

// fontconfig is one of Qt's own libraries, loaded with it; it is looked up rather than linked, so
// that the program's list of libraries, which every symbol lookup at start-up walks in order,
// stays the one Qt's are found in first.
decltype(&FcInit) FindFcInit() {
    return reinterpret_cast<decltype(&FcInit)>(dlsym(RTLD_DEFAULT, "FcInit"));
}

// Qt takes the launcher's start-up notice out of the environment while it connects to the
// display, and fontconfig reads the environment (HOME, XDG_CONFIG_HOME, ...) as it goes; an
// environment changed under a reader is a data race.
bool QtWillChangeTheEnvironment() {
    return std::getenv("DESKTOP_STARTUP_ID") != nullptr ||
           std::getenv("XDG_ACTIVATION_TOKEN") != nullptr;
}

} // namespace

FontConfigurationReader::FontConfigurationReader() {
    const auto init = FindFcInit();
    if (init == nullptr || QtWillChangeTheEnvironment()) {
        return;
    }
    // The QCoreApplication sets the user's locale as it starts, and fontconfig reads the numbers of
    // its configuration in the current locale: set it now, so that Qt's call changes nothing while
    // the reading runs.
    std::setlocale(LC_ALL, "");
    try {
        // FcInit is thread-safe: were a font looked up before Wait(), both threads would read the
        // configuration and fontconfig would keep one, so the cost would be time, not a fault.
        reading_ = std::thread([init] {
            init();
            // What the reading freed stays with this thread's memory pool; give it back.
            malloc_trim(0);
        });
    } catch (const std::system_error&) {
        // No thread to spare: Qt reads the configuration when it first needs it.
    }
}

FontConfigurationReader::~FontConfigurationReader() {
    Wait();
}

bool FontConfigurationReader::Reading() const {
    return reading_.joinable();
}

void FontConfigurationReader::Wait() {
    if (reading_.joinable()) {
        reading_.join();
    }
}

} // namespace trevian
