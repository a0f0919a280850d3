#include "ChartLayout.h"

#include "Chart.h"

#include <QFontMetricsF>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace trevian {

namespace {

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

std::optional<std::pair<double, double>> ValueRange(const TChart& chart) {
    std::optional<std::pair<double, double>> range;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        if (const auto series = chart.Series(i)->ValueRange()) {
            range = range ? std::pair{std::min(range->first, series->first),
                                      std::max(range->second, series->second)}
                          : *series;
        }
    }
    return range;
}

// A little room above and below the data, so that a ribbon at the extreme value does not run
// along the edge of a wall; a range that starts at zero or above is not pushed below zero.
std::pair<double, double> Padded(std::pair<double, double> range) {
    const double pad = (range.second - range.first) * 0.02;
    const double low = range.first >= 0 ? std::max(range.first - pad, 0.0) : range.first - pad;
    return {low, range.second + pad};
}

int PointCount(const TChart& chart) {
    int count = 0;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        count = std::max(count, chart.Series(i)->Count());
    }
    return count;
}

const TLineSeries* LabelledSeries(const TChart& chart) {
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        if (chart.Series(i)->HasLabels()) {
            return chart.Series(i);
        }
    }
    return nullptr;
}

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
    const double rowWidth = std::min(swatch + m.gap * 2 + textWidth, bounds.width() * 0.35);
    const double rowHeight = m.line * 1.15;
    const double width = rowWidth + padding * 2;
    const double height = rowHeight * chart.SeriesCount() + padding * 2;
    layout.legend = QRectF(bounds.right() - m.margin - width, top, width, height);
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        layout.legendRows.emplace_back(layout.legend.left() + padding,
                                       layout.legend.top() + padding + rowHeight * i, rowWidth,
                                       rowHeight);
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
    if (label.box.right() > bounds.right()) {
        label.box.moveRight(bounds.right());
    }
    if (label.box.left() < bounds.left()) {
        label.box.moveLeft(bounds.left());
    }
    if (!layout.bottomTicks.empty() &&
        label.box.left() < layout.bottomTicks.back().label.box.right() + m.labelGap) {
        return;
    }
    layout.bottomTicks.push_back({x, std::move(label)});
}

void LayOutLabelledBottomAxis(ChartLayout& layout, const TLineSeries& series, const Metrics& m,
                              const QRectF& bounds) {
    const double pixelsPerPoint = layout.front.width() / (layout.xMaximum - layout.xMinimum);
    const double widest = m.text.horizontalAdvance(series.Label(series.LongestLabel()));
    const int stride = LabelStride(pixelsPerPoint, widest, m.labelGap);
    for (int i = 0; i < series.Count(); i += stride) {
        if (!series.Label(i).isEmpty()) {
            PushBottomLabel(layout, m, bounds, layout.XPixel(i), series.Label(i));
        }
        if (stride > series.Count() - i) {
            break;
        }
    }
}

void LayOutNumericBottomAxis(ChartLayout& layout, const Metrics& m, const QRectF& bounds,
                             const QLocale& locale) {
    const double widest = m.text.horizontalAdvance(FormatAxisValue(layout.xMaximum, locale));
    const int maxTicks = static_cast<int>(layout.front.width() / (widest + m.line)) + 1;
    const AxisScale scale = NiceScale(layout.xMinimum, layout.xMaximum, maxTicks, 1.0);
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
    return front.bottom() - (value - valueScale.minimum) / span * front.height();
}

double ChartLayout::SeriesFront(int index, int count) const {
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
    LayOutLegend(layout, chart, m, bounds, top + m.margin);

    // The plot's height fixes the depth and the value ticks; their label widths then fix where
    // the plot starts on the left.
    const double bottom = bounds.bottom() - m.margin - m.line - m.tick - m.gap;
    const double plotHeight = std::max(bottom - top, 2.0);
    layout.depth = std::round(plotHeight * 0.15);
    const double frontHeight = plotHeight - layout.depth;
    const auto range = ValueRange(chart);
    const int maxTicks = static_cast<int>(frontHeight / (m.line * 1.6)) + 1;
    const auto [low, high] = range ? Padded(*range) : std::pair{0.0, 1.0};
    layout.valueScale = NiceScale(low, high, maxTicks);
    double labelWidth = 0;
    for (const double value : layout.valueScale.ticks) {
        labelWidth = std::max(labelWidth, m.text.horizontalAdvance(FormatAxisValue(value, locale)));
    }
    const double left = bounds.left() + m.margin + labelWidth + m.gap + m.tick;
    const double right =
        (chart.SeriesCount() > 0 ? layout.legend.left() : bounds.right()) - m.margin - layout.depth;
    layout.front =
        QRectF(left, top + layout.depth, std::max(right - left, 2.0), std::max(frontHeight, 2.0));
    LayOutLeftAxis(layout, m, locale);

    const int points = PointCount(chart);
    if (points > 1) {
        layout.xMaximum = points - 1;
    } else {
        layout.xMinimum = points == 1 ? -1.0 : 0.0;
        layout.xMaximum = 1.0;
    }
    if (const TLineSeries* labelled = LabelledSeries(chart)) {
        LayOutLabelledBottomAxis(layout, *labelled, m, bounds);
    } else {
        LayOutNumericBottomAxis(layout, m, bounds, locale);
    }
    return layout;
}

} // namespace trevian
