/*
 * Checks which hint belongs to the widget under the mouse, how a change of it reaches its
 * followers, and how long tooltips wait and stay up. HintOf is called directly on a small window.
 * The tracking tests put a settable pointer in place of the mouse, call Update on the tracker and
 * read what arrives through hintChanged; one further test moves the real cursor. The tooltip tests
 * install a ToolTipTiming as an event filter on the application, send help events and mostly
 * record what would be shown. A QApplication must exist before the tests run.
 */
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/HintTracker.h"
#include "tests/support/QtPrinters.h"
#include "platform/ToolTips.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace trevian {
namespace {

// A window as the forms have them: hints on some controls, not on others.
struct HintedWindow {
    // Declared first because the children below take it as their parent. Qt's parent ownership
    // deletes them with it, so the raw pointers hold for as long as this struct lives.
    QWidget window;
    QPushButton* button = new QPushButton(&window);
    QWidget* panel = new QWidget(&window);
    QLabel* inner = new QLabel(panel);
    QLabel* bare = new QLabel(&window);

    HintedWindow() {
        button->setToolTip(QStringLiteral("Нажмите для начала анализа"));
        panel->setToolTip(QStringLiteral("панель"));
        window.setGeometry(0, 0, 300, 200);
        // The three direct children do not overlap, so a point belongs to one of them: the button
        // covers y 10 to 39, the panel y 50 to 109. inner starts at 15,55 in window coordinates,
        // inside the panel.
        button->setGeometry(10, 10, 100, 30);
        panel->setGeometry(10, 50, 100, 60);
        inner->setGeometry(5, 5, 50, 20);
        bare->setGeometry(150, 10, 100, 30);
    }
};

TEST(HintOf, IsTheTooltipOfTheWidgetOrOfItsNearestParentThatHasOne) {
    HintedWindow w;
    EXPECT_EQ(HintOf(w.button), QStringLiteral("Нажмите для начала анализа"));
    EXPECT_EQ(HintOf(w.panel), QStringLiteral("панель"));
    EXPECT_EQ(HintOf(w.inner), QStringLiteral("панель"));
    // Neither bare nor the window has a tooltip yet, so the search runs out and the answer is
    // empty, as it is for no widget at all.
    EXPECT_EQ(HintOf(w.bare), QString());
    EXPECT_EQ(HintOf(&w.window), QString());
    EXPECT_EQ(HintOf(nullptr), QString());

    // Now the search from bare ends at the window, while inner still gets the nearer text of its
    // panel.
    w.window.setToolTip(QStringLiteral("окно"));
    EXPECT_EQ(HintOf(w.bare), QStringLiteral("окно"));
    EXPECT_EQ(HintOf(w.inner), QStringLiteral("панель"));
}

TEST(HintOf, StopsAtTheWindowBoundary) {
    QWidget owner;
    owner.setToolTip(QStringLiteral("главное окно"));
    // The dialog has owner as its parent but is a window of its own, so the search from the label
    // must end at the dialog and not go on to the owner's tooltip.
    QDialog dialog(&owner);
    QLabel label(&dialog);
    EXPECT_EQ(HintOf(&label), QString());
}

class HintTracking : public ::testing::Test {
protected:
    // The application object of the test, so that its hint and its signal are the test's own.
    TApplication application{*static_cast<QApplication*>(QCoreApplication::instance())};
    // Declared after application and so destroyed before it. Its window is the context object of
    // the connection made in SetUp, which therefore ends while the sender still exists.
    HintedWindow w;
    QWidget* underMouse = nullptr;
    std::vector<QString> seen;

    void SetUp() override {
        application.Initialize();
        // The tracker asks this function for the widget, so assigning underMouse is enough to move
        // the mouse.
        application.Hints()->SetWidgetSource([this] { return underMouse; });
        Bind(&application, &TApplication::hintChanged, &w.window,
             [this](const QString& hint) { seen.push_back(hint); });
    }

