#include "platform/SaveDialog.h"

#include <QFileDialog>

#include "platform/Dispatch.h"

namespace trevian {

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& start,
                        const QStringList& filters, const QStringList& suffixes,
                        int* chosenFilter) {
    QFileDialog dialog(parent, title, start);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A platform's own dialog asks "replace?" before Qt adds the suffix, so "data" would
    // overwrite data.csv unasked; Qt's dialog adds it first, then asks.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffixes.value(0));
    Bind(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(suffixes.value(filters.indexOf(filter)));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    if (chosenFilter != nullptr) {
        *chosenFilter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    }
    return dialog.selectedFiles().front();
}

} // namespace trevian
