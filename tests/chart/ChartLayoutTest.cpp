/*
 * Checks the geometry that ComputeChartLayout derives from a chart: axis ticks with their texts,
 * value scale, title, legend and plot box. The fixture holds a chart of known size; a test adds
 * series and points and then calls Layout() to measure the result. Nothing is painted here.
 * Expected positions come from the layout's own rectangles and scale, so they don't depend on the
 * width of a font.
 */
#include "chart/Chart.h"
#include "chart/ChartAxis.h"
#include "chart/ChartLayout.h"

#include "tests/chart/ChartExample.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace trevian {
namespace {

using namespace chart_testing;

// Reduces the ticks to their texts, so one comparison checks number, order and wording of the
// labels.
std::vector<QString> Texts(const std::vector<ChartTick>& ticks) {
    std::vector<QString> texts;
    for (const ChartTick& tick : ticks) {
        texts.push_back(tick.label.text);
    }
    return texts;
}

class ChartLayoutTest : public testing::Test {
protected:
    ChartLayoutTest() { chart.resize(609, 281); }
    // Computes afresh on each call, so a layout taken earlier doesn't show points added since.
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
    // Points are numbered from 0, so the four years lie at 0 to 3 and the outer two fall exactly
    // on the edges of the front, without a margin.
    EXPECT_DOUBLE_EQ(layout.bottomTicks.front().position, layout.front.left());
    EXPECT_DOUBLE_EQ(layout.bottomTicks.back().position, layout.front.right());
}

TEST_F(ChartLayoutTest, BottomAxisShowsPlainNumbersWithoutLabels) {
    TLineSeries* series = chart.AddSeries(QStringLiteral("s"), kRed);
    for (int i = 0; i < 4; ++i) {
        // The values are 0, 1, 4 and 9 while the point numbers are 0 to 3, so the expected texts
        // show that the axis takes the number and not the value.
        series->Add(i * i, QString(), kRed);
    }
    const std::vector<QString> numbers{"0", "1", "2", "3"};
    EXPECT_EQ(Texts(Layout().bottomTicks), numbers);
}

TEST_F(ChartLayoutTest, LabelsComeFromTheFirstSeriesThatHasThem) {
    TLineSeries* plain = chart.AddSeries(QStringLiteral("plain"), kRed);
    TLineSeries* labelled = chart.AddSeries(QStringLiteral("labelled"), kGreen);
    for (int i = 0; i < 3; ++i) {
        // The unlabelled series comes first; if it decided the axis, the texts would be 0, 1 and
        // 2.
        plain->Add(i, QString(), kRed);
        labelled->Add(i, QStringLiteral("Y%1").arg(i), kGreen);
    }
    const std::vector<QString> labels{"Y0", "Y1", "Y2"};
    EXPECT_EQ(Texts(Layout().bottomTicks), labels);
}

TEST_F(ChartLayoutTest, ManyLabelsAreThinnedAtARoundStrideAndNeverOverlap) {
    AddExample(chart);
    TLineSeries* actual = chart.Series(0);
    // 1000 rounds of 30 years on top of the four example points make 30004 points, far more than
    // the axis has room to label.
    for (int run = 0; run < 1000; ++run) {
        for (int year = 1999; year <= 2028; ++year) {
            actual->Add(year % 17, QString::number(year), kRed);
        }
    }
    const ChartLayout layout = Layout();
    // Stops the test before the first two ticks are indexed to measure the stride.
    ASSERT_GE(layout.bottomTicks.size(), 3u);
    EXPECT_LT(layout.bottomTicks.size(), 40u);
    // Turns the pixel distance of the first two ticks back into a number of points. The front
    // spans Count() - 1 = 30003 steps, so 30 pixels on a front 450 wide would give 30 / 450 *
    // 30003 = 2000.2, rounded to 2000.
    const int stride = static_cast<int>(
        std::lround((layout.bottomTicks[1].position - layout.bottomTicks[0].position) /
                    layout.front.width() * (actual->Count() - 1)));
    const std::string strideText = std::to_string(stride);
    // Accepts 1, 2 or 5 followed by nothing but zeros. The search begins at index 1, so 2500 fails
    // at its 5, while a single digit has nothing left to search and is judged by its first
    // character alone.
    EXPECT_TRUE(strideText.find_first_not_of('0', 1) == std::string::npos &&
                (strideText[0] == '1' || strideText[0] == '2' || strideText[0] == '5'))
        << stride;
    for (std::size_t i = 1; i < layout.bottomTicks.size(); ++i) {
        EXPECT_LT(layout.bottomTicks[i - 1].label.box.right(),
                  layout.bottomTicks[i].label.box.left());
        // Ticks start at point 0, so tick 3 at a stride of 2000 must carry the label of point
        // 6000.
        const int index = static_cast<int>(i) * stride;
        EXPECT_EQ(layout.bottomTicks[i].label.text, actual->Label(index));
    }
}

// The stride is judged by the label with the most characters; a wider one with fewer must
// still not run into its neighbour. The first label is a wide one, so that one is shown whatever
// stride the face's widths give.
TEST_F(ChartLayoutTest, WideShortLabelsDoNotOverlapEither) {
    TLineSeries* series = chart.AddSeries(QStringLiteral("s"), kRed);
    for (int i = 0; i < 400; ++i) {
        series->Add(i % 7, i % 3 == 1 ? QStringLiteral("iiiiiiii") : QStringLiteral("WWWWWWW"),
                    kRed);
    }
    const ChartLayout layout = Layout();
    ASSERT_GE(layout.bottomTicks.size(), 2u);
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
    // Gives the two series different lengths, 4 and 5, and a maximum that only the second one
    // holds, so a scale built from the first series alone would fail.
    chart.Series(1)->Add(1234.5, QStringLiteral("2003"), kGreen);
    const ChartLayout layout = Layout();
    EXPECT_LE(layout.valueScale.minimum, 10.0);
    EXPECT_GE(layout.valueScale.maximum, 1234.5);
    // Both lists are indexed together below, so their sizes must agree first.
    ASSERT_EQ(layout.leftTicks.size(), layout.valueScale.ticks.size());
    for (std::size_t i = 0; i < layout.leftTicks.size(); ++i) {
        EXPECT_EQ(layout.leftTicks[i].label.text,
                  FormatAxisValue(layout.valueScale.ticks[i], QLocale()));
        EXPECT_DOUBLE_EQ(layout.leftTicks[i].position, layout.YPixel(layout.valueScale.ticks[i]));
    }
    // Pixel y grows downwards, so the lowest tick lies on the bottom edge and the highest on the
    // top one.
    EXPECT_DOUBLE_EQ(layout.leftTicks.front().position, layout.front.bottom());
    EXPECT_DOUBLE_EQ(layout.leftTicks.back().position, layout.front.top());
}

TEST_F(ChartLayoutTest, LeftAxisUsesTheDefaultLocale) {
    TLineSeries* series = chart.AddSeries(QStringLiteral("s"), kRed);
    // A span of 1 above a thousand needs both a group separator and decimals in the tick texts.
    series->Add(1200.5, QString(), kRed);
    series->Add(1201.5, QString(), kRed);
    // Captures the default locale in force now, so it must be built before setDefault. The default
    // goes back right after the layout and ahead of the ASSERT, which leaves the test on failure
    // and would otherwise pass the Russian locale on to later tests.
    const QLocale saved;
    const QLocale russian(QStringLiteral("ru_RU"));
    QLocale::setDefault(russian);
    const ChartLayout layout = Layout();
    QLocale::setDefault(saved);
    ASSERT_FALSE(layout.leftTicks.empty());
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
    chart.AddSeries(QStringLiteral("фактическая"), kRed);
    chart.AddSeries(QStringLiteral("тенденция"), kGreen);
    const ChartLayout layout = Layout();
    EXPECT_EQ(layout.title.text, kTitle);
    EXPECT_GE(layout.leftTicks.size(), 2u);
    EXPECT_GE(layout.bottomTicks.size(), 2u);
    EXPECT_EQ(layout.legendRows.size(), 2u);
    EXPECT_GT(layout.depth, 0.0);
    EXPECT_TRUE(QRectF(chart.rect()).contains(layout.legend));
    // The box is bounded by its back and front faces together, so their union is what must fit the
    // widget and end left of the legend.
    EXPECT_TRUE(QRectF(chart.rect()).contains(layout.Back().united(layout.front)));
    EXPECT_LT(layout.Back().united(layout.front).right(), layout.legend.left());
}

TEST_F(ChartLayoutTest, SingleAndEqualPointsGetAnOpenAxis) {
    TLineSeries* series = chart.AddSeries(QStringLiteral("s"), kRed);
    series->Add(13.0, QStringLiteral("1999"), kRed);
    ChartLayout layout = Layout();
    // A single value has no span of its own, so the scale must open on both sides of 13.
    EXPECT_LT(layout.valueScale.minimum, 13.0);
    EXPECT_GT(layout.valueScale.maximum, 13.0);
    ASSERT_EQ(layout.bottomTicks.size(), 1u);
    // One point gives no x span either, and it is placed in the middle.
    EXPECT_DOUBLE_EQ(layout.bottomTicks[0].position, layout.front.center().x());
    // Two points now span the x axis, but their equal values still leave the value axis without a
    // span.
    series->Add(13.0, QStringLiteral("2000"), kRed);
    layout = Layout();
    EXPECT_LT(layout.valueScale.minimum, 13.0);
    EXPECT_GT(layout.valueScale.maximum, 13.0);
}

} // namespace
} // namespace trevian
