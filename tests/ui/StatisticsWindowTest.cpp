/*
 * Checks the window that tabulates the trend statistics of past runs, mostly by driving the real
 * main window through scripted prompts and then reading the table back. Expected rows are written
 * once with "." as the decimal separator, and the fixture turns them into the form of the current
 * locale before each test. The history feeds the table: a run that reached its trend gives a row,
 * and the newest such row becomes the selected one. The same rows are then followed to the
 * clipboard as text and HTML, to LibreOffice, to the accessibility interface and to the laid-out
 * cells. One test builds the window on a history of its own, because it has to clear it.
 */
#include "tests/ui/MainWindowFixture.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QToolTip>
#include <QFontInfo>
#include <QScopeGuard>
#include <QStyle>
#include <QHelpEvent>

#include "resultsout/RunHistory.h"
#include "ui/StatisticsTable.h"
#include "ui/StatisticsWindow.h"
#include "tests/support/QtTestFolder.h"

namespace trevian::testing {
namespace {

// The order here is the column order the other lists rely on: a row has 13 cells, the two
// forecasts stand at 10 and 11, and the conclusion is last. A column added or moved has to be
// carried into the row lists, the copied lists and their indexes.
const QStringList Headers = {
    "Период",
    "b",
    "95% ДИ для b",
    "p для b",
    "APC, %",
    "95% ДИ для APC",
    "p для APC",
    "p Манна–Кендалла",
    "Расчёт p Манна–Кендалла",
    "Наклон Сена",
    "Прогноз (95% ИП)",
    "Прогноз по APC (95% ИП)",
    "Вывод",
};
// With n distinct values all n! orders are equally likely without a trend, so a strictly rising or
// falling series has the two-sided p of 2/n!. That gives 2/24 = 0.08333 for four values, 2/120 =
// 0.01667 for five, 2/6 = 0.3333 for three and 2/2 = 1 for two.
const QString Exact = "точное распределение S";

// The figures are R 4.2's, rounded to four significant digits by hand:
//   y <- c(10, 12, 13, 15); x <- 1:4; f <- lm(y ~ x); confint(f); summary(f)
//   g <- lm(log(y) ~ x); 100 * (exp(coef(g)[2]) - 1); 100 * (exp(confint(g)[2, ]) - 1)
//   cor.test(x, y, method = "kendall", exact = TRUE)$p.value
//   median of the pairwise slopes (y[j] - y[i]) / (j - i)
//   predict(f, data.frame(x = 5:8), interval = "prediction")
//   exp(predict(g, data.frame(x = 5:8), interval = "prediction"))
const QStringList CFourYearRow = {
    "1999–2002",
    "1.6",
    "0.9915…2.208",
    "0.007722",
    "13.84",
    "7.541…20.51",
    "0.01026",
    "0.08333",
    Exact,
    "1.583",
    "2003: 16.5 (95% ИП 14.35…18.65); 2004: 18.1 (95% ИП 15.48…20.72); "
    "2005: 19.7 (95% ИП 16.57…22.83); 2006: 21.3 (95% ИП 17.62…24.98)",
    "2003: 17.1 (95% ИП 13.98…20.92); 2004: 19.47 (95% ИП 15.24…24.87); "
    "2005: 22.17 (95% ИП 16.53…29.71); 2006: 25.23 (95% ИП 17.89…35.59)",
    "Рост статистически значим: b = 1.6 (95% ДИ 0.99…2.2), p = 0.0077",
};
// The same for y <- c(100, 90, 85, 70, 60).
const QStringList CFallingRow = {
    "2001–2005",
    "-10",
    "-12.6…-7.402",
    "0.001172",
    "-11.95",
    "-15.77…-7.965",
    "0.002763",
    "0.01667",
    Exact,
    "-10",
    "2006: 51 (95% ИП 39.09…62.91); 2007: 41 (95% ИП 27.25…54.75); "
    "2008: 31 (95% ИП 15.19…46.81); 2009: 21 (95% ИП 2.997…39)",
    "2006: 54.39 (95% ИП 44.4…66.63); 2007: 47.89 (95% ИП 37.88…60.54); "
    "2008: 42.17 (95% ИП 32.21…55.2); 2009: 37.13 (95% ИП 27.32…50.46)",
    "Снижение статистически значимо: b = −10 (95% ДИ −13…−7.4), p = 0.0012",
};
// A fitted line uses up two parameters, so two values leave 2 − 2 = 0 degrees of freedom. The
// slope still exists, but its interval and p do not, and the cell gives this reason in place of a
// figure.
const QString NoDegreesOfFreedom = "— (по двум значениям не остаётся степеней свободы)";
// From 1 to 2 the slope is 1 and the yearly change is 100 * (2/1 − 1) = 100%. Mann-Kendall and
// Sen's slope need no residual variance, so they keep their figures beside the cells that hold a
// reason.
const QStringList CTwoYearRow = {
    "2001–2002",
    "1",
    NoDegreesOfFreedom,
    NoDegreesOfFreedom,
    "100",
    NoDegreesOfFreedom,
    NoDegreesOfFreedom,
    "1",
    Exact,
    "1",
    // The line through 1 and 2, and 1·2^(x − 1).
    "2003: 3 (интервала нет: по двум значениям не остаётся степеней свободы); "
    "2004: 4 (интервала нет: по двум значениям не остаётся степеней свободы); "
    "2005: 5 (интервала нет: по двум значениям не остаётся степеней свободы); "
    "2006: 6 (интервала нет: по двум значениям не остаётся степеней свободы)",
    "2003: 4 (интервала нет: по двум значениям не остаётся степеней свободы); "
    "2004: 8 (интервала нет: по двум значениям не остаётся степеней свободы); "
    "2005: 16 (интервала нет: по двум значениям не остаётся степеней свободы); "
    "2006: 32 (интервала нет: по двум значениям не остаётся степеней свободы)",
    "Значимость изменения оценить нельзя: по двум значениям не остаётся степеней свободы",
};
// The sign change ends the run in an error box after the trend; S = -3 of variance 11/3.
const QStringList CSignChangeRow = {
    "2001–2003",
    "-1",
    "— (значения лежат точно на прямой: разброса нет)",
    "— (значения лежат точно на прямой: разброса нет)",
    "— (есть нулевые или отрицательные значения)",
    "— (есть нулевые или отрицательные значения)",
    "— (есть нулевые или отрицательные значения)",
    "0.3333",
    Exact,
    "-1",
    "2004: -2 (интервала нет: значения лежат точно на прямой: разброса нет); "
    "2005: -3 (интервала нет: значения лежат точно на прямой: разброса нет); "
    "2006: -4 (интервала нет: значения лежат точно на прямой: разброса нет); "
    "2007: -5 (интервала нет: значения лежат точно на прямой: разброса нет)",
    "2004: — (есть нулевые или отрицательные значения); 2005: — (есть нулевые или "
    "отрицательные значения); 2006: — (есть нулевые или отрицательные значения); 2007: — (есть "
    "нулевые или отрицательные значения)",
    "Значения лежат точно на прямой (разброса нет): снижение на 1 в год",
};

// "Копировать" gives each interval end a column of its own.
const QStringList CopyHeaders = {
    "Период",
    "b",
    "95% ДИ для b, нижняя граница",
    "95% ДИ для b, верхняя граница",
    "p для b",
    "APC, %",
    "95% ДИ для APC, нижняя граница",
    "95% ДИ для APC, верхняя граница",
    "p для APC",
    "p Манна–Кендалла",
    "Расчёт p Манна–Кендалла",
    "Наклон Сена",
    "Прогноз (95% ИП)",
    "Прогноз по APC (95% ИП)",
    "Вывод",
};
// The copied row has 15 cells, as both intervals are split in two, so the forecasts move from 10
// and 11 to 12 and 13. Objects at namespace scope are initialised in the order they are defined,
// so the row indexed here must stay above this list. The 1.583 is the median of the six pairwise
// slopes 1, 1.5, 1.5, 1.667, 2 and 2, that is (1.5 + 1.667) / 2.
const QStringList CCopiedFourYearRow = {
    "1999–2002",      "1.6",            "0.9915",           "2.208",  "0.007722",
    "13.84",          "7.541",          "20.51",            "0.01026", "0.08333",
    Exact,            "1.583",          CFourYearRow[10],   CFourYearRow[11], CFourYearRow.back(),
};
const QStringList CCopiedFallingRow = {
    "2001–2005",      "-10",            "-12.6",            "-7.402", "0.001172",
    "-11.95",         "-15.77",         "-7.965",           "0.002763", "0.01667",
    Exact,            "-10",            CFallingRow[10],    CFallingRow[11], CFallingRow.back(),
};
// A missing interval has no ends to split, so its reason stands in both bound columns, and with
// the p column it appears three times in a row for b and again for APC.
const QStringList CCopiedTwoYearRow = {
    "2001–2002",        "1",
    NoDegreesOfFreedom, NoDegreesOfFreedom,
    NoDegreesOfFreedom, "100",
    NoDegreesOfFreedom, NoDegreesOfFreedom,
    NoDegreesOfFreedom, "1",
    Exact,              "1",
    CTwoYearRow[10],    CTwoYearRow[11],
    CTwoYearRow.back(),
};

// The cells of the HTML's data rows that carry a value, as "text=value", x:num and sdval alike.
std::vector<QStringList> HtmlValues(const QString& html) {
    // The lazy match stops at the nearest closing tag, so rows do not run together. A dot does not
    // match a line break here, so a table row spread over several lines would not be found.
    static const QRegularExpression row("<tr>(.*?)</tr>");
    // The pattern fixes the attributes and their order, so a change in how the HTML is written has
    // to be repeated here. Cells without the number attributes are passed over, which is how text
    // cells drop out.
    static const QRegularExpression cell(
        R"re(<td x:num="([^"]*)" sdval="([^"]*)" sdnum="1033;" align="right">([^<]*)</td>)re");
    std::vector<QStringList> rows;
    for (const QRegularExpressionMatch& r : row.globalMatch(html)) {
        QStringList values;
        for (const QRegularExpressionMatch& c : cell.globalMatch(r.captured(1))) {
            // The two attributes hold the same value for different spreadsheet readers, so a
            // difference between them is reported even though just the first goes into the result.
            EXPECT_EQ(c.captured(1), c.captured(2));
            values << c.captured(3) + "=" + c.captured(1);
        }
        // A row without numeric cells is kept as an empty list, so positions in the result still
        // match the table's rows, the header included.
        rows.push_back(values);
    }
    return rows;
}

// Works on its own copy and replaces each full stop, also those inside the forecasts and the
// sentence: "2003: 16.5" becomes "2003: 16,5". The "…" between interval ends is a single character
// of its own and stays as it is.
QStringList WithCommas(QStringList row) {
    for (QString& cell : row) {
        cell.replace(u'.', u',');
    }
    return row;
}

// Reads the display text from the model rather than from the painted view, so rows scrolled out of
// sight are included.
std::vector<QStringList> ShownRows(const QTableView& table) {
    const QAbstractItemModel& model = *table.model();
    std::vector<QStringList> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c) {
            row << model.index(r, c).data().toString();
        }
        rows.push_back(row);
    }
    return rows;
}

