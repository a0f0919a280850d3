/*
 * Tests the figures that ComputeTrendStatistics derives from a series of singles, and the Russian
 * texts made from them. A figure holds either a value or the reason it is absent; helpers flatten
 * a result into lists of pointers in a fixed order, so that reference tables can be compared by
 * index. Expected numbers come from tables produced by R, from least-squares sums repeated in
 * 256-bit MPFR numbers, and from direct definitions such as counting pairs or sorting slopes.
 * Random series use fixed seeds. The text tests feed computed or hand-filled statistics to the
 * formatting functions and compare strings, using printf as a second opinion on digits.
 */
#include "analysis/TrendStatistics.h"
#include "analysis/StatisticsText.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace trevian {
namespace {

using StudentsT = boost::math::students_t_distribution<double>;

// These reasons are compared byte for byte with the reason a figure carries, and some of them
// occur again inside the expected sentences and forecast lines further down. A change of wording
// in the library therefore has to be repeated in both places.
const std::string NoDegreesOfFreedom = "по двум значениям не остаётся степеней свободы";
const std::string OnALine = "значения лежат точно на прямой: разброса нет";
const std::string AllTied = "все значения одинаковы";
const std::string NotPositive = "есть нулевые или отрицательные значения";
const std::string NotFinite = "есть нечисловые или бесконечные значения";
const std::string TooFew = "нужно не меньше двух значений";

using LinearReference = std::array<double, 9>;
using LogLinearReference = std::array<double, 8>;
using MannKendallReference = std::array<double, 5>;

// One series with its expected figures. The arrays have no field names: position k belongs to the
// k-th pointer of the matching function below, so both orders must change together. An empty
// logLinear marks a series with a zero or negative value, for which the test expects the
// NotPositive reason instead of numbers.
struct ReferenceCase {
    const char* name;
    std::vector<float> values;
    LinearReference linear;
    std::optional<LogLinearReference> logLinear;
    MannKendallReference mannKendall;
};

// The order here is the column order of LinearReference. The pointers refer into the argument, so
// the statistics object has to outlive the returned list.
std::vector<const Figure*> LinearFigures(const LinearFitStatistics& l) {
    return {&l.a, &l.b, &l.aStandardError, &l.bStandardError, &l.bLower, &l.bUpper,
            &l.t, &l.p, &l.rSquared};
}
std::vector<const Figure*> LogLinearFigures(const LogLinearFitStatistics& g) {
    return {&g.alpha, &g.beta, &g.betaStandardError, &g.apc, &g.apcLower, &g.apcUpper, &g.t, &g.p};
}
// The p-value sits at index 3 of this list; the reference test relies on that position when it
// removes p from the comparison.
std::vector<const Figure*> MannKendallFigures(const MannKendallStatistics& m) {
    return {&m.s, &m.variance, &m.z, &m.p, &m.senSlope};
}
// Joins the three groups into 22 figures for checks that treat them alike, such as "finite or
// explained". The forecast figures are not part of the list.
std::vector<const Figure*> AllFigures(const TrendStatistics& s) {
    std::vector<const Figure*> all = LinearFigures(s.linear);
    for (const Figure* f : LogLinearFigures(s.logLinear)) {
        all.push_back(f);
    }
    for (const Figure* f : MannKendallFigures(s.mannKendall)) {
        all.push_back(f);
    }
    return all;
}

// Figures in the order of the reference arrays, each within 1e-9 of R's relative to its size.
void ExpectAgreement(const std::vector<const Figure*>& figures, std::span<const double> expected,
                     const char* part) {
    // The lengths are compared first because an ASSERT leaves this helper at once, which keeps the
    // loop from indexing past the end of the span. It leaves the helper only: the calling test
    // carries on with its next check.
    ASSERT_EQ(figures.size(), expected.size());
    for (std::size_t k = 0; k < figures.size(); ++k) {
        SCOPED_TRACE(std::string(part) + " figure " + std::to_string(k));
        ASSERT_TRUE(figures[k]->value) << figures[k]->reason;
        // The tolerance scales with the expected value, so an expected zero allows no error at
        // all. The "flat" series shows this: its S and Z are 0 and must come out as exactly 0.
        EXPECT_LE(std::fabs(*figures[k]->value - expected[k]), 1e-9 * std::fabs(expected[k]))
            << *figures[k]->value << " against " << expected[k];
    }
}

// The expected figures are R 4.2's, from the stored single values:
//
// f32 <- function(v) readBin(writeBin(v, raw(), size = 4), "double", size = 4, n = length(v))
// figures <- function(v) {
//   y <- f32(v); n <- length(y); x <- seq_len(n)
//   fit <- lm(I(y - y[1]) ~ x); cf <- summary(fit)$coefficients; ci <- confint(fit)
//   linear <- c(cf[1, 1] + y[1], cf[2, 1], cf[1, 2], cf[2, 2], ci[2, ], cf[2, 3], cf[2, 4],
//               summary(fit)$r.squared)
//   log <- NULL
//   if (all(y > 0)) {
//     lf <- lm(log1p((y - y[1]) / y[1]) ~ x); lc <- summary(lf)$coefficients; li <- confint(lf)
//     log <- c(lc[1, 1] + log(y[1]), lc[2, 1], lc[2, 2], 100 * expm1(c(lc[2, 1], li[2, ])),
//              lc[2, 3], lc[2, 4])
//   }
//   S <- sum(sapply(1:(n - 1), function(i) sum(sign(y[(i + 1):n] - y[i]))))
//   t <- rle(sort(y))$lengths
//   V <- (n * (n - 1) * (2 * n + 5) - sum(t * (t - 1) * (2 * t + 5))) / 18
//   Z <- (S - sign(S)) / sqrt(V); p <- 2 * pnorm(-abs(Z))
//   k <- suppressWarnings(cor.test(x, y, method = "kendall", exact = FALSE, continuity = TRUE))
//   stopifnot(isTRUE(all.equal(unname(k$statistic), Z)), isTRUE(all.equal(k$p.value, p)))
//   ij <- combn(n, 2)
//   sen <- median((y[ij[2, ]] - y[ij[1, ]]) / (ij[2, ] - ij[1, ]))
//   list(linear = linear, log = log, mk = c(S, V, Z, p, sen))
// }
//
// printed with sprintf("%.17g"). The fits are of the values less the first one (an exact
// subtraction of singles) so that R's QR loses no digits to a large common part; a is shifted
// back, and the log-linear fit takes the logarithms as log1p of the relative differences for the
// same reason. cor.test gives neither S, its variance nor Sen's slope, so S, Var(S) with the tie
// correction, Z with the continuity correction and p come from the textbook formulas, and the
// stopifnot checks Z and p against cor.test (which, with no ties in x = 1..n, has the same
// variance).
const ReferenceCase ReferenceCases[] = {
    {"four",
     {10, 12, 13, 15},
     {8.5, 1.5999999999999996, 0.38729833462074137, 0.14142135623730936, 0.9915130155406694,
      2.2084869844593298, 11.313708498984768, 0.0077221232863323398, 0.98461538461538467},
     LogLinearReference{2.191013317336941, 0.12964380319980295, 0.01323397905754393,
                        13.842280853501732, 7.5410648329040431, 20.512707681151877,
                        9.7962829347157303, 0.010260137466968008},
     {6, 8.6666666666666661, 1.6984155512168937, 0.089429359028993544, 1.5833333333333335}},
    {"five",
     {100, 90, 85, 70, 60},
     {111, -10.000000000000002, 2.70801280154532, 0.81649658092772615, -12.598456527250224,
      -7.40154347274978, -12.24744871391589, 0.0011722164447168866, 0.98039215686274506},
     LogLinearReference{4.7599838861598931, -0.12729656758128871, 0.013918043844926637,
                        -11.952748573042381, -15.76755402059497, -7.9651743018676608,
                        -9.1461536548967306, 0.002762956700152999},
     {-10, 16.666666666666668, -2.2045407685048604, 0.027486336111510339, -10}},
    {"twelve",
     {45.3f, 47.1f, 44.8f, 50.2f, 52.7f, 51.9f, 55.4f, 58.1f, 57.3f, 60.8f, 59.6f, 63.2f},
     {43.034848242095023, 1.6664335744364283, 0.93451394832591794, 0.12697544181326717,
      1.3835146592841652, 1.9493524895886913, 13.124062028365465, 1.2532692022468597e-07,
      0.94512760699466536},
     LogLinearReference{3.7772150738620947, 0.031253231528533994, 0.0025695655285017894,
                        3.1746741612750902, 2.5856509563806904, 3.767079401889589,
                        12.162846668773806, 2.5733340664188041e-07},
     {56, 212.66666666666666, 3.7714901472805789, 0.00016227556647604316, 1.646667226155599}},
    {"ties",
     {31, 28, 28, 30, 25, 25, 25, 22, 24, 20, 19, 19, 21, 17, 18},
     {31.038095238095238, -0.94642857142857151, 0.81056332740088466, 0.089150080129086276,
      -1.1390256102605958, -0.75383153259654712, -10.616126985619925, 8.9525771025251674e-08,
      0.89658092741386353},
     LogLinearReference{3.4635390680247267, -0.040625424033330415, 0.0037703773179594154,
                        -3.9811273784157901, -4.760063300736272, -3.1958207969778289,
                        -10.774896146287423, 7.5184291895755146e-08},
     {-86, 402.66666666666669, -4.2359037754299838, 2.2763425030412587e-05, -1}},
    {"flat",
     {5.2f, 4.9f, 5.6f, 5.1f, 4.7f, 5.4f, 5.0f, 5.3f},
     {5.139285547392709, 0.0023809841700962492, 0.24221146976763716, 0.047965018334238996,
      -0.11498518763233886, 0.11974715597253136, 0.049640013759707564, 0.96202047584148753,
      0.00041051989854496205},
     LogLinearReference{1.6352917601929635, 0.00051869561194659865, 0.0093352440041120314,
                        0.05188301577772967, -2.2076490914522271, 2.3636225328528337,
                        0.055563155255301436, 0.95749383320495296},
     {0, 65.333333333333329, 0, 1, -0.0095237663813999719}},
    {"three",
     {7.5f, 8.25f, 8.0f},
     {7.416666666666667, 0.25, 0.62360956446232396, 0.28867513459481298, -3.4179653624044799,
      3.9179653624044799, 0.86602540378443837, 0.54562894834299014, 0.42857142857142838},
     LogLinearReference{2.003647399718659, 0.032269260568785589, 0.036396691690600079,
                        3.2795558988644511, -34.96174532646949, 64.006041063211725,
                        0.88659872834320119, 0.53822049271746297},
     {1, 3.6666666666666665, 0, 1, 0.25}},
    {"seventhDigit",
     {1234.567f, 1234.569f, 1234.568f, 1234.571f, 1234.570f, 1234.573f, 1234.574f},
     {1234.5658656529017, 0.001102992466517857, 0.00086734108705366927, 0.00019394336303305676,
      0.00060444518036286191, 0.0016015397526728521, 5.6871885135345259, 0.0023428032818853411,
      0.8661100887638018},
     LogLinearReference{7.1184746614805432, 8.9342199806171065e-07, 1.5709375781676079e-07,
                        8.9342239716326283e-05, 4.8959975758001738e-05, 0.00012972451998191525,
                        5.6871896788147804, 0.0023428011584571912},
     {17, 44.333333333333336, 2.4030056367444423, 0.016260936780450295, 0.001007080078125}},
    {"nearTenTo30",
     {1.000001e30f, 1.000003e30f, 1.000002e30f, 1.000006e30f, 1.000005e30f, 1.000008e30f},
     {9.9999966748129311e+29, 1.2866424794469985e+24, 1.1415371424872312e+24,
      2.9311967863100129e+23, 4.7281178247480462e+23, 2.1004731764191924e+24, 4.3894783368219716,
      0.01178740776514621, 0.82808653487504669},
     LogLinearReference{69.077552457310858, 1.2866368189802486e-06, 2.9311829597870504e-07,
                        0.00012866376466977555, 4.7281007264090212e-05, 0.00021004658830696163,
                        4.3894797309879365, 0.011787394952164989},
     {11, 28.333333333333332, 1.8786728732554487, 0.060289173990602123, 1.4053762653020065e+24}},
    {"zeroAndNegative",
     {0, 3, -1, 4, 2, 5},
     {-0.53333333333333433, 0.77142857142857157, 1.8861230918103731, 0.48431170038442373,
      -0.57323627849378189, 2.116093421350925, 1.5928348846749893, 0.1864161597238452,
      0.38811002661934341},
     std::nullopt,
     {7, 28.333333333333332, 1.1272037239532693, 0.25965635637045009, 0.5}},
    {"thirty",
     {2.480f, 2.465f, 2.332f, 2.253f, 2.134f, 2.124f, 2.165f, 2.046f, 2.034f, 1.911f,
      1.865f, 1.792f, 1.590f, 1.739f, 1.660f, 1.610f, 1.387f, 1.336f, 1.360f, 1.350f,
      1.369f, 1.300f, 1.306f, 1.174f, 1.213f, 1.183f, 1.064f, 1.220f, 1.094f, 1.113f},
     {2.4231264363760237, -0.049515684003692051, 0.036754502368414189, 0.0020703339688360523,
      -0.053756570891357117, -0.045274797116026985, -23.916761618672524, 3.5492305805208731e-20,
      0.95333422669701806},
     LogLinearReference{0.93382719129313996, -0.029966173018125899, 0.0010197616645272996,
                        -2.9521638652789131, -3.1546742516860635, -2.7492300154130374,
                        -29.38546727192027, 1.378542757063533e-22},
     {-395, 3141.6666666666665, -7.0293662153796213, 2.0747377562878171e-12,
      -0.050750017166137695}},
};

// GoogleTest finds this overload by the argument's namespace and uses it to describe a parameter
// in its messages; without it the struct would be shown as raw bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os) {
    *os << c.name;
}

