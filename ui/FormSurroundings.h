#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/AnalysisRun.h"

namespace trevian {

class TMemo;
class TLineSeries;

// Answers a run's prompts: with the caption, the prompt and the default text it returns what the
// user entered, or the default when the prompt was cancelled.
using PromptAnswers = std::function<std::string(
    const std::string& caption, const std::string& prompt, const std::string& defaultText)>;

// The real prompts, modal dialogs the user types into.
std::string AskThroughPrompts(const std::string& caption, const std::string& prompt,
                              const std::string& defaultText);

// The given texts, one a prompt in order, as if typed into the prompts; a prompt beyond them is
// cancelled.
PromptAnswers AnswersFrom(std::vector<std::string> answers);

// Gives an analysis run the main window's columns and chart series, with its prompts answered by
// the given answers: each result target has its column (Memo1 to Memo7 in target order) and each
// series its line (Series1, Series2).
class FormSurroundings : public AnalysisSurroundings {
public:
    // Each point stands on the chart at its year, counted from the record's first year.
    FormSurroundings(std::array<TMemo*, ResultTargetCount> columns,
                     std::array<TLineSeries*, 2> series, PromptAnswers answers,
                     const RunRecord& record);

    std::string PromptText(const std::string& caption, const std::string& prompt,
                           const std::string& defaultText) override;
    void AppendLine(ResultTarget target, const std::string& line) override;
    void AddPoint(SeriesTarget series, double value, const std::string& label) override;

private:
    std::array<TMemo*, ResultTargetCount> columns_;
    std::array<TLineSeries*, 2> series_;
    PromptAnswers answers_;
    const RunRecord& record_;
    std::array<int, 2> added_{};
};

} // namespace trevian
