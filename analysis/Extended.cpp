#include "Extended.h"

#include <cmath>

#include "Exceptions.h"

namespace trevian {

namespace {

bool BothFinite(Extended a, Extended b) {
    return std::isfinite(a) && std::isfinite(b);
}
bool NeitherNaN(Extended a, Extended b) {
    return !std::isnan(a) && !std::isnan(b);
}

// The result is checked rather than the FPU status flags: flags would depend on what the
// optimiser folded or reordered, the result does not.
Extended Checked(Extended result, Extended a, Extended b) {
    if (std::isnan(result) && NeitherNaN(a, b)) {
        throw EInvalidOp();
    }
    if (std::isinf(result) && BothFinite(a, b)) {
        throw EOverflow();
    }
    return result;
}

} // namespace

Extended Add(Extended a, Extended b) {
    return Checked(a + b, a, b);
}

Extended Sub(Extended a, Extended b) {
    return Checked(a - b, a, b);
}

Extended Mul(Extended a, Extended b) {
    return Checked(a * b, a, b);
}

Extended Div(Extended a, Extended b) {
    if (b == 0 && !std::isnan(a)) {
        if (a == 0) {
            throw EInvalidOp();
        }
        if (std::isfinite(a)) {
            throw EZeroDivide();
        }
    }
    return Checked(a / b, a, b);
}

float StoreSingle(Extended value) {
    const float stored = static_cast<float>(value);
    if (std::isinf(stored) && std::isfinite(value)) {
        throw EOverflow();
    }
    return stored;
}

double StoreDouble(Extended value) {
    const double stored = static_cast<double>(value);
    if (std::isinf(stored) && std::isfinite(value)) {
        throw EOverflow();
    }
    return stored;
}

void CheckOrdered(Extended value) {
    if (std::isnan(value)) {
        throw EInvalidOp();
    }
}

} // namespace trevian