class TrendStatisticsReferenceTest : public ::testing::TestWithParam<ReferenceCase> {};

// Runs one table row through all three groups. Where the row has no log-linear reference, the
// eight figures of that group must be absent for the same reason, instead of the group being
// skipped.
TEST_P(TrendStatisticsReferenceTest, EveryFigureAgreesWithR) {
    const ReferenceCase& c = GetParam();
    const TrendStatistics s = ComputeTrendStatistics(c.values);
    EXPECT_EQ(s.count, static_cast<int>(c.values.size()));
    ExpectAgreement(LinearFigures(s.linear), c.linear, "linear");
    if (c.logLinear) {
        ExpectAgreement(LogLinearFigures(s.logLinear), *c.logLinear, "log-linear");
    } else {
        for (const Figure* f : LogLinearFigures(s.logLinear)) {
            EXPECT_FALSE(f->value);
            EXPECT_EQ(f->reason, NotPositive);
        }
    }
    // Up to ten values without ties p is the exact one, which MannKendallExactTest checks; the
    // reference's is the normal approximation's.
    std::vector<float> distinct = c.values;
    // Sorting a copy brings equal values side by side, so that adjacent_find reveals a tie. The
    // original order has to stay untouched in c.values, since it is the time order of the series.
    std::sort(distinct.begin(), distinct.end());
    // The exact distribution is expected when both conditions hold: at most ten values, and no two
    // of them equal. "four" qualifies, "twelve" is too long, and "ties" fails on both counts.
    const bool exact = c.values.size() <= 10 &&
                       std::adjacent_find(distinct.begin(), distinct.end()) == distinct.end();
    EXPECT_EQ(s.mannKendall.exact, exact);
    std::vector<double> expected(c.mannKendall.begin(), c.mannKendall.end());
    std::vector<const Figure*> figures = MannKendallFigures(s.mannKendall);
    if (exact) {
        // Index 3 is p. It is taken out of both lists, so that Sen's slope, which follows it,
        // still meets its own reference. For "four" the table holds the approximate 0.0894, while
        // the exact value is 2/24 = 0.0833, far outside the tolerance.
        figures.erase(figures.begin() + 3);
        expected.erase(expected.begin() + 3);
    }
    ExpectAgreement(figures, expected, "Mann-Kendall");
}

// The row's name becomes the suffix of the test name. GoogleTest accepts only letters, digits and
// underscores there and needs the names within one suite to differ, which new rows must respect.
INSTANTIATE_TEST_SUITE_P(R, TrendStatisticsReferenceTest, ::testing::ValuesIn(ReferenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a figure must be in an edge case: a value (exact) or the reason it is absent.
struct Expected {
    // An engaged value means the figure must be present and equal to it, and the reason is then
    // not looked at. An empty value means the figure must be absent with exactly this reason.
    std::optional<double> value;
    std::string reason;
};
Expected Is(double value) {
    return {value, {}};
}
Expected No(const std::string& reason) {
    return {std::nullopt, reason};
}

// The strict counterpart of ExpectAgreement: values are compared with ==, without a tolerance. It
// suits series whose results can be written down exactly; a result of minus zero still passes for
// an expected 0.
void ExpectFigures(const std::vector<const Figure*>& figures, const std::vector<Expected>& expected,
                   const char* part) {
    ASSERT_EQ(figures.size(), expected.size());
    for (std::size_t k = 0; k < figures.size(); ++k) {
        SCOPED_TRACE(std::string(part) + " figure " + std::to_string(k));
        if (expected[k].value) {
            ASSERT_TRUE(figures[k]->value) << figures[k]->reason;
            EXPECT_EQ(*figures[k]->value, *expected[k].value);
        } else {
            EXPECT_FALSE(figures[k]->value) << *figures[k]->value;
            EXPECT_EQ(figures[k]->reason, expected[k].reason);
        }
    }
}

// Two points fix a line but leave n − 2 = 0 degrees of freedom, so the fits keep their
// coefficients and lose whatever depends on a residual error: standard errors, intervals, t and p.
// The Mann-Kendall group needs no residuals and stays complete.
TEST(TrendStatisticsEdgeTest, TwoYearsLeaveNoDegreesOfFreedom) {
    const TrendStatistics s = ComputeTrendStatistics(std::vector<float>{10, 12});
    const Expected none = No(NoDegreesOfFreedom);
    // Through (1, 10) and (2, 12) the slope is 2 and the intercept, the value of the line at x =
    // 0, is 10 − 2 = 8.
    ExpectFigures(LinearFigures(s.linear), {Is(8), Is(2), none, none, none, none, none, none, none},
                  "linear");
    const LogLinearFitStatistics& g = s.logLinear;
    ASSERT_TRUE(g.beta.value && g.apc.value && g.alpha.value);
    // The logarithmic slope is ln 12 − ln 10 = ln 1.2, a growth of 20% a year. The intercept is ln
    // 10 − ln 1.2, which equals 2·ln 10 − ln 12. Logarithms are rounded, hence the comparison
    // within a few units in the last place rather than by ==.
    EXPECT_DOUBLE_EQ(*g.beta.value, std::log(1.2));
    EXPECT_DOUBLE_EQ(*g.apc.value, 20);
    EXPECT_DOUBLE_EQ(*g.alpha.value, 2 * std::log(10.0) - std::log(12.0));
    for (const Figure* f : {&g.betaStandardError, &g.apcLower, &g.apcUpper, &g.t, &g.p}) {
        EXPECT_FALSE(f->value);
        EXPECT_EQ(f->reason, NoDegreesOfFreedom);
    }
    // One rising pair: S = 1, Var(S) = 2·1·9/18, and the continuity correction leaves Z = 0.
    ExpectFigures(MannKendallFigures(s.mannKendall), {Is(1), Is(1), Is(0), Is(1), Is(2)},
                  "Mann-Kendall");
}

// A perfect fit is treated apart from a fit with a tiny error: the standard errors are exactly 0
// and R² is exactly 1, but t would be a division by zero, so t, p and the interval give a reason
// instead. The fall of 20 a year from 100 at x = 1 puts the intercept at 120.
TEST(TrendStatisticsEdgeTest, ValuesExactlyOnALineHaveNoError) {
    const TrendStatistics s = ComputeTrendStatistics(std::vector<float>{100, 80, 60, 40, 20});
    const Expected none = No(OnALine);
    ExpectFigures(LinearFigures(s.linear),
                  {Is(120), Is(-20), Is(0), Is(0), none, none, none, none, Is(1)}, "linear");
    // The logarithms of a straight fall are not on a line: that fit has its error.
    EXPECT_TRUE(s.logLinear.p.value);
    // Every pair falls, as in the five-year case of the reference table.
    const MannKendallStatistics& mk = s.mannKendall;
    ASSERT_TRUE(mk.s.value && mk.variance.value && mk.z.value && mk.p.value && mk.senSlope.value);
    EXPECT_EQ(*mk.s.value, -10);
    // Without ties the variance is n(n − 1)(2n + 5)/18, here 5·4·15/18 = 300/18. The continuity
    // correction moves S one step towards zero, so Z is (−10 + 1)/√16.67, about −2.2045.
    EXPECT_EQ(*mk.variance.value, 300.0 / 18);
    EXPECT_NEAR(*mk.z.value, -2.2045407685048604, 1e-14);
    // Two of the 120 orderings of five values are as far from no trend.
    EXPECT_EQ(*mk.p.value, 2.0 / 120);
    EXPECT_EQ(*mk.senSlope.value, -20);
}

// A constant series is also a perfect line, but its reason differs from that of a sloping line,
// because there is no variation to explain either: R² has no value here, whereas on a sloping line
// it is 1. Three, seven and thirty values cover both sides of the length limit for the exact
// Mann-Kendall p.
TEST(TrendStatisticsEdgeTest, TiedValuesHaveNoVariation) {
    for (const std::size_t count : {3u, 7u, 30u}) {
        SCOPED_TRACE(count);
        const TrendStatistics s = ComputeTrendStatistics(std::vector<float>(count, 12.3f));
        const Expected none = No(AllTied);
        ExpectFigures(LinearFigures(s.linear),
                      {Is(12.3f), Is(0), Is(0), Is(0), none, none, none, none, none}, "linear");
        ExpectFigures(
            LogLinearFigures(s.logLinear),
            {Is(std::log(static_cast<double>(12.3f))), Is(0), Is(0), Is(0), none, none, none, none},
            "log-linear");
        // With one group of n equal values the tie correction removes the whole variance: for n =
        // 3 it is 3·2·11 − 3·2·11 = 0. Z would divide by its root, so Z and p are absent while S,
        // the variance and Sen's slope are plain zeros.
        ExpectFigures(MannKendallFigures(s.mannKendall), {Is(0), Is(0), none, none, Is(0)},
                      "Mann-Kendall");
    }
}

// Some series are rejected as a whole, so the three groups must carry one and the same reason. The
// series starting with minus infinity shows the precedence: its log-linear figures must report a
// value that is not finite, not one that is not positive.
TEST(TrendStatisticsEdgeTest, SeriesWithoutFiguresGiveTheirReason) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> values;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {{}, TooFew},           {{5}, TooFew}, {{1, nan, 3}, NotFinite}, {{1, 2, inf}, NotFinite},
        {{-inf, 2}, NotFinite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        const TrendStatistics s = ComputeTrendStatistics(c.values);
        for (const Figure* f : AllFigures(s)) {
            EXPECT_FALSE(f->value);
            EXPECT_EQ(f->reason, c.reason);
        }
    }
}

// Only the logarithmic group depends on positive values; the straight line and the trend test must
// still have results. Minus zero counts as zero here, although its sign bit is set.
TEST(TrendStatisticsEdgeTest, NonPositiveValuesHaveNoLogLinearFit) {
    for (const std::vector<float>& values :
         {std::vector<float>{3, 2, 0}, std::vector<float>{-1, 2, 3, 4},
          std::vector<float>{-0.0f, 1}}) {
        const TrendStatistics s = ComputeTrendStatistics(values);
        for (const Figure* f : LogLinearFigures(s.logLinear)) {
            EXPECT_FALSE(f->value);
            EXPECT_EQ(f->reason, NotPositive);
        }
        EXPECT_TRUE(s.linear.b.value);
        EXPECT_TRUE(s.mannKendall.s.value);
    }
}

// The number of pairs grows with the square of the length, n(n − 1)/2, and the trend test has an
// upper limit on n. Past the limit its five figures must be absent with some explanation, while
// the linear fit, which needs no pairs, must still give its p.
TEST(TrendStatisticsEdgeTest, TheTestOfATrendIsBoundedInLength) {
    std::vector<float> values(MannKendallMaxCount + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The remainder runs through 0 to 16 again and again, which gives scatter about the line,
        // so that the linear p exists, and keeps the values small and exact in single precision.
        values[i] = static_cast<float>(i % 17);
    }
    const TrendStatistics s = ComputeTrendStatistics(values);
    EXPECT_TRUE(s.linear.p.value);
    for (const Figure* f : MannKendallFigures(s.mannKendall)) {
        EXPECT_FALSE(f->value);
        EXPECT_FALSE(f->reason.empty());
    }
    // Dropping one value lands exactly on MannKendallMaxCount, which shows that the limit itself
    // is still allowed.
    values.pop_back();
    EXPECT_TRUE(ComputeTrendStatistics(values).mannKendall.senSlope.value);
}

// A 256-bit MPFR number: the independent reference of the property test below.
class Big {
public:
    // The conversion is exact, since a double has 53 significant bits and 256 are kept. It is
    // deliberately usable without a cast, so floats and doubles can go straight into a vector of
    // Big, and a default-made Big is a zero ready for summing.
    Big(double value = 0) {
        mpfr_init2(v_, 256);
        mpfr_set_d(v_, value, MPFR_RNDN);
    }
    // An mpfr_t holds a pointer to its digits, so a copy needs storage of its own. A memberwise
    // copy would make two objects clear the same memory.
    Big(const Big& other) {
        mpfr_init2(v_, 256);
        mpfr_set(v_, other.v_, MPFR_RNDN);
    }
    // The target was already initialised by a constructor, and calling mpfr_init2 again would leak
    // its digits. As both sides have 256 bits, nothing is rounded.
    Big& operator=(const Big& other) {
        mpfr_set(v_, other.v_, MPFR_RNDN);
        return *this;
    }
    ~Big() { mpfr_clear(v_); }

    // Runs a two-operand MPFR function on a fresh result, so the operators below differ only in
    // the function they pass. Being a friend defined inside the class, it is found through its Big
    // arguments and has access to v_.
    friend Big Apply(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), const Big& a,
                     const Big& b) {
        Big r;
        f(r.v_, a.v_, b.v_, MPFR_RNDN);
        return r;
    }
    friend Big operator+(const Big& a, const Big& b) { return Apply(mpfr_add, a, b); }
    friend Big operator-(const Big& a, const Big& b) { return Apply(mpfr_sub, a, b); }
    friend Big operator*(const Big& a, const Big& b) { return Apply(mpfr_mul, a, b); }
    friend Big operator/(const Big& a, const Big& b) { return Apply(mpfr_div, a, b); }
    friend Big Sqrt(const Big& a) {
        Big r;
        mpfr_sqrt(r.v_, a.v_, MPFR_RNDN);
        return r;
    }
    friend Big Log(const Big& a) {
        Big r;
        mpfr_log(r.v_, a.v_, MPFR_RNDN);
        return r;
    }
    friend Big Expm1(const Big& a) {
        Big r;
        mpfr_expm1(r.v_, a.v_, MPFR_RNDN);
        return r;
    }
    friend Big Abs(const Big& a) {
        Big r;
        mpfr_abs(r.v_, a.v_, MPFR_RNDN);
        return r;
    }
    // The step from 256 bits down to a double. Calculations that still continue should stay in
    // Big, because converting early would bring back the rounding this class exists to avoid.
    double ToDouble() const { return mpfr_get_d(v_, MPFR_RNDN); }

private:
    mpfr_t v_;
};

