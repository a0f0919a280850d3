#pragma once

#include "SeriesTable.h"

#include <string>

namespace trevian::exchange {

// The series in a file: CSV or TSV text (UTF-8 or Windows-1251) or the first sheet of an XLSX or
// ODS workbook, told apart by content. A file over kMaxSeriesInputBytes is refused before it is
// read. Throws EInputError.
SeriesTable SeriesFromFile(const std::string& path);

} // namespace trevian::exchange
