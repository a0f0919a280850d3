#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trevian {

// A figure that cannot exist for the series (no degrees of freedom, no error, no variation)
// carries the reason instead of a value; a value is always finite.
struct Figure {
    std::optional<double> value;
    std::string reason;
};

// The reasons the texts of the figures tell apart: a figure beyond double's range, and values
// exactly on a line, whose exact b the sentence gives.
inline constexpr std::string_view OutOfRangeReason = "выходит за пределы чисел двойной точности";
inline constexpr std::string_view OnALineReason = "значения лежат точно на прямой: разброса нет";

// The trend's value for a year after the period, with its 95 % prediction interval: the range in
// which that one year's value is expected, if the trend and its scatter go on as they went (as R's
// predict(lm, interval = "prediction") gives it).
struct ForecastFigures {
    Figure value, lower, upper;
};

// The next year and the three after it.
inline constexpr int ForecastYears = 4;
using Forecast = std::array<ForecastFigures, ForecastYears>;

// y = a + b·x by least squares, x = 1..n; the interval is the 95 % one and t, p test b = 0 with
// Student's t on n − 2 degrees of freedom.
struct LinearFitStatistics {
    Figure a, b;
    Figure aStandardError, bStandardError;
    Figure bLower, bUpper;
    Figure t, p;
    Figure rSquared;
    // At x = n + 1 … n + 4.
    Forecast forecast;
};

// ln y = α + β·x by least squares; the annual percent change is 100·(e^β − 1), its interval
// is the 95 % interval of β carried through the same formula, and t, p test β = 0.
struct LogLinearFitStatistics {
    Figure alpha, beta;
    Figure betaStandardError;
    Figure apc, apcLower, apcUpper;
    Figure t, p;
    // e^(α + β·x) at x = n + 1 … n + 4, the interval of ln y carried through exp.
    Forecast forecast;
};

// S with its variance corrected for ties, Z with the continuity correction, the two-sided p, and
// Sen's slope (the median of the slopes between all pairs). p is exact, from the distribution of
// S over every ordering of the values, for at most 10 values without ties (`exact`), and that of
// the normal approximation of Z otherwise.
struct MannKendallStatistics {
    Figure s, variance, z, p, senSlope;
    bool exact = false;
};

struct TrendStatistics {
    int count = 0;
    // The slope the classic columns show, from single precision, when the run computed it: the
    // sentence notes when its sign differs.
    std::optional<double> classicSlope;
    LinearFitStatistics linear;
    LogLinearFitStatistics logLinear;
    MannKendallStatistics mannKendall;
};

// The test of a trend is computed for at most this many values: its pairs grow as the square.
inline constexpr int MannKendallMaxCount = 2000;

// In double precision from the stored values, year i at x = i. Never throws on data: too few
// values, non-finite values and figures that cannot exist are reasons.
TrendStatistics ComputeTrendStatistics(std::span<const float> values);
// The same into `statistics`, as constructed: a run's figures computed where they are kept,
// without the copy of some fifty of them.
void ComputeTrendStatistics(std::span<const float> values, TrendStatistics& statistics);

} // namespace trevian
