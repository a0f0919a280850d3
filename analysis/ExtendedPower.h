#pragma once

namespace trevian {

// The C library's powl in 80-bit precision, where it is known to be accurate to a few units in
// the last place of the 64-bit significand: false where it is not, and then MPFR decides. One
// implementation for each system: glibc's powl is documented accurate to 1 ulp everywhere;
// MinGW's loses a bit for each doubling of |log2| of the result (measured against MPFR: at most
// 4 ulps for results within 2^-4 … 2^4, hundreds beyond 2^100).
bool AccurateExtendedPower(double base, double exponent, long double& estimate);

} // namespace trevian
