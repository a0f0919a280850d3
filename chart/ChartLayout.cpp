/*
 * Works out where everything in a chart goes, without painting: title, legend, the plot's front
 * rectangle and depth, the value scale, the x range and the labels of both axes.
 * ComputeChartLayout fills one ChartLayout step by step, and the helpers read what earlier steps
 * stored there. XPixel needs the front rectangle and the x range, YPixel the front rectangle and
 * the value scale, so an axis can be laid out only after those are set. Distances come from the
 * font's line height, and only the parts the chart shows count towards the ranges when it has
 * several.
 */
#include "chart/ChartLayout.h"

#include "chart/Chart.h"

#include <QFontMetricsF>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace trevian {

namespace {

// Members are initialised in the order they are declared, so text must stay before line, and line
// before the distances taken from it. A line height of 16 gives a margin of 8, a tick of 4.8 and a
// gap of 4.
struct Metrics {
    explicit Metrics(const QFont& font)
        : text(font), title(ChartTitleFont(font)), line(text.height()), margin(line * 0.5),
          tick(line * 0.3), gap(line * 0.25), labelGap(line * 0.6) {}

    QFontMetricsF text;
    QFontMetricsF title;
    double line;
    double margin;
    double tick;
    double gap;
    double labelGap; // between neighbouring bottom labels
};

std::optional<std::pair<double, double>> Joined(std::optional<std::pair<double, double>> a,
                                                std::optional<std::pair<double, double>> b) {
    // An empty range adds nothing: the other one is returned, which is empty as well when neither
    // has values.
    if (!a || !b) {
        return a ? a : b;
    }
    return std::pair{std::min(a->first, b->first), std::max(a->second, b->second)};
}

// Of the parts drawn only.
std::optional<std::pair<double, double>> ValueRange(const TChart& chart) {
    std::optional<std::pair<double, double>> range;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        const TLineSeries& series = *chart.Series(i);
        // With a single part the range of the whole series is the range of that part, so no part
        // needs looking up.
        if (chart.PartCount() == 1) {
            range = Joined(range, series.ValueRange());
            continue;
        }
        for (int p = 0; p < chart.PartCount(); ++p) {
            if (chart.PartShown(p)) {
                range = Joined(range, series.ValueRange(p));
            }
        }
    }
    return range;
}

// A little room above and below the data, so that a ribbon at the extreme value does not run
// along the edge of a wall; a range that starts at zero or above is not pushed below zero.
std::pair<double, double> Padded(std::pair<double, double> range) {
    // The room is 2% of the span: -10 to 40 becomes -11 to 41, while 0 to 50 becomes 0 to 51. A
    // range of one value gets none here and is widened by NiceScale.
    const double pad = (range.second - range.first) * 0.02;
    const double low = range.first >= 0 ? std::max(range.first - pad, 0.0) : range.first - pad;
    return {low, range.second + pad};
}

// The x of every point drawn, with its label: the first label met at an x stands for it.
struct XAxisPoints {
    // Keyed by the exact double, so a later lookup finds a label only at precisely the x of its
    // point.
    std::map<double, QString> labels;
    std::optional<std::pair<double, double>> range;
    bool hasLabels = false;
    QString longest;
};

XAxisPoints ShownXs(const TChart& chart) {
    XAxisPoints points;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        const TLineSeries& series = *chart.Series(i);
        for (int p = 0; p < chart.PartCount(); ++p) {
            if (!chart.PartShown(p)) {
                continue;
            }
            const auto [first, last] = series.PartPoints(p);
            for (int k = first; k <= last; ++k) {
                const double x = series.XValue(k);
                // Taken before the label is looked at and whatever the value is, so points without
                // a label or a finite value still widen the axis.
                points.range = Joined(points.range, std::pair{x, x});
                const QString& label = series.Label(k);
                if (label.isEmpty()) {
                    continue;
                }
                points.hasLabels = true;
                points.labels.try_emplace(x, label);
                // Longest in characters, not in pixels; only this one text is measured later to
                // space the labels.
                if (label.size() > points.longest.size()) {
                    points.longest = label;
                }
            }
        }
    }
    return points;
}

// The anchor is the vertical middle of the box. Horizontally it is the centre, or the right edge
// with AlignRight.
ChartText MakeText(const Metrics& m, QString text, QPointF anchor, Qt::Alignment alignment) {
    const double width = m.text.horizontalAdvance(text);
    double left = anchor.x() - width / 2;
    if (alignment & Qt::AlignRight) {
        left = anchor.x() - width;
    }
    return {QRectF(left, anchor.y() - m.line / 2, width, m.line), std::move(text)};
}

