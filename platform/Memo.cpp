#include "Memo.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace trevian {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control; the columns take no tab characters.
    setTabChangesFocus(true);
}

void TMemo::LinesAdd(const QString& text) {
    const QTextCursor user = textCursor();
    const int anchor = user.anchor();
    const int position = user.position();

    // What the program appends is not the user's edit to undo. Qt cannot keep an edit off the undo
    // stack and the rest of the stack with it, so an append clears the undo history.
    QTextDocument* document = this->document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertBlock();
    end.insertText(text);
    document->setUndoRedoEnabled(undo);

    // Only text after the end was added, so the user's positions still hold.
    QTextCursor restored(document);
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(restored);
}

QStringList TMemo::Lines() const {
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        lines << block.text();
    }
    return lines;
}

} // namespace trevian
