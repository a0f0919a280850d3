#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisRun.h"
#include "resultsout/TableClipboard.h"

namespace trevian {

// The column headers of the statistics table, one per figure shown.
const QStringList& StatisticsHeaders();

// The texts of one run's row, figures with the given decimal separator; none for a run that
// ended before its trend was computed, since it has nothing to test.
std::optional<QStringList> StatisticsRow(const RunRecord& run, std::string_view decimalSeparator);

// The table as "Копировать" puts it on the clipboard: each interval as its two ends in columns of
// their own, and each figure with the value it shows, so that a spreadsheet has numbers to
// compute with. An interval without ends has the reason in both.
const QStringList& StatisticsCopyHeaders();
std::vector<ClipboardCell> StatisticsCopyRow(const QStringList& shownRow,
                                             std::string_view decimalSeparator);

// The rows of the runs that have statistics, in the order of the runs, as texts computed once:
// the table is read far more often than it changes.
class StatisticsTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Brings the rows up to the runs: the runs after those already seen are appended; a history
    // that got shorter (cleared), or a new separator, makes the rows again from the start.
    // Returns whether the rows changed.
    bool Follow(const std::deque<RunRecord>& runs, DecimalSeparator decimalSeparator);

    const std::vector<QStringList>& Rows() const { return rows_; }
    // The decimal separator of the rows' figures.
    DecimalSeparator Separator() const { return separator_; }
    // The number of the run (1 for the first of the history) each row is of.
    const std::vector<int>& RunNumbers() const { return runNumbers_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<QStringList> rows_;
    std::vector<int> runNumbers_;
    std::size_t runsSeen_ = 0;
    DecimalSeparator separator_;
};

} // namespace trevian
