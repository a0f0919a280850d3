/*
 * Drives RunAnalysis with scripted answers to its prompts and checks what it appends, in what
 * order, and what it leaves in the RunRecord. ScriptedSurroundings stands in for the window: it
 * feeds the answers and logs prompts, column lines and chart points. The first fixture covers
 * whole runs, refused entries, arithmetic failures and the limits of the period. The parameterised
 * suite then rebuilds the displayed lines from the record's figures and repeats each run with line
 * output turned off, expecting the same figures.
 */
#include "analysis/AnalysisRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <deque>
#include <map>
#include <ostream>
#include <string_view>
#include <string>
#include <vector>

#include "errors/Exceptions.h"
#include "analysis/NumberText.h"
#include "analysis/StatisticsText.h"
#include "tests/support/RunFailures.h"
#include "tests/support/ScriptedSurroundings.h"

namespace trevian {
namespace {

using Lines = std::vector<std::string>;
using Answers = std::deque<std::optional<std::string>>;

// The third string is the default the prompt offers; a cancelled prompt counts as that answer, so
// cancelling both year prompts gives the period 1999 to 2002.
const PromptRecord FirstYearPrompt{"Введите", "Введите с какого года производить анализ", "1999"};
const PromptRecord LastYearPrompt{"Введите", "Введите по какой года производить анализ", "2002"};
// The default for a value is its own year, so a cancelled value prompt enters, for example, 1999
// as the figure for 1999.
PromptRecord ValuePrompt(const std::string& year) {
    return {"Введите", "Введите заболеваемость за очередной год", year};
}

class AnalysisRunTest : public ::testing::Test {
protected:
    // The math error report goes into the same log as the appended lines.
    const RunContext context{DecimalSeparator("."), [this](const std::string& message) {
                                 // The context is built before any run has filled the optional, so
                                 // the callback looks at it only when called and writes to the
                                 // surroundings of the run in progress.
                                 if (surroundings) {
                                     surroundings->log.push_back("report:" + message);
                                 }
                             }};

    // Each call replaces the surroundings and clears the record, so nothing carries over from an
    // earlier run. The returned reference is to the fixture's own object: check it before the next
    // Run or RunToError, which puts other contents there.
    ScriptedSurroundings& Run(Answers answers) {
        surroundings.emplace(std::move(answers));
        record = {};
        RunAnalysis(*surroundings, context, record);
        return *surroundings;
    }

    // Runs to an error and returns its message; the run must fail.
    std::string RunToError(Answers answers) {
        // The surroundings and the record stay filled after the error, so a test can check what
        // the run had produced before it stopped.
        surroundings.emplace(std::move(answers));
        record = {};
        try {
            RunAnalysis(*surroundings, context, record);
        } catch (const Exception& error) {
            return error.Message();
        }
        ADD_FAILURE() << "the run ended without an error";
        return {};
    }

