#pragma once

class QPainter;

namespace trevian {

class TLineSeries;
struct ChartLayout;

// Draws the series as a band that recedes from `frontDepth` to `backDepth` pixels behind the
// front face of the plot, in one pass over the points.
void PaintRibbon(QPainter& painter, const TLineSeries& series, const ChartLayout& layout,
                 double frontDepth, double backDepth);

} // namespace trevian
