#include "ChartRibbon.h"

#include "Chart.h"
#include "ChartLayout.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace trevian {

namespace {

// Closer than this the points share pixel columns, and the band is drawn from per-column
// extents instead of one face per segment: the look is the same and the cost stops growing
// with the number of points.
constexpr double kDenseSpacing = 2.0;
// Closer than this the folds at the points would merge into a smear; only the ends get one.
constexpr double kFoldSpacing = 4.0;
constexpr int kShadeFactor = 135;
constexpr int kEdgeFactor = 170;

// One stretch of finite values drawn in one colour, first to last point inclusive.
struct Run {
    int first;
    int last;
    QColor colour;
};

class Ribbon {
public:
    Ribbon(QPainter& painter, const TLineSeries& series, const ChartLayout& layout,
           double frontDepth, double backDepth)
        : painter_(painter), series_(series), layout_(layout), frontDepth_(frontDepth),
          backDepth_(backDepth), front_(layout.Offset(frontDepth)),
          back_(layout.Offset(backDepth)) {
        const int count = series.Count();
        spacing_ = count > 1 ? std::abs(layout.XPixel(1) - layout.XPixel(0)) : kFoldSpacing;
    }

    void Paint(const Run& run) {
        if (spacing_ < kDenseSpacing) {
            PaintDense(run);
        } else {
            PaintSparse(run);
        }
    }

private:
    QPointF Point(int index) const {
        return {layout_.XPixel(index), layout_.YPixel(series_.YValue(index))};
    }

    QPen EdgePen(QColor colour) const {
        QPen pen(colour.darker(kEdgeFactor), 1.0);
        pen.setCosmetic(true);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }

    void AddFold(QPainterPath& edges, QPointF point) const {
        edges.moveTo(point + front_);
        edges.lineTo(point + back_);
    }

    // One parallelogram per segment. Separate convex fills stay cheap where a single path of
    // overlapping faces makes the rasterizer sort thousands of crossings per scan line.
    void PaintSparse(const Run& run) {
        const QBrush upper(run.colour);
        const QBrush lower(run.colour.darker(kShadeFactor));
        const QPointF depth = back_ - front_;
        QPolygonF frontEdge;
        QPolygonF backEdge;
        QPainterPath folds;
        painter_.setPen(Qt::NoPen);
        QPointF previous = Point(run.first);
        frontEdge << previous + front_;
        backEdge << previous + back_;
        AddFold(folds, previous);
        for (int i = run.first + 1; i <= run.last; ++i) {
            const QPointF point = Point(i);
            const QPointF along = point - previous;
            // The oblique view shows the underside of a segment that climbs more steeply than
            // the depth direction, the top side otherwise.
            const bool underside = along.x() * depth.y() - along.y() * depth.x() > 0;
            painter_.setBrush(underside ? lower : upper);
            const QPointF face[] = {previous + front_, point + front_, point + back_,
                                    previous + back_};
            painter_.drawConvexPolygon(face, 4);
            frontEdge << point + front_;
            backEdge << point + back_;
            if (spacing_ >= kFoldSpacing || i == run.last) {
                AddFold(folds, point);
            }
            previous = point;
        }
        painter_.setPen(EdgePen(run.colour));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPolyline(frontEdge);
        painter_.drawPolyline(backEdge);
        painter_.drawPath(folds);
    }

    struct Column {
        double x;
        double top;
        double bottom;
    };

    // The extent of the line within each pixel column; a segment counts in the columns of both
    // its ends, so the columns of a continuous line always overlap their neighbours.
    std::vector<Column> Columns(const Run& run) const {
        std::vector<Column> columns;
        double previousY = 0;
        for (int i = run.first; i <= run.last; ++i) {
            const QPointF point = Point(i);
            const double x = std::floor(point.x()) + 0.5;
            if (columns.empty() || x != columns.back().x) {
                const double from = columns.empty() ? point.y() : previousY;
                if (!columns.empty()) {
                    columns.back().top = std::min(columns.back().top, point.y());
                    columns.back().bottom = std::max(columns.back().bottom, point.y());
                }
                columns.push_back({x, std::min(from, point.y()), std::max(from, point.y())});
            } else {
                columns.back().top = std::min(columns.back().top, point.y());
                columns.back().bottom = std::max(columns.back().bottom, point.y());
            }
            previousY = point.y();
        }
        columns.front().x = layout_.XPixel(run.first);
        columns.back().x = layout_.XPixel(run.last);
        return columns;
    }

    // Moving along the depth keeps x + y, so in (x, x + y) every column's band is an upright
    // rectangle; their union is bounded above and below by sliding-window extremes, which makes
    // the whole band one polygon.
    void PaintDense(const Run& run) {
        const std::vector<Column> columns = Columns(run);
        QPolygonF upper;
        QPolygonF lower;
        const double start = columns.front().x + frontDepth_;
        const double end = columns.back().x + backDepth_;
        std::size_t windowFirst = 0;
        std::size_t windowEnd = 0;
        for (double x = start;; x = std::min(x + 1.0, end)) {
            while (windowEnd < columns.size() && columns[windowEnd].x + frontDepth_ <= x) {
                ++windowEnd;
            }
            while (windowFirst + 1 < windowEnd && columns[windowFirst].x + backDepth_ < x) {
                ++windowFirst;
            }
            double high = columns[windowFirst].x + columns[windowFirst].top;
            double low = columns[windowFirst].x + columns[windowFirst].bottom;
            for (std::size_t c = windowFirst + 1; c < windowEnd; ++c) {
                high = std::min(high, columns[c].x + columns[c].top);
                low = std::max(low, columns[c].x + columns[c].bottom);
            }
            upper << QPointF(x, high - x);
            lower << QPointF(x, low - x);
            if (x >= end) {
                break;
            }
        }
        std::reverse(lower.begin(), lower.end());
        painter_.setPen(EdgePen(run.colour));
        painter_.setBrush(run.colour);
        painter_.drawPolygon(upper + lower);
    }

    QPainter& painter_;
    const TLineSeries& series_;
    const ChartLayout& layout_;
    double frontDepth_;
    double backDepth_;
    QPointF front_;
    QPointF back_;
    double spacing_;
};

} // namespace

void PaintRibbon(QPainter& painter, const TLineSeries& series, const ChartLayout& layout,
                 double frontDepth, double backDepth) {
    Ribbon ribbon(painter, series, layout, frontDepth, backDepth);
    const int count = series.Count();
    const auto finite = [&series](int i) { return std::isfinite(series.YValue(i)); };
    int i = 0;
    while (i < count) {
        if (!finite(i)) {
            ++i;
            continue;
        }
        // A segment takes the colour of the point it leads to, as the points' colours were set.
        const bool joined = i + 1 < count && finite(i + 1);
        Run run{i, i, series.PointColour(joined ? i + 1 : i)};
        while (run.last + 1 < count && finite(run.last + 1) &&
               series.PointColour(run.last + 1) == run.colour) {
            ++run.last;
        }
        ribbon.Paint(run);
        // A change of colour starts the next stretch at the shared point, so the band stays whole.
        i = run.last + 1 < count && finite(run.last + 1) ? run.last : run.last + 1;
    }
}

} // namespace trevian
