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

// The values of one series in year order, and the first year when the input named the years.
struct SeriesTable {
    std::optional<std::int32_t> firstYear;
    std::vector<SeriesCell> values;
    // What the reader left out, for the user to see beside the count of values ("пропущены
    // строки 1–2, …"); empty when nothing was.
    std::string note = {};
    // The title line above the table, or the header of the value column, that names the series;
    // empty when the input has neither.
    std::string title = {};

    // The same series: the title is only a suggested name, which the tests of it check apart.
    bool operator==(const SeriesTable& other) const {
        return firstYear == other.firstYear && values == other.values && note == other.note;
    }
};

// Rows of cell texts, each with the line (or the sheet row) it came from, for messages.
struct CellGrid {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::uint64_t> lines;
};

// Far more than thirty years of anything; a larger input is refused before it is read.
inline constexpr std::uint64_t kMaxSeriesInputBytes = 50'000'000;
// The cells a series input may hold once split, so that its memory stays bounded too.
inline constexpr std::size_t kMaxSeriesCells = 1'000'000;

// The series in pasted or opened text (UTF-8 expected; other text is decoded as ToUtf8 does).
// Layouts: one column of values; a column of years with the values in the first numeric column
// beside it, which also gives the first year; a single row of values; a row of years above a row
// of values. The dialect is detected and a header row skipped, and so are title lines without a
// number above the table, which the note names. Years that do not follow one
// another are refused, naming the first gap. Throws EInputError.
SeriesTable SeriesFromText(std::string_view text);

// The same layouts over a table that is already split into cells.
SeriesTable SeriesFromGrid(CellGrid grid, char decimalMark, bool header);

} // namespace trevian::exchange
