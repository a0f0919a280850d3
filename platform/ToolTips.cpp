#include "platform/ToolTips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace trevian {

int ToolTipStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay) {
        return kToolTipDelayMs;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

ToolTipTiming::ToolTipTiming(QObject* parent, Show show) : QObject(parent), show_(std::move(show)) {
    if (!show_) {
        show_ = [](const QPoint& globalPos, const QString& text, QWidget* widget,
                   int msecShowTime) {
            QToolTip::showText(globalPos, text, widget, QRect(), msecShowTime);
        };
    }
}

bool ToolTipTiming::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    // A widget without a tooltip of its own lets the event go on to its parent, as Qt does; an
    // explicit duration set on the widget is left to Qt.
    if (widget->toolTip().isEmpty() || widget->toolTipDuration() >= 0) {
        return false;
    }
    show_(static_cast<QHelpEvent*>(event)->globalPos(), widget->toolTip(), widget,
          kToolTipShowTimeMs);
    return true;
}

void InstallToolTipStyle() {
    if (dynamic_cast<ToolTipStyle*>(QApplication::style()) == nullptr) {
        // The proxy builds its own instance of the current style; the application owns the proxy.
        QApplication::setStyle(new ToolTipStyle(QApplication::style()->name()));
    }
}

} // namespace trevian
