#include "analysis/ExtendedPower.h"

#include <cmath>

namespace trevian {

bool AccurateExtendedPower(double base, double exponent, long double& estimate) {
    estimate = std::pow(static_cast<long double>(base), exponent);
    // Growth coefficients, the program's own powers, lie near 1, well inside.
    return estimate > 0x1p-4L && estimate < 0x1p4L;
}

} // namespace trevian
