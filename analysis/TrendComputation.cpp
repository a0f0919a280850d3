#include "analysis/TrendComputation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "analysis/Extended.h"
#include "analysis/Power.h"

namespace trevian {

namespace {

// The decimal literals as the program has always used them; 8 years take 0.1428, not 1/7.
constexpr std::array<double, MaxPeriodYears + 1> GrowthExponentTable = {
    0,         0,          1.0,       0.5,         0.333333, 0.25,      0.2,        0.166666,
    0.1428,    0.125,      0.11111,   0.1,         0.0909,   0.0833333, 0.076923,   0.071428,
    0.066666,  0.0625,     0.0588235, 0.0555555,   0.052631, 0.05,      0.04762,    0.0454545,
    0.0434782, 0.04166666, 0.04,      0.038461538, 0.037037, 0.035714,  0.03448275,
};

void CheckFitsArrays(int yearCount) {
    if (yearCount > MaxYears) {
        throw std::out_of_range("the period does not fit the year arrays");
    }
}

} // namespace

double GrowthExponent(int yearCount) {
    if (yearCount < 2 || yearCount > MaxPeriodYears) {
        throw std::out_of_range("no growth exponent for this number of years");
    }
    return GrowthExponentTable[static_cast<std::size_t>(yearCount)];
}

namespace {

// The steps of ComputeTrend, each checked.
void CheckedTrend(TrendData& data) {
    const int n = data.YearCount;
    // Each sum is rounded to single precision after its own addition.
    for (int i = 1; i <= n; ++i) {
        const Extended x = i;
        data.SumXY = StoreSingle(Add(data.SumXY, Mul(x, data.Actual[i])));
        data.SumX = StoreSingle(Add(data.SumX, x));
        data.SumY = StoreSingle(Add(data.SumY, data.Actual[i]));
        data.SumXX = StoreSingle(Add(data.SumXX, static_cast<Extended>(i * i)));
    }
    const Extended count = n;
    const Extended numerator = Sub(data.SumXY, Div(Mul(data.SumX, data.SumY), count));
    const Extended divisor = Sub(data.SumXX, Div(Mul(data.SumX, data.SumX), count));
    data.B = StoreSingle(Div(numerator, divisor));
    data.A = StoreSingle(Div(Sub(data.SumY, Mul(data.B, data.SumX)), count));
    for (int i = 1; i <= n; ++i) {
        data.Fitted[i] = StoreSingle(Add(Mul(static_cast<Extended>(i), data.B), data.A));
        data.Deviation[i] = StoreSingle(Sub(data.Actual[i], data.Fitted[i]));
    }
}

// The same steps in the same order without a check on each, kept only where every value stored
// is finite: a NaN or an infinity, once it arises, reaches a stored value (the divisors are
// finite), so there no check would have fired and the values are the checked steps' own. Else
// nothing is kept, and the checked steps raise what they raise where they raise it.
bool QuickTrend(TrendData& data) {
    const int n = data.YearCount;
    if (n < 1) {
        return false;
    }
    float sumXY = data.SumXY;
    float sumX = data.SumX;
    float sumY = data.SumY;
    float sumXX = data.SumXX;
    for (int i = 1; i <= n; ++i) {
        const Extended x = i;
        const Extended value = data.Actual[i];
        sumXY = static_cast<float>(static_cast<Extended>(sumXY) + x * value);
        sumX = static_cast<float>(static_cast<Extended>(sumX) + x);
        sumY = static_cast<float>(static_cast<Extended>(sumY) + value);
        sumXX = static_cast<float>(static_cast<Extended>(sumXX) + static_cast<Extended>(i * i));
    }
    const Extended count = n;
    const Extended numerator =
        static_cast<Extended>(sumXY) - static_cast<Extended>(sumX) * sumY / count;
    const Extended divisor =
        static_cast<Extended>(sumXX) - static_cast<Extended>(sumX) * sumX / count;
    const auto b = static_cast<float>(numerator / divisor);
    const auto a = static_cast<float>((static_cast<Extended>(sumY) - static_cast<Extended>(b) * sumX) / count);
    bool finite = std::isfinite(sumXY) && std::isfinite(sumX) && std::isfinite(sumY) &&
                  std::isfinite(sumXX) && std::isfinite(b) && std::isfinite(a);
    YearValues fitted{};
    YearValues deviation{};
    for (int i = 1; i <= n; ++i) {
        const auto f = static_cast<float>(static_cast<Extended>(i) * b + a);
        const auto d = static_cast<float>(static_cast<Extended>(data.Actual[i]) - f);
        fitted[i] = f;
        deviation[i] = d;
        finite = finite && std::isfinite(f) && std::isfinite(d);
    }
    if (!finite) {
        return false;
    }
    data.SumXY = sumXY;
    data.SumX = sumX;
    data.SumY = sumY;
    data.SumXX = sumXX;
    data.B = b;
    data.A = a;
    std::copy(fitted.begin() + 1, fitted.begin() + 1 + n, data.Fitted.begin() + 1);
    std::copy(deviation.begin() + 1, deviation.begin() + 1 + n, data.Deviation.begin() + 1);
    return true;
}

} // namespace

void ComputeTrend(TrendData& data) {
    CheckFitsArrays(data.YearCount);
    if (!QuickTrend(data)) {
        CheckedTrend(data);
    }
}

void ComputeGrowth(TrendData& data, const MathErrorSink& reportMathError) {
    const int n = data.YearCount;
    const double exponent = GrowthExponent(n);
    const double ratio = StoreDouble(Div(data.Fitted[n], data.Fitted[1]));
    data.GrowthRate = Power(ratio, exponent, reportMathError);
    data.GrowthIncrement = StoreSingle(Sub(Mul(data.GrowthRate, 100), 100));
}

void ComputeVerdicts(TrendData& data) {
    // Single against double, compared exactly, as the bands have always been compared.
    const double g = data.GrowthIncrement;
    CheckOrdered(g);
    data.VerdictLines.emplace_back(g >= 0 ? "Заболеваемость имеет тенденцию к повышению"
                                          : "Заболеваемость имеет тенденцию к снижению");
    // The strength of a trend is the size of the change whichever way it goes, and the bands
    // meet, so that every increment gets a line.
    const double m = std::fabs(g);
    if (m <= 1) {
        data.VerdictLines.emplace_back("тенденция стабильная");
    } else if (m <= 2) {
        data.VerdictLines.emplace_back("тенденция слабо выраженая");
    } else if (m <= 3) {
        data.VerdictLines.emplace_back("тенденция умеренно выраженая");
    } else if (m <= 5) {
        data.VerdictLines.emplace_back("тенденция выраженая");
    } else {
        data.VerdictLines.emplace_back("тенденция резко выраженая");
    }
}

} // namespace trevian
