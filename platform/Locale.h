#pragma once

namespace trevian {

// Reads the decimal symbol of the user's regional settings into the number texts' separator.
void ReadDecimalSeparatorFromLocale();

} // namespace trevian
