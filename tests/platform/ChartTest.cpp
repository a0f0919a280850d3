/*
 * Follows a line chart from its stored points to its painted pixels. Points go into series owned
 * by a TChart, ComputeChartLayout turns the chart, a rectangle and a font into scales, ticks,
 * label boxes and a legend, and grab paints the result for pixel counts. The scale, number format
 * and label stride functions behind the axes are also driven directly from tables. The last part
 * grows a series point by point and compares its ribbon index with runs worked out afresh from all
 * the points. A layout is a snapshot, so it has to be computed again after the chart changes.
 */
#include "Chart.h"
#include "ChartAxis.h"
#include "ChartLayout.h"
#include "ChartRibbon.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLocale>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace trevian {
namespace {

const QColor kRed(Qt::red);
// A green of 128 passes the rendering tests' limit of more than 100; a darker one would make their
// pixel counts fall to nothing.
const QColor kGreen(0, 128, 0);
const QString kTitle = QStringLiteral("Сравнение фактического уровня заболеваемости с тенденцией");

// The four-year example: actual values and the fitted trend, labelled 1999 to 2002.
void AddExample(TChart& chart) {
    // The order matters: tests later reach the actual values as Series(0) and the trend as
    // Series(1).
    TLineSeries* actual = chart.AddSeries(QStringLiteral("фактическая"), kRed);
    TLineSeries* trend = chart.AddSeries(QStringLiteral("тенденция"), kGreen);
    const double actualValues[] = {10, 12, 13, 15};
    // These lie close to tenths without being exact, so axis labels have to round them:
    // 14.8999996185303 is expected as 14.9 in the format table.
    const double trendValues[] = {10.1000003814697, 11.6999998092651, 13.3000001907349,
                                  14.8999996185303};
    for (int i = 0; i < 4; ++i) {
        actual->Add(actualValues[i], QString::number(1999 + i), kRed);
        trend->Add(trendValues[i], QString::number(1999 + i), kGreen);
    }
}

std::vector<QString> Texts(const std::vector<ChartTick>& ticks) {
    std::vector<QString> texts;
    for (const ChartTick& tick : ticks) {
        texts.push_back(tick.label.text);
    }
    return texts;
}

// ---- Series ----

TEST(LineSeries, AddNumbersPointsByCountAndKeepsLabelAndColour) {
    TChart chart;
    TLineSeries* series = chart.AddSeries(QStringLiteral("фактическая"), kRed);
    series->Add(10.0, QStringLiteral("1999"), kRed);
    series->Add(-2.5, QStringLiteral("2000"), Qt::blue);
    series->Add(0.0, QString(), kGreen);

    ASSERT_EQ(series->Count(), 3);
    EXPECT_EQ(series->Title(), QStringLiteral("фактическая"));
    EXPECT_EQ(series->SeriesColour(), kRed);
    const double values[] = {10.0, -2.5, 0.0};
    const QString labels[] = {QStringLiteral("1999"), QStringLiteral("2000"), QString()};
    const QColor colours[] = {kRed, QColor(Qt::blue), kGreen};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The x value is the point's index, whatever its label says.
        EXPECT_EQ(series->XValue(i), i);
        EXPECT_EQ(series->YValue(i), values[i]);
        EXPECT_EQ(series->Label(i), labels[i]);
        EXPECT_EQ(series->PointColour(i), colours[i]);
    }
}

// The x value goes on from the count and ignores the labels. The first loop adds the values 10 to
// 13 at x 0 to 3, the second 100 down to 96 at x 4 to 8, so the label 1999 stands at both 0 and 4.
// The range spans both batches, from 10 to 100.
TEST(LineSeries, SecondBatchContinuesAlongTheAxis) {
    TChart chart;
    TLineSeries* series = chart.AddSeries(QStringLiteral("тенденция"), kGreen);
    for (int year = 1999; year <= 2002; ++year) {
        series->Add(year - 1989, QString::number(year), kGreen);
    }
    for (int year = 1999; year <= 2003; ++year) {
        series->Add(100 - year + 1999, QString::number(year), kGreen);
    }
    ASSERT_EQ(series->Count(), 9);
    EXPECT_EQ(series->XValue(4), 4.0);
    EXPECT_EQ(series->Label(4), QStringLiteral("1999"));
    EXPECT_EQ(series->YValue(4), 100.0);
    EXPECT_EQ(series->XValue(8), 8.0);
    EXPECT_EQ(series->Label(8), QStringLiteral("2003"));
    const auto range = series->ValueRange();
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, 10.0);
    EXPECT_EQ(range->second, 100.0);
}

