#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>

#include "platform/Application.h"
#include "chart/Chart.h"
#include "platform/ErrorBox.h"
#include "platform/HeaderControl.h"
#include "ui/Locale.h"
#include "platform/Memo.h"
#include "tests/support/ModalDriver.h"
#include "analysis/NumberText.h"
#include "tests/support/QtPrinters.h"
#include "platform/StatusBar.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace trevian::testing {

// A fresh main window for each test, shown, with the run-time's math error report going to its
// own box as in the program. The help window comes with the first click on "Справка".
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form1 = new TForm1();
        Form1->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override {
        delete Form1;
        Form1 = nullptr;
    }

    template <class Control> Control* Find(const char* name) const {
        auto* control = Form1->findChild<Control*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    TMemo* Memo(int number) const { return Find<TMemo>(("Memo" + std::to_string(number)).c_str()); }
    QStringList Lines(int number) const { return Memo(number)->Lines(); }
    std::array<QStringList, 7> AllLines() const {
        std::array<QStringList, 7> lines;
        for (int k = 0; k < 7; ++k) {
            lines[static_cast<std::size_t>(k)] = Lines(k + 1);
        }
        return lines;
    }
    TChart* Chart() const { return Find<TChart>("Chart1"); }
    QPushButton* StartButton() const { return Find<QPushButton>("Button1"); }
    QPushButton* HelpButton() const { return Find<QPushButton>("Button2"); }

    // The help window as a click on "Справка" opens it.
    TForm2* OpenHelp() const {
        HelpButton()->click();
        EXPECT_NE(Form1->HelpWindow(), nullptr);
        return Form1->HelpWindow();
    }

    // The window's decimal separator, the user's: "," in a Russian locale.
    std::string Separator() const {
        return std::string(DecimalSeparatorOf(Form1->locale()).Text());
    }
    // A text written as the C locale shows it, with the window's separator in place of ".".
    QString Local(QString text) const {
        return text.replace(u'.', QString::fromStdString(Separator()));
    }
    QStringList Local(QStringList texts) const {
        for (QString& text : texts) {
            text = Local(text);
        }
        return texts;
    }

    static QString AppTitle() { return Application->Title(); }
    static QString ExecutableName() {
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    }

    // Expects the prompts of one run: the period, then one value per year (nullopt cancels).
    void ExpectRun(ModalDriver& driver, const QString& first, const QString& last,
                   const QStringList& values) {
        ExpectAnswer(driver, "Введите с какого года производить анализ", "1999", first);
        ExpectAnswer(driver, "Введите по какой года производить анализ", "2002", last);
        const int firstYear = first.toInt();
        for (int i = 0; i < values.size(); ++i) {
            ExpectAnswer(driver, "Введите заболеваемость за очередной год",
                         QString::number(firstYear + i), values[i]);
        }
    }

    static void ExpectAnswer(ModalDriver& driver, const QString& prompt, const QString& defaultText,
                             const QString& answer) {
        ModalDriver::Step& step = driver.ExpectPrompt("Введите", prompt, defaultText);
        if (answer.isEmpty()) {
            step.Inspect([](QWidget& dialog) {
                QLineEdit* edit = dialog.findChild<QLineEdit*>();
                ASSERT_NE(edit, nullptr);
                QTest::keyClick(edit, Qt::Key_Backspace);
            });
        }
        step.Type(answer).Confirm();
    }

    void ExpectErrorBox(ModalDriver& driver, const QString& text) {
        driver.ExpectMessageBox(AppTitle(), text, QMessageBox::Critical).Accept();
    }

    void ClickStart(ModalDriver& driver) {
        driver.Run([this] { StartButton()->click(); });
    }
};

} // namespace trevian::testing
