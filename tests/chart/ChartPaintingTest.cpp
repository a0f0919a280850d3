/*
 * Renders charts off screen and counts the pixels whose colour passes a predicate. The fixture
 * fixes size, window colour and title, so that background pixels aren't taken for the colours
 * searched. Painted areas are checked against lower bounds instead of exact counts, which leaves
 * room for differences in fonts and edge smoothing. Where the place matters, ComputeChartLayout is
 * run on the same chart to find the rectangle to search.
 */
#include "chart/Chart.h"
#include "chart/ChartLayout.h"

#include "tests/chart/ChartExample.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>

namespace trevian {
namespace {

using namespace chart_testing;

// A null area, the default, stands for the whole image. QRect's right() and bottom() name the last
// pixel inside, hence the <= in both loops: left 0 and width 10 end at 9. A given area must lie
// within the image, as pixelColor needs valid coordinates.
int CountPixels(const QImage& image, const std::function<bool(QColor)>& match,
                QRect area = QRect()) {
    if (area.isNull()) {
        area = image.rect();
    }
    int count = 0;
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
        // The grey differs from white and from the wall and series colours; with a white window,
        // the transparent wall would be counted as a filled one.
        palette.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
        chart.setPalette(palette);
        chart.setTitle(kTitle);
    }
    // grab() paints the widget into a pixmap without it being shown, and each call reflects the
    // properties set up to then.
    QImage Render() { return chart.grab().toImage(); }
    TChart chart;
};

TEST_F(ChartRendering, PaintsBothSeriesInTheirColours) {
    AddExample(chart);
    const QImage image = Render();
    // Channel limits take in slightly blended shades too; pure kRed is (255, 0, 0) and kGreen is
    // (0, 128, 0), so each passes only its own test.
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
    // AddExample counts as the first run, so each series gets 4 * runs points: 4, 12, 160 and
    // 30000. The last is far more than the 609 pixel columns.
    for (const int runs : {1, 3, 40, 7500}) {
        SCOPED_TRACE(runs);
        // A new chart for each count keeps the points of one round out of the next.
        TChart local;
        local.resize(609, 281);
        local.setPalette(chart.palette());
        AddExample(local);
        for (int run = 1; run < runs; ++run) {
            for (int i = 0; i < 4; ++i) {
                local.Series(0)->Add(10 + 5 * (i % 2), QString::number(1999 + i), kRed);
                local.Series(1)->Add(12, QString::number(1999 + i), kGreen);
            }
        }
        const ChartLayout layout = ComputeChartLayout(local, QRectF(local.rect()), local.font());
        // toAlignedRect rounds outwards, and one more pixel on each side leaves room for smoothed
        // edges.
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
    // The segment from the second to the third point must already be blue, as it takes the colour
    // of its end; that leaves one red segment and two blue ones.
    series->Add(3, QStringLiteral("2001"), Qt::blue);
    series->Add(2, QStringLiteral("2002"), Qt::blue);
    const QImage image = Render();
    EXPECT_GT(CountPixels(image, [](QColor c) { return c.blue() > 200 && c.red() < 60; }), 200);
    EXPECT_GT(CountPixels(image, [](QColor c) { return c.red() > 200 && c.blue() < 60; }), 200);
}

TEST_F(ChartRendering, TransparentBackWallIsNotFilled) {
    const auto white = [](QColor c) { return c == QColor(Qt::white); };
    const ChartLayout layout = ComputeChartLayout(chart, QRectF(chart.rect()), chart.font());
    // Three pixels are cut from each side, so lines along the edges of the wall don't enter the
    // count.
    const QRect inside = layout.Back().toAlignedRect().adjusted(3, 3, -3, -3);

    chart.setBackWallTransparent(false);
    const int filled = CountPixels(Render(), white, inside);
    chart.setBackWallTransparent(true);
    const int clear = CountPixels(Render(), white, inside);

    EXPECT_GT(filled, inside.width() * inside.height() / 2);
    EXPECT_EQ(clear, 0);
}

TEST_F(ChartRendering, BackWallTakesItsColour) {
    // Compared exactly, which works because the wall is filled flat; no series is added, so
    // nothing covers it with a ribbon.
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
    // Leaves hardly any room for the title, axes and legend; painting must still finish and give
    // an image.
    chart.resize(12, 9);
    EXPECT_FALSE(Render().isNull());
}

} // namespace
} // namespace trevian
