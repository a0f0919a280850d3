#pragma once

#include "analysis/RunContext.h"
#include "analysis/TrendData.h"

namespace trevian {

// The longest period the exponent table covers.
inline constexpr int MaxPeriodYears = 30;

// e(n) for 2 <= n <= 30: the decimal literals of the table, not 1/(n-1).
double GrowthExponent(int yearCount);

void ComputeTrend(TrendData& data);
void ComputeGrowth(TrendData& data, const MathErrorSink& reportMathError);
void ComputeVerdicts(TrendData& data);

} // namespace trevian
