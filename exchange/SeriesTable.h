#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevian::exchange {

// One value of a series: a number in canonical text ("." as its mark), or, when it is not a
// number, the cell's text without the spaces around it, so that nothing is lost.
struct SeriesCell {
    std::string text;
    bool numeric = false;

    bool operator==(const SeriesCell&) const = default;
};

// A column beside the years that may hold the series: its header ("столбец N" when the table had
// none) and its values; or the rate worked out from a column of cases and one of population.
struct ValueColumn {
    std::string header;
    std::vector<SeriesCell> values;
    // The columns it comes from, from 0: one, or the cases and the population of a rate.
    std::vector<std::size_t> sources;

    bool operator==(const ValueColumn&) const = default;
};

// The values of one series in year order, and the first year when the input named the years.
struct SeriesTable {
    std::optional<std::int32_t> firstYear;
    std::vector<SeriesCell> values;
    // What the reader left out, for the user to see beside the count of values ("пропущены
    // строки 1–2, …"); empty when nothing was.
    std::string note = {};
    // Beside a column of years, every column the values could come from, and which of them they
    // come from (values is its copy); empty for the other layouts, and when only one could.
    std::vector<ValueColumn> columns = {};
    std::size_t taken = 0;
    // The headers do not tell which of them is meant (or a rate was worked out for want of one):
    // the user is to be asked.
    bool ambiguous = false;
    // The header's cells, the lines above the table joined column by column; what a choice of
    // column is remembered by.
    std::vector<std::string> header = {};
    // The title line above the table, or the header of the value column, that names the series;
    // empty when the input has neither.
    std::string title = {};

    // The same series: the title is only a suggested name, which the tests of it check apart.
    bool operator==(const SeriesTable& other) const {
        return firstYear == other.firstYear && values == other.values && note == other.note &&
               columns == other.columns && taken == other.taken && ambiguous == other.ambiguous &&
               header == other.header;
    }
};

// Rows of cell texts, each with the line (or the sheet row) it came from, for messages.
struct CellGrid {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::uint64_t> lines;
};

// Far more than thirty years of anything; a larger input is refused before it is read.
inline constexpr std::uint64_t kMaxSeriesInputBytes = 50'000'000;
// The bound as the messages name it, from the constant: "50 МБ".
inline std::string SeriesInputLimitText() {
    return std::to_string(kMaxSeriesInputBytes / 1'000'000) + " МБ";
}
// The cells a series input may hold once split, so that its memory stays bounded too.
inline constexpr std::size_t kMaxSeriesCells = 1'000'000;

// The series in pasted or opened text (UTF-8 expected; other text is decoded as ToUtf8 does).
// Layouts: one column of values; a column of years with the values in a numeric column beside
// it (the one whose header names a rate, else the first), which also gives the first year; a single
// row of values; a row of years above a row of values. The dialect is detected and a header row
// skipped, and so are title lines without a number above the table, which the note names. Years
// that do not follow one another are refused, naming the first gap. Throws EInputError.
SeriesTable SeriesFromText(std::string_view text);

// The same layouts over a table that is already split into cells.
SeriesTable SeriesFromGrid(CellGrid grid, char decimalMark, bool header);

// The values taken from another of the table's columns.
void TakeColumn(SeriesTable& table, std::size_t column);

// For the status line: which column the values come from and which were left, when the table had
// more than one that could hold them ("значения из столбца «…»; не взяты: «…», «…»").
std::string ColumnNote(const SeriesTable& table);

} // namespace trevian::exchange