    // Calls Update itself instead of waiting for the event loop, so a changed hint is in seen by
    // the time this returns.
    void Point(QWidget* widget) {
        underMouse = widget;
        application.Hints()->Update();
    }
};

// Seven moves give four announcements. The second move repeats the button, inner and panel share
// one hint, and bare and no widget both mean an empty one; the return to the button counts again.
TEST_F(HintTracking, FiresOncePerChangeOfTheHintUnderTheMouse) {
    Point(w.button);
    Point(w.button);
    Point(w.inner);
    Point(w.panel);
    Point(w.bare);
    Point(nullptr);
    Point(w.button);
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("Нажмите для начала анализа"),
                                          QStringLiteral("панель"), QString(),
                                          QStringLiteral("Нажмите для начала анализа")}));
    EXPECT_EQ(application.Hint(), QStringLiteral("Нажмите для начала анализа"));
}

TEST_F(HintTracking, IsUpdatedWhenTheEventLoopRunsOutOfWork) {
    // Set without Point, so nothing in the test calls Update: the hint can reach seen only through
    // the running event loop.
    underMouse = w.inner;
    // The loop ends the first time it runs out of work. (A quit posted before would end it
    // earlier on Windows, whose loop sends the posted events and leaves without waiting.)
    QEventLoop loop;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("панель")});
}

TEST_F(HintTracking, AFollowerMayReplaceItselfWhileItRuns) {
    QObject follower;
    std::vector<QString> heard;
    int replaced = 0;
    // Declared apart from its assignment because the lambda captures it by reference and needs the
    // finished handle to disconnect itself.
    QMetaObject::Connection first;
    first = Bind(&application, &TApplication::hintChanged, &follower, [&] {
        heard.push_back(application.Hint());
        // The captures are used again on the next line, so the functor has to outlive its own
        // connection until the call returns.
        QObject::disconnect(first);
        // Qt does not call a connection made during an emission in that same emission. The
        // replacement therefore misses the button's hint and counts the change to bare alone: 1,
        // not 2.
        Bind(&application, &TApplication::hintChanged, &follower, [&] { ++replaced; });
    });
    Point(w.button);
    Point(w.bare);
    EXPECT_EQ(heard, std::vector<QString>{QStringLiteral("Нажмите для начала анализа")});
    EXPECT_EQ(replaced, 1);
}

// Every window follows the hint on its own: a second one takes nothing from the first, and one
// that goes away leaves the others following.
TEST_F(HintTracking, EveryFollowerHearsEachChangeAndOneGoingLeavesTheRest) {
    auto second = std::make_unique<QObject>();
    std::vector<QString> heardBySecond;
    Bind(&application, &TApplication::hintChanged, second.get(),
         [&](const QString& hint) { heardBySecond.push_back(hint); });
    Point(w.button);
    Point(w.inner);
    // Destroying the context object ends its connection, so the empty hint of bare reaches seen
    // but not heardBySecond.
    second.reset();
    Point(w.bare);
    EXPECT_EQ(heardBySecond, (std::vector<QString>{QStringLiteral("Нажмите для начала анализа"),
                                                   QStringLiteral("панель")}));
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("Нажмите для начала анализа"),
                                          QStringLiteral("панель"), QString()}));
}

// A follower's exception goes to the error box's handler, and the others still hear the change.
TEST_F(HintTracking, AFollowerThatThrowsDoesNotStopTheOthers) {
    QObject thrower;
    // Direct connections run in the order they were made, so this one throws between the fixture's
    // follower and the one below, and both sides of the throw are checked. Nothing here would
    // close an error box, so the test relies on EAbort opening none.
    Bind(&application, &TApplication::hintChanged, &thrower, [] { throw EAbort(); });
    std::vector<QString> after;
    Bind(&application, &TApplication::hintChanged, &thrower,
         [&](const QString& hint) { after.push_back(hint); });
    Point(w.button);
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("Нажмите для начала анализа")});
    EXPECT_EQ(after, std::vector<QString>{QStringLiteral("Нажмите для начала анализа")});
}

