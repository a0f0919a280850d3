/*
 * Checks what a line series and its chart store and report: numbering, labels and colours of
 * points, value range, order of series, description text and properties. Each test builds its own
 * chart, whose series are filled through the pointers that AddSeries returns. TChart is a widget,
 * so a Qt application object must exist before any of these tests run. One test also drives the
 * event loop, to see when adding points leads to a paint.
 */
#include "chart/Chart.h"
#include "chart/ChartLayout.h"

#include "tests/chart/ChartExample.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace trevian {
namespace {

using namespace chart_testing;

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
        // Add numbers points from 0 in the order they arrive; the year in the label has no effect
        // on x.
        EXPECT_EQ(series->XValue(i), i);
        EXPECT_EQ(series->YValue(i), values[i]);
        EXPECT_EQ(series->Label(i), labels[i]);
        EXPECT_EQ(series->PointColour(i), colours[i]);
    }
}

TEST(LineSeries, SecondBatchContinuesAlongTheAxis) {
    TChart chart;
    TLineSeries* series = chart.AddSeries(QStringLiteral("тенденция"), kGreen);
    for (int year = 1999; year <= 2002; ++year) {
        series->Add(year - 1989, QString::number(year), kGreen);
    }
    // The labels start again at 1999 while x goes on from 4. The values fall from 100 to 96, so
    // the range over both batches is 10, from the first, to 100, from the second.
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
    // With no finite value yet the range is an empty optional, so callers must check it before
    // use.
    EXPECT_FALSE(series->ValueRange().has_value());
    series->Add(5.0, QStringLiteral("2000"), kRed);
    series->Add(std::numeric_limits<double>::infinity(), QStringLiteral("2001"), kRed);
    series->Add(-3.0, QStringLiteral("2002"), kRed);

    // Points that are not finite still count, so -3.0, the fourth point added, has x 3.
    EXPECT_EQ(series->Count(), 4);
    EXPECT_EQ(series->XValue(3), 3.0);
    const auto range = series->ValueRange();
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, -3.0);
    EXPECT_EQ(range->second, 5.0);

    chart.resize(609, 281);
    const ChartLayout layout = ComputeChartLayout(chart, QRectF(chart.rect()), chart.font());
    EXPECT_LE(layout.valueScale.minimum, -3.0);
    EXPECT_GE(layout.valueScale.maximum, 5.0);
    // The finite values span 8, from -3 to 5. The limit of 20 leaves room for rounding the scale
    // outwards but fails if the infinite value gets into it.
    EXPECT_LE(layout.valueScale.maximum - layout.valueScale.minimum, 20.0);
    EXPECT_FALSE(chart.grab().isNull()); // the gaps are painted without tripping the sanitizers
}

TEST(LineSeries, ChartOwnsSeriesInOrder) {
    TChart chart;
    EXPECT_EQ(chart.SeriesCount(), 0);
    TLineSeries* first = chart.AddSeries(QStringLiteral("фактическая"), kRed);
    TLineSeries* second = chart.AddSeries(QStringLiteral("тенденция"), kGreen);
    ASSERT_EQ(chart.SeriesCount(), 2);
    // The pointer from the first AddSeries must still name the same series after the second one
    // was added; callers keep such pointers.
    EXPECT_EQ(chart.Series(0), first);
    EXPECT_EQ(chart.Series(1), second);
    EXPECT_EQ(second->SeriesColour(), kGreen);
}

// Counts the paint events on their way to the object it is installed on. The base class's filter
// lets each event through, so the widget still paints as usual.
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
    // Lets the paint caused by show() happen before the counter is installed; otherwise it would
    // be counted with the one under test.
    QCoreApplication::processEvents();
    PaintCounter counter;
    chart.installEventFilter(&counter);

    series->Add(1.0, QStringLiteral("1999"), kRed);
    series->Add(2.0, QStringLiteral("2000"), kRed);
    // No control has returned to the event loop since the two Add calls, so they may only have
    // asked for a repaint. The next processEvents delivers both requests merged into one paint.
    EXPECT_EQ(counter.paints, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

// The number of points in the first series and the full description, in UTF-8, that the chart must
// then give. The second series stays empty, so each text ends with its zero count.
struct DescriptionCase {
    int count;
    const char* expected;
};

void PrintTo(const DescriptionCase& c, std::ostream* out) {
    *out << c.count << " points";
}

class ChartDescription : public testing::TestWithParam<DescriptionCase> {};

TEST_P(ChartDescription, ListsSeriesWithRussianPointCounts) {
    TChart chart;
    TLineSeries* actual = chart.AddSeries(QStringLiteral("фактическая"), kRed);
    chart.AddSeries(QStringLiteral("тенденция"), kGreen);
    for (int i = 0; i < GetParam().count; ++i) {
        actual->Add(i, QString(), kRed);
    }
    EXPECT_EQ(chart.Description(), QString::fromUtf8(GetParam().expected));
}

// Russian picks the noun by the last digit: 1 takes точка, 2 to 4 take точки, the rest точек.
// Numbers ending in 11 to 14 are the exception and take точек, so 21 and 22 differ from 11 and 14,
// and 112 goes by its last two digits.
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

    // setProperty returns true only for a property the class declares and accepts the value for;
    // an unknown name would be kept as a dynamic property and give false. A renamed property
    // therefore fails here at run time, as the compiler doesn't check the string.
    ASSERT_TRUE(chart.setProperty("title", kTitle));
    ASSERT_TRUE(chart.setProperty("backWallColor", QColor(Qt::yellow)));
    ASSERT_TRUE(chart.setProperty("backWallTransparent", true));
    EXPECT_EQ(chart.title(), kTitle);
    // Setting the title also sets the accessible name, so screen readers announce the same text.
    EXPECT_EQ(chart.accessibleName(), kTitle);
    EXPECT_EQ(chart.backWallColor(), QColor(Qt::yellow));
    EXPECT_TRUE(chart.backWallTransparent());
}

} // namespace
} // namespace trevian
