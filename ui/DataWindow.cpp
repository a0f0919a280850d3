#include "ui/DataWindow.h"
#include "ui_DataWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPointer>
#include <QPromise>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <exception>
#include <limits>

#include "platform/ButtonKeys.h"
#include "ui/ColumnChooser.h"
#include "platform/Dispatch.h"
#include "platform/Application.h"
#include "platform/ErrorBox.h"
#include "exchange/ExchangeErrors.h"
#include "ui/HelpPage.h"
#include "platform/HintTracker.h"
#include "analysis/RussianPlural.h"
#include "platform/SaveDialog.h"
#include "datatable/SeriesCells.h"
#include "datatable/SeriesFiles.h"
#include "datatable/KeptTable.h"
#include "datatable/SeriesTableModel.h"

namespace trevian {

namespace {

// Values read from text or a file, as the table shows them: numbers with the window's separator,
// anything else as it came.
QStringList CellTexts(const exchange::SeriesTable& table, DecimalSeparator separator) {
    QStringList values;
    for (const exchange::SeriesCell& cell : table.values) {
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

// The column the values came from when there were several, and what the reader left out, after
// the count of values.
QString ReaderNote(const exchange::SeriesTable& table) {
    QString note;
    for (const std::string& part : {exchange::ColumnNote(table), table.note}) {
        if (!part.empty()) {
            note += "; " + QString::fromStdString(part);
        }
    }
    return note;
}

QString ValuesWord(qsizetype count) {
    static const QString one = QStringLiteral("значение"), few = QStringLiteral("значения"),
                         many = QStringLiteral("значений");
    return trevian::RussianPlural(count, one, few, many);
}

// What the status line says of an opened file: the count read, and what did not fit in the table.
QString OpenedNote(const QString& file, qsizetype read, qsizetype kept) {
    QString note =
        QStringLiteral("Открыт файл «%1»: %2 %3").arg(file).arg(read).arg(ValuesWord(read));
    if (kept < read) {
        note += QStringLiteral(", в таблицу вошли первые %1: больше %2 строк она не вмещает")
                    .arg(kept)
                    .arg(kMaxSeriesRows);
    }
    return note;
}

QString PastedNote(qsizetype pasted, qsizetype kept) {
    if (kept < pasted) {
        return QStringLiteral("Вставлено: %1 %2 из %3: больше %4 строк таблица не вмещает")
            .arg(kept)
            .arg(ValuesWord(kept))
            .arg(pasted)
            .arg(kMaxSeriesRows);
    }
    return QStringLiteral("Вставлено: %1 %2").arg(pasted).arg(ValuesWord(pasted));
}

QString TableFullNote() {
    return QStringLiteral("В таблице уже %1 строк: больше она не вмещает").arg(kMaxSeriesRows);
}

// A read that ends at once shows nothing; one that goes on shows its progress after this long.
constexpr int kProgressDelayMs = 400;

} // namespace

DataWindow::DataWindow(Links links, const QString& keptPath, QWidget* parent)
    : QWidget(parent, Qt::Tool), ui(std::make_unique<Ui::DataWindow>()), links_(std::move(links)),
      model_(new SeriesTableModel(this)), keptTable_(std::make_unique<KeptTable>(keptPath)),
      reader_([](const QString& path, const std::atomic<bool>& stop) {
          return ReadSeriesFile(path, &stop);
      }) {
    ui->setupUi(this);
    ui->DataTable->setModel(model_);
    ui->DataTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->DataTable->verticalHeader()->hide();
    ui->DataTable->viewport()->installEventFilter(this);
    ui->DataTable->viewport()->setAcceptDrops(true);
    // Room for three lines kept even when they are empty: a hint that comes with the mouse moves
    // nothing under it (the button being clicked least of all); only a longer note takes more.
    // The height is measured by the label itself.
    ui->StatusLine->setText(QStringLiteral(" \n \n "));
    ui->StatusLine->setMinimumHeight(ui->StatusLine->sizeHint().height());
    ui->StatusLine->clear();

    Bind(ui->OpenButton, &QPushButton::clicked, this, &DataWindow::OpenButtonClick);
    Bind(ui->SaveButton, &QPushButton::clicked, this, &DataWindow::SaveButtonClick);
    Bind(ui->AnalyseButton, &QPushButton::clicked, this, &DataWindow::AnalyseButtonClick);
    Bind(ui->FirstYearEdit, &QSpinBox::valueChanged, this,
         [this](int year) { model_->SetFirstYear(year); });
    Bind(model_, &SeriesTableModel::stateChanged, this, &DataWindow::TableChanged);
    Bind(ui->NameEdit, &QLineEdit::textEdited, this, &DataWindow::TableChanged);
    // Moving to another cell makes way for its own reason, if it has one.
    Bind(ui->DataTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
         [this] { Note({}); });
    Bind(ui->DataTable, &QWidget::customContextMenuRequested, this, &DataWindow::ShowContextMenu);

    // Ctrl+O, Ctrl+R and Ctrl+N are the main window's; Qt lets a tool window use its owner's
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
    PressButtonsOnEnter(this);

    const KeptTable::Loaded kept = keptTable_->Load();
    if (kept.state) {
        model_->Load(*kept.state);
        ui->NameEdit->setText(kept.name);
    }
    // What the file holds: opening the window writes nothing.
    kept_ = model_->State();
    keptName_ = ui->NameEdit->text();
    TableChanged();
    // The box about the file that stays is the one a refused save would show.
    saveFailed_ = keptTable_->Refuses();
    if (!kept.problem.isEmpty()) {
        Note(kept.problem);
        ReportHandlerException(std::make_exception_ptr(Exception(kept.problem.toStdString())));
    }
}

DataWindow::~DataWindow() {
    if (savePending_ && (model_->State() != kept_ || ui->NameEdit->text() != keptName_)) {
        // No box can be shown while the windows go away; the message is not lost, at least, and
        // a table another copy saved meanwhile is not overwritten: this one goes beside it.
        try {
            if (keptTable_->Unchanged()) {
                keptTable_->Save(model_->State(), ui->NameEdit->text());
            } else {
                keptTable_->SaveAs(keptTable_->AsideName(), model_->State(), ui->NameEdit->text());
            }
        } catch (const Exception& error) {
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
    Bind(action, &QAction::triggered, this, handler);
    return action;
}

void DataWindow::SetDecimalSeparator(DecimalSeparator separator) {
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
    links_.runAnalysis(AnswersFrom(model_->Answers()), SeriesName().toStdString());
}

void DataWindow::OpenButtonClick() {
    const auto back = KeysBackHere();
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Открыть данные"), QString(),
        QStringLiteral("Данные (*.csv *.tsv *.txt *.xlsx *.ods);;Все файлы (*)"));
    if (!path.isEmpty()) {
        OpenFile(path);
    }
}

void DataWindow::SaveButtonClick() {
    const auto back = KeysBackHere();
    const QString path =
        AskSaveFileName(this, QStringLiteral("Сохранить данные"),
                        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                            .filePath(QStringLiteral("данные.csv")),
                        {QStringLiteral("CSV (*.csv)")}, {QStringLiteral("csv")});
    if (path.isEmpty()) {
        return;
    }
    WriteSeriesFile(path, model_->State(), model_->Separator());
    Note(QStringLiteral("Таблица сохранена в «%1»").arg(QDir::toNativeSeparators(path)));
}

// A window manager gives the keyboard to the main window when a file dialog closes, and the next
// Enter would land in its columns: the keys come back to this window and the control that had
// them, however the dialog ended.
QScopeGuard<std::function<void()>> DataWindow::KeysBackHere() {
    return qScopeGuard(std::function<void()>([this, focus = QPointer(QApplication::focusWidget())] {
        if (!isVisible()) {
            return;
        }
        activateWindow();
        if (focus != nullptr && focus->window() == this) {
            focus->setFocus(Qt::OtherFocusReason);
        }
    }));
}

QString DataWindow::SeriesName() const {
    return ui->NameEdit->text().trimmed();
}

void DataWindow::SetSeriesName(const QString& name) {
    ui->NameEdit->setText(name);
    TableChanged();
}

void DataWindow::SetFileReader(FileReader reader) {
    reader_ = std::move(reader);
}

void DataWindow::OpenFile(const QString& path) {
    std::optional<exchange::SeriesTable> table = ReadOffThread(path);
    if (!table || !ChooseColumn(*table)) {
        return;
    }
    SeriesState state;
    state.firstYear = table->firstYear.value_or(model_->State().firstYear);
    state.values = CellTexts(*table, model_->Separator());
    model_->Replace(state, QStringLiteral("открытие файла"));
    // An opened file is a new series: its title line or value header names it, and the name of
    // the table before goes with that table.
    SetSeriesName(QString::fromStdString(table->title));
    SelectRow(0);
    Note(OpenedNote(QFileInfo(path).fileName(), state.values.size(), model_->rowCount()) +
         ReaderNote(*table));
}

// The reading runs on a worker while this thread goes on serving events; after a moment a
// progress box offers to cancel. Cancelling returns at once, the worker is asked to stop and its
// result, whenever it comes, is dropped. A refusal is rethrown here, on the window's thread.
std::optional<exchange::SeriesTable> DataWindow::ReadOffThread(const QString& path) {
    if (!reading_.isEmpty()) {
        throw Exception(
            QStringLiteral("Файл «%1» ещё читается: дождитесь конца чтения или отмените его")
                .arg(QFileInfo(reading_).fileName())
                .toStdString());
    }
    struct Job {
        std::atomic<bool> stop = false;
        // Set after the table or the error: once the window's thread sees it, it sees them.
        std::atomic<bool> finished = false;
        std::optional<exchange::SeriesTable> table;
        std::exception_ptr error;
        QPromise<void> done;
    };
    const auto job = std::make_shared<Job>();
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(job->done.future());
    job->done.start();
    QThreadPool::globalInstance()->start([job, reader = reader_, path] {
        try {
            job->table = reader(path, job->stop);
        } catch (...) {
            job->error = std::current_exception();
        }
        job->finished.store(true, std::memory_order_release);
        job->done.finish();
    });

    QProgressDialog progress(QStringLiteral("Чтение файла «%1»…").arg(QFileInfo(path).fileName()),
                             QStringLiteral("Отмена"), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("Открыть данные"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Shown by the timer below, not by the box's own, which waits for progress values.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    progress.hide();
    QTimer::singleShot(kProgressDelayMs, &progress, [&progress] { progress.show(); });
    connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);

    reading_ = path;
    if (!job->finished.load(std::memory_order_acquire)) {
        loop.exec();
    }
    reading_.clear();
    // Cancelled, or the program is ending (which ends every event loop).
    if (progress.wasCanceled() || !job->finished.load(std::memory_order_acquire)) {
        job->stop = true;
        return std::nullopt;
    }
    if (job->error) {
        std::rethrow_exception(job->error);
    }
    return std::move(job->table);
}

void DataWindow::PasteText(const QString& text, int row) {
    exchange::SeriesTable table;
    try {
        table = exchange::SeriesFromText(text.toStdString());
    } catch (const exchange::EInputError& error) {
        throw Exception("Вставка не удалась: " + error.Message());
    }
    if (!ChooseColumn(table)) {
        return;
    }
    const QStringList values = CellTexts(table, model_->Separator());
    int kept = 0;
    if (table.firstYear || row < 0) {
        // A series with its years, or one dropped on the main window, is a table of its own.
        model_->Replace({table.firstYear.value_or(model_->State().firstYear), values},
                        QStringLiteral("вставка"));
        kept = model_->rowCount();
        row = 0;
    } else {
        kept = model_->WriteValues(row, values, std::nullopt, QStringLiteral("вставка"));
    }
    SelectRow(row);
    Note(PastedNote(values.size(), kept) + ReaderNote(table));
}

// Which of several columns holds the series, when their headers do not tell: asked here, on the
// window's thread once the reading is over, and kept for a table with the same header.
bool DataWindow::ChooseColumn(exchange::SeriesTable& table) {
    if (!table.ambiguous) {
        return true;
    }
    if (const std::optional<std::size_t> remembered = RememberedColumn(table)) {
        exchange::TakeColumn(table, *remembered);
        return true;
    }
    const std::optional<std::size_t> chosen = ColumnChooser::Ask(table, model_->Separator(), this);
    if (!chosen) {
        return false;
    }
    exchange::TakeColumn(table, *chosen);
    RememberColumn(table);
    return true;
}

bool DataWindow::Accepts(const QMimeData& data) {
    return !LocalFile(data).isEmpty() || data.hasText();
}

void DataWindow::Drop(const QMimeData& data, int row) {
    const QString file = LocalFile(data);
    if (!file.isEmpty()) {
        OpenDroppedFile(file);
    } else if (data.hasText()) {
        PasteText(data.text(), row);
    }
}

QString DataWindow::StatusText() const {
    return ui->StatusLine->text();
}

bool DataWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Enter:
        hover_ = HintOf(widget);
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
            Dispatch([&] { Drop(*drop->mimeData(), row); });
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

bool DataWindow::event(QEvent* event) {
    // F1 is the main window's too, and Qt lets a tool window use its owner's keys: taken here
    // before it becomes a shortcut, it opens this window's own page.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void DataWindow::ShowHelp() {
    HelpPage::Show(help_, QStringLiteral("Справка — Данные"), DataWindowHelp());
}

void DataWindow::keyPressEvent(QKeyEvent* event) {
    // Keys the controls left: Enter analyses, Escape closes, as in a dialog; F1 is this window's
    // help.
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Dispatch([this] { AnalyseButtonClick(); });
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Dispatch([this] { ShowHelp(); });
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
    OpenDroppedFile(LocalFile(*event->mimeData()));
    event->acceptProposedAction();
}

void DataWindow::OpenDroppedFile(const QString& path) {
    // Read once the drop has ended: the reading serves events meanwhile, and the drag's source
    // is not kept waiting for it.
    QTimer::singleShot(0, this, [this, path] { Dispatch([&] { OpenFile(path); }); });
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
    if (model_->rowCount() >= kMaxSeriesRows) {
        Note(TableFullNote());
        return;
    }
    const int row = CurrentRow();
    model_->InsertValueRows(row, 1);
    SelectRow(row);
}

void DataWindow::AppendRow() {
    if (model_->rowCount() >= kMaxSeriesRows) {
        Note(TableFullNote());
        return;
    }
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
        QTimer::singleShot(0, this, [this] { Dispatch([this] { SaveKept(); }); });
    }
}

void DataWindow::SaveKept() {
    savePending_ = false;
    const SeriesState state = model_->State();
    const QString name = ui->NameEdit->text();
    if (state == kept_ && name == keptName_) {
        return;
    }
    try {
        if (keptTable_->Unchanged()) {
            keptTable_->Save(state, name);
        } else {
            KeepBesideAnotherCopy(state, name);
        }
        kept_ = model_->State();
        keptName_ = ui->NameEdit->text();
        saveFailed_ = false;
    } catch (const Exception& error) {
        // The table itself is still here. The first failure shows the box, so that it cannot go
        // unseen; after it the status line says it again at every edit, without a box each time.
        Note(QString::fromStdString(error.Message()));
        if (!saveFailed_) {
            saveFailed_ = true;
            ReportHandlerException(std::current_exception());
        }
    }
}

void DataWindow::KeepBesideAnotherCopy(const SeriesState& ours, const QString& ourName) {
    QString theirName;
    const std::optional<SeriesState> theirs = keptTable_->ReadCurrent(&theirName);
    if (!theirs) {
        // Removed, or not a table: nothing of the other copy's to lose by writing, but what is
        // there is kept aside all the same.
        QString note;
        if (QFileInfo::exists(keptTable_->Path())) {
            const QString aside = keptTable_->AsideName();
            keptTable_->MoveTo(aside);
            note = QStringLiteral("Файл таблицы данных изменён другой программой; он отложен "
                                  "под именем «%1»")
                       .arg(QDir::toNativeSeparators(aside));
        }
        keptTable_->Save(ours, ourName);
        if (!note.isEmpty()) {
            Note(note);
        }
        return;
    }
    const QString aside = keptTable_->AsideName();
    const QString shownAside = QDir::toNativeSeparators(aside);
    QMessageBox question(QMessageBox::Question, Application->Title(),
                         QStringLiteral("Пока это окно было открыто, другая копия программы "
                                        "сохранила свою таблицу данных в «%1».\nЗагрузить ту "
                                        "таблицу сюда или оставить эту? Вторая из них не пропадёт: "
                                        "она будет сохранена в «%2».")
                             .arg(QDir::toNativeSeparators(keptTable_->Path()), shownAside),
                         QMessageBox::NoButton, this);
    QPushButton* load = question.addButton(QStringLiteral("Загрузить ту"), QMessageBox::AcceptRole);
    QPushButton* keep = question.addButton(QStringLiteral("Оставить эту"), QMessageBox::RejectRole);
    question.setDefaultButton(keep);
    question.setEscapeButton(keep);
    question.exec();
    if (question.clickedButton() == load) {
        keptTable_->SaveAs(aside, ours, ourName);
        keptTable_->Adopt();
        kept_ = *theirs;
        keptName_ = theirName;
        // Without an undo step: undoing it would write this window's table over the other one,
        // which is now only in the kept file.
        model_->Load(*theirs);
        ui->NameEdit->setText(theirName);
        Note(QStringLiteral("Загружена таблица другой копии программы; таблица этого окна "
                            "сохранена в «%1»")
                 .arg(shownAside));
        return;
    }
    keptTable_->MoveTo(aside);
    keptTable_->Save(ours, ourName);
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
    ui->StatusLine->setText(text);
}

void DataWindow::Note(const QString& text) {
    note_ = text;
    ShowStatus();
}

} // namespace trevian
