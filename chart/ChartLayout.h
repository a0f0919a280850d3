#pragma once

#include "chart/ChartAxis.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace trevian {

class TChart;

struct ChartText {
    QRectF box;
    QString text;
};

struct ChartTick {
    double position = 0.0; // pixel coordinate along the axis
    ChartText label;
};

// Where everything of one repaint goes. The plot is a box: its front face is `front`, and the
// back wall is the same rectangle moved `depth` pixels to the right and up.
struct ChartLayout {
    ChartText title;
    QRectF front;
    double depth = 0.0;
    AxisScale valueScale;
    double xMinimum = 0.0;
    double xMaximum = 1.0;
    std::vector<ChartTick> leftTicks;
    std::vector<ChartTick> bottomTicks;
    QRectF legend;
    std::vector<QRectF> legendRows;
    // Under the series' rows: the run the legend speaks of, none when the box is empty.
    ChartText legendCaption;

    QRectF Back() const { return front.translated(depth, -depth); }
    QPointF Offset(double z) const { return {z, -z}; }
    double XPixel(double x) const;
    double YPixel(double value) const;
    // The depth band of series `index`, as offsets from the front face.
    double SeriesFront(int index, int count) const;
    double SeriesBack(int index, int count) const;
};

// The widget font two pixels larger, for the title: the same face, not bold.
QFont ChartTitleFont(const QFont& font);

ChartLayout ComputeChartLayout(const TChart& chart, const QRectF& bounds, const QFont& font);

} // namespace trevian
