/*
 * Stands in for the surroundings of an analysis run: a test passes in the answers, the run asks
 * and appends through the overridden methods, and the test then reads back what was recorded. Each
 * of those calls lands both in its own container and in log, whose order follows the calls.
 */
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AnalysisRun.h"

namespace trevian {

struct PromptRecord {
    std::string caption, prompt, defaultText;
    bool operator==(const PromptRecord&) const = default;
};

struct PointRecord {
    double value;
    std::string label;
    Colour colour;
    bool operator==(const PointRecord&) const = default;
};

// Answers prompts from a script (nullopt cancels) and records everything a run appends, in
// one log too, so tests can check the order across targets.
class ScriptedSurroundings : public AnalysisSurroundings {
public:
    explicit ScriptedSurroundings(std::deque<std::optional<std::string>> answers)
        : answers_(std::move(answers)) {}

    // The prompt is recorded before the script is checked, so an unexpected one still shows in
    // prompts and log when the exception leaves. A cancelled prompt gives back defaultText.
    std::string PromptText(const std::string& caption, const std::string& prompt,
                           const std::string& defaultText) override {
        prompts.push_back({caption, prompt, defaultText});
        log.push_back("prompt");
        if (answers_.empty()) {
            throw std::logic_error("unexpected prompt: " + prompt);
        }
        const std::optional<std::string> answer = answers_.front();
        answers_.pop_front();
        return answer.value_or(defaultText);
    }

    void AppendLine(ResultColumn column, const std::string& line) override {
        columns[column].push_back(line);
        log.push_back("Memo" + std::to_string(static_cast<int>(column)) + ":" + line);
    }

    void AddPoint(ChartSeries series, double value, const std::string& label,
                  Colour colour) override {
        // The log keeps only the label; value and colour are found in points.
        const int index = series == ChartSeries::Series1 ? 1 : 2;
        points[index - 1].push_back({value, label, colour});
        log.push_back("Series" + std::to_string(index) + ":" + label);
    }

    // A column without lines gives an empty vector and gains no entry, which NothingAppended
    // relies on.
    std::vector<std::string> Column(ResultColumn column) const {
        const auto found = columns.find(column);
        return found == columns.end() ? std::vector<std::string>{} : found->second;
    }
    bool NothingAppended() const {
        return columns.empty() && points[0].empty() && points[1].empty();
    }
    // A count above 0 after a run means it asked fewer questions than scripted.
    std::size_t UnusedAnswers() const { return answers_.size(); }

    std::vector<PromptRecord> prompts;
    std::map<ResultColumn, std::vector<std::string>> columns;
    std::vector<PointRecord> points[2];
    std::vector<std::string> log;

private:
    std::deque<std::optional<std::string>> answers_;
};

} // namespace trevian
