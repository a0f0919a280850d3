#pragma once

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace trevian {

// A table as the clipboard carries it to spreadsheets and word processors: tab-separated text,
// one line a row, its cells written by exchange::AppendClipboardRow, and an HTML table, each with
// the headers as the first row.
QString TableAsTabSeparated(const QStringList& headers, const std::vector<QStringList>& rows);
QString TableAsHtml(const QStringList& headers, const std::vector<QStringList>& rows);
std::unique_ptr<QMimeData> TableMimeData(const QStringList& headers,
                                         const std::vector<QStringList>& rows);

// A cell of a table whose figures a spreadsheet should take as numbers: the text shown, and the
// value it shows, which the HTML carries as office's x:num and LibreOffice's sdval attributes, so
// that the cell is that number in a spreadsheet of any locale, not a text read in its own.
struct ClipboardCell {
    QString text;
    std::optional<double> value;
};
QString TableAsHtml(const QStringList& headers,
                    const std::vector<std::vector<ClipboardCell>>& rows);
std::unique_ptr<QMimeData> TableMimeData(const QStringList& headers,
                                         const std::vector<std::vector<ClipboardCell>>& rows);

} // namespace trevian
