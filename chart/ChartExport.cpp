/*
 * Draws a chart away from its widget: onto any painter, or into an image, PNG bytes or a one-page
 * PDF. DrawChart is the path they share: it maps the chart's own rectangle onto the target, lays
 * the chart out in that rectangle, paints it and, for print, adds an edge line for each series.
 * The drawing under that transform therefore works in the chart's logical pixels. ChartImage and
 * ChartPdf prepare a device and its resolution before handing over to DrawChart; ChartPng encodes
 * what ChartImage returns.
 */
#include "chart/ChartExport.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <cmath>

#include "chart/Chart.h"
#include "chart/ChartLayout.h"
#include "chart/ChartPainter.h"

namespace trevian {

namespace {

constexpr qreal InchesPerMetre = 39.37007874015748;

// A point font is sized by the device's resolution before the painter's transform applies; on
// the chart's own scale its letters must be as large as on the screen, whatever the device.
QFont FontForDevice(const TChart& chart, const QPaintDevice& device) {
    QFont font = chart.font();
    // A font sized in pixels reports a point size of -1 and is left alone, since the transform
    // scales it anyway. A 9 pt font of a 96 dpi chart becomes 9 · 96 / 1200 = 0.72 pt on a 1200
    // dpi device, which is 12 units on either.
    if (font.pointSizeF() > 0 && device.logicalDpiY() > 0) {
        font.setPointSizeF(font.pointSizeF() * chart.logicalDpiY() / device.logicalDpiY());
    }
    return font;
}

QPen EdgePen(QColor colour, Qt::PenStyle style) {
    QPen pen(colour.darker(150), 1.6, style, Qt::RoundCap, Qt::RoundJoin);
    // Dash lengths count in pen widths: 5 and 3 make 8 and 4.8 pixels, of which the round caps
    // take 1.6 from the gap. A solid pen gets its own empty pattern back and stays solid.
    pen.setDashPattern(style == Qt::DashLine ? QList<qreal>{5, 3} : pen.dashPattern());
    return pen;
}

void DrawPrintEdges(QPainter& painter, const TChart& chart, const ChartLayout& layout) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        const TLineSeries& series = *chart.Series(s);
        const bool first = s == 0;
        const QPen pen = EdgePen(series.SeriesColour(), first ? Qt::SolidLine : Qt::DashLine);
        const QPointF offset = layout.Offset(layout.SeriesFront(s, chart.SeriesCount()));
        QPainterPath edge;
        bool drawing = false;
        int part = -1;
        for (int i = 0; i < series.Count(); ++i) {
            const double value = series.YValue(i);
            // A run's edge starts afresh: nothing joins it to the run before.
            if (series.PartOf(i) != part) {
                part = series.PartOf(i);
                drawing = false;
            }
            if (!std::isfinite(value) || !chart.PartShown(part)) {
                // Lifts the pen, so that the next drawable point begins with moveTo: the values 3,
                // NaN, 5, 6 give a line from 5 to 6 only.
                drawing = false;
                continue;
            }
            const QPointF point =
                QPointF(layout.XPixel(series.XValue(i)), layout.YPixel(value)) + offset;
            drawing ? edge.lineTo(point) : edge.moveTo(point);
            drawing = true;
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(edge);
        // The limit counts all points of the series, those of hidden parts too.
        if (first && series.Count() <= 120) {
            painter.setBrush(Qt::white);
            for (int i = 0; i < series.Count(); ++i) {
                if (std::isfinite(series.YValue(i)) && chart.PartShown(series.PartOf(i))) {
                    painter.drawEllipse(
                        QPointF(layout.XPixel(series.XValue(i)), layout.YPixel(series.YValue(i))) +
                            offset,
                        2.2, 2.2);
                }
            }
        }
        if (static_cast<std::size_t>(s) < layout.legendRows.size()) {
            const QRectF row = layout.legendRows[static_cast<std::size_t>(s)];
            const double y = row.center().y();
            painter.setBrush(Qt::white);
            painter.drawLine(QPointF(row.left(), y), QPointF(row.left() + row.height() * 1.4, y));
            if (first) {
                painter.drawEllipse(QPointF(row.left() + row.height() * 0.7, y), 2.2, 2.2);
            }
        }
    }
}

} // namespace

void DrawChart(QPainter& painter, const TChart& chart, const QRectF& target, ChartInk ink) {
    const QRectF bounds(QPointF(0, 0), QSizeF(chart.size()));
    painter.save();
    painter.translate(target.topLeft());
    // The two factors are independent, so a target of other proportions stretches the picture; the
    // chart's size must not be empty, as both divide by it.
    painter.scale(target.width() / bounds.width(), target.height() / bounds.height());
    painter.setClipRect(bounds, Qt::IntersectClip);
    painter.fillRect(bounds, chart.palette().window());
    // Laid out with the screen's measures, as the widget is.
    const ChartLayout layout = ComputeChartLayout(chart, bounds, chart.font());
    painter.setFont(FontForDevice(chart, *painter.device()));
    PaintChart(painter, chart, layout, chart.palette());
    if (ink == ChartInk::ForPrint) {
        DrawPrintEdges(painter, chart, layout);
    }
    painter.restore();
}

QImage ChartImage(const TChart& chart, qreal scale) {
    const QSize size = chart.size();
    QImage image(QSize(qRound(size.width() * scale), qRound(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // From here a painter on the image counts in logical pixels: a 400 × 300 chart at scale 2
    // fills 800 × 600 pixels through a target of 400 × 300.
    image.setDevicePixelRatio(scale);
    // The image's resolution is the chart's on the screen, times the scale, so that its fonts are
    // the screen's.
    image.setDotsPerMeterX(qRound(chart.logicalDpiX() * scale * InchesPerMetre));
    image.setDotsPerMeterY(qRound(chart.logicalDpiY() * scale * InchesPerMetre));
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawChart(painter, chart, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

QByteArray ChartPng(const TChart& chart, qreal scale) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ChartImage(chart, scale).save(&buffer, "PNG");
    return bytes;
}

QByteArray ChartPdf(const TChart& chart) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setCreator(QStringLiteral("Тревиан v 1.0"));
    pdf.setTitle(chart.title());
    // One page the size of the chart on a 96 dpi screen.
    const QSizeF points = QSizeF(chart.size()) * 72.0 / 96.0;
    // Must precede the painter, which opens the first page with this layout; a chart 800 pixels
    // wide gets a page 600 pt wide.
    pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait,
                                  QMarginsF(0, 0, 0, 0)));
    QPainter painter(&pdf);
    DrawChart(painter, chart, QRectF(QPointF(0, 0), QSizeF(pdf.width(), pdf.height())));
    // Ending the painter writes the closing part of the document; without it the bytes returned
    // would be an incomplete PDF.
    painter.end();
    return bytes;
}

} // namespace trevian