QStringList ShownHeaders(const QTableView& table) {
    QStringList headers;
    for (int c = 0; c < table.model()->columnCount(); ++c) {
        headers << table.model()->headerData(c, Qt::Horizontal).toString();
    }
    return headers;
}

// selectedRows() lists a row when all its columns are selected, and in no promised order. Sorting
// lets the tests compare against plain ascending lists.
std::vector<int> SelectedRows(const QTableView& table) {
    std::vector<int> rows;
    for (const QModelIndex& index : table.selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The HTML on the clipboard read back by Qt's rich-text reader: the cells of its first table.
std::vector<QStringList> HtmlTableCells(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    // Looks just at the frames directly under the document's root and returns the first that is a
    // table. QTextTable derives from QTextFrame, so the cast picks tables out from other frames.
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            std::vector<QStringList> cells;
            for (int r = 0; r < table->rows(); ++r) {
                QStringList row;
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    // Moving the cursor to the cell's last position while keeping the anchor at
                    // its first selects the whole content, so a cell of several words comes back
                    // complete.
                    QTextCursor cursor = cell.firstCursorPosition();
                    cursor.setPosition(cell.lastCursorPosition().position(),
                                       QTextCursor::KeepAnchor);
                    row << cursor.selectedText();
                }
                cells.push_back(row);
            }
            return cells;
        }
    }
    // The ASSERT macros need a function returning void, so the failure is recorded here without
    // leaving the test. The empty result then differs from the expected rows in the caller too.
    ADD_FAILURE() << "no table in " << html.toStdString();
    return {};
}

