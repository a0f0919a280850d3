#include "platform/FontConfiguration.h"

namespace trevian {

// Windows has no font configuration to read ahead: its fonts come from the system's own font
// list, which Qt asks when it needs a font.
FontConfigurationReader::FontConfigurationReader() = default;

FontConfigurationReader::~FontConfigurationReader() = default;

bool FontConfigurationReader::Reading() const {
    return false;
}

void FontConfigurationReader::Wait() {}

} // namespace trevian