// The textbook least-squares figures from plain sums in 256 bits, and the scales by which the
// rounding of double sums can move them: sum |x - mean x| |z - mean z| for the slope, and the
// root of sum (|z - mean z| + |b| |x - mean x|)^2 for the residual error.
struct BigFit {
    double a, b, bStandardError, t, rSquared;
    // Both scales are already divided: slopeScale by Sxx, so it has the unit of the slope, and
    // residualScale by the root of the residual sum, so it is a pure ratio. A residualScale of 16
    // says that the residuals are about a sixteenth of the terms they are left over from, and that
    // rounding errors weigh that much more.
    double slopeScale, residualScale;
};

// Fits z against x = 1 … n. For 10, 12, 13, 15 the means are 2.5 and 12.5, Sxx = 5 and Sxy = 8, so
// b = 1.6 and a = 12.5 − 1.6·2.5 = 8.5. At least three values are needed, because the residual sum
// is divided by n − 2, and they must not lie exactly on a line, because t and residualScale divide
// by its root.
BigFit FitInBig(const std::vector<Big>& z) {
    const std::size_t count = z.size();
    const Big n(static_cast<double>(count));
    Big sum;
    for (const Big& v : z) {
        sum = sum + v;
    }
    const Big meanZ = sum / n;
    // The mean of 1 … n in closed form, (n + 1)/2, which is exact in binary and needs no sum.
    const Big meanX = (n + Big(1)) / Big(2);
    Big sxx, sxy, spread;
    for (std::size_t i = 0; i < count; ++i) {
        const Big dx = Big(static_cast<double>(i + 1)) - meanX;
        const Big dz = z[i] - meanZ;
        sxx = sxx + dx * dx;
        sxy = sxy + dx * dz;
        // Summing the absolute products shows how large the terms were before they cancelled. When
        // they share one sign, spread equals |Sxy|; when they cancel, spread is much larger, and
        // the tolerance for the slope grows with it.
        spread = spread + Abs(dx * dz);
    }
    const Big b = sxy / sxx;
    Big rss, residualSpread;
    for (std::size_t i = 0; i < count; ++i) {
        const Big dx = Big(static_cast<double>(i + 1)) - meanX;
        const Big r = z[i] - meanZ - b * dx;
        // The residual is the difference of these two sizes when they have the same sign, so their
        // sum measures what was subtracted. For 10, 12, 13, 15 the sizes are 4.9, 1.3, 1.3 and 4.9
        // against residuals of 0.1 and 0.3, which makes residualScale √(51.4/0.2), about 16.
        const Big size = Abs(z[i] - meanZ) + Abs(b * dx);
        rss = rss + r * r;
        residualSpread = residualSpread + size * size;
    }
    // The residual variance rss/(n − 2) divided by Sxx, then the root. In the same example this is
    // √(0.2/2/5) = √0.02 = 0.1414, the figure in the reference table.
    const Big se = Sqrt(rss / (n - Big(2)) / sxx);
    // R² is taken as explained/(explained + rss), a form that stays between 0 and 1 by
    // construction. For the example it is 12.8/(12.8 + 0.2) = 0.9846.
    const Big explained = b * b * sxx;
    return {(meanZ - b * meanX).ToDouble(),
            b.ToDouble(),
            se.ToDouble(),
            (b / se).ToDouble(),
            (explained / (explained + rss)).ToDouble(),
            (spread / sxx).ToDouble(),
            Sqrt(residualSpread).ToDouble() / Sqrt(rss).ToDouble()};
}

// Random series a + b·i + noise at scales from 1e-30 to 1e30, with a common part up to a
// million times the noise and slopes from none to steep.
std::vector<float> RandomSeries(std::mt19937& random) {
    std::uniform_int_distribution<int> length(3, 30);
    std::uniform_int_distribution<int> decade(-30, 30);
    std::uniform_real_distribution<double> unit(-1, 1);
    const double scale = std::pow(10.0, decade(random));
    // The common part is 0, 1 or 2 times 10³ to 10⁶, so it reaches 2·10⁶ against noise of at most
    // 1. Singles of that size are spaced roughly an eighth apart, so much of the noise is rounded
    // away, which is how ties and poorly conditioned sums get into the sample.
    const double common = std::uniform_int_distribution<int>(0, 2)(random) * 1e3 *
                          std::pow(10.0, std::uniform_int_distribution<int>(0, 3)(random));
    const double slope =
        unit(random) * std::pow(10.0, std::uniform_int_distribution<int>(-3, 1)(random));
    std::vector<float> values(static_cast<std::size_t>(length(random)));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The largest factor, 1e30, times about 2·10⁶ stays near 2e36, below the single range of
        // 3.4e38, so the conversion cannot overflow to infinity.
        values[i] = static_cast<float>(
            scale * (common + slope * static_cast<double>(i + 1) + unit(random)));
    }
    return values;
}