// Each row ends in a line break, the last one as well, so the clipboard text is expected to end in
// one.
QString TabSeparated(const std::vector<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) {
        text += row.join(u'\t') + u'\n';
    }
    return text;
}

class StatisticsWindowTest : public MainWindowTest {
protected:
    // The base class comes first because it prepares the main window for the test. The lists at
    // file scope keep their "." form, which the tests that set a locale themselves compare with
    // directly.
    void SetUp() override {
        MainWindowTest::SetUp();
        FourYearRow = Local(CFourYearRow);
        FallingRow = Local(CFallingRow);
        TwoYearRow = Local(CTwoYearRow);
        SignChangeRow = Local(CSignChangeRow);
        CopiedFourYearRow = Local(CCopiedFourYearRow);
        CopiedFallingRow = Local(CCopiedFallingRow);
        CopiedTwoYearRow = Local(CCopiedTwoYearRow);
    }

    // The rows as the window shows them in this run's locale.
    QStringList FourYearRow, FallingRow, TwoYearRow, SignChangeRow;
    QStringList CopiedFourYearRow, CopiedFallingRow, CopiedTwoYearRow;

    QPushButton* StatisticsButton() const { return Find<QPushButton>("StatisticsButton"); }

    // Pending events are handled after the click, so that the window has been shown and laid out
    // before a test looks at it. Later calls reach the same window again.
    StatisticsWindow* Open() {
        StatisticsButton()->click();
        QCoreApplication::processEvents();
        return Form1->Statistics();
    }

