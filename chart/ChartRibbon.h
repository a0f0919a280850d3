#pragma once

#include <QColor>

#include <utility>
#include <vector>

class QPainter;

namespace trevian {

class TLineSeries;
struct ChartLayout;

// What the ribbon needs of a series' points beyond the points themselves, kept up to date as
// they are added: the stretches drawn in one colour, and the extremes of aligned blocks of
// values. A paint then visits each pixel column once, whatever the number of points, because
// the columns move with every added point and cannot themselves be kept.
class RibbonIndex {
public:
    // One stretch of finite values drawn in one colour, first to last point inclusive.
    struct Run {
        int first;
        int last;
        QColor colour;
    };

    // `values` and `colours` already hold the new point at their end. A point that starts a
    // part is joined to none before it.
    void Added(const std::vector<double>& values, const std::vector<QColor>& colours,
               bool startsPart = false);
    const std::vector<Run>& Runs() const { return runs_; }
    // The smallest and largest of values[first..last], none of them a NaN.
    std::pair<double, double> Extent(const std::vector<double>& values, int first, int last) const;

private:
    std::vector<Run> runs_;
    // True while the last run ends at the last point, so a new point may extend it.
    bool lastRunOpen_ = false;
    // Where the scan for runs goes on when no run is open.
    int scanFrom_ = 0;
    // blocks_[k - 1][j]: the extremes of values[j * 2^k .. (j + 1) * 2^k - 1].
    std::vector<std::vector<std::pair<double, double>>> blocks_;
};

// The colour of a run drawn pale, beside the selected one.
QColor FadedColour(QColor colour);

// Draws the series' shown parts, each as a band of its own that recedes from `frontDepth` to
// `backDepth` pixels behind the front face of the plot; a faded part is drawn pale.
void PaintRibbon(QPainter& painter, const TLineSeries& series, const ChartLayout& layout,
                 double frontDepth, double backDepth);

} // namespace trevian
