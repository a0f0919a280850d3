/*
 * Turns a table's header row into the layout by which its rows are read: which column holds the
 * year, where the value comes from, which columns form a series' key, and how many fields a row
 * must have. Cells are folded before they are compared with the known year names or a requested
 * column, while messages quote them as written, only trimmed. The year is found first, then the
 * other columns are sorted by role, and the options together with those roles decide between a
 * long and a wide table. A header that leaves the choice open ends in an Exception whose text
 * names the option to give. No state is kept between calls.
 */
#include "batch/ColumnRoles.h"

#include "exchange/ColumnNames.h"
#include "errors/Exceptions.h"
#include "exchange/NumberCells.h"

#include <algorithm>
#include <array>

namespace trevian::batch {

namespace {

// Compared with cells already put through FoldName, so a name added here must be in folded form or
// it will not match.
constexpr std::array YearNames = {std::string_view("year"), std::string_view("год")};

// The leftmost matching column wins, whatever the order of the names: with both "год" and "year"
// in a header, the one further left is taken.
template <std::size_t N>
std::optional<std::size_t> FindColumn(const std::vector<std::string>& folded,
                                      const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (std::find(names.begin(), names.end(), folded[i]) != names.end()) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<std::string> FoldAll(const std::vector<std::string>& header) {
    std::vector<std::string> folded;
    folded.reserve(header.size());
    for (const std::string& cell : header) {
        folded.push_back(FoldName(cell));
    }
    return folded;
}

} // namespace

// Uses the same folding and names as LayoutFromHeader, so a header that passes here does not meet
// its missing-year exception.
bool NamesYearColumn(const std::vector<std::string>& header) {
    return FindColumn(FoldAll(header), YearNames).has_value();
}

// The headers quoted for a message: «A», «B».
std::string Quoted(const std::vector<std::string>& header, const std::vector<std::size_t>& columns) {
    std::string text;
    for (const std::size_t column : columns) {
        text += (text.empty() ? "«" : ", «") + std::string(exchange::TrimCell(header[column])) + "»";
    }
    return text;
}

// A requested column is tried first, then the rate from counts, then a sole rate column, so an
// explicit option settles a header that has several rates. An empty header fails at the year
// check.
Layout LayoutFromHeader(const std::vector<std::string>& header, bool rate,
                        const std::optional<std::string>& valueColumn) {
    const std::vector<std::string> folded = FoldAll(header);
    const std::optional<std::size_t> year = FindColumn(folded, YearNames);
    if (!year) {
        throw Exception("в строке заголовка нет столбца года (year или год)");
    }
    Layout layout;
    layout.yearColumn = *year;
    // What each header says its column holds, by the data window's rules; a column that holds a
    // figure is no part of a series' key.
    std::vector<exchange::ColumnRole> roles(header.size(), exchange::ColumnRole::None);
    // Filled from left to right, so front() below is the leftmost column of its role.
    std::vector<std::size_t> rates;
    std::vector<std::size_t> cases;
    std::vector<std::size_t> population;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (i == *year) {
            continue;
        }
        roles[i] = exchange::RoleOfHeader(header[i]);
        switch (roles[i]) {
        case exchange::ColumnRole::Rate:
            rates.push_back(i);
            break;
        case exchange::ColumnRole::Cases:
            cases.push_back(i);
            break;
        case exchange::ColumnRole::Population:
            population.push_back(i);
            break;
        case exchange::ColumnRole::None:
            break;
        }
    }
    // Columns that cannot be part of a series' key, starting with the year.
    std::vector<std::size_t> taken = {*year};
    if (valueColumn) {
        if (rate) {
            throw Exception("укажите либо --value-column, либо --rate-per: значения берутся из "
                            "одного столбца или считаются по случаям и населению");
        }
        const std::string wanted = FoldName(*valueColumn);
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < header.size() && !found; ++i) {
            // The year column is passed over, so asking for it ends in the error below; of two
            // headers that fold alike, the first is used.
            if (i != *year && folded[i] == wanted) {
                found = i;
            }
        }
        if (!found) {
            std::vector<std::size_t> others;
            for (std::size_t i = 0; i < header.size(); ++i) {
                if (i != *year) {
                    others.push_back(i);
                }
            }
            throw Exception("--value-column: в строке заголовка нет столбца «" + *valueColumn +
                            "»; есть " + Quoted(header, others));
        }
        layout.valueColumn = *found;
        taken.push_back(*found);
    } else if (rate) {
        if (cases.empty() || population.empty()) {
            throw Exception("для --rate-per нужны столбцы числа случаев (cases, случаи, «Число "
                            "случаев») и населения (population, население, «Численность "
                            "населения»)");
        }
        layout.rate = true;
        layout.casesColumn = cases.front();
        layout.populationColumn = population.front();
        taken.push_back(layout.casesColumn);
        taken.push_back(layout.populationColumn);
    } else if (rates.size() == 1) {
        layout.valueColumn = rates.front();
        taken.push_back(rates.front());
    } else if (rates.size() > 1 &&
               std::count(roles.begin(), roles.end(), exchange::ColumnRole::None) <= 1) {
        // Nothing but the year and figures: a wide table, a series a column, as before the
        // header rules (the year's own entry is None too).
        layout.kind = LayoutKind::Wide;
    } else if (rates.size() > 1) {
        throw Exception("значениями могут быть столбцы " + Quoted(header, rates) +
                        ": укажите нужный, например --value-column \"" +
                        std::string(exchange::TrimCell(header[rates.front()])) + "\"");
    } else if (!cases.empty() && !population.empty()) {
        throw Exception("в строке заголовка есть столбцы числа случаев (" +
                        Quoted(header, {cases.front()}) + ") и населения (" +
                        Quoted(header, {population.front()}) +
                        "), но нет столбца заболеваемости: для заболеваемости на 100 000 "
                        "жителей укажите --rate-per 100000");
    } else if (!cases.empty() || !population.empty()) {
        throw Exception("в строке заголовка есть столбцы случаев и населения, но нет столбца "
                        "заболеваемости: для расчёта на N жителей укажите --rate-per N");
    } else {
        layout.kind = LayoutKind::Wide;
    }
    // Worked out before the unused figures join the list, so that a row may lack them. For year,
    // region, rate, cases the list is {0, 2} and this is 3, though cases stands at index 3.
    const std::size_t read = *std::max_element(taken.begin(), taken.end()) + 1;
    if (layout.kind == LayoutKind::Long) {
        // The other figures (the counts beside a rate, a second rate) are not keys.
        for (std::size_t i = 0; i < header.size(); ++i) {
            // An index may now be in the list twice, which does no harm as it is only searched
            // from here on.
            if (roles[i] != exchange::ColumnRole::None) {
                taken.push_back(i);
            }
        }
    }
    // Built in ascending order, which the use of back() below relies on. In a wide table only the
    // year is taken, so every other column becomes a series, counts included.
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (std::find(taken.begin(), taken.end(), i) == taken.end()) {
            layout.seriesColumns.push_back(i);
        }
    }
    if (layout.kind == LayoutKind::Wide) {
        // Reached only when the year is the sole column, since any other column of a wide table is
        // a series.
        if (layout.seriesColumns.empty()) {
            throw Exception("в строке заголовка только столбец года: нет ни столбца значений "
                            "(value, заболеваемость или значение), ни столбцов рядов");
        }
        layout.keyNames = {"series"};
    } else {
        // One name per key column, in the order of seriesColumns; a table of just year and value
        // has no keys and leaves both lists empty.
        for (const std::size_t column : layout.seriesColumns) {
            layout.keyNames.emplace_back(exchange::TrimCell(header[column]));
        }
    }
    layout.fieldsNeeded = read;
    // A long row must reach its last key column as well: year, rate, region gives 2 from the value
    // but needs 3. A wide row needs only to reach the year.
    if (layout.kind == LayoutKind::Long && !layout.seriesColumns.empty()) {
        layout.fieldsNeeded = std::max(layout.fieldsNeeded, layout.seriesColumns.back() + 1);
    }
    return layout;
}

} // namespace trevian::batch
