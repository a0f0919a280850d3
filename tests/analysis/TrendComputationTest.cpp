#include "analysis/TrendComputation.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "errors/Exceptions.h"
#include "analysis/NumberText.h"
#include "analysis/MpfrLibrary.h"
#include "analysis/PortableMath.h"
#include "analysis/Power.h"

namespace trevian {
namespace {

const std::string Rising = "Заболеваемость имеет тенденцию к повышению";
const std::string Falling = "Заболеваемость имеет тенденцию к снижению";
const std::string Stable = "тенденция стабильная";
const std::string Weak = "тенденция слабо выраженая";
const std::string Moderate = "тенденция умеренно выраженая";
const std::string Pronounced = "тенденция выраженая";
const std::string Sharp = "тенденция резко выраженая";

TrendData MakeData(const std::vector<float>& values) {
    TrendData data;
    data.FirstYear = 1999;
    data.YearCount = static_cast<std::int32_t>(values.size());
    data.LastYear = data.FirstYear + data.YearCount - 1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        data.Actual[i + 1] = values[i];
    }
    return data;
}

std::vector<std::string> Texts(const YearValues& values, int count) {
    std::vector<std::string> texts;
    for (int i = 1; i <= count; ++i) {
        texts.push_back(FormatReal(values[i], "."));
    }
    return texts;
}

// Collects the math error reports instead of printing them.
class TrendComputationTest : public ::testing::Test {
protected:
    const MathErrorSink report = [this](const std::string& message) { reports.push_back(message); };

