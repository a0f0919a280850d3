/*
 * Turns Enter on a focused push button into a click, through one event filter shared by the
 * window's buttons.
 */
#include "platform/ButtonKeys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace trevian {

namespace {

class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad arrives with KeypadModifier, which must not count as a held
        // modifier.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr || modifiers != Qt::NoModifier ||
            (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat()) {
            return false;
        }
        // Auto-repeats were turned away above, so holding the key clicks once.
        button->click();
        return true;
    }
};

} // namespace

void PressButtonsOnEnter(QWidget* window) {
    // The window is the filter's parent and deletes it.
    auto* filter = new EnterPresses(window);
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        button->installEventFilter(filter);
    }
}

} // namespace trevian
