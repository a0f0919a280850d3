#include "Unit1.h"
#include "ui_Unit1.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QUrl>

#include "Application.h"
#include "Dispatch.h"
#include "FormLayout.h"
#include "FormSurroundings.h"
#include "ErrorBox.h"
#include "Locale.h"
#include "RunHistory.h"
#include "SiteAddress.h"
#include "Unit2.h"

TForm1* Form1 = nullptr;

namespace {

// What a .ui file cannot hold: the header sections and the chart series.
struct HeaderSection {
    const char* text;
    int width;
};
constexpr HeaderSection HeaderSections[] = {
    {"Год", 58},        {"Заболеваемость", 125}, {"Y=a+bxi", 125}, {"delta I=Yi-(a+bxi)", 125},
    {"уравнение", 100}, {"Темп роста", 116},     {"Выводы", 150},
};

struct SeriesDesign {
    const char* title;
    Qt::GlobalColor colour;
};
constexpr SeriesDesign ChartSeriesDesign[] = {{"фактическая", Qt::red},
                                              {"тенденция", Qt::darkGreen}};

constexpr QPoint DesignedPosition{29, 140};

void SetLinkColour(QLabel* link, QColor colour) {
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, colour);
    link->setPalette(palette);
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), history_(new RunHistory(this)) {
    ui->setupUi(this);
    runContext_.decimalSeparator = trevian::DecimalSeparatorOf(locale());
    runContext_.reportMathError = [](const std::string& message) {
        trevian::ShowMathError(QString::fromStdString(message));
    };
    move(DesignedPosition);
    trevian::ApplyDesignFonts(this);
    trevian::DockToEdge(ui->HeaderControl1, trevian::DockEdge::Top);
    trevian::DockToEdge(ui->StatusBar1, trevian::DockEdge::Bottom);
    for (const HeaderSection& section : HeaderSections) {
        ui->HeaderControl1->AddSection(QString::fromUtf8(section.text), section.width);
    }
    for (const SeriesDesign& series : ChartSeriesDesign) {
        ui->Chart1->AddSeries(QString::fromUtf8(series.title), QColor(series.colour));
    }
    ui->Label1->setText(QString::fromUtf8(SiteAddress));
    // The labels size themselves to their texts in the font actually used.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3}) {
        label->adjustSize();
    }
    surroundings_ = std::make_unique<FormSurroundings>(
        Columns(), std::array{ui->Chart1->Series(0), ui->Chart1->Series(1)});

    using trevian::Bind;
    Bind(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    Bind(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    Bind(ui->HeaderControl1, &trevian::THeaderControl::sectionTrack, this,
         &TForm1::HeaderControl1SectionTrack);
    Bind(ui->Label1, &trevian::TLabel::clicked, this, &TForm1::Label1Click);
    Bind(ui->Label1, &trevian::TLabel::mouseMoved, this, &TForm1::Label1MouseMove);
    Bind(trevian::Application, &trevian::TApplication::hintChanged, this, &TForm1::DisplayAppHint);
}

TForm1::~TForm1() = default;

std::array<trevian::TMemo*, trevian::ResultTargetCount> TForm1::Columns() const {
    return {ui->Memo1, ui->Memo2, ui->Memo3, ui->Memo4, ui->Memo5, ui->Memo6, ui->Memo7};
}

void TForm1::Button1Click() {
    trevian::RunRecord& record = history_->Begin();
    // The history hears of the run however it ends; the error itself goes on to the box.
    const auto finish = qScopeGuard([this] { history_->Finish(); });
    trevian::RunAnalysis(*surroundings_, runContext_, record);
}

void TForm1::Button2Click() {
    // A window of its own, not a child: it stays apart from the main window on the desktop.
    if (help_ == nullptr) {
        help_ = std::make_unique<TForm2>();
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void TForm1::HeaderControl1SectionTrack(int section, int width) {
    trevian::THeaderControl* header = ui->HeaderControl1;
    header->SetSectionWidth(section, width);
    const std::array columns = Columns();
    for (int k = 0; k < header->SectionCount(); ++k) {
        trevian::TMemo* column = columns[static_cast<std::size_t>(k)];
        column->setGeometry(header->SectionLeft(k), column->y(), header->SectionWidth(k),
                            column->height());
    }
}

void TForm1::Label1Click() {
    // The desktop's handler starts on its own; its result is of no interest here.
    QDesktopServices::openUrl(QUrl::fromUserInput(ui->Label1->text()));
}

void TForm1::Label1MouseMove() {
    SetLinkColour(ui->Label1, Qt::red);
    ui->Label1->setCursor(Qt::PointingHandCursor);
}

void TForm1::FormMouseMove() {
    SetLinkColour(ui->Label1, Qt::blue);
    ui->Label1->unsetCursor();
}

void TForm1::DisplayAppHint() {
    ui->StatusBar1->setSimpleText(trevian::Application->Hint());
}

void TForm1::mouseMoveEvent(QMouseEvent* event) {
    // Moves over the controls reach the window too; only the bare surface counts.
    if (childAt(event->position().toPoint()) == nullptr) {
        trevian::Dispatch([this] { FormMouseMove(); });
    }
    QWidget::mouseMoveEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        runContext_.decimalSeparator = trevian::DecimalSeparatorOf(locale());
    }
    QWidget::changeEvent(event);
}
