/*
 * Carries one analysis from prompts to results. Run asks for the period and each year's value,
 * then computes trend, growth and verdicts in that order over one shared TrendData. Publisher
 * passes lines and chart points to the surroundings, while the RunRecord is filled stage by stage,
 * so a run that fails keeps what came before. RunAnalysis wraps Run and notes an error in the
 * record before letting it travel on.
 */
#include "analysis/AnalysisRun.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "errors/Exceptions.h"
#include "analysis/Extended.h"
#include "analysis/NumberText.h"
#include "analysis/TrendComputation.h"
#include "analysis/TrendData.h"

namespace trevian {

namespace {

// Made once: a run passes them by reference to every prompt.
const std::string PromptCaption = "Введите";
const std::string FirstYearPrompt = "Введите с какого года производить анализ";
const std::string FirstYearDefault = "1999";
const std::string LastYearPrompt = "Введите по какой года производить анализ";
const std::string LastYearDefault = "2002";
const std::string ValuePrompt = "Введите заболеваемость за очередной год";

// Computed wide: any two 32-bit years give a count without overflow. Every count of zero or less
// fails the same way in the computation, so the most negative ones are pinned to the type's floor.
std::int32_t CountYears(std::int32_t firstYear, std::int32_t lastYear) {
    // Both ends count, hence the + 1: 1999 to 2002 gives 4, the same year twice gives 1, and 2002
    // to 1999 gives -2.
    const std::int64_t count = std::int64_t{lastYear} - firstYear + 1;
    if (count > MaxPeriodYears) {
        throw Exception("Период анализа не может превышать 30 лет");
    }
    // The upper end is already bounded by the check above, so only the low end can leave 32 bits:
    // the extreme years give -4294967294.
    constexpr std::int64_t floor = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(count < floor ? floor : count);
}

// The calendar year of index i; grouped so that no intermediate leaves the 32-bit range at the
// top of it.
std::string YearText(const TrendData& data, int i) {
    // i counts from 1, so index 1 is the first year itself.
    return FormatInt(data.FirstYear + (i - 1));
}

// A cell copied from a spreadsheet carries a line break after its value; the user meant the value.
std::string WithoutLineBreak(std::string entry) {
    // The pair is tested first because it also ends with '\n': the other branch would leave the
    // '\r' behind. One break at most is removed.
    if (entry.ends_with("\r\n")) {
        entry.resize(entry.size() - 2);
    } else if (entry.ends_with('\n') || entry.ends_with('\r')) {
        entry.pop_back();
    }
    return entry;
}

} // namespace

namespace {

// Sends each result both to the surroundings and to the run's record, when the run shows lines.
class Publisher {
public:
    // Keeps references, so the surroundings and the record must outlive the publisher.
    Publisher(AnalysisSurroundings& surroundings, RunRecord& record, const RunContext& context)
        : surroundings_(surroundings), record_(record), separator_(context.decimalSeparator),
          shown_(context.withLines) {}