    // The prompts are scripted before the click, because they come up while the run that the click
    // starts is still in progress.
    void Run(const QString& first, const QString& last, const QStringList& values) {
        ModalDriver driver;
        ExpectRun(driver, first, last, values);
        ClickStart(driver);
    }

    // Four runs, one of them ended by a bad entry before its trend.
    void RunFour() {
        // Leaves three rows: 1999–2002 at 0, 2001–2002 at 1 and 2001–2005 at 2, the last one
        // selected. The run for 2001–2003 stops at "x", so its third value is not asked for and it
        // gets no row.
        Run("1999", "2002", {"10", "12", "13", "15"});
        ModalDriver driver;
        ExpectRun(driver, "2001", "2003", {"1", "x"});
        ExpectErrorBox(driver, "'x' is not a valid floating point value.");
        ClickStart(driver);
        Run("2001", "2002", {"1", "2"});
        Run("2001", "2005", {"100", "90", "85", "70", "60"});
    }
};

TEST_F(StatisticsWindowTest, TheButtonMakesTheWindowOnFirstPressAndShowsTheSameOneAfter) {
    // Nothing of the window exists before it is asked for.
    EXPECT_EQ(Form1->Statistics(), nullptr);
    // The accessor alone could return null while a window already existed, so the application's
    // top-level widgets are searched as well.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<StatisticsWindow*>(window), nullptr);
    }

    StatisticsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), "Статистика");
    EXPECT_EQ(ShownHeaders(*window->Table()), Headers);
    EXPECT_EQ(window->Table()->model()->rowCount(), 0);

    window->close();
    EXPECT_FALSE(window->isVisible());
    // Closing hides the window without destroying it, so the second press must give back the same
    // object, still attached to the history.
    EXPECT_EQ(Open(), window);
    EXPECT_TRUE(window->isVisible());
    // The main window stays usable while it is open.
    Run("1999", "2002", {"10", "12", "13", "15"});
    EXPECT_EQ(ShownRows(*window->Table()), std::vector<QStringList>{Local(FourYearRow)});
}