// The default source is the real mouse: on the offscreen platform QCursor::setPos moves the
// platform's cursor and QApplication::widgetAt finds the shown window under it.
TEST(HintUnderTheRealCursor, FollowsQCursorPos) {
    TApplication application(*static_cast<QApplication*>(QCoreApplication::instance()));
    application.Initialize();
    HintedWindow w;
    w.window.show();
    const QPoint buttonCentre = w.button->mapToGlobal(w.button->rect().center());
    QCursor::setPos(buttonCentre);
    // Where the platform does not place the cursor or find the widget under it, the checks below
    // would say nothing about the tracker, so the test is skipped and not failed.
    if (QApplication::widgetAt(QCursor::pos()) != w.button) {
        GTEST_SKIP() << "this platform does not let a test move the cursor";
    }
    application.Hints()->Update();
    EXPECT_EQ(application.Hint(), QStringLiteral("Нажмите для начала анализа"));

    QCursor::setPos(w.inner->mapToGlobal(w.inner->rect().center()));
    application.Hints()->Update();
    EXPECT_EQ(application.Hint(), QStringLiteral("панель"));

    // The cursor stays where it is; the hint has to go because a hidden window is no longer found
    // under it.
    w.window.hide();
    application.Hints()->Update();
    EXPECT_EQ(application.Hint(), QString());
}

TEST(ToolTipStyle, WakesTooltipsAfter500Milliseconds) {
    ASSERT_NE(Application, nullptr);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    // Asked once more the way a widget asks, through its own style and with itself as argument,
    // since a style may answer differently for a particular widget.
    QPushButton button;
    EXPECT_EQ(button.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, &button), 500);
}

struct ShownTip {
    QString text;
    QWidget* widget;
    int msecShowTime;
};

class ToolTipTimingTest : public ::testing::Test {
protected:
    std::vector<ShownTip> shown;
    // The function given here takes the place of the real showing, so no tooltip window opens and
    // each call lands in shown, without its position.
    ToolTipTiming timing{
        nullptr, [this](const QPoint&, const QString& text, QWidget* widget, int msecShowTime) {
            shown.push_back({text, widget, msecShowTime});
        }};
    HintedWindow w;

    // On the application the filter sees the events of all widgets, so TearDown takes it off again
    // to keep it out of later tests.
    void SetUp() override { qApp->installEventFilter(&timing); }
    void TearDown() override { qApp->removeEventFilter(&timing); }

    // sendEvent delivers before it returns, so the result can be read from shown straight away.
    // The point 2,2 lies inside each widget used here.
    static void AskForTip(QWidget* widget) {
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(widget, &event);
    }
};

TEST_F(ToolTipTimingTest, ShowsTheTooltipOfTheWidgetOrItsParentFor2500Milliseconds) {
    AskForTip(w.button);
    AskForTip(w.inner);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Нажмите для начала анализа"));
    EXPECT_EQ(shown[0].widget, w.button);
    EXPECT_EQ(shown[0].msecShowTime, 2500);
    EXPECT_EQ(shown[1].text, QStringLiteral("панель"));
    // The event went to inner, but the tip is shown for the panel, the widget whose text it is.
    EXPECT_EQ(shown[1].widget, w.panel);
    EXPECT_EQ(shown[1].msecShowTime, 2500);
}

TEST_F(ToolTipTimingTest, LeavesWidgetsWithoutTooltipOrWithTheirOwnDurationToQt) {
    AskForTip(w.bare);
    // Qt's default duration is -1. A value set on the widget itself takes precedence, so the
    // filter leaves this event to Qt and records nothing.
    w.button->setToolTipDuration(700);
    AskForTip(w.button);
    EXPECT_TRUE(shown.empty());
    // The button's event went on to Qt, which may have opened a real tooltip; it must not stay up
    // into the next test.
    QToolTip::hideText();
}

TEST(ToolTipTiming, ShowsARealTooltip) {
    ToolTipTiming timing;
    qApp->installEventFilter(&timing);
    HintedWindow w;
    w.window.show();
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), w.button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w.button, &event);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Нажмите для начала анализа"));
    QToolTip::hideText();
    qApp->removeEventFilter(&timing);
}

} // namespace
} // namespace trevian
