#pragma once

namespace trevian {

// strtold on a number written with a decimal point, whatever setlocale() was given: the C
// library's own reading follows the locale, which the windows set from the user's environment.
// It neither traps nor changes the floating-point flags, since it is called between checked
// operations; errno is strtold's. One implementation for each system (strtold_l, or strtold
// with the locale's point put in).
long double ReadCNumber(const char* text);

} // namespace trevian