TEST_F(StatisticsWindowTest, EachRunWithATrendHasItsRowAndTheNewestIsSelected) {
    RunFour();
    ModalDriver driver;
    // The values pass through zero to a negative number, so the straight line can be fitted but
    // the logarithms cannot. The trend is recorded before the run ends in its error box, which is
    // why this run still earns a row.
    ExpectRun(driver, "2001", "2003", {"1", "0", "-1"});
    driver.ExpectMessageBox(ExecutableName(), "pow: DOMAIN error", QMessageBox::Critical).Accept();
    ExpectErrorBox(driver, "Invalid floating point operation.");
    ClickStart(driver);
    // The history counts the run ended by "x" too, so it holds five runs while the table below has
    // four rows.
    ASSERT_EQ(Form1->History().Runs().size(), 5u);

    // The window is opened for the first time here, so its rows come from a history that is
    // already filled, and the newest row, 3, must be selected without a new run arriving.
    const QTableView& table = *Open()->Table();
    const std::vector<QStringList> expected = {Local(FourYearRow), Local(TwoYearRow),
                                               Local(FallingRow), Local(SignChangeRow)};
    EXPECT_EQ(ShownRows(table), expected);
    EXPECT_EQ(SelectedRows(table), std::vector<int>{3});
    EXPECT_EQ(table.currentIndex().row(), 3);
}

TEST_F(StatisticsWindowTest, TheOpenWindowFollowsTheHistoryAsItGrows) {
    const QTableView& table = *Open()->Table();
    Run("1999", "2002", {"10", "12", "13", "15"});
    EXPECT_EQ(ShownRows(table), std::vector<QStringList>{Local(FourYearRow)});
    EXPECT_EQ(SelectedRows(table), std::vector<int>{0});

    // A run without a trend adds no row and keeps the selection where the user put it.
    Run("2001", "2002", {"1", "2"});
    QTableView& editable = *Form1->Statistics()->Table();
    // The second run has left row 1 selected. Moving the selection to row 0 makes a wrong jump to
    // the newest row visible after the failed run. The second reference is needed because
    // selectRow() cannot be called through the const one.
    editable.selectRow(0);
    ModalDriver driver;
    ExpectRun(driver, "2001", "2003", {"x"});
    ExpectErrorBox(driver, "'x' is not a valid floating point value.");
    ClickStart(driver);
    EXPECT_EQ(ShownRows(table).size(), 2u);
    EXPECT_EQ(SelectedRows(table), std::vector<int>{0});

    Run("2001", "2005", {"100", "90", "85", "70", "60"});
    EXPECT_EQ(ShownRows(table),
              (std::vector<QStringList>{Local(FourYearRow), Local(TwoYearRow), Local(FallingRow)}));
    // A run that does reach its trend takes the selection away from the user's row and puts it on
    // its own, here row 2.
    EXPECT_EQ(SelectedRows(table), std::vector<int>{2});
}

// The window on its own history, which this test may clear.
TEST(StatisticsWindowOnItsOwnTest, AClearedHistoryEmptiesTheTableAndNewRunsFillItAgain) {
    // Locals are destroyed in reverse order, so the history is declared first in order to outlive
    // the window that was built on it.
    RunHistory history;
    StatisticsWindow window(history, DecimalSeparator());
    window.show();
    const auto add = [&history](std::int32_t first, std::vector<float> values) {
        // The record is filled between Begin() and Finish(), and the table is expected to show it
        // after Finish(). The last year follows from the count: 1999 with four values gives 1999 +
        // 4 − 1 = 2002.
        RunRecord& record = history.Begin();
        record.firstYear = first;
        record.lastYear = first + static_cast<std::int32_t>(values.size()) - 1;
        // The statistics and the year count both read the values, so they must come before the
        // move in the next line, which hands the vector's contents over to the record.
        record.statistics = ComputeTrendStatistics(values);
        record.values = std::move(values);
        history.Finish();
    };
    add(1999, {10, 12, 13, 15});
    add(2001, {1, 2});
    EXPECT_EQ(ShownRows(*window.Table()), (std::vector<QStringList>{CFourYearRow, CTwoYearRow}));

    history.Clear();
    EXPECT_TRUE(ShownRows(*window.Table()).empty());
    EXPECT_FALSE(window.Table()->selectionModel()->hasSelection());

    // After the clearing, row numbers start again at 0, so a remembered row or count from the old
    // history would show up in the text or the selection.
    add(2001, {1, 2});
    EXPECT_EQ(ShownRows(*window.Table()), std::vector<QStringList>{CTwoYearRow});
    EXPECT_EQ(SelectedRows(*window.Table()), std::vector<int>{0});
}

