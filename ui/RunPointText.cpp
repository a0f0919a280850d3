#include "RunPointText.h"

#include "ResultsTable.h"

namespace trevian {

QString RunPointText(const std::deque<RunRecord>& runs, int number, int index,
                     std::string_view separator) {
    const results::ResultsTable table = results::BuildResultsTable(runs, separator);
    if (number < 1 || number > static_cast<int>(table.runs.size())) {
        return {};
    }
    const results::RunTable& run = table.runs[static_cast<std::size_t>(number - 1)];
    int seen = 0;
    for (const results::YearRow& row : run.years) {
        if (row[2].text.empty() || seen++ != index) {
            continue;
        }
        QString text =
            QString::fromStdString(run.title) + u'\n' + QString::fromStdString(row[0].text);
        for (std::size_t k = 1; k < row.size(); ++k) {
            const std::string_view title = results::YearColumnTitles[k];
            text += QStringLiteral("\n%1: %2").arg(
                QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                QString::fromStdString(row[k].text));
        }
        return text;
    }
    return {};
}

} // namespace trevian
