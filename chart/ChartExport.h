#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>

class QPainter;

namespace trevian {

class TChart;

enum class ChartInk {
    // Exactly as the screen shows it.
    AsShown,
    // As shown, with each series' front edge drawn in a line style of its own (solid with points,
    // dashed), so that the series tell apart in black and white.
    ForPrint,
};

// The chart at its on-screen layout, scaled onto `target` of any paint device (an image, SVG,
// PDF, a printer), by the painting code of the screen.
void DrawChart(QPainter& painter, const TChart& chart, const QRectF& target,
               ChartInk ink = ChartInk::AsShown);

// At `scale` times the chart's size in logical pixels (1 is the screen at 96 dpi, 2 and 3 for
// print); the image carries the scale as its device pixel ratio.
QImage ChartImage(const TChart& chart, qreal scale);
QByteArray ChartPng(const TChart& chart, qreal scale);
QByteArray ChartPdf(const TChart& chart);

} // namespace trevian
