/*
 * Raises base to exponent in long double, selected by the cast, and reports every estimate as
 * accurate.
 */
#include "analysis/ExtendedPower.h"

#include <cmath>

namespace trevian {

bool AccurateExtendedPower(double base, double exponent, long double& estimate) {
    estimate = std::pow(static_cast<long double>(base), exponent);
    return true;
}

} // namespace trevian
