#include "Dialect.h"
#include "ExchangeErrors.h"
#include "FuzzSupport.h"
#include "SeriesTable.h"
#include "SheetReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace trevian::exchange;
using trevian::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        CellGrid grid = ReadFirstSheet(bytes);
        std::size_t cells = 0;
        for (const auto& row : grid.rows) {
            cells += row.size();
        }
        Require(cells <= kMaxSeriesCells, "a sheet past the cell bound", bytes);
        Require(grid.rows.size() == grid.lines.size(), "rows without their numbers", bytes);
        const char mark = DecimalMarkOf(grid.rows);
        SeriesFromGrid(std::move(grid), mark, false);
    } catch (const EInputError& error) {
        Require(!error.Message().empty(), "a refusal without a message", bytes);
    }
    return 0;
}
