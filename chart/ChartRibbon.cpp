#include "chart/ChartRibbon.h"

#include "chart/Chart.h"
#include "chart/ChartLayout.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <utility>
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

using Run = RibbonIndex::Run;

} // namespace

QColor FadedColour(QColor colour) {
    // Two thirds of the way to white: still the series' hue, plainly not the selected run.
    constexpr double kToWhite = 2.0 / 3.0;
    return QColor::fromRgbF(static_cast<float>(colour.redF() + (1 - colour.redF()) * kToWhite),
                            static_cast<float>(colour.greenF() + (1 - colour.greenF()) * kToWhite),
                            static_cast<float>(colour.blueF() + (1 - colour.blueF()) * kToWhite));
}

namespace {

class Ribbon {
public:
    Ribbon(QPainter& painter, const TLineSeries& series, const ChartLayout& layout,
           double frontDepth, double backDepth)
        : painter_(painter), series_(series), layout_(layout), frontDepth_(frontDepth),
          backDepth_(backDepth), front_(layout.Offset(frontDepth)),
          back_(layout.Offset(backDepth)) {
        const int count = series.Count();
        spacing_ = count > 1 ? std::abs(layout.front.width() / (layout.xMaximum - layout.xMinimum))
                             : kFoldSpacing;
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
        return {layout_.XPixel(series_.XValue(index)), layout_.YPixel(series_.YValue(index))};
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

    // The last point of the run from `first` on that falls in the same pixel column as `first`.
    // The column is found from the inverse of the x mapping, then settled with the mapping
    // itself, so each point lands exactly where its own x puts it.
    // A part's points stand one x apart, so an x gives back the index.
    int LastInColumn(int first, int last) const {
        const auto x = [this](int i) { return layout_.XPixel(series_.XValue(i)); };
        const double column = std::floor(x(first));
        const double span = layout_.xMaximum - layout_.xMinimum;
        const double next =
            layout_.xMinimum + (column + 1.0 - layout_.front.left()) / layout_.front.width() * span;
        const double index = std::ceil(next - series_.XValue(first)) - 1.0 + first;
        int end = static_cast<int>(
            std::clamp(index, static_cast<double>(first), static_cast<double>(last)));
        while (end > first && std::floor(x(end)) != column) {
            --end;
        }
        while (end < last && std::floor(x(end + 1)) == column) {
            ++end;
        }
        return end;
    }

    // The extent of the line within each pixel column; a segment counts in the columns of both
    // its ends, so the columns of a continuous line always overlap their neighbours.
    std::vector<Column> Columns(const Run& run) const {
        struct Span {
            int first;
            int last;
            double x;
        };
        std::vector<Span> spans;
        for (int i = run.first; i <= run.last;) {
            const int end = LastInColumn(i, run.last);
            spans.push_back({i, end, std::floor(layout_.XPixel(series_.XValue(i))) + 0.5});
            i = end + 1;
        }
        // The y mapping falls as the value rises, so the highest value gives the top pixel.
        std::vector<Column> columns;
        columns.reserve(spans.size());
        for (std::size_t c = 0; c < spans.size(); ++c) {
            // Named variables rather than a structured binding: the lambda captures them, which
            // clang 14 does not allow for a binding.
            const std::pair<double, double> extent =
                series_.Ribbon().Extent(series_.Values(), spans[c].first, spans[c].last);
            double low = extent.first;
            double high = extent.second;
            const auto include = [&low, &high](double value) {
                low = std::min(low, value);
                high = std::max(high, value);
            };
            if (c > 0) {
                include(series_.YValue(spans[c - 1].last));
            }
            if (c + 1 < spans.size()) {
                include(series_.YValue(spans[c + 1].first));
            }
            columns.push_back({spans[c].x, layout_.YPixel(high), layout_.YPixel(low)});
        }
        columns.front().x = layout_.XPixel(series_.XValue(run.first));
        columns.back().x = layout_.XPixel(series_.XValue(run.last));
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

void RibbonIndex::Added(const std::vector<double>& values, const std::vector<QColor>& colours,
                        bool startsPart) {
    const int count = static_cast<int>(values.size());
    if (startsPart) {
        // What came before is closed: the scan starts afresh at the new point.
        lastRunOpen_ = false;
        scanFrom_ = count - 1;
    }
    const auto finite = [&values](int i) {
        return std::isfinite(values[static_cast<std::size_t>(i)]);
    };
    const auto colour = [&colours](int i) { return colours[static_cast<std::size_t>(i)]; };

    // The run that reached the last point is scanned again from its end; one of a single point
    // took its colour from a point that had not come yet, so it is scanned again whole.
    int i = scanFrom_;
    int extendFrom = -1;
    if (lastRunOpen_) {
        const Run open = runs_.back();
        runs_.pop_back();
        i = open.first;
        extendFrom = open.last > open.first ? open.last : -1;
    }
    while (i < count) {
        if (!finite(i)) {
            ++i;
            continue;
        }
        // A segment takes the colour of the point it leads to, as the points' colours were set.
        const bool joined = i + 1 < count && finite(i + 1);
        Run run{i, std::max(i, extendFrom), colour(joined ? i + 1 : i)};
        extendFrom = -1;
        while (run.last + 1 < count && finite(run.last + 1) && colour(run.last + 1) == run.colour) {
            ++run.last;
        }
        runs_.push_back(run);
        // A change of colour starts the next stretch at the shared point, so the band stays whole.
        if (run.last + 1 < count && finite(run.last + 1)) {
            i = run.last;
        } else {
            i = run.last + 1;
        }
    }
    lastRunOpen_ = !runs_.empty() && runs_.back().last == count - 1;
    scanFrom_ = count;

    // Each block that the new point completes, from the smallest up.
    const int index = count - 1;
    for (std::size_t level = 0;; ++level) {
        const int size = 2 << level;
        if ((index + 1) % size != 0) {
            break;
        }
        if (blocks_.size() == level) {
            blocks_.emplace_back();
        }
        const int start = index + 1 - size;
        std::pair<double, double> extent;
        if (level == 0) {
            const double a = values[static_cast<std::size_t>(start)];
            const double b = values[static_cast<std::size_t>(start + 1)];
            extent = {std::min(a, b), std::max(a, b)};
        } else {
            const auto& halves = blocks_[level - 1];
            const auto& left = halves[static_cast<std::size_t>(start / (size / 2))];
            const auto& right = halves[static_cast<std::size_t>(start / (size / 2) + 1)];
            extent = {std::min(left.first, right.first), std::max(left.second, right.second)};
        }
        blocks_[level].push_back(extent);
    }
}

std::pair<double, double> RibbonIndex::Extent(const std::vector<double>& values, int first,
                                              int last) const {
    double low = values[static_cast<std::size_t>(first)];
    double high = low;
    int i = first + 1;
    while (i <= last) {
        // The largest aligned block that starts at i and ends within the range.
        std::size_t level = 0;
        while (level < blocks_.size() && i % (2 << level) == 0 && i + (2 << level) - 1 <= last) {
            ++level;
        }
        if (level == 0) {
            low = std::min(low, values[static_cast<std::size_t>(i)]);
            high = std::max(high, values[static_cast<std::size_t>(i)]);
            ++i;
        } else {
            const auto& block = blocks_[level - 1][static_cast<std::size_t>(i >> level)];
            low = std::min(low, block.first);
            high = std::max(high, block.second);
            i += 1 << level;
        }
    }
    return {low, high};
}

void PaintRibbon(QPainter& painter, const TLineSeries& series, const ChartLayout& layout,
                 double frontDepth, double backDepth) {
    Ribbon ribbon(painter, series, layout, frontDepth, backDepth);
    const TChart& chart = series.Chart();
    for (const Run& run : series.Ribbon().Runs()) {
        const int part = series.PartOf(run.first);
        if (!chart.PartShown(part)) {
            continue;
        }
        if (chart.PartFaded(part)) {
            ribbon.Paint({run.first, run.last, FadedColour(run.colour)});
        } else {
            ribbon.Paint(run);
        }
    }
}

} // namespace trevian
