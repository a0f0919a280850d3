#include "analysis/TrendStatistics.h"

// Boost.Math's root finders include <iostream> for their debugging output alone. With libstdc++
// before GCC 13 that constructs the standard streams and their locales in every program linking
// this file, before main: 0.1 M instructions and a few hundred kB of the program's start-up. The
// streams are never used here, so their header is marked as already read.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_IOSTREAM)
#include <istream>
#include <ostream>
#define _GLIBCXX_IOSTREAM 1
#endif

// Before Boost.Math: the distributions are computed with the portable elementary functions.
#include "analysis/PortableReal.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "analysis/Selection.h"
#include "analysis/TailQuantile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trevian {

namespace {

const std::string TooFewValues = "нужно не меньше двух значений";
const std::string NotFiniteValues = "есть нечисловые или бесконечные значения";
const std::string NoDegreesOfFreedom = "по двум значениям не остаётся степеней свободы";
const std::string OnALine(OnALineReason);
const std::string LogsOnALine = "логарифмы значений лежат точно на прямой: разброса нет";
const std::string AllTied = "все значения одинаковы";
const std::string NotPositive = "есть нулевые или отрицательные значения";
const std::string TooManyValues = "слишком длинный ряд: больше 2000 значений";
const std::string OutOfRange(OutOfRangeReason);

namespace policies = boost::math::policies;
// A figure that cannot be computed becomes a reason, never an exception.
using QuietPolicy = policies::policy<policies::domain_error<policies::ignore_error>,
                                     policies::pole_error<policies::ignore_error>,
                                     policies::overflow_error<policies::ignore_error>,
                                     policies::evaluation_error<policies::ignore_error>,
                                     policies::rounding_error<policies::ignore_error>,
                                     // Double precision throughout is ample for these figures
                                     // and several times faster than the extended default.
                                     policies::promote_double<false>>;
// On a double whose exp, log, pow … are correctly rounded: the same digits on every system.
using StudentsT = boost::math::students_t_distribution<PortableReal, QuietPolicy>;
using Normal = boost::math::normal_distribution<PortableReal, QuietPolicy>;

// The critical value of the 95 % interval depends only on the degrees of freedom; the short
// periods every run has are computed once, as constants, the rest when asked.
double TwoSidedCritical95(const StudentsT& distribution, std::size_t count) {
    constexpr std::size_t tabled = 64;
    static const std::array<double, tabled> critical = [] {
        std::array<double, tabled> values{};
        for (std::size_t n = 3; n < tabled; ++n) {
            values[n] = UpperTailQuantile(StudentsT(static_cast<double>(n) - 2), 0.025).value();
        }
        return values;
    }();
    return count >= 3 && count < tabled ? critical[count]
                                        : UpperTailQuantile(distribution, 0.025).value();
}

Figure Absent(const std::string& reason) {
    return {std::nullopt, reason};
}

Figure Value(double value) {
    if (!std::isfinite(value)) {
        return Absent(OutOfRange);
    }
    return {value, {}};
}

// The mean corrected by a second pass over the deviations from the first estimate.
double CentredMean(std::span<const double> z) {
    const double n = static_cast<double>(z.size());
    double sum = 0;
    for (const double v : z) {
        sum += v;
    }
    const double first = sum / n;
    double correction = 0;
    for (const double v : z) {
        correction += v - first;
    }
    return first + correction / n;
}

// z against x = 1..n, from the deviations of z from its mean, so that a large common part of
// the values costs no digits.
struct LeastSquares {
    double intercept = 0;
    double slope = 0;
    double sxx = 0;
    double syy = 0;
    double rss = 0;
};

// Room on the stack for what a series of up to thirty years needs, on the heap beyond: a usual
// run computes its statistics without an allocation.
template <typename T, std::size_t Local> class Scratch {
public:
    explicit Scratch(std::size_t size) : size_(size) {
        if (size > Local) {
            heap_.resize(size);
        }
    }
    std::span<T> Items() { return {heap_.empty() ? local_.data() : heap_.data(), size_}; }

private:
    std::size_t size_;
    std::array<T, Local> local_;
    std::vector<T> heap_;
};

constexpr std::size_t UsualCount = 30;

LeastSquares FitLine(std::span<const double> z) {
    const std::size_t count = z.size();
    const double n = static_cast<double>(count);
    const double meanX = (n + 1) / 2;
    const double meanZ = CentredMean(z);
    LeastSquares fit;
    fit.sxx = n * (n * n - 1) / 12;
    double sxy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double dz = z[i] - meanZ;
        sxy += (static_cast<double>(i + 1) - meanX) * dz;
        fit.syy += dz * dz;
    }
    fit.slope = sxy / fit.sxx;
    fit.intercept = meanZ - fit.slope * meanX;
    for (std::size_t i = 0; i < count; ++i) {
        const double r = (z[i] - meanZ) - fit.slope * (static_cast<double>(i + 1) - meanX);
        fit.rss += r * r;
    }
    return fit;
}

