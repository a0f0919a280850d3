// The text of a chart point's tooltip, made on every hover, in a history of many earlier runs.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "analysis/AnalysisRun.h"
#include "analysis/NumberText.h"
#include "ui/RunPointText.h"

namespace {

// A thirty-year run, its prompts answered from a list; the lines go to the record only.
class ScriptedRun : public trevian::AnalysisSurroundings {
public:
    explicit ScriptedRun(int seed) {
        answers_ = {"1991", "2020"};
        for (int i = 0; i < 30; ++i) {
            answers_.push_back(trevian::FormatInt(100 + (i * 37 + seed) % 23) + ",7");
        }
    }
    std::string PromptText(const std::string&, const std::string&, const std::string&) override {
        return answers_[next_++];
    }
    void AppendLine(trevian::ResultTarget, const std::string&) override {}
    void AddPoint(trevian::SeriesTarget, double, const std::string&) override {}

private:
    std::vector<std::string> answers_;
    std::size_t next_ = 0;
};

std::deque<trevian::RunRecord> History(int runs) {
    std::deque<trevian::RunRecord> history;
    trevian::RunContext context;
    context.decimalSeparator = ",";
    for (int k = 0; k < runs; ++k) {
        ScriptedRun script(k);
        trevian::RunAnalysis(script, context, history.emplace_back());
    }
    return history;
}

// A point in the middle of the newest run, as the window's hover asks for it.
void BM_HoverText(benchmark::State& state) {
    const std::deque<trevian::RunRecord> history = History(static_cast<int>(state.range(0)));
    const int newest = static_cast<int>(history.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(trevian::RunPointText(history, newest, 15, ","));
    }
}
BENCHMARK(BM_HoverText)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
