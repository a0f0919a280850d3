/*
 * Measures the conversion of numbers to text and of text to numbers. The formatting benchmarks
 * draw 4096 values from generators with fixed seeds, so repeated runs of one build see the same
 * input, and the parsing ones use short lists of entries. Input is made before the timed loop, and
 * one iteration converts one value, so items per second are conversions per second.
 */
#include "analysis/NumberText.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace trevian {
namespace {

// What the result columns show: incidence values with a decimal or two, held as floats.
std::vector<float> TypicalFloats() {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> hundredths(0, 100000);
    std::vector<float> values;
    for (int i = 0; i < 4096; ++i) {
        // A draw of 12345 gives 123.45, and the values run from 0 to 1000.
        values.push_back(static_cast<float>(hundredths(random)) / 100.0f);
    }
    return values;
}

// Finite doubles over the whole exponent range, mostly shown in scientific form.
std::vector<double> RandomDoubles() {
    std::mt19937_64 random(2);
    std::vector<double> values;
    // Random bits can also form an infinity or a NaN; these are dropped, so the loop runs until
    // enough finite values are kept and not a fixed number of times.
    while (values.size() < 4096) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    return values;
}

// Growth rates: doubles near 1, shown in fixed form with all fifteen digits.
std::vector<double> GrowthRates() {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> rate(0.5, 1.5);
    std::vector<double> values;
    for (int i = 0; i < 4096; ++i) {
        values.push_back(rate(random));
    }
    return values;
}

// Steps through the values in a circle, so values must not be empty: the index and the remainder
// both need an element. T keeps floats as floats up to the call of FormatReal.
template <typename T> void FormatAll(benchmark::State& state, const std::vector<T>& values) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatReal(values[i], "."));
        i = (i + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FormatRealTypicalFloat(benchmark::State& state) {
    FormatAll(state, TypicalFloats());
}
BENCHMARK(BM_FormatRealTypicalFloat);

void BM_FormatRealGrowthRate(benchmark::State& state) {
    FormatAll(state, GrowthRates());
}
BENCHMARK(BM_FormatRealGrowthRate);

void BM_FormatRealRandomDouble(benchmark::State& state) {
    FormatAll(state, RandomDoubles());
}
BENCHMARK(BM_FormatRealRandomDouble);

void BM_ParseRealTypicalEntry(benchmark::State& state) {
    // The mix covers plain numbers, spaces before and after, and exponents, so the result is an
    // average over these forms and not the cost of one.
    const std::vector<std::string> entries = {"12.3", "100", "85",  "0.5",    "  1999",
                                              "7.25", "60 ", "1E3", "1.5E-5", "123456.789"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseReal(entries[i], "."));
        i = (i + 1) % entries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseRealTypicalEntry);

void BM_ParseIntYear(benchmark::State& state) {
    // "$7CF" is 1999 in Pascal's hexadecimal notation: 7 * 256 + 12 * 16 + 15.
    const std::vector<std::string> entries = {"1999", " 2005", "2024", "$7CF"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseInt(entries[i]));
        i = (i + 1) % entries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseIntYear);

} // namespace
} // namespace trevian