    bool Shown() const { return shown_; }
    // Does not test shown_ itself: callers check Shown() first or go through Number. The record
    // takes the text by move, so it comes after the surroundings have read it.
    void Line(ResultTarget target, std::string text) {
        surroundings_.AppendLine(target, text);
        record_.lines.push_back({target, std::move(text)});
    }
    void Number(ResultTarget target, double value) {
        if (shown_) {
            Line(target, FormatReal(value, separator_));
        }
    }
    void Point(SeriesTarget series, float value, const std::string& label) {
        surroundings_.AddPoint(series, value, label);
    }

private:
    AnalysisSurroundings& surroundings_;
    RunRecord& record_;
    DecimalSeparator separator_;
    bool shown_;
};

void Run(AnalysisSurroundings& surroundings, const RunContext& context, RunRecord& record,
         const MathErrorSink& reportMathError) {
    const DecimalSeparator separator = context.decimalSeparator;
    Publisher publish(surroundings, record, context);
    TrendData data;
    data.FirstYear =
        ParseInt(surroundings.PromptText(PromptCaption, FirstYearPrompt, FirstYearDefault));
    // Stored before the next prompt, so an unreadable last year still leaves the first one in the
    // record.
    record.firstYear = data.FirstYear;
    data.LastYear =
        ParseInt(surroundings.PromptText(PromptCaption, LastYearPrompt, LastYearDefault));
    record.lastYear = data.LastYear;
    data.YearCount = CountYears(data.FirstYear, data.LastYear);

    // Each year's text is the prompt's default and, later, its line and chart label; made when
    // one of them needs it.
    std::array<std::string, MaxYears + 1> years;
    // An empty slot means the text is not made yet. The returned reference stays valid because the
    // array never resizes.
    const auto yearText = [&](int i) -> const std::string& {
        std::string& text = years[static_cast<std::size_t>(i)];
        if (text.empty()) {
            text = YearText(data, i);
        }
        return text;
    };
    // A negative count cast directly to size_t would become a huge reservation.
    const auto yearCount = static_cast<std::size_t>(data.YearCount > 0 ? data.YearCount : 0);
    record.values.reserve(yearCount);
    record.enteredValues.reserve(yearCount);
    for (int i = 1; i <= data.YearCount; ++i) {
        // The surroundings count years from 0, while Actual counts from 1.
        if (const std::optional<float> stored =
                surroundings.StoredEntry(static_cast<std::size_t>(i - 1))) {
            data.Actual[i] = *stored;
            record.values.push_back(*stored);
            // The empty text keeps enteredValues index for index with values.
            record.enteredValues.emplace_back();
            continue;
        }
        std::string entered =
            WithoutLineBreak(surroundings.PromptText(PromptCaption, ValuePrompt, yearText(i)));
        // Parsing comes before both pushes, so an entry that fails to parse lengthens neither
        // vector.
        data.Actual[i] = StoreSingle(ParseReal(entered, separator));
        record.values.push_back(data.Actual[i]);
        record.enteredValues.push_back(std::move(entered));
    }

    ComputeTrend(data);
    // Slot 0 holds no year, so copying starts at 1: four years take slots 1 to 4 into the record's
    // 0 to 3.
    const auto fitted = data.Fitted.begin() + 1;
    const auto deviation = data.Deviation.begin() + 1;
    record.trend.assign(fitted, fitted + data.YearCount);
    record.deviation.assign(deviation, deviation + data.YearCount);
    if (context.withStatistics) {
        ComputeTrendStatistics(record.values, record.statistics.emplace());
        // Copied here because the statistics call receives only the values, not the fitted slope.
        record.statistics->classicSlope = data.B;
    }
    if (publish.Shown()) {
        // Four lines a year, the equation's two, the growth's three and the two verdicts.
        record.lines.reserve(record.lines.size() + 4 * yearCount + 7);
        for (int i = 1; i <= data.YearCount; ++i) {
            const std::string& year = yearText(i);
            publish.Line(ResultTarget::Years, year);
            publish.Number(ResultTarget::Values, data.Actual[i]);
            publish.Number(ResultTarget::Trend, data.Fitted[i]);
            publish.Number(ResultTarget::Deviation, data.Deviation[i]);
            publish.Point(SeriesTarget::Actual, data.Actual[i], year);
            publish.Point(SeriesTarget::Trend, data.Fitted[i], year);
        }
        publish.Line(ResultTarget::Equation, "a=" + FormatReal(data.A, separator));
        publish.Line(ResultTarget::Equation, "b=" + FormatReal(data.B, separator));
    }
    // Set whether or not lines are shown, but after them, so an exception while appending leaves
    // both empty.
    record.a = RunFigure{data.A};
    record.b = RunFigure{data.B};

    ComputeGrowth(data, reportMathError);
    publish.Number(ResultTarget::Growth, data.GrowthRate);
    if (publish.Shown()) {
        publish.Line(ResultTarget::Growth, "темп прироста =");
    }
    publish.Number(ResultTarget::Growth, data.GrowthIncrement);
    record.growthRate = RunFigure{data.GrowthRate};
    record.growthIncrement = RunFigure{data.GrowthIncrement};

    ComputeVerdicts(data);
    if (publish.Shown()) {
        for (const std::string& line : data.VerdictLines) {
            publish.Line(ResultTarget::Conclusions, line);
        }
    }
    // The move empties the verdict lines, so it must follow their publishing. With any other
    // number of lines both fields stay unset.
    if (data.VerdictLines.size() == 2) {
        record.direction = std::move(data.VerdictLines[0]);
        record.intensity = std::move(data.VerdictLines[1]);
    }
}

} // namespace

std::optional<float> AnalysisSurroundings::StoredEntry(std::size_t) {
    return std::nullopt;
}

std::string RunFigure::Text(std::string_view separator) const {
    return FormatReal(value, separator);
}

void RunFigure::TextInto(std::string_view separator, std::string& text) const {
    FormatRealInto(value, separator, text);
}

// Formats and parses back with the same separator, so the result carries the rounding of the shown
// text. A text that fails to parse and one that gives no finite number both end as nullopt.
std::optional<double> RunFigure::ShownValue() const {
    try {
        const auto shown = static_cast<double>(ParseReal(FormatReal(value, "."), "."));
        if (std::isfinite(shown)) {
            return shown;
        }
    } catch (const EConvertError&) {
    }
    return std::nullopt;
}

void RunAnalysis(AnalysisSurroundings& surroundings, const RunContext& context, RunRecord& record) {
    // The record gets the message first, then the context's reporter, or stderr when none is set.
    const MathErrorSink reportMathError = [&](const std::string& message) {
        record.errors.push_back(message);
        if (context.reportMathError) {
            context.reportMathError(message);
        } else {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
    };
    // Set before the run, so a failed record has it too.
    record.decimalSeparator = context.decimalSeparator;
    try {
        Run(surroundings, context, record, reportMathError);
    } catch (const Exception& error) {
        record.errors.push_back(error.Message());
        record.failed = true;
        // Rethrows the original object, so callers can still catch its derived type.
        throw;
    }
}

void RunAnalysis(AnalysisSurroundings& surroundings, const RunContext& context) {
    RunRecord record;
    RunAnalysis(surroundings, context, record);
}

} // namespace trevian
