#include "exchange/SeriesTable.h"

#include "exchange/ColumnNames.h"
#include "exchange/Dialect.h"
#include "exchange/Encoding.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/NumberCells.h"
#include "exchange/RecordReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

namespace trevian::exchange {

namespace {

using Rows = std::vector<std::vector<std::string>>;

const std::string& CellAt(const std::vector<std::string>& row, std::size_t column) {
    static const std::string empty;
    return column < row.size() ? row[column] : empty;
}

SeriesCell ToSeriesCell(std::string_view text, char decimalMark) {
    if (std::optional<std::string> number = CanonicalNumber(text, decimalMark)) {
        return {std::move(*number), true};
    }
    return {std::string(TrimCell(text)), false};
}

// At least half the rows hold a cell of the kind in this column.
template <class Test> bool MostlyOf(const Rows& rows, std::size_t column, Test test) {
    const auto count = std::count_if(rows.begin(), rows.end(),
                                     [&](const auto& row) { return test(CellAt(row, column)); });
    return count > 0 && static_cast<std::size_t>(count) * 2 >= rows.size();
}

void RequireConsecutive(const std::vector<std::int32_t>& years) {
    for (std::size_t i = 1; i < years.size(); ++i) {
        if (years[i] != years[i - 1] + 1) {
            throw EInputError("Годы идут не подряд: после " + std::to_string(years[i - 1]) +
                              " идёт " + std::to_string(years[i]));
        }
    }
}

// A row of years above a row of values, with or without a label cell before each.
std::optional<SeriesTable> YearsAboveValues(const Rows& rows, char decimalMark) {
    if (rows.size() != 2) {
        return std::nullopt;
    }
    std::size_t start = 0;
    if (!IsNumberCell(CellAt(rows[0], 0), decimalMark) &&
        !IsNumberCell(CellAt(rows[1], 0), decimalMark)) {
        start = 1;
    }
    // Years down the first column read as a column of years instead.
    if (rows[0].size() < start + 2 || CanonicalYear(CellAt(rows[1], start))) {
        return std::nullopt;
    }
    std::vector<std::int32_t> years;
    for (std::size_t column = start; column < rows[0].size(); ++column) {
        const std::optional<std::int32_t> year = CanonicalYear(rows[0][column]);
        if (!year) {
            return std::nullopt;
        }
        years.push_back(*year);
    }
    RequireConsecutive(years);
    SeriesTable table;
    table.firstYear = years.front();
    for (std::size_t column = start; column < rows[0].size(); ++column) {
        table.values.push_back(ToSeriesCell(CellAt(rows[1], column), decimalMark));
    }
    return table;
}

// The line breaks inside a record's cells (quoted fields over several lines).
std::uint64_t LineBreaks(const std::vector<std::string>& row) {
    std::uint64_t breaks = 0;
    for (const std::string& cell : row) {
        for (std::size_t i = 0; i < cell.size(); ++i) {
            breaks += cell[i] == '\n' ||
                      (cell[i] == '\r' && (i + 1 == cell.size() || cell[i + 1] != '\n'));
        }
    }
    return breaks;
}

// A line's cells as one short text for a note: line breaks as spaces, cut at a word within forty
// characters.
std::string Excerpt(const std::vector<std::string>& row) {
    constexpr std::size_t kCharacters = 40;
    std::string text;
    for (const std::string& cell : row) {
        const std::string_view trimmed = TrimCell(cell);
        if (!trimmed.empty()) {
            if (!text.empty()) {
                text += ' ';
            }
            text += trimmed;
        }
    }
    std::string flat;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        flat += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
    }
    std::size_t characters = 0;
    std::size_t cut = 0;
    while (cut < flat.size() && characters < kCharacters) {
        ++cut;
        while (cut < flat.size() && (static_cast<unsigned char>(flat[cut]) & 0xC0) == 0x80) {
            ++cut;
        }
        ++characters;
    }
    if (cut == flat.size()) {
        return flat;
    }
    const std::size_t space = flat.rfind(' ', cut);
    return flat.substr(0, space == std::string::npos || space == 0 ? cut : space) + "…";
}

std::string LinesNote(std::uint64_t first, std::uint64_t last, std::size_t skipped,
                      const std::string& excerpt) {
    if (first == 0) {
        return (skipped == 1 ? "пропущена строка" : "пропущены строки") + excerpt;
    }
    if (first == last) {
        return "пропущена строка " + std::to_string(first) + excerpt;
    }
    return "пропущены строки " + std::to_string(first) + "–" + std::to_string(last) + excerpt;
}

// The note on the lines left out above the table, the header's included when there was one, so
// that a line lost to a mixed-up separator or quote is not lost in silence; the last of them,
// the nearest the table, is quoted.
std::string SkippedNote(const Rows& rows, const std::vector<std::uint64_t>& lines,
                        std::size_t skipped, std::uint64_t first) {
    const std::uint64_t last = lines[skipped - 1] + LineBreaks(rows[skipped - 1]);
    const std::string excerpt = " над таблицей: «" + Excerpt(rows[skipped - 1]) + "»";
    return LinesNote(first, last, skipped, excerpt);
}

// The note on the lines left out under the table (a total, a source, a footnote): the first of
// them, the nearest the table, is quoted.
std::string FooterNote(const Rows& rows, const std::vector<std::uint64_t>& lines,
                       std::size_t from) {
    const std::uint64_t first = lines[from];
    const std::uint64_t last = lines.back() + LineBreaks(rows.back());
    const std::string excerpt = " под таблицей: «" + Excerpt(rows[from]) + "»";
    return LinesNote(first, last, rows.size() - from, excerpt);
}

// Each column's header: the texts of the lines above the table in it, joined, so that a header
// over two lines (a merged cell above, its parts below) reads as one.
std::vector<std::string> HeaderTexts(const Rows& above, std::size_t width) {
    std::vector<std::string> headers(width);
    for (const auto& row : above) {
        for (std::size_t column = 0; column < width && column < row.size(); ++column) {
            const std::string_view text = TrimCell(row[column]);
            if (!text.empty()) {
                headers[column] += (headers[column].empty() ? "" : " ") + std::string(text);
            }
        }
    }
    return headers;
}

std::string ColumnName(const std::vector<std::string>& headers, std::size_t column) {
    return column < headers.size() && !headers[column].empty()
               ? headers[column]
               : "столбец " + std::to_string(column + 1);
}

// The rate per 100 000 of each row, where the count and the population are numbers; a row
// where they are not keeps the cell at fault, for the table to mark.
ValueColumn OfferedRate(const Rows& rows, const std::vector<std::string>& headers,
                        std::size_t cases, std::size_t population, char decimalMark) {
    ValueColumn rate;
    rate.header = "Заболеваемость на 100 000, рассчитанная: «" + ColumnName(headers, cases) +
                  "» / «" + ColumnName(headers, population) + "» × 100 000";
    rate.sources = {cases, population};
    for (const auto& row : rows) {
        const std::string& count = CellAt(row, cases);
        const std::string& people = CellAt(row, population);
        if (std::optional<std::string> text =
                RateOfCells(count, people, decimalMark, kOfferedRatePer)) {
            // The shortest text of the same double, as a cell of a sheet reads.
            double value = 0;
            std::from_chars(text->data(), text->data() + text->size(), value);
            char shortest[32];
            const auto end = std::to_chars(shortest, shortest + sizeof shortest, value).ptr;
            rate.values.push_back({std::string(shortest, end), true});
        } else {
            const std::string& fault = CountValue(count, decimalMark) ? people : count;
            rate.values.push_back({std::string(TrimCell(fault)), false});
        }
    }
    return rate;
}

// The columns beside the years that could hold the values, and the one their headers name.
void ChooseValueColumn(SeriesTable& table, const Rows& rows, const Rows& above,
                       std::size_t yearColumn, std::size_t width, char decimalMark) {
    std::vector<std::size_t> numeric;
    for (std::size_t column = yearColumn + 1; column < width; ++column) {
        if (MostlyOf(rows, column,
                     [&](const std::string& cell) { return IsNumberCell(cell, decimalMark); })) {
            numeric.push_back(column);
        }
    }
    if (numeric.size() < 2) {
        return;
    }
    const std::vector<std::string> headers = HeaderTexts(above, width);
    const bool named = std::any_of(headers.begin(), headers.end(),
                                   [](const std::string& text) { return !text.empty(); });
    std::vector<std::size_t> rates;
    std::optional<std::size_t> cases;
    std::optional<std::size_t> population;
    for (const std::size_t column : numeric) {
        ValueColumn& candidate = table.columns.emplace_back();
        candidate.header = ColumnName(headers, column);
        candidate.sources = {column};
        for (const auto& row : rows) {
            candidate.values.push_back(ToSeriesCell(CellAt(row, column), decimalMark));
        }
        switch (RoleOfHeader(headers[column])) {
        case ColumnRole::Rate:
            rates.push_back(table.columns.size() - 1);
            break;
        case ColumnRole::Cases:
            cases = cases.value_or(column);
            break;
        case ColumnRole::Population:
            population = population.value_or(column);
            break;
        case ColumnRole::None:
            break;
        }
    }
    table.header = named ? headers : std::vector<std::string>();
    if (rates.size() == 1) {
        table.taken = rates.front();
    } else if (!rates.empty()) {
        table.taken = rates.front();
        table.ambiguous = true;
    } else if (cases && population) {
        table.columns.push_back(OfferedRate(rows, headers, *cases, *population, decimalMark));
        table.taken = table.columns.size() - 1;
        table.ambiguous = true;
    } else {
        // Unnamed columns: the first, as before, unless a header shows the user could tell.
        table.ambiguous = named;
    }
    table.values = table.columns[table.taken].values;
}

} // namespace