void LayOutLegend(ChartLayout& layout, const TChart& chart, const Metrics& m, const QRectF& bounds,
                  double top) {
    if (chart.SeriesCount() == 0) {
        layout.legend = QRectF(bounds.right(), top, 0, 0);
        return;
    }
    double textWidth = 0;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        textWidth = std::max(textWidth, m.text.horizontalAdvance(chart.Series(i)->Title()));
    }
    const double swatch = m.line * 1.6;
    const double padding = m.line * 0.4;
    const QString caption = chart.LegendCaption();
    const double captionWidth = caption.isEmpty() ? 0.0 : m.text.horizontalAdvance(caption);
    // A row is as wide as its widest content but at most 35% of the widget: 140 pixels of 400. The
    // caption is shortened to fit further down.
    const double rowWidth =
        std::min(std::max(swatch + m.gap * 2 + textWidth, captionWidth), bounds.width() * 0.35);
    const double rowHeight = m.line * 1.15;
    const int rows = chart.SeriesCount() + (caption.isEmpty() ? 0 : 1);
    const double width = rowWidth + padding * 2;
    const double height = rowHeight * rows + padding * 2;
    layout.legend = QRectF(bounds.right() - m.margin - width, top, width, height);
    // Row i belongs to series i, which DrawPrintEdges relies on; the caption goes below them into
    // a field of its own, so it never shifts the index.
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        layout.legendRows.emplace_back(layout.legend.left() + padding,
                                       layout.legend.top() + padding + rowHeight * i, rowWidth,
                                       rowHeight);
    }
    if (!caption.isEmpty()) {
        layout.legendCaption = {
            QRectF(layout.legend.left() + padding,
                   layout.legend.top() + padding + rowHeight * chart.SeriesCount(), rowWidth,
                   rowHeight),
            m.text.elidedText(caption, Qt::ElideRight, rowWidth)};
    }
}

void LayOutLeftAxis(ChartLayout& layout, const Metrics& m, const QLocale& locale) {
    const double right = layout.front.left() - m.tick - m.gap;
    for (const double value : layout.valueScale.ticks) {
        const double y = layout.YPixel(value);
        layout.leftTicks.push_back(
            {y, MakeText(m, FormatAxisValue(value, locale), {right, y}, Qt::AlignRight)});
    }
}

// Keeps a label only if it clears the one before it and fits inside the widget.
void PushBottomLabel(ChartLayout& layout, const Metrics& m, const QRectF& bounds, double x,
                     QString text) {
    ChartText label =
        MakeText(m, std::move(text), {x, layout.front.bottom() + m.tick + m.gap + m.line / 2}, {});
    // The left edge is corrected last, so a label wider than the widget keeps its beginning
    // visible.
    if (label.box.right() > bounds.right()) {
        label.box.moveRight(bounds.right());
    }
    if (label.box.left() < bounds.left()) {
        label.box.moveLeft(bounds.left());
    }
    // Compares with the last label kept only, so callers must push from left to right. A label
    // that does not clear it is dropped together with its tick.
    if (!layout.bottomTicks.empty() &&
        label.box.left() < layout.bottomTicks.back().label.box.right() + m.labelGap) {
        return;
    }
    layout.bottomTicks.push_back({x, std::move(label)});
}

// The points stand one x apart within a part, so every whole x from the first may get a label:
// that of a point there, or the x itself where the parts leave a gap.
void LayOutLabelledBottomAxis(ChartLayout& layout, const XAxisPoints& points, const Metrics& m,
                              const QRectF& bounds) {
    const double pixelsPerPoint = layout.front.width() / (layout.xMaximum - layout.xMinimum);
    const double widest = m.text.horizontalAdvance(points.longest);
    const int stride = LabelStride(pixelsPerPoint, widest, m.labelGap);
    const double first = points.range->first;
    // Both ends count: 2000 to 2004 makes 5, and a stride of 2 then visits 2000, 2002 and 2004.
    const double count = points.range->second - first + 1;
    for (double i = 0; i < count; i += stride) {
        const double x = first + i;
        const auto label = points.labels.find(x);
        if (label != points.labels.end()) {
            // Fills gaps between runs: with labels for 1999–2002 and 2005–2008, x = 2003 reads
            // "2003". A chart with labels at just one x gets no such numbers.
            PushBottomLabel(layout, m, bounds, layout.XPixel(x), label->second);
        } else if (points.labels.size() > 1 && x == std::floor(x)) {
            PushBottomLabel(layout, m, bounds, layout.XPixel(x),
                            QString::number(static_cast<qlonglong>(x)));
        }
        if (stride > count - i) {
            break;
        }
    }
}

void LayOutNumericBottomAxis(ChartLayout& layout, const Metrics& m, const QRectF& bounds,
                             const QLocale& locale) {
    const double widest = m.text.horizontalAdvance(FormatAxisValue(layout.xMaximum, locale));
    const int maxTicks = static_cast<int>(layout.front.width() / (widest + m.line)) + 1;
    // The minimum step of 1 keeps the ticks on whole numbers. For 0 to 7 and at most 5 ticks, step
    // 1 would need 8, so step 2 is taken: 0, 2, 4, 6, 8.
    const AxisScale scale = NiceScale(layout.xMinimum, layout.xMaximum, maxTicks, 1.0);
    // The axis grows to the outer ticks, here before XPixel is called, since XPixel reads these
    // two fields.
    layout.xMinimum = scale.minimum;
    layout.xMaximum = scale.maximum;
    for (const double x : scale.ticks) {
        PushBottomLabel(layout, m, bounds, layout.XPixel(x), FormatAxisValue(x, locale));
    }
}

} // namespace

