/*
 * Filters out powers with no real result, reporting them here, and leaves all others to
 * PortablePow.
 */
#include "analysis/Power.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "analysis/PortableMath.h"

namespace trevian {

double Power(double base, double exponent, const MathErrorSink& reportMathError) {
    // A NaN exponent differs from its own trunc, so without isfinite it would be reported too;
    // (-8, 0.5) is caught, (-2, 3) passes.
    if (base < 0 && std::isfinite(exponent) && exponent != std::trunc(exponent)) {
        const std::string message = "pow: DOMAIN error";
        if (reportMathError) {
            reportMathError(message);
        } else {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
        return std::numeric_limits<double>::quiet_NaN();
    }
    return PortablePow(base, exponent);
}

} // namespace trevian
