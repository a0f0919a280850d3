#pragma once

#include <QString>

#include <atomic>

#include "analysis/DecimalSeparator.h"
#include "exchange/SeriesTable.h"

namespace trevian {

// The series in a file: CSV or TSV text (UTF-8 or Windows-1251) read here, an XLSX or ODS
// workbook by the spreadsheet module, loaded on first use. A file larger than any series needs,
// or one that is not a regular file (a pipe would wait for a writer for ever), is refused before
// it is read. Runs on any thread; when stop is given and becomes true, the reading ends soon
// after with EAbort. Throws Exception with a message for the error box.
exchange::SeriesTable ReadSeriesFile(const QString& path, const std::atomic<bool>* stop = nullptr);

// Writes the table as CSV for a spreadsheet of the window's locale (CsvOptions::ForSpreadsheets):
// "Год" and "Заболеваемость", then one row a year, the values that are numbers with the window's
// decimal separator and the others as typed. Throws Exception; the old file stays.
struct SeriesState;
void WriteSeriesFile(const QString& path, const SeriesState& state, DecimalSeparator separator);

} // namespace trevian
