/*
 * Turns a file's bytes into a table of series, choosing the reader by the content and not by the
 * file's extension. Zip archives go through the sheet reader, and other bytes are parsed as text.
 */
#include "exchange/sheets/SeriesFile.h"

#include "exchange/BoundedFile.h"
#include "exchange/Dialect.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/sheets/SheetReader.h"

namespace trevian::exchange {

SeriesTable SeriesFromFile(const std::string& path, const std::atomic<bool>* stop) {
    const std::string bytes = ReadSeriesBytes(path, stop);
    return SeriesFromFileBytes(path, bytes, stop);
}

SeriesTable SeriesFromFileBytes(const std::string& path, std::string_view bytes,
                                const std::atomic<bool>* stop) {
    // Tested first, because these bytes are not a zip archive and would otherwise be parsed as
    // text.
    if (bytes.starts_with("\xD0\xCF\x11\xE0")) {
        throw EInputError("Файл «" + path +
                          "» в старом формате XLS: сохраните книгу как XLSX, ODS или CSV");
    }
    if (!IsZipArchive(bytes)) {
        return SeriesFromText(bytes);
    }
    CellGrid grid = ReadFirstSheet(bytes, stop);
    // The header test needs the decimal mark, and both need the rows, so they run before the grid
    // is moved away.
    const char mark = DecimalMarkOf(grid.rows);
    const bool header = FirstRowIsHeader(grid.rows, mark);
    return SeriesFromGrid(std::move(grid), mark, header);
}

} // namespace trevian::exchange
