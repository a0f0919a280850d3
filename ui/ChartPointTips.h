#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

namespace trevian {

class TChart;

// The point of the chart under a position, by its place on the x axis (the same for every
// series); none when no point's ribbon edge is within a few pixels.
std::optional<int> ChartPointAt(const TChart& chart, QPoint position);

// Shows a tooltip for the point under the mouse: what `describe` says of its place on the axis.
class ChartPointTips : public QObject {
public:
    using Describe = std::function<QString(int point)>;

    ChartPointTips(TChart& chart, Describe describe);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TChart& chart_;
    Describe describe_;
};

} // namespace trevian
