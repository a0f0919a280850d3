/*
 * Checks the helper that plays the user in modal dialogs. The first tests drive real prompts and
 * message boxes, including one that opens after the action has returned. The others provoke
 * failures of the driver on purpose and catch them, with EXPECT_NONFATAL_FAILURE or a fake
 * reporter, so that the expected failure does not fail the test. In each case the expected dialogs
 * are queued first and Run then performs the action that opens them.
 */
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "errors/Exceptions.h"
#include "platform/InputBox.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/QtPrinters.h"

#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace trevian {
namespace {

using testing::ModalDriver;

// The title the error box must carry; the test using it does not set it, so it has to agree with
// the title the test program runs under.
const QString kTestTitle = QStringLiteral("platform_tests");

// exec blocks until the box is closed, so code after a call runs only once the driver has dealt
// with it.
void ShowWarning(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Внимание"), text, QMessageBox::Ok);
    box.exec();
}

TEST(ModalDriver, DrivesAChainOfPromptsAndTheErrorBoxAHandlerOpens) {
    QWidget window;
    QPushButton button(&window);
    QStringList answers;
    // The handler throws, and through Bind the exception ends in the error box instead of passing
    // through Qt's signal code.
    Bind(&button, &QPushButton::clicked, &window, [&] {
        answers << PromptText(QStringLiteral("Введите"), QStringLiteral("первый"),
                              QStringLiteral("1999"));
        answers << PromptText(QStringLiteral("Введите"), QStringLiteral("второй"),
                              QStringLiteral("2002"));
        throw EConvertError("'" + answers.back().toStdString() + "' is not a valid integer value");
    });

    ModalDriver driver;
    driver.ExpectPrompt(QStringLiteral("Введите"), QStringLiteral("первый"), QStringLiteral("1999"))
        .Type(QStringLiteral("2000"))
        .Confirm();
    driver.ExpectPrompt(QStringLiteral("Введите"), QStringLiteral("второй"), QStringLiteral("2002"))
        .Type(QStringLiteral("abc"))
        .PressEnter();
    // The exception's text has no full stop; the box is expected to show it with one added.
    driver
        .ExpectMessageBox(kTestTitle, QStringLiteral("'abc' is not a valid integer value."),
                          QMessageBox::Critical)
        .Accept();
    // click runs the handler at once, so both prompts open one after the other inside this one
    // action.
    driver.Run([&] { button.click(); });

    EXPECT_EQ(answers, (QStringList{QStringLiteral("2000"), QStringLiteral("abc")}));
}

TEST(ModalDriver, DrivesADialogOpenedAfterTheActionReturned) {
    QObject context;
    ModalDriver driver;
    driver
        .ExpectMessageBox(QStringLiteral("Внимание"), QStringLiteral("позже"), QMessageBox::Warning)
        .Accept();
    // The action only starts a timer and returns before there is a dialog, so Run has to keep the
    // event loop turning until the queued step has been used.
    driver.Run(
        [&] { QTimer::singleShot(0, &context, [] { ShowWarning(QStringLiteral("позже")); }); });
}

// A failure points at the line of the test that asked for the step or ran the action, which is
// where a reader looks; not at the driver's own code.
TEST(ModalDriver, AFailureNamesTheLineOfTheTestThatAskedForIt) {
    ::testing::TestPartResultArray failures;
    int expectedAt = 0;
    int ranAt = 0;
    {
        // Collects the failures of this thread in place of reporting them. The enclosing block
        // ends the capture, so that the assertions after it report normally.
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // Waiting for a box that does not come uses up the whole time limit, so it is kept to 50
        // milliseconds.
        ModalDriver driver(std::chrono::milliseconds(50));
        const QMessageBox::Icon icon = QMessageBox::Warning;
        // The expectation must stay on the very next line, as must the Run below for ranAt; a line
        // put in between makes the numbers wrong.
        expectedAt = __LINE__ + 1;
        driver.ExpectMessageBox(QStringLiteral("A"), QStringLiteral("b"), icon).Accept();
        // First failure: the box does not appear, and the blame falls on the line that asked for
        // it.
        driver.Run([] {});
        ModalDriver unexpected;
        ranAt = __LINE__ + 1;
        // Second failure: no step was queued that could be named, so the line of Run is reported.
        unexpected.Run([] { ShowWarning(QStringLiteral("никто не ждал")); });
    }
    ASSERT_EQ(failures.size(), 2);
    for (int k = 0; k < 2; ++k) {
        const ::testing::TestPartResult& failure = failures.GetTestPartResult(k);
        // Only the end is compared, because the directory in front depends on how the file was
        // compiled.
        EXPECT_TRUE(std::string(failure.file_name()).ends_with("ModalDriverTest.cpp"))
            << failure.file_name();
        EXPECT_EQ(failure.line_number(), k == 0 ? expectedAt : ranAt) << failure.message();
    }
}

TEST(ModalDriver, FailsOnAnUnexpectedDialogAndClosesIt) {
    ModalDriver driver;
    bool returned = false;
    // The macro passes only if the statement gives exactly one non-fatal failure containing this
    // text. returned then shows that exec came back, so the driver closed the box it had not
    // expected.
    EXPECT_NONFATAL_FAILURE(driver.Run([&] {
        ShowWarning(QStringLiteral("никто не ждал"));
        returned = true;
    }),
                            "unexpected dialog: QMessageBox titled \"Внимание\" with the text "
                            "\"никто не ждал\"");
    EXPECT_TRUE(returned);
}

TEST(ModalDriver, FailsWhenTheDialogDiffersFromTheExpectedOne) {
    ModalDriver driver;
    driver
        .ExpectMessageBox(QStringLiteral("Внимание"), QStringLiteral("ожидалось"),
                          QMessageBox::Warning)
        .Accept();
    EXPECT_NONFATAL_FAILURE(driver.Run([] { ShowWarning(QStringLiteral("другое")); }),
                            "text of the dialog: expected \"ожидалось\", got \"другое\"");
}

TEST(ModalDriver, FailsWhenAPromptIsExpectedAndAMessageBoxComes) {
    ModalDriver driver;
    // The title and the text fit the box that comes, so it is the kind of dialog that has to be
    // noticed.
    driver.ExpectPrompt(QStringLiteral("Внимание"), QStringLiteral("x"), QStringLiteral("y"))
        .Confirm();
    EXPECT_NONFATAL_FAILURE(driver.Run([] { ShowWarning(QStringLiteral("x")); }),
                            "got QMessageBox titled");
}

TEST(ModalDriver, FailsWhenAnExpectedDialogNeverAppears) {
    ModalDriver driver(std::chrono::milliseconds(50));
    driver.ExpectPrompt(QStringLiteral("Введите"), QStringLiteral("первый"), QStringLiteral("1999"))
        .Confirm();
    EXPECT_NONFATAL_FAILURE(driver.Run([] {}), "never appeared");
}

TEST(ModalDriver, FailsWhenAStepHasNoFinishingMove) {
    ModalDriver driver;
    // Without Accept or another closing move the box would stay open and block; Run must still
    // return, with a failure.
    driver.ExpectMessageBox(QStringLiteral("Внимание"), QStringLiteral("x"), QMessageBox::Warning);
    EXPECT_NONFATAL_FAILURE(driver.Run([] { ShowWarning(QStringLiteral("x")); }),
                            "no finishing move");
}

} // namespace
} // namespace trevian
