/*
 * Plays four scripted analyses through RunAnalysis and checks the results table built from their
 * records: as cells in memory, as tab-separated text, and as CSV, XLSX and HTML read back by a
 * Python script. History makes the records, BuildResultsTable turns them into titles, year rows
 * and items, and the Expected functions rebuild the closing items from the same records, so
 * wording and order are compared cell by cell. Literal figures for the four-year run check the
 * arithmetic as well. Many assertions address rows and items by position, so a new item in the
 * table shifts the indexes in several tests.
 */
#include "results/ResultsFiles.h"
#include "results/ResultsTable.h"
#include "results/ResultsText.h"
#include "analysis/StatisticsText.h"

#include "exchange/ExchangeErrors.h"
#include "tests/support/ScriptedSurroundings.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

namespace trevian::results {
namespace {

namespace fs = std::filesystem;
using Answers = std::deque<std::optional<std::string>>;
using Rows = std::vector<std::vector<std::string>>;

// The four-year example, a run that ends in a math error after its trend, one that stops at its
// second value, and one typed with a decimal comma.
std::deque<RunRecord> History() {
    // The order of the runs below is part of the tests' contract: index 0 is the complete
    // four-year run, 1 the math failure, 2 the bad input and 3 the run typed with a comma.
    std::deque<RunRecord> runs;
    const auto run = [&](std::string separator, Answers answers) {
        ScriptedSurroundings surroundings(std::move(answers));
        const RunContext context{DecimalSeparator(separator), [](const std::string&) {}};
        try {
            // The record is put in the deque before the analysis starts and is filled through a
            // reference, so a run that throws still leaves behind what it had produced. Taking a
            // returned record instead would lose the failed runs.
            RunAnalysis(surroundings, context, runs.emplace_back());
        } catch (const Exception&) {
        }
    };
    run(".", {"1999", "2002", "10", "12", "13", "15"});
    run(".", {"2001", "2003", "1", "0", "-1"});
    run(".", {"1999", "2002", "10", "x1"});
    run(",", {"2000", "2001", "1,5", "2,5"});
    return runs;
}

// Keeps the text as given and reads the value from a copy with a point for the comma, because
// strtod in the default C locale stops at a comma. "1,5" gives the text "1,5" with the value 1.5;
// without the copy the value would be 1.
ResultCell Number(const char* text) {
    std::string canonical(text);
    for (char& c : canonical) {
        c = c == ',' ? '.' : c;
    }
    return {text, std::strtod(canonical.c_str(), nullptr)};
}

// A cell without a value, for words and for figures such as "NAN" that must not count as numbers.
ResultCell Text(const char* text) {
    return {text, std::nullopt};
}

// The items a run showed in its columns, before the statistics of its trend.
std::vector<ResultItem> Classic(const RunTable& run) {
    return {run.items.begin(), run.items.begin() + static_cast<std::ptrdiff_t>(run.statisticsFrom)};
}

// The items of a run lie in one list, cut at two indexes: [0, statisticsFrom) as the run showed
// them, [statisticsFrom, forecastFrom) the statistics, and the rest the forecast. The cuts must
// satisfy statisticsFrom <= forecastFrom <= items.size(); equal cuts give an empty part.
std::vector<ResultItem> Statistics(const RunTable& run) {
    return {run.items.begin() + static_cast<std::ptrdiff_t>(run.statisticsFrom),
            run.items.begin() + static_cast<std::ptrdiff_t>(run.forecastFrom)};
}

// Runs to the end of the list, so anything appended after the forecast would be compared as
// forecast too.
std::vector<ResultItem> Forecasts(const RunTable& run) {
    return {run.items.begin() + static_cast<std::ptrdiff_t>(run.forecastFrom), run.items.end()};
}

// A figure's cell as the statistics window writes it: FigureText's text, and its value when it has
// one.
ResultCell FigureCell(const Figure& figure, const char* separator) {
    // The value is read back from the rounded text, not taken from the figure. A slope of
    // 1.60000002384186 written as "1,6" is therefore expected as 1.6, the number a reader of the
    // cell sees.
    const std::string text = FigureText(figure, separator);
    return figure.value ? Number(text.c_str()) : Text(text.c_str());
}

// An interval with both ends is two numbers; one without is the reason, as the window has it.
std::vector<ResultCell> IntervalCells(const Figure& lower, const Figure& upper,
                                      const char* separator) {
    if (!lower.value || !upper.value) {
        // One missing end is enough to drop both numbers. The end without a value supplies the
        // text; when both lack one, the lower end does.
        return {FigureCell(lower.value ? upper : lower, separator)};
    }
    return {FigureCell(lower, separator), FigureCell(upper, separator)};
}

// The order here is the order the table must have, and other tests rely on the positions: 1 and 5
// are the intervals, 2 and 6 the p-values of the two lines, 7 is S and 12 the conclusion, 13 items
// in all.
std::vector<ResultItem> ExpectedStatistics(const TrendStatistics& s, const char* separator) {
    return {
        {"b", {FigureCell(s.linear.b, separator)}},
        {"95% ДИ для b", IntervalCells(s.linear.bLower, s.linear.bUpper, separator)},
        {"p для b", {FigureCell(s.linear.p, separator)}},
        {"R²", {FigureCell(s.linear.rSquared, separator)}},
        {"APC, %", {FigureCell(s.logLinear.apc, separator)}},
        {"95% ДИ для APC", IntervalCells(s.logLinear.apcLower, s.logLinear.apcUpper, separator)},
        {"p для APC", {FigureCell(s.logLinear.p, separator)}},
        {"S Манна–Кендалла", {FigureCell(s.mannKendall.s, separator)}},
        {"Z Манна–Кендалла", {FigureCell(s.mannKendall.z, separator)}},
        {"p Манна–Кендалла", {FigureCell(s.mannKendall.p, separator)}},
        {"Расчёт p Манна–Кендалла",
         {Text(std::string(s.mannKendall.exact ? MannKendallExactText : MannKendallNormalText)
                   .c_str())}},
        {"Наклон Сена", {FigureCell(s.mannKendall.senSlope, separator)}},
        {"Вывод", {Text(StatisticsSentence(s, separator).c_str())}},
    };
}

// Each year after the period, from the line and then from the line of ln y: the value and the two
// ends of its interval, or the reason there are none.
std::vector<ResultItem> ExpectedForecast(const RunRecord& run, const char* separator) {
    // The run must have both its statistics and its last year, since both are dereferenced without
    // a check. Callers pass runs whose trend was computed.
    std::vector<ResultItem> items;
    // The order of the pairs is the order of the rows: the whole forecast of the straight line
    // comes first, then the whole forecast of the logarithmic one, not the two side by side for a
    // year.
    for (const auto& [label, forecast] :
         {std::pair{"Прогноз на ", &run.statistics->linear.forecast},
          std::pair{"Прогноз по APC на ", &run.statistics->logLinear.forecast}}) {
        for (std::size_t k = 0; k < forecast->size(); ++k) {
            const ForecastFigures& point = (*forecast)[k];
            // Forecast years count on from the last year of the period: with 2002 as the last
            // year, k = 0 is 2003 and k = 3 is 2006.
            ResultItem item{label + std::to_string(*run.lastYear + 1 + static_cast<int>(k)),
                            {FigureCell(point.value, separator)}};
            // A point with no value keeps its one cell, which already holds the reason, and gets
            // no interval.
            if (point.value.value) {
                for (const Figure* end : {&point.lower, &point.upper}) {
                    item.cells.push_back(FigureCell(*end, separator));
                    // When the lower end has no value, its reason follows the forecast value and
                    // the loop stops there, so the same reason is not written a second time for
                    // the upper end.
                    if (!end->value) {
                        item.cells.resize(2);
                        break;
                    }
                }
            }
            items.push_back(std::move(item));
        }
    }
    return items;
}

// The statistics and the forecast that close a run.
std::vector<ResultItem> ExpectedTail(const RunRecord& run, const char* separator) {
    // Dereferences the statistics, so it is for runs that have them; the test that walks the whole
    // history asks first.
    std::vector<ResultItem> items = ExpectedStatistics(*run.statistics, separator);
    for (ResultItem& item : ExpectedForecast(run, separator)) {
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of the type, which does
// not look inside an unnamed namespace. That is why the unnamed namespace is closed before the two
// overloads and opened again after them. A cell prints as "1,5"=1.5, so a failure shows whether
// the text or the value differs.
void PrintTo(const ResultCell& cell, std::ostream* out) {
    *out << '"' << cell.text << '"';
    if (cell.number) {
        *out << '=' << *cell.number;
    }
}

// Prints the label and then its cells, as in b: "1,6"=1.6, and has to stand after the overload for
// cells that it calls.
void PrintTo(const ResultItem& item, std::ostream* out) {
    *out << item.label << ':';
    for (const ResultCell& cell : item.cells) {
        *out << ' ';
        PrintTo(cell, out);
    }
}

namespace {

TEST(ResultsTable, EveryRunOfTheHistoryWithWhatItProducedAndHowItEnded) {
    const ResultsTable table = BuildResultsTable(History(), ".");
    // Fatal, because the lines below index the runs and would read past the end of a shorter
    // table.
    ASSERT_EQ(table.runs.size(), 4u);

    const RunTable& first = table.runs[0];
    EXPECT_EQ(first.title, "Анализ 1: 1999–2002");
    EXPECT_FALSE(first.failed);
    ASSERT_EQ(first.years.size(), 4u);
    // The line is 8.5 + 1.6x with x counted from 1, so 1999 gets 10.1 and 2002 gets 14.9. The
    // digits after that, 10.1000003814697, are those of 10.1 held in single precision, and the
    // last cell is the entered value minus the fitted one.
    EXPECT_EQ(first.years[0], (YearRow{Number("1999"), Number("10"), Number("10.1000003814697"),
                                       Number("-0.100000381469727")}));
    EXPECT_EQ(first.years[3], (YearRow{Number("2002"), Number("15"), Number("14.8999996185303"),
                                       Number("0.100000381469727")}));
    // The growth rate agrees with the fitted ends rather than the entered ones: the cube root of
    // 14.9 / 10.1 is 1.13838, while that of 15 / 10 would be 1.14471. The increase is the same
    // rate less one, in percent.
    EXPECT_EQ(Classic(first), (std::vector<ResultItem>{
                                  {"a", {Number("8.5")}},
                                  {"b", {Number("1.60000002384186")}},
                                  {"Темп роста", {Number("1.13838255738922")}},
                                  {"Темп прироста", {Number("13.8382558822632")}},
                                  {"Выводы",
                                   {Text("Заболеваемость имеет тенденцию к повышению"),
                                    Text("тенденция резко выраженая")}},
                              }));

    // Failed after its trend: the growth rate that is not a number stays a text, the math report
    // is shown as it is and the error that ended the run as its box shows it.
    const RunTable& second = table.runs[1];
    // The values 1, 0, -1 lie on a falling line whose ends are 1 and -1. Their ratio is -1, which
    // has no real square root, hence the domain error after the years were already computed.
    EXPECT_TRUE(second.failed);
    EXPECT_EQ(second.years.size(), 3u);
    EXPECT_TRUE(second.years[2][3].number.has_value());
    // Guards the three steps back from the cut made below, which would otherwise leave the list.
    ASSERT_GE(second.statisticsFrom, 3u);
    const auto last = second.items.begin() + static_cast<std::ptrdiff_t>(second.statisticsFrom);
    EXPECT_EQ(*(last - 3), (ResultItem{"Темп прироста", {Text("NAN")}}));
    EXPECT_EQ(*(last - 2), (ResultItem{"Ошибка", {Text("pow: DOMAIN error")}}));
    EXPECT_EQ(*(last - 1), (ResultItem{"Ошибка", {Text("Invalid floating point operation.")}}));

    // Stopped at its second value: the entered one, nothing computed, and the error.
    const RunTable& third = table.runs[2];
    EXPECT_EQ(third.title, "Анализ 3: 1999–2002");
    // The two empty cells are the fitted value and the difference, which a run stopped during
    // input does not have. The row for 2000 is absent altogether, as its value was refused.
    EXPECT_EQ(third.years, (std::vector<YearRow>{{Number("1999"), Number("10"), {}, {}}}));
    EXPECT_EQ(third.items, (std::vector<ResultItem>{
                               {"Ошибка", {Text("'x1' is not a valid floating point value.")}}}));
    // The error belongs to the items before the cut, so the statistics part of a stopped run is
    // empty.
    EXPECT_EQ(third.statisticsFrom, third.items.size());

    // Typed as "1,5" but shown with the point the table was built with. Two points lie exactly on
    // their line, so the fitted value equals the entered one and the difference is 0.
    EXPECT_EQ(table.runs[3].years[0],
              (YearRow{Number("2000"), Number("1.5"), Number("1.5"), Number("0")}));
}

// Every run whose trend was computed ends with its statistics, as the statistics window writes
// them; a run that stopped before its trend has none.
TEST(ResultsTable, RunsWithATrendEndWithTheStatisticsOfIt) {
    // One history serves both separators: the table is built with the separator of the moment,
    // whatever the run was typed with.
    const std::deque<RunRecord> history = History();
    for (const char* separator : {",", "."}) {
        SCOPED_TRACE(separator);
        const ResultsTable table = BuildResultsTable(history, separator);
        for (std::size_t k = 0; k < history.size(); ++k) {
            SCOPED_TRACE(k);
            const RunTable& run = table.runs[k];
            if (history[k].statistics) {
                EXPECT_EQ(Statistics(run), ExpectedStatistics(*history[k].statistics, separator));
                EXPECT_EQ(Forecasts(run), ExpectedForecast(history[k], separator));
            } else {
                EXPECT_EQ(Statistics(run), std::vector<ResultItem>{});
                EXPECT_EQ(Forecasts(run), std::vector<ResultItem>{});
            }
        }
        // Pins which runs have a trend. Without these two lines the loop would also pass if no run
        // had statistics, since both sides would then be empty.
        EXPECT_TRUE(history[0].statistics && history[1].statistics && history[3].statistics);
        EXPECT_FALSE(history[2].statistics);
    }

    // The four-year example as numbers, and the two-year run whose figures need more years.
    const ResultsTable table = BuildResultsTable(history, ",");
    const std::vector<ResultItem> good = Statistics(table.runs[0]);
    ASSERT_EQ(good.size(), 13u);
    // The squared differences add up to 0.2, which with two degrees of freedom gives a standard
    // error of 0.1414 for b. Times 4.303 that is 0.6085 on either side of 1.6.
    EXPECT_EQ(good[1], (ResultItem{"95% ДИ для b", {Number("0,9915"), Number("2,208")}}));
    EXPECT_EQ(good[3], (ResultItem{"R²", {Number("0,9846")}}));
    // The four values rise throughout, so the 4 * 3 / 2 = 6 pairs each add one to S.
    EXPECT_EQ(good[7], (ResultItem{"S Манна–Кендалла", {Number("6")}}));
    const std::vector<ResultItem> two = Statistics(table.runs[3]);
    ASSERT_EQ(two.size(), 13u);
    EXPECT_EQ(two[0], (ResultItem{"b", {Number("1")}}));
    // Two points fix a line and leave no degrees of freedom for its error, so the intervals and
    // p-values of both lines must be a single text cell with a reason. The slope at index 0 is
    // still a number.
    for (const std::size_t k : {1, 2, 5, 6}) {
        ASSERT_EQ(two[k].cells.size(), 1u) << two[k].label;
        EXPECT_FALSE(two[k].cells[0].number) << two[k].label;
        EXPECT_TRUE(two[k].cells[0].text.starts_with("— (")) << two[k].label;
    }
}

TEST(ResultsTable, PeriodsOfRunsThatStoppedEarly) {
    // A fresh record has neither year; filling them in input order walks through the three forms
    // of the period that a title can carry.
    RunRecord run;
    EXPECT_EQ(PeriodText(run), "период не задан");
    run.firstYear = 1999;
    EXPECT_EQ(PeriodText(run), "с 1999 г.");
    run.lastYear = 2002;
    EXPECT_EQ(PeriodText(run), "1999–2002");
}

TEST(ResultsTable, TextsTakeTheCurrentSeparatorAndKeepTheirValues) {
    const ResultsTable table = BuildResultsTable(History(), ",");
    // Number reads "10,1000003814697" and "10.1000003814697" as the same value, so changing the
    // separator may alter the text of a cell but not its number.
    EXPECT_EQ(table.runs[0].years[0][2], Number("10,1000003814697"));
    EXPECT_EQ(table.runs[0].items[1], (ResultItem{"b", {Number("1,60000002384186")}}));
    // A run typed with a comma, shown with the comma.
    EXPECT_EQ(table.runs[3].years[1][1], Number("2,5"));
    const ResultsTable dotted = BuildResultsTable(History(), ".");
    EXPECT_EQ(dotted.runs[3].years[1][1], Number("2.5"));
}

TEST(ResultsText, TabSeparatedARowALine) {
    // Only the first run goes into the table, which keeps the expected text to one block with no
    // gap or following title.
    const std::deque<RunRecord> history = History();
    const ResultsTable table =
        BuildResultsTable(std::deque(history.begin(), history.begin() + 1), ",");
    // Written out in full instead of built by ExpectedTail, so wording, rounding and order are
    // checked without the helper. The label b appears twice on purpose: first with the digits the
    // run showed, then rounded among the statistics. The exact p of S is 2 / 24 = 0.08333, as one
    // order of four values gives 6 and one gives -6. The first forecast is 8.5 + 1.6 * 5 = 16.5.
    EXPECT_EQ(TabSeparatedText(table),
              "Анализ 1: 1999–2002\n"
              "Год\tЗаболеваемость\tY=a+bxi\tdelta I=Yi-(a+bxi)\n"
              "1999\t10\t10,1000003814697\t-0,100000381469727\n"
              "2000\t12\t11,6999998092651\t0,300000190734863\n"
              "2001\t13\t13,3000001907349\t-0,300000190734863\n"
              "2002\t15\t14,8999996185303\t0,100000381469727\n"
              "a\t8,5\n"
              "b\t1,60000002384186\n"
              "Темп роста\t1,13838255738922\n"
              "Темп прироста\t13,8382558822632\n"
              "Выводы\tЗаболеваемость имеет тенденцию к повышению\tтенденция резко выраженая\n"
              "b\t1,6\n"
              "95% ДИ для b\t0,9915\t2,208\n"
              "p для b\t0,007722\n"
              "R²\t0,9846\n"
              "APC, %\t13,84\n"
              "95% ДИ для APC\t7,541\t20,51\n"
              "p для APC\t0,01026\n"
              "S Манна–Кендалла\t6\n"
              "Z Манна–Кендалла\t1,698\n"
              "p Манна–Кендалла\t0,08333\n"
              "Расчёт p Манна–Кендалла\tточное распределение S\n"
              "Наклон Сена\t1,583\n"
              "Вывод\tРост статистически значим: b = 1,6 (95% ДИ 0,99…2,2), p = 0,0077\n"
              // R 4.2: predict(lm(y ~ x), data.frame(x = 5:8), interval = "prediction"), and
              // exp() of the same for lm(log(y) ~ x).
              "Прогноз на 2003\t16,5\t14,35\t18,65\n"
              "Прогноз на 2004\t18,1\t15,48\t20,72\n"
              "Прогноз на 2005\t19,7\t16,57\t22,83\n"
              "Прогноз на 2006\t21,3\t17,62\t24,98\n"
              "Прогноз по APC на 2003\t17,1\t13,98\t20,92\n"
              "Прогноз по APC на 2004\t19,47\t15,24\t24,87\n"
              "Прогноз по APC на 2005\t22,17\t16,53\t29,71\n"
              "Прогноз по APC на 2006\t25,23\t17,89\t35,59\n");
}

// Each run on its own ends with its statistics a line each, or with its error when it stopped
// before its trend.
TEST(ResultsText, TabSeparatedStatisticsCloseEachRunThatHasThem) {
    const std::deque<RunRecord> history = History();
    for (std::size_t k = 0; k < history.size(); ++k) {
        SCOPED_TRACE(k);
        std::string expected;
        if (history[k].statistics) {
            // Joins the cells with tabs the way the text must have them, with a tab before each
            // cell and none after the last.
            for (const ResultItem& item : ExpectedTail(history[k], ",")) {
                expected += item.label;
                for (const ResultCell& cell : item.cells) {
                    expected += '\t' + cell.text;
                }
                expected += '\n';
            }
        } else {
            // The third run is the one in the history without statistics, so the message can be
            // literal.
            expected = "Ошибка\t'x1' is not a valid floating point value.\n";
        }
        // A table of one run makes the end of that run the end of the text, which is what
        // ends_with needs.
        const std::string text = TabSeparatedText(
            BuildResultsTable(std::deque(history.begin() + k, history.begin() + k + 1), ","));
        EXPECT_TRUE(text.ends_with(expected)) << text;
    }
}

// Runs the independent reader on a written file.
Rows ReadBack(const char* format, const fs::path& file) {
    // The single quotes keep a path with spaces as one argument for the shell. READ_BACK_SCRIPT
    // has to be a string literal, since it is joined to its neighbours when compiled.
    const std::string command = "/usr/bin/python3 '" READ_BACK_SCRIPT "' " + std::string(format) +
                                " '" + file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        // The buffer has no closing zero, so the count from fread decides how much is taken. The
        // loop ends when a read yields nothing.
        output.append(buffer.data(), n);
    }
    // Waits for the script to finish and takes its exit status; a reader that failed shows what it
    // had printed.
    EXPECT_EQ(::pclose(pipe), 0) << output;
    Rows rows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        auto& row = rows.emplace_back();
        std::size_t start = 0;
        // Fields are cut at the byte 0x1F, so commas, semicolons and tabs inside a cell do not
        // split it. The rest after the last cut is added below the loop, so a blank line becomes a
        // row with one empty field, and that is what the tests compare with Cells({""}).
        for (std::size_t end; (end = line.find('\x1f', start)) != std::string::npos;
             start = end + 1) {
            row.push_back(line.substr(start, end - start));
        }
        row.push_back(line.substr(start));
    }
    return rows;
}

// Each cell as the reader prints it: s:text, b:bold text, n:number as Python prints it.
std::vector<std::string> Cells(std::initializer_list<std::string> cells) {
    // The parentheses of the call keep the commas of the list within one argument of EXPECT_EQ; a
    // bare braced list would be split by the preprocessor.
    return cells;
}

// A number as Python prints a float.
std::string PythonRepr(double value) {
    std::array<char, 64> buffer;
    // Called without a format or precision, to_chars writes the shortest text that reads back as
    // the same double, as Python's repr does. 1999 comes out as "1999" and gets its ".0" below,
    // while 2.208 stays as it is.
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    std::string text(buffer.data(), end);
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// An item as the reader prints it: texts only, or numbers where the cell has one.
std::vector<std::string> ReadCells(const ResultItem& item, bool numbers) {
    // The label is text in both modes. CSV has no number type, so its cells are compared as texts;
    // XLSX passes true and gets "n:1.6" where CSV has "s:1,6".
    std::vector<std::string> cells{"s:" + item.label};
    for (const ResultCell& cell : item.cells) {
        cells.push_back(numbers && cell.number ? "n:" + PythonRepr(*cell.number)
                                               : "s:" + cell.text);
    }
    return cells;
}

// Keeps the order of the items, so a comparison with rows read from a file also checks their
// sequence.
Rows ReadRows(const std::vector<ResultItem>& items, bool numbers) {
    Rows rows;
    for (const ResultItem& item : items) {
        rows.push_back(ReadCells(item, numbers));
    }
    return rows;
}

// The rows of the run with this title after its column header, up to the gap before the next.
Rows RunRows(const Rows& rows, const std::string& title) {
    auto at = std::find(rows.begin(), rows.end(), std::vector<std::string>{title});
    EXPECT_GE(std::distance(at, rows.end()), std::ptrdiff_t{2}) << title;
    // Without this a title that is missing, or stands on the last row, would make the step of two
    // rows below leave the list.
    if (std::distance(at, rows.end()) < 2) {
        return {};
    }
    // A gap is a row with one empty cell, printed as an empty field or as "s:" depending on the
    // format. The last run has no gap after it and ends with the rows.
    const auto end = std::find_if(at + 2, rows.end(), [](const std::vector<std::string>& row) {
        return row.size() == 1 && (row[0].empty() || row[0] == "s:");
    });
    return {at + 2, end};
}

// GoogleTest makes a new fixture object for each test, so the tests do not share the folder object
// and the files of one do not count in the Others of the next.
class ResultsFile : public ::testing::Test {
protected:
    // What the folder holds besides the expected file.
    std::vector<std::string> Others(const fs::path& expected) const {
        // An empty result means that saving left no second file beside the target. Entries of
        // subfolders are not listed, as the iterator does not descend.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            if (entry.path() != expected) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    trevian::testing::TestFolder folder{"results"};
};

TEST_F(ResultsFile, CsvReadsBackWithTheSeparatorThatSuitsTheDecimalOne) {
    const std::deque<RunRecord> history = History();
    for (const char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        const fs::path file = folder.Path() / "результаты.csv";
        const DecimalSeparator decimal(std::string_view(&separator, 1));
        // The same separator goes to the table and to the writer: the first decides the texts of
        // the numbers, the second the delimiter, which must not be the decimal sign. A comma in
        // "10,1" therefore calls for a semicolon between the cells.
        SaveCsv(BuildResultsTable(history, decimal), file, decimal);
        const Rows rows = ReadBack("csv", file);
        ASSERT_GT(rows.size(), 14u);
        EXPECT_EQ(rows[0], Cells({"delimiter", separator == ',' ? "s:;" : "s:,"}));
        EXPECT_EQ(rows[1], Cells({"s:Анализ 1: 1999–2002"}));
        EXPECT_EQ(rows[2],
                  Cells({"s:Год", "s:Заболеваемость", "s:Y=a+bxi", "s:delta I=Yi-(a+bxi)"}));
        const std::string trend = separator == ',' ? "s:10,1000003814697" : "s:10.1000003814697";
        EXPECT_EQ(rows[3],
                  Cells({"s:1999", "s:10", trend,
                         separator == ',' ? "s:-0,100000381469727" : "s:-0.100000381469727"}));
        EXPECT_EQ(rows[11], Cells({"s:Выводы", "s:Заболеваемость имеет тенденцию к повышению",
                                   "s:тенденция резко выраженая"}));
        const std::string dot(1, separator);
        // The closing items start at row 12: the delimiter, the title and the header, then four
        // years and five items. With 13 statistics and 8 forecasts the gap is row 33 and the next
        // title row 34.
        const std::vector<ResultItem> first = ExpectedTail(history[0], dot.c_str());
        for (std::size_t k = 0; k < first.size(); ++k) {
            EXPECT_EQ(rows[12 + k], ReadCells(first[k], false)) << k;
        }
        EXPECT_EQ(rows[12 + first.size()], Cells({""}));
        EXPECT_EQ(rows[13 + first.size()], Cells({"s:Анализ 2: 2001–2003"}));
        // A stopped run's year row is padded with empty cells to the four columns of the header,
        // unlike in the XLSX file, where the row ends after the entered value.
        EXPECT_EQ(RunRows(rows, "s:Анализ 3: 1999–2002"),
                  (Rows{Cells({"s:1999", "s:10", "s:", "s:"}),
                        Cells({"s:Ошибка", "s:'x1' is not a valid floating point value."})}));
        const std::vector<ResultItem> two = ExpectedTail(history[3], dot.c_str());
        // Counted from the end, since the last run closes the file with no gap after it.
        EXPECT_EQ(Rows(rows.end() - std::ssize(two), rows.end()), ReadRows(two, false));
        EXPECT_TRUE(Others(file).empty());
    }
}

TEST_F(ResultsFile, XlsxKeepsNumbersAsNumbersWithABoldHeader) {
    const fs::path file = folder.Path() / "результаты.xlsx";
    SaveXlsx(BuildResultsTable(History(), ","), file);
    const Rows rows = ReadBack("xlsx", file);
    ASSERT_GT(rows.size(), 15u);
    EXPECT_EQ(rows[0], Cells({"sheet", "s:Результаты"}));
    // Wide enough for the longest text of each column.
    ASSERT_GE(rows[1].size(), 4u);
    // The reader prints the column widths before the table, which puts the title at row 2. The
    // first cell of the width row is passed over, and + 2 steps over the two-character prefix of a
    // number.
    for (std::size_t k = 1; k < rows[1].size(); ++k) {
        EXPECT_GE(std::strtod(rows[1][k].c_str() + 2, nullptr), 10.0) << k;
    }
    // The conclusion in the second column is 42 characters long.
    EXPECT_GE(std::strtod(rows[1][2].c_str() + 2, nullptr), 42.0); // the first conclusion
    EXPECT_EQ(rows[2], Cells({"b:Анализ 1: 1999–2002"}));
    EXPECT_EQ(rows[3], Cells({"b:Год", "b:Заболеваемость", "b:Y=a+bxi", "b:delta I=Yi-(a+bxi)"}));
    EXPECT_EQ(rows[4], Cells({"n:1999.0", "n:10.0", "n:10.1000003814697", "n:-0.100000381469727"}));
    EXPECT_EQ(rows[9], Cells({"s:b", "n:1.60000002384186"}));
    EXPECT_EQ(rows[10], Cells({"s:Темп роста", "n:1.13838255738922"}));
    const std::deque<RunRecord> history = History();
    const std::vector<ResultItem> first = ExpectedTail(history[0], ",");
    const auto count = std::ssize(first);
    // The reader's two leading rows, the title, the header, four years and five items come to 13,
    // one more than in the CSV reading.
    EXPECT_EQ(Rows(rows.begin() + 13, rows.begin() + 13 + count), ReadRows(first, true));
    EXPECT_EQ(rows[14], Cells({"s:95% ДИ для b", "n:0.9915", "n:2.208"}));
    EXPECT_EQ(rows[13 + first.size()], Cells({""}));
    EXPECT_EQ(rows[14 + first.size()], Cells({"b:Анализ 2: 2001–2003"}));
    EXPECT_EQ(RunRows(rows, "b:Анализ 3: 1999–2002"),
              (Rows{Cells({"n:1999.0", "n:10.0"}),
                    Cells({"s:Ошибка", "s:'x1' is not a valid floating point value."})}));
    const std::vector<ResultItem> two = ExpectedTail(history[3], ",");
    EXPECT_EQ(Rows(rows.end() - std::ssize(two), rows.end()), ReadRows(two, true));
    // The failed runs: a growth rate that is no number, and their errors as texts.
    const auto has = [&](const std::vector<std::string>& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    EXPECT_TRUE(has(Cells({"s:Темп роста", "s:NAN"})));
    EXPECT_TRUE(has(Cells({"s:Ошибка", "s:Invalid floating point operation."})));
    EXPECT_TRUE(has(Cells({"n:1999.0", "n:10.0"})));
    EXPECT_TRUE(Others(file).empty());
}

TEST_F(ResultsFile, HtmlTableCarriesTheTextsAndTheirValues) {
    const fs::path file = folder.Path() / "table.html";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the script opens it.
    std::ofstream(file) << HtmlTable(BuildResultsTable(History(), ","));
    const Rows rows = ReadBack("html", file);
    ASSERT_GT(rows.size(), 12u);
    EXPECT_EQ(rows[0], Cells({"b:Анализ 1: 1999–2002"}));
    EXPECT_EQ(rows[1], Cells({"b:Год", "b:Заболеваемость", "b:Y=a+bxi", "b:delta I=Yi-(a+bxi)"}));
    // A number is printed as its value, a bar and the shown text. The pair checks that the decimal
    // comma stays in the text while the value beside it is a plain number.
    EXPECT_EQ(rows[2], Cells({"n:1999.0|1999", "n:10.0|10", "n:10.1000003814697|10,1000003814697",
                              "n:-0.100000381469727|-0,100000381469727"}));
    EXPECT_EQ(rows[10], Cells({"s:Выводы", "s:Заболеваемость имеет тенденцию к повышению",
                               "s:тенденция резко выраженая"}));
    EXPECT_EQ(rows[11], Cells({"s:b", "n:1.6|1,6"}));
    EXPECT_EQ(rows[12], Cells({"s:95% ДИ для b", "n:0.9915|0,9915", "n:2.208|2,208"}));
    // Here the title is row 0, so the statistics begin at row 11. With 13 of them the conclusion
    // is row 23, the first forecast row 24 and the gap after 8 forecasts row 32.
    const std::size_t count = ExpectedStatistics(*History()[0].statistics, ",").size();
    EXPECT_EQ(rows[10 + count],
              Cells({"s:Вывод", "s:Рост статистически значим: b = 1,6 (95% ДИ 0,99…2,2), "
                                "p = 0,0077"}));
    EXPECT_EQ(rows[11 + count],
              Cells({"s:Прогноз на 2003", "n:16.5|16,5", "n:14.35|14,35", "n:18.65|18,65"}));
    EXPECT_EQ(rows[11 + count + ExpectedForecast(History()[0], ",").size()], Cells({"s:"}));
}

TEST_F(ResultsFile, AFailedWriteLeavesNothingBehindAndSaysWhyInRussian) {
    const ResultsTable table = BuildResultsTable(History(), ".");
    struct Case {
        fs::path target;
        const char* reason;
    };
    // A folder that bears the name of the target makes the second case fail at the place of the
    // file itself, while the first fails for want of the folder around it.
    fs::create_directory(folder.Path() / "папка.csv");
    const Case cases[] = {
        {folder.Path() / "нет" / "результаты.csv", "нет такой папки"},
        {folder.Path() / "папка.csv", "на этом месте папка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        for (const bool xlsx : {false, true}) {
            try {
                xlsx ? SaveXlsx(table, c.target) : SaveCsv(table, c.target, DecimalSeparator());
                // Reached when the save did not throw. An exception of another type is not caught
                // here, and GoogleTest reports it as a failure of the test.
                ADD_FAILURE() << "written";
            } catch (const exchange::EOutputError& error) {
                EXPECT_EQ(error.Message(),
                          "Не удалось записать файл «" + c.target.string() + "»: " + c.reason);
            }
        }
        // Checked after both formats and both cases. The folder made above is the one entry
        // allowed, so neither a partly written file nor a newly created "нет" may remain.
        EXPECT_EQ(Others(folder.Path() / "папка.csv"), std::vector<std::string>{});
    }
}

} // namespace
} // namespace trevian::results
