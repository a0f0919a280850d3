/*
 * Runs analyses and ties together the views of their results: the columns, the chart, the run
 * history and the statistics window. The prompts and the data table both feed RunAnalysis, which
 * opens a history record and a chart part under one run number; that number then links a run's
 * lines, ribbon and statistics row. A run chosen in one view goes through SelectRun, which marks
 * it in the others. The data, help and statistics windows are made on first use, and a changed
 * decimal separator is pushed to whatever already exists.
 */
#include "ui/Unit1.h"
#include "ui_Unit1.h"

#include <QAction>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <functional>

#include "platform/Application.h"
#include "platform/ButtonKeys.h"
#include "ui/DataWindow.h"
#include "chart/Chart.h"
#include "ui/ChartPointTips.h"
#include "ui/ChartRunChoice.h"
#include "results/ResultsTable.h"
#include "platform/Dispatch.h"
#include "platform/FormLayout.h"
#include "platform/ErrorBox.h"
#include "ui/Locale.h"
#include "resultsout/ResultsOut.h"
#include "resultsout/RunHistory.h"
#include "ui/RunLines.h"
#include "ui/RunPointText.h"
#include "ui/ScrollTogether.h"
#include "datatable/KeptTable.h"
#include "SiteAddress.h"
#include "ui/StatisticsWindow.h"
#include "ui/Unit2.h"

