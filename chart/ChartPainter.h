/*
 * Declares the one call that paints a chart from its computed layout.
 */
#pragma once

class QPainter;
class QPalette;

namespace trevian {

class TChart;
struct ChartLayout;

void PaintChart(QPainter& painter, const TChart& chart, const ChartLayout& layout,
                const QPalette& palette);

} // namespace trevian
