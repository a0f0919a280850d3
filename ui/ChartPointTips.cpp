/*
 * Finds the chart point under the mouse by rebuilding the chart's layout and measuring pixel
 * distances, then passes that point to the callbacks. An event filter on the chart drives it: a
 * left press goes to the select callback, a tooltip request to the describe callback. Both use the
 * same hit test, so a click selects the point the tooltip describes.
 */
#include "ui/ChartPointTips.h"

#include <QHelpEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "chart/Chart.h"
#include "chart/ChartLayout.h"
#include "platform/ToolTips.h"

namespace trevian {

namespace {

constexpr double Reach = 6.0;

// The distance from p to the segment from a to b.
double Distance(QPointF p, QPointF a, QPointF b) {
    // The value named length is the squared length of ab, which is what the projection has to be
    // divided by. Clamping t keeps the foot on the segment: for a (0,0), b (10,0) and p (13,4), t
    // is 130/100, cut to 1, and the distance is 5 from b. When a and b coincide, t stays 0 and the
    // distance to a is returned.
    const QPointF ab = b - a;
    const double length = QPointF::dotProduct(ab, ab);
    const double t =
        length > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

} // namespace

std::optional<ChartPoint> ChartPointAt(const TChart& chart, QPoint position) {
    const ChartLayout layout = ComputeChartLayout(chart, QRectF(chart.rect()), chart.font());
    std::optional<ChartPoint> nearest;
    double best = Reach;
    // The selected run is drawn over the pale ones, so where they cross it is the one pointed at.
    const auto rank = [&chart](int part) { return chart.PartFaded(part) ? 1 : 0; };
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        const TLineSeries& series = *chart.Series(s);
        const QPointF front = layout.Offset(layout.SeriesFront(s, chart.SeriesCount()));
        const QPointF back = layout.Offset(layout.SeriesBack(s, chart.SeriesCount()));
        for (int p = 0; p < chart.PartCount(); ++p) {
            if (!chart.PartShown(p)) {
                continue;
            }
            const auto [first, last] = series.PartPoints(p);
            for (int i = first; i <= last; ++i) {
                if (!std::isfinite(series.YValue(i))) {
                    continue;
                }
                const QPointF point(layout.XPixel(series.XValue(i)),
                                    layout.YPixel(series.YValue(i)));
                const double distance = Distance(QPointF(position), point + front, point + back);
                // Rank comes before distance: an unfaded point 5 pixels away replaces a faded one
                // at 1 pixel, and best then grows to 5. With equal rank and distance the later
                // point wins.
                const bool better = !nearest || rank(p) < rank(nearest->part) ||
                                    (rank(p) == rank(nearest->part) && distance <= best);
                if (distance <= Reach && better) {
                    best = distance;
                    // The last field counts from the part's first point: index 7 in a part
                    // covering 5 to 9 gives 2.
                    nearest = ChartPoint{s, i, p, i - first};
                }
            }
        }
    }
    return nearest;
}

ChartPointTips::ChartPointTips(TChart& chart, Describe describe, Select select)
    : QObject(&chart), chart_(chart), describe_(std::move(describe)), select_(std::move(select)) {
    chart.installEventFilter(this);
}

bool ChartPointTips::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &chart_) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && select_) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            if (const std::optional<ChartPoint> point =
                    ChartPointAt(chart_, press->position().toPoint())) {
                select_(*point);
            }
        }
        // The press is only observed; returning false lets the chart handle it as well.
        return false;
    }
    if (event->type() != QEvent::ToolTip) {
        return false;
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<ChartPoint> point = ChartPointAt(chart_, help->pos());
    const QString text = point ? describe_(*point) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, &chart_, QRect(), kToolTipShowTimeMs);
    }
    // Tooltip requests end here even when there is no text, so the chart's own handler does not
    // see them.
    return true;
}

} // namespace trevian
