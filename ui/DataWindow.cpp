#include "DataWindow.h"
#include "ui_DataWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>

#include "ButtonKeys.h"
#include "Dispatch.h"
#include "Application.h"
#include "ErrorBox.h"
#include "ExchangeErrors.h"
#include "HintTracker.h"
#include "SaveDialog.h"
#include "SeriesCells.h"
#include "SeriesFiles.h"
#include "SeriesStore.h"
#include "SeriesTableModel.h"

namespace {

// Values read from text or a file, as the table shows them: numbers with the window's separator,
// anything else as it came.
QStringList CellTexts(const trevian::exchange::SeriesTable& table, const std::string& separator) {
    QStringList values;
    for (const trevian::exchange::SeriesCell& cell : table.values) {
        values << (cell.numeric ? WithSeparator(cell.text, separator)
                                : QString::fromStdString(cell.text));
    }
    return values;
}

QString LocalFile(const QMimeData& data) {
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}

QString ValuesWord(qsizetype count) {
    const qsizetype lastTwo = count % 100;
    const qsizetype last = count % 10;
    if (lastTwo >= 11 && lastTwo <= 14) {
        return QStringLiteral("значений");
    }
    if (last == 1) {
        return QStringLiteral("значение");
    }
    if (last >= 2 && last <= 4) {
        return QStringLiteral("значения");
    }
    return QStringLiteral("значений");
}

} // namespace

DataWindow::DataWindow(Links links, const QString& storePath, QWidget* parent)
    : QWidget(parent, Qt::Tool), ui(std::make_unique<Ui::DataWindow>()), links_(std::move(links)),
      model_(new SeriesTableModel(this)), store_(std::make_unique<SeriesStore>(storePath)) {
    ui->setupUi(this);
    ui->DataTable->setModel(model_);
    ui->DataTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->DataTable->verticalHeader()->hide();
    ui->DataTable->viewport()->installEventFilter(this);
    ui->DataTable->viewport()->setAcceptDrops(true);

    using trevian::Bind;
    Bind(ui->OpenButton, &QPushButton::clicked, this, &DataWindow::OpenButtonClick);
    Bind(ui->SaveButton, &QPushButton::clicked, this, &DataWindow::SaveButtonClick);
    Bind(ui->AnalyseButton, &QPushButton::clicked, this, &DataWindow::AnalyseButtonClick);
    Bind(ui->FirstYearEdit, &QSpinBox::valueChanged, this,
         [this](int year) { model_->SetFirstYear(year); });
    Bind(model_, &SeriesTableModel::stateChanged, this, &DataWindow::TableChanged);
    // Moving to another cell makes way for its own reason, if it has one.
    Bind(ui->DataTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
         [this] { Note({}); });
    Bind(ui->DataTable, &QWidget::customContextMenuRequested, this, &DataWindow::ShowContextMenu);

    // F1, Ctrl+O, Ctrl+R and Ctrl+N are the main window's; Qt lets a tool window use its owner's
    // keys, and the same key here as well would be ambiguous and do nothing.
    AddAction(QStringLiteral("Сохранить…"), {QKeySequence::Save}, this,
              &DataWindow::SaveButtonClick);
    tableActions_ = {
        AddAction(QStringLiteral("Отменить"), {QKeySequence::Undo}, this, &DataWindow::Undo),
        // Both usual keys, named outright: the platform's Redo may be either, and a key given
        // twice to one action would be ambiguous and do nothing.
        AddAction(
            QStringLiteral("Повторить"),
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
            this, &DataWindow::Redo),
        nullptr,
        AddAction(QStringLiteral("Копировать"), {QKeySequence::Copy}, ui->DataTable,
                  &DataWindow::Copy),
        AddAction(QStringLiteral("Вставить"), {QKeySequence::Paste}, ui->DataTable,
                  &DataWindow::Paste),
        AddAction(QStringLiteral("Очистить ячейки"), {QKeySequence::Delete}, ui->DataTable,
                  &DataWindow::ClearCells),
        nullptr,
        AddAction(QStringLiteral("Вставить строку выше"), {QKeySequence(Qt::Key_Insert)},
                  ui->DataTable, &DataWindow::InsertRow),
        AddAction(QStringLiteral("Добавить строку в конец"),
                  {QKeySequence(Qt::CTRL | Qt::Key_Insert)}, ui->DataTable, &DataWindow::AppendRow),
        AddAction(QStringLiteral("Удалить строки"), {QKeySequence(Qt::CTRL | Qt::Key_Delete)},
                  ui->DataTable, &DataWindow::RemoveRows),
    };

    // The hints of the controls in the window's own status line.
    for (QWidget* control : findChildren<QWidget*>()) {
        control->installEventFilter(this);
    }
    trevian::PressButtonsOnEnter(this);

    const SeriesStore::Loaded kept = store_->Load();
    if (kept.state) {
        model_->Load(*kept.state);
    }
    // What the file holds: opening the window writes nothing.
    kept_ = model_->State();
    TableChanged();
    // The box about the file that stays is the one a refused save would show.
    saveFailed_ = store_->Refuses();
    if (!kept.problem.isEmpty()) {
        Note(kept.problem);
        trevian::ReportHandlerException(
            std::make_exception_ptr(trevian::Exception(kept.problem.toStdString())));
    }
}

