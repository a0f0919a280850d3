#include "batch/SeriesGrouping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "batch/ChunkParser.h"
#include "batch/ColumnRoles.h"
#include "exchange/Dialect.h"
#include "analysis/Extended.h"
#include "analysis/NumberText.h"
#include "batch/PlainCell.h"
#include "errors/Exceptions.h"

// The grouping of rows into series and the plain cells read as the run stores them: what the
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
// cell is packed into a NaN's payload. hashKeys: the blocks' keys hashed as they are read, as on
// several jobs.
std::map<std::string, std::vector<std::pair<std::int32_t, std::uint32_t>>>
GroupBlocks(const std::vector<std::string>& blocks, std::vector<std::string>& order,
            bool hashKeys = false) {
    ParseSettings settings;
    settings.hashKeys = hashKeys;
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

// A row's key told from the last row's by one byte anywhere in it, or by one byte more or less: the
// rows of two such keys, each after the other's, stay two series.
TEST(SeriesGroupingTest, KeysThatDifferInOneByteAnywhereAreTwoSeries) {
    for (std::size_t length = 1; length <= 20; ++length) {
        const std::string first(length, 'a');
        std::vector<std::string> others;
        for (std::size_t at = 0; at < length; ++at) {
            others.push_back(first);
            others.back()[at] = 'b';
        }
        others.push_back(first + "a");
        others.push_back(first.substr(1));
        for (const std::string& other : others) {
            SCOPED_TRACE(first + " / " + other);
            SeriesGrouping store;
            std::vector<std::vector<SeriesEntry>> entries;
            const std::vector<SeriesData> series =
                Group("region,year,value\n" + first + ",2001,1\n" + other + ",2002,2\n" + other +
                          ",2003,3\n" + first + ",2004,4\n",
                      store, entries);
            ASSERT_EQ(series.size(), 2u);
            EXPECT_EQ(series[0].key, first);
            EXPECT_EQ(series[1].key, other);
            ASSERT_EQ(series[0].entries.size(), 2u);
            EXPECT_EQ(series[0].entries[1].year, 2004);
            ASSERT_EQ(series[1].entries.size(), 2u);
            EXPECT_EQ(series[1].entries[0].year, 2002);
        }
    }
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

// Rows in year order where the series after the one before is the wrong guess at places: keys
// that differ only in their last bytes (at every length across the eight-byte steps of the
// comparison and the hash), one a prefix of others, a series missing in some years, a series first
// seen in a later year in the middle of its pass, a year in another order, and blocks from one
// row to several years. Each series gets what series order gives it, and the series come in the
// order their first rows do.
TEST(SeriesGroupingTest, RowsInYearOrderWhereTheNextSeriesIsGuessedWrongAtPlaces) {
    std::vector<std::string> keys;
    for (const std::string prefix : {"", "Район", "Муниципальный район № 1"}) {
        for (const std::string end : {"0", "1", "01", "10", "00", "1 ", "a1", "", "0000000001"}) {
            if (!(prefix + end).empty()) {
                keys.push_back(prefix + end);
            }
        }
    }
    const auto missing = [&](std::size_t k, int year) {
        // Every third series skips two years; the fifth starts in the middle of 2003's pass.
        return (k % 3 == 1 && (year == 2001 || year == 2004)) || (k == 5 && year < 2003);
    };
    std::vector<std::string> yearRows;
    std::vector<std::string> firstSeen;
    std::map<std::string, std::string> bySeries;
    for (int year = 2000; year < 2006; ++year) {
        std::vector<std::size_t> today(keys.size());
        for (std::size_t k = 0; k < keys.size(); ++k) {
            today[k] = year == 2002 ? keys.size() - 1 - k : k;
        }
        for (const std::size_t k : today) {
            if (missing(k, year)) {
                continue;
            }
            const std::string row =
                keys[k] + "," + std::to_string(year) + "," +
                std::to_string(100 * k + static_cast<std::size_t>(year - 2000)) + "\n";
            yearRows.push_back(row);
            if (bySeries[keys[k]].empty()) {
                firstSeen.push_back(keys[k]);
            }
            bySeries[keys[k]] += row;
        }
    }
    std::string seriesRows;
    for (const auto& [key, rows] : bySeries) {
        seriesRows += rows;
    }
    const std::string header = "region,year,value\n";
    std::vector<std::string> seriesOrder;
    const auto fromSeries = GroupBlocks({header + seriesRows}, seriesOrder);
    ASSERT_EQ(fromSeries.size(), keys.size());
    for (const std::size_t blockRows : {std::size_t{1}, std::size_t{2}, std::size_t{7},
                                        keys.size() - 1, keys.size() + 1, yearRows.size()}) {
        std::vector<std::string> yearBlocks{header};
        for (std::size_t i = 0; i < yearRows.size(); ++i) {
            if (i % blockRows == 0 && i > 0) {
                yearBlocks.emplace_back();
            }
            yearBlocks.back() += yearRows[i];
        }
        for (const bool hashKeys : {false, true}) {
            SCOPED_TRACE(std::to_string(blockRows) + (hashKeys ? " rows, hashed" : " rows"));
            std::vector<std::string> yearOrder;
            EXPECT_EQ(GroupBlocks(yearBlocks, yearOrder, hashKeys), fromSeries);
            EXPECT_EQ(yearOrder, firstSeen);
        }
    }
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

// The single the run stores from the cell's text typed with a point, the sign of zero included;
// nothing when the run's parse refuses it or its store fails.
std::optional<std::uint32_t> TypedBits(std::string cell, char mark) {
    std::replace(cell.begin(), cell.end(), mark, '.');
    try {
        return std::bit_cast<std::uint32_t>(StoreSingle(ParseReal(cell, ".")));
    } catch (const Exception&) {
        return std::nullopt;
    }
}

TEST(SeriesGroupingTest, PlainCellsAreReadAsTheRunStoresTheirText) {
    const struct {
        std::string cell;
        char mark;
        bool plain;
    } cases[] = {
        {"12.5", '.', true},
        {"12,5", ',', true},
        {"-0.05", '.', true},
        {"007", '.', true},
        {"0", '.', true},
        {"-0", '.', true},
        {"-0,000", ',', true},
        {"262144", '.', true},
        {"0.00000001", '.', true},
        {"123456789012345", '.', true},
        {"1.23456789012345", '.', true},
        // Just above and just below a midpoint between two singles, where the nearest double is
        // the midpoint itself and rounds to the even single, the wrong one; and midpoints met
        // exactly, which round to the even one.
        {"3.72225821018219", '.', true},
        {"5.41024374961853", '.', true},
        {"16777217", '.', true},
        {"-16777219", '.', true},
        {"1234567890123456", '.', false},
        {"0.0000000000000001", '.', false},
        {"12,5", '.', false},
        {"5.", '.', false},
        {".5", '.', false},
        {"1e5", '.', false},
        {"+1", '.', false},
        {"1 000", '.', false},
        {"1.2.3", '.', false},
        {"", '.', false},
        {"-", '.', false},
        {"-.5", '.', false},
        {"1-2", '.', false},
        {"--1", '.', false},
        {"5.5.", '.', false},
        // Twenty digits, whose sum would have wrapped.
        {"18446744073709551617", '.', false},
        {"1844674407.3709551617", '.', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const std::optional<float> plain = PlainCellValue(c.cell, c.mark);
        ASSERT_EQ(plain.has_value(), c.plain);
        if (plain) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*plain), TypedBits(c.cell, c.mark));
        }
    }
}

// Digits across the whole plain range with every count of decimals a cell of them can have: the
// single is the one the run stores from the same text, bit for bit.
TEST(SeriesGroupingTest, PlainCellsOfEveryLengthStoreTheRunsSingle) {
    std::mt19937_64 random(0x23);
    for (int length = 1; length <= 15; ++length) {
        for (int draw = 0; draw < 4000; ++draw) {
            std::string digits;
            for (int i = 0; i < length; ++i) {
                digits += static_cast<char>('0' + random() % 10);
            }
            const auto decimals =
                static_cast<std::size_t>(random() % static_cast<unsigned>(length));
            std::string cell = digits;
            if (decimals > 0) {
                cell.insert(cell.size() - decimals, ",");
            }
            if (random() % 2 == 0) {
                cell.insert(0, "-");
            }
            const std::optional<float> plain = PlainCellValue(cell, ',');
            ASSERT_TRUE(plain.has_value()) << cell;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(*plain), TypedBits(cell, ',')) << cell;
        }
    }
}

} // namespace
} // namespace trevian::batch
