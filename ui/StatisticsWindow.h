#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "analysis/DecimalSeparator.h"

class QTableView;

namespace Ui {
class StatisticsWindow;
}

namespace trevian {

class HelpPage;
class RunHistory;
class StatisticsTableModel;

// The statistics of the trend of each run, one row a run, following the history as it grows
// or is cleared, with the newest row selected; the rows copy as a table.
class StatisticsWindow : public QWidget {
    Q_OBJECT

public:
    // The history is the main window's and outlives this window.
    StatisticsWindow(const RunHistory& history, DecimalSeparator separator,
                     QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // Takes in the runs added since the last call, or all of them again after the history was
    // cleared or the decimal separator changed.
    void HistoryChange();
    // The rows made again with the new separator.
    void SetDecimalSeparator(DecimalSeparator separator);
    // The selected rows, or every row when none is selected, onto the clipboard.
    void CopyActionExecute();

    QTableView* Table() const;
    // This window's help page, made on the first F1; null before.
    HelpPage* Help() const { return help_.get(); }

    // Told the run's number (1 for the first) when the user makes its row the current one.
    void SetRunSelected(std::function<void(int number)> selected);
    // Makes the run's row the current one, if it has a row; tells nobody.
    void SelectRun(int number);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<int> RowsToCopy() const;
    void FitColumns();
    void FitSentence();

    std::unique_ptr<Ui::StatisticsWindow> ui;
    const RunHistory& history_;
    DecimalSeparator separator_;
    StatisticsTableModel* model_;
    std::unique_ptr<HelpPage> help_;
    std::function<void(int)> runSelected_;
    bool selecting_ = false;
};

} // namespace trevian
