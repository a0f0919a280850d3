#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/KeyTable.h"

namespace trevian::batch {

// A cell that cannot give its series a value or a year, with where it stands.
struct CellFault {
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

// What a series' run needs, in year order: a view the store builds for one series at a time.
struct SeriesData {
    std::string_view key;
    std::span<const SeriesEntry> entries;
    // The cells among the entries that the run must refuse, or the row that fails the series.
    const std::vector<CellFault>* problems = nullptr;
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

// A row as the reader gives it: a year and a value for the chunk's key `key`, either of which
// may have failed.
struct RowItem {
    std::uint32_t key = 0;
    std::int32_t year = 0;
    float value = 0;
    // Index into the chunk's problems, or -1.
    std::int32_t problem = -1;
};

// A row held back until the input shows whether a year follows it: a total or a footnote under
// the table is left out and named, a row that is not a year among years is refused by its line.
struct HeldRow {
    // The long layout's joined key; the wide layout's series is the row's own key.
    std::string key;
    RowItem row;
    std::optional<CellFault> problem;
};

struct HeldLine {
    // "строка N под таблицей: «…»", named when no year follows.
    std::string note;
    // What the line gives when a year follows: its rows, or the message it is skipped with.
    std::vector<HeldRow> rows;
    std::optional<std::string> skipped;
};

struct ParsedChunk {
    // The chunk's keys in the order its rows give them, one each time the rows change series (a
    // key may come again); the wide layout names its series by their column instead, so that
    // `RowItem::key` is the series' number.
    KeyTable keys;
    bool wide = false;
    std::vector<RowItem> rows;
    std::vector<CellFault> problems;
    // Rows that belong to no series (too few fields), as messages naming their line.
    std::vector<std::string> skipped;
    std::uint64_t rowCount = 0;
    // A row with a year was read: the lines held before this chunk are not under the table.
    bool anyYear = false;
    // The lines after the chunk's last year whose year cell is not a year.
    std::vector<HeldLine> held;
};

// The series of an input in the order of their first appearance, each in at most thirty slots:
// a series that can run spans at most thirty years, so its years fall in distinct slots of
// year mod 30, and one that spans more fails at its period whatever its values.
class SeriesGrouping {
public:
    SeriesGrouping();
    ~SeriesGrouping();
    // Reserves the series the wide layout names, in column order.
    void AddKnown(std::string_view key);
    void Merge(ParsedChunk& chunk);
    // Frees what only merging needs.
    void FinishMerging() { keys_.DropIndex(); }

    std::size_t Size() const { return keys_.Size(); }
    // The series' view; entries lives until the next call with the same buffer.
    SeriesData View(std::size_t i, std::vector<SeriesEntry>& entries) const;

private:
    struct Slots;
    Slots& At(std::size_t i);
    const Slots& At(std::size_t i) const;
    void Add(std::uint32_t id, const RowItem& row, std::vector<CellFault>& problems);
    static bool AddPlain(Slots& series, const RowItem& row);
    void DropProblems(std::uint32_t id, Slots& series);

    KeyTable keys_;
    std::vector<std::unique_ptr<Slots[]>> pages_;
    std::unordered_map<std::uint32_t, std::vector<CellFault>> problems_;
    // Chunk key to series, reused from chunk to chunk.
    std::vector<std::uint32_t> ids_;
};

// The separator inside a joined key: a control character, which text input never holds.
inline constexpr char KeySeparator = '\x1f';

// The cells of a joined key, one for each of the layout's key columns: none for a file of one
// series without key columns, the whole name for a wide layout's one column.
void SplitKey(std::string_view key, std::size_t keyColumns, std::vector<std::string_view>& cells);

} // namespace trevian::batch
