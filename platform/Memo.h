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

    // Adds the text as a new last line. The user's cursor and selection stay where they are, and
    // the addition cannot be undone.
    void LinesAdd(const QString& text);
    QStringList Lines() const;
};

} // namespace trevian