TEST(LineSeries, ValuesThatAreNotFiniteKeepTheirPlaceButStayOutOfTheRange) {
    TChart chart;
    TLineSeries* series = chart.AddSeries(QStringLiteral("s"), kRed);
    series->Add(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("1999"), kRed);
    // A series holding nothing but a NaN has no range at all, so callers must test the optional
    // before reading it.
    EXPECT_FALSE(series->ValueRange().has_value());
    series->Add(5.0, QStringLiteral("2000"), kRed);
    series->Add(std::numeric_limits<double>::infinity(), QStringLiteral("2001"), kRed);
    series->Add(-3.0, QStringLiteral("2002"), kRed);

    EXPECT_EQ(series->Count(), 4);
    // The NaN and the infinity still count as points, which puts the fourth one at x 3.
    EXPECT_EQ(series->XValue(3), 3.0);
    const auto range = series->ValueRange();
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, -3.0);
    EXPECT_EQ(range->second, 5.0);

    chart.resize(609, 281);
    const ChartLayout layout = ComputeChartLayout(chart, QRectF(chart.rect()), chart.font());
    EXPECT_LE(layout.valueScale.minimum, -3.0);
    EXPECT_GE(layout.valueScale.maximum, 5.0);
    // The finite values span 8, from -3 to 5. An infinity that leaked into the scale would break
    // this bound.
    EXPECT_LE(layout.valueScale.maximum - layout.valueScale.minimum, 20.0);
    EXPECT_FALSE(chart.grab().isNull()); // the gaps are painted without tripping the sanitizers
}

TEST(LineSeries, ChartOwnsSeriesInOrder) {
    TChart chart;
    EXPECT_EQ(chart.SeriesCount(), 0);
    TLineSeries* first = chart.AddSeries(QStringLiteral("фактическая"), kRed);
    TLineSeries* second = chart.AddSeries(QStringLiteral("тенденция"), kGreen);
    ASSERT_EQ(chart.SeriesCount(), 2);
    EXPECT_EQ(chart.Series(0), first);
    EXPECT_EQ(chart.Series(1), second);
    EXPECT_EQ(second->SeriesColour(), kGreen);
}

