/*
 * Drives the main window the way a user would, with synthetic mouse moves, clicks and keys, and
 * checks what the window does in return. Every test starts from the fresh window that the base
 * fixture shows in SetUp. Where a click leads to modal dialogs, the expected prompts and answers
 * are queued in a ModalDriver first and the click is then made inside its Run. The derived fixture
 * adds what the divider tests need: the header, the extents of the seven memos and a simulated
 * drag. Hints and web addresses are tested through replaceable sources and handlers, which must be
 * taken out again before the test's locals end.
 */
#include "tests/ui/MainWindowFixture.h"

#include <QCursor>
#include <QDesktopServices>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "platform/HintTracker.h"
#include "platform/Label.h"

namespace trevian::testing {
namespace {

// Left edge and width of one memo in pixels. The defaulted comparison lets EXPECT_EQ compare whole
// vectors of these.
struct ColumnExtent {
    int left, width;
    bool operator==(const ColumnExtent&) const = default;
};

// Lets the event loop run out of work and wait, which is when the hint is brought up to date.
void LetTheLoopIdle() {
    // A plain processEvents() returns as soon as the queue is empty and does not wait. A nested
    // loop does wait, and the 20 ms timer ends it.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ColumnExtent. Without it a failed comparison would print raw bytes.
void PrintTo(const ColumnExtent& extent, std::ostream* out) {
    *out << "{" << extent.left << ", " << extent.width << "}";
}

class MainWindowBehaviourTest : public MainWindowTest {
protected:
    THeaderControl* Header() const { return Find<THeaderControl>("HeaderControl1"); }

    std::vector<ColumnExtent> Columns() const {
        std::vector<ColumnExtent> extents;
        // Memos count from 1 and header sections from 0, so Memo(k) belongs to section k - 1.
        for (int k = 1; k <= 7; ++k) {
            extents.push_back({Memo(k)->x(), Memo(k)->width()});
        }
        return extents;
    }

    // Drags the right-hand divider of a section with the mouse, from its edge by dx.
    void DragDivider(int section, int dx, bool release = true) {
        // With the initial width of 58, section 0 has its edge at x = 58. A dx of 22 then presses
        // at 58, moves to 69 and ends at 80. Both moves are measured from the start, so they don't
        // add up.
        const int edge = Header()->SectionLeft(section) + Header()->SectionWidth(section);
        const QPoint start(edge, Header()->height() / 2);
        QTest::mousePress(Header(), Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(Header(), start + QPoint(dx / 2, 0));
        QTest::mouseMove(Header(), start + QPoint(dx, 0));
        // With release false the button stays down, and the caller has to send the release itself.
        if (release) {
            QTest::mouseRelease(Header(), Qt::LeftButton, Qt::NoModifier, start + QPoint(dx, 0));
        }
    }
};

// "Очистить" → "Да" after a run: the chart paints as a fresh one with no error box, and a new run
// fills the window as the first did.
TEST_F(MainWindowBehaviourTest, ClearingTheResultsLeavesAChartThatPaintsAndANewRunWorks) {
    // Taken before any run, as the picture that the cleared chart must match pixel for pixel.
    const QImage fresh = Chart()->grab().toImage();
    const std::array initial = AllLines();
    ModalDriver run;
    ExpectRun(run, "1999", "2002", {"10", "12", "13", "15"});
    ClickStart(run);
    const std::array after = AllLines();
    // Without a visible change here, the later comparison with the initial texts would prove
    // nothing.
    ASSERT_NE(after, initial);
    const QImage drawn = Chart()->grab().toImage();

    ModalDriver clear;
    clear.ExpectMessageBox(AppTitle(), "Очистить результаты?", QMessageBox::Question)
        .ClickButton("Да");
    clear.Run([this] { Find<QPushButton>("ClearButton")->click(); });
    EXPECT_EQ(AllLines(), initial);
    // Any error box while the chart paints is a failure of the driver.
    ModalDriver quiet;
    QImage cleared;
    quiet.Run([&] {
        Chart()->repaint();
        cleared = Chart()->grab().toImage();
    });
    EXPECT_EQ(cleared, fresh);

    ModalDriver again;
    ExpectRun(again, "1999", "2002", {"10", "12", "13", "15"});
    ClickStart(again);
    // Runs add to what the columns already hold, so equality with the first result also shows that
    // no rows were left behind by the clearing.
    EXPECT_EQ(AllLines(), after);
    EXPECT_EQ(Chart()->grab().toImage(), drawn);
}

TEST_F(MainWindowBehaviourTest, DraggingADividerLinesTheColumnsUpWithTheSections) {
    struct Case {
        const char* name;
        // The section counts from 0; dx is in pixels, negative to the left.
        int section, dx;
        std::vector<ColumnExtent> columns;
    };
    // Each left edge is the sum of the widths before it. In the first case section 0 grows from 58
    // to 58 + 22 = 80, so the next columns start at 80, 205, 330 and so on. In the third, 58 - 90
    // would be -32 and the width stops at 0. In the last, section 3 shrinks from 125 to 100 and
    // only the columns after it move.
    const std::vector<Case> cases = {
        {"Год to 80",
         0,
         22,
         {{0, 80}, {80, 125}, {205, 125}, {330, 125}, {455, 100}, {555, 116}, {671, 150}}},
        {"no change still realigns",
         0,
         0,
         {{0, 58}, {58, 125}, {183, 125}, {308, 125}, {433, 100}, {533, 116}, {649, 150}}},
        {"past the left edge clamps to 0",
         0,
         -90,
         {{0, 0}, {0, 125}, {125, 125}, {250, 125}, {375, 100}, {475, 116}, {591, 150}}},
        {"a middle section",
         3,
         -25,
         {{0, 58}, {58, 125}, {183, 125}, {308, 100}, {408, 100}, {508, 116}, {624, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the window so that each case starts from the initial widths; otherwise the
        // drags would add up.
        TearDown();
        SetUp();
        DragDivider(c.section, c.dx);
        EXPECT_EQ(Columns(), c.columns);
        for (int k = 1; k <= 7; ++k) {
            EXPECT_EQ(Memo(k)->y(), 24);
            EXPECT_EQ(Memo(k)->height(), 193);
        }
    }
    // Memo7 runs past the window's right edge after the first case; that is allowed.
}

TEST_F(MainWindowBehaviourTest, ColumnsFollowDuringTheDragAndKeepTheirPlacesUntilTheFirst) {
    // The designed place, two pixels left of the section edge at 58. The columns take the header's
    // positions with the first drag.
    EXPECT_EQ(Memo(2)->x(), 56);
    DragDivider(0, 30, false);
    EXPECT_EQ(Memo(1)->width(), 88);
    EXPECT_EQ(Memo(2)->x(), 88);
    // All seven section widths after the drag: 88 + 3 * 125 + 100 + 116 + 150 = 829.
    EXPECT_EQ(Memo(7)->x() + Memo(7)->width(), 829);
    // The same point as the last move, 58 + 30 across and 17 / 2 = 8 down, so the release adds no
    // further change.
    QTest::mouseRelease(Header(), Qt::LeftButton, Qt::NoModifier, QPoint(88, 8));
    EXPECT_EQ(Header()->SectionWidth(0), 88);
}

TEST_F(MainWindowBehaviourTest, HintUnderTheMouseIsStoredInTheStatusBarButNotShown) {
    const TStatusBar* status = Find<TStatusBar>("StatusBar1");
    HintTracker* hints = Application->Hints();
    ASSERT_NE(hints, nullptr);
    QWidget* under = StartButton();
    // The lambda holds a reference to the local, so assigning to it later is enough to "move the
    // mouse" without touching the real pointer.
    hints->SetWidgetSource([&under] { return under; });

    LetTheLoopIdle();
    // The text is stored in the bar while both ways of showing it, the message and the simple
    // panel, stay off.
    EXPECT_EQ(status->simpleText(), "Нажмите для начала анализа");
    EXPECT_TRUE(status->currentMessage().isEmpty());
    EXPECT_FALSE(status->simplePanel());

    // Memo7 has no hint, so the text of the previous control has to be cleared and not kept.
    under = Memo(7);
    LetTheLoopIdle();
    EXPECT_EQ(status->simpleText(), "");

    under = Memo(2);
    LetTheLoopIdle();
    EXPECT_EQ(status->simpleText(), "Здесь информация о реальной заболеваемости");

    // Null stands for no widget under the mouse.
    under = nullptr;
    LetTheLoopIdle();
    EXPECT_EQ(status->simpleText(), "");
    // The source refers to a local of this test and must be gone before that local is.
    hints->SetWidgetSource(nullptr);
}

TEST_F(MainWindowBehaviourTest, LinkLabelTurnsRedUnderTheMouseAndBlueOverTheBareWindow) {
    QLabel* link = Find<QLabel>("Label1");
    // Reads the palette anew at each call, so one lambda serves before and after every move.
    const auto colour = [link] { return link->palette().color(QPalette::WindowText); };
    const QColor window = link->palette().color(QPalette::Window);
    // Pure red reads at 3.5:1 on the light grey window, below the 4.5:1 of body text: a darker red
    // stands for it. The blue reads as it is.
    ASSERT_LT(ContrastRatio(Qt::red, window), 4.5);
    // A red darkened no further than it must be.
    const auto readableRed = [&] {
        // Bounded on both sides: the contrast rules out a red that is too bright, and the floor of
        // 200 one that is darker than needed.
        const QColor shown = colour();
        return shown.green() == 0 && shown.blue() == 0 && shown.red() >= 200 &&
               ContrastRatio(shown, window) >= 4.5;
    };

    QTest::mouseMove(link, QPoint(5, 5));
    EXPECT_TRUE(readableRed()) << colour().name().toStdString();
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

    // Straight onto another control: still red.
    QTest::mouseMove(Find<QLabel>("Label2"), QPoint(5, 5));
    QTest::mouseMove(StartButton(), QPoint(5, 5));
    EXPECT_TRUE(readableRed()) << colour().name().toStdString();

    // The point must be bare window: StatisticsButton covers y from 320 to 344 there, and a
    // control under the point would leave the link red.
    QTest::mouseMove(Form1, QPoint(700, 350));
    EXPECT_EQ(colour(), QColor(Qt::blue));
    EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
}

// Stands in for the desktop's handler of web addresses.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Addresses in the order in which they were handed over.
    QList<QUrl> opened;

public slots:
    // Called by its name as a string, so a rename has to be repeated in the setUrlHandler calls.
    void open(const QUrl& url) { opened << url; }
};

TEST_F(MainWindowBehaviourTest, ClickingTheLinkHandsItsCurrentCaptionToTheDesktop) {
    UrlCatcher catcher;
    // The two captions differ in scheme, and each scheme needs its own handler to keep a browser
    // from opening.
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QLabel* link = Find<QLabel>("Label1");

    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A new caption between the clicks shows that the address is read from the label at the click.
    link->setText("https://other.example/путь");
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    // Handlers are process-wide and the catcher is a local. They are removed ahead of the ASSERT,
    // which would leave the function early on failure.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0], QUrl("http://example.org"));
    EXPECT_EQ(catcher.opened[1], QUrl::fromUserInput("https://other.example/путь"));
}

TEST_F(MainWindowBehaviourTest, HelpWindowIsMadeOnTheFirstClickShownOnceAndKeepsItsText) {
    QPushButton* help = HelpButton();
    const auto helpWindows = [] {
        int count = 0;
        // Counts among all top-level windows of the process, so a second help window would be
        // noticed even if the form no longer pointed to it.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            count += qobject_cast<TForm2*>(window) != nullptr;
        }
        return count;
    };
    // Nothing of it exists before it is asked for.
    EXPECT_EQ(Form1->HelpWindow(), nullptr);
    EXPECT_EQ(helpWindows(), 0);

    help->click();
    TForm2* helpWindow = Form1->HelpWindow();
    ASSERT_NE(helpWindow, nullptr);
    TMemo* text = helpWindow->findChild<TMemo*>("Memo1");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Lines(),
              (QStringList{"Программа вычисляет анализ многолетней динамики.",
                           "Хотя её возможно использовать и для годовой динамики заболеваемости.",
                           "Для начала работы необходимо нажать кнопку Начать анализ,и входе",
                           "диалоговых вопросов ввести необходимую информацию.",
                           "Программа построена на принципе вычисления линеиной зависимости.",
                           "Кроме этого находятся Темп роста,темп прироста-которые показывают на",
                           "степень выражености тенденции.",
                           "Техническая поддержка и вопрсы по адрессу:    http://example.org"}));

    EXPECT_TRUE(helpWindow->isVisible());
    EXPECT_FALSE(helpWindow->isModal());
    EXPECT_FALSE(helpWindow->isAncestorOf(Form1) || Form1->isAncestorOf(helpWindow));
    help->click();
    EXPECT_EQ(Form1->HelpWindow(), helpWindow);
    EXPECT_EQ(helpWindows(), 1);
    EXPECT_TRUE(helpWindow->isVisible());

    // Typed text marks this very window: a rebuilt one would come back with the original lines.
    QTest::keyClicks(text, "note 1 ");
    const QString typed = text->toPlainText();
    // Both pointers are used again below, so closing must hide the window and not destroy it.
    helpWindow->close();
    EXPECT_FALSE(helpWindow->isVisible());
    EXPECT_TRUE(Form1->isVisible());
    help->click();
    EXPECT_EQ(Form1->HelpWindow(), helpWindow);
    EXPECT_TRUE(helpWindow->isVisible());
    EXPECT_EQ(text->toPlainText(), typed);
    EXPECT_TRUE(typed.contains("note 1 "));
    EXPECT_EQ(helpWindow->windowTitle(), "Справка");
    EXPECT_EQ(helpWindow->size(), QSize(410, 138));
    EXPECT_EQ(text->geometry(), QRect(8, 8, 393, 121));
}

TEST_F(MainWindowBehaviourTest, ALocaleChangeReadsTheDecimalSeparatorAgain) {
    // Each change of the window's regional settings is announced to it and read at once.
    Form1->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    ModalDriver driver;
    ExpectRun(driver, "2001", "2002", {"12,3", "12,5"});
    ClickStart(driver);
    Form1->unsetLocale();
    const QString system = QLocale::system().decimalPoint();
    // A system separator that is not exactly one character is expected to fall back to ".".
    const QString expected = system.size() == 1 ? system : ".";
    ExpectRun(driver, "2001", "2002", {"12" + expected + "3", "12" + expected + "5"});
    ClickStart(driver);
    // Lines already written keep the separator of their time: the first two show the comma, the
    // last two the separator in force at the second run.
    EXPECT_EQ(Lines(2), (QStringList{"", "12,3000001907349", "12,5",
                                     "12" + expected + "3000001907349", "12" + expected + "5"}));
}

} // namespace
} // namespace trevian::testing

#include "MainWindowBehaviourTest.moc"
