#pragma once

#include <filesystem>

#include "results/ResultsTable.h"

namespace trevian::results {

// UTF-8 with a byte-order mark, so that spreadsheets read the Cyrillic; ';' between fields when
// the decimal separator is ','. The texts as shown. Written beside the target and renamed;
// failures throw exchange::EOutputError with a Russian message.
void SaveCsv(const ResultsTable& table, const std::filesystem::path& target,
             DecimalSeparator decimalSeparator);

// Numbers as numbers, the title and header rows bold, columns as wide as their texts. Same
// writing rules as SaveCsv.
void SaveXlsx(const ResultsTable& table, const std::filesystem::path& target);

} // namespace trevian::results
