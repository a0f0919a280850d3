#pragma once

#include <optional>
#include <string>

#include "analysis/AnalysisRun.h"
#include "errors/ErrorBoxText.h"
#include "batch/SeriesGrouping.h"

namespace trevian::batch {

struct RunSettings {
    // The run's decimal separator, "." or ",": the output's, so every text is the window's own in
    // a locale with that separator.
    std::string separator = ".";
    // How messages name the input.
    std::string sourceName;
    // The statistics of the trend in the record.
    bool statistics = true;
};

// One series' run and what it showed.
struct SeriesOutcome {
    RunRecord record;
    // The years of a series that failed before its run could start, when they are known.
    std::optional<std::int32_t> firstYear;
    std::optional<std::int32_t> lastYear;
    bool failed = false;
    // The texts of the window's error boxes for this series, in order, joined by " / ".
    std::string error;

    // Empties it for the next series, keeping the storage.
    void Clear();
};

// Runs the series through RunAnalysis, its prompts answered with its years and its entries (in
// year order): each value as the single the reader stored, as the run stores it typed, and a
// cell the run must refuse as a user would type it; checks first what the prompts cannot express (a year
// given twice, a missing year, a row that cannot be read).
void AnalyseSeries(const SeriesData& series, const RunSettings& settings, SeriesOutcome& out);

} // namespace trevian::batch
