/*
 * Looks up a widget's hint through its parents and passes it to the sink each time the event loop
 * goes idle, with an empty text when no widget is found.
 */
#include "platform/HintTracker.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace trevian {

namespace {

QWidget* WidgetUnderMouse() {
    return QApplication::widgetAt(QCursor::pos());
}

} // namespace

QString HintOf(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (!widget->toolTip().isEmpty()) {
            return widget->toolTip();
        }
        // The window's own tooltip has been tried by now; a dialog does not go on to its owner's.
        if (widget->isWindow()) {
            break;
        }
    }
    return QString();
}

HintTracker::HintTracker(Sink sink, QObject* parent)
    : QObject(parent), sink_(std::move(sink)), source_(WidgetUnderMouse) {
    // aboutToBlock is the moment the queue has run empty: the loop is about to wait for more.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &HintTracker::Update);
    }
}

void HintTracker::SetWidgetSource(WidgetSource source) {
    // An empty source brings back the default, so Update always has one to call.
    source_ = source ? std::move(source) : WidgetSource(WidgetUnderMouse);
}

void HintTracker::Update() {
    sink_(HintOf(source_()));
}

} // namespace trevian
