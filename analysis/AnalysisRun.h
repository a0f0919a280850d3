#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/RunContext.h"
#include "analysis/TrendStatistics.h"

namespace trevian {

// Where a run's lines go, by what they hold.
enum class ResultTarget { Years, Values, Trend, Deviation, Equation, Growth, Conclusions };
inline constexpr int ResultTargetCount = 7;

// The chart's two series: the entered values and the trend.
enum class SeriesTarget { Actual, Trend };

// Everything a run needs from the windows.
class AnalysisSurroundings {
public:
    virtual ~AnalysisSurroundings() = default;
    // Returns the edited text when confirmed, the default unchanged when cancelled.
    virtual std::string PromptText(const std::string& caption, const std::string& prompt,
                                   const std::string& defaultText) = 0;
    // The entry of the period's year `index` (from 0) when the surroundings hold it already as
    // the single its typed text would be stored as (a file's cell read by the run's own parse):
    // the run takes it and prompts for no text. Nothing, the default, prompts for every entry.
    virtual std::optional<float> StoredEntry(std::size_t index);
    virtual void AppendLine(ResultTarget target, const std::string& line) = 0;
    // x is the series' current point count.
    virtual void AddPoint(SeriesTarget series, double value, const std::string& label) = 0;
};

struct AppendedLine {
    ResultTarget target;
    std::string text;
    bool operator==(const AppendedLine&) const = default;
};

// A figure of a run as computed; its text is the one the window shows, made on demand by the
// column's rule, so that a reader never parses a line back and a caller that needs no text makes
// none. Single-precision figures widen to double unchanged.
struct RunFigure {
    double value = 0;
    std::string Text(std::string_view separator) const;
    // The same text into `text`, in the room it has.
    void TextInto(std::string_view separator, std::string& text) const;
    // The number the text shows (fifteen digits), none for a text that is no number ("NAN").
    std::optional<double> ShownValue() const;
    bool operator==(const RunFigure&) const = default;
};

// What one run produced, kept whether it finished or failed, so that it can be exported later
// exactly as computed.
struct RunRecord {
    // What the user called the series ("Северный район · грипп"); empty when unnamed.
    std::string name;
    std::optional<std::int32_t> firstYear;
    std::optional<std::int32_t> lastYear;
    // As stored, one a year, as far as they were entered.
    std::vector<float> values;
    // The same values as the user entered them ("90,1"), before they were stored; empty for an
    // entry the surroundings gave as its stored value.
    std::vector<std::string> enteredValues;
    // The trend value of each year, once the trend was computed; the years shown are as many.
    std::vector<float> trend;
    // Each year's deviation from the trend, beside `trend`.
    std::vector<float> deviation;
    // The coefficients of the line, once they were shown.
    std::optional<RunFigure> a;
    std::optional<RunFigure> b;
    // The average growth rate and increment of the trend, once they were shown.
    std::optional<RunFigure> growthRate;
    std::optional<RunFigure> growthIncrement;
    // The verdict's two lines, the direction of the trend and its intensity, once shown.
    std::optional<std::string> direction;
    std::optional<std::string> intensity;
    // The statistics of the trend, from the stored values, once the trend was computed.
    std::optional<TrendStatistics> statistics;
    // Everything appended, in order; empty when the run's context asked for no lines.
    std::vector<AppendedLine> lines;
    // The separator the number texts of `lines` were made with.
    DecimalSeparator decimalSeparator;
    // True when an error ended the run; its message is then the last of `errors`.
    bool failed = false;
    // The math error reports and the message of the error that ended the run, in order.
    std::vector<std::string> errors;
};

// One analysis: the prompts, the computation and the appended results. Errors leave as exceptions
// and keep what was appended before them; the record holds everything either way.
void RunAnalysis(AnalysisSurroundings& surroundings, const RunContext& context, RunRecord& record);
void RunAnalysis(AnalysisSurroundings& surroundings, const RunContext& context);

} // namespace trevian
