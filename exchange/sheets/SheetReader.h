#pragma once

#include "SeriesTable.h"

#include <cstdint>
#include <string_view>

namespace trevian::exchange {

// What a spreadsheet may unpack to, all its parts together: far beyond any sheet of series, and
// small enough that a zip bomb is stopped early.
inline constexpr std::uint64_t kMaxUnpackedBytes = 64 << 20;

// True for the bytes of a zip archive, as XLSX and ODS files are.
bool IsZipArchive(std::string_view bytes);

// The first sheet of an XLSX or ODS file (told apart by the archive's content), as rows of cell
// texts with their sheet row numbers. A numeric cell's text is the shortest one that reads back
// to the same double; shared and inline strings are their texts. Throws EInputError for an
// archive that is not a workbook, is damaged, or unpacks past kMaxUnpackedBytes, and for a sheet
// of more than kMaxSeriesCells cells.
CellGrid ReadFirstSheet(std::string_view bytes);

} // namespace trevian::exchange