// Compares a fit made in double with the 256-bit one, within the error that rounding the inputs
// and sums can cause. The bounds are derived from the scales in the reference and not from the
// results themselves, since a slope close to zero can be the remainder of large terms and has few
// correct digits relative to its own size.
void ExpectFit(const Figure& a, const Figure& b, const Figure& se, const Figure& t,
               const BigFit& reference) {
    const double eps = 1e-13;
    ASSERT_TRUE(a.value && b.value && se.value && t.value);
    const double bTolerance = eps * reference.slopeScale;
    EXPECT_LE(std::fabs(*b.value - reference.b), bTolerance) << reference.b;
    // The intercept is mean z − b·mean x, so an error in b is multiplied by mean x. Series here
    // have at most 30 values, which makes mean x at most 15.5; the factor 16 covers that. Longer
    // series would need a larger factor.
    EXPECT_LE(std::fabs(*a.value - reference.a), eps * std::fabs(reference.a) + 16 * bTolerance)
        << reference.a;
    const double seRelative = eps * reference.residualScale;
    EXPECT_LE(std::fabs(*se.value - reference.bStandardError),
              seRelative * reference.bStandardError)
        << reference.bStandardError;
    // As t = b/se, it inherits the relative error of se and, in addition, the absolute error of b
    // divided by se. The second term keeps the bound meaningful when t itself is close to zero.
    EXPECT_LE(std::fabs(*t.value - reference.t),
              std::fabs(reference.t) * seRelative + bTolerance / reference.bStandardError)
        << reference.t;
}

TEST(TrendStatisticsPropertyTest, RandomSeriesAgreeWith256BitSumsAndKeepTheirBounds) {
    std::mt19937 random(715517);
    for (int k = 0; k < 3000; ++k) {
        const std::vector<float> values = RandomSeries(random);
        SCOPED_TRACE(k);
        const TrendStatistics s = ComputeTrendStatistics(values);
        // The general contract of a figure, checked before the numbers: a value that is present is
        // finite, and one that is absent says why.
        for (const Figure* f : AllFigures(s)) {
            if (f->value) {
                ASSERT_TRUE(std::isfinite(*f->value));
            } else {
                ASSERT_FALSE(f->reason.empty());
            }
        }
        const LinearFitStatistics& l = s.linear;
        // Without a residual error there is nothing to compare with the reference, whose t would
        // divide by zero as well. The series is left here, so the pair checks at the end of the
        // loop are not made for it either.
        if (!l.p.value) {
            // Only a series exactly on a line or all tied goes without a test here.
            ASSERT_TRUE(l.t.reason == OnALine || l.t.reason == AllTied) << l.t.reason;
            continue;
        }
        EXPECT_LE(*l.bLower.value, *l.b.value);
        EXPECT_LE(*l.b.value, *l.bUpper.value);
        // Two of these p-values may be missing although the linear one is present: the logarithmic
        // one when a value is zero or negative, and so each is looked at only if it exists.
        for (const Figure* p : {&l.p, &s.logLinear.p, &s.mannKendall.p}) {
            if (p->value) {
                EXPECT_GE(*p->value, 0);
                EXPECT_LE(*p->value, 1);
            }
        }
        EXPECT_GE(*l.rSquared.value, 0);
        EXPECT_LE(*l.rSquared.value, 1);

        std::vector<Big> y;
        for (const float v : values) {
            y.emplace_back(v);
        }
        const BigFit linear = FitInBig(y);
        ExpectFit(l.a, l.b, l.bStandardError, l.t, linear);
        // R² lies between 0 and 1, so an absolute bound is enough; it is widened by the same ratio
        // that governs the error of the residuals.
        EXPECT_NEAR(*l.rSquared.value, linear.rSquared, 1e-13 * linear.residualScale);

        const LogLinearFitStatistics& g = s.logLinear;
        // The logarithms are taken in 256 bits from the stored singles, so the reference does not
        // share the rounding of a double logarithm. The same fit and the same tolerances then
        // serve for both models.
        if (std::all_of(values.begin(), values.end(), [](float v) { return v > 0; })) {
            std::vector<Big> z;
            for (const Big& v : y) {
                z.push_back(Log(v));
            }
            const BigFit log = FitInBig(z);
            ExpectFit(g.alpha, g.beta, g.betaStandardError, g.t, log);
            EXPECT_LE(*g.apcLower.value, *g.apc.value);
            EXPECT_LE(*g.apc.value, *g.apcUpper.value);
        } else {
            EXPECT_EQ(g.apc.reason, NotPositive);
        }

        // S and Sen's slope by their definitions, in exact pairs.
        std::vector<double> slopes;
        double sSum = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            for (std::size_t j = i + 1; j < values.size(); ++j) {
                // Adds the sign of the later value minus the earlier one: +1 for a rise, −1 for a
                // fall and 0 for a tie. With at most 435 pairs the sum is a small whole number,
                // exact in double, so the result can be compared by ==.
                sSum += values[j] > values[i] ? 1 : values[j] < values[i] ? -1 : 0;
                slopes.push_back(
                    ((Big(values[j]) - Big(values[i])) / Big(double(j - i))).ToDouble());
            }
        }
        std::sort(slopes.begin(), slopes.end());
        const std::size_t half = slopes.size() / 2;
        const double median =
            slopes.size() % 2 ? slopes[half] : (slopes[half - 1] + slopes[half]) / 2;
        EXPECT_EQ(*s.mannKendall.s.value, sSum);
        // A relative bound of about two rounding steps of a double: the reference divides in 256
        // bits and rounds once, whereas a calculation in double can round the difference as well
        // as the quotient. A median of 0 leaves no room and must be met exactly.
        EXPECT_NEAR(*s.mannKendall.senSlope.value, median, 4e-16 * std::fabs(median));
    }
}

// Sen's slope is one of the pairwise slopes (or the mean of two): the very double that sorting
// them all gives, in every arrangement of the values the selection could meet, with the counts
// of pairs odd and even. A zero median compares as a value: +0 and −0 sort as equals. S and its
// variance, corrected for the ties these arrangements are full of, are checked beside it.
struct SenCase {
    // The generator is a plain function pointer, which is why the lambdas in the table must not
    // capture anything: only such lambdas convert to it. A generator must return exactly count
    // values, as the variance below is computed from count.
    const char* name;
    std::vector<float> (*values)(std::mt19937_64& random, int count);
    std::vector<int> counts;
};

void PrintTo(const SenCase& c, std::ostream* os) {
    *os << c.name;
}

class SenSlopeTest : public ::testing::TestWithParam<SenCase> {};

// Restarting the generator from one seed in each parameter makes a failing family reproducible on
// its own. For each length, twenty arrangements are compared with a reference that lists and sorts
// all pairwise slopes.
TEST_P(SenSlopeTest, IsTheMedianOfTheSortedSlopes) {
    const SenCase& c = GetParam();
    std::mt19937_64 random(20261221);
    for (const int count : c.counts) {
        for (int round = 0; round < 20; ++round) {
            const std::vector<float> values = c.values(random, count);
            std::vector<double> slopes;
            int s = 0;
            for (std::size_t i = 0; i < values.size(); ++i) {
                for (std::size_t j = i + 1; j < values.size(); ++j) {
                    s += values[j] > values[i] ? 1 : values[j] < values[i] ? -1 : 0;
                    // The difference is formed in double from two singles and then divided by the
                    // distance in years. The final comparison is bit by bit, so the reference has
                    // to round in the same places as the tested function; calculating in higher
                    // precision here would break it.
                    slopes.push_back((static_cast<double>(values[j]) - values[i]) /
                                     static_cast<double>(j - i));
                }
            }
            std::sort(slopes.begin(), slopes.end());
            const std::size_t half = slopes.size() / 2;
            const double median =
                slopes.size() % 2 ? slopes[half] : (slopes[half - 1] + slopes[half]) / 2;
            const MannKendallStatistics mk = ComputeTrendStatistics(values).mannKendall;
            // S counts the pairs' signs over the same arrangements: ties and signed zeros count 0.
            ASSERT_TRUE(mk.s.value) << count;
            ASSERT_EQ(*mk.s.value, s) << count << " values, round " << round;
            // Var(S) by its groups of equal values, found by sorting them; +0 and −0 are equal.
            std::vector<float> sortedValues = values;
            std::sort(sortedValues.begin(), sortedValues.end());
            // Eighteen times the variance is a whole number, so the tie corrections are applied in
            // integers and rounding happens once, in the division by 18. Two equal values among
            // five, as in 1, 2, 2, 4, 5, give 5·4·15 − 2·1·9 = 282, a variance of 15.67.
            std::int64_t variance18 = std::int64_t{count} * (count - 1) * (2 * count + 5);
            // Each pass finds the end of a run of equal values in the sorted copy and jumps there.
            // A value that occurs once gives t = 1 and subtracts nothing, so single values need no
            // special case.
            for (auto run = sortedValues.begin(); run != sortedValues.end();) {
                const auto end =
                    std::find_if(run, sortedValues.end(), [&](float v) { return v != *run; });
                const std::int64_t t = end - run;
                variance18 -= t * (t - 1) * (2 * t + 5);
                run = end;
            }
            ASSERT_TRUE(mk.variance.value) << count;
            ASSERT_EQ(*mk.variance.value, static_cast<double>(variance18) / 18)
                << count << " values, round " << round;
            const Figure sen = mk.senSlope;
            ASSERT_TRUE(sen.value) << count;
            // Sorting leaves the order of +0 and −0 open, so which of them lands in the middle
            // carries no meaning. A zero median is compared as a number, and other medians by
            // their bits.
            if (median == 0) {
                ASSERT_EQ(*sen.value, 0) << count << " values, round " << round;
            } else {
                std::uint64_t got = 0;
                std::uint64_t expected = 0;
                // Copying the bytes is the well-defined way to read the bits of a double as an
                // integer; reading them through a cast pointer would break the aliasing rules.
                std::memcpy(&got, &*sen.value, sizeof got);
                std::memcpy(&expected, &median, sizeof expected);
                ASSERT_EQ(got, expected) << std::hexfloat << *sen.value << " against " << median
                                         << ": " << count << " values, round " << round;
            }
        }
    }
}

// 29 and 30 values give 406 and 435 pairs; 2 … 5 the few that need no partition.
const std::vector<int> SenCounts = {2, 3, 4, 5, 8, 29, 30, 31, 64, 201};

// Independent values without a trend. The sorted families reuse it, so they have the same spread
// of sizes and differ only in order.
std::vector<float> RandomValues(std::mt19937_64& random, int count) {
    std::uniform_real_distribution<float> value(-1000, 1000);
    std::vector<float> values(static_cast<std::size_t>(count));
    for (float& v : values) {
        v = value(random);
    }
    return values;
}

