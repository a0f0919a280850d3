/*
 * Pins down the window as it looks before any use: place, size, captions, hints, fonts, tab order,
 * header sections and an empty chart. One table of designed geometry serves two tests, the one for
 * the initial layout and the one that resizes the window and expects all but the header and the
 * status bar to stay put. The last test makes a full run, looks for the colours of both series in
 * the grabbed picture and saves it.
 */
#include "tests/ui/MainWindowFixture.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>

namespace trevian::testing {
namespace {

// One row of the design: the object name used for the lookup, the place within the window and the
// tooltip, where an empty text means none.
struct ControlDesign {
    const char* name;
    QRect geometry;
    const char* hint;
};

// Neighbouring memos share one pixel column: Memo1 starts at 0 and is 57 wide, so its last pixel
// is 56, where Memo2 starts. The resize test reads this table too, so a changed number affects
// both.
const ControlDesign Controls[] = {
    {"HeaderControl1", {0, 0, 770, 17}, "Вы можите перетаскивать ползунок для изменения размеров"},
    {"Memo1", {0, 24, 57, 193}, "Здесь информация о годе"},
    {"Memo2", {56, 24, 129, 193}, "Здесь информация о реальной заболеваемости"},
    {"Memo3", {184, 24, 121, 193}, "Здесь информация о расчитанной тенденции заболеваемости"},
    {"Memo4", {304, 24, 129, 193}, "Разница между реальной забол. и тенденцией"},
    {"Memo5", {432, 24, 105, 193}, "Значение уравнения"},
    {"Memo6", {536, 24, 113, 193}, "Расчёт степени выраженности тенденции"},
    {"Memo7", {648, 24, 105, 193}, ""},
    {"Chart1", {8, 224, 609, 281}, ""},
    {"Button1", {624, 224, 113, 25}, "Нажмите для начала анализа"},
    {"Button2", {624, 256, 113, 25}, "нажмите для получения справки и продукте"},
    {"StatisticsButton",
     {624, 320, 113, 25},
     "Нажмите для просмотра статистики тенденции по каждому анализу"},
    {"StatusBar1", {0, 508, 770, 19}, ""},
};

TEST_F(MainWindowTest, WindowHasItsDesignedPlaceSizeAndCaption) {
    EXPECT_EQ(Form1->windowTitle(), "Тревиан v 1.0");
    EXPECT_EQ(Form1->size(), QSize(770, 527));
    // For a top-level window pos() includes the frame, while size() above leaves it out.
    EXPECT_EQ(Form1->pos(), QPoint(29, 140));
}

TEST_F(MainWindowTest, ControlsHaveTheirDesignedGeometryAndHints) {
    for (const ControlDesign& control : Controls) {
        SCOPED_TRACE(control.name);
        // Looked up as a plain QWidget, since the rows name controls of different classes.
        const QWidget* widget = Find<QWidget>(control.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), control.geometry);
        EXPECT_EQ(widget->toolTip(), QString::fromUtf8(control.hint));
    }
    EXPECT_EQ(StartButton()->text(), "Начать анализ");
    EXPECT_EQ(Find<QPushButton>("Button2")->text(), "Справка");
    EXPECT_EQ(Find<QPushButton>("StatisticsButton")->text(), "Статистика…");
    EXPECT_EQ(Chart()->title(), "Сравнение фактического уровня заболеваемости с тенденцией");
}

TEST_F(MainWindowTest, LabelsSitAtTheirPlacesInBlueItalicUnderlined) {
    const std::pair<const char*, QPoint> labels[] = {
        {"Label1", {632, 456}}, {"Label2", {632, 472}}, {"Label3", {632, 488}}};
    for (const auto& [name, position] : labels) {
        SCOPED_TRACE(name);
        const QLabel* label = Find<QLabel>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), position);
        // The wording is left open here; the label just has to say something.
        EXPECT_FALSE(label->text().isEmpty());
        EXPECT_TRUE(label->font().italic());
        EXPECT_TRUE(label->font().underline());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
        // A label narrower than its size hint would cut its text off.
        EXPECT_GE(label->width(), label->sizeHint().width());
    }
    EXPECT_EQ(Find<QLabel>("Label1")->font().pixelSize(), 13);
    EXPECT_EQ(Find<QLabel>("Label3")->font().pixelSize(), 11);
}

TEST_F(MainWindowTest, WindowFontIsAnInstalledFaceWithCyrillicAtElevenPixels) {
    const QFont font = Form1->font();
    EXPECT_EQ(font.pixelSize(), 11);
    // QFont gives back what was asked for, QFontInfo the face that was really found on this
    // machine.
    const QString family = QFontInfo(font).family();
    // The first name is accepted as it is; any other family has to list Cyrillic among its writing
    // systems, or the window's texts could not be shown in it.
    EXPECT_TRUE(family == "MS Sans Serif" ||
                QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic))
        << family.toStdString();
    EXPECT_EQ(Memo(1)->font().pixelSize(), 11);
}

