#include "AnalysisRun.h"

#include <cstdint>
#include <limits>

#include "Exceptions.h"
#include "Extended.h"
#include "NumberText.h"
#include "TrendComputation.h"
#include "TrendData.h"

namespace trevian {

namespace {

const std::string PromptCaption = "Введите";

// Computed wide: any two 32-bit years give a count without overflow. Every count of zero or less
// fails the same way in the computation, so the most negative ones are pinned to the type's floor.
std::int32_t CountYears(std::int32_t firstYear, std::int32_t lastYear) {
    const std::int64_t count = std::int64_t{lastYear} - firstYear + 1;
    if (count > MaxPeriodYears) {
        throw Exception("Период анализа не может превышать 30 лет");
    }
    constexpr std::int64_t floor = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(count < floor ? floor : count);
}

// The calendar year of index i; grouped so that no intermediate leaves the 32-bit range at the
// top of it.
std::string YearText(const TrendData& data, int i) {
    return FormatInt(data.FirstYear + (i - 1));
}

} // namespace

void RunAnalysis(AnalysisSurroundings& surroundings) {
    TrendData data;
    data.FirstYear = ParseInt(
        surroundings.PromptText(PromptCaption, "Введите с какого года производить анализ", "1999"));
    data.LastYear = ParseInt(
        surroundings.PromptText(PromptCaption, "Введите по какой года производить анализ", "2002"));
    data.YearCount = CountYears(data.FirstYear, data.LastYear);

    for (int i = 1; i <= data.YearCount; ++i) {
        const std::string year = YearText(data, i);
        data.Actual[i] = StoreSingle(ParseReal(surroundings.PromptText(
            PromptCaption, "Введите заболеваемость за очередной год", year)));
    }

    ComputeTrend(data);
    for (int i = 1; i <= data.YearCount; ++i) {
        const std::string year = YearText(data, i);
        surroundings.AppendLine(ResultColumn::Memo1, year);
        surroundings.AppendLine(ResultColumn::Memo2, FormatReal(data.Actual[i]));
        surroundings.AppendLine(ResultColumn::Memo3, FormatReal(data.Fitted[i]));
        surroundings.AppendLine(ResultColumn::Memo4, FormatReal(data.Deviation[i]));
        surroundings.AddPoint(ChartSeries::Series1, data.Actual[i], year, clRed);
        surroundings.AddPoint(ChartSeries::Series2, data.Fitted[i], year, clGreen);
    }
    surroundings.AppendLine(ResultColumn::Memo5, "a=" + FormatReal(data.A));
    surroundings.AppendLine(ResultColumn::Memo5, "b=" + FormatReal(data.B));

    ComputeGrowth(data);
    surroundings.AppendLine(ResultColumn::Memo6, FormatReal(data.GrowthRate));
    surroundings.AppendLine(ResultColumn::Memo6, "темп прироста =");
    surroundings.AppendLine(ResultColumn::Memo6, FormatReal(data.GrowthIncrement));

    ComputeVerdicts(data);
    for (const std::string& line : data.VerdictLines) {
        surroundings.AppendLine(ResultColumn::Memo7, line);
    }
}

} // namespace trevian
