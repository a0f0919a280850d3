/*
 * Finds the row behind a chart point by building the run's year rows again and counting those with
 * text in column 2, then writes that row out as titled lines.
 */
#include "ui/RunPointText.h"

#include "results/ResultsTable.h"

namespace trevian {

QString RunPointText(const std::deque<RunRecord>& runs, int number, int index,
                     std::string_view separator) {
    if (number < 1 || number > static_cast<int>(runs.size())) {
        return {};
    }
    // Only the run pointed at: its title and its year rows.
    const RunRecord& run = runs[static_cast<std::size_t>(number - 1)];
    int seen = 0;
    for (const results::YearRow& row : results::BuildYearRows(run, separator)) {
        // The order of the tests matters: a row with an empty column 2 is skipped before seen
        // grows. If the first of three rows is empty there, index 1 means the third.
        if (row[2].text.empty() || seen++ != index) {
            continue;
        }
        QString text = QString::fromStdString(results::RunTitle(run, number)) + u'\n' +
                       QString::fromStdString(row[0].text);
        for (std::size_t k = 1; k < row.size(); ++k) {
            const std::string_view title = results::YearColumnTitles[k];
            text += QStringLiteral("\n%1: %2")
                        .arg(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                             QString::fromStdString(row[k].text));
        }
        return text;
    }
    return {};
}

} // namespace trevian
