#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace trevian {

// Asks for the name of a file to save. The dialog itself adds the suffix of the chosen type
// (suffixes[i] for filters[i]) to a name typed without one, so that its own "replace?" question
// covers the name that will be written. Empty when the user cancels; chosenFilter, when given,
// gets the index of the type chosen.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& start,
                        const QStringList& filters, const QStringList& suffixes,
                        int* chosenFilter = nullptr);

} // namespace trevian