DataWindow::~DataWindow() {
    if (savePending_ && model_->State() != kept_) {
        // No box can be shown while the windows go away; the message is not lost, at least, and
        // a table another copy saved meanwhile is not overwritten: this one goes beside it.
        try {
            if (store_->Unchanged()) {
                store_->Save(model_->State());
            } else {
                store_->SaveAs(store_->AsideName(), model_->State());
            }
        } catch (const trevian::Exception& error) {
            qWarning("%s", error.what());
        }
    }
}

template <class Handler>
QAction* DataWindow::AddAction(const QString& text, const QList<QKeySequence>& keys, QWidget* scope,
                               Handler handler) {
    auto* action = new QAction(text, scope);
    action->setShortcuts(keys);
    action->setShortcutContext(scope == this ? Qt::WindowShortcut : Qt::WidgetShortcut);
    scope->addAction(action);
    trevian::Bind(action, &QAction::triggered, this, handler);
    return action;
}

void DataWindow::SetDecimalSeparator(const std::string& separator) {
    model_->SetDecimalSeparator(separator);
    ShowStatus();
}

void DataWindow::AnalyseButtonClick() {
    const int problem = model_->FirstProblemRow();
    if (problem >= 0) {
        // Nothing starts until the cell is mended; the user is shown which one and why.
        show();
        raise();
        activateWindow();
        SelectRow(problem);
        ui->DataTable->setFocus();
        QApplication::beep();
        Note(QStringLiteral("Год %1: %2")
                 .arg(model_->State().firstYear + problem)
                 .arg(model_->Problem(problem)));
        return;
    }
    links_.runAnalysis(AnswersFrom(model_->Answers()));
}

void DataWindow::OpenButtonClick() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Открыть данные"), QString(),
        QStringLiteral("Данные (*.csv *.tsv *.txt *.xlsx *.ods);;Все файлы (*)"));
    if (!path.isEmpty()) {
        OpenFile(path);
    }
}

void DataWindow::SaveButtonClick() {
    const QString path =
        AskSaveFileName(this, QStringLiteral("Сохранить данные"),
                        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                            .filePath(QStringLiteral("данные.csv")),
                        {QStringLiteral("CSV (*.csv)")}, {QStringLiteral("csv")});
    if (path.isEmpty()) {
        return;
    }
    WriteSeriesFile(path, model_->State(), model_->DecimalSeparator());
    Note(QStringLiteral("Таблица сохранена в «%1»").arg(QDir::toNativeSeparators(path)));
}

void DataWindow::OpenFile(const QString& path) {
    const trevian::exchange::SeriesTable table = ReadSeriesFile(path);
    SeriesState state;
    state.firstYear = table.firstYear.value_or(model_->State().firstYear);
    state.values = CellTexts(table, model_->DecimalSeparator());
    model_->Replace(state, QStringLiteral("открытие файла"));
    SelectRow(0);
    Note(QStringLiteral("Открыт файл «%1»: %2 %3")
             .arg(QFileInfo(path).fileName())
             .arg(state.values.size())
             .arg(ValuesWord(state.values.size())));
}

