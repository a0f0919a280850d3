#include "ui/ScrollTogether.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace trevian {

ScrollTogether::ScrollTogether(std::span<QPlainTextEdit* const> areas, QObject* parent)
    : QObject(parent), areas_(areas.begin(), areas.end()) {
    for (QPlainTextEdit* area : areas_) {
        // The bars are hidden, but they still hold the view's position, in lines.
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this, area](int value) { Follow(area, value); });
        // The edit moves its view without a word from the bar when it brings the caret into
        // view (appended lines, keys); it always repaints the moved view, though.
        connect(area, &QPlainTextEdit::updateRequest, this, [this, area](const QRect&, int dy) {
            if (dy != 0) {
                Follow(area, area->verticalScrollBar()->value());
            }
        });
    }
}

void ScrollTogether::Follow(QPlainTextEdit* leader, int value) {
    if (following_) {
        return;
    }
    following_ = true;
    for (QPlainTextEdit* area : areas_) {
        if (area != leader) {
            area->verticalScrollBar()->setValue(value);
        }
    }
    following_ = false;
}

} // namespace trevian
