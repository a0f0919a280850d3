/*
 * Checks the numbers behind a chart's axes: the rounded scale and its ticks, the text of a tick's
 * value, and how many points lie between labels. Three tables hold inputs beside the exact answers
 * expected, and a parameterized test runs once for each row. The scale is also checked by
 * properties over many pairs of bounds, where no answers are written down. The format table serves
 * two tests, one comparing its text as it stands and one translating it to Russian separators
 * first. The tests share no state and can run in any order.
 */
#include "chart/ChartAxis.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace trevian {
namespace {

// The first four fields are passed to NiceScale in this order; the last three are the scale
// expected back.
struct ScaleCase {
    double low;
    double high;
    int maxTicks;
    double minimumStep;
    double minimum;
    double maximum;
    double step;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScaleCase.
void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << "[" << c.low << ", " << c.high << "] at most " << c.maxTicks << " ticks";
}

class NiceScaleCases : public testing::TestWithParam<ScaleCase> {};

TEST_P(NiceScaleCases, RoundsOutToOneTwoFiveSteps) {
    const ScaleCase& c = GetParam();
    const AxisScale scale = NiceScale(c.low, c.high, c.maxTicks, c.minimumStep);
    EXPECT_EQ(scale.minimum, c.minimum);
    EXPECT_EQ(scale.maximum, c.maximum);
    EXPECT_EQ(scale.step, c.step);
    // Stops the test here, because front() and back() of an empty vector are undefined.
    ASSERT_FALSE(scale.ticks.empty());
    EXPECT_EQ(scale.ticks.front(), c.minimum);
    EXPECT_EQ(scale.ticks.back(), c.maximum);
    // Rounded, not truncated: 0.7 - 0.3 falls just under 0.4 in doubles, and cutting the quotient
    // could lose a tick. Four steps of 0.1 make five ticks.
    EXPECT_EQ(scale.ticks.size(),
              static_cast<std::size_t>(std::llround((c.maximum - c.minimum) / c.step)) + 1);
}

// From 10 to 15, a step of 1 needs six ticks, which fits a budget of 8 but not of 4; a step of 2
// then gives 10, 12, 14, 16, so the maximum moves out to 16.
INSTANTIATE_TEST_SUITE_P(
    Table, NiceScaleCases,
    testing::Values(
        // the four-year example, actual and trend together
        ScaleCase{10, 15, 8, 0, 10, 15, 1}, ScaleCase{10, 15, 4, 0, 10, 16, 2},
        ScaleCase{10.1000003814697, 14.8999996185303, 8, 0, 10, 15, 1},
        ScaleCase{60, 111, 8, 0, 60, 120, 10}, ScaleCase{0, 1, 6, 0, 0, 1, 0.2},
        ScaleCase{0, 1, 11, 0, 0, 1, 0.1}, ScaleCase{0.3, 0.7, 5, 0, 0.3, 0.7, 0.1},
        ScaleCase{-7, 13, 6, 0, -10, 15, 5}, ScaleCase{-0.004, -0.001, 4, 0, -0.004, -0.001, 0.001},
        ScaleCase{1234, 98765, 7, 0, 0, 100000, 20000}, ScaleCase{0, 29999, 7, 1, 0, 30000, 5000},
        // a single point, all-equal values and swapped bounds
        ScaleCase{13, 13, 8, 0, 11.5, 14.5, 0.5}, ScaleCase{-200, -200, 6, 0, -220, -180, 10},
        ScaleCase{0, 0, 6, 0, -1, 1, 0.5}, ScaleCase{15, 10, 8, 0, 10, 15, 1},
        // x positions are whole numbers, so their step never drops below one
        ScaleCase{0, 3, 20, 1, 0, 3, 1}, ScaleCase{-1, 1, 20, 1, -1, 1, 1},
        // too few ticks asked for still gives a usable axis
        ScaleCase{-0.1, 0.1, 1, 0, -0.1, 0.1, 0.1}));

TEST(NiceScale, CoversTheDataWithinTheTickBudgetForManyRanges) {
    const double bounds[] = {-1e12, -73.25, -1, -0.0123, 0, 1e-7, 0.5, 2, 9.99, 1234.5, 3.4e38};
    for (const double low : bounds) {
        for (const double high : bounds) {
            // Equal bounds stay in, so ranges of no width are covered here too.
            if (high < low) {
                continue;
            }
            // The budgets start at 3 because the upper bound below fails for smaller ones: the
            // table's last case asks for one tick and gets three.
            for (const int maxTicks : {3, 5, 8, 12}) {
                SCOPED_TRACE(testing::Message() << low << " .. " << high << " / " << maxTicks);
                const AxisScale scale = NiceScale(low, high, maxTicks);
                ASSERT_GE(scale.ticks.size(), 2u);
                EXPECT_LE(scale.ticks.size(), static_cast<std::size_t>(maxTicks));
                // Tied to the step, since the ranges run from 1e-7 up to 3.4e38 and no fixed
                // tolerance would suit both.
                const double slack = scale.step * 1e-9;
                EXPECT_LE(scale.minimum, low + slack);
                EXPECT_GE(scale.maximum, high - slack);
                // Splits the step into a power of ten and a leading digit: 0.2 gives exponent -1
                // and mantissa 2. Rounding absorbs the error of the division.
                const double exponent = std::floor(std::log10(scale.step));
                const double mantissa = std::round(scale.step / std::pow(10.0, exponent));
                EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5) << scale.step;
                for (std::size_t i = 1; i < scale.ticks.size(); ++i) {
                    EXPECT_NEAR(scale.ticks[i] - scale.ticks[i - 1], scale.step, slack * 1e3);
                }
            }
        }
    }
}

