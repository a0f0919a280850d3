#include "batch/SeriesGrouping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "batch/ChunkParser.h"
#include "batch/ColumnRoles.h"
#include "exchange/Dialect.h"
#include "analysis/Extended.h"
#include "analysis/NumberText.h"

// The grouping of rows into series and the plain cells packed into a value's place: what the
// differential test meets only by chance.

namespace trevian::batch {
namespace {

// The series of a long table read as one block.
std::vector<SeriesData> Group(const std::string& text, SeriesGrouping& store,
                              std::vector<std::vector<SeriesEntry>>& entries) {
    ParseSettings settings;
    settings.dialect = exchange::DetectDialect(text);
    settings.layout = LayoutFromHeader({"region", "year", "value"}, false);
    exchange::Chunk chunk;
    chunk.text = text;
    ParsedChunk parsed;
    ParseChunk(chunk, settings, true, parsed);
    store.Merge(parsed);
    store.FinishMerging();
    entries.resize(store.Size());
    std::vector<SeriesData> series;
    for (std::size_t i = 0; i < store.Size(); ++i) {
        series.push_back(store.View(i, entries[i]));
    }
    return series;
}

// The series of a long table read as several blocks, merged one after another; the first block
// starts with the header. Each series as its key and its entries, a value as its bits: a plain
// cell is packed into a NaN's payload.
std::map<std::string, std::vector<std::pair<std::int32_t, std::uint32_t>>> GroupBlocks(
    const std::vector<std::string>& blocks, std::vector<std::string>& order) {
    ParseSettings settings;
    settings.dialect = exchange::DetectDialect(blocks.front());
    settings.layout = LayoutFromHeader({"region", "year", "value"}, false);
    SeriesGrouping store;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        exchange::Chunk chunk;
        chunk.text = blocks[i];
        ParsedChunk parsed;
        ParseChunk(chunk, settings, i == 0, parsed);
        store.Merge(parsed);
    }
    store.FinishMerging();
    std::map<std::string, std::vector<std::pair<std::int32_t, std::uint32_t>>> series;
    std::vector<SeriesEntry> entries;
    for (std::size_t i = 0; i < store.Size(); ++i) {
        const SeriesData data = store.View(i, entries);
        order.emplace_back(data.key);
        auto& kept = series[std::string(data.key)];
        EXPECT_TRUE(kept.empty()) << "the key «" << data.key << "» is two series";
        for (const SeriesEntry& entry : data.entries) {
            kept.emplace_back(entry.year, std::bit_cast<std::uint32_t>(entry.value));
        }
    }
    return series;
}

// Rows in year order, where each block's keys mostly follow the series of the year before, give
// the series that the same rows in series order give: with a series missing from a year, one
// that first appears in a later year, a year whose rows come in another order, and blocks that
// end inside a year.
TEST(SeriesGroupingTest, RowsInYearOrderMakeTheSeriesThatSeriesOrderMakes) {
    const std::vector<std::string> keys = {"A", "B", "C", "D", "E", "F", "G"};
    std::vector<std::string> yearRows;
    std::string seriesRows;
    std::map<std::string, std::string> bySeries;
    for (int year = 2000; year < 2008; ++year) {
        std::vector<std::string> today = keys;
        if (year == 2003) {
            std::reverse(today.begin(), today.end());
        }
        for (const std::string& key : today) {
            if ((key == "C" && year == 2002) || (key == "G" && year < 2004)) {
                continue;
            }
            const std::string row =
                key + "," + std::to_string(year) + "," + std::to_string(year - 1990 + key[0]) + "\n";
            yearRows.push_back(row);
            bySeries[key] += row;
        }
    }
    for (const auto& [key, rows] : bySeries) {
        seriesRows += rows;
    }
    const std::string header = "region,year,value\n";
    // Blocks of five rows, so that they end inside the years.
    std::vector<std::string> yearBlocks{header};
    for (std::size_t i = 0; i < yearRows.size(); ++i) {
        if (i % 5 == 0 && i > 0) {
            yearBlocks.emplace_back();
        }
        yearBlocks.back() += yearRows[i];
    }
    std::vector<std::string> yearOrder;
    std::vector<std::string> seriesOrder;
    const auto fromYears = GroupBlocks(yearBlocks, yearOrder);
    const auto fromSeries = GroupBlocks({header + seriesRows}, seriesOrder);
    EXPECT_EQ(fromYears, fromSeries);
    EXPECT_EQ(yearOrder, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
    EXPECT_EQ(fromYears.at("C").size(), 7u);
    EXPECT_EQ(fromYears.at("G").size(), 4u);
}

TEST(SeriesGroupingTest, RowsAnywhereMakeOneSeriesInYearOrderAndAPeriodTooLongWinsOverARepeat) {
    SeriesGrouping store;
    std::vector<std::vector<SeriesEntry>> entries;
    const std::vector<SeriesData> series =
        Group("region,year,value\n"
              "A,2003,3\nB,2000,1\nA,2001,1\nC,1990,1\nA,2002,2\n"
              // B: a repeat, then a year that makes the period 31 years.
              "B,2000,5\nB,2030,1\n"
              // C: the period first, then a repeat.
              "C,2020,1\nC,1990,2\n"
              // D: a repeat within the period.
              "D,2000,1\nD,2001,1\nD,2000,1\n",
              store, entries);
    ASSERT_EQ(series.size(), 4u);
    EXPECT_EQ(series[0].key, "A");
    ASSERT_EQ(series[0].entries.size(), 3u);
    EXPECT_EQ(series[0].minYear, 2001);
    EXPECT_EQ(series[0].maxYear, 2003);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(series[0].entries[i].year, 2001 + static_cast<int>(i));
    }
    for (const std::size_t tooLong : {1, 2}) {
        EXPECT_TRUE(series[tooLong].spanTooLong) << series[tooLong].key;
        EXPECT_FALSE(series[tooLong].repeatedYear.has_value()) << series[tooLong].key;
        EXPECT_TRUE(series[tooLong].entries.empty());
    }
    EXPECT_EQ(series[1].maxYear - series[1].minYear + 1, 31);
    EXPECT_FALSE(series[3].spanTooLong);
    EXPECT_EQ(series[3].repeatedYear, 2000);
}

TEST(SeriesGroupingTest, PlainCellsArePackedAndTypedAsTheirOwnValue) {
    const struct {
        std::string cell;
        char mark;
        // Empty: not packed.
        std::string typed;
    } cases[] = {
        {"12.5", '.', "12.5"},
        {"12,5", ',', "12.5"},
        {"-0.05", '.', "-0.05"},
        {"007", '.', "7"},
        {"0", '.', "0"},
        {"-0", '.', "-0"},
        {"262143", '.', "262143"},
        {"2621.43", '.', "2621.43"},
        {"0.0000001", '.', "0.0000001"},
        {"262144", '.', ""},
        {"0.00000001", '.', ""},
        {"12,5", '.', ""},
        {"5.", '.', ""},
        {".5", '.', ""},
        {"1e5", '.', ""},
        {"+1", '.', ""},
        {"1 000", '.', ""},
        {"", '.', ""},
        {"-", '.', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const std::optional<float> packed = PackPlainCell(c.cell, c.mark);
        ASSERT_EQ(packed.has_value(), !c.typed.empty());
        if (!packed) {
            continue;
        }
        EXPECT_TRUE(IsPackedCell(*packed));
        std::string typed;
        AppendPackedCell(typed, *packed, '.');
        EXPECT_EQ(typed, c.typed);
        std::string withComma;
        AppendPackedCell(withComma, *packed, ',');
        // The run stores the same single from the text it is typed as from the cell.
        const float stored = StoreSingle(ParseReal(typed, "."));
        EXPECT_EQ(StoreSingle(ParseReal(withComma, ",")), stored);
        std::string cell = c.cell;
        std::replace(cell.begin(), cell.end(), ',', '.');
        EXPECT_EQ(stored, StoreSingle(ParseReal(cell, ".")));
    }
    // No stored value and no refused cell reads as packed.
    for (const float value : {0.0f, -1.5f, 3e38f, std::nanf(""), INFINITY, -INFINITY}) {
        EXPECT_FALSE(IsPackedCell(value)) << value;
    }
}

// Every count of decimals with digits across the whole packed range: the typed text is the
// cell's own digits with the separator given, and packs again to the same value.
TEST(SeriesGroupingTest, PackedCellsAreTypedAsTheDigitsTheyHold) {
    for (int decimals = 0; decimals <= 7; ++decimals) {
        for (std::uint32_t digits = 0; digits <= 262143; digits += digits < 2000 ? 1 : 613) {
            for (const bool negative : {false, true}) {
                // The text made here by other means: the digits, padded to one before the mark.
                std::string expected = std::to_string(digits);
                if (expected.size() <= static_cast<std::size_t>(decimals)) {
                    expected.insert(0, static_cast<std::size_t>(decimals) + 1 - expected.size(), '0');
                }
                if (decimals > 0) {
                    expected.insert(expected.size() - static_cast<std::size_t>(decimals), ",");
                }
                if (negative) {
                    expected.insert(0, "-");
                }
                const std::optional<float> packed = PackPlainCell(expected, ',');
                ASSERT_TRUE(packed.has_value()) << expected;
                std::string typed = "x";
                AppendPackedCell(typed, *packed, ',');
                ASSERT_EQ(typed, "x" + expected);
            }
        }
    }
}

} // namespace
} // namespace trevian::batch
