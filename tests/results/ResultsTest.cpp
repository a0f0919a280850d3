#include "ResultsFiles.h"
#include "ResultsTable.h"
#include "ResultsText.h"

#include "ExchangeErrors.h"
#include "ScriptedSurroundings.h"

#include <gtest/gtest.h>

#include <array>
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
    std::deque<RunRecord> runs;
    const auto run = [&](std::string separator, Answers answers) {
        ScriptedSurroundings surroundings(std::move(answers));
        const RunContext context{std::move(separator), [](const std::string&) {}};
        try {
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

ResultCell Number(const char* text) {
    std::string canonical(text);
    for (char& c : canonical) {
        c = c == ',' ? '.' : c;
    }
    return {text, std::strtod(canonical.c_str(), nullptr)};
}

ResultCell Text(const char* text) {
    return {text, std::nullopt};
}

} // namespace

void PrintTo(const ResultCell& cell, std::ostream* out) {
    *out << '"' << cell.text << '"';
    if (cell.number) {
        *out << '=' << *cell.number;
    }
}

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
    ASSERT_EQ(table.runs.size(), 4u);

    const RunTable& first = table.runs[0];
    EXPECT_EQ(first.title, "Анализ 1: 1999–2002");
    EXPECT_FALSE(first.failed);
    ASSERT_EQ(first.years.size(), 4u);
    EXPECT_EQ(first.years[0], (YearRow{Number("1999"), Number("10"), Number("10.1000003814697"),
                                       Number("-0.100000381469727")}));
    EXPECT_EQ(first.years[3], (YearRow{Number("2002"), Number("15"), Number("14.8999996185303"),
                                       Number("0.100000381469727")}));
    EXPECT_EQ(first.items, (std::vector<ResultItem>{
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
    EXPECT_TRUE(second.failed);
    EXPECT_EQ(second.years.size(), 3u);
    EXPECT_TRUE(second.years[2][3].number.has_value());
    ASSERT_GE(second.items.size(), 3u);
    const auto last = second.items.end();
    EXPECT_EQ(*(last - 3), (ResultItem{"Темп прироста", {Text("NAN")}}));
    EXPECT_EQ(*(last - 2), (ResultItem{"Ошибка", {Text("pow: DOMAIN error")}}));
    EXPECT_EQ(*(last - 1), (ResultItem{"Ошибка", {Text("Invalid floating point operation.")}}));

    // Stopped at its second value: the entered one, nothing computed, and the error.
    const RunTable& third = table.runs[2];
    EXPECT_EQ(third.title, "Анализ 3: 1999–2002");
    EXPECT_EQ(third.years, (std::vector<YearRow>{{Number("1999"), Number("10"), {}, {}}}));
    EXPECT_EQ(third.items, (std::vector<ResultItem>{
                               {"Ошибка", {Text("'x1' is not a valid floating point value.")}}}));

    EXPECT_EQ(table.runs[3].years[0],
              (YearRow{Number("2000"), Number("1.5"), Number("1.5"), Number("0")}));
}

TEST(ResultsTable, PeriodsOfRunsThatStoppedEarly) {
    RunRecord run;
    EXPECT_EQ(PeriodText(run), "период не задан");
    run.firstYear = 1999;
    EXPECT_EQ(PeriodText(run), "с 1999 г.");
    run.lastYear = 2002;
    EXPECT_EQ(PeriodText(run), "1999–2002");
}

TEST(ResultsTable, TextsTakeTheCurrentSeparatorAndKeepTheirValues) {
    const ResultsTable table = BuildResultsTable(History(), ",");
    EXPECT_EQ(table.runs[0].years[0][2], Number("10,1000003814697"));
    EXPECT_EQ(table.runs[0].items[1], (ResultItem{"b", {Number("1,60000002384186")}}));
    // A run typed with a comma, shown with the comma.
    EXPECT_EQ(table.runs[3].years[1][1], Number("2,5"));
    const ResultsTable dotted = BuildResultsTable(History(), ".");
    EXPECT_EQ(dotted.runs[3].years[1][1], Number("2.5"));
}

TEST(ResultsText, TabSeparatedARowALine) {
    const std::deque<RunRecord> history = History();
    const ResultsTable table =
        BuildResultsTable(std::deque(history.begin(), history.begin() + 1), ",");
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
              "Выводы\tЗаболеваемость имеет тенденцию к повышению\tтенденция резко выраженая\n");
}

// Runs the independent reader on a written file.
Rows ReadBack(const char* format, const fs::path& file) {
    const std::string command = "/usr/bin/python3 '" READ_BACK_SCRIPT "' " + std::string(format) +
                                " '" + file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), n);
    }
    EXPECT_EQ(::pclose(pipe), 0) << output;
    Rows rows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        auto& row = rows.emplace_back();
        std::size_t start = 0;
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
    return cells;
}

class ResultsFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("trevian-results-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // What the folder holds besides the expected file.
    std::vector<std::string> Others(const fs::path& expected) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path() != expected) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    fs::path folder;
};

TEST_F(ResultsFile, CsvReadsBackWithTheSeparatorThatSuitsTheDecimalOne) {
    const std::deque<RunRecord> history = History();
    for (const char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        const fs::path file = folder / "результаты.csv";
        SaveCsv(BuildResultsTable(history, std::string(1, separator)), file, separator);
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
        EXPECT_EQ(rows[12], Cells({""}));
        EXPECT_EQ(rows[13], Cells({"s:Анализ 2: 2001–2003"}));
        EXPECT_EQ(rows.back(), Cells({"s:Выводы", "s:Заболеваемость имеет тенденцию к повышению",
                                      "s:тенденция резко выраженая"}));
        EXPECT_TRUE(Others(file).empty());
    }
}

TEST_F(ResultsFile, XlsxKeepsNumbersAsNumbersWithABoldHeader) {
    const fs::path file = folder / "результаты.xlsx";
    SaveXlsx(BuildResultsTable(History(), ","), file);
    const Rows rows = ReadBack("xlsx", file);
    ASSERT_GT(rows.size(), 15u);
    EXPECT_EQ(rows[0], Cells({"sheet", "s:Результаты"}));
    // Wide enough for the longest text of each column.
    ASSERT_GE(rows[1].size(), 4u);
    for (std::size_t k = 1; k < rows[1].size(); ++k) {
        EXPECT_GE(std::strtod(rows[1][k].c_str() + 2, nullptr), 10.0) << k;
    }
    EXPECT_GE(std::strtod(rows[1][2].c_str() + 2, nullptr), 42.0); // the first conclusion
    EXPECT_EQ(rows[2], Cells({"b:Анализ 1: 1999–2002"}));
    EXPECT_EQ(rows[3], Cells({"b:Год", "b:Заболеваемость", "b:Y=a+bxi", "b:delta I=Yi-(a+bxi)"}));
    EXPECT_EQ(rows[4], Cells({"n:1999.0", "n:10.0", "n:10.1000003814697", "n:-0.100000381469727"}));
    EXPECT_EQ(rows[9], Cells({"s:b", "n:1.60000002384186"}));
    EXPECT_EQ(rows[10], Cells({"s:Темп роста", "n:1.13838255738922"}));
    EXPECT_EQ(rows[13], Cells({""}));
    EXPECT_EQ(rows[14], Cells({"b:Анализ 2: 2001–2003"}));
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
    const fs::path file = folder / "table.html";
    std::ofstream(file) << HtmlTable(BuildResultsTable(History(), ","));
    const Rows rows = ReadBack("html", file);
    ASSERT_GT(rows.size(), 12u);
    EXPECT_EQ(rows[0], Cells({"b:Анализ 1: 1999–2002"}));
    EXPECT_EQ(rows[1], Cells({"b:Год", "b:Заболеваемость", "b:Y=a+bxi", "b:delta I=Yi-(a+bxi)"}));
    EXPECT_EQ(rows[2], Cells({"n:1999.0|1999", "n:10.0|10", "n:10.1000003814697|10,1000003814697",
                              "n:-0.100000381469727|-0,100000381469727"}));
    EXPECT_EQ(rows[10], Cells({"s:Выводы", "s:Заболеваемость имеет тенденцию к повышению",
                               "s:тенденция резко выраженая"}));
    EXPECT_EQ(rows[11], Cells({"s:"}));
}

TEST_F(ResultsFile, AFailedWriteLeavesNothingBehindAndSaysWhyInRussian) {
    const ResultsTable table = BuildResultsTable(History(), ".");
    struct Case {
        fs::path target;
        const char* reason;
    };
    fs::create_directory(folder / "папка.csv");
    const Case cases[] = {
        {folder / "нет" / "результаты.csv", "нет такой папки"},
        {folder / "папка.csv", "на этом месте папка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        for (const bool xlsx : {false, true}) {
            try {
                xlsx ? SaveXlsx(table, c.target) : SaveCsv(table, c.target, '.');
                ADD_FAILURE() << "written";
            } catch (const exchange::EOutputError& error) {
                EXPECT_EQ(error.Message(),
                          "Не удалось записать файл «" + c.target.string() + "»: " + c.reason);
            }
        }
        EXPECT_EQ(Others(folder / "папка.csv"), std::vector<std::string>{});
    }
}

} // namespace
} // namespace trevian::results
