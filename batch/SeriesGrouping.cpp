#include "batch/SeriesGrouping.h"

#include <algorithm>
#include <cmath>

#include "analysis/TrendComputation.h"

namespace trevian::batch {

namespace {

constexpr std::size_t PageBits = 12;
constexpr std::size_t PageSize = std::size_t{1} << PageBits;
constexpr std::size_t SlotCount = MaxPeriodYears;

enum Flags : std::uint8_t {
    AnyYear = 1,
    SpanTooLong = 2,
    RowFault = 4,
    Repeated = 8,
    // Cells of the series are among the problems.
    Problems = 16,
};

std::size_t SlotOf(std::int32_t year) {
    const std::int32_t slot = year % static_cast<std::int32_t>(SlotCount);
    return static_cast<std::size_t>(slot < 0 ? slot + static_cast<std::int32_t>(SlotCount) : slot);
}

} // namespace

struct SeriesGrouping::Slots {
    std::int32_t minYear = 0;
    std::int32_t maxYear = 0;
    std::int32_t repeatedYear = 0;
    // Bit k: slot k holds the value of its year.
    std::uint32_t filled = 0;
    std::uint8_t flags = 0;
    float values[SlotCount];
};

SeriesGrouping::SeriesGrouping() = default;
SeriesGrouping::~SeriesGrouping() = default;

SeriesGrouping::Slots& SeriesGrouping::At(std::size_t i) {
    return pages_[i >> PageBits][i & (PageSize - 1)];
}

const SeriesGrouping::Slots& SeriesGrouping::At(std::size_t i) const {
    return pages_[i >> PageBits][i & (PageSize - 1)];
}

void SeriesGrouping::AddKnown(std::string_view key) {
    keys_.Append(key);
    if (pages_.size() * PageSize < keys_.Size()) {
        pages_.push_back(std::make_unique<Slots[]>(PageSize));
    }
}

void SeriesGrouping::Add(std::uint32_t id, const RowItem& row, std::vector<CellFault>& problems) {
    Slots& series = At(id);
    if ((series.flags & RowFault) != 0) {
        return;
    }
    CellFault* problem =
        row.problem >= 0 ? &problems[static_cast<std::size_t>(row.problem)] : nullptr;
    if (problem != nullptr && problem->kind == CellFault::Kind::Row) {
        series.flags |= RowFault;
        std::vector<CellFault>& kept = problems_[id];
        kept.clear();
        kept.push_back(std::move(*problem));
        series.flags |= Problems;
        return;
    }
    if ((series.flags & AnyYear) == 0) {
        series.minYear = series.maxYear = row.year;
        series.flags |= AnyYear;
    } else {
        series.minYear = std::min(series.minYear, row.year);
        series.maxYear = std::max(series.maxYear, row.year);
    }
    if ((series.flags & SpanTooLong) != 0) {
        return;
    }
    if (std::int64_t{series.maxYear} - series.minYear + 1 > MaxPeriodYears) {
        // The period fails the run before any value, so the values no longer matter.
        series.flags |= SpanTooLong;
        DropProblems(id, series);
        return;
    }
    if ((series.flags & Repeated) != 0) {
        return;
    }
    // Within thirty years, two years share a slot only when they are the same year.
    const std::uint32_t bit = std::uint32_t{1} << SlotOf(row.year);
    if ((series.filled & bit) != 0) {
        series.flags |= Repeated;
        series.repeatedYear = row.year;
        DropProblems(id, series);
        return;
    }
    series.filled |= bit;
    series.values[SlotOf(row.year)] = problem != nullptr ? std::nanf("") : row.value;
    if (problem != nullptr) {
        problem->year = row.year;
        problems_[id].push_back(std::move(*problem));
        series.flags |= Problems;
    }
}

// The usual row, a good value in a new year of a series that can still run, stored without a
// call; false, with nothing changed, for any other, which Add then takes.
[[gnu::always_inline]] inline bool SeriesGrouping::AddPlain(Slots& series, const RowItem& row) {
    if (row.problem >= 0 ||
        (series.flags & (AnyYear | SpanTooLong | RowFault | Repeated)) != AnyYear) {
        return false;
    }
    const std::int32_t minYear = std::min(series.minYear, row.year);
    const std::int32_t maxYear = std::max(series.maxYear, row.year);
    const std::size_t slot = SlotOf(row.year);
    const std::uint32_t bit = std::uint32_t{1} << slot;
    if (std::int64_t{maxYear} - minYear + 1 > MaxPeriodYears || (series.filled & bit) != 0) {
        return false;
    }
    series.minYear = minYear;
    series.maxYear = maxYear;
    series.filled |= bit;
    series.values[slot] = row.value;
    return true;
}

void SeriesGrouping::DropProblems(std::uint32_t id, Slots& series) {
    if ((series.flags & Problems) != 0) {
        problems_.erase(id);
        series.flags &= static_cast<std::uint8_t>(~Problems);
    }
}

void SeriesGrouping::Merge(ParsedChunk& chunk) {
    if (chunk.wide) {
        for (const RowItem& row : chunk.rows) {
            if (!AddPlain(At(row.key), row)) {
                Add(row.key, row, chunk.problems);
            }
        }
        return;
    }
    ids_.resize(chunk.keys.Size());
    // Rows in year order give the series in the same order year after year, so a block's next
    // key is most often the series after the one before, or the first after the last: checked
    // first, it is found among keys read in order, where hashing it and a look-up in the table
    // of a million keys, waiting for memory, would come at every row. A block holds a key each
    // time its rows change series, so the same key may come again in it.
    std::uint32_t guess = 0;
    for (std::uint32_t j = 0; j < ids_.size(); ++j) {
        const std::string_view key = chunk.keys[j];
        if (guess == keys_.Size()) {
            guess = 0;
        }
        if (guess < keys_.Size() && keys_[guess] == key) {
            ids_[j] = guess;
        } else {
            // 0 when the reader left the hash to the merge (or, rarely, the hash itself).
            const std::uint64_t hash = chunk.keys.HashOf(j);
            ids_[j] = keys_.Intern(key, hash != 0 ? hash : KeyTable::Hash(key));
        }
        guess = ids_[j] + 1;
    }
    while (pages_.size() * PageSize < keys_.Size()) {
        pages_.push_back(std::make_unique<Slots[]>(PageSize));
    }
    for (const RowItem& row : chunk.rows) {
        const std::uint32_t id = ids_[row.key];
        if (!AddPlain(At(id), row)) {
            Add(id, row, chunk.problems);
        }
    }
}

SeriesData SeriesGrouping::View(std::size_t i, std::vector<SeriesEntry>& entries) const {
    const Slots& series = At(i);
    SeriesData data;
    data.key = keys_[static_cast<std::uint32_t>(i)];
    data.minYear = series.minYear;
    data.maxYear = series.maxYear;
    data.anyYear = (series.flags & AnyYear) != 0;
    data.spanTooLong = (series.flags & SpanTooLong) != 0;
    data.rowFault = (series.flags & RowFault) != 0;
    // A period too long fails the run first, whatever came before it.
    if ((series.flags & Repeated) != 0 && !data.spanTooLong) {
        data.repeatedYear = series.repeatedYear;
    }
    if ((series.flags & Problems) != 0) {
        data.problems = &problems_.at(static_cast<std::uint32_t>(i));
    }
    entries.clear();
    if (data.anyYear && !data.spanTooLong && !data.rowFault && !data.repeatedYear) {
        for (std::int64_t year = data.minYear; year <= data.maxYear; ++year) {
            const std::size_t slot = SlotOf(static_cast<std::int32_t>(year));
            if ((series.filled & (std::uint32_t{1} << slot)) != 0) {
                entries.push_back({static_cast<std::int32_t>(year), series.values[slot]});
            }
        }
    }
    data.entries = entries;
    return data;
}

void SplitKey(std::string_view key, std::size_t keyColumns, std::vector<std::string_view>& cells) {
    cells.clear();
    for (std::size_t i = 1; i < keyColumns; ++i) {
        const std::size_t separator = key.find(KeySeparator);
        cells.push_back(key.substr(0, separator));
        key.remove_prefix(separator == std::string_view::npos ? key.size() : separator + 1);
    }
    if (keyColumns > 0) {
        cells.push_back(key);
    }
}

} // namespace trevian::batch