void TakeColumn(SeriesTable& table, std::size_t column) {
    if (column < table.columns.size()) {
        // A name that was the header of the column left follows the choice.
        const ValueColumn& left = table.columns[table.taken];
        if (!table.title.empty() && left.sources.size() == 1 && table.title == left.header) {
            const ValueColumn& chosen = table.columns[column];
            table.title = chosen.sources.size() == 1 ? chosen.header : std::string();
        }
        table.taken = column;
        table.values = table.columns[column].values;
    }
}

std::string ColumnNote(const SeriesTable& table) {
    if (table.columns.size() < 2) {
        return {};
    }
    const ValueColumn& taken = table.columns[table.taken];
    std::string note = "значения из столбца «" + taken.header + "»";
    std::string left;
    for (const ValueColumn& column : table.columns) {
        // A rate's own columns are not left: it is worked out from them.
        const bool used =
            &column == &taken || (column.sources.size() == 1 && taken.sources.size() == 2 &&
                                  std::find(taken.sources.begin(), taken.sources.end(),
                                            column.sources.front()) != taken.sources.end());
        if (!used && column.sources.size() == 1) {
            left += (left.empty() ? "" : ", ") + ("«" + column.header + "»");
        }
    }
    return left.empty() ? note : note + "; не взяты: " + left;
}

