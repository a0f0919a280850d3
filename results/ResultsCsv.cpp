#include "results/ResultsFiles.h"

#include "exchange/CsvWriter.h"

namespace trevian::results {

void SaveCsv(const ResultsTable& table, const std::filesystem::path& target,
             DecimalSeparator decimalSeparator) {
    // The texts carry the separator already; it only chooses the field separator.
    exchange::CsvWriter writer(
        target, exchange::CsvOptions::ForSpreadsheets(decimalSeparator.IsComma() ? ',' : '.'));
    std::vector<exchange::Cell> cells;
    for (const TableRow& row : FlatRows(table)) {
        cells.clear();
        for (const ResultCell& cell : row.cells) {
            cells.emplace_back(std::string_view(cell.text));
        }
        writer.WriteRow(cells);
    }
    writer.Commit();
}

} // namespace trevian::results
