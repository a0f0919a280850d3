/*
 * Checks what a run of the analysis writes into the seven columns, the two chart series and the
 * run history. Each test queues the answers to the prompts, and any error boxes, in the order in
 * which they must appear, then clicks the start button within the driver. The tests go from a good
 * run and two in a row, through cancelled prompts, to failures at different stages: bad entries
 * leave the columns alone, while later errors keep the rows already written. Expected texts are
 * written with "." and passed through Local where the window's separator may differ.
 */
#include "tests/ui/MainWindowFixture.h"

#include <QLocale>

#include "tests/support/RunFailures.h"
#include "resultsout/RunHistory.h"

namespace trevian::testing {
namespace {

const QStringList FourYearColumns[7] = {
    {"", "1999", "2000", "2001", "2002"},
    {"", "10", "12", "13", "15"},
    {"", "10.1000003814697", "11.6999998092651", "13.3000001907349", "14.8999996185303"},
    {"", "-0.100000381469727", "0.300000190734863", "-0.300000190734863", "0.100000381469727"},
    {"y=a+bx", "a=8.5", "b=1.60000002384186"},
    {"На последний", "год темп роста=", "1.13838255738922", "темп прироста =", "13.8382558822632"},
    {"", "Заболеваемость имеет тенденцию к повышению", "тенденция резко выраженая"},
};

TEST_F(MainWindowTest, FourYearRunFillsEveryColumnAndBothSeries) {
    ModalDriver driver;
    ExpectRun(driver, "1999", "2002", {"10", "12", "13", "15"});
    ClickStart(driver);

    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(Lines(k + 1), Local(FourYearColumns[k]));
    }
    const TLineSeries* actual = Chart()->Series(0);
    const TLineSeries* trend = Chart()->Series(1);
    ASSERT_EQ(actual->Count(), 4);
    ASSERT_EQ(trend->Count(), 4);
    const double actualValues[] = {10, 12, 13, 15};
    // The exact values of the nearest floats, so plain equality works; a trend worked out in
    // double would give 10.1 and fail.
    const double trendValues[] = {10.1000003814697265625, 11.69999980926513671875,
                                  13.30000019073486328125, 14.8999996185302734375};
    for (int i = 0; i < 4; ++i) {
        const QString year = QString::number(1999 + i);
        EXPECT_EQ(actual->XValue(i), 1999 + i);
        EXPECT_EQ(actual->YValue(i), actualValues[i]);
        EXPECT_EQ(actual->Label(i), year);
        EXPECT_EQ(actual->PointColour(i), QColor(Qt::red));
        EXPECT_EQ(trend->YValue(i), trendValues[i]);
        EXPECT_EQ(trend->Label(i), year);
        EXPECT_EQ(trend->PointColour(i), QColor(0, 128, 0));
    }
}

TEST_F(MainWindowTest, TwoRunsAccumulateInColumnsAndSeries) {
    ModalDriver driver;
    ExpectRun(driver, "1999", "2002", {"10", "12", "13", "15"});
    ClickStart(driver);
    ExpectRun(driver, "1999", "2003", {"100", "90", "85", "70", "60"});
    ClickStart(driver);

    // Just what the second run adds to columns 1, 3, 5, 6 and 7, without the captions, which are
    // not repeated. Here b = -10 and a = 81 + 10 * 3 = 111, so the trend falls from 101 to 61 and
    // the rate is the fourth root of 61 / 101, about 0.88.
    const QStringList secondRun[] = {
        {"1999", "2000", "2001", "2002", "2003"},
        {"101", "91", "81", "71", "61"},
        {"a=111", "b=-10"},
        {"0.881560485295969", "темп прироста =", "-11.8439512252808"},
        {"Заболеваемость имеет тенденцию к снижению", "тенденция резко выраженая"},
    };
    EXPECT_EQ(Lines(1), Local(FourYearColumns[0] + secondRun[0]));
    EXPECT_EQ(Lines(3), Local(FourYearColumns[2] + secondRun[1]));
    EXPECT_EQ(Lines(5), Local(FourYearColumns[4] + secondRun[2]));
    EXPECT_EQ(Lines(6), Local(FourYearColumns[5] + secondRun[3]));
    EXPECT_EQ(Lines(7), Local(FourYearColumns[6] + secondRun[4]));
    const TLineSeries* actual = Chart()->Series(0);
    ASSERT_EQ(actual->Count(), 9);
    // The second run starts again at its own first year, on a ribbon of its own.
    EXPECT_EQ(actual->XValue(3), 2002);
    // Points 0 to 3 belong to the first run and 4 to 8 to the second.
    EXPECT_EQ(actual->XValue(4), 1999);
    EXPECT_EQ(actual->YValue(4), 100);
    EXPECT_EQ(actual->Label(4), "1999");
    EXPECT_EQ(actual->Label(8), "2003");
    for (int s = 0; s < 2; ++s) {
        const TLineSeries* series = Chart()->Series(s);
        EXPECT_EQ(series->Count(), 9);
        for (const auto& stretch : series->Ribbon().Runs()) {
            // A stretch must lie wholly within one run. One from 2 to 5, say, fails both halves
            // and would draw a line from 2002 back to 1999.
            EXPECT_TRUE(stretch.last <= 3 || stretch.first >= 4)
                << "series " << s << " joins points " << stretch.first << " to " << stretch.last;
        }
    }
}

TEST_F(MainWindowTest, CancellingEveryPromptAnalysesTheDefaults) {
    ModalDriver driver;
    // Cancel, Escape and closing the dialog are three ways out, and each must leave the default in
    // force.
    driver.ExpectPrompt("Введите", "Введите с какого года производить анализ", "1999").Cancel();
    driver.ExpectPrompt("Введите", "Введите по какой года производить анализ", "2002")
        .PressEscape();
    for (int year = 1999; year <= 2002; ++year) {
        driver
            .ExpectPrompt("Введите", "Введите заболеваемость за очередной год",
                          QString::number(year))
            .Close();
    }
    ClickStart(driver);
    EXPECT_EQ(Lines(1), FourYearColumns[0]);
    // The default for each value is its year, so the values equal column 1 and the fit is exact:
    // 1998 + 1 * 1 = 1999.
    EXPECT_EQ(Lines(2), FourYearColumns[0]);
    EXPECT_EQ(Lines(5), (QStringList{"y=a+bx", "a=1998", "b=1"}));
}

// Each failure shows its box and leaves the window as the earlier run left it.
TEST_F(MainWindowTest, EntryErrorsShowTheErrorBoxAndKeepTheContent) {
    ModalDriver driver;
    ExpectRun(driver, "1999", "2002", {"10", "12", "13", "15"});
    ClickStart(driver);
    // Compared after each failure, so a row left by any of them is caught at that case.
    const auto before = AllLines();

    for (const RunFailure& failure : RunFailures(FailureStage::BeforeOutput, Separator())) {
        SCOPED_TRACE(failure.name);
        const QStringList defaults = {"1999", "2002"};
        QStringList answers;
        for (const std::string& answer : failure.answers) {
            answers << QString::fromStdString(answer);
        }
        // Queued one by one and not through ExpectRun, so that a case may stop at any prompt, the
        // two for the years included.
        for (int i = 0; i < answers.size(); ++i) {
            const QString prompt = i == 0 ? "Введите с какого года производить анализ"
                                   : i == 1 ? "Введите по какой года производить анализ"
                                            : "Введите заболеваемость за очередной год";
            // From the third answer on the default is the year being asked for: with 1999 as first
            // answer, index 3 gives 1999 + 3 - 2 = 2000.
            const QString defaultText =
                i < 2 ? defaults[i] : QString::number(answers[0].toInt() + i - 2);
            ExpectAnswer(driver, prompt, defaultText, answers[i]);
        }
        // The box ends the message with a full stop that the failure's own text does not have.
        ExpectErrorBox(driver, QString::fromStdString(failure.message) + ".");
        ClickStart(driver);
        EXPECT_EQ(AllLines(), before);
        EXPECT_EQ(Chart()->Series(0)->Count(), 4);
    }

    // The start button works again after an error.
    ExpectRun(driver, "2001", "2002", Local(QStringList{"12.3", "12.5"}));
    ClickStart(driver);
    // Skips the five lines of the first run, the empty one and four rows. Two points lie on their
    // line, so what remains is rounding: 9.5367431640625E-7 is 2^-20, one step of a float between
    // 8 and 16.
    EXPECT_EQ(Lines(4).mid(5), Local(QStringList{"9.5367431640625E-7", "0"}));
}

TEST_F(MainWindowTest, ZeroTrendAtTheFirstYearKeepsRowsAndCoefficients) {
    const std::vector<RunFailure> failures = RunFailures(FailureStage::AfterCoefficients);
    // The checks below count on three years from 2001, so the shared list of failures is held to
    // that shape first.
    ASSERT_EQ(failures.size(), 2u);
    for (const RunFailure& failure : failures) {
        SCOPED_TRACE(failure.name);
        ASSERT_EQ(failure.answers.size(), 5u);
        ASSERT_EQ(failure.answers[0], "2001");
        ASSERT_EQ(failure.answers[1], "2003");
        // Taken anew in each pass, because both cases run in the same window and their rows add
        // up.
        const auto before = AllLines();
        ModalDriver driver;
        QStringList values;
        // The first two answers are the years, which ExpectRun takes separately.
        for (std::size_t i = 2; i < failure.answers.size(); ++i) {
            values << QString::fromStdString(failure.answers[i]);
        }
        ExpectRun(driver, "2001", "2003", values);
        ExpectErrorBox(driver, QString::fromStdString(failure.message) + ".");
        ClickStart(driver);
        const QStringList years = {"2001", "2002", "2003"};
        EXPECT_EQ(Lines(1), before[0] + years);
        // Three rows and the two coefficients are written before the error strikes; columns 6 and
        // 7 come after it and stay as they were.
        EXPECT_EQ(Lines(4).size(), before[3].size() + 3);
        EXPECT_EQ(Lines(5).size(), before[4].size() + 2);
        EXPECT_EQ(Lines(6), before[5]);
        EXPECT_EQ(Lines(7), before[6]);
    }
}

TEST_F(MainWindowTest, SignChangeShowsTheDomainErrorThenTheInvalidOperation) {
    ModalDriver driver;
    // The trend is 1, 0, -1, so the last value over the first is -1, and its square root for the
    // growth rate has no real result.
    ExpectRun(driver, "2001", "2003", {"1", "0", "-1"});
    // The two boxes must come in this order and differ in title: the maths report carries the
    // executable's name, the error box the application's.
    driver.ExpectMessageBox(ExecutableName(), "pow: DOMAIN error", QMessageBox::Critical).Accept();
    ExpectErrorBox(driver, "Invalid floating point operation.");
    ClickStart(driver);
    EXPECT_EQ(Lines(5), (QStringList{"y=a+bx", "a=2", "b=-1"}));
    // Column 6 is already filled with NAN when the error stops the run, so column 7 gets no
    // conclusion.
    EXPECT_EQ(Lines(6),
              (QStringList{"На последний", "год темп роста=", "NAN", "темп прироста =", "NAN"}));
    EXPECT_EQ(Lines(7), QStringList{""});
}

TEST_F(MainWindowTest, CommaLocaleParsesAndShowsCommas) {
    Form1->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    ModalDriver driver;
    // With a comma as separator "12.5" is refused. The failed run writes no rows, so the column
    // below shows the second run alone.
    ExpectRun(driver, "2001", "2002", {"12,3", "12.5"});
    ExpectErrorBox(driver, "'12.5' is not a valid floating point value.");
    ClickStart(driver);
    ExpectRun(driver, "2001", "2002", {"12,3", "12,5"});
    ClickStart(driver);
    EXPECT_EQ(Lines(2), (QStringList{"", "12,3000001907349", "12,5"}));
}

TEST_F(MainWindowTest, TheHistoryKeepsEachRunAsComputedWhateverTheColumnsSay) {
    int announced = 0;
    QObject::connect(&Form1->History(), &RunHistory::changed, Form1, [&] { ++announced; });
    ModalDriver driver;
    ExpectRun(driver, "2001", "2002", Local(QStringList{"12.3", "12.5"}));
    ClickStart(driver);
    // Typing over a column must not reach the history, which keeps the computed values.
    Memo(2)->setPlainText("typed over");
    // The period has three years, but the run stops at "x", so no third value is queued.
    ExpectRun(driver, "2001", "2003", {"1", "x"});
    ExpectErrorBox(driver, "'x' is not a valid floating point value.");
    ClickStart(driver);

    const auto& runs = Form1->History().Runs();
    ASSERT_EQ(runs.size(), 2u);
    // The failed run is announced and kept as well.
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(runs[0].values, (std::vector<float>{12.3f, 12.5f}));
    EXPECT_EQ(runs[0].lines.at(1), (AppendedLine{ResultTarget::Values, Local("12.3000001907349").toStdString()}));
    EXPECT_TRUE(runs[0].errors.empty());
    EXPECT_EQ(runs[1].firstYear, 2001);
    // The value entered before the bad one is kept.
    EXPECT_EQ(runs[1].values, (std::vector<float>{1}));
    // Stored without the full stop that the box adds.
    EXPECT_EQ(runs[1].errors,
              (std::vector<std::string>{"'x' is not a valid floating point value"}));
}

} // namespace
} // namespace trevian::testing