    std::optional<ScriptedSurroundings> surroundings;
    RunRecord record;
};

TEST_F(AnalysisRunTest, FourYearExampleAppendsEveryTargetInOrder) {
    const ScriptedSurroundings& s = Run({"1999", "2002", "10", "12", "13", "15"});
    EXPECT_EQ(s.prompts, (std::vector<PromptRecord>{FirstYearPrompt, LastYearPrompt,
                                                    ValuePrompt("1999"), ValuePrompt("2000"),
                                                    ValuePrompt("2001"), ValuePrompt("2002")}));
    EXPECT_EQ(s.Column(ResultTarget::Years), (Lines{"1999", "2000", "2001", "2002"}));
    EXPECT_EQ(s.Column(ResultTarget::Values), (Lines{"10", "12", "13", "15"}));
    EXPECT_EQ(s.Column(ResultTarget::Trend), (Lines{"10.1000003814697", "11.6999998092651",
                                                    "13.3000001907349", "14.8999996185303"}));
    // Deviation is the entered value minus the trend, hence 10 - 10.1 is negative for the first
    // year.
    EXPECT_EQ(s.Column(ResultTarget::Deviation),
              (Lines{"-0.100000381469727", "0.300000190734863", "-0.300000190734863",
                     "0.100000381469727"}));
    EXPECT_EQ(s.Column(ResultTarget::Equation), (Lines{"a=8.5", "b=1.60000002384186"}));
    EXPECT_EQ(s.Column(ResultTarget::Growth),
              (Lines{"1.13838255738922", "темп прироста =", "13.8382558822632"}));
    EXPECT_EQ(s.Column(ResultTarget::Conclusions),
              (Lines{"Заболеваемость имеет тенденцию к повышению", "тенденция резко выраженая"}));
    // Series 0 holds the entered values and series 1 the trend. The trend points are the exact
    // floats, while the column shows the same numbers cut to 15 significant digits.
    EXPECT_EQ(s.points[0],
              (std::vector<PointRecord>{{10, "1999"}, {12, "2000"}, {13, "2001"}, {15, "2002"}}));
    EXPECT_EQ(s.points[1], (std::vector<PointRecord>{{10.1000003814697265625, "1999"},
                                                     {11.69999980926513671875, "2000"},
                                                     {13.30000019073486328125, "2001"},
                                                     {14.8999996185302734375, "2002"}}));

    // All prompts first, then each year's row across the four columns and two series.
    const Lines firstRow = {"Years:1999",
                            "Values:10",
                            "Trend:10.1000003814697",
                            "Deviation:-0.100000381469727",
                            "ActualPoint:1999",
                            "TrendPoint:1999"};
    // Twelve entries are the six prompts and the six parts of the first year's row; the assertion
    // stops the test before the iterators below could pass the end of the log.
    ASSERT_GE(s.log.size(), 12u);
    EXPECT_TRUE(std::all_of(s.log.begin(), s.log.begin() + 6,
                            [](const std::string& e) { return e == "prompt"; }));
    EXPECT_EQ(Lines(s.log.begin() + 6, s.log.begin() + 12), firstRow);
    EXPECT_EQ(s.log.back(), "Conclusions:тенденция резко выраженая");
}

// A fit that comes out in whole numbers: the mean is 81 and the slope -100 / 10 = -10, so a = 81 +
// 30 = 111. The growth rate is (61 / 101)^(1/4) = 0.8816, a fall of 11.8 percent a year.
TEST_F(AnalysisRunTest, FiveYearExample) {
    const ScriptedSurroundings& s = Run({"1999", "2003", "100", "90", "85", "70", "60"});
    EXPECT_EQ(s.Column(ResultTarget::Years), (Lines{"1999", "2000", "2001", "2002", "2003"}));
    EXPECT_EQ(s.Column(ResultTarget::Trend), (Lines{"101", "91", "81", "71", "61"}));
    EXPECT_EQ(s.Column(ResultTarget::Deviation), (Lines{"-1", "-1", "4", "-1", "-1"}));
    EXPECT_EQ(s.Column(ResultTarget::Equation), (Lines{"a=111", "b=-10"}));
    EXPECT_EQ(s.Column(ResultTarget::Growth),
              (Lines{"0.881560485295969", "темп прироста =", "-11.8439512252808"}));
    EXPECT_EQ(s.Column(ResultTarget::Conclusions),
              (Lines{"Заболеваемость имеет тенденцию к снижению", "тенденция резко выраженая"}));
}

// The values lie exactly on a line, so the rate is (20 / 100)^(1/4) = 0.6687. The increment of
// -33.1 is far below zero, yet it gets the same grade as a steep rise, so the grade must go by its
// absolute size.
TEST_F(AnalysisRunTest, AFallingTrendIsGradedByTheSizeOfItsFall) {
    const ScriptedSurroundings& s = Run({"2000", "2004", "100", "80", "60", "40", "20"});
    EXPECT_EQ(s.Column(ResultTarget::Growth),
              (Lines{"0.668740304976422", "темп прироста =", "-33.1259689331055"}));
    EXPECT_EQ(s.Column(ResultTarget::Conclusions),
              (Lines{"Заболеваемость имеет тенденцию к снижению", "тенденция резко выраженая"}));
}

// The values equal their years, giving b = 1 and a = 1998 with no deviation. The trend rises by
// about 0.05 percent a year, small enough for the stable grade although the direction still reads
// as rising.
TEST_F(AnalysisRunTest, CancellingEveryPromptAnalysesTheDefaults) {
    const ScriptedSurroundings& s =
        Run({std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(s.UnusedAnswers(), 0u);
    EXPECT_EQ(s.Column(ResultTarget::Years), (Lines{"1999", "2000", "2001", "2002"}));
    EXPECT_EQ(s.Column(ResultTarget::Values), (Lines{"1999", "2000", "2001", "2002"}));
    EXPECT_EQ(s.Column(ResultTarget::Trend), (Lines{"1999", "2000", "2001", "2002"}));
    EXPECT_EQ(s.Column(ResultTarget::Deviation), (Lines{"0", "0", "0", "0"}));
    EXPECT_EQ(s.Column(ResultTarget::Equation), (Lines{"a=1998", "b=1"}));
    EXPECT_EQ(s.Column(ResultTarget::Conclusions),
              (Lines{"Заболеваемость имеет тенденцию к повышению", "тенденция стабильная"}));
}

Answers AnswersOf(const testing::RunFailure& failure) {
    return Answers(failure.answers.begin(), failure.answers.end());
}

// The run asks for nothing after the entry it refuses: one answer more would be left unused, one
// prompt more would find no answer.
TEST_F(AnalysisRunTest, EntryErrorsLeaveTheRunBeforeAnyOutput) {
    for (const testing::RunFailure& failure :
         testing::RunFailures(testing::FailureStage::BeforeOutput)) {
        SCOPED_TRACE(failure.name);
        Answers answers = AnswersOf(failure);
        // This spare answer is a valid value, so a run that wrongly carried on past the refused
        // entry would consume it and the count of unused answers would drop to 0.
        answers.push_back("13");
        EXPECT_EQ(RunToError(answers), failure.message);
        EXPECT_EQ(surroundings->prompts.size(), failure.answers.size());
        EXPECT_EQ(surroundings->UnusedAnswers(), 1u);
        EXPECT_TRUE(surroundings->NothingAppended());
    }
}

TEST_F(AnalysisRunTest, AValueEntryLosesTheLineBreakACopiedCellCarries) {
    // "\r\n" counts as one break and goes whole, as do a lone "\n" and a lone "\r". In "10\n\n"
    // only the last one goes, which is why the message below quotes the text with one break left.
    const ScriptedSurroundings& s = Run({"1999", "2002", "10\r\n", "12\n", "13\r", "15"});
    EXPECT_EQ(s.Column(ResultTarget::Values), (Lines{"10", "12", "13", "15"}));
    // Only one break goes, and only at the end; a year keeps the rule it always had.
    EXPECT_EQ(RunToError({"1999", "2002", "10\n\n"}), "'10\n' is not a valid floating point value");
    EXPECT_EQ(RunToError({"1999", "2002", "1\n0"}), "'1\n0' is not a valid floating point value");
    EXPECT_EQ(RunToError({"1999\r\n"}), "'1999\r\n' is not a valid integer value");
}

// With a first trend value of zero the growth ratio has no divisor, so these runs stop after the
// rows, points and both coefficients are out. Growth and conclusions must stay empty.
TEST_F(AnalysisRunTest, ZeroTrendAtTheFirstYearKeepsTheRowsAndCoefficients) {
    const std::vector<testing::RunFailure> failures =
        testing::RunFailures(testing::FailureStage::AfterCoefficients);
    // The exact count also keeps the loop from passing without checking anything if the list came
    // back empty.
    ASSERT_EQ(failures.size(), 2u);
    for (const testing::RunFailure& failure : failures) {
        SCOPED_TRACE(failure.name);
        EXPECT_EQ(RunToError(AnswersOf(failure)), failure.message);
        EXPECT_EQ(surroundings->Column(ResultTarget::Years), (Lines{"2001", "2002", "2003"}));
        EXPECT_EQ(surroundings->Column(ResultTarget::Deviation).size(), 3u);
        EXPECT_EQ(surroundings->points[0].size(), 3u);
        EXPECT_EQ(surroundings->points[1].size(), 3u);
        EXPECT_EQ(surroundings->Column(ResultTarget::Equation).size(), 2u);
        EXPECT_TRUE(surroundings->Column(ResultTarget::Growth).empty());
        EXPECT_TRUE(surroundings->Column(ResultTarget::Conclusions).empty());
    }
}

// The trend runs 1, 0, -1, so the rate is the square root of -1 / 1. pow reports a domain error
// and gives a NAN, which is still appended as growth; the run fails only afterwards, when that NAN
// has to be graded.
TEST_F(AnalysisRunTest, SignChangeReportsTheDomainErrorThenFailsTheVerdict) {
    EXPECT_EQ(RunToError({"2001", "2003", "1", "0", "-1"}), "Invalid floating point operation");
    const ScriptedSurroundings& s = *surroundings;
    EXPECT_EQ(s.Column(ResultTarget::Equation), (Lines{"a=2", "b=-1"}));
    EXPECT_EQ(s.Column(ResultTarget::Growth), (Lines{"NAN", "темп прироста =", "NAN"}));
    EXPECT_TRUE(s.Column(ResultTarget::Conclusions).empty());
    // The report comes after the coefficients and before the growth lines.
    const auto report = std::find(s.log.begin(), s.log.end(), "report:pow: DOMAIN error");
    // This must be an assertion, because the two lines below dereference the neighbours of the
    // iterator.
    ASSERT_NE(report, s.log.end());
    EXPECT_EQ(*(report - 1), "Equation:b=-1");
    EXPECT_EQ(*(report + 1), "Growth:NAN");
}

TEST_F(AnalysisRunTest, TheRecordKeepsWhatEachRunProducedAndHowItEnded) {
    Run({"1999", "2002", "10", "12", "13", "15"});
    EXPECT_EQ(record.firstYear, 1999);
    EXPECT_EQ(record.lastYear, 2002);
    EXPECT_EQ(record.values, (std::vector<float>{10, 12, 13, 15}));
    EXPECT_EQ(record.trend,
              (std::vector<float>{10.1000003814697265625f, 11.69999980926513671875f,
                                  13.30000019073486328125f, 14.8999996185302734375f}));
    std::vector<std::string> appended;
    // The record keeps only text lines, so prompts and the entries "ActualPoint:" and
    // "TrendPoint:" are dropped before comparing. No math error occurs with these answers, so no
    // "report:" entry needs filtering.
    for (const std::string& entry : surroundings->log) {
        if (entry != "prompt" && entry.find("Point:") == std::string::npos) {
            appended.push_back(entry);
        }
    }
    std::vector<std::string> recorded;
    for (const AppendedLine& line : record.lines) {
        recorded.push_back(TargetName(line.target) + ":" + line.text);
    }
    EXPECT_EQ(recorded, appended);
    EXPECT_TRUE(record.errors.empty());
    EXPECT_FALSE(record.failed);
    EXPECT_EQ(record.decimalSeparator, context.decimalSeparator);
    ASSERT_TRUE(record.statistics.has_value());
    EXPECT_EQ(record.statistics->count, 4);
    // The statistics work in double, so their slope is 1.6 to within 1e-12, while the classic b
    // shown for the same answers is 1.60000002384186.
    EXPECT_NEAR(*record.statistics->linear.b.value, 1.6, 1e-12);

    // The record lists the reported math error first and then the one that ended the run. The last
    // line is the growth increment, since the conclusions were never reached.
    RunToError({"2001", "2003", "1", "0", "-1"});
    EXPECT_EQ(record.values, (std::vector<float>{1, 0, -1}));
    EXPECT_EQ(record.errors,
              (std::vector<std::string>{"pow: DOMAIN error", "Invalid floating point operation"}));
    EXPECT_EQ(record.lines.back(), (AppendedLine{ResultTarget::Growth, "NAN"}));
    EXPECT_TRUE(record.failed);

    // A refused second value leaves the years and the first value in the record, but no trend,
    // statistics or lines: those come only after the last entry is read.
    RunToError({"1999", "2002", "10", "x1"});
    EXPECT_EQ(record.lastYear, 2002);
    EXPECT_EQ(record.values, (std::vector<float>{10}));
    EXPECT_TRUE(record.trend.empty());
    EXPECT_FALSE(record.statistics.has_value());
    EXPECT_TRUE(record.lines.empty());
    EXPECT_EQ(record.errors,
              (std::vector<std::string>{"'x1' is not a valid floating point value"}));

    // When even the first year is refused, firstYear stays empty rather than holding the default
    // 1999 or a zero.
    RunToError({"abc"});
    EXPECT_FALSE(record.firstYear.has_value());
    EXPECT_EQ(record.errors, (std::vector<std::string>{"'abc' is not a valid integer value"}));
}

// Single precision cannot hold the changes of these values: the classic line falls while the
// statistics, in double, rise; the sentence says why the two differ and the classic columns stay.
TEST_F(AnalysisRunTest, TheSentenceNotesAClassicSlopeOfTheOtherSign) {
    // The true slope is 8 / 5 = 1.6. The entries themselves are below 2^24 and fit a float
    // exactly, so the precision is lost in the arithmetic that follows, which turns the slope into
    // -1.6.
    const ScriptedSurroundings& s =
        Run({"2001", "2004", "10000001", "10000002", "10000003", "10000006"});
    EXPECT_NE(std::find(s.log.begin(), s.log.end(), "Equation:b=-1.60000002384186"), s.log.end());
    EXPECT_NE(std::find(s.log.begin(), s.log.end(),
                        "Conclusions:Заболеваемость имеет тенденцию к снижению"),
              s.log.end());
    ASSERT_TRUE(record.statistics);
    EXPECT_EQ(record.statistics->classicSlope, -1.6f);
    // The sentence takes its own separator, so it shows commas although the run used points. Its
    // negative number is written with U+2212, not the hyphen of the equation line.
    EXPECT_EQ(StatisticsSentence(*record.statistics, ","),
              "Рост статистически значим: b = 1,6 (95% ДИ 0,11…3,1), p = 0,044; классический "
              "b = \u22121,6 другого знака из-за одинарной точности");
}

TEST_F(AnalysisRunTest, WithoutStatisticsTheRunShowsTheSameAndLeavesThemOut) {
    const Answers answers{"1999", "2002", "10", "12", "13", "15"};
    Run(answers);
    const RunRecord withStatistics = record;
    ASSERT_TRUE(withStatistics.statistics.has_value());

    // The copied context still sends math errors to the fixture's log, not to bare's. The log
    // comparison below therefore needs answers that cause none.
    RunContext quiet = context;
    quiet.withStatistics = false;
    // A separate object, so that the fixture's surroundings keep the log of the first run for
    // comparison.
    ScriptedSurroundings bare(answers);
    RunRecord without;
    RunAnalysis(bare, quiet, without);
    EXPECT_FALSE(without.statistics.has_value());
    EXPECT_EQ(without.lines, withStatistics.lines);
    EXPECT_EQ(without.values, withStatistics.values);
    EXPECT_EQ(without.trend, withStatistics.trend);
    EXPECT_EQ(bare.log, surroundings->log);
}

// Two prompts and no output show that the length is checked as soon as both years are known.
TEST_F(AnalysisRunTest, PeriodsLongerThanThirtyYearsAreRefusedBeforeTheValues) {
    int periods = 0;
    for (const testing::RunFailure& failure : testing::RunFailures()) {
        if (failure.message != "Период анализа не может превышать 30 лет") {
            continue;
        }
        SCOPED_TRACE(failure.name);
        ++periods;
        ASSERT_EQ(failure.answers.size(), 2u);
        EXPECT_EQ(RunToError(AnswersOf(failure)), failure.message);
        EXPECT_EQ(surroundings->prompts.size(), 2u);
        EXPECT_TRUE(surroundings->NothingAppended());
    }
    // The cases are picked by their message, so this lower bound catches a changed message or a
    // shortened list, with which the loop would check nothing.
    EXPECT_GE(periods, 4);
}

// Counted with both ends, the period is -4294967294 years, which does not fit 32 bits; a count
// that wrapped there would come out as 2 and look like a valid period.
TEST_F(AnalysisRunTest, ExtremeReversedPeriodIsAnInvalidOperation) {
    EXPECT_EQ(RunToError({"2147483647", "-2147483648"}), "Invalid floating point operation");
    EXPECT_EQ(surroundings->prompts.size(), 2u);
    EXPECT_TRUE(surroundings->NothingAppended());
}

TEST_F(AnalysisRunTest, ThirtyYearsIsTheLongestPeriod) {
    Answers answers = {"1991", "2020"};
    for (int i = 1; i <= 30; ++i) {
        // The values 102, 104 to 160 lie on 100 + 2x for x = 1 to 30, so the fit is exact and all
        // thirty deviations print as "0". The 32 prompts are two years and thirty values.
        answers.push_back(FormatInt(100 + 2 * i));
    }
    const ScriptedSurroundings& s = Run(answers);
    EXPECT_EQ(s.prompts.size(), 32u);
    EXPECT_EQ(s.prompts.back(), ValuePrompt("2020"));
    EXPECT_EQ(s.Column(ResultTarget::Years).front(), "1991");
    EXPECT_EQ(s.Column(ResultTarget::Years).back(), "2020");
    EXPECT_EQ(s.Column(ResultTarget::Equation), (Lines{"a=100", "b=2"}));
    EXPECT_EQ(s.Column(ResultTarget::Deviation), Lines(30, "0"));
}

// The last year is the largest 32-bit integer, so the run has to finish on it without computing
// the year after, which would overflow.
TEST_F(AnalysisRunTest, YearsAtTheTopOfTheRange) {
    const ScriptedSurroundings& s = Run({"2147483646", "2147483647", "3", "5"});
    EXPECT_EQ(s.prompts.back(), ValuePrompt("2147483647"));
    EXPECT_EQ(s.Column(ResultTarget::Years), (Lines{"2147483646", "2147483647"}));
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores. The separator is used both in the typed answers and for the output.
struct FigureRun {
    std::string name;
    std::vector<std::string> answers;
    const char* separator;
};

// GoogleTest finds this overload through the argument's type and prints the script's name in place
// of the raw bytes of the struct.
void PrintTo(const FigureRun& run, std::ostream* out) {
    *out << run.name;
}

// The lines a reader of the record would show: every column made from the figures alone.
std::map<ResultTarget, Lines> LinesFromFigures(const RunRecord& record,
                                               std::string_view separator) {
    std::map<ResultTarget, Lines> columns;
    // The trend's length sets the rows, not that of the values: a run refused at its second value
    // has one value but no trend, and showed no rows. Columns are created only on first use, so
    // one the run never reached is missing from the map, as the comparison with the shown columns
    // expects.
    for (std::size_t i = 0; i < record.trend.size(); ++i) {
        columns[ResultTarget::Years].push_back(
            FormatInt(*record.firstYear + static_cast<std::int32_t>(i)));
        columns[ResultTarget::Values].push_back(FormatReal(record.values[i], separator));
        columns[ResultTarget::Trend].push_back(FormatReal(record.trend[i], separator));
        columns[ResultTarget::Deviation].push_back(FormatReal(record.deviation[i], separator));
    }
    if (record.a && record.b) {
        columns[ResultTarget::Equation] = {"a=" + record.a->Text(separator),
                                           "b=" + record.b->Text(separator)};
    }
    // The middle line is a fixed caption between the two figures. A NAN still counts as present
    // here, so the sign-change run yields its growth lines, while its missing verdict leaves out
    // the conclusions.
    if (record.growthRate && record.growthIncrement) {
        columns[ResultTarget::Growth] = {record.growthRate->Text(separator), "темп прироста =",
                                         record.growthIncrement->Text(separator)};
    }
    if (record.direction && record.intensity) {
        columns[ResultTarget::Conclusions] = {*record.direction, *record.intensity};
    }
    return columns;
}

// The same figure to the bit, so that a NAN of the run equals itself.
std::optional<std::uint64_t> Bits(const std::optional<RunFigure>& figure) {
    // Two absent figures compare equal, and an absent one differs from any present one, even from
    // zero.
    return figure ? std::optional(std::bit_cast<std::uint64_t>(figure->value)) : std::nullopt;
}

class RunFiguresTest : public ::testing::TestWithParam<FigureRun> {};

// Every reader takes the figures, never the lines: they must make the lines the window got, digit
// for digit, however far the run went, and a run that makes no lines must carry the same figures.
TEST_P(RunFiguresTest, TheFiguresMakeTheLinesTheWindowGot) {
    const FigureRun& param = GetParam();
    Answers answers(param.answers.begin(), param.answers.end());
    RunContext context;
    context.decimalSeparator = param.separator;
    // The callback is set to do nothing rather than left empty, because calling an empty
    // std::function throws std::bad_function_call.
    context.reportMathError = [](const std::string&) {};
    ScriptedSurroundings shown(answers);
    RunRecord record;
    const auto run = [](ScriptedSurroundings& surroundings, const RunContext& with,
                        RunRecord& into) {
        // Some scripts are meant to fail midway; what they produced up to that point is compared
        // all the same. Only the program's own Exception is swallowed, so any other kind still
        // fails the test.
        try {
            RunAnalysis(surroundings, with, into);
        } catch (const Exception&) {
        }
    };
    run(shown, context, record);
    EXPECT_EQ(LinesFromFigures(record, param.separator), shown.columns);
    if (record.growthIncrement) {
        // The shown value is the number a reader would get by parsing the displayed increment, not
        // the unrounded figure. An increment that is not finite has none.
        EXPECT_EQ(record.growthIncrement->ShownValue(),
                  std::isfinite(record.growthIncrement->value)
                      ? std::optional<double>(static_cast<double>(
                            ParseReal(shown.Column(ResultTarget::Growth).back(), param.separator)))
                      : std::nullopt);
    }

    // The second run differs only in withLines, so a mismatch below means that a figure depends on
    // the lines being produced.
    RunContext silent = context;
    silent.withLines = false;
    ScriptedSurroundings quiet(answers);
    RunRecord figures;
    run(quiet, silent, figures);
    EXPECT_TRUE(quiet.NothingAppended());
    EXPECT_TRUE(figures.lines.empty());
    EXPECT_EQ(figures.trend, record.trend);
    EXPECT_EQ(figures.deviation, record.deviation);
    EXPECT_EQ(Bits(figures.a), Bits(record.a));
    EXPECT_EQ(Bits(figures.b), Bits(record.b));
    EXPECT_EQ(Bits(figures.growthRate), Bits(record.growthRate));
    EXPECT_EQ(Bits(figures.growthIncrement), Bits(record.growthIncrement));
    EXPECT_EQ(figures.direction, record.direction);
    EXPECT_EQ(figures.intensity, record.intensity);
    EXPECT_EQ(figures.errors, record.errors);
}

std::vector<FigureRun> FigureRuns() {
    std::vector<FigureRun> runs;
    const std::pair<const char*, std::vector<std::string>> scripts[] = {
        {"rising", {"1999", "2002", "10", "12", "13", "15"}},
        {"falling_sharply", {"2001", "2004", "90.1", "60", "40", "12.3"}},
        {"sign_change_stops_at_the_growth", {"2001", "2003", "1", "0", "-1"}},
        {"bad_entry_before_the_trend", {"1999", "2002", "10", "x1"}},
        {"one_year_period", {"2000", "2000", "5"}},
        {"tiny_figures_in_exponent_form", {"2001", "2003", "1e-30", "2e-30", "4e-30"}},
    };
    for (const auto& [name, answers] : scripts) {
        for (const char* separator : {".", ","}) {
            // The answers are copied because the same script is typed again with the other
            // separator. "90.1" becomes "90,1" for the comma run, while years and "1e-30" have no
            // point to change.
            std::vector<std::string> typed = answers;
            for (std::string& answer : typed) {
                std::replace(answer.begin(), answer.end(), '.', separator[0]);
            }
            runs.push_back({std::string(name) + (separator[0] == ',' ? "_comma" : "_point"),
                            std::move(typed), separator});
        }
    }
    return runs;
}

// The generator supplies the readable names, such as "rising_comma", where GoogleTest would
// otherwise number the cases.
INSTANTIATE_TEST_SUITE_P(Runs, RunFiguresTest, ::testing::ValuesIn(FigureRuns()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace trevian
