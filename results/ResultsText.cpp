/*
 * Turns a results table into two clipboard texts, tab-separated and HTML. Both walk the same
 * FlatRows sequence, so rows and their order agree. The HTML side picks the tag by row kind and
 * passes cells through AppendCell, which escapes their text.
 */
#include "results/ResultsText.h"

#include "exchange/Cell.h"
#include "exchange/CsvWriter.h"

namespace trevian::results {

namespace {

// The four replaced characters are ASCII, so the bytes of a multi-byte UTF-8 letter pass through
// unchanged.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
}

// Only the cell's text is escaped; tag and extra go in as they are and must already be valid
// markup. A title has no number, so its left alignment does not meet the right alignment added for
// numbers.
void AppendCell(std::string& out, const char* tag, const ResultCell& cell, std::string_view extra) {
    out += '<';
    out += tag;
    out += extra;
    if (cell.number) {
        const std::string value = exchange::NumberText(*cell.number);
        // LibreOffice takes sdval only beside sdnum, whose 1033 says how the value is written.
        out += " x:num=\"" + value + "\" sdval=\"" + value + "\" sdnum=\"1033;\" align=\"right\"";
    }
    out += '>';
    AppendEscaped(out, cell.text);
    out += "</";
    out += tag;
    out += '>';
}

} // namespace

std::string TabSeparatedText(const ResultsTable& table) {
    std::string out;
    std::vector<exchange::Cell> cells;
    for (const TableRow& row : FlatRows(table)) {
        cells.clear();
        for (const ResultCell& cell : row.cells) {
            cells.emplace_back(std::string_view(cell.text));
        }
        exchange::AppendClipboardRow(out, cells);
    }
    return out;
}

std::string HtmlTable(const ResultsTable& table) {
    const std::string columns = std::to_string(YearColumnCount);
    std::string out = "<html><head><meta charset=\"utf-8\"></head><body>"
                      "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n";
    for (const TableRow& row : FlatRows(table)) {
        out += "<tr>";
        switch (row.kind) {
        case RowKind::Gap:
            out += "<td colspan=\"" + columns + "\"></td>";
            break;
        case RowKind::Title:
            // FlatRows gives a title row exactly one cell, which is why front() is valid; it spans
            // all four columns.
            AppendCell(out, "th", row.cells.front(), " colspan=\"" + columns + "\" align=\"left\"");
            break;
        case RowKind::Header:
            for (const ResultCell& cell : row.cells) {
                AppendCell(out, "th", cell, "");
            }
            break;
        case RowKind::Year:
        case RowKind::Item:
            // An item row holds its label and its own cells without padding, so a label with one
            // figure gives two cells, not four.
            for (const ResultCell& cell : row.cells) {
                AppendCell(out, "td", cell, "");
            }
            break;
        }
        out += "</tr>\n";
    }
    out += "</table></body></html>\n";
    return out;
}

} // namespace trevian::results
