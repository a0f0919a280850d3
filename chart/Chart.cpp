#include "Chart.h"

#include "ChartAccessible.h"
#include "ChartLayout.h"
#include "ChartPainter.h"

#include <QAccessible>
#include <QPainter>
#include <QStringList>

#include <cmath>

namespace trevian {

namespace {

// "точка", "точки" or "точек", as Russian agrees the noun with the number.
QString PointsWord(int count) {
    const int lastTwo = count % 100;
    const int last = count % 10;
    if (lastTwo >= 11 && lastTwo <= 14) {
        return QStringLiteral("точек");
    }
    if (last == 1) {
        return QStringLiteral("точка");
    }
    if (last >= 2 && last <= 4) {
        return QStringLiteral("точки");
    }
    return QStringLiteral("точек");
}

} // namespace

TLineSeries::TLineSeries(TChart& owner, QString title, QColor colour)
    : owner_(owner), title_(std::move(title)), colour_(colour) {}

void TLineSeries::Add(double value, const QString& label, QColor colour) {
    values_.push_back(value);
    labels_.push_back(label);
    colours_.push_back(colour);
    ribbon_.Added(values_, colours_);
    // A value that is not finite keeps its place on the x axis but takes no part in the range.
    if (std::isfinite(value)) {
        minimum_ = hasFinite_ ? std::min(minimum_, value) : value;
        maximum_ = hasFinite_ ? std::max(maximum_, value) : value;
        hasFinite_ = true;
    }
    if (!label.isEmpty() &&
        (longestLabel_ < 0 ||
         label.size() > labels_[static_cast<std::size_t>(longestLabel_)].size())) {
        longestLabel_ = Count() - 1;
    }
    owner_.SeriesChanged();
}

void TLineSeries::Clear() {
    values_.clear();
    labels_.clear();
    colours_.clear();
    // Its runs and blocks name points by their index; left behind they would name points gone.
    ribbon_ = RibbonIndex();
    minimum_ = 0.0;
    maximum_ = 0.0;
    hasFinite_ = false;
    longestLabel_ = -1;
    owner_.SeriesChanged();
}

std::optional<std::pair<double, double>> TLineSeries::ValueRange() const {
    if (!hasFinite_) {
        return std::nullopt;
    }
    return std::pair{minimum_, maximum_};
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

TLineSeries* TChart::AddSeries(const QString& title, QColor colour) {
    series_.push_back(std::make_unique<TLineSeries>(*this, title, colour));
    update();
    return series_.back().get();
}

QString TChart::Description() const {
    QStringList parts;
    for (const auto& series : series_) {
        parts << QStringLiteral("%1: %2 %3")
                     .arg(series->Title())
                     .arg(series->Count())
                     .arg(PointsWord(series->Count()));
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
    descriptionChangePending_ = false;
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace trevian
