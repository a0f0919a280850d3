#include "batch/BatchJob.h"
#include "batch/ThreadScratch.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/MpfrLibrary.h"
#include "batch/ChunkParser.h"
#include "errors/Exceptions.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/NumberCells.h"
#include "batch/OrderedParallel.h"
#include "batch/Progress.h"
#include "exchange/RecordReader.h"
#include "batch/SheetInput.h"

namespace trevian::batch {

namespace {

constexpr const char* ProgramName = "trevian-batch";
// Series a worker takes at once: enough to make the hand-over cheap, few enough to keep the
// threads evenly loaded at the end.
constexpr std::size_t BlockSeries = 512;
// With the per-year table, whose rows are thirty a series and about a megabyte a block of
// 512: smaller blocks keep the thirty-odd blocks in flight (and their buffers) to a few tens of MB.
constexpr std::size_t BlockSeriesWithYears = 128;

struct Block {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct BlockOutput {
    std::string series;
    std::string years;
    std::uint64_t failed = 0;
    // Where the block's per-year rows go when they are written at their places.
    std::uint64_t yearsPlace = 0;
};

// The blocks' output buffers, handed back once written: a few tens of them, allocated once,
// where blocks freed on the writing thread and allocated anew on the workers left each worker's
// heap holding memory it could not give back.
class BufferPool {
public:
    std::string Take() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) {
            return {};
        }
        std::string buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }
    void Give(std::string& buffer) {
        buffer.clear();
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(buffer));
    }

private:
    std::mutex mutex_;
    std::vector<std::string> free_;
};

// Where the records of a range of the file start, found by the worker of the range before it:
// the one thing a worker waits on from another. A mutex and a condition variable rather than
// std::atomic's wait: MinGW's libstdc++ lost that wake-up now and then, and the run hung.
class StartLink {
public:
    void Publish(const exchange::RangeStart& start) {
        {
            std::lock_guard lock(mutex_);
            start_ = start;
            known_ = true;
        }
        changed_.notify_all();
    }
    const exchange::RangeStart& Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return known_; });
        return start_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool known_ = false;
    exchange::RangeStart start_;
};

// A block of the input on its way to a worker: one Next gave, or a range of the file that the
// worker reads itself, from where the range before found its records end.
struct ReadTask {
    exchange::Chunk chunk;
    bool header = false;
    bool ranged = false;
    bool last = false;
    exchange::RangeBytes range;
    std::shared_ptr<StartLink> before;
    std::shared_ptr<StartLink> after;
};

struct HeaderRecord {
    std::vector<std::string> cells;
    // The records up to the header's, it included.
    std::size_t records = 0;
    // The title lines above it, for the messages.
    std::vector<std::string> titles;
};

// The header row: the first record, or, as the data window reads a report's table, the first that
// names a year column below title lines without a number.
HeaderRecord FindHeader(const exchange::Chunk& chunk, const exchange::Dialect& dialect,
                        const exchange::ReaderLimits& limits) {
    exchange::RecordReader reader(chunk.text, dialect, chunk.firstLine, limits);
    HeaderRecord first;
    HeaderRecord found;
    std::vector<std::string> cells;
    while (reader.Next()) {
        ++found.records;
        if (reader.Blank()) {
            continue;
        }
        cells.clear();
        bool number = false;
        for (const exchange::Field& field : reader.Fields()) {
            cells.emplace_back(field.text);
            number = number || exchange::IsNumberCell(field.text, dialect.decimalMark);
        }
        if (first.records == 0) {
            first.cells = cells;
            first.records = found.records;
        }
        if (NamesYearColumn(cells)) {
            found.cells = std::move(cells);
            return found;
        }
        if (number) {
            break;
        }
        const std::string excerpt = LineExcerpt(reader.Fields());
        found.titles.push_back("строка " + std::to_string(reader.Line()) + " над заголовком: «" +
                               excerpt + "»");
    }
    return first;
}

std::string SourceName(const std::string& input) {
    return input == "-" ? std::string("<стандартный ввод>") : input;
}

