/*
 * Exercises the program's application object, its error boxes and its event loop against a real
 * QApplication. The text rules for titles and messages are checked first as plain functions over
 * tables of cases. The box tests then set their expectations on a ModalDriver and make the failing
 * calls inside its Run, so the boxes are answered as they open. The form tests put a TApplication
 * of their own over the program's, create forms through it and follow its loop from the main
 * form's showing to its close.
 */
#include "platform/Application.h"
#include "platform/ErrorBox.h"
#include "errors/Exceptions.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <clocale>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace trevian {
namespace {

using testing::ModalDriver;

// The tests run as the executable platform_tests.
const QString kTestTitle = QStringLiteral("platform_tests");
// The power's error box is titled with the executable's file name, as the system names the file.
#ifdef _WIN32
const QString kTestFileName = QStringLiteral("platform_tests.exe");
#else
// Copying the title is sound here because objects at namespace scope in one source file are
// initialised in the order they are written.
const QString kTestFileName = kTestTitle;
#endif

struct TitleCase {
    const char* path;
    const char* title;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported as path and
// title instead of raw bytes.
void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << '"' << c.path << "\" -> \"" << c.title << '"';
}

class TitleFromExecutableTest : public ::testing::TestWithParam<TitleCase> {};

// The name is cut at its first dot, not its last, so "a.b.c" gives "a" and "trevian-1.0" gives
// "trevian-1". A name that starts with a dot leaves nothing, hence the empty title for ".Hidden".
// Lowering must work on Unicode characters, as the Cyrillic case shows, so the strings are read as
// UTF-8.
TEST_P(TitleFromExecutableTest, KeepsTheFirstCharacterAndLowersTheRestOfTheNameBeforeItsFirstDot) {
    EXPECT_EQ(TitleFromExecutable(QString::fromUtf8(GetParam().path)),
              QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(
    Names, TitleFromExecutableTest,
    ::testing::Values(TitleCase{"trevian", "trevian"}, TitleCase{"TREND.EXE", "Trend"},
                      TitleCase{"/usr/bin/Trevian.bin", "Trevian"}, TitleCase{"a.b.c", "a"},
                      TitleCase{"/opt/ТРЕВИАН.exe", "Тревиан"}, TitleCase{"X", "X"},
                      TitleCase{"/usr/local/bin/trevian-1.0", "trevian-1"},
                      TitleCase{"/home/u/.Hidden", ""}, TitleCase{"", ""}));

TEST(TApplicationTitle, IsTheRuleAppliedToTheRunningExecutable) {
    // Fatal on failure, because the next line goes through the pointer.
    ASSERT_NE(Application, nullptr);
    EXPECT_EQ(Application->Title(), kTestTitle);
}

struct FullStopCase {
    const char* message;
    const char* text;
};

void PrintTo(const FullStopCase& c, std::ostream* out) {
    *out << '"' << c.message << "\" -> \"" << c.text << '"';
}

class ErrorBoxTextTest : public ::testing::TestWithParam<FullStopCase> {};

// The comparison is by character code. A comma, hyphen, space and exclamation mark come before the
// full stop and stay as they are, while a slash, the code right after it, gets one, as do digits
// and letters. A text that ends in a full stop gains no second one, and an empty text stays empty.
TEST_P(ErrorBoxTextTest, AddsAFullStopOnlyAfterACharacterThatSortsAfterIt) {
    EXPECT_EQ(ErrorBoxText(QString::fromUtf8(GetParam().message)),
              QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorBoxTextTest,
                         ::testing::Values(FullStopCase{"Invalid floating point operation",
                                                        "Invalid floating point operation."},
                                           FullStopCase{"'abc' is not a valid integer value",
                                                        "'abc' is not a valid integer value."},
                                           FullStopCase{"abc.", "abc."}, FullStopCase{"x,", "x,"},
                                           FullStopCase{"x-", "x-"}, FullStopCase{"x ", "x "},
                                           FullStopCase{"x!", "x!"}, FullStopCase{"", ""},
                                           FullStopCase{"x/", "x/."}, FullStopCase{"7", "7."},
                                           FullStopCase{"темп роста", "темп роста."}));

// QCoreApplication sets the C library to the user's locale; Initialize puts its numbers back to C,
// so that nothing printed with printf carries the user's decimal comma into a file.
TEST(TApplicationInitialize, LeavesTheCLibrarysNumbersInC) {
    // A null locale name asks for the current setting without changing it.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[16];
    // With a decimal comma in force this would print 90,5.
    std::snprintf(text, sizeof text, "%g", 90.5);
    EXPECT_STREQ(text, "90.5");
}

TEST(ExceptionToShow, KeepsOurMessageNamesAnyOtherAsInternalAndDropsTheAbort) {
    // The expectation inside is not fatal, because a fatal assertion needs a function returning
    // void. An empty result therefore becomes a marker text, so that the comparison outside fails
    // too and the empty optional is never read.
    const auto shown = [](std::exception_ptr error) {
        const std::optional<Exception> exception = ExceptionToShow(error);
        EXPECT_TRUE(exception.has_value());
        return exception ? exception->Message() : std::string("(nothing)");
    };
    EXPECT_EQ(shown(std::make_exception_ptr(EConvertError("'x' is not a valid integer value"))),
              "'x' is not a valid integer value");
    EXPECT_EQ(shown(std::make_exception_ptr(EOverflow())), "Floating point overflow");
    EXPECT_EQ(shown(std::make_exception_ptr(std::runtime_error("boom"))),
              "Внутренняя ошибка программы: boom");
    EXPECT_EQ(shown(std::make_exception_ptr(std::out_of_range("vector::_M_range_check"))),
              "Внутренняя ошибка программы: vector::_M_range_check");
    // A thrown int carries no text, so the general message stands alone, without the colon and
    // detail that a standard exception adds.
    EXPECT_EQ(shown(std::make_exception_ptr(42)), "Внутренняя ошибка программы");
    EXPECT_FALSE(ExceptionToShow(nullptr).has_value());
    EXPECT_FALSE(ExceptionToShow(std::make_exception_ptr(EAbort())).has_value());
}

void ExpectSingleOkApplicationModal(QWidget& dialog) {
    // The cast is unchecked, so this may be given to nothing but a message box.
    auto& box = static_cast<QMessageBox&>(dialog);
    EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box.buttons().size(), 1);
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    // Plain text makes tags in a message show as typed; Qt's automatic format could take them for
    // markup.
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
}

TEST(ShowException, ShowsTheMessageWithItsFullStopUnderTheTitleWithTheErrorIcon) {
    ModalDriver driver;
    driver
        .ExpectMessageBox(kTestTitle, QStringLiteral("Invalid floating point operation."),
                          QMessageBox::Critical)
        .Inspect(ExpectSingleOkApplicationModal)
        .Accept();
    // The closing angle bracket sorts after the full stop, so a message of markup gets one as
    // well, and its tags must arrive unchanged.
    driver.ExpectMessageBox(kTestTitle, QStringLiteral("<b>a</b>."), QMessageBox::Critical)
        .Accept();
    driver.Run([] {
        Application->ShowException(EInvalidOp());
        Application->ShowException(Exception("<b>a</b>"));
    });
}

// The window font reaches every kind of widget, whatever fonts the system's theme gives some of
// them: Windows names its own for the item views and their headers.
TEST(Initialize, LeavesTheDesignFontToEveryKindOfWidget) {
    QTableView table;
    QHeaderView header(Qt::Horizontal);
    QListView list;
    QMenu menu;
    QStatusBar status;
    QLabel label;
    const QFont font = QApplication::font();
    // The list type is spelled out because pointers to six different classes would not deduce to
    // one element type.
    for (const QWidget* widget :
         std::initializer_list<const QWidget*>{&table, &header, &list, &menu, &status, &label}) {
        SCOPED_TRACE(widget->metaObject()->className());
        EXPECT_EQ(widget->font().family(), font.family());
        EXPECT_EQ(widget->font().pixelSize(), font.pixelSize());
    }
}

// Unlike ShowException, this adds no full stop, although the text ends in a letter, and it titles
// the box with the file name. The flag is set after the call, so it proves that control comes back
// to the caller once the box is closed.
TEST(ShowMathError, ShowsTheReportAsItIsAndReturns) {
    ModalDriver driver;
    driver
        .ExpectMessageBox(kTestFileName, QStringLiteral("pow: DOMAIN error"), QMessageBox::Critical)
        .Inspect(ExpectSingleOkApplicationModal)
        .Accept();
    bool returned = false;
    driver.Run([&] {
        ShowMathError(QStringLiteral("pow: DOMAIN error"));
        returned = true;
    });
    EXPECT_TRUE(returned);
}

// Four calls are made but two boxes are expected: the abort and the null pointer must pass without
// one. The logic_error shows the internal-error prefix and the added full stop working together.
TEST(HandleException, ShowsEveryExceptionButTheSilentAbort) {
    ModalDriver driver;
    driver
        .ExpectMessageBox(kTestTitle, QStringLiteral("Floating point division by zero."),
                          QMessageBox::Critical)
        .Accept();
    driver.ExpectMessageBox(kTestTitle, QStringLiteral("Внутренняя ошибка программы: not ours."),
                            QMessageBox::Critical)
        .Accept();
    // An error box for the abort would be a dialog the driver does not expect.
    driver.Run([] {
        Application->HandleException(std::make_exception_ptr(EAbort()));
        Application->HandleException(std::make_exception_ptr(EZeroDivide()));
        Application->HandleException(std::make_exception_ptr(std::logic_error("not ours")));
        Application->HandleException(nullptr);
    });
}

// A window that refuses to close the first time it is asked.
class StubbornForm : public QWidget {
public:
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        // The count goes up before the test, so the first request sees 1 and is refused, and the
        // second sees 2 and is accepted.
        if (++closeRequests == 1) {
            event->ignore();
        } else {
            event->accept();
        }
    }
};

// The cast relies on the running core application being a QApplication. A test may reset the
// pointer early to watch what the destructor does; otherwise the object goes with the fixture.
class TApplicationForms : public ::testing::Test {
protected:
    // An application object of the test's own, so that its main window is the test's.
    std::unique_ptr<TApplication> application =
        std::make_unique<TApplication>(*static_cast<QApplication*>(QCoreApplication::instance()));
};

TEST_F(TApplicationForms, NestsOverTheProgramsApplicationObject) {
    TApplication* inner = application.get();
    EXPECT_EQ(Application, inner);
    application.reset();
    // After the reset the old address is compared but never followed. The global pointer must have
    // moved back to another live object, not to null.
    EXPECT_NE(Application, nullptr);
    EXPECT_NE(Application, inner);
}

TEST_F(TApplicationForms, TheFirstFormCreatedIsTheMainFormAndTheApplicationOwnsThem) {
    QWidget* first = nullptr;
    StubbornForm* second = nullptr;
    // CreateForm fills in the pointer it is given, and the pointer's type tells it which class to
    // create. The order of these two calls decides which form is the main one.
    application->CreateForm(first);
    application->CreateForm(second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(application->MainForm(), first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());

    // A QPointer turns null when its object is destroyed, so it can be tested after the reset,
    // when the raw pointers would dangle.
    QPointer<QWidget> firstAlive(first);
    QPointer<QWidget> secondAlive(second);
    application.reset();
    EXPECT_EQ(firstAlive, nullptr);
    EXPECT_EQ(secondAlive, nullptr);
}

TEST_F(TApplicationForms, RunEndsWhenTheMainFormClosesAndNotBefore) {
    StubbornForm* main = nullptr;
    QWidget* help = nullptr;
    application->CreateForm(main);
    application->CreateForm(help);

    std::vector<std::string> steps;
    // Receiver of the queued calls, timers and guard connection below; Qt drops those still
    // pending when it is destroyed.
    QObject context;
    // The next step: first behind whatever the current step posted (the check that follows a
    // close), then on a timer registered only after that, so it runs only if the loop is still
    // going once the close has been dealt with.
    const auto later = [&context](std::function<void()> step) {
        QMetaObject::invokeMethod(
            &context, [&context, step] { QTimer::singleShot(0, &context, step); },
            Qt::QueuedConnection);
    };
    // Nothing runs until Run starts the loop. The steps then show and close the secondary form,
    // have the main form refuse one close, and close it for good. The loop must survive the first
    // two closes, which the second and third entries in steps prove, and end after the last.
    later([&] {
        steps.push_back(main->isVisible() ? "main shown" : "main hidden");
        help->show();
        help->close();
        later([&] {
            steps.push_back("after help closed");
            main->close();
            later([&] {
                steps.push_back("after main refused");
                main->close();
            });
        });
    });
    // Not part of the check: a bound on the wait, so that a loop that never ends fails instead.
    QTimer guard;
    int ticks = 0;
    QObject::connect(&guard, &QTimer::timeout, &context, [&] {
        // A thousand ticks of 10 ms give the loop about ten seconds before the test fails and
        // quits it.
        if (++ticks == 1000) {
            ADD_FAILURE() << "the event loop did not end";
            QCoreApplication::quit();
        }
    });
    guard.start(10);
    EXPECT_EQ(application->Run(), 0);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"main shown", "after help closed", "after main refused"}));
    EXPECT_EQ(main->closeRequests, 2);
    EXPECT_FALSE(main->isVisible());
}

// No guard timer is needed: nothing here would end a loop, so the test finishes only if Run does
// not wait in one.
TEST_F(TApplicationForms, RunWithoutAMainFormReturnsAtOnce) {
    EXPECT_EQ(application->MainForm(), nullptr);
    EXPECT_EQ(application->Run(), 0);
}

} // namespace
} // namespace trevian