void DataWindow::PasteText(const QString& text, int row) {
    trevian::exchange::SeriesTable table;
    try {
        table = trevian::exchange::SeriesFromText(text.toStdString());
    } catch (const trevian::exchange::EInputError& error) {
        throw trevian::Exception("Вставка не удалась: " + error.Message());
    }
    const QStringList values = CellTexts(table, model_->DecimalSeparator());
    if (table.firstYear || row < 0) {
        // A series with its years, or one dropped on the main window, is a table of its own.
        model_->Replace({table.firstYear.value_or(model_->State().firstYear), values},
                        QStringLiteral("вставка"));
        row = 0;
    } else {
        model_->WriteValues(row, values, std::nullopt, QStringLiteral("вставка"));
    }
    SelectRow(row);
    Note(QStringLiteral("Вставлено: %1 %2").arg(values.size()).arg(ValuesWord(values.size())));
}

bool DataWindow::Accepts(const QMimeData& data) {
    return !LocalFile(data).isEmpty() || data.hasText();
}

void DataWindow::Drop(const QMimeData& data, int row) {
    const QString file = LocalFile(data);
    if (!file.isEmpty()) {
        OpenFile(file);
    } else if (data.hasText()) {
        PasteText(data.text(), row);
    }
}

QString DataWindow::StatusText() const {
    return ui->StatusLine->currentMessage();
}

