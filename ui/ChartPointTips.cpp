#include "ChartPointTips.h"

#include <QHelpEvent>
#include <QLineF>
#include <QToolTip>

#include <cmath>

#include "Chart.h"
#include "ChartLayout.h"
#include "ToolTips.h"

namespace trevian {

namespace {

constexpr double Reach = 6.0;

// The distance from p to the segment from a to b.
double Distance(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double length = QPointF::dotProduct(ab, ab);
    const double t =
        length > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

} // namespace

std::optional<int> ChartPointAt(const TChart& chart, QPoint position) {
    const ChartLayout layout = ComputeChartLayout(chart, QRectF(chart.rect()), chart.font());
    std::optional<int> nearest;
    double best = Reach;
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        const TLineSeries& series = *chart.Series(s);
        const QPointF front = layout.Offset(layout.SeriesFront(s, chart.SeriesCount()));
        const QPointF back = layout.Offset(layout.SeriesBack(s, chart.SeriesCount()));
        for (int i = 0; i < series.Count(); ++i) {
            if (!std::isfinite(series.YValue(i))) {
                continue;
            }
            const QPointF point(layout.XPixel(series.XValue(i)), layout.YPixel(series.YValue(i)));
            const double distance = Distance(QPointF(position), point + front, point + back);
            if (distance <= best) {
                best = distance;
                nearest = i;
            }
        }
    }
    return nearest;
}

ChartPointTips::ChartPointTips(TChart& chart, Describe describe)
    : QObject(&chart), chart_(chart), describe_(std::move(describe)) {
    chart.installEventFilter(this);
}

bool ChartPointTips::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &chart_ || event->type() != QEvent::ToolTip) {
        return false;
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<int> point = ChartPointAt(chart_, help->pos());
    const QString text = point ? describe_(*point) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, &chart_, QRect(), kToolTipShowTimeMs);
    }
    return true;
}

} // namespace trevian
