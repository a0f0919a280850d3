#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisRun.h"

namespace trevian::results {

// A cell as the window shows it, and the value its text shows where it is a number.
struct ResultCell {
    std::string text;
    std::optional<double> number;
    bool operator==(const ResultCell&) const = default;
};

// One row of a run's figures besides the years: a label and its cells ("a", "Выводы", "Ошибка").
struct ResultItem {
    std::string label;
    std::vector<ResultCell> cells;
    bool operator==(const ResultItem&) const = default;
};

inline constexpr std::size_t YearColumnCount = 4;
using YearRow = std::array<ResultCell, YearColumnCount>;

// The column titles of the year rows, as the header strip has them.
inline constexpr std::array<std::string_view, YearColumnCount> YearColumnTitles = {
    "Год", "Заболеваемость", "Y=a+bxi", "delta I=Yi-(a+bxi)"};

struct RunTable {
    // 1 for the first run of the history.
    int number = 0;
    // "Анализ 1: Северный район · грипп, 1999–2002", or "Анализ 1: 1999–2002" unnamed.
    std::string title;
    // The series' name, empty when it has none.
    std::string name;
    // One a year, as far as the run got: a failed run has its entered values and empty cells
    // where nothing was computed.
    std::vector<YearRow> years;
    // Each year's value as the user entered it, as far as it was: what a reader compares with
    // the stored value of the year row.
    std::vector<std::string> entered;
    std::vector<ResultItem> items;
    // The items from this one on are the statistics of the trend: as many as there are items when
    // the run has none.
    std::size_t statisticsFrom = 0;
    // The items from this one on are the forecast of the years after the period, each year's
    // value with the two ends of its interval (or the reason there are none).
    std::size_t forecastFrom = 0;
    bool failed = false;
};

// What every way out (clipboard, CSV, XLSX, the report) writes: one table for a history of runs,
// built from what the runs computed, never from the columns' texts.
struct ResultsTable {
    std::vector<RunTable> runs;
};

// The row kinds of the flat table that the clipboard and the files hold.
enum class RowKind { Title, Header, Year, Item, Gap };
struct TableRow {
    RowKind kind;
    std::vector<ResultCell> cells;
};

// The period in words: "1999–2002", "с 1999 г." while the last year was not entered, "период не
// задан" before either.
std::string PeriodText(const RunRecord& run);

// "Анализ 1: Северный район · грипп, 1999–2002"; without a name "Анализ 1: 1999–2002".
std::string RunTitle(const RunRecord& run, int number);

// The year rows of a run, with `separator` as the decimal separator.
std::vector<YearRow> BuildYearRows(const RunRecord& run, std::string_view separator);

// The texts are those the run showed, with `separator` as the decimal separator.
RunTable BuildRunTable(const RunRecord& run, int number, std::string_view separator);

template <class Runs> ResultsTable BuildResultsTable(const Runs& runs, std::string_view separator) {
    ResultsTable table;
    int number = 0;
    for (const RunRecord& run : runs) {
        table.runs.push_back(BuildRunTable(run, ++number, separator));
    }
    return table;
}

// Each run as a title row, the column header, its year rows and its items, with an empty row
// between runs.
std::vector<TableRow> FlatRows(const ResultsTable& table);

} // namespace trevian::results
