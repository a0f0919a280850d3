#include "FontConfiguration.h"

#include <fontconfig/fontconfig.h>
#include <malloc.h>

#include <system_error>

namespace trevian {

FontConfigurationReader::FontConfigurationReader() {
    try {
        // FcInit is thread-safe: were a font looked up before Wait(), both threads would read the
        // configuration and fontconfig would keep one, so the cost would be time, not a fault.
        reading_ = std::thread([] {
            FcInit();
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