bool AllEqual(std::span<const float> values) {
    return std::all_of(values.begin(), values.end(), [&](float v) { return v == values.front(); });
}

// Whether the stored values lie exactly on a line, tested in exact arithmetic: every second
// difference is zero. The sum of the outer two, split into its rounded value and its exact
// error, must be twice the middle one.
bool ExactlyOnALine(std::span<const float> values) {
    for (std::size_t i = 1; i + 1 < values.size(); ++i) {
        const double p = values[i - 1];
        const double q = values[i + 1];
        const double sum = p + q;
        const double qPart = sum - p;
        const double error = (p - (sum - qPart)) + (q - qPart);
        if (sum != 2.0 * values[i] || error != 0) {
            return false;
        }
    }
    return true;
}

// The same test for the logarithms: ln y lies on a line exactly when every ratio of neighbours
// is the same, v[i−1]·v[i+1] = v[i]². The products of two singles are exact in double.
bool ExactlyGeometric(std::span<const float> values) {
    for (std::size_t i = 1; i + 1 < values.size(); ++i) {
        const double middle = values[i];
        if (static_cast<double>(values[i - 1]) * values[i + 1] != middle * middle) {
            return false;
        }
    }
    return true;
}

// ln(v / first) without cancellation. Near the first value the difference of two singles is
// exact in double and log1p keeps the digits of a small logarithm; elsewhere the quotient of two
// singles, rounded once, is within double's range for any pair, and its logarithm is far from 0.
double LogRatio(float v, float first) {
    const double value = v;
    const double base = first;
    if (value >= base / 2 && value <= base * 2) {
        return PortableLog1p((value - base) / base);
    }
    return PortableLog(value / base);
}

struct SlopeTest {
    Figure standardError, lower, upper, t, p;
};

// The standard error, the 95 % interval, t and p of a slope on n − 2 degrees of freedom;
// noError names why there is no error when the residuals vanish.
SlopeTest TestSlope(const LeastSquares& fit, std::size_t count, const std::string& noError) {
    const double df = static_cast<double>(count) - 2;
    const double variance = fit.rss / df;
    const double standardError = std::sqrt(variance / fit.sxx);
    SlopeTest test;
    test.standardError = Value(standardError);
    if (fit.rss == 0 || standardError == 0) {
        test.standardError = Value(0);
        test.lower = test.upper = test.t = test.p = Absent(noError);
        return test;
    }
    const StudentsT distribution(df);
    const double margin = TwoSidedCritical95(distribution, count) * standardError;
    const double t = fit.slope / standardError;
    test.lower = Value(fit.slope - margin);
    test.upper = Value(fit.slope + margin);
    test.t = Value(t);
    test.p = Value(2 * cdf(complement(distribution, std::fabs(t))).value());
    return test;
}

// The fitted line at x = n + 1 … n + 4 and its prediction interval, t on n − 2 degrees of freedom
// times the error of one new value about the line, s·√(1 + 1/n + (x − x̄)²/Sxx); `back` takes a
// value of the fitted z back to the scale of the values.
template <class Back>
Forecast ForecastOf(const LeastSquares& fit, std::size_t count, const std::string& noError,
                    Back back) {
    const double n = static_cast<double>(count);
    const double meanX = (n + 1) / 2;
    Forecast forecast;
    const double critical =
        count > 2 && fit.rss != 0 ? TwoSidedCritical95(StudentsT(n - 2), count) : 0;
    for (int k = 0; k < ForecastYears; ++k) {
        const double x = n + 1 + k;
        const double z = fit.intercept + fit.slope * x;
        ForecastFigures& point = forecast[static_cast<std::size_t>(k)];
        point.value = Value(back(z));
        if (count == 2) {
            point.lower = point.upper = Absent(NoDegreesOfFreedom);
            continue;
        }
        if (fit.rss == 0) {
            point.lower = point.upper = Absent(noError);
            continue;
        }
        const double spread =
            std::sqrt(fit.rss / (n - 2) * (1 + 1 / n + (x - meanX) * (x - meanX) / fit.sxx));
        const double width = critical * spread;
        point.lower = Value(back(z - width));
        point.upper = Value(back(z + width));
    }
    return forecast;
}

