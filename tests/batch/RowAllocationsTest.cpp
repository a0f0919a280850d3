#include "batch/OutputTables.h"
#include "batch/SeriesRun.h"
#include "analysis/TrendStatistics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Every allocation of this program is counted: the workers' rows are written millions of times,
// and each allocation there is a turn on the heap's lock, which many threads queue for (under
// Wine, whose heap has one lock, fifteen workers ran slower than one).

// Every operator new of this program, counted by CountingAllocator.cpp.
extern std::atomic<long> Allocations;

namespace trevian::batch {
namespace {

struct RowsCase {
    std::string name;
    Format format;
    char decimalMark;
};

void PrintTo(const RowsCase& c, std::ostream* out) {
    *out << c.name;
}

class RowAllocationsTest : public testing::TestWithParam<RowsCase> {};

// Thirty years whose figures have fifteen digits and more, too long for a string's own room.
SeriesOutcome ThirtyYears() {
    SeriesOutcome outcome;
    RunRecord& record = outcome.record;
    record.firstYear = 1991;
    for (int i = 0; i < 30; ++i) {
        record.values.push_back(100.3f + 1.7f * static_cast<float>(i));
        record.trend.push_back(99.9f + 1.6f * static_cast<float>(i));
        record.deviation.push_back(-0.0123456f * static_cast<float>(i + 1));
    }
    return outcome;
}

TEST_P(RowAllocationsTest, YearRowsAllocateNothingOnceTheirBuffersHaveRoom) {
    const RowsCase& c = GetParam();
    TableShape shape;
    shape.format = c.format;
    shape.csv = exchange::CsvOptions::ForSpreadsheets(c.decimalMark);
    shape.columns = YearColumns({"region", "disease"}, "");
    const RowEncoder encoder(shape);
    const std::string separator(1, c.decimalMark);
    const SeriesOutcome outcome = ThirtyYears();
    const std::vector<std::string_view> key = {"Район 1", "грипп"};

    std::string out;
    AppendYearRows(encoder, out, key, outcome, separator);
    const std::string first = out;
    out.clear();
    AppendYearRows(encoder, out, key, outcome, separator);
    out.clear();

    const long before = Allocations.load();
    AppendYearRows(encoder, out, key, outcome, separator);
    const long made = Allocations.load() - before;

    EXPECT_EQ(made, 0);
    EXPECT_EQ(out, first);
    // The figures are those of the run, each with its fifteen digits.
    EXPECT_NE(out.find(c.decimalMark == ',' ? "100,300003051758" : "100.300003051758"),
              std::string::npos)
        << out.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(Formats, RowAllocationsTest,
                         testing::Values(RowsCase{"CsvPoint", Format::Csv, '.'},
                                         RowsCase{"CsvComma", Format::Csv, ','},
                                         RowsCase{"TsvPoint", Format::Tsv, '.'}),
                         [](const testing::TestParamInfo<RowsCase>& info) {
                             return info.param.name;
                         });

struct SeriesRowsCase {
    std::string name;
    Format format;
    char decimalMark;
    bool statistics;
};

void PrintTo(const SeriesRowsCase& c, std::ostream* out) {
    *out << c.name;
}

class SeriesRowAllocationsTest : public testing::TestWithParam<SeriesRowsCase> {};

// A run that got as far as its statistics, with figures of fifteen digits and more, too long for
// a string's own room; with a value of zero the APC and its forecast are reasons.
SeriesOutcome ThirtyYearsWithFigures(bool zero) {
    SeriesOutcome outcome = ThirtyYears();
    RunRecord& record = outcome.record;
    if (zero) {
        record.values[7] = 0;
    }
    record.lastYear = 2020;
    record.a = RunFigure{98.3000030517578};
    record.b = RunFigure{1.70000004768372};
    record.growthRate = RunFigure{1.01234567890123};
    record.growthIncrement = RunFigure{1.23456789012345};
    record.direction = "тенденция к росту";
    record.intensity = "тенденция умеренно выраженая";
    record.statistics = ComputeTrendStatistics(record.values);
    return outcome;
}

TEST_P(SeriesRowAllocationsTest, SeriesRowsAllocateNothingOnceTheirBuffersHaveRoom) {
    const SeriesRowsCase& c = GetParam();
    TableShape shape;
    shape.format = c.format;
    shape.csv = exchange::CsvOptions::ForSpreadsheets(c.decimalMark);
    shape.columns = SeriesColumns({"region", "disease"}, "", c.statistics);
    const RowEncoder encoder(shape);
    const std::string separator(1, c.decimalMark);
    const std::vector<std::string_view> key = {"Район 1", "грипп"};
    for (const bool zero : {false, true}) {
        SCOPED_TRACE(zero ? "with a value of zero" : "with every value above zero");
        const SeriesOutcome outcome = ThirtyYearsWithFigures(zero);
        std::string out;
        AppendSeriesRow(encoder, out, key, outcome, c.statistics, separator);
        const std::string first = out;
        out.clear();
        AppendSeriesRow(encoder, out, key, outcome, c.statistics, separator);
        out.clear();

        const long before = Allocations.load();
        AppendSeriesRow(encoder, out, key, outcome, c.statistics, separator);
        const long made = Allocations.load() - before;

        EXPECT_EQ(made, 0);
        EXPECT_EQ(out, first);
        EXPECT_NE(out.find(c.decimalMark == ',' ? "98,3000030517578" : "98.3000030517578"),
                  std::string::npos)
            << out;
        // The statistics' figures are written when asked for, their reasons included.
        EXPECT_EQ(out.find("есть нулевые или отрицательные значения") != std::string::npos,
                  c.statistics && zero)
            << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SeriesRowAllocationsTest,
    testing::Values(SeriesRowsCase{"CsvPoint", Format::Csv, '.', false},
                    SeriesRowsCase{"CsvPointStatistics", Format::Csv, '.', true},
                    SeriesRowsCase{"CsvCommaStatistics", Format::Csv, ',', true},
                    SeriesRowsCase{"TsvPointStatistics", Format::Tsv, '.', true},
                    SeriesRowsCase{"JsonLinesStatistics", Format::Jsonl, '.', true},
                    SeriesRowsCase{"XlsxCellsStatistics", Format::Xlsx, ',', true}),
    [](const testing::TestParamInfo<SeriesRowsCase>& info) { return info.param.name; });

} // namespace
} // namespace trevian::batch
