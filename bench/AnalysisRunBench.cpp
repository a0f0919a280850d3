#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/AnalysisRun.h"
#include "analysis/NumberText.h"

namespace {

// Answers a 30-year period with fixed entries and discards the output, so the benchmark measures
// the parsing, the computation and the formatting of one whole run.
class QuietSurroundings : public trevian::AnalysisSurroundings {
public:
    QuietSurroundings() {
        answers_ = {"1991", "2020"};
        for (int i = 0; i < 30; ++i) {
            answers_.push_back(trevian::FormatInt(120 + 7 * i % 13) + ".3");
        }
    }
    std::string PromptText(const std::string&, const std::string&, const std::string&) override {
        return answers_[next_++ % answers_.size()];
    }
    void AppendLine(trevian::ResultTarget, const std::string& line) override {
        benchmark::DoNotOptimize(line.data());
    }
    void AddPoint(trevian::SeriesTarget, double value, const std::string&) override {
        benchmark::DoNotOptimize(value);
    }
    void Rewind() { next_ = 0; }

private:
    std::vector<std::string> answers_;
    std::size_t next_ = 0;
};

void BM_ThirtyYearRun(benchmark::State& state) {
    QuietSurroundings surroundings;
    const trevian::RunContext context;
    for (auto _ : state) {
        surroundings.Rewind();
        trevian::RunAnalysis(surroundings, context);
    }
}
BENCHMARK(BM_ThirtyYearRun);

} // namespace
