#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

namespace trevian {

class TChart;

// A point of the chart: its series, its index there, and the part (run) it belongs to with its
// place among that part's points.
struct ChartPoint {
    int series = 0;
    int index = 0;
    int part = 0;
    int inPart = 0;
    bool operator==(const ChartPoint&) const = default;
};

// The drawn point of the chart under a position; none when no point's ribbon edge is within a
// few pixels.
std::optional<ChartPoint> ChartPointAt(const TChart& chart, QPoint position);

// Shows a tooltip for the point under the mouse, what `describe` says of it, and tells `select`
// of a click on a point's ribbon.
class ChartPointTips : public QObject {
public:
    using Describe = std::function<QString(const ChartPoint& point)>;
    using Select = std::function<void(const ChartPoint& point)>;

    ChartPointTips(TChart& chart, Describe describe, Select select = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TChart& chart_;
    Describe describe_;
    Select select_;
};

} // namespace trevian
