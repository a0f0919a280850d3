/*
 * Plays the surroundings of an analysis run: prompts take their answers from a queue given at
 * construction, and what the run appends stays in public members for a test to read. A prompt is
 * recorded before its answer is looked up, so one the script did not foresee is still in the
 * records when the exception leaves.
 */
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/AnalysisRun.h"

namespace trevian {

struct PromptRecord {
    std::string caption, prompt, defaultText;
    bool operator==(const PromptRecord&) const = default;
};

struct PointRecord {
    double value;
    std::string label;
    bool operator==(const PointRecord&) const = default;
};

inline std::string TargetName(ResultTarget target) {
    // Indexed by the enumerator's number: the order must follow ResultTarget, and a target added
    // there needs its name here.
    static const char* const names[] = {"Years",    "Values", "Trend",      "Deviation",
                                        "Equation", "Growth", "Conclusions"};
    return names[static_cast<int>(target)];
}

// Answers prompts from a script (nullopt cancels) and records everything a run appends, in
// one log too, so tests can check the order across targets.
class ScriptedSurroundings : public AnalysisSurroundings {
public:
    explicit ScriptedSurroundings(std::deque<std::optional<std::string>> answers)
        : answers_(std::move(answers)) {}

    std::string PromptText(const std::string& caption, const std::string& prompt,
                           const std::string& defaultText) override {
        prompts.push_back({caption, prompt, defaultText});
        log.push_back("prompt");
        if (answers_.empty()) {
            throw std::logic_error("unexpected prompt: " + prompt);
        }
        const std::optional<std::string> answer = answers_.front();
        answers_.pop_front();
        // A cancelled prompt gives the default back, so the run sees the same string as for a
        // confirmed default.
        return answer.value_or(defaultText);
    }

    void AppendLine(ResultTarget target, const std::string& line) override {
        columns[target].push_back(line);
        log.push_back(TargetName(target) + ":" + line);
    }

    void AddPoint(SeriesTarget series, double value, const std::string& label) override {
        const bool actual = series == SeriesTarget::Actual;
        points[actual ? 0 : 1].push_back({value, label});
        log.push_back((actual ? "ActualPoint:" : "TrendPoint:") + label);
    }

    std::vector<std::string> Column(ResultTarget target) const {
        const auto found = columns.find(target);
        // find, not operator[], which would add an empty column and so turn NothingAppended false.
        return found == columns.end() ? std::vector<std::string>{} : found->second;
    }
    bool NothingAppended() const {
        return columns.empty() && points[0].empty() && points[1].empty();
    }
    // Above zero after a run, it asked for fewer answers than the script holds.
    std::size_t UnusedAnswers() const { return answers_.size(); }

    std::vector<PromptRecord> prompts;
    std::map<ResultTarget, std::vector<std::string>> columns;
    // Index 0 holds the points of SeriesTarget::Actual, index 1 those of the other series.
    std::vector<PointRecord> points[2];
    std::vector<std::string> log;

private:
    std::deque<std::optional<std::string>> answers_;
};

} // namespace trevian