TEST_F(MainWindowTest, TabOrderFollowsTheColumnsThenChartAndButtons) {
    const QStringList expected = {"Memo1",      "Memo2",        "Memo3",      "Memo4",
                                  "Memo5",      "Memo6",        "Memo7",      "Chart1",
                                  "Button1",    "Button2",      "DataButton", "StatisticsButton",
                                  "CopyButton", "ReportButton", "ClearButton"};
    QStringList order;
    QWidget* widget = Memo(1);
    do {
        // The chain also holds widgets that Tab does not stop at, and may hold some of other
        // windows; both kinds are passed over.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->window() == Form1) {
            order << widget->objectName();
        }
        // The focus chain is a ring, so the walk ends on coming back to Memo1. The limit of 20
        // names, above the 15 expected, stops a chain that does not lead back there.
        widget = widget->nextInFocusChain();
    } while (widget != Memo(1) && order.size() < 20);
    EXPECT_EQ(order, expected);
}

TEST_F(MainWindowTest, InitialTextsHeaderSectionsAndEmptyChart) {
    // An empty memo reads as one empty line, not as none. That is why the columns of a run begin
    // with "" in the run tests.
    const QStringList initial[7] = {
        {""}, {""}, {""}, {""}, {"y=a+bx"}, {"На последний", "год темп роста="}, {""}};
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(Lines(k + 1), initial[k]);
        EXPECT_EQ(Memo(k + 1)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(Memo(k + 1)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(Memo(k + 1)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_FALSE(Memo(k + 1)->isReadOnly());
    }

    const THeaderControl* header = Find<THeaderControl>("HeaderControl1");
    // The first section is 58 wide although Memo2 starts at 56: header and columns are not aligned
    // until a divider is dragged.
    const std::pair<QString, int> sections[] = {
        {"Год", 58},        {"Заболеваемость", 125}, {"Y=a+bxi", 125}, {"delta I=Yi-(a+bxi)", 125},
        {"уравнение", 100}, {"Темп роста", 116},     {"Выводы", 150}};
    // Checked with ASSERT because the loop indexes by section; the same holds for the series count
    // below.
    ASSERT_EQ(header->SectionCount(), 7);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(header->SectionText(k), sections[k].first);
        EXPECT_EQ(header->SectionWidth(k), sections[k].second);
    }

    ASSERT_EQ(Chart()->SeriesCount(), 2);
    EXPECT_EQ(Chart()->Series(0)->Title(), "фактическая");
    EXPECT_EQ(Chart()->Series(0)->SeriesColour(), QColor(Qt::red));
    EXPECT_EQ(Chart()->Series(1)->Title(), "тенденция");
    EXPECT_EQ(Chart()->Series(1)->SeriesColour(), QColor(0, 128, 0));
    // Counts can't be negative, so a sum of 0 means that both series are empty.
    EXPECT_EQ(Chart()->Series(0)->Count() + Chart()->Series(1)->Count(), 0);
    EXPECT_EQ(Chart()->backWallColor(), QColor(Qt::white));
    EXPECT_TRUE(Chart()->backWallTransparent());

    const TStatusBar* status = Find<TStatusBar>("StatusBar1");
    EXPECT_FALSE(status->simplePanel());
    EXPECT_TRUE(status->isSizeGripEnabled());
}

TEST_F(MainWindowTest, ResizingMovesOnlyTheDockedStrips) {
    Form1->resize(1000, 640);
    // Lets pending layout and resize events through before the geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Find<QWidget>("HeaderControl1")->geometry(), QRect(0, 0, 1000, 17));
    // The bar keeps its height of 19 and sits at the bottom: 640 - 19 = 621.
    EXPECT_EQ(Find<QWidget>("StatusBar1")->geometry(), QRect(0, 621, 1000, 19));
    for (const ControlDesign& control : Controls) {
        const QString name = control.name;
        if (name != "HeaderControl1" && name != "StatusBar1") {
            EXPECT_EQ(Find<QWidget>(control.name)->geometry(), control.geometry) << control.name;
        }
    }
}

// Leaves a picture of the window after the four-year example beside the test binary.
TEST_F(MainWindowTest, PictureAfterTheFourYearExample) {
    ModalDriver driver;
    ExpectRun(driver, "1999", "2002", {"10", "12", "13", "15"});
    ClickStart(driver);
    const QImage image = Form1->grab().toImage();
    // A grabbed picture is in device pixels, so on a scaled screen it is larger than the window by
    // that ratio.
    ASSERT_EQ(image.size(), QSize(770, 527) * image.devicePixelRatio());
    int red = 0, green = 0;
    // The bounds are those of Chart1 in the table: 224 + 281 = 505 down and 8 + 609 = 617 across.
    for (int y = 224; y < 505; ++y) {
        for (int x = 8; x < 617; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each comparison adds 0 or 1. The limits leave room for blended edges; the trend's
            // green of (0, 128, 0) passes with 128 > 90.
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            green += c.green() > 90 && c.red() < 70 && c.blue() < 70;
        }
    }
    // More than 200 pixels of each colour, so that a few stray dots don't count as a drawn series.
    EXPECT_GT(red, 200);
    EXPECT_GT(green, 200);
    // The name is fixed, so the picture of an earlier run is written over.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("main-window.png");
    EXPECT_TRUE(image.save(path));
}

} // namespace
} // namespace trevian::testing