SeriesTable SeriesFromGrid(CellGrid grid, char decimalMark, bool header) {
    Rows& rows = grid.rows;
    std::vector<std::uint64_t>& lines = grid.lines;
    lines.resize(rows.size(), 0);
    // The header's line, for the note when lines below it are left out too.
    std::optional<std::uint64_t> headerLine;
    // The header and the title lines, for the columns' names.
    Rows above;
    if (header && !rows.empty()) {
        headerLine = lines.front();
        above.push_back(rows.front());
        rows.erase(rows.begin());
        lines.erase(lines.begin());
    }
    // Empty cells at the ends of rows and rows with nothing in them carry no values.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& row = rows[i];
        while (!row.empty() && TrimCell(row.back()).empty()) {
            row.pop_back();
        }
        if (!row.empty()) {
            if (kept != i) {
                rows[kept] = std::move(row);
                lines[kept] = lines[i];
            }
            ++kept;
        }
    }
    rows.resize(kept);
    lines.resize(kept);
    if (rows.empty()) {
        throw EInputError("В данных нет ни одного значения");
    }
    // Title lines above the table (a report's name, a second header line) hold no numbers.
    const auto hasNumber = [&](const std::vector<std::string>& row) {
        return std::any_of(row.begin(), row.end(), [&](const std::string& cell) {
            return IsNumberCell(cell, decimalMark);
        });
    };
    std::size_t titles = 0;
    while (titles + 1 < rows.size() && !hasNumber(rows[titles])) {
        ++titles;
    }
    std::string note = titles > 0 ? SkippedNote(rows, lines, titles, headerLine.value_or(lines[0]))
                                  : std::string();
    std::move(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(titles),
              std::back_inserter(above));
    // The first line above the table's own header names the series, its cells joined by spaces;
    // only words name it: a line of figures in another dialect is data left out, not a title.
    std::string titleLine;
    const auto hasLetter = [](const std::vector<std::string>& row) {
        return std::any_of(row.begin(), row.end(), [](const std::string& cell) {
            return std::any_of(cell.begin(), cell.end(), [](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return byte >= 0x80 || std::isalpha(byte) != 0;
            });
        });
    };
    if (titles > 0 && hasLetter(above.front())) {
        for (const std::string& cell : above.front()) {
            const std::string_view text = TrimCell(cell);
            if (!text.empty()) {
                titleLine += (titleLine.empty() ? "" : " ") + std::string(text);
            }
        }
    }
    // Without title lines, the header of the value column names the series: the one header line.
    const auto headerOf = [&](std::size_t column) {
        return titles == 0 && header && !above.empty() && column < above.front().size()
                   ? std::string(TrimCell(above.front()[column]))
                   : std::string();
    };
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(titles));
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(titles));

    SeriesTable table;
    table.note = std::move(note);
    table.title = titleLine;
    if (rows.size() == 1) {
        for (const std::string& cell : rows[0]) {
            table.values.push_back(ToSeriesCell(cell, decimalMark));
        }
        return table;
    }
    std::size_t width = 0;
    for (const auto& row : rows) {
        width = std::max(width, row.size());
    }
    const auto isYear = [](const std::string& cell) { return CanonicalYear(cell).has_value(); };
    const auto isNumber = [&](const std::string& cell) { return IsNumberCell(cell, decimalMark); };

    if (std::optional<SeriesTable> wide = YearsAboveValues(rows, decimalMark)) {
        wide->note = std::move(table.note);
        wide->title = std::move(table.title);
        return *wide;
    }
    std::optional<std::size_t> yearColumn;
    if (width >= 2) {
        for (std::size_t column = 0; column + 1 < width; ++column) {
            // Most rows decide, not the first: a first row that is not a year (another
            // separator in it) is then refused by its line rather than read as a value.
            if (MostlyOf(rows, column, isYear)) {
                yearColumn = column;
                break;
            }
        }
    }
    std::size_t valueColumn = yearColumn ? *yearColumn + 1 : 0;
    for (std::size_t column = valueColumn; column < width; ++column) {
        if (MostlyOf(rows, column, isNumber)) {
            valueColumn = column;
            break;
        }
    }
    if (yearColumn) {
        // A total, a source or a footnote under the table: the data end where the years do, so
        // a row that is not a year among years below it is still refused by its line.
        std::size_t end = rows.size();
        while (end > 1 && !isYear(CellAt(rows[end - 1], *yearColumn))) {
            --end;
        }
        if (end < rows.size()) {
            std::string footer = FooterNote(rows, lines, end);
            table.note = table.note.empty() ? std::move(footer) : table.note + "; " + footer;
            rows.resize(end);
            lines.resize(end);
        }
        std::vector<std::int32_t> years;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string& cell = CellAt(rows[i], *yearColumn);
            const std::optional<std::int32_t> year = CanonicalYear(cell);
            if (!year) {
                throw EInputError("Строка " + std::to_string(lines[i]) + ": «" +
                                      std::string(TrimCell(cell)) + "» — не год",
                                  lines[i]);
            }
            years.push_back(*year);
        }
        RequireConsecutive(years);
        table.firstYear = years.front();
    }
    if (yearColumn) {
        ChooseValueColumn(table, rows, above, *yearColumn, width, decimalMark);
        if (!table.columns.empty()) {
            const std::vector<std::size_t>& sources = table.columns[table.taken].sources;
            if (table.title.empty() && sources.size() == 1) {
                table.title = headerOf(sources.front());
            }
            return table;
        }
    }
    for (const auto& row : rows) {
        table.values.push_back(ToSeriesCell(CellAt(row, valueColumn), decimalMark));
    }
    // Without a title line, the header of the value column names the series.
    if (table.title.empty()) {
        table.title = headerOf(valueColumn);
    }
    return table;
}

SeriesTable SeriesFromText(std::string_view input) {
    if (input.size() > kMaxSeriesInputBytes) {
        throw EInputError("Данных больше " + SeriesInputLimitText() +
                          ": для ряда по годам это слишком много");
    }
    const std::string text = ToUtf8(input);
    const Dialect dialect = DetectDialect(text);
    CellGrid grid;
    std::size_t cells = 0;
    RecordReader reader(text, dialect);
    while (reader.Next()) {
        if (reader.Blank()) {
            continue;
        }
        cells += reader.Fields().size();
        if (cells > kMaxSeriesCells) {
            throw EInputError("Строка " + std::to_string(reader.Line()) +
                                  ": в данных больше миллиона ячеек, для ряда по годам это "
                                  "слишком много",
                              reader.Line());
        }
        auto& row = grid.rows.emplace_back();
        row.reserve(reader.Fields().size());
        for (const Field& field : reader.Fields()) {
            row.emplace_back(field.text);
        }
        grid.lines.push_back(reader.Line());
    }
    return SeriesFromGrid(std::move(grid), dialect.decimalMark, dialect.header);
}

} // namespace trevian::exchange