// The series of the input, read on several threads and gathered in the order of the input.
struct ReadInput {
    Layout layout;
    SeriesGrouping store;
    std::uint64_t skippedRows = 0;
};

void Read(const BatchOptions& options, Progress& progress, ReadInput& read) {
    exchange::ChunkOptions chunkOptions;
    // The checks and conversion of the text go to the threads that parse it; of what Next reads
    // (the first block, standard input) the reading thread only finds the record boundaries and
    // counts the lines.
    chunkOptions.decodeLater = true;
    // Twice as many blocks as threads are in flight: 1 MB blocks keep them to a few tens of MB
    // beside the series.
    chunkOptions.blockBytes = 1 << 20;
    // A wide table has a column a series: a million of them, in rows of up to 8 MiB, which a
    // few tens of blocks in flight still hold in memory.
    chunkOptions.limits.maxFields = std::size_t{1} << 20;
    chunkOptions.limits.maxRecordBytes = std::size_t{8} << 20;
    if (CanReadWorkbooks()) {
        chunkOptions.workbook = [](std::string_view bytes) { return WorkbookAsCsv(bytes); };
    }
    exchange::ChunkedInput input(options.input, chunkOptions);
    ParseSettings settings;
    settings.dialect = input.GetDialect();
    settings.limits = chunkOptions.limits;
    settings.ratePer = options.ratePer ? static_cast<double>(*options.ratePer) : 0;
    settings.hashKeys = std::min(options.jobs, UsableCores()) > 1;

    std::optional<exchange::Chunk> first(std::in_place);
    if (!input.Next(*first)) {
        throw Exception("нет ни одной строки");
    }
    exchange::DecodeChunk(*first);
    HeaderRecord found = FindHeader(*first, settings.dialect, settings.limits);
    const std::vector<std::string>& header = found.cells;
    settings.headerRecords = found.records;
    for (const std::string& title : found.titles) {
        progress.Finish();
        std::fprintf(options.messages, "%s: %s: %s, пропущена\n", ProgramName,
                     SourceName(options.input).c_str(), title.c_str());
    }
    if (!settings.dialect.header && !NamesYearColumn(header)) {
        throw Exception("первая строка не похожа на заголовок: нужны названия столбцов, среди "
                        "них год (year или год)");
    }
    settings.layout =
        LayoutFromHeader(header, options.ratePer.has_value(), options.valueColumn);
    if (settings.layout.kind == LayoutKind::Wide) {
        for (const std::size_t column : settings.layout.seriesColumns) {
            read.store.AddKnown(exchange::TrimCell(header[column]));
        }
    }

    std::uint64_t rows = 0;
    bool headerChunk = true;
    // The lines after the last year read so far whose year cell is not a year.
    std::vector<HeldLine> held;
    // The rest of a file is read by the workers, a range each: this thread only hands them out
    // and merges their blocks in order.
    const std::optional<exchange::RangeStart> rest = input.Rest();
    std::uint64_t rangeBegin = rest ? rest->offset : 0;
    bool moreRanges = rest.has_value();
    auto link = std::make_shared<StartLink>();
    if (rest) {
        link->Publish(*rest);
    }
    BufferPool buffers;
    RunOrdered<ReadTask, ParsedChunk>(
        options.jobs,
        [&](ReadTask& task) {
            task.header = headerChunk;
            if (headerChunk) {
                task.chunk = std::move(*first);
                first.reset();
                headerChunk = false;
                return true;
            }
            if (!rest) {
                return input.Next(task.chunk);
            }
            if (!moreRanges) {
                return false;
            }
            task.ranged = true;
            task.range.begin = rangeBegin;
            task.range.end = rangeBegin + chunkOptions.blockBytes;
            // The range that reaches the file's end reads on to it, should the file have grown.
            task.last = task.range.end >= input.RestEnd();
            task.range.bytes = buffers.Take();
            task.before = std::move(link);
            task.after = std::make_shared<StartLink>();
            link = task.after;
            rangeBegin = task.range.end;
            moreRanges = !task.last;
            return true;
        },
        [&](ReadTask& task, ParsedChunk& parsed) {
            if (task.ranged) {
                std::exception_ptr error;
                try {
                    input.ReadRange(task.range.begin, task.range.end, task.last, task.range);
                } catch (...) {
                    error = std::current_exception();
                }
                const exchange::RangeStart start = task.before->Wait();
                // After an error nothing more is read: the ranges after it find nothing of theirs.
                exchange::RangeStart next = start;
                next.offset = std::numeric_limits<std::uint64_t>::max();
                if (!error) {
                    try {
                        next = input.TakeRange(task.range, start, task.chunk);
                    } catch (...) {
                        error = std::current_exception();
                    }
                }
                task.after->Publish(next);
                if (error) {
                    std::rethrow_exception(error);
                }
            }
            exchange::DecodeChunk(task.chunk);
            ParseChunk(task.chunk, settings, task.header, parsed);
        },
        [&](ReadTask& task, ParsedChunk& parsed) {
            MergeInOrder(read.store, parsed, held);
            for (const std::string& message : parsed.skipped) {
                progress.Finish();
                std::fprintf(options.messages, "%s: %s: %s, пропущена\n", ProgramName,
                             SourceName(options.input).c_str(), message.c_str());
            }
            read.skippedRows += parsed.skipped.size();
            rows += parsed.rowCount;
            progress.Reading(rows);
            if (task.ranged) {
                buffers.Give(task.chunk.text);
                if (task.range.afterRecords) {
                    std::rethrow_exception(task.range.afterRecords);
                }
            }
        });
    // A total, a source or a footnote under the table: no year follows, so the table ends above.
    for (const HeldLine& line : held) {
        progress.Finish();
        std::fprintf(options.messages, "%s: %s: %s, пропущена\n", ProgramName,
                     SourceName(options.input).c_str(), line.note.c_str());
    }
    read.store.FinishMerging();
    read.layout = std::move(settings.layout);
}

} // namespace

