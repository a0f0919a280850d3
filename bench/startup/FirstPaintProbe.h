#pragma once

#include <QObject>

class QWidget;

// Reports, once the window has been painted for the first time, the wall-clock time of that moment
// (nanoseconds since the epoch, to be compared with the launcher's clock) and the peak resident
// memory, on one line of standard output, then ends the event loop.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool reported_ = false;
};
