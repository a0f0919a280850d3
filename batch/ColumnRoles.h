#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ColumnNames.h"

namespace trevian::batch {

enum class LayoutKind { Long, Wide };

// Which column holds what, from the header row.
struct Layout {
    LayoutKind kind = LayoutKind::Long;
    std::size_t yearColumn = 0;
    // Long layout: the value column, or the count and population columns with a rate.
    std::size_t valueColumn = 0;
    std::size_t casesColumn = 0;
    std::size_t populationColumn = 0;
    bool rate = false;
    // Long layout: the key columns in their order; wide layout: the series columns.
    std::vector<std::size_t> seriesColumns;
    // The names of the key columns in the output (the header's own), or "series" for the wide
    // layout.
    std::vector<std::string> keyNames;
    // Every field index a row must reach to be read.
    std::size_t fieldsNeeded = 0;
};

// The header cell folded for comparison, as the data window folds it.
using exchange::FoldName;

// The layout the header row names, its columns found by the data window's rules of headers
// ("Заболеваемость на 100 тыс.", "Число случаев", "Численность населения", value, cases…). A
// value column makes it long — the one named by valueColumn, or the one header that names a
// rate; with a rate, the count and population columns do; otherwise a year column with other
// columns beside it makes it wide. The batch cannot ask: two columns that could be the values,
// or counts and a population with no rate asked for, are refused. Throws trevian::Exception
// with a Russian message when the header fits none.
Layout LayoutFromHeader(const std::vector<std::string>& header, bool rate,
                        const std::optional<std::string>& valueColumn = std::nullopt);

// True when one of the cells names a year column: then the first row is a header whatever the
// dialect detection said.
bool NamesYearColumn(const std::vector<std::string>& header);

} // namespace trevian::batch
