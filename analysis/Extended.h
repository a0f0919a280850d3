#pragma once

#include <limits>

namespace trevian {

// All intermediate results are carried in the x87 80-bit format (64-bit significand). The shown
// digits depend on it, so a platform whose long double is anything else must not build.
static_assert(std::numeric_limits<long double>::radix == 2 &&
                  std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the 80-bit extended format");

using Extended = long double;

// Checked extended arithmetic. Each operation raises EInvalidOp, EZeroDivide or EOverflow when the
// hardware condition would arise; a quiet NaN operand propagates silently, as on the FPU.
Extended Add(Extended a, Extended b);
Extended Sub(Extended a, Extended b);
Extended Mul(Extended a, Extended b);
Extended Div(Extended a, Extended b);

// Rounding on store, to nearest; a finite value that does not fit raises EOverflow.
float StoreSingle(Extended value);
double StoreDouble(Extended value);

// An ordered comparison with a NaN operand is an invalid operation.
void CheckOrdered(Extended value);

} // namespace trevian