// SenCounts is copied into these entries while the file's constants are initialised, which happens
// from top to bottom, so it must stay defined above this table.
const SenCase SenCases[] = {
    {"random", RandomValues, SenCounts},
    {"trend_and_noise",
     [](std::mt19937_64& random, int count) {
         std::normal_distribution<float> noise(0, 3);
         std::vector<float> values;
         for (int i = 0; i < count; ++i) {
             values.push_back(100 + 2.5f * static_cast<float>(i) + noise(random));
         }
         return values;
     },
     SenCounts},
    {"rising",
     [](std::mt19937_64& random, int count) {
         // Sorted values make the pairwise slopes non-negative, and the median is then far from
         // zero; the next family is the mirror image. Together they cover input that arrives
         // already ordered, a usual trouble spot for methods that select by partitioning.
         std::vector<float> values = RandomValues(random, count);
         std::sort(values.begin(), values.end());
         return values;
     },
     SenCounts},
    {"falling",
     [](std::mt19937_64& random, int count) {
         std::vector<float> values = RandomValues(random, count);
         std::sort(values.begin(), values.end(), std::greater<>());
         return values;
     },
     SenCounts},
    // Many equal slopes, the pivot among them.
    {"three_levels",
     [](std::mt19937_64& random, int count) {
         // With levels 1 to 3 a difference can only be −2, −1, 0, 1 or 2, so a few quotients are
         // shared by very many pairs.
         std::uniform_int_distribution<int> level(1, 3);
         std::vector<float> values;
         for (int i = 0; i < count; ++i) {
             values.push_back(static_cast<float>(level(random)));
         }
         return values;
     },
     SenCounts},
    {"one_apart",
     [](std::mt19937_64& random, int count) {
         std::vector<float> values(static_cast<std::size_t>(count), 7.0f);
         // One value of 8 among sevens. The pairs without it have slope 0 and number (n − 1)(n −
         // 2)/2, against n − 1 pairs with it, so from five values on zero is the median. Shorter
         // series give something else: 8, 7, 7 has the slopes −1, −0.5 and 0, and the median −0.5.
         values[random() % values.size()] = 8.0f;
         return values;
     },
     SenCounts},
    {"rising_then_falling",
     [](std::mt19937_64&, int count) {
         std::vector<float> values;
         for (int i = 0; i < count; ++i) {
             // Climbs to the middle and comes down again: eight values are 0, 1, 2, 3, 4, 3, 2, 1.
             // No random number is drawn, so the twenty rounds for a length repeat the same
             // series.
             values.push_back(static_cast<float>(std::min(i, count - i)));
         }
         return values;
     },
     SenCounts},
    // Zeros of both signs: their differences give slopes of −0 beside +0.
    {"signed_zeros",
     [](std::mt19937_64& random, int count) {
         std::vector<float> values;
         for (int i = 0; i < count; ++i) {
             const auto pick = random() % 4;
             // Subtracting +0 from −0 gives −0, while the other combinations of zeros give +0.
             // Mixed with ones of both signs, this puts zeros with different bits next to each
             // other in the middle of the sorted slopes.
             values.push_back(pick == 0 ? 0.0f : pick == 1 ? -0.0f : pick == 2 ? 1.0f : -1.0f);
         }
         return values;
     },
     SenCounts},
};

