/*
 * Draws one repaint of a chart from a finished layout, in paint order, since later strokes cover
 * earlier ones. Walls and grid go down first, then the ribbons from the farthest series to the
 * nearest, then axes, legend and title on top. All text boxes come from the layout, so it has to
 * be computed for the same chart and for the painter's font. The helpers share one painter and
 * leave their pen and brush behind, so each sets what it needs.
 */
#include "chart/ChartPainter.h"

#include "chart/Chart.h"
#include "chart/ChartLayout.h"
#include "chart/ChartRibbon.h"

#include <QPainter>
#include <QPalette>
#include <QPolygonF>

namespace trevian {

namespace {

const QColor kLeftWall(0xe6, 0xe6, 0xe6);
const QColor kFloor(0xd6, 0xd6, 0xd6);
const QColor kWallEdge(0x8c, 0x8c, 0x8c);
const QColor kGrid(0xc4, 0xc4, 0xc4);

// A cosmetic pen stays one pixel wide under any scaling of the painter.
QPen CosmeticPen(QColor colour) {
    QPen pen(colour, 1.0);
    pen.setCosmetic(true);
    return pen;
}

void PaintWalls(QPainter& painter, const TChart& chart, const ChartLayout& layout) {
    const QRectF front = layout.front;
    const QRectF back = layout.Back();
    const QPointF depth = layout.Offset(layout.depth);

    painter.setPen(CosmeticPen(kWallEdge));
    // Without a fill the back wall keeps its outline, and whatever was painted behind it shows
    // through.
    painter.setBrush(chart.backWallTransparent() ? QBrush(Qt::NoBrush)
                                                 : QBrush(chart.backWallColor()));
    painter.drawRect(back);
    painter.setBrush(kLeftWall);
    painter.drawPolygon(QPolygonF{front.topLeft(), front.topLeft() + depth,
                                  front.bottomLeft() + depth, front.bottomLeft()});
    painter.setBrush(kFloor);
    painter.drawPolygon(QPolygonF{front.bottomLeft(), front.bottomLeft() + depth,
                                  front.bottomRight() + depth, front.bottomRight()});

    // Grid lines run across the left wall and the floor onto the back wall, so a value can be
    // read off at any depth.
    painter.setPen(CosmeticPen(kGrid));
    for (const ChartTick& tick : layout.leftTicks) {
        // A tick on an edge would draw grid grey over the wall outline already there, and one
        // beyond it would leave the plot. Both are skipped here, though PaintAxes still marks
        // them.
        if (tick.position <= front.top() || tick.position >= front.bottom()) {
            continue;
        }
        const QPointF onFront(front.left(), tick.position);
        painter.drawLine(onFront, onFront + depth);
        // With a depth of 30, a tick at y 120 meets the back wall at y 90, so this stretch is
        // level.
        painter.drawLine(onFront + depth, QPointF(back.right(), tick.position - layout.depth));
    }
    for (const ChartTick& tick : layout.bottomTicks) {
        if (tick.position <= front.left() || tick.position >= front.right()) {
            continue;
        }
        const QPointF onFront(tick.position, front.bottom());
        painter.drawLine(onFront, onFront + depth);
        painter.drawLine(onFront + depth, QPointF(tick.position + layout.depth, back.top()));
    }
}

void PaintAxes(QPainter& painter, const ChartLayout& layout, const QPalette& palette) {
    const QRectF front = layout.front;
    // The mark length is the gap above the first bottom label less one pixel: a front face ending
    // at 200 and a label box starting at 206 give 5. The left marks use the same length, which is
    // 3 when there are no bottom ticks.
    const double tick = layout.bottomTicks.empty()
                            ? 3.0
                            : layout.bottomTicks.front().label.box.top() - front.bottom() - 1.0;
    painter.setPen(CosmeticPen(palette.color(QPalette::WindowText)));
    painter.drawLine(front.topLeft(), front.bottomLeft());
    painter.drawLine(front.bottomLeft(), front.bottomRight());
    for (const ChartTick& t : layout.leftTicks) {
        painter.drawLine(QPointF(front.left() - tick, t.position),
                         QPointF(front.left(), t.position));
        painter.drawText(t.label.box, Qt::AlignRight | Qt::AlignVCenter, t.label.text);
    }
    for (const ChartTick& t : layout.bottomTicks) {
        painter.drawLine(QPointF(t.position, front.bottom()),
                         QPointF(t.position, front.bottom() + tick));
        painter.drawText(t.label.box, Qt::AlignCenter, t.label.text);
    }
}

void PaintLegend(QPainter& painter, const TChart& chart, const ChartLayout& layout,
                 const QPalette& palette) {
    // Without series there is no box, and the caption is dropped with it.
    if (chart.SeriesCount() == 0) {
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Shadow).lighter(250));
    // The shadow goes first, so the box covers all but a two-pixel strip at its right and bottom.
    painter.drawRect(layout.legend.translated(2, 2));
    painter.setPen(CosmeticPen(kWallEdge));
    painter.setBrush(palette.color(QPalette::Base));
    painter.drawRect(layout.legend);

    for (int i = 0; i < chart.SeriesCount(); ++i) {
        const TLineSeries& series = *chart.Series(i);
        // The layout must hold at least one row per series, in series order.
        const QRectF row = layout.legendRows[static_cast<std::size_t>(i)];
        // Widths follow the row height: at 20 pixels the swatch is 28 wide and the text starts 34
        // from the row's left.
        const double swatchWidth = row.height() * 1.4;
        const QRectF swatch(row.left(), row.center().y() - 2.0, swatchWidth, 4.0);
        painter.setPen(CosmeticPen(series.SeriesColour().darker(170)));
        painter.setBrush(series.SeriesColour());
        painter.drawRect(swatch);
        painter.setPen(palette.color(QPalette::Text));
        const QRectF text = row.adjusted(swatchWidth + row.height() * 0.3, 0, 0, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(series.Title(), Qt::ElideRight,
                                                          static_cast<int>(text.width())));
    }
    if (!layout.legendCaption.text.isEmpty()) {
        painter.setPen(palette.color(QPalette::Text));
        painter.drawText(layout.legendCaption.box, Qt::AlignLeft | Qt::AlignVCenter,
                         layout.legendCaption.text);
    }
}

} // namespace

void PaintChart(QPainter& painter, const TChart& chart, const ChartLayout& layout,
                const QPalette& palette) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintWalls(painter, chart, layout);

    // Only the ribbons are smoothed; the hint goes off again before the axes and legend, so their
    // straight lines stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Painted back to front: the first series stands nearest the viewer.
    for (int i = chart.SeriesCount() - 1; i >= 0; --i) {
        PaintRibbon(painter, *chart.Series(i), layout, layout.SeriesFront(i, chart.SeriesCount()),
                    layout.SeriesBack(i, chart.SeriesCount()));
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintAxes(painter, layout, palette);
    PaintLegend(painter, chart, layout, palette);

    if (!layout.title.text.isEmpty()) {
        // The title font is derived from the painter's current one, which is put back afterwards;
        // pen, brush and render hint stay as last set.
        const QFont font = painter.font();
        painter.setFont(ChartTitleFont(font));
        painter.setPen(palette.color(QPalette::WindowText));
        painter.drawText(layout.title.box, Qt::AlignCenter, layout.title.text);
        painter.setFont(font);
    }
}

} // namespace trevian
