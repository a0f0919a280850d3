// F1 in the data window and in the statistics window: a page of that window's own, which names
// its controls and every key it has, while the classic help stays the main window's.
#include "tests/ui/DataWindowFixture.h"

#include <QAction>
#include <QTextBrowser>

#include <functional>
#include <ostream>

#include "ui/HelpPage.h"
#include "ui/StatisticsTable.h"
#include "ui/StatisticsWindow.h"

namespace trevian::testing {
namespace {

struct HelpCase {
    const char* name;
    const char* title;
};

void PrintTo(const HelpCase& help, std::ostream* out) {
    *out << help.name;
}

const HelpCase HelpCases[] = {
    {"data_window", "Справка — Данные"},
    {"statistics_window", "Справка — Статистика"},
};

class HelpPageTest : public DataWindowTest, public ::testing::WithParamInterface<HelpCase> {
protected:
    bool ForData() const { return std::string(GetParam().name) == "data_window"; }

    // The window, shown and active, with the keyboard in its table.
    QWidget* OpenWindow() {
        QWidget* window = nullptr;
        if (ForData()) {
            ShowData();
            window = &Data();
        } else {
            Find<QPushButton>("StatisticsButton")->click();
            window = Form1->Statistics();
        }
        Activate(window);
        Keys()->setFocus();
        return window;
    }
    QWidget* Keys() const {
        return ForData() ? static_cast<QWidget*>(Table()) : Form1->Statistics()->Table();
    }
    HelpPage* Page() const { return ForData() ? Data().Help() : Form1->Statistics()->Help(); }

    // What the page must name: the window's controls, or its columns.
    QStringList Controls() const {
        if (!ForData()) {
            return StatisticsHeaders();
        }
        QStringList names{"Первый год", "Таблица", "Строка состояния"};
        for (const char* button : {"OpenButton", "SaveButton", "AnalyseButton"}) {
            names << DataButton(button)->text();
        }
        return names;
    }

    // Every key the window answers: its actions', and for the data window the main window's it
    // shares.
    QStringList KeyTexts(QWidget& window) const {
        QStringList keys;
        for (const QAction* action : window.findChildren<QAction*>()) {
            for (const QKeySequence& key : action->shortcuts()) {
                keys << key.toString(QKeySequence::PortableText);
            }
        }
        if (ForData()) {
            keys << "Ctrl+O"
                 << "Ctrl+R"
                 << "Ctrl+N"
                 << "Return"
                 << "F1";
        }
        keys.removeDuplicates();
        return keys;
    }
};

TEST_P(HelpPageTest, F1OpensThePageOfTheWindowMadeOnFirstUse) {
    QWidget* window = OpenWindow();
    EXPECT_EQ(Page(), nullptr);
    QTest::keyClick(Keys(), Qt::Key_F1);
    HelpPage* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->isWindow());
    EXPECT_EQ(page->windowTitle(), GetParam().title);
    // The classic help is not what opened.
    EXPECT_EQ(Form1->HelpWindow(), nullptr);
    auto* text = page->findChild<QTextBrowser*>("HelpText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());

    Activate(page);
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(page->isVisible());
    // Once made, the same page comes back.
    Activate(window);
    Keys()->setFocus();
    QTest::keyClick(Keys(), Qt::Key_F1);
    EXPECT_EQ(Page(), page);
    EXPECT_TRUE(page->isVisible());
}

TEST_P(HelpPageTest, ThePageNamesEveryControlAndKeyOfTheWindow) {
    QWidget* window = OpenWindow();
    QTest::keyClick(Keys(), Qt::Key_F1);
    ASSERT_NE(Page(), nullptr);
    const QString text = Page()->Text();
    for (const QString& control : Controls()) {
        EXPECT_TRUE(text.contains(control)) << control.toStdString();
    }
    for (QString key : KeyTexts(*window)) {
        key.replace("Return", "Enter");
        EXPECT_TRUE(text.contains(key)) << key.toStdString();
    }
}

// The data window's page names the limits the window refuses beyond, as its messages do.
TEST_F(DataWindowTest, TheDataWindowsPageNamesTheLimitsOfAFileAndOfTheTable) {
    ShowData();
    Activate(&Data());
    Table()->setFocus();
    QTest::keyClick(Table(), Qt::Key_F1);
    ASSERT_NE(Data().Help(), nullptr);
    const QString text = Data().Help()->Text().simplified();
    EXPECT_TRUE(text.contains("Файл — не больше 50 МБ, в таблице — не больше 1000 строк."))
        << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, HelpPageTest, ::testing::ValuesIn(HelpCases),
                         [](const ::testing::TestParamInfo<HelpCase>& info) {
                             return std::string(info.param.name);
                         });

// F1 reaches the data window's page even while a cell is being edited.
TEST_F(DataWindowTest, F1InACellBeingEditedOpensTheDataWindowsPage) {
    Fill(1999, {"10"});
    ShowData();
    Activate(&Data());
    Table()->setCurrentIndex(Model().index(0, 1));
    Table()->setFocus();
    QTest::keyClick(Table(), Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, Table());
    QTest::keyClick(editor, Qt::Key_F1);
    ASSERT_NE(Data().Help(), nullptr);
    EXPECT_TRUE(Data().Help()->isVisible());
    EXPECT_EQ(Form1->HelpWindow(), nullptr);
}

} // namespace
} // namespace trevian::testing