QFont ChartTitleFont(const QFont& font) {
    // Larger rather than bold: the same face as the rest of the chart, no second font file.
    QFont title = font;
    // A font has its size either in pixels or in points, and the unused one reads -1, so the size
    // in use is the one to enlarge.
    if (font.pixelSize() > 0) {
        title.setPixelSize(font.pixelSize() + 2);
    } else {
        title.setPointSizeF(font.pointSizeF() + 1.5);
    }
    return title;
}

double ChartLayout::XPixel(double x) const {
    return front.left() + (x - xMinimum) / (xMaximum - xMinimum) * front.width();
}

double ChartLayout::YPixel(double value) const {
    const double span = valueScale.maximum - valueScale.minimum;
    // Pixels grow downwards, so the scale's minimum lies on the bottom edge: on a scale of 0 to 60
    // over 300 pixels, 15 lies 75 above it.
    return front.bottom() - (value - valueScale.minimum) / span * front.height();
}

double ChartLayout::SeriesFront(int index, int count) const {
    // The depth is cut into equal slices, the back of one being the front of the next: with a
    // depth of 30 and 3 series, series 1 runs from 10 to 20.
    return depth * index / std::max(count, 1);
}

double ChartLayout::SeriesBack(int index, int count) const {
    return depth * (index + 1) / std::max(count, 1);
}

ChartLayout ComputeChartLayout(const TChart& chart, const QRectF& bounds, const QFont& font) {
    const Metrics m(font);
    const QLocale locale;
    ChartLayout layout;

    double top = bounds.top() + m.margin;
    if (!chart.title().isEmpty()) {
        const QString title =
            m.title.elidedText(chart.title(), Qt::ElideRight, bounds.width() - 2 * m.margin);
        layout.title = {
            QRectF(bounds.left() + m.margin, top, bounds.width() - 2 * m.margin, m.title.height()),
            title};
        top += m.title.height() + m.margin;
    }
    // Comes before the plot, whose right side ends at the legend's left edge.
    LayOutLegend(layout, chart, m, bounds, top + m.margin);

    // The plot's height fixes the depth and the value ticks; their label widths then fix where
    // the plot starts on the left.
    const double bottom = bounds.bottom() - m.margin - m.line - m.tick - m.gap;
    const double plotHeight = std::max(bottom - top, 2.0);
    // The depth is taken out of the plot's height and, further down, its width: of 300 pixels 45
    // go to the depth and 255 to the front.
    layout.depth = std::round(plotHeight * 0.15);
    const double frontHeight = plotHeight - layout.depth;
    const auto range = ValueRange(chart);
    const int maxTicks = static_cast<int>(frontHeight / (m.line * 1.6)) + 1;
    // Without a finite value to show, the axis runs from 0 to 1.
    const auto [low, high] = range ? Padded(*range) : std::pair{0.0, 1.0};
    layout.valueScale = NiceScale(low, high, maxTicks);
    double labelWidth = 0;
    for (const double value : layout.valueScale.ticks) {
        labelWidth = std::max(labelWidth, m.text.horizontalAdvance(FormatAxisValue(value, locale)));
    }
    const double left = bounds.left() + m.margin + labelWidth + m.gap + m.tick;
    const double right =
        (chart.SeriesCount() > 0 ? layout.legend.left() : bounds.right()) - m.margin - layout.depth;
    // The lower limits of 2 keep the front from vanishing or turning inside out in a tiny widget.
    layout.front =
        QRectF(left, top + layout.depth, std::max(right - left, 2.0), std::max(frontHeight, 2.0));
    LayOutLeftAxis(layout, m, locale);

    const XAxisPoints points = ShownXs(chart);
    if (points.range && points.range->second > points.range->first) {
        layout.xMinimum = points.range->first;
        layout.xMaximum = points.range->second;
    } else if (points.range) {
        // A single x has no span to divide by in XPixel, so it gets 1 on either side: 2001 sits in
        // the middle of 2000 to 2002.
        layout.xMinimum = points.range->first - 1.0;
        layout.xMaximum = points.range->first + 1.0;
    } else {
        layout.xMinimum = 0.0;
        layout.xMaximum = 1.0;
    }
    // One labelled point among those drawn is enough for the labelled axis, which keeps the x
    // range as it is instead of rounding it out.
    if (points.hasLabels) {
        LayOutLabelledBottomAxis(layout, points, m, bounds);
    } else {
        LayOutNumericBottomAxis(layout, m, bounds, locale);
    }
    return layout;
}

} // namespace trevian