// Counts paint events on their way to the watched object. The base class filter lets them through,
// so the widget still paints itself.
class PaintCounter : public QObject {
public:
    using QObject::QObject;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST(LineSeries, AddSchedulesOneRepaintInsteadOfPaintingAtOnce) {
    TChart chart;
    chart.resize(609, 281);
    TLineSeries* series = chart.AddSeries(QStringLiteral("s"), kRed);
    chart.show();
    // Clears the paints that showing the window asks for. The filter goes in afterwards, so the
    // counter sees only what the added points cause.
    QCoreApplication::processEvents();
    PaintCounter counter;
    chart.installEventFilter(&counter);

    series->Add(1.0, QStringLiteral("1999"), kRed);
    series->Add(2.0, QStringLiteral("2000"), kRed);
    // No events have been handled since the points were added, so any paint counted here would
    // have been made from inside Add. Both requests then merge into the single paint checked
    // below.
    EXPECT_EQ(counter.paints, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

struct DescriptionCase {
    int count;
    const char* expected;
};

class ChartDescription : public testing::TestWithParam<DescriptionCase> {};

// Russian picks the noun form by the last digits: 1 and 21 take one form, 4 and 22 another, and 0
// and 5 a third. The numbers 11 to 14 take the third form despite their last digit, also after a
// hundred, hence the 14 and 112 cases. The second series stays empty, to show that it is listed
// all the same.
TEST_P(ChartDescription, ListsSeriesWithRussianPointCounts) {
    TChart chart;
    TLineSeries* actual = chart.AddSeries(QStringLiteral("фактическая"), kRed);
    chart.AddSeries(QStringLiteral("тенденция"), kGreen);
    for (int i = 0; i < GetParam().count; ++i) {
        actual->Add(i, QString(), kRed);
    }
    EXPECT_EQ(chart.Description(), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ChartDescription,
    testing::Values(DescriptionCase{0, "фактическая: 0 точек; тенденция: 0 точек"},
                    DescriptionCase{1, "фактическая: 1 точка; тенденция: 0 точек"},
                    DescriptionCase{4, "фактическая: 4 точки; тенденция: 0 точек"},
                    DescriptionCase{5, "фактическая: 5 точек; тенденция: 0 точек"},
                    DescriptionCase{11, "фактическая: 11 точек; тенденция: 0 точек"},
                    DescriptionCase{14, "фактическая: 14 точек; тенденция: 0 точек"},
                    DescriptionCase{21, "фактическая: 21 точка; тенденция: 0 точек"},
                    DescriptionCase{22, "фактическая: 22 точки; тенденция: 0 точек"},
                    DescriptionCase{112, "фактическая: 112 точек; тенденция: 0 точек"}));

TEST(ChartProperties, DesignerSetsThemThroughTheMetaObject) {
    TChart chart;
    EXPECT_EQ(chart.backWallColor(), QColor(Qt::white));
    EXPECT_FALSE(chart.backWallTransparent());

    // For a property the class does not declare, setProperty stores a dynamic one and returns
    // false, so the assertion proves that the name is declared and writable.
    ASSERT_TRUE(chart.setProperty("title", kTitle));
    ASSERT_TRUE(chart.setProperty("backWallColor", QColor(Qt::yellow)));
    ASSERT_TRUE(chart.setProperty("backWallTransparent", true));
    EXPECT_EQ(chart.title(), kTitle);
    // The title doubles as the name given to screen readers.
    EXPECT_EQ(chart.accessibleName(), kTitle);
    EXPECT_EQ(chart.backWallColor(), QColor(Qt::yellow));
    EXPECT_TRUE(chart.backWallTransparent());
}

// ---- Axis ticks ----

struct ScaleCase {
    double low;
    double high;
    // The most ticks the axis may have, both ends included.
    int maxTicks;
    // A lower limit for the step; 0 leaves it free.
    double minimumStep;
    double minimum;
    double maximum;
    double step;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << "[" << c.low << ", " << c.high << "] at most " << c.maxTicks << " ticks";
}

class NiceScaleCases : public testing::TestWithParam<ScaleCase> {};

// Both bounds move outwards to whole multiples of the step, and the step is the finest that keeps
// within the tick budget. For 10 to 15 with four ticks, step 1 would need six, so step 2 is taken
// and the axis runs 10, 12, 14, 16.
TEST_P(NiceScaleCases, RoundsOutToOneTwoFiveSteps) {
    const ScaleCase& c = GetParam();
    const AxisScale scale = NiceScale(c.low, c.high, c.maxTicks, c.minimumStep);
    EXPECT_EQ(scale.minimum, c.minimum);
    EXPECT_EQ(scale.maximum, c.maximum);
    EXPECT_EQ(scale.step, c.step);
    ASSERT_FALSE(scale.ticks.empty());
    EXPECT_EQ(scale.ticks.front(), c.minimum);
    EXPECT_EQ(scale.ticks.back(), c.maximum);
    // The quotient is rounded because it may miss a whole number: 0.7 minus 0.3, divided by 0.1,
    // comes out just under 4, and cutting it off would lose a tick. One is added since both ends
    // carry a tick.
    EXPECT_EQ(scale.ticks.size(),
              static_cast<std::size_t>(std::llround((c.maximum - c.minimum) / c.step)) + 1);
}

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

// Pairs each bound with itself and with those above it, so ranges of no width are covered along
// with spans of dozens of orders of magnitude. Reversed bounds are left to the table.
TEST(NiceScale, CoversTheDataWithinTheTickBudgetForManyRanges) {
    const double bounds[] = {-1e12, -73.25, -1, -0.0123, 0, 1e-7, 0.5, 2, 9.99, 1234.5, 3.4e38};
    for (const double low : bounds) {
        for (const double high : bounds) {
            if (high < low) {
                continue;
            }
            // Starts at three because a smaller budget may be exceeded: the table asks for one
            // tick between -0.1 and 0.1 and gets three.
            for (const int maxTicks : {3, 5, 8, 12}) {
                SCOPED_TRACE(testing::Message() << low << " .. " << high << " / " << maxTicks);
                const AxisScale scale = NiceScale(low, high, maxTicks);
                ASSERT_GE(scale.ticks.size(), 2u);
                EXPECT_LE(scale.ticks.size(), static_cast<std::size_t>(maxTicks));
                // Rounding may put a bound a hair inside the data, so the tolerance is a billionth
                // of a step and grows with the scale.
                const double slack = scale.step * 1e-9;
                EXPECT_LE(scale.minimum, low + slack);
                EXPECT_GE(scale.maximum, high - slack);
                // Splits the step into a leading digit and a power of ten. A step of 20000 has the
                // exponent 4 and the mantissa 2; 0.5 has the exponent -1 and the mantissa 5.
                // Rounding the mantissa removes the error of the division.
                const double exponent = std::floor(std::log10(scale.step));
                const double mantissa = std::round(scale.step / std::pow(10.0, exponent));
                EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5) << scale.step;
                for (std::size_t i = 1; i < scale.ticks.size(); ++i) {
                    // The gap between neighbours gets a wider tolerance, a millionth of a step,
                    // because subtracting two rounded values magnifies their error.
                    EXPECT_NEAR(scale.ticks[i] - scale.ticks[i - 1], scale.step, slack * 1e3);
                }
            }
        }
    }
}

// One bad bound is enough to discard both: the finite 5 is not kept.
TEST(NiceScale, NotANumberFallsBackToTheUnitRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const AxisScale scale = NiceScale(nan, 5.0, 6);
    EXPECT_EQ(scale.minimum, 0.0);
    EXPECT_EQ(scale.maximum, 1.0);
}

TEST(NiceScale, TicksAreTheDecimalsThemselves) {
    // 0.1 added up three times is 0.30000000000000004, which would print with a tail.
    const AxisScale scale = NiceScale(0.0, 0.6, 7);
    // Compared exactly, so a tick may not differ from its literal even in the last bit.
    const std::vector<double> expected{0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    EXPECT_EQ(scale.ticks, expected);
}

// ---- Value labels ----

struct FormatCase {
    double value;
    // The expected text with a comma between groups and a point before the decimals, as the C
    // locale test wants it.
    const char* english;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.value << " as \"" << c.english << "\"";
}

class FormatAxisValueCases : public testing::TestWithParam<FormatCase> {};

// At most three decimals are kept, trailing zeros are dropped and halves round away from zero. The
// double nearest to 1.0005 lies slightly below it, yet 1.001 is expected, so the rounding has to
// follow the decimal reading and not the stored binary value. A result of zero loses its minus
// sign, as for -0.0004.
TEST_P(FormatAxisValueCases, FollowsTheGroupedThreeDecimalPicture) {
    EXPECT_EQ(FormatAxisValue(GetParam().value, QLocale::c()).toStdString(), GetParam().english);
}

TEST_P(FormatAxisValueCases, TakesTheSeparatorsFromTheLocale) {
    const QLocale russian(QStringLiteral("ru_RU"));
    // If Russian used the same separators as the C locale, the check would pass without proving
    // anything, so that is ruled out first.
    ASSERT_NE(russian.decimalPoint(), QStringLiteral("."));
    ASSERT_NE(russian.groupSeparator(), QStringLiteral(","));
    QString expected = QString::fromLatin1(GetParam().english);
    // The group commas are parked under a control character while the decimal point is replaced.
    // Otherwise a decimal comma put in by the next line could be mistaken for a group separator.
    // "1,234.5" keeps its group mark and its decimal mark apart through all three steps.
    expected.replace(QLatin1Char(','), QLatin1Char('\x01'));
    expected.replace(QLatin1Char('.'), russian.decimalPoint());
    expected.replace(QLatin1Char('\x01'), russian.groupSeparator());
    EXPECT_EQ(FormatAxisValue(GetParam().value, russian), expected);
}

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

// ---- Bottom labels ----

struct StrideCase {
    // All three measures are in the same unit, since the stride times the first is weighed against
    // the sum of the other two.
    double pixelsPerPoint;
    double labelWidth;
    double gap;
    int stride;
};

class LabelStrideCases : public testing::TestWithParam<StrideCase> {};

// A stride fits when its points span at least the label's width plus the gap. With 28 and 7 that
// is 35, so 35 pixels per point allow stride 1 and 34.9 already need 2. At 10 pixels 3.5 points
// would do, which goes up to 5, and at 0.016 the 2187.5 points go up to 5000.
TEST_P(LabelStrideCases, PicksTheSmallestRoundStrideThatFits) {
    const StrideCase& c = GetParam();
    EXPECT_EQ(LabelStride(c.pixelsPerPoint, c.labelWidth, c.gap), c.stride);
}

// With no pixels per point no stride can fit, so the last case expects a large fixed value in
// place of a division by zero or an overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, LabelStrideCases,
    testing::Values(StrideCase{150, 28, 7, 1}, StrideCase{35, 28, 7, 1}, StrideCase{34.9, 28, 7, 2},
                    StrideCase{10, 28, 7, 5}, StrideCase{5, 28, 7, 10}, StrideCase{1, 28, 7, 50},
                    StrideCase{0.016, 28, 7, 5000},
                    StrideCase{0, 28, 7, std::numeric_limits<int>::max() / 10}));

class ChartLayoutTest : public testing::Test {
protected:
    ChartLayoutTest() { chart.resize(609, 281); }
    // Computes a new layout at each call, so a test has to call it after its last change to the
    // chart.
    ChartLayout Layout() const {
        return ComputeChartLayout(chart, QRectF(chart.rect()), chart.font());
    }
    TChart chart;
};

TEST_F(ChartLayoutTest, BottomAxisShowsTheYearsOfLabelledPoints) {
    AddExample(chart);
    const ChartLayout layout = Layout();
    const std::vector<QString> years{"1999", "2000", "2001", "2002"};
    EXPECT_EQ(Texts(layout.bottomTicks), years);
    // The first and last points sit exactly on the side edges of the front face, with no margin
    // between.
    EXPECT_DOUBLE_EQ(layout.bottomTicks.front().position, layout.front.left());
    EXPECT_DOUBLE_EQ(layout.bottomTicks.back().position, layout.front.right());
}

TEST_F(ChartLayoutTest, BottomAxisShowsPlainNumbersWithoutLabels) {
    TLineSeries* series = chart.AddSeries(QStringLiteral("s"), kRed);
    for (int i = 0; i < 4; ++i) {
        // Squares make the values 0, 1, 4, 9 differ from the positions 0 to 3, so the test can
        // tell which of the two the axis prints.
        series->Add(i * i, QString(), kRed);
    }
    const std::vector<QString> numbers{"0", "1", "2", "3"};
    EXPECT_EQ(Texts(Layout().bottomTicks), numbers);
}

TEST_F(ChartLayoutTest, LabelsComeFromTheFirstSeriesThatHasThem) {
    TLineSeries* plain = chart.AddSeries(QStringLiteral("plain"), kRed);
    TLineSeries* labelled = chart.AddSeries(QStringLiteral("labelled"), kGreen);
    for (int i = 0; i < 3; ++i) {
        // The first series has points but no labels, so it must be passed over and not leave the
        // axis with plain numbers.
        plain->Add(i, QString(), kRed);
        labelled->Add(i, QStringLiteral("Y%1").arg(i), kGreen);
    }
    const std::vector<QString> labels{"Y0", "Y1", "Y2"};
    EXPECT_EQ(Texts(Layout().bottomTicks), labels);
}

TEST_F(ChartLayoutTest, ManyLabelsAreThinnedAtARoundStrideAndNeverOverlap) {
    AddExample(chart);
    TLineSeries* actual = chart.Series(0);
    // Adds 30000 points to the example's four, far more than there are pixels across the chart.
    for (int run = 0; run < 1000; ++run) {
        for (int year = 1999; year <= 2028; ++year) {
            actual->Add(year % 17, QString::number(year), kRed);
        }
    }
    const ChartLayout layout = Layout();
    ASSERT_GE(layout.bottomTicks.size(), 3u);
    EXPECT_LT(layout.bottomTicks.size(), 40u);
    // Recovers the stride from the pixels: the distance between two ticks as a share of the plot
    // width, times the number of steps between the first and last point. Rounding takes out what
    // the pixel arithmetic adds.
    const int stride = static_cast<int>(
        std::lround((layout.bottomTicks[1].position - layout.bottomTicks[0].position) /
                    layout.front.width() * (actual->Count() - 1)));
    const std::string strideText = std::to_string(stride);
    // A round stride is a 1, 2 or 5 followed by nothing but zeros. The search starts at the second
    // character, so 500 passes and 250 does not.
    EXPECT_TRUE(strideText.find_first_not_of('0', 1) == std::string::npos &&
                (strideText[0] == '1' || strideText[0] == '2' || strideText[0] == '5'))
        << stride;
    for (std::size_t i = 1; i < layout.bottomTicks.size(); ++i) {
        EXPECT_LT(layout.bottomTicks[i - 1].label.box.right(),
                  layout.bottomTicks[i].label.box.left());
        // Thinning starts at the first point, so tick i must carry the label of point i times the
        // stride.
        const int index = static_cast<int>(i) * stride;
        EXPECT_EQ(layout.bottomTicks[i].label.text, actual->Label(index));
    }
}

// The stride is judged by the label with the most characters; a wider one with fewer must
// still not run into its neighbour.
TEST_F(ChartLayoutTest, WideShortLabelsDoNotOverlapEither) {
    TLineSeries* series = chart.AddSeries(QStringLiteral("s"), kRed);
    for (int i = 0; i < 400; ++i) {
        // Every third label has eight narrow letters and the rest seven wide ones, so the label
        // with the most characters is not the one that takes the most room.
        series->Add(i % 7, i % 3 == 0 ? QStringLiteral("iiiiiiii") : QStringLiteral("WWWWWWW"),
                    kRed);
    }
    const ChartLayout layout = Layout();
    ASSERT_GE(layout.bottomTicks.size(), 2u);
    // Records that a wide label was really among those shown; with narrow ones alone the overlap
    // check would prove nothing.
    bool wide = false;
    for (std::size_t i = 0; i < layout.bottomTicks.size(); ++i) {
        wide = wide || layout.bottomTicks[i].label.text.startsWith(QLatin1Char('W'));
        if (i > 0) {
            EXPECT_LT(layout.bottomTicks[i - 1].label.box.right(),
                      layout.bottomTicks[i].label.box.left());
        }
    }
    EXPECT_TRUE(wide);
}

TEST_F(ChartLayoutTest, LeftAxisCoversAllSeriesWithFormattedTicks) {
    AddExample(chart);
    // The largest value goes into the second series, so an axis scaled from the first alone would
    // fail.
    chart.Series(1)->Add(1234.5, QStringLiteral("2003"), kGreen);
    const ChartLayout layout = Layout();
    EXPECT_LE(layout.valueScale.minimum, 10.0);
    EXPECT_GE(layout.valueScale.maximum, 1234.5);
    ASSERT_EQ(layout.leftTicks.size(), layout.valueScale.ticks.size());
    for (std::size_t i = 0; i < layout.leftTicks.size(); ++i) {
        EXPECT_EQ(layout.leftTicks[i].label.text,
                  FormatAxisValue(layout.valueScale.ticks[i], QLocale()));
        EXPECT_DOUBLE_EQ(layout.leftTicks[i].position, layout.YPixel(layout.valueScale.ticks[i]));
    }
    // The scale ends on ticks, so its lowest tick lies on the bottom edge of the front face and
    // its highest on the top edge.
    EXPECT_DOUBLE_EQ(layout.leftTicks.front().position, layout.front.bottom());
    EXPECT_DOUBLE_EQ(layout.leftTicks.back().position, layout.front.top());
}

TEST_F(ChartLayoutTest, LeftAxisUsesTheDefaultLocale) {
    TLineSeries* series = chart.AddSeries(QStringLiteral("s"), kRed);
    series->Add(1200.5, QString(), kRed);
    series->Add(1201.5, QString(), kRed);
    // A default-constructed QLocale holds the current default, which is kept here for restoring.
    const QLocale saved;
    const QLocale russian(QStringLiteral("ru_RU"));
    QLocale::setDefault(russian);
    const ChartLayout layout = Layout();
    // The default locale belongs to the whole process. It is put back before the first fatal
    // assertion, which would otherwise leave the test early with Russian still set for the tests
    // that follow.
    QLocale::setDefault(saved);
    ASSERT_FALSE(layout.leftTicks.empty());
    // The values span just 1200.5 to 1201.5, so some tick should need decimals. Without one the
    // Russian decimal comma would go untested.
    bool decimals = false;
    for (const ChartTick& tick : layout.leftTicks) {
        EXPECT_TRUE(tick.label.text.startsWith(QStringLiteral("1") + russian.groupSeparator() +
                                               QStringLiteral("20")))
            << tick.label.text.toStdString();
        decimals = decimals || tick.label.text.contains(russian.decimalPoint());
    }
    EXPECT_TRUE(decimals);
}

TEST_F(ChartLayoutTest, EmptyChartStillHasAxesTitleAndLegend) {
    chart.setTitle(kTitle);
    // Both series are without points, yet each must keep its legend row, and both axes need at
    // least two ticks with no data to scale them.
    chart.AddSeries(QStringLiteral("фактическая"), kRed);
    chart.AddSeries(QStringLiteral("тенденция"), kGreen);
    const ChartLayout layout = Layout();
    EXPECT_EQ(layout.title.text, kTitle);
    EXPECT_GE(layout.leftTicks.size(), 2u);
    EXPECT_GE(layout.bottomTicks.size(), 2u);
    EXPECT_EQ(layout.legendRows.size(), 2u);
    EXPECT_GT(layout.depth, 0.0);
    EXPECT_TRUE(QRectF(chart.rect()).contains(layout.legend));
    EXPECT_TRUE(QRectF(chart.rect()).contains(layout.Back().united(layout.front)));
    // The plot, its back face included, has to end before the legend begins.
    EXPECT_LT(layout.Back().united(layout.front).right(), layout.legend.left());
}

TEST_F(ChartLayoutTest, SingleAndEqualPointsGetAnOpenAxis) {
    TLineSeries* series = chart.AddSeries(QStringLiteral("s"), kRed);
    series->Add(13.0, QStringLiteral("1999"), kRed);
    ChartLayout layout = Layout();
    EXPECT_LT(layout.valueScale.minimum, 13.0);
    EXPECT_GT(layout.valueScale.maximum, 13.0);
    ASSERT_EQ(layout.bottomTicks.size(), 1u);
    // A single point has no span to spread over the width, so it goes to the middle instead of the
    // left edge.
    EXPECT_DOUBLE_EQ(layout.bottomTicks[0].position, layout.front.center().x());
    // A second equal point gives the bottom axis a span but leaves the value range at zero width,
    // so the value axis still has to be opened on both sides of 13.
    series->Add(13.0, QStringLiteral("2000"), kRed);
    layout = Layout();
    EXPECT_LT(layout.valueScale.minimum, 13.0);
    EXPECT_GT(layout.valueScale.maximum, 13.0);
}

// ---- Rendering ----

int CountPixels(const QImage& image, const std::function<bool(QColor)>& match,
                QRect area = QRect()) {
    // A default QRect stands for the whole image.
    if (area.isNull()) {
        area = image.rect();
    }
    int count = 0;
    // QRect's bottom and right are the last row and column inside it, hence the inclusive limits.
    // The area must lie within the image, as pixelColor is not valid outside it.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += match(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return count;
}

class ChartRendering : public testing::Test {
protected:
    ChartRendering() {
        chart.resize(609, 281);
        QPalette palette = chart.palette();
        // A fixed light grey window keeps the background apart from a white back wall and from the
        // series colours, whatever the system theme is.
        palette.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
        chart.setPalette(palette);
        chart.setTitle(kTitle);
    }
    // Grabbing paints the widget into a pixmap without showing it.
    QImage Render() { return chart.grab().toImage(); }
    TChart chart;
};

TEST_F(ChartRendering, PaintsBothSeriesInTheirColours) {
    AddExample(chart);
    const QImage image = Render();
    // The colours are matched by limits on their channels and not exactly, which leaves room for
    // shades and blended edges.
    const int red = CountPixels(
        image, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
    const int green = CountPixels(
        image, [](QColor c) { return c.green() > 100 && c.red() < 50 && c.blue() < 50; });
    EXPECT_GT(red, 200);
    EXPECT_GT(green, 200);
}

// The ribbons stay inside the plot box whether drawn face by face or, for many points, from
// per-column extents; the only other place the series colours appear is the legend.
TEST_F(ChartRendering, RibbonsStayInsideThePlotBox) {
    // AddExample supplies the first run of four points, so these give 4, 12, 160 and 30000 points
    // per series, few enough for separate faces at one end and far more than the pixel columns at
    // the other.
    for (const int runs : {1, 3, 40, 7500}) {
        SCOPED_TRACE(runs);
        // A new chart for each size, because points added to the fixture's would pile up from one
        // pass to the next.
        TChart local;
        local.resize(609, 281);
        local.setPalette(chart.palette());
        AddExample(local);
        for (int run = 1; run < runs; ++run) {
            for (int i = 0; i < 4; ++i) {
                // The actual values jump between 10 and 15, so the ribbon swings over its full
                // height at each step.
                local.Series(0)->Add(10 + 5 * (i % 2), QString::number(1999 + i), kRed);
                local.Series(1)->Add(12, QString::number(1999 + i), kGreen);
            }
        }
        const ChartLayout layout = ComputeChartLayout(local, QRectF(local.rect()), local.font());
        // Covers the front and back faces, rounded out to whole pixels, with one pixel more on
        // each side for the edges of lines.
        const QRect box = layout.front.united(layout.Back()).toAlignedRect().adjusted(-1, -1, 1, 1);
        const QRect legend = layout.legend.toAlignedRect();
        const QImage image = local.grab().toImage();
        const auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
        const auto green = [](QColor c) {
            return c.green() > 100 && c.red() < 50 && c.blue() < 50;
        };
        EXPECT_GT(CountPixels(image, red, box), 200);
        EXPECT_GT(CountPixels(image, green, box), 200);
        int outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if ((red(c) || green(c)) && !box.contains(x, y) && !legend.contains(x, y)) {
                    ++outside;
                }
            }
        }
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(ChartRendering, SegmentsTakeTheColourOfThePointTheyLeadTo) {
    TLineSeries* series = chart.AddSeries(QStringLiteral("s"), kRed);
    series->Add(1, QStringLiteral("1999"), kRed);
    series->Add(2, QStringLiteral("2000"), kRed);
    // The segment from the second point to this one starts at a red point but is expected in blue,
    // so one red segment and two blue ones are drawn.
    series->Add(3, QStringLiteral("2001"), Qt::blue);
    series->Add(2, QStringLiteral("2002"), Qt::blue);
    const QImage image = Render();
    EXPECT_GT(CountPixels(image, [](QColor c) { return c.blue() > 200 && c.red() < 60; }), 200);
    EXPECT_GT(CountPixels(image, [](QColor c) { return c.red() > 200 && c.blue() < 60; }), 200);
}

TEST_F(ChartRendering, TransparentBackWallIsNotFilled) {
    const auto white = [](QColor c) { return c == QColor(Qt::white); };
    const ChartLayout layout = ComputeChartLayout(chart, QRectF(chart.rect()), chart.font());
    // Three pixels are taken off each side so that the lines bordering the wall do not enter the
    // counts.
    const QRect inside = layout.Back().toAlignedRect().adjusted(3, 3, -3, -3);

    chart.setBackWallTransparent(false);
    const int filled = CountPixels(Render(), white, inside);
    chart.setBackWallTransparent(true);
    const int clear = CountPixels(Render(), white, inside);

    // More than half is enough, which leaves room for whatever else is drawn over the wall. The
    // transparent wall, by contrast, may not leave a single white pixel.
    EXPECT_GT(filled, inside.width() * inside.height() / 2);
    EXPECT_EQ(clear, 0);
}

TEST_F(ChartRendering, BackWallTakesItsColour) {
    const QColor wall(0x30, 0x60, 0xa0);
    const auto isWall = [wall](QColor c) { return c == wall; };
    chart.setBackWallColor(wall);
    EXPECT_GT(CountPixels(Render(), isWall), 1000);
    chart.setBackWallTransparent(true);
    EXPECT_EQ(CountPixels(Render(), isWall), 0);
}

TEST_F(ChartRendering, EmptyAndTinyChartsPaint) {
    chart.AddSeries(QStringLiteral("фактическая"), kRed);
    const QImage empty = Render();
    EXPECT_GT(CountPixels(empty, [](QColor c) { return c.value() < 100; }), 100); // axes, text
    chart.Series(0)->Add(3.0, QStringLiteral("1999"), kRed);
    // Too small for the title, legend and axes to fit, so this checks that painting copes when no
    // useful room is left for the plot.
    chart.resize(12, 9);
    EXPECT_FALSE(Render().isNull());
}

} // namespace
} // namespace trevian

namespace trevian {
namespace {

// ---- Ribbon index ----

// The stretches as the ribbon drew them from the whole point list: one colour each, a segment
// coloured by the point it leads to, a change of colour sharing its point, gaps at NaNs.
std::vector<RibbonIndex::Run> RunsFromAllPoints(const std::vector<double>& values,
                                                const std::vector<QColor>& colours) {
    // The slow but plain reference for the index. For finite points coloured red, red, green it
    // gives a red run over points 0 to 1 and a green one over 1 to 2, with point 1 in both.
    std::vector<RibbonIndex::Run> runs;
    const int count = static_cast<int>(values.size());
    const auto finite = [&](int i) { return std::isfinite(values[static_cast<std::size_t>(i)]); };
    int i = 0;
    while (i < count) {
        if (!finite(i)) {
            ++i;
            continue;
        }
        // A point with a finite successor starts a run in the successor's colour; a lone point has
        // no segment and keeps its own.
        const bool joined = i + 1 < count && finite(i + 1);
        RibbonIndex::Run run{i, i, colours[static_cast<std::size_t>(joined ? i + 1 : i)]};
        while (run.last + 1 < count && finite(run.last + 1) &&
               colours[static_cast<std::size_t>(run.last + 1)] == run.colour) {
            ++run.last;
        }
        runs.push_back(run);
        // Goes back to the shared point after a change of colour and otherwise steps past the run.
        // It cannot stall: a joined run takes its colour from the next point, so it reaches at
        // least one point beyond its start.
        i = run.last + 1 < count && finite(run.last + 1) ? run.last : run.last + 1;
    }
    return runs;
}

struct PointPattern {
    // Also becomes the test's name suffix, so it has to be unique and made of characters
    // GoogleTest accepts there.
    const char* name;
    int count;
    std::function<double(int)> value;
    std::function<QColor(int)> colour;
};

void PrintTo(const PointPattern& pattern, std::ostream* out) {
    *out << pattern.name;
}

class RibbonIndexCases : public testing::TestWithParam<PointPattern> {};

// After every added point, as a paint between two points would see it.
TEST_P(RibbonIndexCases, RunsAndExtentsMatchTheWholePointList) {
    const PointPattern& pattern = GetParam();
    TChart chart;
    TLineSeries& series = *chart.AddSeries(QStringLiteral("фактическая"), kRed);
    std::vector<double> values;
    std::vector<QColor> colours;
    // A fixed seed makes each run probe the same ranges, so a failure can be repeated. The
    // arithmetic is unsigned because it is meant to wrap.
    std::uint32_t random = 12345;
    const auto next = [&random](int below) {
        random = random * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so eight are dropped. The
        // argument must be above zero.
        return static_cast<int>((random >> 8) % static_cast<std::uint32_t>(below));
    };
    for (int i = 0; i < pattern.count; ++i) {
        values.push_back(pattern.value(i));
        colours.push_back(pattern.colour(i));
        series.Add(values.back(), QString(), colours.back());
        const auto& runs = series.Ribbon().Runs();
        const auto expected = RunsFromAllPoints(values, colours);
        // Fatal, because the loop below indexes both lists by the size of one.
        ASSERT_EQ(runs.size(), expected.size()) << "after point " << i;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            ASSERT_EQ(runs[r].first, expected[r].first) << "after point " << i << ", run " << r;
            ASSERT_EQ(runs[r].last, expected[r].last) << "after point " << i << ", run " << r;
            ASSERT_EQ(runs[r].colour, expected[r].colour) << "after point " << i << ", run " << r;
        }
        // Leading gaps leave no runs, and drawing one from none would take a remainder by zero.
        for (int probe = 0; probe < 8 && !runs.empty(); ++probe) {
            const RibbonIndex::Run& run =
                runs[static_cast<std::size_t>(next(static_cast<int>(runs.size())))];
            // Both ends are drawn from inside one run. For a run over 10 to 19, first may be 10 to
            // 19 and last goes from first to 19. The range therefore holds finite values only,
            // which minmax_element needs, since comparisons with NaN would upset its order.
            const int first = run.first + next(run.last - run.first + 1);
            const int last = first + next(run.last - first + 1);
            // The end of the iterator range is exclusive, so one is added to take in the last
            // point, which Extent counts as inside.
            const auto [low, high] =
                std::minmax_element(values.begin() + first, values.begin() + last + 1);
            const auto extent = series.Ribbon().Extent(series.Values(), first, last);
            // Exact equality is right here: an extent is one of the stored values and not the
            // result of arithmetic.
            ASSERT_EQ(extent.first, *low) << first << ".." << last << " after point " << i;
            ASSERT_EQ(extent.second, *high) << first << ".." << last << " after point " << i;
        }
    }
}

double Wave(int i) {
    // The sine gives a slow swell and the remainder a jitter of 0 to 12, so the values stay
    // between 60 and 152 and extremes turn up anywhere in a range.
    return 100 + 40 * std::sin(i * 0.37) + (i * 7919) % 13;
}
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each pattern strains a different rule. Alternating colours make a run of every pair of
// neighbours, 199 for 200 points. After a gap, point 5 is green and point 6 red: while 5 is the
// last point it is a green run of its own, but once 6 arrives the run turns red from 5 on. The
// index must therefore be able to change its newest run, not just lengthen it.
INSTANTIATE_TEST_SUITE_P(
    Patterns, RibbonIndexCases,
    testing::Values(
        PointPattern{"OneColour", 700, Wave, [](int) { return kRed; }},
        PointPattern{"ColourChangesEveryFewPoints", 300, Wave,
                     [](int i) { return (i / 3) % 2 ? kGreen : kRed; }},
        PointPattern{"ColourAlternatesAtEveryPoint", 200, Wave,
                     [](int i) { return i % 2 ? kGreen : kRed; }},
        PointPattern{"GapsOfNaN", 300, [](int i) { return i % 17 < 3 ? kNaN : Wave(i); },
                     [](int) { return kRed; }},
        PointPattern{"LonePointsBetweenGaps", 200, [](int i) { return i % 2 ? kNaN : Wave(i); },
                     [](int i) { return i % 4 ? kGreen : kRed; }},
        PointPattern{"LeadingNaNsAndInfinities", 200,
                     [](int i) {
                         // There is no run at all until point 20. Later multiples of 29 are
                         // infinite and split the ribbon just as a NaN does.
                         return i < 20 ? kNaN
                                       : (i % 29 == 0 ? std::numeric_limits<double>::infinity()
                                                      : Wave(i));
                     },
                     [](int i) { return i % 50 < 25 ? kRed : kGreen; }},
        PointPattern{"ColourChangeAfterAGap", 150,
                     [](int i) { return i % 10 == 4 ? kNaN : Wave(i); },
                     [](int i) { return (i % 10 == 5) ? kGreen : kRed; }}),
    [](const testing::TestParamInfo<PointPattern>& info) { return std::string(info.param.name); });

} // namespace
} // namespace trevian
