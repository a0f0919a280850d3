/*
 * Keeps the points of a line chart, cut into consecutive parts, and works out which parts are
 * shown or faded, the legend's caption and the description for a screen reader. Each series holds
 * its points in parallel arrays together with the index where each part starts, while the chart
 * holds the parts' keys and titles and tells its series when a new part begins. Adding or clearing
 * points leads to SeriesChanged, which asks for a repaint and queues one description event.
 * Painting computes a fresh layout from the current state each time. Parts count from 0, and new
 * points go to the last one.
 */
#include "chart/Chart.h"

#include "chart/ChartAccessible.h"
#include "chart/ChartLayout.h"
#include "chart/ChartPainter.h"
#include "analysis/RussianPlural.h"

#include <QAccessible>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace trevian {

namespace {

QString PointsWord(int count) {
    static const QString one = QStringLiteral("точка"), few = QStringLiteral("точки"),
                         many = QStringLiteral("точек");
    return RussianPlural(count, one, few, many);
}

} // namespace

TLineSeries::TLineSeries(TChart& owner, QString title, QColor colour)
    : owner_(owner), title_(std::move(title)), colour_(colour) {}

// Places the point one unit after the last x: 0 for an empty series, 1991 after a point at 1990.
void TLineSeries::Add(double value, const QString& label, QColor colour) {
    AddAt(xs_.empty() ? 0.0 : xs_.back() + 1.0, value, label, colour);
}

void TLineSeries::AddAt(double x, double value, const QString& label, QColor colour) {
    // Has to be read before the arrays grow, while Count() is still the new point's index. With
    // starts {0, 5} it is true for point 5; point 0 is excluded because nothing precedes it.
    const bool startsPart = !values_.empty() && partStarts_.back() == Count();
    xs_.push_back(x);
    values_.push_back(value);
    labels_.push_back(label);
    colours_.push_back(colour);
    ribbon_.Added(values_, colours_, startsPart);
    // A value that is not finite keeps its place on the x axis but takes no part in the range.
    if (std::isfinite(value)) {
        minimum_ = hasFinite_ ? std::min(minimum_, value) : value;
        maximum_ = hasFinite_ ? std::max(maximum_, value) : value;
        hasFinite_ = true;
        // New points belong to the last part, so only its range can widen; an empty optional means
        // the part has no finite value yet.
        auto& part = partRanges_.back();
        part = part ? std::pair{std::min(part->first, value), std::max(part->second, value)}
                    : std::pair{value, value};
    }
    // Only a strictly longer label takes over, so among equals the earliest stays, and the index
    // remains -1 while all labels are empty.
    if (!label.isEmpty() &&
        (longestLabel_ < 0 ||
         label.size() > labels_[static_cast<std::size_t>(longestLabel_)].size())) {
        longestLabel_ = Count() - 1;
    }
    owner_.SeriesChanged();
}

void TLineSeries::Clear() {
    xs_.clear();
    values_.clear();
    labels_.clear();
    colours_.clear();
    // Its runs and blocks name points by their index; left behind they would name points gone.
    ribbon_ = RibbonIndex();
    minimum_ = 0.0;
    maximum_ = 0.0;
    hasFinite_ = false;
    longestLabel_ = -1;
    // One part starting at 0 is the empty state. The two vectors are never left empty, which AddAt
    // relies on when it calls back() on them.
    partStarts_.assign(1, 0);
    partRanges_.assign(1, std::nullopt);
    owner_.SeriesChanged();
}

// Opens the part with this index at the current end of the points. A series added when the chart
// already had parts knows of fewer than the chart; the resize fills the gap. With no points and
// part 3, the starts go from {0} to {0, 0, 0, 0}, so parts 0 to 2 are empty.
void TLineSeries::BeginPart(int part) {
    partStarts_.resize(static_cast<std::size_t>(part), Count());
    partRanges_.resize(static_cast<std::size_t>(part), std::nullopt);
    partStarts_.push_back(Count());
    partRanges_.emplace_back();
}

std::optional<std::pair<double, double>> TLineSeries::ValueRange() const {
    if (!hasFinite_) {
        return std::nullopt;
    }
    return std::pair{minimum_, maximum_};
}

std::optional<std::pair<double, double>> TLineSeries::ValueRange(int part) const {
    return part >= 0 && part < static_cast<int>(partRanges_.size())
               ? partRanges_[static_cast<std::size_t>(part)]
               : std::nullopt;
}

// Gives the first and last index, both inclusive. An empty part has last = first - 1, so loops run
// zero times and callers test first <= last. With starts {0, 5} and 8 points, part 0 is {0, 4} and
// part 1 is {5, 7}; an unknown part gives the empty pair {8, 7}.
std::pair<int, int> TLineSeries::PartPoints(int part) const {
    const int parts = static_cast<int>(partStarts_.size());
    if (part < 0 || part >= parts) {
        return {Count(), Count() - 1};
    }
    const int first = partStarts_[static_cast<std::size_t>(part)];
    const int end = part + 1 < parts ? partStarts_[static_cast<std::size_t>(part + 1)] : Count();
    return {first, end - 1};
}

