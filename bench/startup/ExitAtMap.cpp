/*
 * Ends the process at its first exposed window, or just after that expose, when a command-line
 * argument asks for it. The filter is installed on the application object, so it must exist before
 * the call, and the call must come before the window is shown.
 */
#include "bench/startup/ExitAtMap.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <unistd.h>

#include <cstring>

namespace {

class FirstExpose : public QObject {
public:
    FirstExpose(QObject* parent, bool afterPaint) : QObject(parent), afterPaint_(afterPaint) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An application-wide filter sees events of every kind of object, hence the type check
        // before the cast.
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            if (!afterPaint_) {
                _exit(0);
            }
            // The expose is painted and flushed before the event loop takes the next call.
            QMetaObject::invokeMethod(
                this, [] { _exit(0); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool afterPaint_;
};

} // namespace

void ExitAtFirstExposeIfAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const bool map = std::strcmp(argv[i], "--exit-at=map") == 0;
        if (map || std::strcmp(argv[i], "--exit-at=paint") == 0) {
            QCoreApplication::instance()->installEventFilter(
                new FirstExpose(QCoreApplication::instance(), !map));
        }
    }
}