void SetForecast(Forecast& forecast, const Figure& absent) {
    for (ForecastFigures& point : forecast) {
        point.value = point.lower = point.upper = absent;
    }
}

void ComputeLinear(std::span<const float> values, LinearFitStatistics& linear) {
    Scratch<double, UsualCount> buffer(values.size());
    const std::span<double> y = buffer.Items();
    std::copy(values.begin(), values.end(), y.begin());
    LeastSquares fit = FitLine(y);
    const bool tied = AllEqual(values);
    const bool onALine = ExactlyOnALine(values);
    if (tied || onALine) {
        fit.rss = 0;
    }
    linear.a = Value(fit.intercept);
    linear.b = Value(fit.slope);
    linear.forecast =
        ForecastOf(fit, values.size(), tied ? AllTied : OnALine, [](double z) { return z; });
    if (values.size() == 2) {
        linear.aStandardError = linear.bStandardError = linear.bLower = linear.bUpper = linear.t =
            linear.p = linear.rSquared = Absent(NoDegreesOfFreedom);
        return;
    }
    const SlopeTest test = TestSlope(fit, values.size(), tied ? AllTied : OnALine);
    const double n = static_cast<double>(values.size());
    const double meanX = (n + 1) / 2;
    linear.aStandardError = Value(std::sqrt(fit.rss / (n - 2) * (1 / n + meanX * meanX / fit.sxx)));
    linear.bStandardError = test.standardError;
    linear.bLower = test.lower;
    linear.bUpper = test.upper;
    linear.t = test.t;
    linear.p = test.p;
    // The explained share as R reports it, explained / (explained + residual), which keeps its
    // digits when the fit is poor.
    const double explained = fit.slope * fit.slope * fit.sxx;
    linear.rSquared = tied ? Absent(AllTied) : Value(explained / (explained + fit.rss));
}

void ComputeLogLinear(std::span<const float> values, LogLinearFitStatistics& log) {
    if (std::any_of(values.begin(), values.end(), [](float v) { return v <= 0; })) {
        log.alpha = log.beta = log.betaStandardError = log.apc = log.apcLower = log.apcUpper =
            log.t = log.p = Absent(NotPositive);
        SetForecast(log.forecast, Absent(NotPositive));
        return;
    }
    // The logarithms as differences from the first one: close values keep the digits that ln y
    // alone would round away.
    const float first = values.front();
    Scratch<double, UsualCount> buffer(values.size());
    const std::span<double> z = buffer.Items();
    for (std::size_t i = 0; i < values.size(); ++i) {
        z[i] = LogRatio(values[i], first);
    }
    LeastSquares fit = FitLine(z);
    const bool tied = AllEqual(values);
    if (tied || ExactlyGeometric(values)) {
        fit.rss = 0;
    }
    log.alpha = Value(PortableLog(static_cast<double>(first)) + fit.intercept);
    log.beta = Value(fit.slope);
    log.apc = Value(100 * PortableExpm1(fit.slope));
    const double base = first;
    log.forecast = ForecastOf(fit, values.size(), tied ? AllTied : LogsOnALine,
                              [base](double z) { return base * PortableExp(z); });
    if (values.size() == 2) {
        log.betaStandardError = log.apcLower = log.apcUpper = log.t = log.p =
            Absent(NoDegreesOfFreedom);
        return;
    }
    const SlopeTest test = TestSlope(fit, values.size(), tied ? AllTied : LogsOnALine);
    log.betaStandardError = test.standardError;
    log.apcLower = test.lower.value ? Value(100 * PortableExpm1(*test.lower.value)) : test.lower;
    log.apcUpper = test.upper.value ? Value(100 * PortableExpm1(*test.upper.value)) : test.upper;
    log.t = test.t;
    log.p = test.p;
}

