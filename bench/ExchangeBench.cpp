/*
 * Measures the steps of reading a table: splitting text into records, reading a file in blocks,
 * and bringing number cells to one form. The first two work on the same generated texts, where the
 * argument 0 picks the plain one and 1 the one with quoted fields, and both report bytes per
 * second.
 */
#include "exchange/ChunkedInput.h"
#include "exchange/Dialect.h"
#include "exchange/NumberCells.h"
#include "exchange/RecordReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace trevian::exchange;

namespace {

// A long-layout table as the batch program reads it: region, disease, year, value; about 64 MB.
std::string LongCsv(bool quoted) {
    std::string text = "region,disease,year,value\n";
    text.reserve(70 << 20);
    // The size is checked between series, so the text passes 64 MiB by less than one series of
    // thirty lines, well within the reserved 70 MiB.
    for (int series = 0; text.size() < (64 << 20); ++series) {
        // The quoted name holds a comma, so the reader must honour the quotes to find four fields.
        const std::string region = quoted ? "\"Район " + std::to_string(series % 5000) + ", центр\""
                                          : "Район " + std::to_string(series % 5000);
        for (int year = 1995; year < 2025; ++year) {
            text += region;
            text += ",грипп,";
            text += std::to_string(year);
            text += ',';
            // to_string writes six decimals and substr keeps six characters: 219.45 becomes
            // "219.450000" and then "219.45", while 7.5 becomes "7.5000".
            text += std::to_string((series * 37 + year * 11) % 100000 / 100.0).substr(0, 6);
            text += '\n';
        }
    }
    return text;
}

// The first call builds both texts, whichever is asked for; callers make it before their timed
// loop.
const std::string& Csv(bool quoted) {
    static const std::string plain = LongCsv(false);
    static const std::string withQuotes = LongCsv(true);
    return quoted ? withQuotes : plain;
}

void ReadRecords(benchmark::State& state) {
    const std::string& text = Csv(state.range(0) != 0);
    const Dialect dialect = DetectDialect(text);
    for (auto _ : state) {
        RecordReader reader(text, dialect);
        std::size_t fields = 0;
        while (reader.Next()) {
            fields += reader.Fields().size();
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadRecords)->Arg(0)->Arg(1)->ArgName("quoted")->Unit(benchmark::kMillisecond);

// The file read in blocks (boundaries, encoding check, copy), without parsing the blocks.
void ReadChunks(benchmark::State& state) {
    const std::string& text = Csv(state.range(0) != 0);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "trevian-exchange-bench.csv";
    // The temporary stream is closed at the end of this statement, so the whole file is written
    // before the first ChunkedInput opens it.
    std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state) {
        ChunkedInput input(path.string());
        Chunk chunk;
        std::size_t bytes = 0;
        while (input.Next(chunk)) {
            bytes += chunk.text.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadChunks)->Arg(0)->Arg(1)->ArgName("quoted")->Unit(benchmark::kMillisecond);

void CanonicalNumberOfACell(benchmark::State& state) {
    const std::string cells[] = {"123.45", "1 234,5", "  17 ", "н/д"};
    std::size_t i = 0;
    for (auto _ : state) {
        // The separator follows the cell's index: cells 0 and 2 are read with a point, 1 and 3
        // with a comma, so "1 234,5" gets the comma it needs.
        benchmark::DoNotOptimize(CanonicalNumber(cells[i % 4], i % 2 ? ',' : '.'));
        ++i;
    }
}
BENCHMARK(CanonicalNumberOfACell);

} // namespace
