#pragma once

#include "analysis/RunContext.h"

namespace trevian {

// The correctly rounded double-precision power. A negative base with an exponent that is not an
// integer is reported to the sink as a domain error and yields NaN; no exception is raised.
double Power(double base, double exponent, const MathErrorSink& reportMathError);

// The power through MPFR alone, for every base and exponent: what Power must always equal.
double MpfrPower(double base, double exponent);

// The extended-precision estimate Power tries first, rounded to double, when it is far enough
// from every rounding boundary of double to be the correctly rounded power; else nothing.
// Exposed so that tests can tell how often it answers.
bool FastPower(double base, double exponent, double& result);

} // namespace trevian