TEST_F(StatisticsWindowTest, CtrlCCopiesTheSelectedRowsAsTextAndAsAnHtmlTable) {
    RunFour();
    StatisticsWindow* window = Open();
    QTableView* table = window->Table();
    // A key press reaches an action's shortcut only when its window is active, so the test waits
    // for activation before it sends Ctrl+C.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    table->setFocus();
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::ClearAndSelect |
                                        QItemSelectionModel::Rows);
    // Selecting without clearing adds row 2 to row 0. Row 1 is left out between them, so copying
    // the whole span instead of the selected rows would fail the comparison.
    table->selectionModel()->select(table->model()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Empties the clipboard so that text left by an earlier copy cannot satisfy the checks below.
    QGuiApplication::clipboard()->clear();

    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);

    const std::vector<QStringList> expected = {CopyHeaders, CopiedFourYearRow, CopiedFallingRow};
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), TabSeparated(expected));
    ASSERT_TRUE(copied->hasHtml());
    EXPECT_EQ(HtmlTableCells(copied->html()), expected);
}

TEST_F(StatisticsWindowTest, TheContextMenuCopiesEveryRowWhenNoneIsSelected) {
    RunFour();
    QTableView* table = Open()->Table();
    // Under this policy Qt builds the context menu from the widget's own actions, so checking that
    // list checks the menu, and triggering an action stands for choosing its entry.
    EXPECT_EQ(table->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction*> actions = table->actions();
    ASSERT_EQ(actions.size(), 2);
    QAction* copy = actions[0];
    QAction* selectAll = actions[1];
    EXPECT_EQ(copy->text(), "Копировать");
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(selectAll->text(), "Выделить всё");
    EXPECT_EQ(selectAll->shortcut(), QKeySequence(QKeySequence::SelectAll));
    selectAll->trigger();
    EXPECT_EQ(SelectedRows(*table), (std::vector<int>{0, 1, 2}));

    // With no row selected the copy falls back to the whole table, so the middle row, missing from
    // the Ctrl+C test, is expected here along with its reasons.
    table->clearSelection();
    copy->trigger();
    const std::vector<QStringList> expected = {CopyHeaders, CopiedFourYearRow, CopiedTwoYearRow,
                                               CopiedFallingRow};
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), TabSeparated(expected));
    EXPECT_EQ(HtmlTableCells(copied->html()), expected);
}

