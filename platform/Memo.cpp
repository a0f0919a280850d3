#include "platform/Memo.h"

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
    if (added_.isEmpty()) {
        QMetaObject::invokeMethod(this, &TMemo::InsertAddedLines, Qt::QueuedConnection);
    }
    added_ << text;
}

void TMemo::InsertAddedLines() {
    if (added_.isEmpty()) {
        return;
    }
    // What the program appends is not the user's edit to undo. Qt cannot keep an edit off the undo
    // stack and the rest of the stack with it, so an append clears the undo history.
    QTextDocument* document = this->document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    const QChar newLine(QChar::ParagraphSeparator);
    end.insertText(newLine + added_.join(newLine));
    added_.clear();
    document->setUndoRedoEnabled(undo);

    // As in a classic edit box, the caret ends up after what was added and the view follows it, so
    // the newest results are in sight even without scroll bars.
    setTextCursor(end);
    ensureCursorVisible();
}

void TMemo::Reset(const QString& text) {
    added_.clear();
    // setPlainText also empties the undo history: the user's edits before the reset are gone.
    setPlainText(text);
}

QStringList TMemo::Lines() const {
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        lines << block.text();
    }
    return lines + added_;
}

} // namespace trevian
