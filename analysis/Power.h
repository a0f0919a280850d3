#pragma once

#include "analysis/RunContext.h"

namespace trevian {

// The correctly rounded double-precision power, PortablePow's. A negative base with an exponent
// that is not an integer is reported to the sink as a domain error and yields NaN; no exception
// is raised.
double Power(double base, double exponent, const MathErrorSink& reportMathError);

} // namespace trevian
