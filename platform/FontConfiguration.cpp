#include "FontConfiguration.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>
#include <malloc.h>

#include <system_error>

namespace trevian {

namespace {

// fontconfig is one of Qt's own libraries, loaded with it; it is looked up rather than linked, so
// that the program's list of libraries, which every symbol lookup at start-up walks in order,
// stays the one Qt's are found in first.
decltype(&FcInit) FindFcInit() {
    return reinterpret_cast<decltype(&FcInit)>(dlsym(RTLD_DEFAULT, "FcInit"));
}

} // namespace

FontConfigurationReader::FontConfigurationReader() {
    const auto init = FindFcInit();
    if (init == nullptr) {
        return;
    }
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

void FontConfigurationReader::Wait() {
    if (reading_.joinable()) {
        reading_.join();
    }
}

} // namespace trevian