namespace trevian {

TForm1* Form1 = nullptr;

namespace {

// What a .ui file cannot hold: the header sections and the chart series.
struct HeaderSection {
    const char* text;
    int width;
};
// Section k heads the column at index k of Columns(). HeaderControl1SectionTrack indexes the
// columns by section number, so there must not be more sections than columns.
constexpr HeaderSection HeaderSections[] = {
    {"Год", 58},        {"Заболеваемость", 125}, {"Y=a+bxi", 125}, {"delta I=Yi-(a+bxi)", 125},
    {"уравнение", 100}, {"Темп роста", 116},     {"Выводы", 150},
};

struct SeriesDesign {
    const char* title;
    Qt::GlobalColor colour;
};
// The order counts: RunAnalysis hands the series on as Series(0) and Series(1).
constexpr SeriesDesign ChartSeriesDesign[] = {{"фактическая", Qt::red},
                                              {"тенденция", Qt::darkGreen}};

constexpr QPoint DesignedPosition{29, 140};

// Keys of the window, beside those its buttons show.
struct WindowKey {
    QKeySequence key;
    std::function<void()> handler;
};

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), history_(new RunHistory(this)) {
    ui->setupUi(this);
    // Set before SetUpResultsOut, which passes the separator on to the objects it makes.
    runContext_.decimalSeparator = DecimalSeparatorOf(locale());
    runContext_.reportMathError = [](const std::string& message) {
        ShowMathError(QString::fromStdString(message));
    };
    move(DesignedPosition);
    ApplyDesignFonts(this);
    DockToEdge(ui->HeaderControl1, DockEdge::Top);
    DockToEdge(ui->StatusBar1, DockEdge::Bottom);
    for (const HeaderSection& section : HeaderSections) {
        ui->HeaderControl1->AddSection(QString::fromUtf8(section.text), section.width);
    }
    for (const SeriesDesign& series : ChartSeriesDesign) {
        ui->Chart1->AddSeries(QString::fromUtf8(series.title), QColor(series.colour));
    }
    ui->Label1->setText(QString::fromUtf8(SiteAddress));
    // The labels size themselves to their texts in the font actually used.
    for (TLabel* label : {ui->Label1, ui->Label2, ui->Label3}) {
        label->adjustSize();
        // The form's blue, where the desktop's palette lets it be read.
        label->SetTextColour(label->palette().color(QPalette::WindowText));
    }
    const std::array columns = Columns();
    // Taken before any run writes to the columns: ClearButtonClick puts these texts back, and
    // HasResults compares against them.
    for (std::size_t k = 0; k < columns.size(); ++k) {
        initialTexts_[k] = columns[k]->toPlainText();
    }

    Bind(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    Bind(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    Bind(ui->DataButton, &QPushButton::clicked, this, &TForm1::DataButtonClick);
    Bind(ui->StatisticsButton, &QPushButton::clicked, this, &TForm1::StatisticsButtonClick);
    Bind(ui->ClearButton, &QPushButton::clicked, this, &TForm1::ClearButtonClick);
    const WindowKey keys[] = {
        {QKeySequence(Qt::Key_F1), [this] { Button2Click(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_N), [this] { ClearButtonClick(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_R), [this] { Data().AnalyseButtonClick(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Data().OpenButtonClick(); }},
    };
    for (const WindowKey& key : keys) {
        auto* action = new QAction(this);
        action->setShortcut(key.key);
        // The shortcut works only once the action belongs to a widget.
        addAction(action);
        Bind(action, &QAction::triggered, this, key.handler);
    }
    PressButtonsOnEnter(this);
    Bind(ui->HeaderControl1, &THeaderControl::sectionTrack, this,
         &TForm1::HeaderControl1SectionTrack);
    Bind(ui->Label1, &TLabel::clicked, this, &TForm1::Label1Click);
    Bind(ui->Label1, &TLabel::mouseMoved, this, &TForm1::Label1MouseMove);
    Bind(ui->CopyButton, &QPushButton::clicked, this, &TForm1::CopyButtonClick);
    Bind(ui->ReportButton, &QPushButton::clicked, this, &TForm1::ReportButtonClick);
    SetUpResultsOut();
    Bind(Application, &TApplication::hintChanged, this, &TForm1::DisplayAppHint);
}

// Defined here, where the types held by unique_ptr are complete; the header only declares them.
TForm1::~TForm1() = default;

std::array<TMemo*, ResultTargetCount> TForm1::Columns() const {
    return {ui->Memo1, ui->Memo2, ui->Memo3, ui->Memo4, ui->Memo5, ui->Memo6, ui->Memo7};
}

void TForm1::RunAnalysis(const PromptAnswers& answers, const std::string& name) {
    // The reference is used until the run ends. The runs are kept in a deque, where adding at the
    // end leaves references to the elements valid.
    RunRecord& record = history_->Begin();
    record.name = name;
    // Begin has already added the record, so the size is this run's number: 1 for the first run,
    // whose record is at index 0.
    const int number = static_cast<int>(history_->Runs().size());
    // Each run is a part of the chart: a ribbon of its own, never joined to the run before.
    ui->Chart1->BeginPart(number, QString());
    FormSurroundings surroundings(Columns(), {ui->Chart1->Series(0), ui->Chart1->Series(1)},
                                  answers, record);
    // The history hears of the run however it ends; the error itself goes on to the box.
    const auto finish = qScopeGuard([this, number] {
        // The title is built from the record, which the run has filled in only by now; that is why
        // BeginPart was given an empty one.
        NameChartPart(number);
        history_->Finish();
    });
    // The qualified name picks the free function; without it the member of the same name would
    // hide it.
    trevian::RunAnalysis(surroundings, runContext_, record);
}

void TForm1::NameChartPart(int number) {
    const RunRecord& record = history_->Runs()[static_cast<std::size_t>(number - 1)];
    const int part = ui->Chart1->PartOfKey(number);
    // A negative part means the chart has none under this run number, and there is nothing to
    // name.
    if (part >= 0) {
        ui->Chart1->NamePart(part, QString::fromStdString(results::RunTitle(record, number)),
                             QString::fromStdString(record.name));
    }
}

void TForm1::Button1Click() {
    RunAnalysis(AskThroughPrompts);
}

void TForm1::SetUpResultsOut() {
    resultsOut_ = new ResultsOut(*this, *history_, *ui->Chart1, runContext_.decimalSeparator);
    const std::array columns = Columns();
    // Listed one by one because an array of TMemo* does not convert to an array of
    // QPlainTextEdit*, though each pointer does.
    resultsOut_->ExtendContextMenus(std::array<QPlainTextEdit*, ResultTargetCount>{
        columns[0], columns[1], columns[2], columns[3], columns[4], columns[5], columns[6]});
    // The columns that hold a line a year keep each year beside its figures.
    new ScrollTogether(
        std::array<QPlainTextEdit*, 4>{columns[0], columns[1], columns[2], columns[3]}, this);
    // The chart deals in parts, not runs; PartKey gives back the run number that BeginPart was
    // given.
    new ChartPointTips(
        *ui->Chart1,
        [this](const ChartPoint& point) { return ChartPointText(point.part, point.inPart); },
        [this](const ChartPoint& point) { SelectRun(ui->Chart1->PartKey(point.part)); });
    new ChartRunChoice(*ui->Chart1);
    // The number of lines each column holds before any run, so this must be counted before the
    // first one adds its own.
    std::array<int, ResultTargetCount> designed{};
    for (std::size_t k = 0; k < columns.size(); ++k) {
        designed[k] = static_cast<int>(columns[k]->Lines().size());
    }
    runLines_ = new RunLines(
        {columns[0], columns[1], columns[2], columns[3], columns[4], columns[5], columns[6]},
        designed, *history_, [this](int number) { SelectRun(number); }, this);
    Bind(history_, &RunHistory::changed, this, &TForm1::HistoryChanged);
}

QString TForm1::ChartPointText(int part, int index) const {
    return trevian::RunPointText(history_->Runs(), ui->Chart1->PartKey(part), index,
                                 runContext_.decimalSeparator);
}

void TForm1::HistoryChanged() {
    // The newest run that put its points on the chart.
    QString note;
    const auto& runs = history_->Runs();
    // Goes from the newest run back. If runs 1 and 2 have a trend and run 3 ended without one, the
    // note tells of run 2; if none has a trend, the note stays empty and replaces the earlier one.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        if (!run->trend.empty()) {
            note = QStringLiteral("последний анализ: %1")
                       .arg(QString::fromStdString(results::PeriodText(*run)));
            break;
        }
    }
    ui->Chart1->SetDescriptionNote(note);
}

void TForm1::SelectRun(int number) {
    selectedRun_ = number;
    // For 0 the chart is not searched, and -1 takes the highlight away.
    ui->Chart1->SetHighlightedPart(number > 0 ? ui->Chart1->PartOfKey(number) : -1);
    runLines_->Mark(number);
    // The statistics window may not have been made yet. Its SelectRun does not report back, so a
    // choice made in its table does not come round a second time.
    if (statistics_ != nullptr) {
        statistics_->SelectRun(number);
    }
}

void TForm1::CopyButtonClick() {
    resultsOut_->CopyResults();
}

void TForm1::ReportButtonClick() {
    resultsOut_->ShowReportMenu(*ui->ReportButton);
}

void TForm1::Button2Click() {
    // A window of its own, not a child: it stays apart from the main window on the desktop.
    if (help_ == nullptr) {
        help_ = std::make_unique<TForm2>();
    }
    // Showing alone would leave an already open window behind the others; raising and activating
    // brings it to the front with the focus.
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void TForm1::DataButtonClick() {
    DataWindow& data = Data();
    data.show();
    data.raise();
    data.activateWindow();
}

void TForm1::ClearButtonClick() {
    // With nothing to lose, the question is skipped and the reset below simply runs.
    if (HasResults()) {
        QMessageBox question(QMessageBox::Question, Application->Title(),
                             QStringLiteral("Очистить результаты?"), QMessageBox::NoButton, this);
        QPushButton* yes = question.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        QPushButton* no = question.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        // A slip of the key loses nothing: only a deliberate "Да" clears.
        question.setDefaultButton(no);
        // Escape and closing the box count as "Нет" too.
        question.setEscapeButton(no);
        question.exec();
        if (question.clickedButton() != yes) {
            return;
        }
    }
    const std::array columns = Columns();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        columns[k]->Reset(initialTexts_[k]);
    }
    ui->Chart1->Clear();
    history_->Clear();
    // Run numbers come from the history's size, so after a clear they start at 1 again; a
    // selection kept from before would point at a new run.
    SelectRun(0);
}

bool TForm1::HasResults() const {
    const std::array columns = Columns();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // The lines are joined with the same line feed that toPlainText puts between them, so an
        // untouched column compares equal.
        if (columns[k]->Lines().join(QLatin1Char('\n')) != initialTexts_[k]) {
            return true;
        }
    }
    for (int k = 0; k < ui->Chart1->SeriesCount(); ++k) {
        if (ui->Chart1->Series(k)->Count() > 0) {
            return true;
        }
    }
    // A run that left neither text nor points still counts through its record.
    return !history_->IsEmpty();
}

DataWindow& TForm1::Data() {
    if (data_ == nullptr) {
        // The parent given below owns the window, so a plain pointer is enough. Runs started from
        // its table come back through this callback and take the same path as those from the
        // prompts.
        data_ = new DataWindow({[this](const PromptAnswers& answers, const std::string& name) {
                                   RunAnalysis(answers, name);
                               }},
                               KeptTable::DefaultPath(), this);
        data_->SetDecimalSeparator(runContext_.decimalSeparator);
        // Beside the main window, where it hides none of the results, if the screen has room;
        // else as near to that as the screen allows.
        const QRect frame = frameGeometry();
        // Starts 8 pixels to the right of this window's frame, level with its top.
        QRect place(QPoint(frame.right() + 8, frame.top()), data_->frameGeometry().size());
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            // Moves the place left only when it sticks out. With this window's right edge at 1000
            // and a screen ending at 1919, a window 800 wide spans 1008 to 1807 and stays; one
            // 1000 wide would reach 2007, so it is moved to span 920 to 1919.
            place.moveRight(std::min(place.right(), area.right()));
            place.moveBottom(std::min(place.bottom(), area.bottom()));
        }
        data_->move(place.topLeft());
    }
    return *data_;
}

void TForm1::StatisticsButtonClick() {
    // A window of its own, not a child, made only when first asked for.
    if (statistics_ == nullptr) {
        // The window keeps a reference to the history. That holds because the history is a child
        // object, deleted by the QWidget base only after the members, this window among them, are
        // gone.
        statistics_ = std::make_unique<StatisticsWindow>(*history_, runContext_.decimalSeparator);
        statistics_->SetRunSelected([this](int number) { SelectRun(number); });
    }
    statistics_->show();
    statistics_->raise();
    statistics_->activateWindow();
}

void TForm1::HeaderControl1SectionTrack(int section, int width) {
    THeaderControl* header = ui->HeaderControl1;
    // The new width goes in first, since the loop reads the positions back from the header. Every
    // column is placed again, not just the dragged one, because a section made 25 wider shifts all
    // those to its right by 25.
    header->SetSectionWidth(section, width);
    const std::array columns = Columns();
    for (int k = 0; k < header->SectionCount(); ++k) {
        TMemo* column = columns[static_cast<std::size_t>(k)];
        column->setGeometry(header->SectionLeft(k), column->y(), header->SectionWidth(k),
                            column->height());
    }
}

// fromUserInput also takes an address written without a scheme and completes it.
void TForm1::Label1Click() {
    // The desktop's handler starts on its own; its result is of no interest here.
    QDesktopServices::openUrl(QUrl::fromUserInput(ui->Label1->text()));
}

void TForm1::Label1MouseMove() {
    ui->Label1->SetTextColour(Qt::red);
    ui->Label1->setCursor(Qt::PointingHandCursor);
}

// Undoes Label1MouseMove. It runs on a move over the window's bare surface, not at the moment the
// pointer leaves the label.
void TForm1::FormMouseMove() {
    ui->Label1->SetTextColour(Qt::blue);
    ui->Label1->unsetCursor();
}

void TForm1::DisplayAppHint() {
    ui->StatusBar1->setSimpleText(Application->Hint());
}

void TForm1::mouseMoveEvent(QMouseEvent* event) {
    // Moves over the controls reach the window too; only the bare surface counts.
    if (childAt(event->position().toPoint()) == nullptr) {
        // Qt calls the event overrides directly, not through Bind, so they enter Dispatch
        // themselves; an exception must not escape into Qt's event loop.
        Dispatch([this] { FormMouseMove(); });
    }
    QWidget::mouseMoveEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        Dispatch([this] { SetDecimalSeparator(DecimalSeparatorOf(locale())); });
    }
    QWidget::changeEvent(event);
}

void TForm1::SetDecimalSeparator(DecimalSeparator separator) {
    // The runs read it from the context; every other window is told here, and only here.
    runContext_.decimalSeparator = separator;
    // What has not been made yet is skipped here; Data and StatisticsButtonClick hand over the
    // separator in force when they make their windows.
    if (resultsOut_ != nullptr) {
        resultsOut_->SetDecimalSeparator(separator);
    }
    if (data_ != nullptr) {
        data_->SetDecimalSeparator(separator);
    }
    if (statistics_ != nullptr) {
        statistics_->SetDecimalSeparator(separator);
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Without this acceptance Qt would not deliver the drop to dropEvent.
    if (DataWindow::Accepts(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    // A file or a series dropped on the results goes into the table, which then shows it.
    Dispatch([this, event] {
        // Makes the data window if needed and brings it to the front before the data goes in. The
        // event is held by pointer and lives only until dropEvent returns, so this must run at
        // once, not be queued.
        DataButtonClick();
        Data().Drop(*event->mimeData(), -1);
    });
    event->acceptProposedAction();
}

} // namespace trevian