    std::vector<std::string> reports;
};

struct WorkedExample {
    std::vector<float> values;
    std::string b, a;
    std::vector<std::string> fitted, deviation;
    std::string growthRate, growthIncrement;
    std::vector<std::string> verdicts;
};

TEST_F(TrendComputationTest, WorkedExamplesGiveEveryPrintedDigit) {
    const std::vector<WorkedExample> examples = {
        {{100, 90, 85, 70, 60},
         "-10",
         "111",
         {"101", "91", "81", "71", "61"},
         {"-1", "-1", "4", "-1", "-1"},
         "0.881560485295969",
         "-11.8439512252808",
         {Falling, Sharp}},
        {{10, 12, 13, 15},
         "1.60000002384186",
         "8.5",
         {"10.1000003814697", "11.6999998092651", "13.3000001907349", "14.8999996185303"},
         {"-0.100000381469727", "0.300000190734863", "-0.300000190734863", "0.100000381469727"},
         "1.13838255738922",
         "13.8382558822632",
         {Rising, Sharp}},
    };
    for (const WorkedExample& example : examples) {
        SCOPED_TRACE(example.b + " " + example.a);
        TrendData data = MakeData(example.values);
        ComputeTrend(data);
        EXPECT_EQ(FormatReal(data.B, "."), example.b);
        EXPECT_EQ(FormatReal(data.A, "."), example.a);
        EXPECT_EQ(Texts(data.Fitted, data.YearCount), example.fitted);
        EXPECT_EQ(Texts(data.Deviation, data.YearCount), example.deviation);
        ComputeGrowth(data, report);
        EXPECT_EQ(FormatReal(data.GrowthRate, "."), example.growthRate);
        EXPECT_EQ(FormatReal(data.GrowthIncrement, "."), example.growthIncrement);
        ComputeVerdicts(data);
        EXPECT_EQ(data.VerdictLines, example.verdicts);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(TrendComputationTest, SumsAreRoundedToSingleAfterEachAddition) {
    // 0.1f added ten times in single precision is not 1; the extended sum rounded once would be.
    TrendData data = MakeData(std::vector<float>(10, 0.1f));
    ComputeTrend(data);
    float single = 0;
    for (int i = 0; i < 10; ++i) {
        single = static_cast<float>(static_cast<long double>(single) + 0.1f);
    }
    EXPECT_EQ(data.SumY, single);
    EXPECT_NE(data.SumY, static_cast<float>(10 * static_cast<long double>(0.1f)));
    EXPECT_EQ(data.SumX, 55.0f);
    EXPECT_EQ(data.SumXX, 385.0f);
}

TEST_F(TrendComputationTest, TwoYearsUseTheRatioItself) {
    TrendData data = MakeData({12.3f, 12.5f});
    ComputeTrend(data);
    EXPECT_EQ(FormatReal(data.Deviation[1], "."), "9.5367431640625E-7");
    EXPECT_EQ(FormatReal(data.Deviation[2], "."), "0");
    ComputeGrowth(data, report);
    EXPECT_EQ(data.GrowthRate,
              static_cast<double>(static_cast<long double>(data.Fitted[2]) / data.Fitted[1]));
    EXPECT_EQ(FormatReal(data.GrowthIncrement, "."), "1.62602257728577");
    ComputeVerdicts(data);
    EXPECT_EQ(data.VerdictLines, (std::vector<std::string>{Rising, Weak}));
}

TEST_F(TrendComputationTest, TooFewYearsAreAnInvalidOperation) {
    for (const int count : {1, 0, -1, -4, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(count);
        TrendData data = MakeData({});
        data.YearCount = count;
        data.Actual[1] = 42;
        try {
            ComputeTrend(data);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidOp& error) {
            EXPECT_EQ(error.Message(), "Invalid floating point operation");
        }
    }
}

TEST_F(TrendComputationTest, ZeroTrendAtTheFirstYearFailsTheRatio) {
    TrendData rising = MakeData({0, 1, 2});
    ComputeTrend(rising);
    ASSERT_EQ(rising.Fitted[1], 0.0f);
    EXPECT_THROW(ComputeGrowth(rising, report), EZeroDivide);

    TrendData zeros = MakeData({0, 0, 0, 0});
    ComputeTrend(zeros);
    EXPECT_THROW(ComputeGrowth(zeros, report), EInvalidOp);
}

TEST_F(TrendComputationTest, ZeroTrendAtTheLastYearIsAFullFall) {
    TrendData data = MakeData({2, 1, 0});
    ComputeTrend(data);
    ASSERT_EQ(data.Fitted[3], 0.0f);
    ComputeGrowth(data, report);
    EXPECT_EQ(data.GrowthRate, 0.0);
    EXPECT_EQ(data.GrowthIncrement, -100.0f);
    ComputeVerdicts(data);
    EXPECT_EQ(data.VerdictLines, (std::vector<std::string>{Falling, Sharp}));
}

TEST_F(TrendComputationTest, SignChangeIsADomainErrorThatYieldsNaN) {
    TrendData data = MakeData({1, 0, -1});
    ComputeTrend(data);
    ComputeGrowth(data, report);
    EXPECT_EQ(reports, std::vector<std::string>{"pow: DOMAIN error"});
    EXPECT_TRUE(std::isnan(data.GrowthRate));
    EXPECT_TRUE(std::isnan(data.GrowthIncrement));
    EXPECT_EQ(FormatReal(data.GrowthRate, "."), "NAN");
    EXPECT_THROW(ComputeVerdicts(data), EInvalidOp);
    EXPECT_TRUE(data.VerdictLines.empty());
}

TEST_F(TrendComputationTest, SignChangeOverTwoYearsIsNoDomainError) {
    TrendData data = MakeData({1, -1});
    ComputeTrend(data);
    ComputeGrowth(data, report);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(data.GrowthRate, -1.0);
    EXPECT_EQ(data.GrowthIncrement, -200.0f);
}

TEST_F(TrendComputationTest, StoresBeyondTheSingleRangeOverflow) {
    // The sums, the slope and the increment each overflow on their own store.
    TrendData sums = MakeData({3e38f, 3e38f});
    EXPECT_THROW(ComputeTrend(sums), EOverflow);

    TrendData slope = MakeData({3e38f, -3e38f});
    EXPECT_THROW(ComputeTrend(slope), EOverflow);

    TrendData growth = MakeData({1, 1});
    growth.Fitted[1] = 1e-20f;
    growth.Fitted[2] = 1e30f;
    try {
        ComputeGrowth(growth, report);
        ADD_FAILURE() << "no error";
    } catch (const EOverflow& error) {
        EXPECT_EQ(error.Message(), "Floating point overflow");
    }
}

// Where a step fails, what it leaves is what the steps before it stored: a sum overflows on
// year 2 with the sum of the years still at year 1; the slope overflows with every sum stored;
// a NaN among the values is no error and reaches the line.
TEST_F(TrendComputationTest, AFailedStepLeavesWhatTheStepsBeforeItStored) {
    TrendData sums = MakeData({3e38f, 3e38f, 1});
    EXPECT_THROW(ComputeTrend(sums), EOverflow);
    EXPECT_EQ(sums.SumX, 1.0f);
    EXPECT_EQ(sums.SumXY, 3e38f);
    EXPECT_EQ(sums.SumY, 3e38f);

    TrendData slope = MakeData({3e38f, -3e38f});
    EXPECT_THROW(ComputeTrend(slope), EOverflow);
    EXPECT_EQ(slope.SumX, 3.0f);
    EXPECT_EQ(slope.SumXX, 5.0f);
    EXPECT_EQ(slope.SumY, 0.0f);
    EXPECT_EQ(slope.B, 0.0f);

    TrendData missing = MakeData({1, std::numeric_limits<float>::quiet_NaN(), 3});
    ComputeTrend(missing);
    EXPECT_EQ(missing.SumX, 6.0f);
    EXPECT_TRUE(std::isnan(missing.SumY));
    EXPECT_TRUE(std::isnan(missing.B));
    EXPECT_TRUE(std::isnan(missing.Fitted[3]));
}

TEST_F(TrendComputationTest, ExponentTableKeepsItsLiterals) {
    EXPECT_EQ(GrowthExponent(2), 1.0);
    EXPECT_EQ(GrowthExponent(8), 0.1428);
    EXPECT_EQ(GrowthExponent(25), 0.04166666);
    EXPECT_EQ(GrowthExponent(30), 0.03448275);
    EXPECT_THROW(GrowthExponent(1), std::out_of_range);
    EXPECT_THROW(GrowthExponent(31), std::out_of_range);
}

float SingleAbove(float value) {
    return std::nextafter(value, 1e9f);
}

// The intensity line of the classic program, which graded the signed increment and left gaps
// between its bands; kept here to show which verdicts the sound rule preserves.
std::optional<std::string> ClassicIntensity(float increment) {
    const double g = increment;
    if (g <= 1) {
        return Stable;
    }
    if (g >= 1.1 && g <= 2) {
        return Weak;
    }
    if (g >= 2.1 && g <= 3) {
        return Moderate;
    }
    if (g >= 3.1 && g <= 5) {
        return Pronounced;
    }
    if (g >= 5.1) {
        return Sharp;
    }
    return std::nullopt;
}

struct VerdictCase {
    float increment;
    std::optional<std::string> classic;
    std::string intensity;
};

// Every band edge, with the singles nearest the old band starts: 1.1f lies above the double 1.1
// and was weak already, while 2.1f, 3.1f and 5.1f lie below their doubles and had no line.
const VerdictCase VerdictCases[] = {
    {0.0f, Stable, Stable},
    {-0.0f, Stable, Stable},
    {1e-30f, Stable, Stable},
    {1.0f, Stable, Stable},
    {SingleAbove(1.0f), std::nullopt, Weak},
    {1.05f, std::nullopt, Weak},
    {1.1f, Weak, Weak},
    {2.0f, Weak, Weak},
    {SingleAbove(2.0f), std::nullopt, Moderate},
    {2.1f, std::nullopt, Moderate},
    {SingleAbove(2.1f), Moderate, Moderate},
    {3.0f, Moderate, Moderate},
    {SingleAbove(3.0f), std::nullopt, Pronounced},
    {3.1f, std::nullopt, Pronounced},
    {SingleAbove(3.1f), Pronounced, Pronounced},
    {5.0f, Pronounced, Pronounced},
    {SingleAbove(5.0f), std::nullopt, Sharp},
    {5.1f, std::nullopt, Sharp},
    {SingleAbove(5.1f), Sharp, Sharp},
    {13.8382558822632f, Sharp, Sharp},
    {1e30f, Sharp, Sharp},
};

TEST_F(TrendComputationTest, VerdictGradesTheSizeOfTheIncrementAtEveryBandEdge) {
    for (const VerdictCase& c : VerdictCases) {
        for (const float increment : {c.increment, -c.increment}) {
            SCOPED_TRACE(FormatReal(increment, "."));
            TrendData data;
            data.GrowthIncrement = increment;
            ComputeVerdicts(data);
            // Only a negative increment falls; minus zero is no fall.
            const bool falling = increment < 0;
            EXPECT_EQ(data.VerdictLines,
                      (std::vector<std::string>{falling ? Falling : Rising, c.intensity}));
            if (!falling) {
                EXPECT_EQ(ClassicIntensity(increment), c.classic);
            }
        }
    }
}

TEST_F(TrendComputationTest, EveryRisingIncrementThatHadAnIntensityKeepsIt) {
    // Each single within a thousand steps of an edge, then a spread over the whole range.
    std::vector<float> increments;
    for (const float edge : {1.0f, 1.1f, 2.0f, 2.1f, 3.0f, 3.1f, 5.0f, 5.1f}) {
        float below = edge;
        float above = edge;
        for (int k = 0; k < 1000; ++k) {
            increments.push_back(below = std::nextafter(below, 0.0f));
            increments.push_back(above = std::nextafter(above, 1e9f));
        }
    }
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> spread(0.0f, 8.0f);
    for (int k = 0; k < 100000; ++k) {
        increments.push_back(spread(random));
    }
    int kept = 0;
    for (const float increment : increments) {
        TrendData data;
        data.GrowthIncrement = increment;
        ComputeVerdicts(data);
        ASSERT_EQ(data.VerdictLines.size(), 2u) << FormatReal(increment, ".");
        const std::optional<std::string> classic = ClassicIntensity(increment);
        if (classic) {
            ASSERT_EQ(data.VerdictLines[1], *classic) << FormatReal(increment, ".");
            ++kept;
        }
        TrendData mirrored;
        mirrored.GrowthIncrement = -increment;
        ComputeVerdicts(mirrored);
        ASSERT_EQ(mirrored.VerdictLines[1], data.VerdictLines[1]) << FormatReal(increment, ".");
    }
    // Most of the spread lies inside the old bands, so the comparison above did run.
    EXPECT_GT(kept, 90000);
}

TEST_F(TrendComputationTest, NaNIncrementFailsTheFirstComparison) {
    TrendData data;
    data.GrowthIncrement = std::numeric_limits<float>::quiet_NaN();
    try {
        ComputeVerdicts(data);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOp& error) {
        EXPECT_EQ(error.Message(), "Invalid floating point operation");
    }
    EXPECT_TRUE(data.VerdictLines.empty());
}

TEST_F(TrendComputationTest, PowerBasics) {
    EXPECT_EQ(Power(0.61, 1.0, report), 0.61);
    EXPECT_EQ(Power(-0.61, 1.0, report), -0.61);
    EXPECT_EQ(Power(0.0, 0.25, report), 0.0);
    EXPECT_EQ(Power(16.0, 0.25, report), 2.0);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(std::isnan(Power(-2.0, 0.5, report)));
    EXPECT_EQ(reports, std::vector<std::string>{"pow: DOMAIN error"});
}

// Independent check of correct rounding: the extended-precision powl is good to far below half
// an ulp of a double, so wherever its value is not close to a midpoint between two doubles, the
// nearest double to it is the correctly rounded power.
TEST_F(TrendComputationTest, PowerIsCorrectlyRoundedOnGrowthRatios) {
    std::mt19937 random(20261220);
    std::uniform_real_distribution<float> value(0.5f, 500.0f);
    int checked = 0;
    for (int k = 0; k < 200000; ++k) {
        const int n = 2 + k % 29;
        const double ratio =
            static_cast<double>(static_cast<long double>(value(random)) / value(random));
        const double exponent = GrowthExponent(n);
        const long double reference = std::pow(static_cast<long double>(ratio), exponent);
        const double nearest = static_cast<double>(reference);
        const long double ulp = std::nextafter(nearest, 1e300) - nearest;
        const long double offset = std::fabs(reference - nearest) / ulp;
        if (std::fabs(offset - 0.5L) < 1.0L / 256) {
            continue;
        }
        ++checked;
        ASSERT_EQ(Power(ratio, exponent, report), nearest) << ratio << " ^ " << exponent;
    }
    EXPECT_GT(checked, 190000);
}

// Where the quick estimate answers, it must give MPFR's double; where it declines, Power falls back
// to MPFR. Checked on every growth exponent with ratios of two singles, on ratios picked because
// their power lies near a midpoint between two doubles (the hard ones), on exact powers, and on
// other exponents and ranges.
struct PowerFamily {
    const char* name;
    double (*base)(std::mt19937_64& random, int k);
    double (*exponent)(std::mt19937_64& random, int k);
    int count;
    // The least share the quick path must answer: out of the double range it never does.
    double quickShare;
};

void PrintTo(const PowerFamily& family, std::ostream* out) {
    *out << family.name;
}

double SinglesRatio(std::mt19937_64& random, int) {
    std::uniform_real_distribution<float> value(0.01f, 100000.0f);
    return static_cast<double>(static_cast<long double>(value(random)) / value(random));
}
double TableExponent(std::mt19937_64&, int k) {
    return GrowthExponent(2 + k % 29);
}
double WideBase(std::mt19937_64& random, int) {
    std::uniform_real_distribution<double> logarithm(-1000, 1000);
    return std::exp2(logarithm(random));
}
double AnyExponent(std::mt19937_64& random, int) {
    std::uniform_real_distribution<double> exponent(-3, 3);
    return exponent(random);
}
double ExactBase(std::mt19937_64& random, int k) {
    std::uniform_int_distribution<int> root(1, 3000);
    const double r = root(random);
    return k % 2 == 0 ? r * r : r * r * r * r;
}
double ExactExponent(std::mt19937_64&, int k) {
    return k % 2 == 0 ? 0.5 : 0.25;
}

class PowerAgainstMpfr : public ::testing::TestWithParam<PowerFamily> {};

// The quick path is the same double-double on every system, so is its share.
constexpr double kWideQuickShare = 0.6;
constexpr double kExactRootsQuickShare = 0.95;

TEST_P(PowerAgainstMpfr, SameDoubleAsMpfr) {
    const PowerFamily& family = GetParam();
    std::mt19937_64 random(20261221);
    int fast = 0;
    for (int k = 0; k < family.count; ++k) {
        const double base = family.base(random, k);
        const double exponent = family.exponent(random, k);
        double quick = 0;
        if (FastPow(base, exponent, quick)) {
            ++fast;
            ASSERT_EQ(quick, MpfrPow(base, exponent))
                << std::hexfloat << base << " ^ " << exponent;
        }
        ASSERT_EQ(Power(base, exponent, nullptr), MpfrPow(base, exponent))
            << std::hexfloat << base << " ^ " << exponent;
    }
    // The quick path is what makes the run cheap.
    EXPECT_GT(fast, family.count * family.quickShare);
}

INSTANTIATE_TEST_SUITE_P(Families, PowerAgainstMpfr,
                         ::testing::Values(PowerFamily{"growth_ratios", SinglesRatio, TableExponent,
                                                       1000000, 0.95},
                                           PowerFamily{"wide_bases_any_exponent", WideBase,
                                                       AnyExponent, 200000, kWideQuickShare},
                                           PowerFamily{"exact_roots", ExactBase, ExactExponent,
                                                       100000, kExactRootsQuickShare}),
                         [](const auto& info) { return std::string(info.param.name); });

// How far the exact power is from the nearest midpoint between two doubles, in units of a
// 64-bit last place (1024 at most).
double PowerFromMidpoint(double base, double exponent) {
    mpfr_t x, y, r;
    mpfr_inits2(256, x, y, r, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(x, base, MPFR_RNDN);
    mpfr_set_d(y, exponent, MPFR_RNDN);
    mpfr_pow(r, x, y, MPFR_RNDN);
    mpfr_mul_2si(r, r, 53 - mpfr_get_exp(r), MPFR_RNDN);
    mpfr_frac(r, r, MPFR_RNDN);
    mpfr_sub_d(r, r, 0.5, MPFR_RNDN);
    const double distance = std::fabs(mpfr_get_d(r, MPFR_RNDN)) * 2048;
    mpfr_clears(x, y, r, static_cast<mpfr_ptr>(nullptr));
    return distance;
}

// The ratios whose power lies within a unit of a 64-bit last place of a midpoint between two
// doubles, found by search (powl, within a unit itself, picks the candidates; MPFR measures
// them): the quick estimate, within about a unit, with a margin of 2, must decline them all,
// and Power must still give MPFR's double.
TEST(PowerNearMidpoints, DeclinedAndStillCorrectlyRounded) {
    std::mt19937_64 random(20261222);
    int hard = 0;
    for (int k = 0; hard < 1000 && k < 20000000; ++k) {
        const double ratio = SinglesRatio(random, k);
        const double exponent = TableExponent(random, k);
        const long double estimate = std::pow(static_cast<long double>(ratio), exponent);
        const double nearest = static_cast<double>(estimate);
        const long double ulp = std::nextafter(nearest, 1e300) - nearest;
        const long double offset = std::fabs(estimate - nearest) / ulp;
        if (std::fabs(offset - 0.5L) > 2.0L / 2048 || PowerFromMidpoint(ratio, exponent) > 1) {
            continue;
        }
        ++hard;
        double quick = 0;
        EXPECT_FALSE(FastPow(ratio, exponent, quick))
            << std::hexfloat << ratio << " ^ " << exponent;
        ASSERT_EQ(Power(ratio, exponent, nullptr), MpfrPow(ratio, exponent))
            << std::hexfloat << ratio << " ^ " << exponent;
    }
    EXPECT_EQ(hard, 1000);
}

// The batch asks MPFR from every worker at once. Each thread must get the power it would get
// alone: a build of MPFR whose exponent range and caches are shared by all threads (one without
// thread-local storage) must not let one thread's call change another's.
TEST(PowerAcrossThreads, EachThreadGetsThePowerItWouldGetAlone) {
    std::mt19937_64 random(20261221);
    std::uniform_real_distribution<double> bases(0.5, 2.0);
    std::uniform_real_distribution<double> exponents(-40.0, 40.0);
    std::vector<std::pair<double, double>> cases(4000);
    for (auto& [base, exponent] : cases) {
        base = bases(random);
        exponent = exponents(random);
    }
    std::vector<double> alone;
    for (const auto& [base, exponent] : cases) {
        alone.push_back(MpfrPow(base, exponent));
    }
    std::vector<std::vector<double>> together(8, std::vector<double>(cases.size()));
    std::vector<std::thread> threads;
    for (std::vector<double>& results : together) {
        threads.emplace_back([&cases, &results] {
            for (std::size_t i = 0; i < cases.size(); ++i) {
                results[i] = MpfrPow(cases[i].first, cases[i].second);
            }
            FreeMpfrThreadCaches();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::vector<double>& results : together) {
        EXPECT_EQ(results, alone);
    }
}

} // namespace
} // namespace trevian
