// The batch's own paths over any text: the header's layout, the rows grouped into series, each
// series run as typed and its rows encoded. Nothing may crash or leak; every series gets exactly
// one output row, failing with a message or holding its figures, never both empty.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ChunkParser.h"
#include "ColumnRoles.h"
#include "Dialect.h"
#include "Exceptions.h"
#include "NumberCells.h"
#include "OutputTables.h"
#include "RecordReader.h"
#include "SeriesRun.h"

namespace {

using namespace trevian;
using namespace trevian::batch;

void Check(bool condition) {
    if (!condition) {
        std::abort();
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
    SeriesStore store;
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
            }
        }
        ParsedChunk parsed;
        ParseChunk(chunk, settings, true, parsed);
        store.Merge(parsed);
    } catch (const Exception&) {
        return 0;
    }

    RunSettings run;
    run.separator = separator;
    run.sourceName = "fuzz";
    TableShape shape;
    shape.columns = SeriesColumns(settings.layout.keyNames, "", true);
    const RowEncoder encoder(shape);
    std::string out;
    for (std::size_t i = 0; i < store.Size(); ++i) {
        const SeriesData& series = store[i];
        Check(series.entries.size() <= 31);
        SeriesOutcome outcome;
        AnalyseSeries(series, run, outcome);
        Check(outcome.failed == !outcome.error.empty());
        Check(outcome.failed || outcome.record.lines.size() > 0);
        const std::vector<std::string_view> key = {series.key};
        std::string row;
        AppendSeriesRow(encoder, row, key, outcome, true, separator);
        Check(!row.empty() && row.back() == '\n');
        out += row;
    }
    return 0;
}
