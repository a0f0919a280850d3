#include "FormSurroundings.h"

#include <QColor>
#include <QString>

#include "Chart.h"
#include "InputBox.h"
#include "Memo.h"

FormSurroundings::FormSurroundings(std::array<trevian::TMemo*, 7> columns,
                                   std::array<trevian::TLineSeries*, 2> series)
    : columns_(columns), series_(series) {}

std::string FormSurroundings::PromptText(const std::string& caption, const std::string& prompt,
                                         const std::string& defaultText) {
    return trevian::PromptText(QString::fromStdString(caption), QString::fromStdString(prompt),
                               QString::fromStdString(defaultText))
        .toStdString();
}

void FormSurroundings::AppendLine(trevian::ResultColumn column, const std::string& line) {
    columns_[static_cast<std::size_t>(column) - 1]->LinesAdd(QString::fromStdString(line));
}

void FormSurroundings::AddPoint(trevian::ChartSeries series, double value, const std::string& label,
                                trevian::Colour colour) {
    series_[series == trevian::ChartSeries::Series1 ? 0 : 1]->Add(
        value, QString::fromStdString(label), QColor(QRgb(colour)));
}
