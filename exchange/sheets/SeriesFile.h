#pragma once

#include "exchange/SeriesTable.h"

#include <atomic>
#include <string>
#include <string_view>

namespace trevian::exchange {

// The series in a file: CSV or TSV text (UTF-8 or Windows-1251) or the first sheet of an XLSX or
// ODS workbook, told apart by content. The file is read by ReadSeriesBytes: a file over
// kMaxSeriesInputBytes, or one that is not a regular file, is refused before it is read. When
// stop is given and becomes true, the reading ends soon after with EAbort. Throws EInputError.
SeriesTable SeriesFromFile(const std::string& path, const std::atomic<bool>* stop = nullptr);

// The same for the bytes of the file named path, already read; the path only names it in
// messages.
SeriesTable SeriesFromFileBytes(const std::string& path, std::string_view bytes,
                                const std::atomic<bool>* stop = nullptr);

} // namespace trevian::exchange
