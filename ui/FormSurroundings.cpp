#include "ui/FormSurroundings.h"

#include <QString>

#include <memory>

#include "chart/Chart.h"
#include "platform/InputBox.h"
#include "platform/Memo.h"

namespace trevian {

std::string AskThroughPrompts(const std::string& caption, const std::string& prompt,
                              const std::string& defaultText) {
    return PromptText(QString::fromStdString(caption), QString::fromStdString(prompt),
                      QString::fromStdString(defaultText))
        .toStdString();
}

PromptAnswers AnswersFrom(std::vector<std::string> answers) {
    // Shared, so that copies of the answers go on from where the last one stopped.
    auto left = std::make_shared<std::vector<std::string>>(std::move(answers));
    auto next = std::make_shared<std::size_t>(0);
    return [left, next](const std::string&, const std::string&, const std::string& defaultText) {
        return *next < left->size() ? (*left)[(*next)++] : defaultText;
    };
}

FormSurroundings::FormSurroundings(std::array<TMemo*, ResultTargetCount> columns,
                                   std::array<TLineSeries*, 2> series, PromptAnswers answers,
                                   const RunRecord& record)
    : columns_(columns), series_(series), answers_(std::move(answers)), record_(record) {}

std::string FormSurroundings::PromptText(const std::string& caption, const std::string& prompt,
                                         const std::string& defaultText) {
    return answers_(caption, prompt, defaultText);
}

void FormSurroundings::AppendLine(ResultTarget target, const std::string& line) {
    columns_[static_cast<std::size_t>(target)]->LinesAdd(QString::fromStdString(line));
}

void FormSurroundings::AddPoint(SeriesTarget series, double value, const std::string& label) {
    // Every point takes its series' colour.
    const auto which = static_cast<std::size_t>(series);
    TLineSeries* line = series_[which];
    // The analysis gives a point a year from the first, so the years stand one apart.
    const double year = static_cast<double>(record_.firstYear.value_or(0)) + added_[which]++;
    line->AddAt(year, value, QString::fromStdString(label), line->SeriesColour());
}

} // namespace trevian
