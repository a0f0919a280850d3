#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

namespace trevian {

// A multi-line text box that the program only appends to: plain text, word wrap at the box's
// width, no scroll bars, editable by the user. Its lines are the document's blocks, so an empty
// text is one empty line and the first appended line becomes the second.
class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);

    // Adds the text as a new last line; the addition cannot be undone. The lines added during one
    // event are put into the document together when control returns to the event loop (a run adds
    // a hundred lines or more); then the caret moves to the end and the view follows it.
    void LinesAdd(const QString& text);
    // Replaces everything, the lines still to be put into the document included, with the text;
    // the replacement cannot be undone.
    void Reset(const QString& text);
    // Every line, those still to be put into the document included.
    QStringList Lines() const;

private:
    void InsertAddedLines();

    QStringList added_;
};

} // namespace trevian
