#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "analysis/PortableMath.h"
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

// The elementary functions one at a time, on arguments of the kinds the statistics give them:
// the logarithms of ratios near 1, the growth's expm1, the forecasts' exp, and Boost's powers.
std::vector<double> Arguments(double from, double to) {
    std::vector<double> values;
    constexpr int count = 256;
    for (int i = 0; i < count; ++i) {
        values.push_back(from + (to - from) * (i + 0.5) / count);
    }
    return values;
}

void Unary(benchmark::State& state, double (*function)(double), double from, double to) {
    const std::vector<double> values = Arguments(from, to);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(function(values[i]));
        i = (i + 1) % values.size();
    }
}
BENCHMARK_CAPTURE(Unary, log1p, trevian::PortableLog1p, -0.3, 0.9);
BENCHMARK_CAPTURE(Unary, log, trevian::PortableLog, 2.0, 900.0);
BENCHMARK_CAPTURE(Unary, expm1, trevian::PortableExpm1, -0.2, 0.2);
BENCHMARK_CAPTURE(Unary, exp, trevian::PortableExp, -0.5, 0.5);

// The estimates alone, without MPFR for the arguments they leave undecided.
double FastLog1pOnly(double x) {
    double result = 0;
    trevian::FastLog1p(x, result);
    return result;
}
double MpfrLog1pOnly(double x) {
    return trevian::MpfrLog1p(x);
}
BENCHMARK_CAPTURE(Unary, fastLog1p, FastLog1pOnly, -0.3, 0.9);
BENCHMARK_CAPTURE(Unary, mpfrLog1p, MpfrLog1pOnly, -0.3, 0.9);

void Power(benchmark::State& state) {
    const std::vector<double> bases = Arguments(0.2, 0.99);
    const std::vector<double> exponents = Arguments(0.5, 14.5);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(trevian::PortablePow(bases[i], exponents[(i * 7) % 256]));
        i = (i + 1) % bases.size();
    }
}
BENCHMARK(Power);

} // namespace
