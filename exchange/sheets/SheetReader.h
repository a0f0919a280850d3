#pragma once

#include "exchange/SeriesTable.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace trevian::exchange {

// What a spreadsheet may unpack to, all its parts together: far beyond any sheet of series, and
// small enough that a zip bomb is stopped early.
inline constexpr std::uint64_t kMaxUnpackedBytes = 64 << 20;
// What the texts a book's cells are read to may add up to, its shared strings and every copy of
// a repeated cell included: the unpacked budget alone does not bound them, since a short part
// can repeat a long text a million times. Thirty-two bytes for each of a million cells.
inline constexpr std::uint64_t kMaxSheetTextBytes = 32 << 20;
// The nesting of XML elements a part may have; spreadsheet programs stay below twenty.
inline constexpr int kMaxSheetXmlDepth = 256;

// True for the bytes of a zip archive, as XLSX and ODS files are.
bool IsZipArchive(std::string_view bytes);

// The first sheet of an XLSX or ODS file (told apart by the archive's content), as rows of cell
// texts with their sheet row numbers. A numeric cell's text is the shortest one that reads back
// to the same double; shared and inline strings are their texts. Throws EInputError for an
// archive that is not a workbook, is damaged, unpacks past kMaxUnpackedBytes, nests deeper than
// kMaxSheetXmlDepth or declares a DTD, and for a sheet of more than kMaxSeriesCells cells or
// kMaxSheetTextBytes of text; each is refused as soon as it shows. When stop is given and becomes
// true, the reading ends soon after with EAbort.
CellGrid ReadFirstSheet(std::string_view bytes, const std::atomic<bool>* stop = nullptr);

} // namespace trevian::exchange