INSTANTIATE_TEST_SUITE_P(Arrangements, SenSlopeTest, ::testing::ValuesIn(SenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses series whose values are exact, so the fit has no excuse for an error: the slope must be the
// very number used to build the series, R² must be exactly 1, and t must be absent with the right
// reason.
TEST(TrendStatisticsPropertyTest, SeriesExactlyOnALineFitPerfectly) {
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> length(3, 30);
    std::uniform_int_distribution<int> step(-64, 64);
    for (int k = 0; k < 2000; ++k) {
        // Steps of a sixteenth from a start of an eighth keep every value exact in single.
        const double start = step(random) / 8.0 * 1000;
        // The start is a multiple of 125 up to 8000 and the slope a multiple of 1/16 up to 4. The
        // largest value is therefore 8000 + 30·4 = 8120, or 129920 sixteenths, well below the 2²⁴
        // up to which a single holds whole numbers exactly.
        const double slope = step(random) / 16.0;
        std::vector<float> values(static_cast<std::size_t>(length(random)));
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = static_cast<float>(start + slope * static_cast<double>(i + 1));
        }
        SCOPED_TRACE(k);
        const TrendStatistics s = ComputeTrendStatistics(values);
        ASSERT_TRUE(s.linear.b.value);
        EXPECT_EQ(*s.linear.b.value, slope);
        // A slope of 0 is drawn now and then. Such a series is constant and must be reported as
        // tied, not as lying on a line, and its R² is not checked because it has none.
        EXPECT_EQ(s.linear.t.reason, slope == 0 ? AllTied : OnALine);
        if (slope != 0) {
            ASSERT_TRUE(s.linear.rSquared.value);
            EXPECT_EQ(*s.linear.rSquared.value, 1);
        }
    }
}

// One series with the full sentence expected for it, written with a decimal comma. The sentence
// with a point is derived in the test, so each row states the wording once.
struct SentenceCase {
    const char* name;
    std::vector<float> values;
    // With a decimal comma; the point sentence differs only in the separator.
    const char* comma;
};

void PrintTo(const SentenceCase& c, std::ostream* os) {
    *os << c.name;
}

// The figures are R 4.2's, lm(I(y - y[1]) ~ x) and confint on the stored single values, rounded
// by hand; "\u00A0" is the no-break space between digit groups, "\u2212" the minus sign.
const SentenceCase SentenceCases[] = {
    {"four", {10, 12, 13, 15}, "Рост статистически значим: b = 1,6 (95% ДИ 0,99…2,2), p = 0,0077"},
    {"five",
     {100, 90, 85, 70, 60},
     "Снижение статистически значимо: b = \u221210 (95% ДИ \u221213…\u22127,4), p = 0,0012"},
    {"flat",
     {5.2f, 4.9f, 5.6f, 5.1f, 4.7f, 5.4f, 5.0f, 5.3f},
     "Изменение статистически не значимо (p = 0,96)"},
    {"thirty", ReferenceCases[9].values,
     "Снижение статистически значимо: b = \u22120,050 (95% ДИ \u22120,054…\u22120,045), p < 0,001"},
    {"seventhDigit",
     {1234.567f, 1234.569f, 1234.568f, 1234.571f, 1234.570f, 1234.573f, 1234.574f},
     "Рост статистически значим: b = 0,0011 (95% ДИ 0,00060…0,0016), p = 0,0023"},
    {"tiny",
     {0.00012f, 0.000116f, 0.000109f, 0.000105f, 0.0001f},
     "Снижение статистически значимо: b = \u22125,1·10⁻⁶ (95% ДИ \u22125,9·10⁻⁶…\u22124,3·10⁻⁶), "
     "p < 0,001"},
    {"billions",
     {1.2e9f, 1.26e9f, 1.29e9f, 1.36e9f, 1.4e9f},
     "Рост статистически значим: b = 5,0·10⁷ (95% ДИ 4,0·10⁷…6,0·10⁷), p < 0,001"},
    {"grouped",
     {1e6f, 1.16e6f, 1.33e6f, 1.49e6f, 1.64e6f},
     "Рост статистически значим: b = 161\u00A0000 (95% ДИ 154\u00A0906…167\u00A0094), p < 0,001"},
    {"twoValues",
     {12.3f, 12.5f},
     "Значимость изменения оценить нельзя: по двум значениям не остаётся степеней свободы"},
    {"fallingLine",
     {100, 80, 60, 40, 20},
     "Значения лежат точно на прямой (разброса нет): снижение на 20 в год"},
    {"risingLine", {10, 12, 14}, "Значения лежат точно на прямой (разброса нет): рост на 2 в год"},
    {"risingByAQuarter",
     {1, 1.25f, 1.5f, 1.75f},
     "Значения лежат точно на прямой (разброса нет): рост на 0,25 в год"},
    {"tied", {3, 3, 3}, "Значимость изменения оценить нельзя: все значения одинаковы"},
};

class TrendStatisticsSentenceTest : public ::testing::TestWithParam<SentenceCase> {};

// Checks the sentence with both decimal separators. Turning the comma text into the point text
// here, rather than storing both, also proves that the separator changes nothing else in the
// sentence.
TEST_P(TrendStatisticsSentenceTest, TheSentenceReadsAsAReaderQuotesIt) {
    const SentenceCase& c = GetParam();
    const TrendStatistics s = ComputeTrendStatistics(c.values);
    EXPECT_EQ(StatisticsSentence(s, ","), c.comma);
    std::string point = c.comma;
    // Searching for single bytes is sound in UTF-8 text, because the byte of a comma does not
    // occur inside the longer characters of Cyrillic letters or the minus sign.
    for (std::size_t at = point.find(','); at != std::string::npos; at = point.find(',', at)) {
        // The comma after an interval is the sentence's own.
        if (at + 1 < point.size() && point[at + 1] != ' ') {
            point[at] = '.';
        }
        // Stepping past the comma is needed when it was kept: the next search would otherwise find
        // the same one again and the loop would not end. In "(95% ДИ 0,99…2,2), p = 0,0077" three
        // commas are replaced and the one before " p" stays.
        ++at;
    }
    EXPECT_EQ(StatisticsSentence(s, "."), point);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrendStatisticsSentenceTest, ::testing::ValuesIn(SentenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The slope of the single-precision calculation is set by hand beside a computed fit. With the
// same sign, 1.6 against 1.6, the sentence stays as it was; with a negative slope a remark is
// added. A classic slope of exactly 0 also counts as a different sign.
TEST(TrendStatisticsTextTest, AClassicSlopeOfTheOtherSignIsNoted) {
    TrendStatistics s = ComputeTrendStatistics(std::vector<float>{10, 12, 13, 15});
    s.classicSlope = 1.6f;
    EXPECT_EQ(StatisticsSentence(s, ","),
              "Рост статистически значим: b = 1,6 (95% ДИ 0,99…2,2), p = 0,0077");
    s.classicSlope = -0.25;
    EXPECT_EQ(StatisticsSentence(s, ","),
              "Рост статистически значим: b = 1,6 (95% ДИ 0,99…2,2), p = 0,0077; классический "
              "b = \u22120,25 другого знака из-за одинарной точности");
    s.classicSlope = 0;
    EXPECT_EQ(StatisticsSentence(s, ","),
              "Рост статистически значим: b = 1,6 (95% ДИ 0,99…2,2), p = 0,0077; классический "
              "b = 0 другого знака из-за одинарной точности");
}

// Two significant digits are the usual form, but rounding must not carry p across the 0.05 level.
// At two digits 0.04996 would read 0,050 beside a sentence that calls the change significant, so
// more digits are shown. For 0.0503 the text 0,050 is on the right side and stays short. Below
// 0.001 a bound replaces the number, while 0.001 itself is still written out.
TEST(TrendStatisticsTextTest, PIsShownOnTheRightSideOfTheLevel) {
    struct Case {
        double p;
        const char* sentence;
    };
    const Case cases[] = {
        {0.04996, "Рост статистически значим: b = 1,0 (95% ДИ 0,50…1,5), p = 0,04996"},
        {0.0495, "Рост статистически значим: b = 1,0 (95% ДИ 0,50…1,5), p = 0,0495"},
        {0.049, "Рост статистически значим: b = 1,0 (95% ДИ 0,50…1,5), p = 0,049"},
        {0.04999999, "Рост статистически значим: b = 1,0 (95% ДИ 0,50…1,5), p = 0,04999"},
        {std::nextafter(0.05, 0.0),
         "Рост статистически значим: b = 1,0 (95% ДИ 0,50…1,5), p = 0,04999"},
        {0.04, "Рост статистически значим: b = 1,0 (95% ДИ 0,50…1,5), p = 0,040"},
        {0.05, "Изменение статистически не значимо (p = 0,050)"},
        {0.0503, "Изменение статистически не значимо (p = 0,050)"},
        {0.1, "Изменение статистически не значимо (p = 0,10)"},
        {1, "Изменение статистически не значимо (p = 1,0)"},
        {0.001, "Рост статистически значим: b = 1,0 (95% ДИ 0,50…1,5), p = 0,0010"},
        {0.000999, "Рост статистически значим: b = 1,0 (95% ДИ 0,50…1,5), p < 0,001"},
        {0, "Рост статистически значим: b = 1,0 (95% ДИ 0,50…1,5), p < 0,001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        // Only the slope, its interval and p are filled in, which is what the sentence needs here.
        // The empty braces leave the reason blank, as it is for a figure with a value.
        TrendStatistics s;
        s.linear.b = {1, {}};
        s.linear.bLower = {0.5, {}};
        s.linear.bUpper = {1.5, {}};
        s.linear.p = {c.p, {}};
        EXPECT_EQ(StatisticsSentence(s, ","), c.sentence);
    }
}

// A missing value is shown as a dash with its reason. Digits before the point are kept even when
// fewer are asked for, so 1234567.8 at four digits reads 1234568. Trailing zeros go, zero has no
// minus, very small and very large sizes switch to the E form, and an infinite value is described
// in words.
TEST(TrendStatisticsTextTest, FigureTextShowsAValueOrTheReason) {
    struct Case {
        Figure figure;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {{std::nullopt, NotPositive}, 4, "— (есть нулевые или отрицательные значения)"},
        {{1.5833333333333335, {}}, 4, "1,583"},
        {{0.5, {}}, 4, "0,5"},
        {{-20, {}}, 4, "-20"},
        {{1234567.8, {}}, 4, "1234568"},
        {{9.99996, {}}, 4, "10"},
        {{0, {}}, 4, "0"},
        {{-0.0, {}}, 4, "0"},
        {{-1e-9 * 0, {}}, 4, "0"},
        {{-0.00012346, {}}, 4, "-0,0001235"},
        {{3.5492305805208731e-20, {}}, 4, "3,549E-20"},
        {{2e-5, {}}, 4, "2E-5"},
        {{1.2866424794469985e+24, {}}, 3, "1,29E24"},
        {{0.0077221232863323398, {}}, 2, "0,0077"},
        {{std::numeric_limits<double>::infinity(), {}},
         4,
         "— (выходит за пределы чисел двойной точности)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FigureText(c.figure, ",", c.digits), c.text);
    }
    EXPECT_EQ(FigureText({0.25, {}}, "."), "0.25");
    // The separator is a string and not a single character: this one takes two bytes in UTF-8 and
    // has to be inserted whole.
    EXPECT_EQ(FigureText({0.25, {}}, "٫"), "0٫25");
}

// A figure's fixed text as printf makes it: the exponent of the scientific form with the digits
// asked for, then the fixed form with as many decimals as leave that many significant digits,
// no minus before nothing but zeros, trailing zeros and a bare point dropped.
std::string PrintfFixedText(double value, int digits, const std::string& separator) {
    // The number is printed twice, because the count of decimals depends on the exponent after
    // rounding. For 9.99996 at four digits the first text is 1.000e+01, so the exponent is 1 and
    // not 0; two decimals then give 10.00, which is trimmed to 10. Code here looks for a point, so
    // it relies on the C locale's number format.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, digits - 1 - exponent), value);
    std::string text = buffer;
    // True for a text made of nothing but a minus, zeros and a point, such as -0.000; its minus is
    // dropped.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    // Zeros may be trimmed only behind a decimal point. Without this check a whole number such as
    // 100 would shrink to 1.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
        // The separator is put in last, after the trimming that searches for the point, and only
        // if decimals are left.
        if (const std::size_t kept = text.find('.'); kept != std::string::npos) {
            text.replace(kept, 1, separator);
        }
    }
    return text;
}

// Figures in the fixed range (from 1e-4 to below 1e15) against printf, every count of digits:
// random magnitudes, the numbers that round up to the next power of ten, and both zeros.
TEST(TrendStatisticsTextTest, FixedFigureTextsAreThoseOfPrintf) {
    std::mt19937_64 random(23);
    std::vector<double> values = {0.0, -0.0, 1e-4, 0.00099999999999999, 9.9999999999999995,
                                  99999.999999999, 1e15 - 1, 123456789012345.6, 0.5, -20};
    // Around each power of ten the number of digits before the point changes, so the power itself,
    // its neighbour below, its negated neighbour above and a value just short of the next power
    // are added. These are where an exponent estimated before rounding would be off by one.
    for (int exponent = -4; exponent < 15; ++exponent) {
        const double power = std::pow(10.0, exponent);
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(-std::nextafter(power, 1e300));
        values.push_back(power * 9.9999999999999);
    }
    std::uniform_real_distribution<double> logMagnitude(-4, 15);
    for (int i = 0; i < 5000; ++i) {
        const double value = std::pow(10.0, logMagnitude(random));
        values.push_back(random() % 2 ? -value : value);
    }
    for (const double value : values) {
        // Leaves out sizes that are written in the E form, for which the printf helper is no
        // reference. The neighbour just below 1e-4 is one of them. Zero is let through although it
        // is smaller than the limit.
        if (std::fabs(value) >= 1e15 || (value != 0 && std::fabs(value) < 1e-4)) {
            continue;
        }
        // From one digit to seventeen, the number that suffices to tell any two doubles apart.
        for (int digits = 1; digits <= 17; ++digits) {
            ASSERT_EQ(FigureText({value, {}}, ",", digits), PrintfFixedText(value, digits, ","))
                << std::hexfloat << value << " with " << digits << " digits";
        }
    }
}

// The log-linear group from the exact logarithms of the stored values in 256 bits; only the
// quantile and the tail of Student's t are Boost's, in double, taken at the exact t.
struct BigLogFit {
    double beta, apc, apcLower, apcUpper, t;
    // How far the rounding of the logarithms can move t, relative to it: the residuals of a
    // series with almost no scatter are differences of nearly equal logarithms.
    double tScale;
};

// Doubles the upper tail beyond |t|. Asking for the complement computes the tail directly; one
// minus the lower part would lose a tail as small as 1e-16 altogether.
double TwoSidedP(double df, double t) {
    return 2 * cdf(complement(StudentsT(df), std::fabs(t)));
}

// The exact counterpart of the log-linear group, for at least three positive values: with two,
// there would be no degrees of freedom for the quantile. FitInBig returns doubles, so b and its
// error are summed again here to keep 256 bits up to the ends of the interval.
BigLogFit LogFitInBig(std::span<const float> values) {
    std::vector<Big> z;
    for (const float v : values) {
        z.push_back(Log(Big(v)));
    }
    const BigFit fit = FitInBig(z);
    const double df = static_cast<double>(values.size()) - 2;
    // The point that leaves 2.5% above it, so that the interval from −critical to +critical holds
    // 95%.
    const double critical = quantile(StudentsT(df), 0.975);
    // b and its standard error again in 256 bits, so that the interval ends are exact too.
    Big sum;
    for (const Big& v : z) {
        sum = sum + v;
    }
    const Big n(static_cast<double>(values.size()));
    const Big meanZ = sum / n;
    const Big meanX = (n + Big(1)) / Big(2);
    Big sxx, sxy;
    for (std::size_t i = 0; i < z.size(); ++i) {
        const Big dx = Big(static_cast<double>(i + 1)) - meanX;
        sxx = sxx + dx * dx;
        sxy = sxy + dx * (z[i] - meanZ);
    }
    const Big b = sxy / sxx;
    Big rss;
    for (std::size_t i = 0; i < z.size(); ++i) {
        const Big r = z[i] - meanZ - b * (Big(static_cast<double>(i + 1)) - meanX);
        rss = rss + r * r;
    }
    const Big se = Sqrt(rss / (n - Big(2)) / sxx);
    const Big margin = Big(critical) * se;
    const Big hundred(100);
    // A logarithmic slope becomes a yearly change in percent by 100·(eᵇ − 1): 0.12964 for 10, 12,
    // 13, 15 gives 13.84%. The interval is converted at its ends, after the margin is applied to
    // b, so it is not symmetrical about the percentage.
    return {b.ToDouble(),
            (hundred * Expm1(b)).ToDouble(),
            (hundred * Expm1(b - margin)).ToDouble(),
            (hundred * Expm1(b + margin)).ToDouble(),
            fit.t,
            fit.residualScale + fit.slopeScale / std::fabs(fit.b)};
}

// An exact value of 0 has no relative error, so the size of the result itself is returned and has
// to stay below the same tolerance.
double RelativeError(double value, double exact) {
    return exact == 0 ? std::fabs(value) : std::fabs(value - exact) / std::fabs(exact);
}

// The APC, its interval and β within `tolerance` of the exact figures, relative to their size.
// t and p too when `tightTest`; otherwise t within the rounding its residuals allow, and p
// within what that t gives.
void ExpectExactLogFit(std::span<const float> values, double tolerance, bool tightTest) {
    const TrendStatistics s = ComputeTrendStatistics(values);
    const LogLinearFitStatistics& g = s.logLinear;
    const BigLogFit exact = LogFitInBig(values);
    const std::pair<const Figure*, double> figures[] = {{&g.beta, exact.beta},
                                                        {&g.apc, exact.apc},
                                                        {&g.apcLower, exact.apcLower},
                                                        {&g.apcUpper, exact.apcUpper}};
    for (const auto& [figure, expected] : figures) {
        ASSERT_TRUE(figure->value) << figure->reason;
        EXPECT_LE(RelativeError(*figure->value, expected), tolerance)
            << *figure->value << " against " << expected;
    }
    ASSERT_TRUE(g.t.value && g.p.value);
    const double df = static_cast<double>(values.size()) - 2;
    // In the loose mode the allowance for t follows the cancellation in its residuals and slope. A
    // series with little scatter has a large tScale, and demanding twelve digits of t there would
    // ask for more than rounded logarithms can carry.
    const double tRelative = tightTest ? tolerance : 1e-13 * exact.tScale;
    EXPECT_LE(RelativeError(*g.t.value, exact.t), tRelative)
        << *g.t.value << " against " << exact.t;
    // The tail shrinks as |t| grows, so the larger t gives the lower bound for p and the smaller t
    // the upper one. The small extra factors allow for rounding in the distribution function
    // itself.
    const double pLow = TwoSidedP(df, exact.t * (1 + tRelative));
    const double pHigh = TwoSidedP(df, exact.t * (1 - tRelative));
    EXPECT_GE(*g.p.value, pLow * (1 - tolerance)) << exact.t;
    EXPECT_LE(*g.p.value, pHigh * (1 + tolerance)) << exact.t;
}

struct LogCase {
    const char* name;
    std::vector<float> values;
};

void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.name;
}

class TrendStatisticsLogExactTest : public ::testing::TestWithParam<LogCase> {};

// Values far below or above the first one, where the quotient (v − first)/first rounds onto −1
// or loses the digits of v.
TEST_P(TrendStatisticsLogExactTest, TheApcGroupIsExactToTwelveDigits) {
    ExpectExactLogFit(GetParam().values, 1e-12, true);
}

// Each row breaks one shortcut for ln(v/first). In the first, (1e-20 − 1)/1 rounds to −1, whose
// log1p is minus infinity. In "closeValues" the numbers differ by a few units in five million, so
// subtracting full logarithms would lose about six digits.
const LogCase LogCases[] = {
    {"tinyLast", {1, 2, 1e-20f}},
    {"tinyMiddle", {10, 1e-17f, 10, 10}},
    {"tinySecond", {1, 1e-15f, 1, 1}},
    {"hugeMiddle", {1e-30f, 1e30f, 2e-30f, 3e-30f}},
    {"closeValues", {5000005, 5000012, 5000014, 5000023, 5000035}},
    {"fallByNinetyPercent", {3e30f, 3.1e29f, 2.9e28f, 3e27f, 3.2e26f, 2.8e25f, 3e24f}},
};
INSTANTIATE_TEST_SUITE_P(Spans, TrendStatisticsLogExactTest, ::testing::ValuesIn(LogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The middle year has x equal to the mean and therefore no weight in the slope. The outer values
// are equal and cancel, so the change must be exactly 0 however extreme the middle value is.
TEST(TrendStatisticsLogExactTest, APointEqualToTheOthersHasNoChange) {
    const TrendStatistics s = ComputeTrendStatistics(std::vector<float>{10, 1e-17f, 10});
    ASSERT_TRUE(s.logLinear.apc.value) << s.logLinear.apc.reason;
    EXPECT_EQ(*s.logLinear.apc.value, 0);
}

// Series whose values spread over up to 10^±30 of the first one: a steady change of up to 60
// decades over the period, with a scatter of up to one decade a year.
TEST(TrendStatisticsLogExactTest, SeriesOverExtremeSpansAreExactToTwelveDigits) {
    std::mt19937 random(20201);
    std::uniform_int_distribution<int> length(3, 30);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int k = 0; k < 1500; ++k) {
        const std::size_t n = static_cast<std::size_t>(length(random));
        const double start = 4 * unit(random);
        const double span = 30 * unit(random);
        const double scatter = std::pow(10.0, 3 * unit(random) - 2);
        std::vector<float> values(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The exponent moves in equal steps from start − span to start + span, plus scatter.
            // At least three values are drawn, so n − 1 is not zero.
            const double decades = start + span * (2 * static_cast<double>(i) / double(n - 1) - 1) +
                                   scatter * unit(random);
            values[i] = static_cast<float>(std::pow(10.0, decades));
        }
        SCOPED_TRACE(testing::PrintToString(values));
        // The loose mode is needed because the scatter can be as small as a hundred-thousandth of
        // a decade, where t hangs on differences of nearly equal logarithms. The slope and the
        // percentages are still held to 1e-12.
        ExpectExactLogFit(values, 1e-12, false);
    }
}

// The two lines are the same test on the stored values, in exact arithmetic: equal second
// differences for y, equal ratios (v[i−1]·v[i+1] = v[i]², exact for products of singles in
// double) for ln y.
TEST(TrendStatisticsEdgeTest, ValuesExactlyOnAGeometricSeriesHaveNoLogError) {
    // The sequence 1, 3, 9, 27 meets the condition as 1·9 = 3² and 3·27 = 9². Its logarithms are
    // irrational and rounded, so a test on them could see scatter that is not there. Multiplying
    // by 1024 only changes the exponent, which keeps the tiny series exact.
    const std::string LogsOnALine = "логарифмы значений лежат точно на прямой: разброса нет";
    for (const std::vector<float>& values :
         {std::vector<float>{1, 3, 9, 27}, std::vector<float>{16, 24, 36, 54, 81},
          std::vector<float>{81, 54, 36, 24, 16},
          std::vector<float>{1e-30f, 1e-30f * 1024, 1e-30f * 1024 * 1024}}) {
        SCOPED_TRACE(testing::PrintToString(values));
        const LogLinearFitStatistics& g = ComputeTrendStatistics(values).logLinear;
        ASSERT_TRUE(g.apc.value);
        ExpectFigures({&g.betaStandardError, &g.apcLower, &g.apcUpper, &g.t, &g.p},
                      {Is(0), No(LogsOnALine), No(LogsOnALine), No(LogsOnALine), No(LogsOnALine)},
                      "log-linear");
    }
    // One unit in the last place off the series: the logarithms have their scatter.
    const LogLinearFitStatistics& g =
        ComputeTrendStatistics(std::vector<float>{1, 3, 9, std::nextafter(27.0f, 28.0f)}).logLinear;
    // Singles near 27 are 2⁻¹⁹ apart, about 0.000002. That one step makes 3·v differ from 81, so
    // the series no longer counts as geometric and p must exist.
    EXPECT_TRUE(g.p.value) << g.p.reason;
}

// The number a p text shows, read back with a point.
double ShownP(std::string text) {
    // Both prefixes are four bytes long, which is why one erase length serves for either. A bare
    // figure has no prefix and passes through unchanged. "p < 0,001" is read as 0.001, which is
    // enough to tell its side of the level.
    for (const char* prefix : {"p = ", "p < "}) {
        if (text.starts_with(prefix)) {
            text.erase(0, 4);
        }
    }
    std::replace(text.begin(), text.end(), ',', '.');
    return std::stod(text);
}

// Every p close to the level, the doubles next to 0,05 among them, and every number of digits a
// place shows: the text never lies on the other side of 0,05.
TEST(TrendStatisticsPropertyTest, TheShownPNeverCrossesTheLevel) {
    std::vector<double> ps;
    double below = 0.05;
    double above = 0.05;
    // Walks 200 steps away from the level in each direction, one representable double at a time.
    // These are the values for which practically every rounded text would read 0,05.
    for (int k = 0; k < 200; ++k) {
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 1.0);
        ps.push_back(below);
        ps.push_back(above);
    }
    ps.push_back(0.05);
    std::mt19937 random(505);
    // Narrower and narrower bands around the level, so that p-values needing four, six or fifteen
    // digits to be told from 0.05 are all represented, not just the immediate neighbours.
    for (const double width : {1e-3, 1e-5, 1e-7, 1e-9, 1e-12, 1e-15}) {
        std::uniform_real_distribution<double> near(0.05 - width, 0.05 + width);
        for (int k = 0; k < 500; ++k) {
            ps.push_back(near(random));
        }
    }
    for (const double p : ps) {
        SCOPED_TRACE(testing::PrintToString(p));
        const std::string text = PValueText(p, ",");
        // The text 0,050 reads back as the same double as the literal 0.05, which is not below it.
        // So the comparison treats the level itself as not significant, in the text as in the
        // number.
        ASSERT_EQ(ShownP(text) < 0.05, p < 0.05) << text;
        TrendStatistics s;
        s.linear.b = {1, {}};
        s.linear.bLower = {0.5, {}};
        s.linear.bUpper = {1.5, {}};
        s.linear.p = {p, {}};
        const std::string sentence = StatisticsSentence(s, ",");
        // The sentence must quote exactly the text PValueText gives and draw its verdict from the
        // number, so that wording and shown p cannot contradict each other.
        ASSERT_NE(sentence.find(text), std::string::npos) << sentence;
        ASSERT_EQ(sentence.starts_with("Рост статистически значим"), p < 0.05) << sentence;
        for (int digits = 1; digits <= 17; ++digits) {
            // At one digit the conflict is plainest: 0.0499 would round to 0,05. The text must
            // then stay below the level even though it is no longer the nearest one-digit number.
            const std::string figure = ProbabilityText({p, {}}, ",", digits);
            ASSERT_EQ(ShownP(figure) < 0.05, p < 0.05) << figure << " with " << digits;
            // Cut only where rounding would cross: otherwise the figure's usual text.
            if ((ShownP(FigureText({p, {}}, ",", digits)) < 0.05) == (p < 0.05)) {
                ASSERT_EQ(figure, FigureText({p, {}}, ",", digits));
            }
        }
    }
}

// The exact p is kept as a fraction of whole numbers, so the expected double can be formed by a
// single division. For 1, 2, 3 only the rising and the falling order reach |S| = 3, which gives 2
// of 3! = 6 orderings.
struct MannKendallExactCase {
    const char* name;
    std::vector<float> values;
    int s;
    // The exact p as a fraction: twice the orderings with |S| at least as large, at most n!.
    double numerator, orderings;
    // R's cor.test(method = "kendall", exact = TRUE).
    double rP;
};

void PrintTo(const MannKendallExactCase& c, std::ostream* os) {
    *os << c.name;
}

// Made by tests/analysis/reference/mann_kendall_exact.R.
const MannKendallExactCase MannKendallExactCases[] = {
    {"three_rising", {1, 2, 3}, 3, 2, 6, 0.33333333333333326},
    {"three_mixed", {2, 1, 3}, 1, 6, 6, 1},
    {"four_rising", {10, 12, 13, 15}, 6, 2, 24, 0.083333333333333259},
    {"four_falling", {9, 7, 8, 4}, -4, 8, 24, 0.33333333333333331},
    {"five_falling", {100, 90, 85, 70, 60}, -10, 2, 120, 0.016666666666666666},
    {"six_mixed",
     {3.0999999, 2.70000005, 4.4000001, 3.9000001, 5.19999981, 4.80000019},
     9,
     98,
     720,
     0.13611111111111107},
    {"seven_rising",
     {1234.56702, 1234.56897, 1234.56799, 1234.57104, 1234.56995, 1234.573, 1234.57397},
     17,
     54,
     5040,
     0.010714285714285676},
    {"eight_flat",
     {5.19999981, 4.9000001, 5.5999999, 5.0999999, 4.69999981, 5.4000001, 5, 5.30000019},
     0,
     40320,
     40320,
     1},
    {"nine_falling", {50, 48, 49, 45, 46, 41, 44, 39, 40}, -28, 880, 362880, 0.0024250440917107582},
    {"ten_rising",
     {11, 10, 13, 12, 15, 14, 17, 16, 19, 18},
     35,
     3434,
     3628800,
     0.0009463183421516419},
    {"ten_none", {5, 9, 1, 7, 3, 10, 2, 8, 4, 6}, 1, 3628800, 3628800, 1},
    {"three_reference", {7.5, 8.25, 8}, 1, 6, 6, 1},
    {"six_near_ten_to_30",
     {1.000001e+30, 1.00000304e+30, 1.00000198e+30, 1.00000598e+30, 1.000005e+30, 1.00000802e+30},
     11,
     40,
     720,
     0.05555555555555558},
    {"six_with_zero", {0, 3, -1, 4, 2, 5}, 7, 196, 720, 0.27222222222222214},
};

class MannKendallExactTest : public ::testing::TestWithParam<MannKendallExactCase> {};

// S must match, the exact method must have been chosen, and p must be the correctly divided
// fraction, not merely close to it. For 2, 1, 3 the three pairs give S = 1; three signs cannot sum
// to 0, so all six orderings are as extreme and p is 1.
TEST_P(MannKendallExactTest, ShortSeriesWithoutTiesHaveTheExactP) {
    const MannKendallExactCase& c = GetParam();
    const MannKendallStatistics mk = ComputeTrendStatistics(c.values).mannKendall;
    ASSERT_TRUE(mk.s.value && mk.p.value);
    EXPECT_EQ(*mk.s.value, c.s);
    EXPECT_TRUE(mk.exact);
    // The fraction rounded once; R's upper tail, 1 − P, has lost a few units in the last place.
    EXPECT_EQ(*mk.p.value, c.numerator / c.orderings);
    // R's value is a cross-check on the counted orderings; its own rounding is the reason for the
    // tolerance here, next to strict equality above.
    EXPECT_LE(std::fabs(*mk.p.value - c.rP), 1e-13 * c.rP);
}

INSTANTIATE_TEST_SUITE_P(R, MannKendallExactTest, ::testing::ValuesIn(MannKendallExactCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MannKendallExactTest, TiesOrLongerSeriesKeepTheNormalApproximation) {
    // Four values rising every year: the normal approximation cannot reach 0,05 there, the exact
    // p is 1/12.
    const MannKendallStatistics four =
        ComputeTrendStatistics(std::vector<float>{1, 2, 3, 4}).mannKendall;
    // Here S = 6 and the variance is 4·3·13/18 = 8.67, so Z = 5/2.944 = 1.698, and the
    // approximation would give about 0.089 instead of 0.083.
    EXPECT_TRUE(four.exact);
    EXPECT_EQ(*four.p.value, 1.0 / 12);
    for (const std::vector<float>& values :
         {std::vector<float>{1, 2, 2, 4, 5},
          std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}) {
        SCOPED_TRACE(testing::PrintToString(values));
        const MannKendallStatistics mk = ComputeTrendStatistics(values).mannKendall;
        EXPECT_FALSE(mk.exact);
        ASSERT_TRUE(mk.z.value && mk.p.value);
        // The reference p is rebuilt from the Z that was returned, so this checks the choice of
        // distribution. The two series fail different conditions: the first is short but has a
        // tie, the second has no tie but eleven values.
        const double normal = 2 * cdf(complement(boost::math::normal(), std::fabs(*mk.z.value)));
        EXPECT_NEAR(*mk.p.value, normal, 1e-14 * normal);
    }
    // Eleven values rising every year: 2·P(Z ≥ (55 − 1)/√(11·10·27/18)).
    const MannKendallStatistics eleven =
        ComputeTrendStatistics(std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}).mannKendall;
    EXPECT_NEAR(*eleven.z.value, 54 / std::sqrt(165.0), 1e-15);
}

// The forecast's value, lower and upper end for each year after the period.
using ForecastReference = std::array<std::array<double, 3>, ForecastYears>;
struct LogForecast {
    ForecastReference years;
};

// Each row of a forecast table is the value, the lower end and the upper end for one year, the
// first row being the year right after the series. An empty logLinear again stands for a series
// without logarithms.
struct ForecastCase {
    const char* name;
    std::vector<float> values;
    ForecastReference linear;
    std::optional<LogForecast> logLinear;
};

void PrintTo(const ForecastCase& c, std::ostream* os) {
    *os << c.name;
}

// Made by tests/analysis/reference/forecast.R: predict.lm with interval = "prediction".
const ForecastCase ForecastCases[] = {
    {"four",
     {10, 12, 13, 15},
     {{{16.5, 14.348673635125269, 18.651326364874731},
       {18.100000000000001, 15.482798519459463, 20.717201480540538},
       {19.700000000000003, 16.567621531201116, 22.83237846879889},
       {21.300000000000004, 17.623811896221994, 24.976188103778014}}},
     LogForecast{{{{17.102631376487071, 13.984012784104602, 20.916742891745638},
                   {19.47002564495952, 15.240596737020294, 24.873166396074861},
                   {22.165121276983626, 16.533639933805784, 29.714727258506613},
                   {25.233279615662966, 17.888393180652024, 35.593940368601849}}}}},
    {"five",
     {100, 90, 85, 70, 60},
     {{{51, 39.092376273823774, 62.907623726176226},
       {41, 27.250260472566762, 54.749739527433235},
       {31, 15.194205999433514, 46.805794000566486},
       {21, 2.9973650941745298, 39.002634905825474}}},
     LogForecast{{{{54.391314471919721, 44.399424058047238, 66.631834820998378},
                   {47.890057407518356, 37.884010133841969, 60.538934246737668},
                   {42.165879254112035, 32.207036261977954, 55.204128650959724},
                   {37.125897723255378, 27.315134133284982, 50.460388553539836}}}}},
    {"twelve",
     {45.2999992, 47.0999985, 44.7999992, 50.2000008, 52.7000008, 51.9000015, 55.4000015,
      58.0999985, 57.2999992, 60.7999992, 59.5999985, 63.2000008},
     {{{64.698484709768593, 60.725849099585801, 68.671120319951385},
       {66.364918284205004, 62.25366090148065, 70.47617566692935},
       {68.031351858641443, 63.767184053803035, 72.295519663479851},
       {69.697785433077854, 65.267897952143684, 74.127672914012024}}},
     LogForecast{{{{65.595499192971261, 60.528480023427953, 71.086693614471713},
                   {67.67794255680991, 62.275119559639961, 73.549500042892291},
                   {69.826496712043536, 64.053636857492691, 76.119637889174513},
                   {72.043260460884355, 65.865871113265726, 78.800011145521509}}}}},
    {"ties",
     {31, 28, 28, 30, 25, 25, 25, 22, 24, 20, 19, 19, 21, 17, 18},
     {{{15.895238095238087, 12.227456846256249, 19.563019344219924},
       {14.948809523809516, 11.196049097187606, 18.701569950431427},
       {14.002380952380946, 10.156865435887758, 17.847896468874136},
       {13.055952380952373, 9.1104542382213403, 17.001450523683406}}},
     LogForecast{{{{16.668692902015628, 14.27361525091939, 19.465658712063835},
                   {16.005091005269431, 13.656196054903239, 18.758000914535902},
                   {15.367907945318292, 13.061187888443515, 18.082014946338965},
                   {14.756091954617494, 12.488286680623286, 17.43571839289805}}}}},
    {"zero_and_negative",
     {0, 3, -1, 4, 2, 5},
     {{{4.8666666666666671, -2.8187331005204008, 12.552066433853735},
       {5.6380952380952385, -2.9368891963170283, 14.213079672507504},
       {6.4095238095238098, -3.1618707407274584, 15.980918359775078},
       {7.1809523809523812, -3.4637212326433007, 17.825625994548062}}},
     std::nullopt},
};

// Hands each year's three figures to ExpectAgreement, so the relative tolerance and the complaint
// about a missing value are the same as for the other tables. The year number in the label starts
// at 1.
void ExpectForecast(const Forecast& forecast, const ForecastReference& expected, const char* part) {
    for (std::size_t k = 0; k < forecast.size(); ++k) {
        const ForecastFigures& point = forecast[k];
        ExpectAgreement({&point.value, &point.lower, &point.upper}, expected[k],
                        (std::string(part) + " year " + std::to_string(k + 1)).c_str());
    }
}

class TrendStatisticsForecastTest : public ::testing::TestWithParam<ForecastCase> {};

// For 10, 12, 13, 15 the first forecast is 8.5 + 1.6·5 = 16.5. Its margin is 4.3027·√(0.1·(1 + 1/4
// + 2.5²/5)) = 2.1513, which gives 14.3487 to 18.6513 as in the table. The leading 1 under the
// root is the scatter of a single new year; without it this would be the narrower interval of the
// line itself.
TEST_P(TrendStatisticsForecastTest, TheForecastAndItsPredictionIntervalAgreeWithR) {
    const ForecastCase& c = GetParam();
    const TrendStatistics s = ComputeTrendStatistics(c.values);
    ExpectForecast(s.linear.forecast, c.linear, "linear");
    if (c.logLinear) {
        ExpectForecast(s.logLinear.forecast, c.logLinear->years, "log-linear");
    } else {
        for (const ForecastFigures& point : s.logLinear.forecast) {
            EXPECT_EQ(point.value.reason, NotPositive);
            EXPECT_EQ(point.upper.reason, NotPositive);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(R, TrendStatisticsForecastTest, ::testing::ValuesIn(ForecastCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrendStatisticsForecastTest, ThePredictionIntervalIsWiderThanTheLinesAndGrowsWithTheYears) {
    const TrendStatistics s = ComputeTrendStatistics(ForecastCases[2].values);
    // Starting from 0 makes the first comparison demand a positive width. After that each interval
    // must be wider than the one before, because the distance of the forecast year from the middle
    // of the period enters squared. The series used is "twelve".
    double previous = 0;
    for (const ForecastFigures& point : s.linear.forecast) {
        const double width = *point.upper.value - *point.lower.value;
        EXPECT_GT(width, previous);
        previous = width;
    }
}

// The second argument is the calendar year of the first forecast, and later entries count up from
// it. Four outcomes are covered: a full interval, a value without one for want of degrees of
// freedom, a value without one because the fit is perfect, and no value at all.
TEST(TrendStatisticsForecastTest, TextsSayTheYearTheValueAndTheIntervalOrWhyItIsMissing) {
    const TrendStatistics four = ComputeTrendStatistics(std::vector<float>{10, 12, 13, 15});
    EXPECT_EQ(ForecastTexts(four.linear.forecast, 2003, ","),
              (std::vector<std::string>{
                  "2003: 16,5 (95% ИП 14,35…18,65)", "2004: 18,1 (95% ИП 15,48…20,72)",
                  "2005: 19,7 (95% ИП 16,57…22,83)", "2006: 21,3 (95% ИП 17,62…24,98)"}));
    const TrendStatistics two = ComputeTrendStatistics(std::vector<float>{10, 12});
    // Two values still allow a forecast, 8 + 2·3 = 14, so the number is printed and only the
    // interval is replaced by its reason.
    EXPECT_EQ(ForecastTexts(two.linear.forecast, 2001, ".")[0],
              "2001: 14 (интервала нет: по двум значениям не остаётся степеней свободы)");
    const TrendStatistics line = ComputeTrendStatistics(std::vector<float>{1, 3, 9, 27});
    // The series triples each year, so the next value is 27·3 = 81. The reason quoted is the one
    // about logarithms, not the one for a straight line.
    EXPECT_EQ(ForecastTexts(line.logLinear.forecast, 2005, ".")[0],
              "2005: 81 (интервала нет: логарифмы значений лежат точно на прямой: разброса нет)");
    const TrendStatistics negative = ComputeTrendStatistics(std::vector<float>{-1, 2, 3});
    // The last entry is three years after the first, 2005 + 3 = 2008. When the value itself is
    // missing, the dash and its reason stand alone and the interval is not mentioned.
    EXPECT_EQ(ForecastTexts(negative.logLinear.forecast, 2005, ".")[3],
              "2008: — (есть нулевые или отрицательные значения)");
}

} // namespace
} // namespace trevian
