/*
 * Draws one line of text on the bare status bar panel in simple mode and leaves painting to
 * QStatusBar otherwise. The setters store their value and request a repaint, where paintEvent
 * reads it.
 */
#include "platform/StatusBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace trevian {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
}

QString TStatusBar::simpleText() const {
    return simpleText_;
}

void TStatusBar::setSimpleText(const QString& text) {
    simpleText_ = text;
    // Outside simple mode the text is not on screen; setSimplePanel requests the repaint that
    // shows it later.
    if (simplePanel_) {
        update();
    }
}

bool TStatusBar::simplePanel() const {
    return simplePanel_;
}

void TStatusBar::setSimplePanel(bool on) {
    simplePanel_ = on;
    update();
}

void TStatusBar::paintEvent(QPaintEvent* event) {
    if (!simplePanel_) {
        QStatusBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    painter.setPen(palette().windowText().color());
    painter.drawText(rect().adjusted(3, 1, -3, -1),
                     Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, simpleText_);
}

} // namespace trevian
