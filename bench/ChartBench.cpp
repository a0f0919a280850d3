#include "chart/Chart.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using trevian::TChart;
using trevian::TLineSeries;

const QColor kRed(Qt::red);
const QColor kGreen(0, 128, 0);

// The four-year example repeated, as after many analysis runs in one session.
std::unique_ptr<TChart> MakeChart(int pointsPerSeries) {
    auto chart = std::make_unique<TChart>();
    chart->resize(609, 281);
    chart->setTitle(QStringLiteral("Сравнение фактического уровня заболеваемости с тенденцией"));
    chart->setBackWallTransparent(true);
    TLineSeries* actual = chart->AddSeries(QStringLiteral("фактическая"), kRed);
    TLineSeries* trend = chart->AddSeries(QStringLiteral("тенденция"), kGreen);
    const double actualValues[] = {10, 12, 13, 15};
    const double trendValues[] = {10.1000003814697, 11.6999998092651, 13.3000001907349,
                                  14.8999996185303};
    for (int i = 0; i < pointsPerSeries; ++i) {
        const QString year = QString::number(1999 + i % 4);
        actual->Add(actualValues[i % 4], year, kRed);
        trend->Add(trendValues[i % 4], year, kGreen);
    }
    return chart;
}

void BM_RenderChart(benchmark::State& state) {
    const auto chart = MakeChart(static_cast<int>(state.range(0)));
    QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RenderChart)
    ->Arg(30)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    // Fitted rather than fixed: past about one point per pixel column the ribbons are drawn
    // from per-column extents, and the cost stops growing with the point count.
    ->Complexity();

// On a shown chart, as in the window, where every Add asks for a repaint.
void BM_AddPoint(benchmark::State& state) {
    TChart chart;
    chart.resize(609, 281);
    chart.show();
    TLineSeries* series = chart.AddSeries(QStringLiteral("фактическая"), kRed);
    const QString year = QStringLiteral("1999");
    double value = 0;
    for (auto _ : state) {
        series->Add(value, year, kRed);
        value += 0.25;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddPoint);

} // namespace

int main(int argc, char** argv) {
    // Rendering needs a GUI application but no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
