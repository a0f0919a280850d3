#pragma once

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include "ui/DataWindow.h"
#include "tests/ui/MainWindowFixture.h"
#include "resultsout/RunHistory.h"
#include "datatable/SeriesFiles.h"
#include "datatable/KeptTable.h"
#include "datatable/SeriesTableModel.h"

namespace trevian::testing {

// The main window of a MainWindowTest with its data window, whose kept table lives in Qt's test
// data folder (never the user's), emptied before each test.
template <class Base> class DataWindowTestOf : public Base {
protected:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        RemoveKept();
        Base::SetUp();
    }

    void TearDown() override {
        Base::TearDown();
        RemoveKept();
    }

    static void RemoveKept() {
        QFile::remove(KeptTable::DefaultPath());
        for (const QString& aside : {QStringLiteral(".damaged"), QStringLiteral(".damaged-2")}) {
            QFile::remove(KeptTable::DefaultPath() + aside);
        }
    }

    // Closes the windows and opens them again, as a new start of the program would.
    void Restart() {
        Base::TearDown();
        Base::SetUp();
    }

    static DataWindow& Data() { return Form1->Data(); }
    static SeriesTableModel& Model() { return Form1->Data().Model(); }
    static QTableView* Table() { return Form1->Data().findChild<QTableView*>("DataTable"); }
    static QSpinBox* FirstYear() { return Form1->Data().findChild<QSpinBox*>("FirstYearEdit"); }
    static QPushButton* DataButton(const char* name) {
        return Form1->Data().findChild<QPushButton*>(name);
    }

    void ShowData() {
        this->template Find<QPushButton>("DataButton")->click();
        QCoreApplication::processEvents();
    }

    // The table as it is filled by hand: the first year, then each cell as typed.
    void Fill(int firstYear, const QStringList& values) {
        Model().Replace({firstYear, values}, QStringLiteral("test"));
    }

    // Clicks "Анализ" and handles the boxes the run must show.
    void Analyse(ModalDriver& driver) {
        driver.Run([] { DataButton("AnalyseButton")->click(); });
    }

    // Shortcuts belong to the active window, as on a desktop.
    static void Activate(QWidget* window) {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << window->windowTitle().toStdString();
    }

    // Types into the table's current cell, as a user does: F2 opens the editor, Enter closes it.
    static void TypeIntoCell(const QString& text) {
        QTest::keyClick(Table(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, Table());
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    static void PutOnClipboard(const QString& text) { QApplication::clipboard()->setText(text); }
};

using DataWindowTest = DataWindowTestOf<MainWindowTest>;

} // namespace trevian::testing

namespace trevian {
inline void PrintTo(const SeriesState& state, std::ostream* out) {
    *out << state.firstYear << ": " << ::testing::PrintToString(state.values);
}
} // namespace trevian

namespace trevian::testing {} // namespace trevian::testing