// The median of the values; `spare` holds as many.
double Median(std::span<double> values, std::span<double> spare, bool signedZeros) {
    const std::size_t count = values.size();
    const std::size_t middle = count / 2;
    // With +0 and −0 both among the slopes, the zero nth_element picks is the one kept.
    if (signedZeros) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                         values.end());
        const double upper = values[middle];
        if (count % 2 == 1) {
            return upper;
        }
        const double lower = *std::max_element(
            values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
        return (lower + upper) / 2;
    }
    // The selection leaves the values as they are.
    const double upper = SelectSmallest(values, spare, middle);
    if (count % 2 == 1) {
        return upper;
    }
    return (SelectSmallest(values, spare, middle - 1) + upper) / 2;
}

// The exact distribution of S is used up to this many values without ties.
constexpr std::size_t ExactMannKendallMaxCount = 10;

// The exact two-sided p of S for n values without ties: under no trend every ordering of the
// values is equally likely, and S = n(n − 1)/2 − 2·(inversions). The orderings of n values by
// their inversions follow I(n, k) = Σ I(n − 1, k − j) for j = 0 … n − 1. The tail count and n!
// are exact in integers and in double, so p is rounded once.
double ExactMannKendallP(std::size_t count, std::int64_t s) {
    const std::size_t pairs = count * (count - 1) / 2;
    std::vector<std::int64_t> orderings{1};
    for (std::size_t m = 2; m <= count; ++m) {
        std::vector<std::int64_t> next(orderings.size() + m - 1, 0);
        for (std::size_t k = 0; k < orderings.size(); ++k) {
            for (std::size_t j = 0; j < m; ++j) {
                next[k + j] += orderings[k];
            }
        }
        orderings = std::move(next);
    }
    std::int64_t total = 0;
    std::int64_t tail = 0;
    // The distribution is symmetric: the tail of |S| at or beyond the observed one, twice.
    const auto size = static_cast<std::int64_t>(std::llabs(s));
    for (std::size_t inversions = 0; inversions < orderings.size(); ++inversions) {
        total += orderings[inversions];
        const auto value =
            static_cast<std::int64_t>(pairs) - 2 * static_cast<std::int64_t>(inversions);
        if (value >= size) {
            tail += orderings[inversions];
        }
    }
    return static_cast<double>(std::min(total, 2 * tail)) / static_cast<double>(total);
}

void ComputeMannKendall(std::span<const float> values, MannKendallStatistics& mk) {
    const std::size_t count = values.size();
    if (count > static_cast<std::size_t>(MannKendallMaxCount)) {
        mk.s = mk.variance = mk.z = mk.p = mk.senSlope = Absent(TooManyValues);
        return;
    }
    std::int64_t s = 0;
    Scratch<double, UsualCount*(UsualCount - 1) / 2> slopeBuffer(count * (count - 1) / 2);
    const std::span<double> slopes = slopeBuffer.Items();
    // Each group of t equal values takes t(t − 1)(2t + 5) = 12·C(t, 3) + 18·C(t, 2) from
    // n(n − 1)(2n + 5). With a the count of the values after one that equal it, the members of a
    // group have a = t − 1, t − 2 … 0, whose sum is C(t, 2) and whose sum of C(a, 2) is C(t, 3):
    // each value takes 6a(a + 2), counted among its pairs. Exact in integers for any count
    // allowed here.
    const auto n = static_cast<std::int64_t>(count);
    std::int64_t variance18 = n * (n - 1) * (2 * n + 5);
    const auto takeTies = [&variance18](std::int64_t a) { variance18 -= 6 * a * (a + 2); };
    std::size_t pair = 0;
#if defined(__SSE2__)
    // Two pairs at a time. The difference of two floats in double has the sign of their
    // comparison (equal ones give zero, a NaN neither sign), and SSE2's division rounds as the
    // scalar one does, so S and the slopes are the same as one pair at a time.
    __m128i ups = _mm_setzero_si128();
    for (std::size_t i = 0; i < count; ++i) {
        const __m128d first = _mm_set1_pd(values[i]);
        __m128d apart = _mm_set_pd(2, 1);
        __m128i equal = _mm_setzero_si128();
        std::size_t j = i + 1;
        for (; j + 1 < count; j += 2, pair += 2) {
            const __m128d later = _mm_cvtps_pd(
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&values[j]))));
            const __m128d difference = _mm_sub_pd(later, first);
            _mm_storeu_pd(&slopes[pair], _mm_div_pd(difference, apart));
            // A comparison gives all ones (−1) where it holds.
            ups = _mm_add_epi64(
                ups, _mm_sub_epi64(_mm_castpd_si128(_mm_cmplt_pd(difference, _mm_setzero_pd())),
                                   _mm_castpd_si128(_mm_cmpgt_pd(difference, _mm_setzero_pd()))));
            equal =
                _mm_sub_epi64(equal, _mm_castpd_si128(_mm_cmpeq_pd(difference, _mm_setzero_pd())));
            apart = _mm_add_pd(apart, _mm_set1_pd(2));
        }
        std::array<std::int64_t, 2> equalLanes;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(equalLanes.data()), equal);
        std::int64_t a = equalLanes[0] + equalLanes[1];
        if (j < count) {
            s += (values[j] > values[i]) - (values[j] < values[i]);
            a += values[j] == values[i];
            slopes[pair++] =
                (static_cast<double>(values[j]) - values[i]) / static_cast<double>(j - i);
        }
        takeTies(a);
    }
    std::array<std::int64_t, 2> lanes;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes.data()), ups);
    s += lanes[0] + lanes[1];
