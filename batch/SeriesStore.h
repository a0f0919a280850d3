#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trevian::batch {

// A cell that cannot give its series a value or a year, with where it stands.
struct CellProblem {
    enum class Kind : std::uint8_t {
        // A value the run itself must reject: `text` is given to it as the typed entry, and its
        // own error names it.
        Value,
        // The row cannot be placed or its rate computed: `message` says why.
        Row,
    };
    Kind kind = Kind::Value;
    // Value: true when `text` is a canonical number with "." as its mark, to be typed with the
    // run's separator; false when it is the cell's own text.
    bool canonical = false;
    std::int32_t year = 0;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string text;
    std::string message;
};

// One value of a series. The value is stored in single precision exactly as the run stores a
// typed entry; NaN, which no entry yields, marks a year whose cell is among the problems.
struct SeriesEntry {
    std::int32_t year;
    float value;
};

// What a series needs for its run, held until the input ends, since its rows may be anywhere.
// A valid series has at most 30 years, so no series holds more than 31 entries: past that it
// is known to fail, and only what its message needs is kept.
struct SeriesData {
    std::string_view key;
    std::vector<SeriesEntry> entries;
    std::unique_ptr<std::vector<CellProblem>> problems;
    std::int32_t minYear = 0;
    std::int32_t maxYear = 0;
    bool anyYear = false;
    // The years span more than 30: the run fails at the period, before any value.
    bool spanTooLong = false;
    // A row that cannot be read (its year, its rate): the series fails with the first one.
    bool rowFault = false;
    // A year given twice.
    std::optional<std::int32_t> repeatedYear;
};

// A row as the reader gives it: a year and a value, either of which may have failed.
struct RowItem {
    std::int32_t year = 0;
    float value = 0;
    // Index into the chunk's problems, or -1.
    std::int32_t problem = -1;
};

// Consecutive rows of one series within a chunk, so that a chunk of a sorted file costs one
// lookup per series rather than per row.
struct Piece {
    std::string key;
    // The wide layout knows its series from the header.
    std::int64_t knownSeries = -1;
    std::vector<RowItem> rows;
};

struct ParsedChunk {
    std::vector<Piece> pieces;
    std::vector<CellProblem> problems;
    // Rows that belong to no series (too few fields), as messages naming their line.
    std::vector<std::string> skipped;
    std::uint64_t rows = 0;
};

// The series of an input in the order of their first appearance.
class SeriesStore {
public:
    // Reserves the series the wide layout names, in column order.
    void AddKnown(std::string_view key);
    void Merge(ParsedChunk& chunk);

    std::size_t Size() const { return series_.size(); }
    const SeriesData& operator[](std::size_t i) const { return series_[i]; }

private:
    SeriesData& Find(std::string_view key);
    std::string_view Intern(std::string_view key);
    void Add(SeriesData& series, const RowItem& row, std::vector<CellProblem>& problems);

    std::deque<SeriesData> series_;
    std::unordered_map<std::string_view, std::size_t> index_;
    std::deque<std::string> keyBlocks_;
};

// The separator inside a joined key: a control character, which text input never holds.
inline constexpr char KeySeparator = '\x1f';

} // namespace trevian::batch
