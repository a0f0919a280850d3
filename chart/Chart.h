#pragma once

#include "ChartRibbon.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPaintEvent;

namespace trevian {

class TChart;

// A line series drawn as a three-dimensional ribbon. Each point's x is its ordinal number,
// so the points of a later analysis run follow the earlier ones along the axis.
class TLineSeries {
public:
    TLineSeries(TChart& owner, QString title, QColor colour);
    TLineSeries(const TLineSeries&) = delete;
    TLineSeries& operator=(const TLineSeries&) = delete;

    void Add(double value, const QString& label, QColor colour);

    int Count() const { return static_cast<int>(values_.size()); }
    double XValue(int index) const { return index; }
    double YValue(int index) const { return values_.at(static_cast<std::size_t>(index)); }
    const std::vector<double>& Values() const { return values_; }
    const QString& Label(int index) const { return labels_.at(static_cast<std::size_t>(index)); }
    QColor PointColour(int index) const { return colours_.at(static_cast<std::size_t>(index)); }
    const QString& Title() const { return title_; }
    QColor SeriesColour() const { return colour_; }

    // Smallest and largest finite value; empty while there is none.
    std::optional<std::pair<double, double>> ValueRange() const;
    bool HasLabels() const { return longestLabel_ >= 0; }
    // The index of the label with the most characters, -1 without labels.
    int LongestLabel() const { return longestLabel_; }
    const RibbonIndex& Ribbon() const { return ribbon_; }

private:
    TChart& owner_;
    QString title_;
    QColor colour_;
    std::vector<double> values_;
    std::vector<QString> labels_;
    std::vector<QColor> colours_;
    // Kept up to date by Add, so a repaint never rescans the points for the axis range.
    double minimum_ = 0.0;
    double maximum_ = 0.0;
    bool hasFinite_ = false;
    int longestLabel_ = -1;
    RibbonIndex ribbon_;
};

class TChart : public QWidget {
    Q_OBJECT
    // Property accessors use Qt's names because uic calls setTitle() and the like for the
    // properties set in a .ui file.
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QColor backWallColor READ backWallColor WRITE setBackWallColor)
    Q_PROPERTY(bool backWallTransparent READ backWallTransparent WRITE setBackWallTransparent)

public:
    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QColor backWallColor() const { return backWallColor_; }
    void setBackWallColor(QColor colour);
    // True leaves the back wall unfilled, the clear brush style.
    bool backWallTransparent() const { return backWallTransparent_; }
    void setBackWallTransparent(bool transparent);

    TLineSeries* AddSeries(const QString& title, QColor colour);
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    TLineSeries* Series(int index) const {
        return series_.at(static_cast<std::size_t>(index)).get();
    }

    // The series and their point counts in words: the chart's accessible description.
    QString Description() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TLineSeries;
    void SeriesChanged();
    void AnnounceDescriptionChange();

    QString title_;
    QColor backWallColor_ = Qt::white;
    bool backWallTransparent_ = false;
    std::vector<std::unique_ptr<TLineSeries>> series_;
    bool descriptionChangePending_ = false;
};

} // namespace trevian
