/*
 * Collects the rows of parsed chunks into series, and packs short decimal cells into the bits of a
 * float so that their text can be rebuilt. Merge turns chunk keys into series ids through
 * KeyTable, then hands each row to Add, which files it under its year and records faults as flags
 * that decide whether later rows still count. Wide chunks carry series ids already, so AddKnown
 * must have created those series first. View rebuilds one series in year order from its slots, and
 * SplitKey takes a joined key apart.
 */
#include "SeriesStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "TrendComputation.h"

namespace trevian::batch {

namespace {

// A series id splits into a page number (high bits) and a place in the page (low 12 bits): id 5000
// is page 1, place 904. Pages are allocated whole, so adding one never moves existing slots.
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

// C++ remainders take the sign of the year, so negative ones are shifted up: year -1 gives slot
// 29, while 2009 gives 29 and 2010 gives 0.
std::size_t SlotOf(std::int32_t year) {
    const std::int32_t slot = year % static_cast<std::int32_t>(SlotCount);
    return static_cast<std::size_t>(slot < 0 ? slot + static_cast<std::int32_t>(SlotCount) : slot);
}

// Exponent all ones, the quiet bit clear and bit 21 set: a signalling NaN that neither a stored
// value, nor the quiet NaN of a refused cell, nor an infinity (empty payload) can be.
constexpr std::uint32_t PackedMark = 0x7F800000u | (1u << 21);
// Covers the exponent, the quiet bit and bit 21 but not the sign, so negative packed cells are
// recognised too.
constexpr std::uint32_t PackedMask = 0x7FE00000u;
constexpr std::uint32_t DigitBits = 18;
constexpr std::uint32_t MaxPackedDigits = (1u << DigitBits) - 1;
// The largest count that fits the three bits between the digits and the mark bit.
constexpr int MaxPackedDecimals = 7;

} // namespace

// Packs text only if AppendPackedCell can give back the same number with the same decimals:
// "12.50" becomes digits 1250 with 2 decimals. Empty text, a plus sign, ".5", "5.", a second mark
// and too many digits or decimals give nullopt. Leading zeros are not kept, so "007" comes back as
// "7". The result is a bit pattern and must not be used in arithmetic.
std::optional<float> PackPlainCell(std::string_view text, char decimalMark) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        i = 1;
    }
    std::uint32_t digits = 0;
    bool anyDigit = false;
    // -1 before the mark.
    int decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
            // Checked after each digit, so the next multiplication by ten cannot overflow 32 bits.
            if (digits > MaxPackedDigits) {
                return std::nullopt;
            }
            anyDigit = true;
            decimals += decimals >= 0 ? 1 : 0;
            continue;
        }
        if (c == decimalMark && decimals < 0 && anyDigit) {
            decimals = 0;
            continue;
        }
        return std::nullopt;
    }
    if (!anyDigit || decimals == 0 || decimals > MaxPackedDecimals) {
        return std::nullopt;
    }
    const std::uint32_t bits =
        (negative ? 0x80000000u : 0u) | PackedMark |
        (static_cast<std::uint32_t>(decimals < 0 ? 0 : decimals) << DigitBits) | digits;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool IsPackedCell(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & PackedMask) == PackedMark;
}

void AppendPackedCell(std::string& out, float value, char separator) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & 0x80000000u) != 0) {
        out += '-';
    }
    const int decimals = static_cast<int>((bits >> DigitBits) & 7u);
    std::uint32_t digits = bits & MaxPackedDigits;
    // At least one digit before the mark: 5 with two decimals is 0.05.
    char text[16];
    int length = 0;
    // Digits come out lowest first and are written in reverse below. The text needs at most 8
    // characters: 7 decimals and one digit before the mark.
    do {
        text[length++] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    } while (digits != 0 || length <= decimals);
    for (int k = length - 1; k >= 0; --k) {
        out += text[k];
        if (k == decimals && k != 0) {
            out += separator;
        }
    }
}

std::uint64_t KeyTable::Hash(std::string_view key) {
    return std::hash<std::string_view>()(key);
}

// Keys lie back to back, and ends_ holds where each one stops: after "ab" and "c" it is 2, 3, so
// id 1 is the one byte from 2. Adding a key may move the bytes and invalidate earlier views.
std::string_view KeyTable::operator[](std::uint32_t id) const {
    const std::uint64_t begin = id == 0 ? 0 : ends_[id - 1];
    return std::string_view(bytes_).substr(begin, ends_[id] - begin);
}

// Leaves the key out of the index, so Intern never finds it and equal keys get separate ids. The
// zero hash only keeps hashes_ in step with ends_.
std::uint32_t KeyTable::Append(std::string_view key) {
    bytes_.append(key);
    ends_.push_back(bytes_.size());
    hashes_.push_back(0);
    return static_cast<std::uint32_t>(ends_.size() - 1);
}

// The size starts at 64 and doubles, staying a power of two as the masks require. Slots hold id +
// 1, with 0 for empty.
void KeyTable::Grow() {
    std::vector<std::uint32_t> slots(std::max<std::size_t>(64, slots_.size() * 2), 0);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint32_t slot : slots_) {
        if (slot == 0) {
            continue;
        }
        std::size_t i = hashes_[slot - 1] & mask;
        while (slots[i] != 0) {
            i = (i + 1) & mask;
        }
        slots[i] = slot;
    }
    slots_.swap(slots);
}

