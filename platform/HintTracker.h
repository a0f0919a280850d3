#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace trevian {

// The hint of a widget: its tooltip, or that of its nearest parent within the same window that
// has one; empty for none.
QString HintOf(const QWidget* widget);

// Follows the hint under the mouse: every time the event loop runs out of work it takes the hint of
// the widget under the mouse and hands it to the sink (which decides whether it changed).
class HintTracker : public QObject {
public:
    using Sink = std::function<void(const QString& hint)>;
    using WidgetSource = std::function<QWidget*()>;

    explicit HintTracker(Sink sink, QObject* parent = nullptr);

    // Where "the widget under the mouse" comes from; by default QApplication::widgetAt at the
    // cursor position.
    void SetWidgetSource(WidgetSource source);

    // What the tracker does when the event loop is about to wait.
    void Update();

private:
    Sink sink_;
    WidgetSource source_;
};

} // namespace trevian
