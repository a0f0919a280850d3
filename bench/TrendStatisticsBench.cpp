#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/TrendStatistics.h"

namespace {

// The statistics of one 30-year series: every run that produces a trend pays this.
void BM_TrendStatisticsThirtyYears(benchmark::State& state) {
    std::vector<float> values;
    for (int i = 0; i < 30; ++i) {
        values.push_back(120.3f + static_cast<float>(7 * i % 13));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(trevian::ComputeTrendStatistics(values));
    }
}
BENCHMARK(BM_TrendStatisticsThirtyYears);

} // namespace
