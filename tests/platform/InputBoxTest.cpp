/*
 * Checks the modal text prompt by letting a ModalDriver play the user. A test first queues the
 * dialogs it expects, with caption, prompt and the text the field must hold, and says what to do
 * with each. Run then calls PromptText, which blocks until the driver has finished the dialog. The
 * parameterized cases compare what each way of closing the prompt returns; the other tests look
 * into the open dialog through Inspect and find its parts by the object names in prompt_parts.
 */
#include "platform/InputBox.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace trevian {
namespace {

using testing::ModalDriver;

const QString kCaption = QStringLiteral("Введите");
const QString kPrompt = QStringLiteral("Введите с какого года производить анализ");
const QString kDefault = QStringLiteral("1999");

// One way of answering the prompt. answer must end with a move that closes the dialog; result is
// UTF-8 text.
struct AnswerCase {
    const char* name;
    std::function<void(ModalDriver::Step&)> answer;
    const char* result;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// AnswerCase; a failure then shows the name of the case instead of its bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class PromptTextAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PromptTextAnswer, ReturnsTheEditedTextWhenConfirmedAndTheDefaultOtherwise) {
    ModalDriver driver;
    // Queued before Run, because PromptText does not return until its dialog has been answered.
    GetParam().answer(driver.ExpectPrompt(kCaption, kPrompt, kDefault));
    QString result;
    driver.Run([&] { result = PromptText(kCaption, kPrompt, kDefault); });
    EXPECT_EQ(result, QString::fromUtf8(GetParam().result));
}

// A confirmed prompt returns the field as text, so 12,5 comes back unparsed, and typing 10
// replaces the 1999 instead of extending it. Cancel, Escape and closing the window each give 1999
// back although 10 had been typed.
INSTANTIATE_TEST_SUITE_P(
    Answers, PromptTextAnswer,
    ::testing::Values(
        AnswerCase{"TypedAndOk",
                   [](ModalDriver::Step& s) { s.Type(QStringLiteral("10")).Confirm(); }, "10"},
        AnswerCase{"TypedAndEnter",
                   [](ModalDriver::Step& s) { s.Type(QStringLiteral("12,5")).PressEnter(); },
                   "12,5"},
        AnswerCase{"DefaultAndOk", [](ModalDriver::Step& s) { s.Confirm(); }, "1999"},
        AnswerCase{"TypedNothingLeft",
                   [](ModalDriver::Step& s) {
                       // Confirming an emptied field gives an empty string and not the default,
                       // which keeps it apart from cancelling.
                       s.Inspect([](QWidget& d) {
                            if (auto* edit = d.findChild<QLineEdit*>()) {
                                edit->clear();
                            }
                        }).Confirm();
                   },
                   ""},
        AnswerCase{"TypedAndCancel",
                   [](ModalDriver::Step& s) { s.Type(QStringLiteral("10")).Cancel(); }, "1999"},
        AnswerCase{"TypedAndEscape",
                   [](ModalDriver::Step& s) { s.Type(QStringLiteral("10")).PressEscape(); },
                   "1999"},
        AnswerCase{"TypedAndClosed",
                   [](ModalDriver::Step& s) { s.Type(QStringLiteral("10")).Close(); }, "1999"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// Gives null when the dialog has no edit of that name, so a caller has to check before using it.
QLineEdit* EditOf(QWidget& dialog) {
    return dialog.findChild<QLineEdit*>(prompt_parts::kEdit);
}

TEST(PromptText, HoldsTheDefaultFullySelectedInAFieldOf255Characters) {
    ModalDriver driver;
    driver.ExpectPrompt(kCaption, kPrompt, kDefault)
        .Inspect([](QWidget& dialog) {
            QLineEdit* edit = EditOf(dialog);
            // A failed ASSERT leaves only this lambda, before the null pointer would be used.
            ASSERT_NE(edit, nullptr);
            // With the whole default selected, the first typed character replaces it.
            EXPECT_EQ(edit->selectedText(), kDefault);
            EXPECT_EQ(edit->maxLength(), 255);
            // The dialog's own focus widget is asked, which does not depend on the dialog being
            // the active window.
            EXPECT_EQ(dialog.focusWidget(), edit);
        })
        .Confirm();
    driver.Run([] { PromptText(kCaption, kPrompt, kDefault); });
}

TEST(PromptText, TakesAtMost255TypedCharactersButReturnsALongerDefaultUnchanged) {
    const QString longDefault(300, u'7');
    ModalDriver driver;
    // The field holds the first 255 of the 300 sevens, yet cancelling has to return the argument
    // with all 300 and not the shortened field. The two steps are used up in the order of the two
    // calls below.
    driver.ExpectPrompt(kCaption, kPrompt, longDefault.left(255)).Cancel();
    // Here the limit does show in the result: of 300 typed eights, 255 are left.
    driver.ExpectPrompt(kCaption, kPrompt, QString()).Type(QString(300, u'8')).Confirm();
    QString cancelled;
    QString typed;
    driver.Run([&] {
        cancelled = PromptText(kCaption, kPrompt, longDefault);
        typed = PromptText(kCaption, kPrompt, QString());
    });
    EXPECT_EQ(cancelled, longDefault);
    EXPECT_EQ(typed, QString(255, u'8'));
}

TEST(PromptText, HasExactlyTheButtonsOkByDefaultAndCancel) {
    ModalDriver driver;
    driver.ExpectPrompt(kCaption, kPrompt, kDefault)
        .Inspect([](QWidget& dialog) {
            QStringList texts;
            for (auto* button : dialog.findChildren<QPushButton*>()) {
                texts << button->text();
            }
            // Comparing the whole list also fixes the order of the buttons and fails if a third
            // one appears.
            EXPECT_EQ(texts, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
            auto* ok = dialog.findChild<QPushButton*>(prompt_parts::kOk);
            auto* cancel = dialog.findChild<QPushButton*>(prompt_parts::kCancel);
            ASSERT_NE(ok, nullptr);
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(ok->text(), QStringLiteral("OK"));
            EXPECT_TRUE(ok->isDefault());
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
            EXPECT_FALSE(cancel->isDefault());
        })
        .Confirm();
    driver.Run([] { PromptText(kCaption, kPrompt, kDefault); });
}

TEST(PromptText, IsAnApplicationModalDialogCentredOnTheScreenNotOnItsWindow) {
    QWidget window;
    window.setGeometry(0, 0, 200, 120);
    window.show();
    // PromptText gets no parent from its caller; the dialog is expected to take the active window.
    // The assertion below stops the test where activation does not work.
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);

    ModalDriver driver;
    driver.ExpectPrompt(kCaption, kPrompt, kDefault)
        .Inspect([&](QWidget& dialog) {
            EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(dialog.parentWidget(), &window);
            // The window lies in the corner, with its centre near 100,60, so a dialog centred on
            // it would miss the screen's centre by far more than the 2 pixels allowed for
            // rounding.
            const QRect screen = window.screen()->geometry();
            const QPoint offset = dialog.frameGeometry().center() - screen.center();
            EXPECT_LE(offset.manhattanLength(), 2)
                << "dialog " << dialog.frameGeometry().x() << ',' << dialog.frameGeometry().y()
                << ' ' << dialog.frameGeometry().width() << 'x' << dialog.frameGeometry().height()
                << " on screen " << screen.width() << 'x' << screen.height();
            // Both lower bounds hold together: on a screen 1920 wide the dialog needs 480, on one
            // 800 wide the 320 decides.
            EXPECT_GE(dialog.width(), 320);
            EXPECT_GE(dialog.width(), screen.width() / 4);
            auto* label = dialog.findChild<QLabel*>(prompt_parts::kLabel);
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->wordWrap());
            // As plain text, a prompt containing markup characters is shown as it was written.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        })
        .Confirm();
    driver.Run([] { PromptText(kCaption, kPrompt, kDefault); });
}

TEST(PromptText, WrapsALongPromptInsteadOfWideningTheDialog) {
    // 40 characters ten times over, 399 once the last space is trimmed.
    const QString longPrompt =
        QStringLiteral("Введите заболеваемость за очередной год ").repeated(10).trimmed();
    // Filled while the first dialog is open and compared while the second is, so the order of the
    // steps and of the calls must stay the same.
    int plainWidth = 0;
    ModalDriver driver;
    driver.ExpectPrompt(kCaption, kPrompt, kDefault)
        .Inspect([&](QWidget& dialog) { plainWidth = dialog.width(); })
        .Confirm();
    driver.ExpectPrompt(kCaption, longPrompt, kDefault)
        .Inspect([&](QWidget& dialog) {
            EXPECT_EQ(dialog.width(), plainWidth);
            auto* label = dialog.findChild<QLabel*>(prompt_parts::kLabel);
            ASSERT_NE(label, nullptr);
            EXPECT_GT(label->height(), 2 * label->fontMetrics().height());
        })
        .Confirm();
    driver.Run([&] {
        PromptText(kCaption, kPrompt, kDefault);
        PromptText(kCaption, longPrompt, kDefault);
    });
}

} // namespace
} // namespace trevian
