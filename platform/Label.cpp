#include "Label.h"

#include <QMouseEvent>

namespace trevian {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setMouseTracking(true);
}

void TLabel::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved();
    QLabel::mouseMoveEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace trevian
