/*
 * Keeps a table of run statistics in step with the run history and copies its rows to the
 * clipboard. HistoryChange is the one refresh path: the constructor, the history's signal and a
 * new separator all go through it, and the model decides whether any rows need redoing. Selection
 * travels both ways, from the table to the runSelected_ callback and from SelectRun to the table,
 * with selecting_ keeping the second from setting off the first.
 */
#include "ui/StatisticsWindow.h"
#include "ui_StatisticsWindow.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QScopedValueRollback>

#include <algorithm>
#include <numeric>

#include "platform/Dispatch.h"
#include "ui/HelpPage.h"
#include "resultsout/RunHistory.h"
#include "ui/StatisticsTable.h"
#include "resultsout/TableClipboard.h"

namespace trevian {

namespace {
constexpr QPoint DesignedPosition{60, 200};
// A long reason would otherwise push the other columns out of sight; the tooltip has it all.
constexpr int WidestColumn = 160;
// Narrower than this, the sentence would stand a word a line.
constexpr int MinimumSentenceWidth = 240;
} // namespace

StatisticsWindow::StatisticsWindow(const RunHistory& history, DecimalSeparator separator,
                                   QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::StatisticsWindow>()), history_(history),
      separator_(separator), model_(new StatisticsTableModel(this)) {
    ui->setupUi(this);
    move(DesignedPosition);
    // The model has to be set before selectionModel() is used below, because setModel gives the
    // view a new selection model.
    ui->Table->setModel(model_);
    // The sentence wraps in its row rather than being cut.
    ui->Table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A scroll bar that comes or goes changes the viewport's width without resizing the window, so
    // the viewport itself is watched.
    ui->Table->viewport()->installEventFilter(this);
    auto* close = new QAction(this);
    close->setShortcut(Qt::Key_Escape);
    addAction(close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    auto* help = new QAction(this);
    help->setShortcut(Qt::Key_F1);
    addAction(help);
    connect(help, &QAction::triggered, this, [this] {
        HelpPage::Show(help_, QStringLiteral("Справка — Статистика"), StatisticsWindowHelp());
    });

    Bind(&history_, &RunHistory::changed, this, &StatisticsWindow::HistoryChange);
    Bind(ui->CopyAction, &QAction::triggered, this, &StatisticsWindow::CopyActionExecute);
    Bind(ui->SelectAllAction, &QAction::triggered, ui->Table, &QTableView::selectAll);
    Bind(ui->Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
         [this](const QModelIndex& current) {
             const auto& numbers = model_->RunNumbers();
             // Row and run number differ once a run has no row: if run 2 ended without a trend,
             // row 1 belongs to run 3, and 3 is what is reported.
             if (!selecting_ && runSelected_ && current.isValid() &&
                 current.row() < static_cast<int>(numbers.size())) {
                 runSelected_(numbers[static_cast<std::size_t>(current.row())]);
             }
         });
    // The history may already hold runs, and its signal tells only of later changes.
    HistoryChange();
}

StatisticsWindow::~StatisticsWindow() = default;

QTableView* StatisticsWindow::Table() const {
    return ui->Table;
}

void StatisticsWindow::SetDecimalSeparator(DecimalSeparator separator) {
    separator_ = separator;
    HistoryChange();
}

void StatisticsWindow::HistoryChange() {
    // With the rows unchanged, the selection and the column widths stay as the user left them.
    if (!model_->Follow(history_.Runs(), separator_)) {
        return;
    }
    // After a clear there is no row to select, and count - 1 would be -1.
    if (const int count = model_->rowCount(); count > 0) {
        ui->Table->selectRow(count - 1);
        ui->Table->scrollTo(model_->index(count - 1, 0));
    }
    FitColumns();
}

void StatisticsWindow::SetRunSelected(std::function<void(int)> selected) {
    runSelected_ = std::move(selected);
}

void StatisticsWindow::SelectRun(int number) {
    const auto& numbers = model_->RunNumbers();
    const auto at = std::find(numbers.begin(), numbers.end(), number);
    // A run without a row leaves the table's selection as it was; so does 0, which no row has as
    // its number.
    if (at == numbers.end()) {
        return;
    }
    // Moving the current row emits currentRowChanged; the flag keeps that from calling back into
    // whoever asked for this selection, and is restored on leaving the function.
    const QScopedValueRollback<bool> quiet(selecting_, true);
    const int row = static_cast<int>(at - numbers.begin());
    ui->Table->setCurrentIndex(model_->index(row, 0));
    ui->Table->selectRow(row);
}

void StatisticsWindow::FitColumns() {
    QHeaderView* header = ui->Table->horizontalHeader();
    ui->Table->resizeColumnsToContents();
    // The last column is left out, as its width depends on these: a section of 300 is cut to 160,
    // one of 90 stays.
    for (int k = 0; k + 1 < model_->columnCount(); ++k) {
        header->resizeSection(k, std::min(header->sectionSize(k), WidestColumn));
    }
    FitSentence();
}

// The sentence, last, fills what the other columns leave, and is never wider than the view: it
// is read whole without scrolling along the row.
void StatisticsWindow::FitSentence() {
    QHeaderView* header = ui->Table->horizontalHeader();
    const int last = model_->columnCount() - 1;
    const int others = header->sectionPosition(last);
    const int view = ui->Table->viewport()->width();
    // With the other columns taking 500, a view of 900 gives the sentence 400; a view of 700
    // leaves 200, so it gets 240 and the table scrolls; a view of 200 gives it 200.
    header->resizeSection(last, std::max(view - others, std::min(view, MinimumSentenceWidth)));
}

bool StatisticsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Table->viewport() && event->type() == QEvent::Resize) {
        FitSentence();
    }
    // The resize is only observed, and the viewport still handles it.
    return QWidget::eventFilter(watched, event);
}

std::vector<int> StatisticsWindow::RowsToCopy() const {
    std::vector<int> rows;
    // selectedRows lists a row only when all its cells are selected, so a few picked cells count
    // as no selection.
    for (const QModelIndex& index : ui->Table->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    if (rows.empty()) {
        rows.resize(static_cast<std::size_t>(model_->rowCount()));
        std::iota(rows.begin(), rows.end(), 0);
    }
    // Selected rows come in no set order; sorted, rows picked as 4, then 1 are copied as 1, 4.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void StatisticsWindow::CopyActionExecute() {
    std::vector<std::vector<ClipboardCell>> rows;
    for (const int row : RowsToCopy()) {
        // The model's separator is the one these texts were written with, so figures are read back
        // by the same rule.
        rows.push_back(
            StatisticsCopyRow(model_->Rows()[static_cast<std::size_t>(row)], model_->Separator()));
    }
    // The clipboard takes ownership of the data, hence release().
    QGuiApplication::clipboard()->setMimeData(
        TableMimeData(StatisticsCopyHeaders(), rows).release());
}

} // namespace trevian