// The figures go as numbers, the value each shows, so that a spreadsheet of either locale
// computes with them: -10,0 in a text cell would be -100 in an English one.
TEST_F(StatisticsWindowTest, CopiedFiguresAreNumbersInASpreadsheetOfEitherLocale) {
    Run("1999", "2002", {"10", "12", "13", "15"});
    Run("2001", "2002", {"1", "2"});
    Open();
    // The newest run's row is selected when it arrives, and a copy would then hold that row alone.
    // Clearing the selection brings both rows into the HTML.
    Form1->Statistics()->Table()->clearSelection();
    QGuiApplication::clipboard()->clear();
    Form1->Statistics()->Table()->actions()[0]->trigger();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const QString html = copied->html();
    // Each shown with the window's separator, its value with ".".
    const auto shown = [this](const QStringList& values) {
        QStringList cells;
        for (const QString& value : values) {
            cells << Local(value) + "=" + value;
        }
        return cells;
    };
    // The header row has no numeric cells and gives the empty list. Of the 15 copied cells in the
    // first run, the period, the method, the two forecasts and the conclusion are text, which
    // leaves ten figures. The second run keeps four: b, APC, the Mann-Kendall p and Sen's slope.
    EXPECT_EQ(HtmlValues(html),
              (std::vector<QStringList>{{},
                                        shown({"1.6", "0.9915", "2.208", "0.007722", "13.84",
                                               "7.541", "20.51", "0.01026", "0.08333", "1.583"}),
                                        shown({"1", "100", "1", "1"})}));
    // LibreOffice opens the HTML as it takes it from the clipboard, in an English and a Russian
    // profile: the figures are numbers, the period, the reasons and the sentence texts.
    TestFolder folder{"window"};
    QFile file(QtFile(folder, "copied.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html.toUtf8());
    // Closing writes out what is still buffered, so the separate process started below finds the
    // complete file.
    file.close();
    for (const char* language : {"1033", "1049"}) {
        SCOPED_TRACE(language);
        QProcess calc;
        calc.start("/usr/bin/python3", {LIBREOFFICE_READ_SCRIPT, file.fileName(), "--filter",
                                        QStringLiteral("HTML (StarCalc):") + language, "--types"});
        // Waits up to two minutes for the script, and gives up on the test if it does not finish
        // or could not be started.
        ASSERT_TRUE(calc.waitForFinished(120000));
        // Output that is not valid JSON becomes an empty object, so its rows are empty too and the
        // size check stops the test with the script's error output before any cell is indexed.
        const QJsonObject read = QJsonDocument::fromJson(calc.readAllStandardOutput()).object();
        const QJsonArray rows = read["rows"].toArray();
        const QJsonArray types = read["types"].toArray();
        ASSERT_EQ(rows.size(), 3) << calc.readAllStandardError().toStdString();
        QStringList first, firstTypes, second;
        // Row 0 is the header. The twelve columns from the period to Sen's slope are compared; the
        // forecasts and the conclusion after them are not. A JSON value that is not a string would
        // be read as an empty text here.
        for (int k = 0; k < 12; ++k) {
            first << rows[1].toArray()[k].toString();
            firstTypes << types[1].toArray()[k].toString();
            second << types[2].toArray()[k].toString();
        }
        EXPECT_EQ(first, (QStringList{"1999–2002", "1.6", "0.9915", "2.208", "0.007722", "13.84",
                                      "7.541", "20.51", "0.01026", "0.08333",
                                      "точное распределение S", "1.583"}));
        EXPECT_EQ(firstTypes, (QStringList{"string", "float", "float", "float", "float", "float",
                                           "float", "float", "float", "float", "string", "float"}));
        // The types show where the second run has reasons instead of figures: both bounds and the
        // p after b, and again after APC, are strings.
        EXPECT_EQ(second, (QStringList{"string", "float", "string", "string", "string", "float",
                                       "string", "string", "string", "float", "string", "float"}));
    }
}

TEST_F(StatisticsWindowTest, NumbersTakeTheMainWindowsSeparatorWhenItChanges) {
    Run("1999", "2002", {"10", "12", "13", "15"});
    const QTableView& table = *Open()->Table();
    // Changing the locale must rewrite rows that are already shown, without a new run. The
    // separator is asserted first, so a failure there is not mistaken for a table that did not
    // follow.
    Form1->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(Form1->Context().decimalSeparator, ".");
    EXPECT_EQ(ShownRows(table), std::vector<QStringList>{CFourYearRow});
    Form1->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_EQ(Form1->Context().decimalSeparator, ",");
    EXPECT_EQ(ShownRows(table), std::vector<QStringList>{WithCommas(CFourYearRow)});
    Run("2001", "2005", {"100", "90", "85", "70", "60"});
    EXPECT_EQ(ShownRows(table),
              (std::vector<QStringList>{WithCommas(CFourYearRow), WithCommas(CFallingRow)}));
    EXPECT_EQ(SelectedRows(table), std::vector<int>{1});
    // Without a locale of its own the window goes back to the inherited one, so the rows are
    // expected in the form of this run's environment again.
    Form1->unsetLocale();
    EXPECT_EQ(ShownRows(table), (std::vector<QStringList>{Local(CFourYearRow), Local(CFallingRow)}));
    Form1->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ShownRows(table), (std::vector<QStringList>{CFourYearRow, CFallingRow}));
}

TEST_F(StatisticsWindowTest, TheTableSpeaksItsNameHeadersAndCells) {
    RunFour();
    QTableView* table = Open()->Table();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    EXPECT_EQ(iface->text(QAccessible::Name), "Статистика тенденции");
    EXPECT_EQ(iface->text(QAccessible::Description),
              "Статистика тенденции каждого анализа: Ctrl+C копирует выделенные строки");
    QAccessibleTableInterface* cells = iface->tableInterface();
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->rowCount(), 3);
    ASSERT_EQ(cells->columnCount(), Headers.size());
    const std::vector<QStringList> expected = {Local(FourYearRow), Local(TwoYearRow),
                                               Local(FallingRow)};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < Headers.size(); ++c) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            QAccessibleInterface* cell = cells->cellAt(r, c);
            ASSERT_NE(cell, nullptr);
            // A cell's accessible name has to equal its displayed text, so a screen reader gets
            // the reasons and the full sentence and not just the figures.
            EXPECT_EQ(cell->text(QAccessible::Name), expected[r][c]);
        }
    }
    // The header cells are the table's children of that role. (A cell's columnHeaderCells()
    // would make new ones that Qt 6.4 never frees.)
    QStringList headers;
    for (int k = 0; k < iface->childCount(); ++k) {
        QAccessibleInterface* child = iface->child(k);
        // The child list mixes header cells with data cells and may hold null entries, so both the
        // pointer and the role are checked before the name is taken.
        if (child != nullptr && child->role() == QAccessible::ColumnHeader) {
            headers << child->text(QAccessible::Name);
        }
    }
    EXPECT_EQ(headers, Headers);
    EXPECT_EQ(cells->selectedRows(), QList<int>{2});
}