// Finds the last part that starts at or before the index. With starts {0, 5, 5}, point 4 is in
// part 0 and point 5 in part 2: the empty part 1 shares the start and is skipped.
int TLineSeries::PartOf(int index) const {
    const auto after = std::upper_bound(partStarts_.begin(), partStarts_.end(), index);
    return static_cast<int>(after - partStarts_.begin()) - 1;
}

TChart::TChart(QWidget* parent) : QWidget(parent) {
    InstallChartAccessible();
}

TChart::~TChart() = default;

void TChart::setTitle(const QString& title) {
    title_ = title;
    setAccessibleName(title);
    update();
}

void TChart::setBackWallColor(QColor colour) {
    backWallColor_ = colour;
    update();
}

void TChart::setBackWallTransparent(bool transparent) {
    backWallTransparent_ = transparent;
    update();
}

// The chart owns the series. Each one is allocated separately, so the returned pointer stays good
// when the vector grows.
TLineSeries* TChart::AddSeries(const QString& title, QColor colour) {
    series_.push_back(std::make_unique<TLineSeries>(*this, title, colour));
    update();
    return series_.back().get();
}

void TChart::BeginPart(int key, const QString& title, const QString& name) {
    const int last = PartCount() - 1;
    // True as well when there are no series at all.
    const bool lastIsEmpty = std::all_of(series_.begin(), series_.end(), [last](const auto& s) {
        const auto [first, end] = s->PartPoints(last);
        return first > end;
    });
    // An empty last part is renamed rather than followed by another, so repeated calls without
    // points do not pile up parts. The series are not told, since their starts do not change.
    if (lastIsEmpty) {
        parts_.back() = {key, title, name};
    } else {
        parts_.push_back({key, title, name});
        for (const auto& series : series_) {
            // PartCount() already includes the part just pushed, so this is the new part's index.
            series->BeginPart(PartCount() - 1);
        }
    }
    // A part without points changes nothing seen or heard; its points will say so.
    update();
}

void TChart::NamePart(int part, const QString& title, const QString& name) {
    // at() throws std::out_of_range for an index that names no part.
    Part& named = parts_.at(static_cast<std::size_t>(part));
    named.title = title;
    named.name = name;
    update();
    DescriptionChanged();
}

// Returns the first match if several parts carry the same key, and -1 if none does.
int TChart::PartOfKey(int key) const {
    for (int p = 0; p < PartCount(); ++p) {
        if (parts_[static_cast<std::size_t>(p)].key == key) {
            return p;
        }
    }
    return -1;
}

void TChart::Clear() {
    for (const auto& series : series_) {
        series->Clear();
    }
    // Leaves one unnamed part with key -1, matching the single start each series keeps, so the
    // next BeginPart takes it over.
    parts_.assign(1, Part{-1, QString(), QString()});
    highlightedPart_ = -1;
    SeriesChanged();
}

// The highlighted part wins if it is shown; otherwise the search goes backwards to the latest
// shown part with points. With several parts shown the caption is the title, with one it is the
// name, and with none it is empty.
QString TChart::LegendCaption() const {
    int part = highlightedPart_ >= 0 && PartShown(highlightedPart_) ? highlightedPart_ : -1;
    for (int p = PartCount() - 1; part < 0 && p >= 0; --p) {
        const bool hasPoints = std::any_of(series_.begin(), series_.end(), [p](const auto& s) {
            const auto [first, last] = s->PartPoints(p);
            return first <= last;
        });
        if (hasPoints && PartShown(p)) {
            part = p;
        }
    }
    if (part < 0) {
        return {};
    }
    const Part& shown = parts_[static_cast<std::size_t>(part)];
    return ShownPartCount() > 1 ? shown.title : shown.name;
}

void TChart::SetShownParts(ChartParts parts) {
    if (parts != shownParts_) {
        shownParts_ = parts;
        SeriesChanged();
    }
}

// With ChartParts::All any existing part counts as shown, even an empty one. Otherwise only the
// last part that has points does, so a part just begun does not blank the chart before its first
// point arrives.
bool TChart::PartShown(int part) const {
    if (shownParts_ == ChartParts::All) {
        return part >= 0 && part < PartCount();
    }
    for (int p = PartCount() - 1; p >= 0; --p) {
        const bool hasPoints = std::any_of(series_.begin(), series_.end(), [p](const auto& s) {
            const auto [first, last] = s->PartPoints(p);
            return first <= last;
        });
        if (hasPoints) {
            return p == part;
        }
    }
    return false;
}

void TChart::SetHighlightedPart(int part) {
    // Anything out of range becomes -1, no highlight, so two different invalid values in a row
    // cause no second repaint.
    part = part >= 0 && part < PartCount() ? part : -1;
    if (part != highlightedPart_) {
        highlightedPart_ = part;
        update();
        DescriptionChanged();
    }
}

