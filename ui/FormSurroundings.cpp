#include "FormSurroundings.h"

#include <QString>

#include "Chart.h"
#include "InputBox.h"
#include "Memo.h"

FormSurroundings::FormSurroundings(std::array<trevian::TMemo*, trevian::ResultTargetCount> columns,
                                   std::array<trevian::TLineSeries*, 2> series)
    : columns_(columns), series_(series) {}

std::string FormSurroundings::PromptText(const std::string& caption, const std::string& prompt,
                                         const std::string& defaultText) {
    return trevian::PromptText(QString::fromStdString(caption), QString::fromStdString(prompt),
                               QString::fromStdString(defaultText))
        .toStdString();
}

void FormSurroundings::AppendLine(trevian::ResultTarget target, const std::string& line) {
    columns_[static_cast<std::size_t>(target)]->LinesAdd(QString::fromStdString(line));
}

void FormSurroundings::AddPoint(trevian::SeriesTarget series, double value,
                                const std::string& label) {
    // Every point takes its series' colour.
    trevian::TLineSeries* line = series_[static_cast<std::size_t>(series)];
    line->Add(value, QString::fromStdString(label), line->SeriesColour());
}
