// The batch's own paths over any text: the header's layout, the rows grouped into series, each
// series run as typed and its rows encoded. Nothing may crash or leak; the text read as one block
// or as two gives the same series; every series gets exactly one output row, failing with a
// message or holding its figures, never both empty.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <tuple>
#include <string>

#include "batch/ChunkParser.h"
#include "exchange/ChunkedInput.h"
#include "batch/ColumnRoles.h"
#include "exchange/Dialect.h"
#include "exchange/ExchangeErrors.h"
#include "errors/Exceptions.h"
#include "exchange/NumberCells.h"
#include "batch/OutputTables.h"
#include "exchange/RecordReader.h"
#include "batch/SeriesRun.h"

namespace {

using namespace trevian;
using namespace trevian::batch;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool SameSeries(const SeriesData& a, const SeriesData& b) {
    if (std::tie(a.key, a.minYear, a.maxYear, a.anyYear, a.spanTooLong, a.rowFault,
                 a.repeatedYear) != std::tie(b.key, b.minYear, b.maxYear, b.anyYear, b.spanTooLong,
                                             b.rowFault, b.repeatedYear) ||
        a.entries.size() != b.entries.size() ||
        (a.problems == nullptr) != (b.problems == nullptr)) {
        return false;
    }
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const SeriesEntry& x = a.entries[i];
        const SeriesEntry& y = b.entries[i];
        // Bit for bit: NaN marks a refused cell in both.
        if (x.year != y.year || std::memcmp(&x.value, &y.value, sizeof x.value) != 0) {
            return false;
        }
    }
    return a.problems == nullptr || a.problems->size() == b.problems->size();
}

// The batch's split of the records against the reader's, record by record, field by field, and
// the error where the reader stops.
template <typename Reader> std::string NextRecord(Reader& reader, bool& more) {
    std::string record;
    try {
        more = reader.Next();
        if (!more) {
            return record;
        }
        record = std::to_string(reader.Line());
        for (const exchange::Field& field : reader.Fields()) {
            record += '|' + std::to_string(field.line) + ':' + std::to_string(field.Column()) +
                      ':' + std::string(field.text);
        }
    } catch (const exchange::EInputError& error) {
        more = false;
        record = "error " + error.Message();
    }
    return record;
}

void CheckRecordsAsTheReader(std::string_view text, const ParseSettings& settings) {
    exchange::RecordReader reader(text, settings.dialect, 7, settings.limits);
    BlockRecords records(text, settings, 7);
    for (bool more = true; more;) {
        bool blockMore = false;
        const std::string expected = NextRecord(reader, more);
        Check(NextRecord(records, blockMore) == expected && blockMore == more);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the rate and the output separator; the rest is the table.
    const bool rate = (data[0] & 1) != 0;
    const std::string separator = (data[0] & 2) != 0 ? "," : ".";
    exchange::Chunk chunk;
    chunk.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);

    ParseSettings settings;
    settings.dialect = exchange::DetectDialect(chunk.text);
    settings.limits = {4096, 64};
    settings.ratePer = 100000;
    CheckRecordsAsTheReader(chunk.text, settings);
    SeriesGrouping store;
    // The same rows in two blocks, split at a record boundary near the middle.
    SeriesGrouping split;
    try {
        exchange::RecordReader reader(chunk.text, settings.dialect, 1, settings.limits);
        if (!reader.Next()) {
            return 0;
        }
        std::vector<std::string> header;
        for (const exchange::Field& field : reader.Fields()) {
            header.emplace_back(field.text);
        }
        settings.layout = LayoutFromHeader(header, rate);
        if (settings.layout.kind == LayoutKind::Wide) {
            for (const std::size_t column : settings.layout.seriesColumns) {
                store.AddKnown(exchange::TrimCell(header[column]));
                split.AddKnown(exchange::TrimCell(header[column]));
            }
        }
        ParsedChunk parsed;
        ParseChunk(chunk, settings, true, parsed);
        std::vector<HeldLine> wholeHeld;
        MergeInOrder(store, parsed, wholeHeld);

        const std::string_view text = chunk.text;
        const std::size_t cut =
            exchange::LastRecordEnd(text.substr(0, text.size() / 2), settings.dialect, false);
        exchange::Chunk first;
        first.text = text.substr(0, cut);
        exchange::Chunk second;
        second.text = text.substr(cut);
        second.firstLine =
            1 + static_cast<std::uint64_t>(std::count(first.text.begin(), first.text.end(), '\n'));
        ParsedChunk firstParsed;
        ParseChunk(first, settings, true, firstParsed);
        std::vector<HeldLine> held;
        MergeInOrder(split, firstParsed, held);
        ParsedChunk secondParsed;
        // The header is in the second block when the first holds no whole record.
        ParseChunk(second, settings, cut == 0, secondParsed);
        MergeInOrder(split, secondParsed, held);
    } catch (const Exception&) {
        return 0;
    }
    store.FinishMerging();
    Check(store.Size() == split.Size());

    RunSettings run;
    run.separator = separator;
    run.sourceName = "fuzz";
    TableShape shape;
    shape.columns = SeriesColumns(settings.layout.keyNames, "", true);
    const RowEncoder encoder(shape);
    std::string out;
    std::vector<SeriesEntry> entries;
    std::vector<SeriesEntry> splitEntries;
    for (std::size_t i = 0; i < store.Size(); ++i) {
        const SeriesData series = store.View(i, entries);
        Check(SameSeries(series, split.View(i, splitEntries)));
        Check(series.entries.size() <= 30);
        for (std::size_t e = 0; e < series.entries.size(); ++e) {
            Check(series.entries[e].year >= series.minYear &&
                  series.entries[e].year <= series.maxYear);
            Check(e == 0 || series.entries[e - 1].year < series.entries[e].year);
        }
        SeriesOutcome outcome;
        AnalyseSeries(series, run, outcome);
        Check(outcome.failed == !outcome.error.empty());
        Check(outcome.failed || outcome.record.intensity.has_value());
        std::vector<std::string_view> key;
        SplitKey(series.key, settings.layout.keyNames.size(), key);
        std::string row;
        AppendSeriesRow(encoder, row, key, outcome, true, separator);
        Check(!row.empty() && row.back() == '\n');
        out += row;
    }
    return 0;
}
