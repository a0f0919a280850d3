#pragma once

#include <QStringList>

#include <memory>
#include <vector>

class QMimeData;

// A table as the clipboard carries it to spreadsheets and word processors: tab-separated text,
// one line a row, and an HTML table, each with the headers as the first row.
QString TableAsTabSeparated(const QStringList& headers, const std::vector<QStringList>& rows);
QString TableAsHtml(const QStringList& headers, const std::vector<QStringList>& rows);
std::unique_ptr<QMimeData> TableMimeData(const QStringList& headers,
                                         const std::vector<QStringList>& rows);
