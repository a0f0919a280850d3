#pragma once

#include "chart/ChartRibbon.h"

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

// A line series drawn as a three-dimensional ribbon. Its points fall into the chart's parts
// (one an analysis run); the ribbon never joins the last point of one part to the first of the
// next.
class TLineSeries {
public:
    TLineSeries(TChart& owner, QString title, QColor colour);
    TLineSeries(const TLineSeries&) = delete;
    TLineSeries& operator=(const TLineSeries&) = delete;

    // At x one past the previous point of the series (0 for the first).
    void Add(double value, const QString& label, QColor colour);
    void AddAt(double x, double value, const QString& label, QColor colour);
    // Removes every point; the title and colour stay.
    void Clear();

    int Count() const { return static_cast<int>(values_.size()); }
    double XValue(int index) const { return xs_.at(static_cast<std::size_t>(index)); }
    double YValue(int index) const { return values_.at(static_cast<std::size_t>(index)); }
    const std::vector<double>& Values() const { return values_; }
    const QString& Label(int index) const { return labels_.at(static_cast<std::size_t>(index)); }
    QColor PointColour(int index) const { return colours_.at(static_cast<std::size_t>(index)); }
    const QString& Title() const { return title_; }
    QColor SeriesColour() const { return colour_; }
    const TChart& Chart() const { return owner_; }

    // Smallest and largest finite value; empty while there is none.
    std::optional<std::pair<double, double>> ValueRange() const;
    // The same of the points of one part of the chart.
    std::optional<std::pair<double, double>> ValueRange(int part) const;
    // The first and last index of the part's points; first > last when it has none.
    std::pair<int, int> PartPoints(int part) const;
    // The part a point belongs to.
    int PartOf(int index) const;
    bool HasLabels() const { return longestLabel_ >= 0; }
    // The index of the label with the most characters, -1 without labels.
    int LongestLabel() const { return longestLabel_; }
    const RibbonIndex& Ribbon() const { return ribbon_; }

private:
    friend class TChart;
    // The series' share of a new part of the chart, starting at its next point.
    void BeginPart(int part);

    TChart& owner_;
    QString title_;
    QColor colour_;
    std::vector<double> xs_;
    std::vector<double> values_;
    std::vector<QString> labels_;
    std::vector<QColor> colours_;
    // Kept up to date by Add, so a repaint never rescans the points for the axis range.
    double minimum_ = 0.0;
    double maximum_ = 0.0;
    bool hasFinite_ = false;
    int longestLabel_ = -1;
    RibbonIndex ribbon_;
    // partStarts_[p]: the index of part p's first point; a part the series has no entry for
    // begins after its last point.
    std::vector<int> partStarts_{0};
    std::vector<std::optional<std::pair<double, double>>> partRanges_{std::nullopt};
};

// Which parts the chart draws.
enum class ChartParts { All, LastOnly };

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

    // Starts a part (an analysis run) for every series: the points added after it are its own.
    // A last part that got no points is taken over instead of being kept empty. `key` is the
    // caller's name for it (the run's number); `title` names it in tooltips and the description,
    // `name` (the series' own name, may be empty) in the legend of a single run.
    void BeginPart(int key, const QString& title, const QString& name = QString());
    int PartCount() const { return static_cast<int>(parts_.size()); }
    int PartKey(int part) const { return parts_.at(static_cast<std::size_t>(part)).key; }
    const QString& PartTitle(int part) const {
        return parts_.at(static_cast<std::size_t>(part)).title;
    }
    // Titles and names a part afresh, once its run knows its period.
    void NamePart(int part, const QString& title, const QString& name);
    const QString& PartName(int part) const {
        return parts_.at(static_cast<std::size_t>(part)).name;
    }
    // The part of that key, -1 when none has it.
    int PartOfKey(int key) const;
    // The line the legend gives the run it speaks of (the highlighted one, else the last drawn):
    // its title while several runs are drawn, else its name; empty for none.
    QString LegendCaption() const;
    // Every series' points and the parts go; the series stay.
    void Clear();

    ChartParts ShownParts() const { return shownParts_; }
    void SetShownParts(ChartParts parts);
    // Whether part's points are drawn: every part, or only the last one that has points.
    bool PartShown(int part) const;
    // The part drawn in full colour while the others are drawn pale; -1 for none. Only marks
    // something when more than one part is shown.
    int HighlightedPart() const { return highlightedPart_; }
    void SetHighlightedPart(int part);
    // Whether the part is drawn pale, a highlight being on another shown part.
    bool PartFaded(int part) const;
    // How many parts with points are drawn.
    int ShownPartCount() const;

    // The series and their point counts in words, the year axis and the runs drawn, then the
    // note: the chart's accessible description.
    QString Description() const;
    // What the windows add to the description ("последний анализ: 1999–2002"); a screen reader
    // hears of the change with the points' one.
    void SetDescriptionNote(const QString& note);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TLineSeries;
    void SeriesChanged();
    void DescriptionChanged();
    void AnnounceDescriptionChange();

    QString title_;
    QColor backWallColor_ = Qt::white;
    bool backWallTransparent_ = false;
    std::vector<std::unique_ptr<TLineSeries>> series_;
    struct Part {
        int key;
        QString title;
        QString name;
    };
    std::vector<Part> parts_{Part{-1, QString(), QString()}};
    ChartParts shownParts_ = ChartParts::All;
    int highlightedPart_ = -1;
    QString descriptionNote_;
    bool descriptionChangePending_ = false;
};

// A chart of one part of `source` alone, looking as `source` would with only that part: for a
// report that draws each run after its figures. Not shown on the screen.
std::unique_ptr<TChart> PartChart(const TChart& source, int part);

} // namespace trevian