// Leaves out empty parts, which PartShown alone may accept.
int TChart::ShownPartCount() const {
    int count = 0;
    for (int p = 0; p < PartCount(); ++p) {
        const bool hasPoints = std::any_of(series_.begin(), series_.end(), [p](const auto& s) {
            const auto [first, last] = s->PartPoints(p);
            return first <= last;
        });
        count += hasPoints && PartShown(p) ? 1 : 0;
    }
    return count;
}

// Fading needs a highlighted part that is itself shown and another to set it against; otherwise
// the only part visible could be drawn faded.
bool TChart::PartFaded(int part) const {
    return highlightedPart_ >= 0 && part != highlightedPart_ && PartShown(highlightedPart_) &&
           ShownPartCount() > 1;
}

QString TChart::Description() const {
    QStringList parts;
    for (const auto& series : series_) {
        parts << QStringLiteral("%1: %2 %3")
                     .arg(series->Title())
                     .arg(series->Count())
                     .arg(PointsWord(series->Count()));
    }
    // The year axis and the runs drawn, each a ribbon of its own, as a listener cannot see them.
    if (PartCount() > 1 || !PartTitle(0).isEmpty()) {
        std::optional<std::pair<double, double>> axis;
        QStringList ribbons;
        for (int p = 0; p < PartCount(); ++p) {
            if (!PartShown(p)) {
                continue;
            }
            bool any = false;
            for (const auto& series : series_) {
                const auto [first, last] = series->PartPoints(p);
                if (first > last) {
                    continue;
                }
                any = true;
                // Only the end points are read, in either order, so a part's x values are expected
                // to run steadily one way. Parts covering 1990 to 2000 and 1995 to 2010 give the
                // axis 1990–2010.
                const double low = std::min(series->XValue(first), series->XValue(last));
                const double high = std::max(series->XValue(first), series->XValue(last));
                axis = axis ? std::pair{std::min(axis->first, low), std::max(axis->second, high)}
                            : std::pair{low, high};
            }
            if (any) {
                // The highlight is spoken only when at least two parts are shown, as with
                // PartFaded.
                ribbons << (PartFaded(p) || highlightedPart_ != p || ShownPartCount() < 2
                                ? PartTitle(p)
                                : PartTitle(p) + QStringLiteral(" (выделен)"));
            }
        }
        if (axis) {
            parts << QStringLiteral("ось лет: %1–%2")
                         .arg(static_cast<qlonglong>(axis->first))
                         .arg(static_cast<qlonglong>(axis->second));
        }
        parts << QStringLiteral("анализов на графике: %1").arg(ribbons.size());
        parts << ribbons;
    }
    if (!descriptionNote_.isEmpty()) {
        parts << descriptionNote_;
    }
    return parts.join(QStringLiteral("; "));
}

void TChart::SetDescriptionNote(const QString& note) {
    if (note != descriptionNote_) {
        descriptionNote_ = note;
        DescriptionChanged();
    }
}

QSize TChart::sizeHint() const {
    return {609, 281};
}

void TChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const ChartLayout layout = ComputeChartLayout(*this, QRectF(rect()), font());
    PaintChart(painter, *this, layout, palette());
}

void TChart::SeriesChanged() {
    update();
    DescriptionChanged();
}

void TChart::DescriptionChanged() {
    // A screen reader that keeps the description hears of the new point counts once per event
    // loop turn, not once per point: a run adds hundreds of points at a time.
    if (QAccessible::isActive() && !descriptionChangePending_) {
        descriptionChangePending_ = true;
        QMetaObject::invokeMethod(this, &TChart::AnnounceDescriptionChange, Qt::QueuedConnection);
    }
}

void TChart::AnnounceDescriptionChange() {
    // Cleared before the event goes out, so a change made while it is being handled queues a new
    // announcement.
    descriptionChangePending_ = false;
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

// Builds a separate chart, owned by the caller, that looks like the source but holds only the
// given part, as its part 0. An index out of range yields the same series without points.
std::unique_ptr<TChart> PartChart(const TChart& source, int part) {
    auto chart = std::make_unique<TChart>();
    chart->setAttribute(Qt::WA_DontShowOnScreen);
    chart->resize(source.size());
    chart->setFont(source.font());
    chart->setPalette(source.palette());
    chart->setTitle(source.title());
    chart->setBackWallColor(source.backWallColor());
    chart->setBackWallTransparent(source.backWallTransparent());
    if (part >= 0 && part < source.PartCount()) {
        // No series exist yet, so this takes over the new chart's initial part instead of adding
        // one.
        chart->BeginPart(source.PartKey(part), QString());
    }
    for (int s = 0; s < source.SeriesCount(); ++s) {
        const TLineSeries& from = *source.Series(s);
        TLineSeries* into = chart->AddSeries(from.Title(), from.SeriesColour());
        const auto [first, last] = from.PartPoints(part);
        for (int i = first; i <= last; ++i) {
            // Copies the x value too; Add would number the points from 0 and lose gaps and
            // offsets.
            into->AddAt(from.XValue(i), from.YValue(i), from.Label(i), from.PointColour(i));
        }
    }
    if (part >= 0 && part < source.PartCount()) {
        chart->NamePart(0, source.PartTitle(part), source.PartName(part));
    }
    return chart;
}

} // namespace trevian
