#include "Application.h"
#include "Dispatch.h"
#include "Exceptions.h"
#include "InputBox.h"
#include "ModalDriver.h"
#include "QtPrinters.h"

#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>

namespace trevian {
namespace {

using testing::ModalDriver;

const QString kTestTitle = QStringLiteral("platform_tests");

void ShowWarning(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Внимание"), text, QMessageBox::Ok);
    box.exec();
}

TEST(ModalDriver, DrivesAChainOfPromptsAndTheErrorBoxAHandlerOpens) {
    QWidget window;
    QPushButton button(&window);
    QStringList answers;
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
    driver
        .ExpectMessageBox(kTestTitle, QStringLiteral("'abc' is not a valid integer value."),
                          QMessageBox::Critical)
        .Accept();
    driver.Run([&] { button.click(); });

    EXPECT_EQ(answers, (QStringList{QStringLiteral("2000"), QStringLiteral("abc")}));
}

TEST(ModalDriver, DrivesADialogOpenedAfterTheActionReturned) {
    QObject context;
    ModalDriver driver;
    driver
        .ExpectMessageBox(QStringLiteral("Внимание"), QStringLiteral("позже"), QMessageBox::Warning)
        .Accept();
    driver.Run(
        [&] { QTimer::singleShot(0, &context, [] { ShowWarning(QStringLiteral("позже")); }); });
}

TEST(ModalDriver, FailsOnAnUnexpectedDialogAndClosesIt) {
    ModalDriver driver;
    bool returned = false;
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
    driver.ExpectMessageBox(QStringLiteral("Внимание"), QStringLiteral("x"), QMessageBox::Warning);
    EXPECT_NONFATAL_FAILURE(driver.Run([] { ShowWarning(QStringLiteral("x")); }),
                            "no finishing move");
}

} // namespace
} // namespace trevian