// One NaN bound is enough to drop the other: the 5 leaves no trace in the scale.
TEST(NiceScale, NotANumberFallsBackToTheUnitRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const AxisScale scale = NiceScale(nan, 5.0, 6);
    EXPECT_EQ(scale.minimum, 0.0);
    EXPECT_EQ(scale.maximum, 1.0);
}

TEST(NiceScale, TicksAreTheDecimalsThemselves) {
    // 0.1 added up three times is 0.30000000000000004, which would print with a tail.
    const AxisScale scale = NiceScale(0.0, 0.6, 7);
    const std::vector<double> expected{0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    EXPECT_EQ(scale.ticks, expected);
}

struct FormatCase {
    double value;
    const char* english;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.value << " as \"" << c.english << "\"";
}

class FormatAxisValueCases : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatAxisValueCases, FollowsTheGroupedThreeDecimalPicture) {
    // Qt's C locale omits group separators by default, so "1,000" does not come from simply
    // printing with that locale.
    EXPECT_EQ(FormatAxisValue(GetParam().value, QLocale::c()).toStdString(), GetParam().english);
}

TEST_P(FormatAxisValueCases, TakesTheSeparatorsFromTheLocale) {
    const QLocale russian(QStringLiteral("ru_RU"));
    // With the C locale's separators the test would only repeat the one above, so it stops here.
    ASSERT_NE(russian.decimalPoint(), QStringLiteral("."));
    ASSERT_NE(russian.groupSeparator(), QStringLiteral(","));
    QString expected = QString::fromLatin1(GetParam().english);
    // Commas are parked on a character no case contains. If points became commas first, "1,234.5"
    // would turn into "1,234,5" and the two kinds could no longer be told apart.
    expected.replace(QLatin1Char(','), QLatin1Char('\x01'));
    expected.replace(QLatin1Char('.'), russian.decimalPoint());
    expected.replace(QLatin1Char('\x01'), russian.groupSeparator());
    EXPECT_EQ(FormatAxisValue(GetParam().value, russian), expected);
}

// Halves of a thousandth go away from zero on both sides, a value that rounds to zero loses its
// minus, and a carry can add a digit: -999999.9999 becomes -1,000,000.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatAxisValueCases,
    testing::Values(FormatCase{0, "0"}, FormatCase{-0.0, "0"}, FormatCase{10, "10"},
                    FormatCase{12.5, "12.5"}, FormatCase{999, "999"}, FormatCase{1000, "1,000"},
                    FormatCase{1234.5, "1,234.5"}, FormatCase{-1234.5678, "-1,234.568"},
                    FormatCase{1000000, "1,000,000"}, FormatCase{-999999.9999, "-1,000,000"},
                    FormatCase{0.1, "0.1"}, FormatCase{0.30000000000000004, "0.3"},
                    FormatCase{0.0005, "0.001"}, FormatCase{-0.0005, "-0.001"},
                    FormatCase{0.00049, "0"}, FormatCase{-0.0004, "0"}, FormatCase{1.0005, "1.001"},
                    FormatCase{2.675, "2.675"}, FormatCase{0.9995, "1"},
                    FormatCase{14.8999996185303, "14.9"}, FormatCase{1e-300, "0"},
                    FormatCase{123456789012.25, "123,456,789,012.25"},
                    FormatCase{3.4e20, "340,000,000,000,000,000,000"}));

struct StrideCase {
    double pixelsPerPoint;
    double labelWidth;
    double gap;
    int stride;
};

void PrintTo(const StrideCase& c, std::ostream* out) {
    *out << c.pixelsPerPoint << " px a point, labels " << c.labelWidth << " px + " << c.gap
         << " px -> every " << c.stride;
}

class LabelStrideCases : public testing::TestWithParam<StrideCase> {};

TEST_P(LabelStrideCases, PicksTheSmallestRoundStrideThatFits) {
    const StrideCase& c = GetParam();
    EXPECT_EQ(LabelStride(c.pixelsPerPoint, c.labelWidth, c.gap), c.stride);
}

// A label and its gap need 35 px here. At 35 px a point each point fits one; at 34.9 the stride
// goes to 2; at 10, two points give only 20 px, so it is 5. With zero pixels no stride can fit,
// and a large finite number is expected.
INSTANTIATE_TEST_SUITE_P(
    Table, LabelStrideCases,
    testing::Values(StrideCase{150, 28, 7, 1}, StrideCase{35, 28, 7, 1}, StrideCase{34.9, 28, 7, 2},
                    StrideCase{10, 28, 7, 5}, StrideCase{5, 28, 7, 10}, StrideCase{1, 28, 7, 50},
                    StrideCase{0.016, 28, 7, 5000},
                    StrideCase{0, 28, 7, std::numeric_limits<int>::max() / 10}));

} // namespace
} // namespace trevian
