#pragma once

#include <QString>

#include "SeriesTable.h"

// The series in a file: CSV or TSV text (UTF-8 or Windows-1251) read here, an XLSX or ODS
// workbook by the spreadsheet module, loaded on first use. A file larger than any series needs is
// refused before it is read. Throws trevian::Exception with a message for the error box.
trevian::exchange::SeriesTable ReadSeriesFile(const QString& path);

// Writes the table as CSV in UTF-8, "Год,Заболеваемость" and one row a year, the values that are
// numbers with "." and the others as typed. Throws trevian::Exception; the old file stays.
struct SeriesState;
void WriteSeriesFile(const QString& path, const SeriesState& state, const std::string& separator);
