// Runs with a Russian user environment (LC_ALL set by ctest).
#include "platform/InputBox.h"
#include "ui/Locale.h"
#include "tests/support/ModalDriver.h"
#include "analysis/NumberText.h"
#include "tests/support/QtPrinters.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLocale>
#include <QTimer>

#include <gtest/gtest.h>

namespace trevian {
namespace {

// The float 12.3 has no exact binary form, and its nearest value is about 12.30000019. FormatReal
// writes that value to 15 significant digits, which gives the tail in "12,3000001907349" rather
// than a plain "12,3".
TEST(RussianLocale, TheDecimalSeparatorIsTheComma) {
    ASSERT_EQ(QLocale::system().language(), QLocale::Russian);
    const DecimalSeparator separator = DecimalSeparatorOf(QLocale::system());
    EXPECT_EQ(separator, ",");
    EXPECT_EQ(FormatReal(12.3f, separator), "12,3000001907349");
}

TEST(RussianLocale, QtsOwnTextsSpeakRussianButThePromptKeepsItsButtons) {
    LoadQtTranslations();
    // QCoreApplication::translate returns its source text when no loaded translator knows it, so a
    // result still equal to "&Undo" would mean the catalogue was not loaded.
    const QString undo = QCoreApplication::translate("QWidgetTextControl", "&Undo");
    EXPECT_NE(undo, "&Undo");
    EXPECT_TRUE(undo.contains(QStringLiteral("Отменить"))) << undo.toStdString();

    QStringList buttons;
    testing::ModalDriver driver;
    driver.ExpectPrompt("Введите", "Введите с какого года производить анализ", "1999")
        .Inspect([&buttons](QWidget& dialog) {
            for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
                buttons << button->text();
            }
        })
        .Confirm();
    driver.Run([] { PromptText("Введите", "Введите с какого года производить анализ", "1999"); });
    // Sorting makes the comparison independent of the order in which the dialog created its
    // buttons.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Cancel", "OK"}));
}

} // namespace
} // namespace trevian