std::uint32_t KeyTable::Intern(std::string_view key, std::uint64_t hash) {
    // At most half full, so a probe ends soon.
    if (2 * (ends_.size() + 1) > slots_.size()) {
        Grow();
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (;;) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0) {
            break;
        }
        // Different keys may share a hash, so the bytes decide.
        if (hashes_[slot - 1] == hash && (*this)[slot - 1] == key) {
            return slot - 1;
        }
        i = (i + 1) & mask;
    }
    bytes_.append(key);
    ends_.push_back(bytes_.size());
    hashes_.push_back(hash);
    slots_[i] = static_cast<std::uint32_t>(ends_.size());
    return static_cast<std::uint32_t>(ends_.size() - 1);
}

// Ids restart at 0, so the index must be emptied too: a stale slot would point at a removed key.
void KeyTable::Clear() {
    bytes_.clear();
    ends_.clear();
    hashes_.clear();
    std::fill(slots_.begin(), slots_.end(), 0);
}

// Keys can still be read by id, but Intern must not follow: it would no longer find the old keys,
// and new hashes would land at the wrong ids.
void KeyTable::DropIndex() {
    slots_ = {};
    hashes_ = {};
}

struct SeriesStore::Slots {
    std::int32_t minYear = 0;
    std::int32_t maxYear = 0;
    std::int32_t repeatedYear = 0;
    // Bit k: slot k holds the value of its year.
    std::uint32_t filled = 0;
    std::uint8_t flags = 0;
    // A value means something only where its bit in filled is set.
    float values[SlotCount];
};

// Defined here because destroying the pages needs the complete Slots type.
SeriesStore::SeriesStore() = default;
SeriesStore::~SeriesStore() = default;

SeriesStore::Slots& SeriesStore::At(std::size_t i) {
    return pages_[i >> PageBits][i & (PageSize - 1)];
}

const SeriesStore::Slots& SeriesStore::At(std::size_t i) const {
    return pages_[i >> PageBits][i & (PageSize - 1)];
}

void SeriesStore::AddKnown(std::string_view key) {
    keys_.Append(key);
    if (pages_.size() * PageSize < keys_.Size()) {
        pages_.push_back(std::make_unique<Slots[]>(PageSize));
    }
}

void SeriesStore::Add(std::uint32_t id, const RowItem& row, std::vector<CellProblem>& problems) {
    Slots& series = At(id);
    // The first unreadable row settles the series, so nothing after it may replace its message.
    if ((series.flags & RowFault) != 0) {
        return;
    }
    CellProblem* problem =
        row.problem >= 0 ? &problems[static_cast<std::size_t>(row.problem)] : nullptr;
    if (problem != nullptr && problem->kind == CellProblem::Kind::Row) {
        series.flags |= RowFault;
        std::vector<CellProblem>& kept = problems_[id];
        kept.clear();
        kept.push_back(std::move(*problem));
        series.flags |= Problems;
        return;
    }
    if ((series.flags & AnyYear) == 0) {
        series.minYear = series.maxYear = row.year;
        series.flags |= AnyYear;
    } else {
        // The range keeps widening even after the series is known to fail, because the outcome
        // reports its first and last year.
        series.minYear = std::min(series.minYear, row.year);
        series.maxYear = std::max(series.maxYear, row.year);
    }
    if ((series.flags & SpanTooLong) != 0) {
        return;
    }
    // Both ends count: 1990 and 2020 make 31 years. The 64-bit sum cannot overflow for far-apart
    // years.
    if (std::int64_t{series.maxYear} - series.minYear + 1 > MaxPeriodYears) {
        // The period fails the run before any value, so the values no longer matter.
        series.flags |= SpanTooLong;
        DropProblems(id, series);
        return;
    }
    // Tested after the span, so a later year can still turn a repeated-year failure into a period
    // failure.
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
        // The run finds the problem of a NaN entry by its year, so the two must match.
        problem->year = row.year;
        problems_[id].push_back(std::move(*problem));
        series.flags |= Problems;
    }
}

// The flag and the map entry go together: View calls at() whenever the flag is set, which throws
// if the entry is gone.
void SeriesStore::DropProblems(std::uint32_t id, Slots& series) {
    if ((series.flags & Problems) != 0) {
        problems_.erase(id);
        series.flags &= static_cast<std::uint8_t>(~Problems);
    }
}

void SeriesStore::Merge(ParsedChunk& chunk) {
    if (chunk.wide) {
        for (const RowItem& row : chunk.rows) {
            Add(row.key, row, chunk.problems);
        }
        return;
    }
    ids_.resize(chunk.keys.Size());
    for (std::uint32_t j = 0; j < ids_.size(); ++j) {
        ids_[j] = keys_.Intern(chunk.keys[j], chunk.keys.HashOf(j));
    }
    // Pages must cover every new id before the rows are added, since At checks no bounds.
    while (pages_.size() * PageSize < keys_.Size()) {
        pages_.push_back(std::make_unique<Slots[]>(PageSize));
    }
    for (const RowItem& row : chunk.rows) {
        Add(ids_[row.key], row, chunk.problems);
    }
}

SeriesData SeriesStore::View(std::size_t i, std::vector<SeriesEntry>& entries) const {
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
        // Years without a value are skipped, so 2001 and 2003 give two entries, and the check
        // before the run reports 2002 as missing. The 64-bit counter can pass the largest year
        // without overflow.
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

// The last cell takes all that remains, and cells the key lacks come out empty: "a" and "b"
// joined, split for three columns, give "a", "b" and "". The cells point into the key's own bytes.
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
