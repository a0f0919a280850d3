/*
 * Hands the flattened table row by row to an XlsxWriter and commits once the last row is in.
 */
#include "results/ResultsFiles.h"

#include "exchange/XlsxWriter.h"

// Apart from the CSV writer: only the export module links libxlsxwriter.
namespace trevian::results {

void SaveXlsx(const ResultsTable& table, const std::filesystem::path& target) {
    exchange::XlsxWriter writer(target, "Результаты");
    std::vector<exchange::Cell> cells;
    for (const TableRow& row : FlatRows(table)) {
        cells.clear();
        for (const ResultCell& cell : row.cells) {
            // A year shown as "1999" goes over as the number 1999, while "NAN" has no number and
            // stays text.
            if (cell.number) {
                cells.emplace_back(*cell.number);
            } else {
                cells.emplace_back(std::string_view(cell.text));
            }
        }
        if (row.kind == RowKind::Title || row.kind == RowKind::Header) {
            writer.WriteHeader(cells);
        } else {
            // The gap between runs passes here with no cells.
            writer.WriteRow(cells);
        }
    }
    writer.Commit();
}

} // namespace trevian::results
