#pragma once

#include <QObject>

class QAction;

namespace trevian {

class TChart;

// The chart's context menu choice of the runs drawn: "Только последний анализ" or "Все
// анализы", kept in the settings and taken up again at the next start.
class ChartRunChoice : public QObject {
public:
    explicit ChartRunChoice(TChart& chart);

    QAction* LastOnlyAction() const { return lastOnly_; }
    QAction* AllAction() const { return all_; }

private:
    void Choose(bool lastOnly);

    TChart& chart_;
    QAction* lastOnly_;
    QAction* all_;
};

} // namespace trevian