#else
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t a = 0;
        for (std::size_t j = i + 1; j < count; ++j) {
            s += (values[j] > values[i]) - (values[j] < values[i]);
            a += values[j] == values[i];
            slopes[pair++] =
                (static_cast<double>(values[j]) - values[i]) / static_cast<double>(j - i);
        }
        takeTies(a);
    }
#endif
    const double variance = static_cast<double>(variance18) / 18;
    mk.s = Value(static_cast<double>(s));
    mk.variance = Value(variance);
    Scratch<double, UsualCount*(UsualCount - 1) / 2> spareBuffer(slopes.size());
    const bool signedZeros =
        std::any_of(values.begin(), values.end(), [](float v) { return v == 0 && std::signbit(v); });
    mk.senSlope = Value(Median(slopes, spareBuffer.Items(), signedZeros));
    if (variance18 == 0) {
        mk.z = mk.p = Absent(AllTied);
        return;
    }
    const double continuity = s > 0 ? 1 : s < 0 ? -1 : 0;
    const double z = (static_cast<double>(s) - continuity) / std::sqrt(variance);
    mk.z = Value(z);
    const bool tied = variance18 != n * (n - 1) * (2 * n + 5);
    mk.exact = !tied && count <= ExactMannKendallMaxCount;
    mk.p = Value(mk.exact ? ExactMannKendallP(count, s)
                          : 2 * cdf(complement(Normal(), std::fabs(z))).value());
}

void SetAll(TrendStatistics& statistics, const std::string& reason) {
    const Figure absent = Absent(reason);
    LinearFitStatistics& l = statistics.linear;
    l.a = l.b = l.aStandardError = l.bStandardError = l.bLower = l.bUpper = l.t = l.p = l.rSquared =
        absent;
    LogLinearFitStatistics& g = statistics.logLinear;
    g.alpha = g.beta = g.betaStandardError = g.apc = g.apcLower = g.apcUpper = g.t = g.p = absent;
    SetForecast(l.forecast, absent);
    SetForecast(g.forecast, absent);
    MannKendallStatistics& m = statistics.mannKendall;
    m.s = m.variance = m.z = m.p = m.senSlope = absent;
}

} // namespace

void ComputeTrendStatistics(std::span<const float> values, TrendStatistics& statistics) {
    statistics.count =
        static_cast<int>(std::min<std::size_t>(values.size(), std::numeric_limits<int>::max()));
    if (values.size() < 2) {
        SetAll(statistics, TooFewValues);
        return;
    }
    if (!std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); })) {
        SetAll(statistics, NotFiniteValues);
        return;
    }
    ComputeLinear(values, statistics.linear);
    ComputeLogLinear(values, statistics.logLinear);
    ComputeMannKendall(values, statistics.mannKendall);
}

TrendStatistics ComputeTrendStatistics(std::span<const float> values) {
    TrendStatistics statistics;
    ComputeTrendStatistics(values, statistics);
    return statistics;
}

} // namespace trevian
