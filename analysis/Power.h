#pragma once

#include <functional>
#include <string>

namespace trevian {

// Receives the run-time's math error report ("pow: DOMAIN error"); the windows show it in a box
// of its own. Without a reporter the report goes to standard error.
using MathErrorReporter = std::function<void(const std::string& message)>;
void SetMathErrorReporter(MathErrorReporter reporter);

// The correctly rounded double-precision power. A negative base with an exponent that is not an
// integer is reported as a domain error and yields NaN; no exception is raised.
double Power(double base, double exponent);

} // namespace trevian
