#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/CsvWriter.h"
#include "batch/SeriesRun.h"
#include "analysis/TrendStatistics.h"

namespace trevian::exchange {
class AtomicFile;
class XlsxWriter;
} // namespace trevian::exchange

namespace trevian::batch {

enum class Format { Csv, Tsv, Jsonl, Xlsx };

enum class ColumnKind {
    Text,
    // Whole numbers: bare numbers in JSON and XLSX.
    Year,
    // The texts the window shows; numbers in XLSX, where they read back to the same digits.
    Figure,
};

struct Column {
    std::string name;
    ColumnKind kind;
};

struct TableShape {
    Format format = Format::Csv;
    // CSV as a file of it is written (CsvOptions::ForSpreadsheets): ',' between fields or, when
    // the numbers have a decimal comma, ';', and a byte-order mark, which standard output lacks.
    exchange::CsvOptions csv = exchange::CsvOptions::ForSpreadsheets('.');
    std::vector<Column> columns;
    // The XLSX sheet; one that runs over a sheet's rows goes on as "name (2)" and so on.
    std::string sheetName = "series";
};

// The per-series table: the key columns, the years, the figures and the error.
std::vector<Column> SeriesColumns(const std::vector<std::string>& keyNames,
                                  const std::string& unitSuffix, bool statistics);
// The per-year table.
std::vector<Column> YearColumns(const std::vector<std::string>& keyNames,
                                const std::string& unitSuffix);

// Appends rows in the table's format. Holds no state, so many threads may encode at once;
// XLSX rows are encoded as length-prefixed cells that the writer turns into the sheet's rows.
class RowEncoder {
public:
    explicit RowEncoder(TableShape shape);
    void Append(std::string& out, std::span<const std::string_view> cells) const;
    const TableShape& Shape() const { return shape_; }

private:
    TableShape shape_;
    // JSON Lines: each column's name as its member begins, `"name":`, encoded once.
    std::vector<std::string> members_;
};

// The series' row of the per-series table; the statistics columns, when the table has them, are
// empty when the run stopped before its trend.
void AppendSeriesRow(const RowEncoder& encoder, std::string& out,
                     std::span<const std::string_view> key, const SeriesOutcome& outcome,
                     bool statisticsColumns, const std::string& separator);
// One row per year the run showed, its figures with `separator` as the decimal separator.
void AppendYearRows(const RowEncoder& encoder, std::string& out,
                    std::span<const std::string_view> key, const SeriesOutcome& outcome,
                    const std::string& separator);

// Throws Exception when an output is the input file (by device and inode, whatever the path or
// link that names it) or both outputs are one file: writing would destroy what it reads or the
// other table.
void RefuseOverlappingOutputs(const std::string& input,
                              const std::optional<std::filesystem::path>& output,
                              const std::optional<std::filesystem::path>& years);

// Writes encoded rows to a file, which appears only when Publish succeeds, or to standard output
// when there is no target. Errors throw exchange::EOutputError.
class TableWriter {
public:
    TableWriter(const TableShape& shape, const std::optional<std::filesystem::path>& target);
    ~TableWriter();
    void Write(std::string_view encoded);
    // Rows written at their places by several threads at once: a file of text rows can be, a
    // stream or a workbook (one sheet, written row after row) cannot. Reserve, called in the
    // table's order, gives the place of the next `size` bytes of rows; WriteAt writes them there,
    // from any thread. A table written this way is not given Write.
    bool CanPlaceRows() const;
    std::uint64_t Reserve(std::size_t size);
    void WriteAt(std::uint64_t place, std::string_view encoded);
    // Makes the file complete without touching the target, so that two tables can both be
    // complete before either replaces its file.
    void Finish();
    void Publish();

private:
    TableShape shape_;
    std::unique_ptr<exchange::AtomicFile> file_;
    std::unique_ptr<exchange::XlsxWriter> sheet_;
};

} // namespace trevian::batch
