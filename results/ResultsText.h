#pragma once

#include <string>

#include "results/ResultsTable.h"

namespace trevian::results {

// The table as tab-separated text, a row a line, by exchange::AppendClipboardRow: what a
// spreadsheet pastes into cells.
std::string TabSeparatedText(const ResultsTable& table);

// The table as one HTML table: what a word processor pastes as a table. Number cells carry the
// value their text shows (x:num for Excel, sdval for LibreOffice), so a spreadsheet gets numbers
// whatever its own decimal separator.
std::string HtmlTable(const ResultsTable& table);

} // namespace trevian::results