bool DataWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Enter:
        hover_ = trevian::HintOf(widget);
        ShowStatus();
        break;
    case QEvent::Leave:
        hover_.clear();
        ShowStatus();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (watched == ui->DataTable->viewport()) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (Accepts(*drag->mimeData())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        break;
    case QEvent::Drop:
        if (watched == ui->DataTable->viewport()) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QModelIndex at = ui->DataTable->indexAt(drop->position().toPoint());
            const int row = at.isValid() ? at.row() : model_->rowCount();
            trevian::Dispatch([&] { Drop(*drop->mimeData(), row); });
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DataWindow::keyPressEvent(QKeyEvent* event) {
    // Keys the controls left: Enter analyses, Escape closes, as in a dialog.
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        trevian::Dispatch([this] { AnalyseButtonClick(); });
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DataWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFile(*event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void DataWindow::dropEvent(QDropEvent* event) {
    trevian::Dispatch([&] { OpenFile(LocalFile(*event->mimeData())); });
    event->acceptProposedAction();
}

void DataWindow::ShowContextMenu(const QPoint& position) {
    QMenu menu(this);
    for (QAction* action : tableActions_) {
        if (action == nullptr) {
            menu.addSeparator();
        } else {
            menu.addAction(action);
        }
    }
    menu.exec(ui->DataTable->viewport()->mapToGlobal(position));
}

void DataWindow::Paste() {
    PasteText(QApplication::clipboard()->text(), CurrentRow());
}

void DataWindow::Copy() {
    const QModelIndexList selected = ui->DataTable->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return;
    }
    int top = model_->rowCount(), bottom = -1, left = 1, right = 0;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    QStringList lines;
    for (int row = top; row <= bottom; ++row) {
        QStringList cells;
        for (int column = left; column <= right; ++column) {
            cells << model_->data(model_->index(row, column)).toString();
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void DataWindow::InsertRow() {
    const int row = CurrentRow();
    model_->InsertValueRows(row, 1);
    SelectRow(row);
}

void DataWindow::AppendRow() {
    model_->InsertValueRows(model_->rowCount(), 1);
    SelectRow(model_->rowCount() - 1);
}

void DataWindow::RemoveRows() {
    const QModelIndexList selected = ui->DataTable->selectionModel()->selectedIndexes();
    int top = CurrentRow(), bottom = CurrentRow();
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
    }
    model_->RemoveValueRows(top, bottom - top + 1);
    SelectRow(std::min(top, model_->rowCount() - 1));
}

void DataWindow::ClearCells() {
    SeriesState after = model_->State();
    bool any = false;
    for (const QModelIndex& index : ui->DataTable->selectionModel()->selectedIndexes()) {
        if (index.column() == 1 && index.row() < after.values.size()) {
            after.values[index.row()].clear();
            any = true;
        }
    }
    if (any) {
        model_->Replace(after, QStringLiteral("очистка ячеек"));
    }
}

void DataWindow::Undo() {
    model_->UndoStack()->undo();
}

void DataWindow::Redo() {
    model_->UndoStack()->redo();
}

int DataWindow::CurrentRow() const {
    const QModelIndex current = ui->DataTable->currentIndex();
    return current.isValid() ? current.row() : model_->rowCount();
}

void DataWindow::SelectRow(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    ui->DataTable->setCurrentIndex(model_->index(row, 1));
}

void DataWindow::TableChanged() {
    const QSignalBlocker blocker(ui->FirstYearEdit);
    ui->FirstYearEdit->setValue(model_->State().firstYear);
    note_.clear();
    ShowStatus();
    if (!savePending_) {
        savePending_ = true;
        // Every change of one event is kept with one write.
        QTimer::singleShot(0, this, [this] { trevian::Dispatch([this] { SaveKept(); }); });
    }
}

void DataWindow::SaveKept() {
    savePending_ = false;
    const SeriesState state = model_->State();
    if (state == kept_) {
        return;
    }
    try {
        if (store_->Unchanged()) {
            store_->Save(state);
        } else {
            KeepBesideAnotherCopy(state);
        }
        kept_ = model_->State();
        saveFailed_ = false;
    } catch (const trevian::Exception& error) {
        // The table itself is still here. The first failure shows the box, so that it cannot go
        // unseen; after it the status line says it again at every edit, without a box each time.
        Note(QString::fromStdString(error.Message()));
        if (!saveFailed_) {
            saveFailed_ = true;
            trevian::ReportHandlerException(std::current_exception());
        }
    }
}

void DataWindow::KeepBesideAnotherCopy(const SeriesState& ours) {
    const std::optional<SeriesState> theirs = store_->ReadCurrent();
    if (!theirs) {
        // Removed, or not a table: nothing of the other copy's to lose by writing, but what is
        // there is kept aside all the same.
        QString note;
        if (QFileInfo::exists(store_->Path())) {
            const QString aside = store_->AsideName();
            store_->MoveTo(aside);
            note = QStringLiteral("Файл таблицы данных изменён другой программой; он отложен "
                                  "под именем «%1»")
                       .arg(QDir::toNativeSeparators(aside));
        }
        store_->Save(ours);
        if (!note.isEmpty()) {
            Note(note);
        }
        return;
    }
    const QString aside = store_->AsideName();
    const QString shownAside = QDir::toNativeSeparators(aside);
    QMessageBox question(QMessageBox::Question, trevian::Application->Title(),
                         QStringLiteral("Пока это окно было открыто, другая копия программы "
                                        "сохранила свою таблицу данных в «%1».\nЗагрузить ту "
                                        "таблицу сюда или оставить эту? Вторая из них не пропадёт: "
                                        "она будет сохранена в «%2».")
                             .arg(QDir::toNativeSeparators(store_->Path()), shownAside),
                         QMessageBox::NoButton, this);
    QPushButton* load = question.addButton(QStringLiteral("Загрузить ту"), QMessageBox::AcceptRole);
    QPushButton* keep = question.addButton(QStringLiteral("Оставить эту"), QMessageBox::RejectRole);
    question.setDefaultButton(keep);
    question.setEscapeButton(keep);
    question.exec();
    if (question.clickedButton() == load) {
        store_->SaveAs(aside, ours);
        store_->Adopt();
        kept_ = *theirs;
        // Without an undo step: undoing it would write this window's table over the other one,
        // which is now only in the kept file.
        model_->Load(*theirs);
        Note(QStringLiteral("Загружена таблица другой копии программы; таблица этого окна "
                            "сохранена в «%1»")
                 .arg(shownAside));
        return;
    }
    store_->MoveTo(aside);
    store_->Save(ours);
    Note(QStringLiteral("Таблица другой копии программы отложена в «%1»").arg(shownAside));
}

void DataWindow::ShowStatus() {
    QString text = hover_;
    if (text.isEmpty()) {
        text = note_;
    }
    if (text.isEmpty()) {
        const QModelIndex current = ui->DataTable->currentIndex();
        if (current.isValid()) {
            text = model_->Problem(current.row());
        }
    }
    ui->StatusLine->showMessage(text);
}

void DataWindow::Note(const QString& text) {
    note_ = text;
    ShowStatus();
}
