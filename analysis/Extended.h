#pragma once

#include <cmath>
#include <limits>

namespace trevian {

// All intermediate results are carried in the x87 80-bit format (64-bit significand). The shown
// digits depend on it, so a platform whose long double is anything else must not build.
static_assert(std::numeric_limits<long double>::radix == 2 &&
                  std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the 80-bit extended format");

using Extended = long double;

namespace extended_detail {

[[noreturn]] void ThrowInvalidOp();
[[noreturn]] void ThrowZeroDivide();
[[noreturn]] void ThrowOverflow();

// The result is checked rather than the FPU status flags: flags would depend on what the
// optimiser folded or reordered, the result does not.
inline Extended Checked(Extended result, Extended a, Extended b) {
    if (std::isnan(result) && !std::isnan(a) && !std::isnan(b)) {
        ThrowInvalidOp();
    }
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b)) {
        ThrowOverflow();
    }
    return result;
}

} // namespace extended_detail

// Checked extended arithmetic. Each operation raises EInvalidOp, EZeroDivide or EOverflow when the
// hardware condition would arise; a quiet NaN operand propagates silently, as on the FPU. Inline,
// as they run a few hundred times in every analysis.
inline Extended Add(Extended a, Extended b) {
    return extended_detail::Checked(a + b, a, b);
}
inline Extended Sub(Extended a, Extended b) {
    return extended_detail::Checked(a - b, a, b);
}
inline Extended Mul(Extended a, Extended b) {
    return extended_detail::Checked(a * b, a, b);
}
inline Extended Div(Extended a, Extended b) {
    if (b == 0 && !std::isnan(a)) {
        if (a == 0) {
            extended_detail::ThrowInvalidOp();
        }
        if (std::isfinite(a)) {
            extended_detail::ThrowZeroDivide();
        }
    }
    return extended_detail::Checked(a / b, a, b);
}

// Rounding on store, to nearest; a finite value that does not fit raises EOverflow.
inline float StoreSingle(Extended value) {
    const float stored = static_cast<float>(value);
    if (std::isinf(stored) && std::isfinite(value)) {
        extended_detail::ThrowOverflow();
    }
    return stored;
}
inline double StoreDouble(Extended value) {
    const double stored = static_cast<double>(value);
    if (std::isinf(stored) && std::isfinite(value)) {
        extended_detail::ThrowOverflow();
    }
    return stored;
}

// An ordered comparison with a NaN operand is an invalid operation.
inline void CheckOrdered(Extended value) {
    if (std::isnan(value)) {
        extended_detail::ThrowInvalidOp();
    }
}

} // namespace trevian
