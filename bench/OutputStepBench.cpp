// The output step of a 30-year run (every appended line and the chart's repaint) in a main window
// that already holds the output of many earlier runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AnalysisRun.h"
#include "platform/Application.h"
#include "chart/Chart.h"
#include "ui/FormSurroundings.h"
#include "platform/Memo.h"
#include "analysis/NumberText.h"
#include "ui/Unit1.h"

namespace {

// The real columns and series of the window, with the prompts answered from a list.
class ScriptedWindow : public trevian::FormSurroundings {
public:
    using trevian::FormSurroundings::FormSurroundings;

    // Answers come in list order, first the two years of the period and then its thirty values;
    // the remainder wraps to the start after the 32nd.
    std::string PromptText(const std::string&, const std::string&, const std::string&) override {
        return Answers()[next_++ % Answers().size()];
    }
    void Rewind() { next_ = 0; }

private:
    static const std::vector<std::string>& Answers() {
        // Built on the first call and shared afterwards, so later runs do not pay for it. The
        // values vary with i: 0 gives "100.7" and 1 gives "114.7".
        static const std::vector<std::string> answers = [] {
            std::vector<std::string> list = {"1991", "2020"};
            for (int i = 0; i < 30; ++i) {
                list.push_back(trevian::FormatInt(100 + (i * 37) % 23) + ".7");
            }
            return list;
        }();
        return answers;
    }
    std::size_t next_ = 0;
};

// The order of the members matters: the form is built before chart is looked up in it, and script,
// made from the form's controls and the record, is destroyed before both.
struct Window {
    trevian::TForm1 form;
    trevian::RunRecord record;
    std::unique_ptr<ScriptedWindow> script;
    trevian::TChart* chart;

    Window() : chart(form.findChild<trevian::TChart*>("Chart1")) {
        std::array<trevian::TMemo*, trevian::ResultTargetCount> columns{};
        for (int k = 0; k < 7; ++k) {
            // Finds the columns by object name, Memo1 for k = 0 up to Memo7 for k = 6. findChild
            // gives null for a name that the form does not have.
            columns[static_cast<std::size_t>(k)] =
                form.findChild<trevian::TMemo*>(QString("Memo%1").arg(k + 1));
        }
        script = std::make_unique<ScriptedWindow>(columns,
                                                  std::array{chart->Series(0), chart->Series(1)},
                                                  trevian::PromptAnswers{}, record);
        // Showing the window and handling its events here keeps the first layout and paint out of
        // the timed loop.
        form.show();
        QApplication::processEvents();
    }

    void Run() {
        // Without this a run would go on from where the last one stopped in the list, and could
        // take a value for the first year.
        script->Rewind();
        trevian::RunAnalysis(*script, trevian::RunContext{});
    }
};

void BM_OutputStepAfterEarlierRuns(benchmark::State& state) {
    Window window;
    for (int run = 0; run < state.range(0); ++run) {
        // Fills the window with the earlier output, delivering posted work after each run so that
        // it does not pile up for the timed part.
        window.Run();
        QCoreApplication::sendPostedEvents();
    }
    QApplication::processEvents();
    // Where the time goes, beside the total.
    std::int64_t runNs = 0, insertNs = 0, paintNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        window.Run();
        runNs += clock.nsecsElapsed();
        clock.start();
        // What the event loop does when the click handler returns: posted work, then the paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        // The MetaCall filter delivers queued calls only, so other posted events are not part of
        // this figure.
        insertNs += clock.nsecsElapsed();
        clock.start();
        // repaint paints before it returns, where update would leave the work to the event loop
        // and outside this clock.
        window.form.repaint();
        paintNs += clock.nsecsElapsed();
    }
    const auto perRunMs = [&state](std::int64_t ns) {
        // Nanoseconds summed over the loop become milliseconds for one iteration: 60,000,000 ns
        // over 20 iterations give 3 ms.
        return static_cast<double>(ns) / 1e6 / static_cast<double>(state.iterations());
    };
    state.counters["run_ms"] = perRunMs(runNs);
    state.counters["insert_ms"] = perRunMs(insertNs);
    state.counters["paint_ms"] = perRunMs(paintNs);
    state.counters["points"] = window.chart->Series(0)->Count();
    state.SetComplexityN(state.range(0));
}
// Timed runs add to the same window: with 10 earlier runs, the first timed run follows 10 and the
// twentieth follows 29. The fixed iteration count bounds this growth, which weighs most at the
// small arguments.
BENCHMARK(BM_OutputStepAfterEarlierRuns)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the variable when QApplication is made, so it is set before that, and a platform
    // chosen by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qt(argc, argv);
    trevian::TApplication application(qt);
    application.Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
