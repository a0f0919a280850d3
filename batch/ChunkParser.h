#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "exchange/ChunkedInput.h"
#include "exchange/ColumnNames.h"
#include "exchange/RecordReader.h"
#include "batch/ColumnRoles.h"
#include "batch/SeriesGrouping.h"

namespace trevian::batch {

struct ParseSettings {
    Layout layout;
    exchange::Dialect dialect;
    exchange::ReaderLimits limits;
    // Inhabitants the rate is given per (the rate layout only).
    double ratePer = 0;
    // The records the first block starts with, the header's last: title lines above it too.
    std::size_t headerRecords = 1;
    // Each new key of a block hashed as it is read. The merge needs the hash only of a key that is
    // not the series after the one before (a new series, the first year of rows in year order,
    // every row of rows in no order): on one thread it is cheaper left to the merge, on several
    // it is worked out by the readers rather than by the one thread that merges.
    bool hashKeys = false;
};

// The records of a block, as exchange::RecordReader reads them. A record on one line (no field
// that spans lines, no lone "\r"), within the reader's limits and without a doubled quote, is
// split here by the reader's rules, sixteen bytes at a time rather than a look at every byte;
// any other is left to the reader, which also names what is wrong with it.
class BlockRecords {
public:
    BlockRecords(std::string_view text, const ParseSettings& settings, std::uint64_t firstLine);

    bool Next();
    std::span<const exchange::Field> Fields() const { return {fields_.data(), used_}; }
    std::uint64_t Line() const { return recordLine_; }

private:
    bool Split();
    // Split for a record with a quoted field.
    bool SplitQuoted();
    // The storage of the fields grows, and is never cleared, so that a field is one store.
    void Add(const exchange::Field& field) {
        if (used_ == fields_.size()) {
            fields_.resize(2 * used_ + 8);
        }
        fields_[used_++] = field;
    }

    std::string_view text_;
    exchange::RecordReader reader_;
    exchange::ReaderLimits limits_;
    char delimiter_;
    bool quoting_;
    std::size_t pos_ = 0;
    std::uint64_t line_;
    std::uint64_t recordLine_ = 0;
    std::vector<exchange::Field> fields_;
    std::size_t used_ = 0;
};

// Splits a block of whole records into rows of series. Every cell is read as the run would read
// it typed: a value through the run's own parsing and storing, so that the store holds exactly
// the single the run would; a cell the run would refuse is kept as text, for the run to refuse.
// The first block starts with the header row (and the title lines above it, headerRecords in
// all), which skipFirstRecord passes over. Throws
// exchange::EInputError for text that is not a table (the reader's limits, quoting).
void ParseChunk(const exchange::Chunk& chunk, const ParseSettings& settings, bool skipFirstRecord,
                ParsedChunk& out);

// The lines held, now known to stand above a year: their rows go into `out` as rows of their
// series, their skip messages among its skipped lines.
void ReleaseHeld(std::vector<HeldLine>& held, ParsedChunk& out);

// Merges a block into the store in input order: the lines held at the end of the blocks before
// it go in first as rows when the block reads a year, and its own held lines join `held`. What
// is left in `held` at the end of the input is under the table.
void MergeInOrder(SeriesGrouping& store, ParsedChunk& chunk, std::vector<HeldLine>& held);

// A line's cells that are not blank, joined by spaces and cut at sixty characters: how a skipped
// line is quoted.
std::string LineExcerpt(std::span<const exchange::Field> fields);

// The rate per N inhabitants as the text the run is given; the data window's offered rate is
// worked out by the same function.
using exchange::RateText;

} // namespace trevian::batch
