/*
 * Checks the ribbon index, which a series extends as points arrive, against results worked out
 * anew from the whole point list. RunsFromAllPoints is the plain reference for the stretches of
 * one colour, and std::minmax_element the one for the extent of values. Each pattern supplies
 * value and colour by point number. The test adds points one by one, compares after each, then
 * clears the series and fills it again to show that no old state stays behind.
 */
#include "chart/Chart.h"
#include "chart/ChartRibbon.h"

#include "tests/chart/ChartExample.h"

#include <QColor>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace trevian {
namespace {

using namespace chart_testing;

// The stretches as the ribbon drew them from the whole point list: one colour each, a segment
// coloured by the point it leads to, a change of colour sharing its point, gaps at NaNs.
std::vector<RibbonIndex::Run> RunsFromAllPoints(const std::vector<double>& values,
                                                const std::vector<QColor>& colours) {
    std::vector<RibbonIndex::Run> runs;
    const int count = static_cast<int>(values.size());
    const auto finite = [&](int i) { return std::isfinite(values[static_cast<std::size_t>(i)]); };
    int i = 0;
    // For finite points coloured red, red, green, green, the first stretch is 0 to 1 in red. The
    // second starts at the shared point 1, takes green from point 2 and runs to 3.
    while (i < count) {
        if (!finite(i)) {
            ++i;
            continue;
        }
        const bool joined = i + 1 < count && finite(i + 1);
        // A point with a finite neighbour after it starts with that neighbour's colour, as the
        // segment between them does; a lone point has no segment onward and keeps its own.
        RibbonIndex::Run run{i, i, colours[static_cast<std::size_t>(joined ? i + 1 : i)]};
        while (run.last + 1 < count && finite(run.last + 1) &&
               colours[static_cast<std::size_t>(run.last + 1)] == run.colour) {
            ++run.last;
        }
        runs.push_back(run);
        // Stays on the last point if only the colour changed, so the next stretch shares it, and
        // steps past it at a gap or the end. The loop still ends: a joined stretch holds at least
        // two points, so i grows each time.
        i = run.last + 1 < count && finite(run.last + 1) ? run.last : run.last + 1;
    }
    return runs;
}

// Value and colour depend on the point's number alone, so the second fill repeats the start of the
// first.
struct PointPattern {
    const char* name;
    int count;
    std::function<double(int)> value;
    std::function<QColor(int)> colour;
};

void PrintTo(const PointPattern& pattern, std::ostream* out) {
    *out << pattern.name;
}

class RibbonIndexCases : public testing::TestWithParam<PointPattern> {};

// After every added point, as a paint between two points would see it, before and after a clear.
TEST_P(RibbonIndexCases, RunsAndExtentsMatchTheWholePointList) {
    const PointPattern& pattern = GetParam();
    TChart chart;
    TLineSeries& series = *chart.AddSeries(QStringLiteral("фактическая"), kRed);
    std::vector<double> values;
    std::vector<QColor> colours;
    // The fixed seed makes the probed ranges the same in each test run, so a failure can be
    // repeated.
    std::uint32_t random = 12345;
    // Returns a number from 0 to below - 1; below must be positive, as it is the divisor. Unsigned
    // overflow wraps by definition, and the shift drops the low bits, which vary least in this
    // kind of generator.
    const auto next = [&random](int below) {
        random = random * 1664525u + 1013904223u;
        return static_cast<int>((random >> 8) % static_cast<std::uint32_t>(below));
    };
    const auto fill = [&](int count) {
        for (int i = 0; i < count; ++i) {
            values.push_back(pattern.value(i));
            colours.push_back(pattern.colour(i));
            series.Add(values.back(), QString(), colours.back());
            const auto& runs = series.Ribbon().Runs();
            const auto expected = RunsFromAllPoints(values, colours);
            ASSERT_EQ(runs.size(), expected.size()) << "after point " << i;
            for (std::size_t r = 0; r < runs.size(); ++r) {
                ASSERT_EQ(runs[r].first, expected[r].first) << "after point " << i << ", run " << r;
                ASSERT_EQ(runs[r].last, expected[r].last) << "after point " << i << ", run " << r;
                ASSERT_EQ(runs[r].colour, expected[r].colour)
                    << "after point " << i << ", run " << r;
            }
            // Probes eight random ranges, each inside one stretch. This keeps NaN away from
            // minmax_element, whose comparisons need ordered values. In a stretch from 5 to 9, a
            // first of 7 leaves next(3), so last lies between 7 and 9. While only gaps have been
            // added there are no stretches and nothing to probe.
            for (int probe = 0; probe < 8 && !runs.empty(); ++probe) {
                const RibbonIndex::Run& run =
                    runs[static_cast<std::size_t>(next(static_cast<int>(runs.size())))];
                const int first = run.first + next(run.last - run.first + 1);
                const int last = first + next(run.last - first + 1);
                const auto [low, high] =
                    std::minmax_element(values.begin() + first, values.begin() + last + 1);
                const auto extent = series.Ribbon().Extent(series.Values(), first, last);
                ASSERT_EQ(extent.first, *low) << first << ".." << last << " after point " << i;
                ASSERT_EQ(extent.second, *high) << first << ".." << last << " after point " << i;
            }
        }
    };
    fill(pattern.count);
    // Cleared, as "Очистить" does, and filled again: the index starts over with the points.
    series.Clear();
    values.clear();
    colours.clear();
    EXPECT_TRUE(series.Ribbon().Runs().empty());
    // Fewer points than the first time, 233 after 700 for instance, so leftovers of the longer
    // fill would show.
    fill(pattern.count / 3);
}

// The sine and a whole-number offset of 0 to 12 keep values between 60 and 152 and scatter the
// extremes, so they often lie inside a range and not at its ends.
double Wave(int i) {
    return 100 + 40 * std::sin(i * 0.37) + (i * 7919) % 13;
}
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The patterns differ in where stretches break. Where each odd point is NaN, the even ones stand
// alone and alternate between red and green by i % 4, which tests that a lone point keeps its own
// colour.
INSTANTIATE_TEST_SUITE_P(
    Patterns, RibbonIndexCases,
    testing::Values(
        PointPattern{"OneColour", 700, Wave, [](int) { return kRed; }},
        PointPattern{"ColourChangesEveryFewPoints", 300, Wave,
                     [](int i) { return (i / 3) % 2 ? kGreen : kRed; }},
        PointPattern{"ColourAlternatesAtEveryPoint", 200, Wave,
                     [](int i) { return i % 2 ? kGreen : kRed; }},
        PointPattern{"GapsOfNaN", 300, [](int i) { return i % 17 < 3 ? kNaN : Wave(i); },
                     [](int) { return kRed; }},
        PointPattern{"LonePointsBetweenGaps", 200, [](int i) { return i % 2 ? kNaN : Wave(i); },
                     [](int i) { return i % 4 ? kGreen : kRed; }},
        PointPattern{"LeadingNaNsAndInfinities", 200,
                     [](int i) {
                         // Infinity breaks a stretch just as NaN does, since both fail isfinite;
                         // the twenty leading NaNs keep the index empty for a while.
                         return i < 20 ? kNaN
                                       : (i % 29 == 0 ? std::numeric_limits<double>::infinity()
                                                      : Wave(i));
                     },
                     [](int i) { return i % 50 < 25 ? kRed : kGreen; }},
        PointPattern{"ColourChangeAfterAGap", 150,
                     [](int i) { return i % 10 == 4 ? kNaN : Wave(i); },
                     [](int i) { return (i % 10 == 5) ? kGreen : kRed; }}),
    [](const testing::TestParamInfo<PointPattern>& info) { return std::string(info.param.name); });

} // namespace
} // namespace trevian