std::string UnitSuffix(const std::optional<std::int64_t>& ratePer) {
    return ratePer ? "_per_" + std::to_string(*ratePer) : std::string();
}

int RunBatch(const BatchOptions& options) {
    Progress progress(options.progress);
    const std::string source = SourceName(options.input);
    try {
        if (options.format == Format::Xlsx && !options.output) {
            throw Exception("XLSX пишется только в файл: укажите -o ФАЙЛ");
        }
        if (options.ratePer && *options.ratePer <= 0) {
            throw Exception("--rate-per: нужно целое число жителей больше нуля");
        }
        RefuseOverlappingOutputs(options.input, options.output, options.years);
        ReadInput read;
        try {
            Read(options, progress, read);
        } catch (const exchange::EInputError&) {
            throw;
        } catch (const Exception& error) {
            throw Exception(source + ": " + error.Message());
        }
        progress.Finish();

        TableShape seriesShape;
        seriesShape.format = options.format;
        seriesShape.csv = exchange::CsvOptions::ForSpreadsheets(options.decimalComma ? ',' : '.');
        const std::string suffix = UnitSuffix(options.ratePer);
        seriesShape.columns = SeriesColumns(read.layout.keyNames, suffix, options.statistics);
        TableShape yearShape = seriesShape;
        yearShape.columns = YearColumns(read.layout.keyNames, suffix);
        yearShape.sheetName = "years";
        const RowEncoder seriesEncoder(seriesShape);
        const RowEncoder yearEncoder(yearShape);
        TableWriter seriesWriter(seriesShape, options.output);
        std::optional<TableWriter> yearWriter;
        if (options.years) {
            yearWriter.emplace(yearShape, options.years);
        }

        RunSettings settings;
        settings.separator = options.decimalComma ? "," : ".";
        settings.sourceName = source;
        settings.statistics = options.statistics;
        const std::size_t total = read.store.Size();
        const bool wantYears = options.years.has_value();
        const std::size_t blockSeries = wantYears ? BlockSeriesWithYears : BlockSeries;
        // The per-year table, thirty rows a series, is written at its places by the workers; the
        // per-series table, a thirtieth of it, in order by this thread, as is everything on one
        // job: the writes at places copy into room mapped in memory, which the kernel clears
        // first, a cost that pays only for gigabytes copied by several threads at once.
        const bool placeYears =
            std::min(options.jobs, UsableCores()) > 1 && yearWriter && yearWriter->CanPlaceRows();
        std::size_t next = 0;
        BufferPool buffers;
        std::uint64_t done = 0;
        std::uint64_t failed = 0;
        RunOrdered<Block, BlockOutput>(
            options.jobs,
            [&](Block& block) {
                if (next >= total) {
                    return false;
                }
                block = {next, std::min(total, next + blockSeries)};
                next = block.end;
                return true;
            },
            [&](Block& block, BlockOutput& output) {
                output.series = buffers.Take();
                if (wantYears) {
                    output.years = buffers.Take();
                }
                auto& entries = ThreadScratch<std::vector<SeriesEntry>>([] {});
                auto& outcome = ThreadScratch<SeriesOutcome>([] {});
                for (std::size_t i = block.begin; i < block.end; ++i) {
                    const SeriesData series = read.store.View(i, entries);
                    outcome.Clear();
                    AnalyseSeries(series, settings, outcome);
                    auto& key = ThreadScratch<std::vector<std::string_view>>([] {});
                    SplitKey(series.key, read.layout.keyNames.size(), key);
                    AppendSeriesRow(seriesEncoder, output.series, key, outcome, options.statistics,
                                    settings.separator);
                    if (wantYears) {
                        AppendYearRows(yearEncoder, output.years, key, outcome, settings.separator);
                    }
                    output.failed += outcome.failed ? 1 : 0;
                }
            },
            // In the tables' order: a block's per-year rows get their places, or go into a stream
            // or a workbook, which take them one after another.
            [&](Block& block, BlockOutput& output) {
                seriesWriter.Write(output.series);
                buffers.Give(output.series);
                if (placeYears) {
                    output.yearsPlace = yearWriter->Reserve(output.years.size());
                } else if (yearWriter) {
                    yearWriter->Write(output.years);
                    buffers.Give(output.years);
                }
                failed += output.failed;
                done += block.end - block.begin;
                progress.Running(done, total);
            },
            // MPFR keeps caches per thread; a worker frees its own.
            [] { FreeMpfrThreadCaches(); },
            // Then the workers write the per-year rows at their places, several blocks at once,
            // where one thread writing gigabytes of them held every worker back. Without such
            // writes there is no finishing stage, whose tasks stay in flight until it ran.
            !placeYears ? std::function<void(Block&, BlockOutput&)>()
                        : [&](Block&, BlockOutput& output) {
                              yearWriter->WriteAt(output.yearsPlace, output.years);
                              buffers.Give(output.years);
                          });
        // Both tables complete before either replaces its file: both are written or neither.
        seriesWriter.Finish();
        if (yearWriter) {
            yearWriter->Finish();
        }
        seriesWriter.Publish();
        if (yearWriter) {
            yearWriter->Publish();
        }
        progress.Finish();
        if (failed > 0 || read.skippedRows > 0) {
            std::fprintf(options.messages, "%s: %s: рядов с ошибками: %s из %s", ProgramName,
                         source.c_str(), GroupedNumber(failed).c_str(),
                         GroupedNumber(total).c_str());
            if (read.skippedRows > 0) {
                std::fprintf(options.messages, ", пропущено строк: %s",
                             GroupedNumber(read.skippedRows).c_str());
            }
            std::fprintf(options.messages, "\n");
            return ExitSomeFailed;
        }
        return ExitAllGood;
    } catch (const exchange::EInputError& error) {
        progress.Finish();
        // A message with a line names it itself; one without names the input.
        if (error.Line() != 0) {
            std::fprintf(options.messages, "%s: %s: %s\n", ProgramName, source.c_str(),
                         error.Message().c_str());
        } else {
            std::fprintf(options.messages, "%s: %s\n", ProgramName, error.Message().c_str());
        }
        return ExitUnusable;
    } catch (const Exception& error) {
        progress.Finish();
        std::fprintf(options.messages, "%s: %s\n", ProgramName, error.Message().c_str());
        return ExitUnusable;
    }
}

} // namespace trevian::batch