// The sentence is read whole in its cell, wrapped to the width the window leaves it, in a
// desktop's large text too, and the cell's tooltip has it.
TEST_F(StatisticsWindowTest, TheSentenceIsShownWholeAndAsItsCellsTooltip) {
    RunFour();
    const QFont font = QApplication::font();
    // The font belongs to the whole application, so the guard puts it back on every way out of the
    // test, or later tests would be laid out in the larger size.
    const auto restore = qScopeGuard([font] { QApplication::setFont(font); });
    QFont large = font;
    // QFontInfo gives the size in pixels even when the font was set in points, where QFont itself
    // reports −1. The integer arithmetic rounds down: 13 becomes 39 / 2 = 19.
    large.setPixelSize(QFontInfo(font).pixelSize() * 3 / 2);
    QApplication::setFont(large);
    StatisticsWindow* window = Open();
    QTableView* table = window->Table();
    const int sentence = static_cast<int>(Headers.size()) - 1;
    for (const int width : {960, 640}) {
        window->resize(width, window->height());
        QCoreApplication::processEvents();
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            SCOPED_TRACE("width " + std::to_string(width) + ", row " + std::to_string(row));
            const QModelIndex cell = table->model()->index(row, sentence);
            const QString text = cell.data().toString();
            const QRect rect = table->visualRect(cell);
            // Item views keep this focus margin plus one pixel free on both sides of a cell's
            // text, so the width left for wrapping is the cell's width less twice the margin.
            const int margin =
                table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
            const QRect needed = table->fontMetrics().boundingRect(
                rect.adjusted(margin, 0, -margin, 0), Qt::TextWordWrap, text);
            // Lines as the view lays them out: without the leading between them.
            const QFontMetrics metrics = table->fontMetrics();
            // Wrapped text of n lines measures n heights and n − 1 leadings, so adding one leading
            // makes it divide evenly by the line spacing. With height 15 and leading 2, three
            // lines measure 49, and (49 + 2) / 17 = 3; the cell then needs 3 * 15 = 45 pixels.
            const int lines = (needed.height() + metrics.leading()) / metrics.lineSpacing();
            EXPECT_LE(lines * metrics.height(), rect.height()) << text.toStdString();
            // A word too long to wrap would stretch the measured rectangle beyond the cell, which
            // the height check alone would not notice.
            EXPECT_LE(needed.width(), rect.width() - 2 * margin) << text.toStdString();
            // Nor does it take scrolling along the row to read.
            EXPECT_LE(rect.width(), table->viewport()->width());

            // The event is made by hand, so the test need not wait for the hover delay. It goes to
            // the viewport because that is the widget under the pointer, and its position is in
            // the viewport's coordinates.
            QHelpEvent hover(QEvent::ToolTip, rect.center(),
                             table->viewport()->mapToGlobal(rect.center()));
            QApplication::sendEvent(table->viewport(), &hover);
            EXPECT_EQ(QToolTip::text(), text);
            QToolTip::hideText();
        }
    }
}

TEST_F(StatisticsWindowTest, EscapeClosesTheWindow) {
    StatisticsWindow* window = Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The key is sent to the table rather than to the window, so Escape has to work while the
    // table is the widget that receives the typing.
    QTest::keyClick(window->Table(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
} // namespace trevian::testing
