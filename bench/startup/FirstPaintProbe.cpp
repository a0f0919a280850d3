/*
 * Prints one line with the time and peak memory after a window's first paint, then quits the event
 * loop. The constructor puts the object on the window as an event filter; the filter spots the
 * paint and queues the report behind it.
 */
#include "FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

FirstPaintProbe::FirstPaintProbe(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Paint && !reported_) {
        // Set before the report runs, so a second paint that arrives while it is still queued
        // cannot cause another line.
        reported_ = true;
        // Queued, so that the report follows the paint and the flush to the screen.
        QMetaObject::invokeMethod(
            this,
            [] {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("first-paint-ns=%lld peak-rss-kb=%ld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                            usage.ru_maxrss);
                std::fflush(stdout);
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    }
    return false;
}
