#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/batch/BatchTestSupport.h"
#include "exchange/SeriesTable.h"
#include "tests/support/TestFolder.h"

// The program as a user meets it: its exit statuses, its messages, standard input and output,
// and each output format read back by an independent reader.

namespace trevian::batch {
namespace {

using testing::ReadFile;
using testing::Result;
using testing::Shell;
using testing::WriteFile;

const std::string Program = TREVIAN_BATCH_PROGRAM;

class BatchCommandLineTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (folder_.Path() / name).string(); }
    std::string Run(const std::string& arguments) const { return Program + " " + arguments; }

    trevian::testing::TestFolder folder_{"batch-cli"};
};

const std::string TwoSeries = "region,year,value\nA,1999,10\nA,2000,12\nB,1999,100\nA,2001,13\n"
                              "A,2002,15\nB,2000,90\nB,2001,85\nB,2002,70\nB,2003,60\n";

TEST_F(BatchCommandLineTest, ReadsStandardInputAndWritesStandardOutput) {
    WriteFile(Path("in.csv"), TwoSeries);
    const Result result = Shell(Run("--no-statistics - < " + Path("in.csv") + " 2>&1"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "region,first_year,last_year,a,b,growth_rate,growth_increment,direction,intensity,"
              "error\n"
              "A,1999,2002,8.5,1.60000002384186,1.13838255738922,13.8382558822632,Заболеваемость "
              "имеет тенденцию к повышению,тенденция резко выраженая,\n"
              "B,1999,2003,111,-10,0.881560485295969,-11.8439512252808,Заболеваемость имеет "
              "тенденцию к снижению,тенденция резко выраженая,\n");
}

TEST_F(BatchCommandLineTest, FailingSeriesAreCountedAndExitOne) {
    WriteFile(Path("in.csv"), TwoSeries + "C,2000,1\nC,2001,x\n");
    const Result result = Shell(Run("-q " + Path("in.csv") + " -o " + Path("out.csv") + " 2>&1"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "trevian-batch: " + Path("in.csv") + ": рядов с ошибками: 1 из 3\n");
    EXPECT_NE(ReadFile(Path("out.csv"))
                  .find(Path("in.csv") + ":12:8: 'x' is not a valid floating "
                                         "point value."),
              std::string::npos);
}

// A wide table of a hundred thousand series, a column each: as many columns as the rows hold,
// with no count of columns refused, and each series its own column's figures.
TEST_F(BatchCommandLineTest, AWideTableOfAHundredThousandSeriesRuns) {
    constexpr int Series = 100000;
    std::string text = "Год";
    for (int s = 0; s < Series; ++s) {
        text += ";r" + std::to_string(s);
    }
    text += '\n';
    // Series s is s % 1000 + 10, + 11, + 12: a = s % 1000 + 9, b = 1, exactly.
    for (int year = 0; year < 3; ++year) {
        text += std::to_string(2001 + year);
        for (int s = 0; s < Series; ++s) {
            text += ";" + std::to_string(s % 1000 + 10 + year);
        }
        text += '\n';
    }
    WriteFile(Path("wide.csv"), text);
    const Result result = Shell(Run("-q --no-statistics -j 4 " + Path("wide.csv") + " -o " +
                                    Path("out.csv") + " 2>&1"));
    ASSERT_EQ(result.status, 0) << result.out;
    std::istringstream out(ReadFile(Path("out.csv")));
    std::string line;
    std::getline(out, line);
    EXPECT_EQ(line.substr(0, line.find(',', line.find(',') + 1)), "\xEF\xBB\xBFseries,first_year");
    int rows = 0;
    for (; std::getline(out, line); ++rows) {
        const std::string start = "r" + std::to_string(rows) + ",2001,2003," +
                                  std::to_string(rows % 1000 + 9) + ",1,";
        ASSERT_EQ(line.substr(0, start.size()), start) << "row " << rows;
    }
    EXPECT_EQ(rows, Series);
}

// A report's CSV as Calc saves it, with a title line above the header: read as the data window
// reads it, the title named on standard error as left out.
TEST_F(BatchCommandLineTest, ATitleLineAboveTheHeaderIsLeftOutAsInTheDataWindow) {
    const std::string titled = BATCH_DATA_DIR "/series-titled-libreoffice.csv";
    const Result plain = Shell(Run("-q " + std::string(BATCH_DATA_DIR "/series-libreoffice.csv")));
    ASSERT_EQ(plain.status, 0) << plain.out;
    const Result result = Shell(Run("-q " + titled + " 2>" + Path("messages.txt")));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, plain.out);
    EXPECT_EQ(ReadFile(Path("messages.txt")),
              "trevian-batch: " + titled +
                  ": строка 1 над заголовком: «Заболеваемость гриппом, Северный район», "
                  "пропущена\n");
    const trevian::exchange::SeriesTable window =
        trevian::exchange::SeriesFromText(ReadFile(titled));
    EXPECT_EQ(window.firstYear, 2001);
    EXPECT_EQ(window.values.size(), 4u);
}

// The year and value cells of a years table of one series without key columns.
std::vector<std::pair<int, float>> YearValues(const std::string& table) {
    std::vector<std::pair<int, float>> values;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const std::size_t value = line.find(',') + 1;
        values.emplace_back(std::stoi(line),
                            std::stof(line.substr(value, line.find(',', value) - value)));
    }
    return values;
}

struct ReportCase {
    const char* name;
    const char* file;
    // Lines as the batch counts them: the CSV's lines, a sheet's rows.
    int totalLine;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class ReportTest : public BatchCommandLineTest, public ::testing::WithParamInterface<ReportCase> {};

// A regional report as Calc saves it: a title, then Год | Число случаев | Среднегодовая
// численность населения | Заболеваемость на 100 тыс., the years, a total and the source under
// them. The batch takes the rate column by its header, as the data window does, ends the table
// at the last year and takes the same values; the lines under it are named as left out.
TEST_P(ReportTest, TheBatchTakesTheRateColumnAndTheYearsTheDataWindowTakes) {
    const ReportCase& c = GetParam();
    const trevian::exchange::SeriesTable window = trevian::exchange::SeriesFromText(
        ReadFile(UI_LIBREOFFICE_DATA_DIR "/report-ru.csv"));
    ASSERT_EQ(window.firstYear, 2000);
    ASSERT_EQ(window.values.size(), 25u);
    ASSERT_FALSE(window.ambiguous);
    const std::string report = std::string(UI_LIBREOFFICE_DATA_DIR "/") + c.file;
    const Result result = Shell(Run("-q " + report + " -o " + Path("out.csv") + " --years " +
                                    Path("years.csv") + " 2>" + Path("messages.txt")));
    EXPECT_EQ(result.status, 0) << ReadFile(Path("messages.txt"));
    const std::string messages = ReadFile(Path("messages.txt"));
    EXPECT_NE(messages.find(": строка " + std::to_string(c.totalLine) +
                            " под таблицей: «Итого 4600», пропущена\n"),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find(": строка " + std::to_string(c.totalLine + 1) +
                            " под таблицей: «Источник: форма № 8», пропущена\n"),
              std::string::npos)
        << messages;
    const std::vector<std::pair<int, float>> batch = YearValues(ReadFile(Path("years.csv")));
    ASSERT_EQ(batch.size(), window.values.size()) << ReadFile(Path("years.csv"));
    for (std::size_t i = 0; i < batch.size(); ++i) {
        std::string text = window.values[i].text;
        std::replace(text.begin(), text.end(), ',', '.');
        EXPECT_EQ(batch[i].first, 2000 + static_cast<int>(i));
        EXPECT_EQ(batch[i].second, std::stof(text)) << 2000 + i;
    }
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, ReportTest,
                         ::testing::Values(ReportCase{"csv_ru", "report-ru.csv", 28},
                                           ReportCase{"xlsx", "report.xlsx", 28},
                                           ReportCase{"ods", "report.ods", 28}),
                         [](const auto& info) { return std::string(info.param.name); });

// --rate-per finds the counts and the population by the same words: the rate the data window
// offers for the report's counts.
TEST_F(BatchCommandLineTest, RatePerFindsTheReportsCountsAndPopulationByTheirHeaders) {
    const std::string report = UI_LIBREOFFICE_DATA_DIR "/report-ru.csv";
    const Result result = Shell(Run("-q " + report + " --rate-per 100000 -o " + Path("out.csv") +
                                    " --years " + Path("years.csv") + " 2>/dev/null"));
    ASSERT_EQ(result.status, 0) << ReadFile(Path("out.csv"));
    const std::vector<std::pair<int, float>> batch = YearValues(ReadFile(Path("years.csv")));
    ASSERT_EQ(batch.size(), 25u);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const double cases = 100 + 7 * static_cast<double>(i);
        const double population = 1234567 - 1000 * static_cast<double>(i);
        EXPECT_EQ(batch[i].second, static_cast<float>(cases / population * 100000)) << i;
    }
}

struct HeaderCase {
    const char* name;
    std::string header;
    std::string options;
    int status;
    // In the message on standard error, or what the results' first line starts with when the
    // status is 0.
    std::string expected;
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class HeaderRulesTest : public BatchCommandLineTest,
                        public ::testing::WithParamInterface<HeaderCase> {};

// The batch cannot ask which column is meant: where the headers do not tell, it refuses and
// says how to tell it.
TEST_P(HeaderRulesTest, TheValueColumnIsFoundOrAskedFor) {
    const HeaderCase& c = GetParam();
    WriteFile(Path("in.csv"), c.header + "\n2001;10;1000;5\n2002;11;1000;6\n2003;12;1000;7\n");
    const Result result = Shell(Run("-q " + c.options + " " + Path("in.csv") + " 2>" +
                                    Path("err.txt")));
    EXPECT_EQ(result.status, c.status) << ReadFile(Path("err.txt"));
    const std::string seen = c.status == 0 ? result.out.substr(0, result.out.find('\n'))
                                           : ReadFile(Path("err.txt"));
    if (c.status == 0) {
        // The results' header starts with the key columns: none for one series, "series" for a
        // wide table.
        EXPECT_EQ(seen.rfind(c.expected, 0), 0u) << seen;
    } else {
        EXPECT_NE(seen.find(c.expected), std::string::npos) << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderRulesTest,
    ::testing::Values(
        // Rates and nothing else are a wide table, a series a column.
        HeaderCase{"rates_only_wide", "Год;Показатель;Заболеваемость на 100 тыс.;Частота", "", 0,
                   "series,first_year"},
        HeaderCase{"two_rates_beside_a_key", "Год;Район;Показатель;Частота", "", 2,
                   "значениями могут быть столбцы «Показатель», «Частота»: укажите нужный, "
                   "например --value-column \"Показатель\""},
        HeaderCase{"two_rates_one_chosen", "Год;Показатель;Заболеваемость на 100 тыс.;Частота",
                   "--value-column 'заболеваемость на 100 тыс.'", 0,
                   "first_year,last_year,a,b,"},
        HeaderCase{"chosen_column_missing", "Год;Показатель;Частота;Прочее",
                   "--value-column Значение", 2,
                   "--value-column: в строке заголовка нет столбца «Значение»; есть "
                   "«Показатель», «Частота», «Прочее»"},
        HeaderCase{"counts_and_population",
                   "Год;Число случаев;Среднегодовая численность населения;Примечание", "", 2,
                   "есть столбцы числа случаев («Число случаев») и населения («Среднегодовая "
                   "численность населения»), но нет столбца заболеваемости: для заболеваемости "
                   "на 100 000 жителей укажите --rate-per 100000"},
        HeaderCase{"a_rate_beside_counts",
                   "Год;Число случаев;Численность населения;Заболеваемость на 100 тыс.", "", 0,
                   "first_year,last_year,a,b,"},
        HeaderCase{"regions_wide", "Год;Северный;Южный;Западный", "", 0, "series,first_year"}),
    [](const auto& info) { return std::string(info.param.name); });

// A row that is not a year with years below it is no footnote: its series fails by its line.
TEST_F(BatchCommandLineTest, ARowThatIsNotAYearAmongYearsIsStillRefused) {
    WriteFile(Path("in.csv"), "Год;Заболеваемость\n2001;10\n2002;11\nИтого;21\n2003;12\n"
                              "Источник: форма № 8;\n");
    const Result result =
        Shell(Run("-q " + Path("in.csv") + " -o " + Path("out.csv") + " 2>" + Path("err.txt")));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(ReadFile(Path("out.csv")).find("'Итого' is not a valid integer value"),
              std::string::npos)
        << ReadFile(Path("out.csv"));
    EXPECT_NE(ReadFile(Path("err.txt")).find("строка 6 под таблицей: «Источник: форма № 8»"),
              std::string::npos)
        << ReadFile(Path("err.txt"));
}

// The input is read in blocks of a megabyte: rows that are not years across a block's end are
// under the table only when no year follows them in a later block.
TEST_F(BatchCommandLineTest, RowsThatAreNotYearsAcrossBlocksEndTheTableOnlyAtTheEnd) {
    std::string text = "region,year,value\n";
    for (int i = 0; text.size() < 1'030'000; ++i) {
        for (int year = 2001; year <= 2003; ++year) {
            text += "B" + std::to_string(i) + "," + std::to_string(year) + ",1" +
                    std::to_string(year % 10) + ".5\n";
        }
    }
    const auto firstHeld = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // About 40 kB of them, across the first block's end.
    for (int i = 0; i < 3000; ++i) {
        text += "T,Итого,1\n";
    }
    ASSERT_GT(text.size(), std::size_t{1} << 20);
    WriteFile(Path("tail.csv"), text);
    WriteFile(Path("middle.csv"), text + "T,2001,5\n");
    const Result tail = Shell(Run("-q " + Path("tail.csv") + " -o " + Path("tail-out.csv") +
                                  " 2>" + Path("tail-err.txt")));
    EXPECT_EQ(tail.status, 0);
    const std::string messages = ReadFile(Path("tail-err.txt"));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 3000);
    EXPECT_EQ(messages.rfind(": строка " + std::to_string(firstHeld) +
                             " под таблицей: «T Итого 1», пропущена\n"),
              messages.find(": строка "));
    EXPECT_EQ(ReadFile(Path("tail-out.csv")).find("\nT,"), std::string::npos);
    const Result middle = Shell(Run("-q " + Path("middle.csv") + " -o " + Path("middle-out.csv") +
                                    " 2>/dev/null"));
    EXPECT_EQ(middle.status, 1);
    EXPECT_NE(ReadFile(Path("middle-out.csv"))
                  .find("\nT,,,,,,,,," + Path("middle.csv") + ":" + std::to_string(firstHeld) +
                        ":3: 'Итого' is not a valid integer value."),
              std::string::npos);
}

// Past its first megabyte a file is read in ranges by the threads that parse it, standard input in
// order by one: both give the same tables and the same messages, naming the same lines, whether
// the records across the ranges' ends hold line breaks or not, and an error in a late range comes
// after the messages of the lines above it.
TEST_F(BatchCommandLineTest, AFileReadInRangesGivesWhatReadingInOrderGives) {
    std::string text = "region;year;value\r\n";
    std::uint64_t line = 2;
    std::vector<std::uint64_t> skipped;
    for (int i = 0; text.size() < (std::size_t{4} << 20); ++i) {
        // Quoted keys in the third megabyte only: ranges with quotes and ranges without.
        const bool quoted = i % 3 == 0 && text.size() > (std::size_t{2} << 20) &&
                            text.size() < (std::size_t{5} << 19);
        const std::string key =
            quoted ? "\"Район\r\n№ " + std::to_string(i) + "\"" : "Район " + std::to_string(i);
        for (int year = 2001; year <= 2010; ++year) {
            text += key + ";" + std::to_string(year) + ";" + std::to_string(year % 7) + ",5\r\n";
            line += quoted ? 2 : 1;
        }
        if (i % 997 == 0) {
            skipped.push_back(line++);
            text += "лишняя строка\r\n";
        }
    }
    WriteFile(Path("good.csv"), text);
    WriteFile(Path("bad.csv"), text + "Район;2001;\x01\r\n");
    const std::string refusal =
        "в строке " + std::to_string(line) + " есть управляющий символ с кодом 1\n";
    for (const std::string jobs : {"1", "4"}) {
        for (const std::string name : {"good", "bad"}) {
            const std::string file = Path(name + ".csv");
            const Result ranges =
                Shell(Run("-q -j " + jobs + " " + file + " -o " + Path("ranges.csv") + " 2>&1"));
            const Result inOrder =
                Shell(Run("-q -j " + jobs + " - -o " + Path("order.csv") + " 2>&1 <" + file));
            ASSERT_EQ(ranges.status, name == "good" ? 1 : 2) << ranges.out;
            EXPECT_EQ(inOrder.status, ranges.status);
            std::string messages = ranges.out;
            for (std::size_t at = 0; (at = messages.find(file, at)) != std::string::npos;) {
                messages.replace(at, file.size(), "<стандартный ввод>");
            }
            EXPECT_EQ(messages, inOrder.out) << name << ", " << jobs << " jobs";
            EXPECT_NE(messages.find(": строка " + std::to_string(skipped.back()) +
                                    ": полей 1, а нужно не меньше 3, пропущена\n"),
                      std::string::npos)
                << messages;
            if (name == "good") {
                EXPECT_EQ(ReadFile(Path("ranges.csv")), ReadFile(Path("order.csv")));
                EXPECT_GT(ReadFile(Path("ranges.csv")).size(), std::size_t{100} << 10);
            } else {
                EXPECT_TRUE(messages.ends_with(refusal)) << messages.substr(messages.size() - 200);
            }
            std::filesystem::remove(Path("ranges.csv"));
            std::filesystem::remove(Path("order.csv"));
        }
    }
}

// A refused cell is placed where an editor shows it, in a Windows-1251 file as in UTF-8: the
// 29th character of its line, whatever its bytes.
TEST_F(BatchCommandLineTest, PlacesARefusedCellInCharactersInAnyEncoding) {
    const std::string utf8 = "Район;Год;Заболеваемость\nСеверный район области;2001;12\n"
                             "Северный район области;2002;x\nСеверный район области;2003;14\n";
    // The same text in Windows-1251: Cyrillic letters are one byte each, А at 0xC0.
    std::string cp1251;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            cp1251 += utf8[i];
            continue;
        }
        const auto next = static_cast<unsigned char>(utf8[++i]);
        const unsigned point = ((c & 0x1F) << 6) | (next & 0x3F);
        ASSERT_TRUE(point >= 0x410 && point <= 0x44F) << "only А–я here";
        cp1251 += static_cast<char>(0xC0 + point - 0x410);
    }
    for (const std::string* text : std::vector<const std::string*>{&utf8, &cp1251}) {
        WriteFile(Path("in.csv"), *text);
        const Result result = Shell(Run("-q " + Path("in.csv") + " 2>&1"));
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(
            result.out.find(Path("in.csv") + ":3:29: 'x' is not a valid floating point value"),
            std::string::npos)
            << result.out;
    }
}

// The first sheet of a book that Calc wrote reads as the CSV it wrote of the same series; the
// spreadsheet module (and Qt with it) is loaded for a book only, never for text.
TEST_F(BatchCommandLineTest, ReadsTheFirstSheetOfXlsxAndOdsAsItsCsv) {
    const std::string csv = BATCH_DATA_DIR "/series-libreoffice.csv";
    const Result expected = Shell(Run("-q " + csv));
    ASSERT_EQ(expected.status, 0) << expected.out;
    for (const char* book : {"series-libreoffice.xlsx", "series-libreoffice.ods"}) {
        SCOPED_TRACE(book);
        const Result result = Shell(Run("-q " + std::string(BATCH_DATA_DIR "/") + book + " 2>&1"));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, expected.out);
    }
    const auto loadsQt = [&](const std::string& input) {
        const Result libraries = Shell("LD_DEBUG=libs " + Run("-q " + input) +
                                       " 2>&1 >/dev/null | grep -c 'libQt6Core'");
        return libraries.out != "0\n";
    };
    EXPECT_FALSE(loadsQt(csv));
    EXPECT_TRUE(loadsQt(BATCH_DATA_DIR "/series-libreoffice.xlsx"));
}

struct CellCase {
    const char* name;
    // The value of 2002 as the file holds it, and the file's decimal mark.
    std::string cell;
    char mark;
    bool number;
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class SameCellsTest : public BatchCommandLineTest,
                      public ::testing::WithParamInterface<CellCase> {};

// One rule for both programs: the batch, with or without --decimal-comma, takes a cell exactly
// when the data window's reader does, and refuses the rest by file, line and column.
TEST_P(SameCellsTest, TheBatchTakesWhatTheDataWindowTakes) {
    const CellCase& c = GetParam();
    const std::string text = c.mark == '.'
                                 ? "year,value\n2001,10\n2002," + c.cell + "\n2003,12\n"
                                 : "Год;Заболеваемость\n2001;10\n2002;" + c.cell + "\n2003;12\n";
    const trevian::exchange::SeriesTable window = trevian::exchange::SeriesFromText(text);
    ASSERT_EQ(window.values.size(), 3u);
    EXPECT_EQ(window.values[1].numeric, c.number) << "the data window";
    WriteFile(Path("in.csv"), text);
    for (const char* mode : {"", "--decimal-comma "}) {
        SCOPED_TRACE(mode);
        const Result result = Shell(Run("-q " + std::string(mode) + Path("in.csv") + " 2>&1"));
        EXPECT_EQ(result.status, c.number ? 0 : 1) << result.out;
        const std::string unquoted =
            c.cell.front() == '"' ? c.cell.substr(1, c.cell.size() - 2) : c.cell;
        const std::string refusal =
            Path("in.csv") + ":3:6: '" + unquoted + "' is not a valid floating point value";
        EXPECT_EQ(result.out.find(refusal) != std::string::npos, !c.number) << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, SameCellsTest,
    ::testing::Values(
        CellCase{"lone_point", ".", '.', false}, CellCase{"minus_point", "-.", '.', false},
        CellCase{"point_exponent", ".e5", '.', false},
        CellCase{"exponent_without_digits", "1e", '.', false},
        CellCase{"fraction_exponent_without_digits", "1.5e", '.', false},
        CellCase{"exponent_sign_without_digits", "2.5E+", '.', false},
        CellCase{"negative_exponent_sign_without_digits", "-3e-", '.', false},
        CellCase{"lone_comma_quoted", "\",\"", '.', false}, CellCase{"lone_comma", ",", ',', false},
        CellCase{"lone_point_with_commas", ".", ',', false},
        CellCase{"comma_exponent_without_digits", "1,5e", ',', false},
        CellCase{"cyrillic_letter", "1З", ',', false}, CellCase{"plain", "12.5", '.', true},
        CellCase{"exponent", "1.5e1", '.', true}, CellCase{"leading_point", ".5", '.', true},
        CellCase{"trailing_point", "5.", '.', true}, CellCase{"decimal_comma", "12,5", ',', true},
        CellCase{"digit_groups", "1 234,5", ',', true}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    std::string input;
    const char* message;
};

void PrintTo(const Refusal& refusal, std::ostream* os) {
    *os << refusal.name;
}

class BatchRefusalTest : public BatchCommandLineTest,
                         public ::testing::WithParamInterface<Refusal> {};

// Input that cannot be used is refused with exit 2, and the existing output stays as it was.
TEST_P(BatchRefusalTest, RefusesAndLeavesTheOutputAlone) {
    const Refusal& refusal = GetParam();
    WriteFile(Path("in.csv"), refusal.input);
    WriteFile(Path("out.csv"), "earlier results\n");
    const Result result = Shell(
        Run(Path("in.csv") + " -o " + Path("out.csv") + " --years " + Path("y.csv") + " 2>&1"));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.out.find(refusal.message), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile(Path("out.csv")), "earlier results\n");
    EXPECT_FALSE(std::filesystem::exists(Path("y.csv")));
    // Nothing left behind under a temporary name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()),
                            std::filesystem::directory_iterator()),
              2);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BatchRefusalTest,
    ::testing::Values(
        Refusal{"not_text", std::string("year,value\n1999,1\0\0\x01\x02", 20), "в строке 2"},
        Refusal{"no_year_column", "region,value\nA,1\nA,2\n", "нет столбца года"},
        Refusal{"no_header", "1999,1\n2000,2\n", "не похожа на заголовок"},
        Refusal{"empty", "", "нет ни одной строки"},
        // Beyond a wide table's million columns and a row of 8 MiB.
        Refusal{"too_many_columns",
                "year,value" + std::string(1 << 20, ',') + "\n1999,1" + std::string(1 << 20, ',') +
                    "\n",
                "заголовок"},
        Refusal{"line_of_megabytes", "year,value\n1999," + std::string(9 << 20, '1') + "\n",
                "длиннее"},
        Refusal{"cases_without_rate", "region,year,cases,population\nA,1999,1,100\n", "--rate-per"},
        // A workbook of the old format: what it is, and what to do.
        // UTF-8 but for one byte, before or after its first letters.
        Refusal{"utf8_with_a_bad_byte", "Район,year,value\nА,1999,1\nА,2000,1\xFF\n",
                "in.csv: Строка 3, столбец 9: байт 0xFF недопустим в UTF-8, в "
                "котором записан остальной текст"},
        Refusal{"bad_byte_before_the_first_letter",
                "region,year,value\nA\xFF,1999,1\nА,2000,1\nБ,2000,1\n",
                "in.csv: Строка 2, столбец 2: байт 0xFF недопустим в UTF-8"},
        Refusal{"xls_workbook", ReadFile(BATCH_DATA_DIR "/series-libreoffice.xls"),
                "это книга Excel 97–2003 (XLS), а читаются таблицы CSV и TSV и книги XLSX и ODS: "
                "сохраните книгу как XLSX, ODS или CSV"},
        // A damaged book is refused as the data window refuses it.
        Refusal{"damaged_workbook",
                ReadFile(BATCH_DATA_DIR "/series-libreoffice.xlsx").substr(0, 600),
                "in.csv»: Файл книги повреждён"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Many series, so that the text runs over several read blocks in every encoding.
std::string ManySeries() {
    std::string text = "Район;Год;Заболеваемость\n";
    for (int i = 0; i < 20000; ++i) {
        const std::string key = "Район №" + std::to_string(i) + " «Ёлкино»;";
        text += key + "2001;10,5\n" + key + "2002;12\n" + key + "2003;1" + std::to_string(i % 10) +
                "\n";
    }
    return text;
}

struct EncodedInput {
    const char* name;
    std::string utf8;
    std::string bytes;
};

void PrintTo(const EncodedInput& input, std::ostream* os) {
    *os << input.name;
}

class BatchEncodingTest : public BatchCommandLineTest,
                          public ::testing::WithParamInterface<EncodedInput> {};

// The same table in another encoding gives the same results, byte for byte.
TEST_P(BatchEncodingTest, ReadsAsTheSameTextInUtf8) {
    WriteFile(Path("utf8.csv"), GetParam().utf8);
    WriteFile(Path("in.csv"), GetParam().bytes);
    const Result expected = Shell(Run("-q --no-statistics " + Path("utf8.csv")));
    ASSERT_EQ(expected.status, 0);
    const Result result = Shell(Run("-q --no-statistics " + Path("in.csv") + " 2>&1"));
    EXPECT_EQ(result.status, 0) << result.out.substr(0, 300);
    EXPECT_TRUE(result.out == expected.out) << result.out.substr(0, 300);
}

const std::string Bucket = "region;year;value\nВЁДРО;2001;1\nВЁДРО;2002;2\nВЁДРО;2003;3\n";

INSTANTIATE_TEST_SUITE_P(
    Encodings, BatchEncodingTest,
    ::testing::Values(
        EncodedInput{"utf16_little_endian_marked", ManySeries(),
                     testing::ToUtf16(ManySeries(), true, true)},
        EncodedInput{"utf16_big_endian_marked", ManySeries(),
                     testing::ToUtf16(ManySeries(), false, true)},
        EncodedInput{"utf16_little_endian", ManySeries(),
                     testing::ToUtf16(ManySeries(), true, false)},
        EncodedInput{"utf16_big_endian", ManySeries(),
                     testing::ToUtf16(ManySeries(), false, false)},
        // LibreOffice's "Unicode" text: UTF-16 with a byte-order mark.
        EncodedInput{"libreoffice_unicode", ReadFile(BATCH_DATA_DIR "/series-libreoffice.csv"),
                     ReadFile(BATCH_DATA_DIR "/series-libreoffice-utf16.csv")},
        // "ВЁ" is C2 A8 in Windows-1251, a valid UTF-8 pair by accident.
        EncodedInput{"cp1251_with_a_pair_that_reads_as_utf8", Bucket, testing::ToCp1251(Bucket)}),
    [](const ::testing::TestParamInfo<EncodedInput>& info) {
        return std::string(info.param.name);
    });

TEST_F(BatchCommandLineTest, NamesAMissingFile) {
    const Result result = Shell(Run(Path("absent.csv") + " 2>&1"));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.out.find("absent.csv"), std::string::npos);
    EXPECT_NE(result.out.find("такого файла нет"), std::string::npos);
}

TEST_F(BatchCommandLineTest, HelpVersionAndBadOptions) {
    const Result help = Shell(Run("--help"));
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--rate-per"), std::string::npos);
    EXPECT_NE(help.out.find("Код выхода"), std::string::npos);
    EXPECT_EQ(Shell(Run("--version")).out, "trevian-batch 1.0\n");
    EXPECT_EQ(Shell(Run("--format pdf x 2>/dev/null")).status, 2);
    EXPECT_EQ(Shell(Run("--jobs 0 x 2>/dev/null")).status, 2);
    EXPECT_EQ(Shell(Run("2>/dev/null")).status, 2);
}

struct BadCommandLine {
    const char* name;
    const char* arguments;
    const char* message; // the line after "trevian-batch: "
};

void PrintTo(const BadCommandLine& line, std::ostream* os) {
    *os << line.name;
}

class BatchBadCommandLineTest : public BatchCommandLineTest,
                                public ::testing::WithParamInterface<BadCommandLine> {};

// A command line that cannot be used is told in Russian, naming the option and the value, with
// the way to the help, and exits 2 before any file is read.
TEST_P(BatchBadCommandLineTest, SaysWhatIsWrongInRussianAndExitsTwo) {
    const BadCommandLine& line = GetParam();
    WriteFile(Path("in.csv"), TwoSeries);
    std::string arguments = line.arguments;
    // Past each path put in: a folder's random name may hold "IN" itself.
    const std::string input = Path("in.csv");
    for (std::size_t at = 0; (at = arguments.find("IN", at)) != std::string::npos;) {
        arguments.replace(at, 2, input);
        at += input.size();
    }
    const Result result = Shell(Run(arguments + " 2>&1 >/dev/null"));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, std::string("trevian-batch: ") + line.message +
                              "\nПодробнее: trevian-batch --help\n");
}

INSTANTIATE_TEST_SUITE_P(
    Options, BatchBadCommandLineTest,
    ::testing::Values(
        BadCommandLine{"no_input", "-q",
                       "не указана входная таблица (INPUT): имя файла или «-» для стандартного "
                       "ввода"},
        BadCommandLine{"unknown_option", "--decimal IN", "неизвестный параметр «--decimal»"},
        BadCommandLine{"two_inputs", "IN more.csv",
                       "лишний аргумент «more.csv»: входная таблица может быть только одна"},
        BadCommandLine{"unknown_options_and_extras", "-z --decimal IN a b",
                       "неизвестные параметры «-z», «--decimal»; лишние аргументы «a», «b»: "
                       "входная таблица может быть только одна"},
        BadCommandLine{"jobs_not_a_number", "--jobs abc IN",
                       "--jobs: «abc» — не целое число от 1 до 1024"},
        BadCommandLine{"jobs_zero", "-j 0 IN", "--jobs: «0» — не целое число от 1 до 1024"},
        BadCommandLine{"jobs_too_many", "--jobs=1025 IN",
                       "--jobs: «1025» — не целое число от 1 до 1024"},
        BadCommandLine{"jobs_negative", "--jobs=-1 IN",
                       "--jobs: «-1» — не целое число от 1 до 1024"},
        BadCommandLine{"jobs_without_value", "IN --jobs", "после --jobs не указано значение N"},
        BadCommandLine{"output_without_value", "IN -o", "после --output не указано значение FILE"},
        BadCommandLine{"jobs_twice", "--jobs 1 --jobs 2 IN",
                       "--jobs указан несколько раз («1», «2»): допускается один"},
        BadCommandLine{"unknown_format", "--format pdf IN",
                       "--format: «pdf» — нет такого формата: нужен csv, tsv, jsonl или xlsx"},
        BadCommandLine{"rate_zero", "--rate-per 0 IN",
                       "--rate-per: «0» — не целое положительное число"},
        BadCommandLine{"rate_fraction", "--rate-per 1.5 IN",
                       "--rate-per: «1.5» — не целое положительное число"},
        BadCommandLine{"rate_past_the_type", "--rate-per 9223372036854775808 IN",
                       "--rate-per: «9223372036854775808» — не целое положительное число"},
        BadCommandLine{"flag_with_a_word", "--quiet=maybe IN",
                       "--quiet: значение «maybe» не подходит"}),
    [](const ::testing::TestParamInfo<BadCommandLine>& info) {
        return std::string(info.param.name);
    });

// JSON Lines and XLSX read back with Python's own readers: the same figures as the CSV.
TEST_F(BatchCommandLineTest, JsonLinesAndXlsxHoldTheSameFigures) {
    WriteFile(Path("in.csv"), TwoSeries + "C,2000,1\nC,2001,-1\nC,2002,-3\n");
    ASSERT_EQ(Shell(Run("-q --no-statistics " + Path("in.csv") + " -o " + Path("out.jsonl") +
                        " --format jsonl 2>/dev/null"))
                  .status,
              1);
    ASSERT_EQ(Shell(Run("-q --no-statistics " + Path("in.csv") + " -o " + Path("out.xlsx") +
                        " --format xlsx --years " + Path("years.xlsx") + " 2>/dev/null"))
                  .status,
              1);
    const std::string python =
        "/usr/bin/python3 -c '\n"
        "import json, sys, openpyxl\n"
        "rows = [json.loads(line) for line in open(sys.argv[1], encoding=\"utf-8\")]\n"
        "print(rows[0][\"b\"], rows[1][\"a\"], rows[2][\"growth_rate\"], rows[2][\"error\"], "
        "rows[2][\"intensity\"], rows[0][\"first_year\"] + 1)\n"
        "sheet = openpyxl.load_workbook(sys.argv[2]).active\n"
        "values = list(sheet.values)\n"
        "print(values[0][4], repr(values[1][4]), values[2][5], values[3][9])\n"
        "years = list(openpyxl.load_workbook(sys.argv[3]).active.values)\n"
        "print(len(years), years[0], years[1])\n"
        "' " +
        Path("out.jsonl") + " " + Path("out.xlsx") + " " + Path("years.xlsx");
    const Result read = Shell(python + " 2>&1");
    EXPECT_EQ(read.out,
              "1.60000002384186 111 NAN pow: DOMAIN error / Invalid floating point operation. "
              "None 2000\n"
              "b 1.60000002384186 0.881560485295969 pow: DOMAIN error / Invalid floating point "
              "operation.\n"
              "13 ('region', 'year', 'value', 'trend', 'deviation') ('A', 1999, 10, "
              "10.1000003814697, -0.100000381469727)\n");
}

// A file of one series has no key column: the data window's own "Сохранить…" writes
// "Год,Заболеваемость" with "." decimals, LibreOffice in a Russian locale ";" and ",".
struct KeylessCase {
    const char* format;
    // The separator the independent reader splits a text format's fields at.
    const char* separator;
};

void PrintTo(const KeylessCase& c, std::ostream* os) {
    *os << c.format;
}

class BatchKeylessTest : public BatchCommandLineTest,
                         public ::testing::WithParamInterface<KeylessCase> {
protected:
    // The table as the independent reader gives it, a line a row.
    std::vector<std::string> ReadBack(const std::string& path, const std::string& format,
                                      const std::string& separator) const {
        const Result read = Shell("/usr/bin/python3 " READ_TABLE_SCRIPT " " + format + " " + path +
                                  " '" + separator + "' 2>&1");
        EXPECT_EQ(read.status, 0) << read.out;
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < read.out.size()) {
            const std::size_t end = read.out.find('\n', start);
            lines.push_back(read.out.substr(start, end - start));
            start = end == std::string::npos ? read.out.size() : end + 1;
        }
        return lines;
    }
    // The same table with its first column dropped.
    static std::vector<std::string> WithoutFirstColumn(std::vector<std::string> lines) {
        for (std::string& line : lines) {
            line.erase(0, line.find('\t') + 1);
        }
        return lines;
    }
};

// Each format, read back, holds under each header the figure the same series gets with a key
// column beside it (the layout every other test reads), and no key column.
TEST_P(BatchKeylessTest, FiguresStandUnderTheirHeaders) {
    const KeylessCase& c = GetParam();
    struct Input {
        std::string file;
        std::string keyed;
        std::string options;
        // How the series' row begins: the years, and a as the window shows it.
        std::string row;
    };
    const std::vector<Input> inputs = {
        {"Год,Заболеваемость\n2001,10.5\n2002,12\n2003,13.25\n2004,15\n",
         "Район,Год,Заболеваемость\nА,2001,10.5\nА,2002,12\nА,2003,13.25\nА,2004,15\n", "",
         "2001.0\t2004.0\t9.0\t1.47500002384186\t"},
        {ReadFile(BATCH_DATA_DIR "/series-libreoffice.csv"),
         "Район;Год;Заболеваемость\nА;2001;10,5\nА;2002;12\nА;2003;13,25\nА;2004;15\n", "",
         "2001.0\t2004.0\t9.0\t1.47500002384186\t"},
        {"Год;Случаи;Население\n2001;105;1000000\n2002;120;1000000\n2003;130;1000000\n",
         "Район;Год;Случаи;Население\nА;2001;105;1000000\nА;2002;120;1000000\n"
         "А;2003;130;1000000\n",
         "--rate-per 100000 ", "2001.0\t2003.0\t9.33333"}};
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.file);
        WriteFile(Path("in.csv"), input.file);
        WriteFile(Path("keyed.csv"), input.keyed);
        const std::string out = Path(std::string("out.") + c.format);
        const std::string years = Path(std::string("years.") + c.format);
        ASSERT_EQ(Shell(Run("-q " + input.options + Path("keyed.csv") + " -o " +
                            Path("keyed-out.csv") + " --years " + Path("keyed-years.csv")))
                      .status,
                  0);
        const Result result =
            Shell(Run("-q " + input.options + "--format " + c.format + " " + Path("in.csv") +
                      " -o " + out + " --years " + years + " 2>&1"));
        ASSERT_EQ(result.status, 0) << result.out;
        const std::vector<std::string> series = ReadBack(out, c.format, c.separator);
        const std::vector<std::string> keyed =
            WithoutFirstColumn(ReadBack(Path("keyed-out.csv"), "csv", ","));
        EXPECT_EQ(series, keyed);
        ASSERT_EQ(series.size(), 2u);
        EXPECT_TRUE(series[0].starts_with("first_year\tlast_year\ta")) << series[0];
        EXPECT_TRUE(series[1].starts_with(input.row)) << series[1];
        EXPECT_EQ(ReadBack(years, c.format, c.separator),
                  WithoutFirstColumn(ReadBack(Path("keyed-years.csv"), "csv", ",")));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BatchKeylessTest,
                         ::testing::Values(KeylessCase{"csv", ","}, KeylessCase{"tsv", "\t"},
                                           KeylessCase{"jsonl", ""}, KeylessCase{"xlsx", ""}),
                         [](const ::testing::TestParamInfo<KeylessCase>& info) {
                             return std::string(info.param.format);
                         });

// A CSV file opens right by double-click in a spreadsheet of the locale its decimal mark is:
// a byte-order mark, and ';' between fields with a decimal comma. Standard output has no mark.
struct SpreadsheetCase {
    const char* options;
    const char* separator;
    // The LibreOffice profile's language: 1049 Russian, 1033 English.
    const char* language;
};

void PrintTo(const SpreadsheetCase& c, std::ostream* os) {
    *os << c.language;
}

class BatchSpreadsheetCsvTest : public BatchCommandLineTest,
                                public ::testing::WithParamInterface<SpreadsheetCase> {};

TEST_P(BatchSpreadsheetCsvTest, FilesOpenInASpreadsheetOfTheirLocale) {
    const SpreadsheetCase& c = GetParam();
    WriteFile(Path("in.csv"), TwoSeries);
    const std::string options = std::string("-q ") + c.options + Path("in.csv");
    ASSERT_EQ(
        Shell(Run(options + " -o " + Path("out.csv") + " --years " + Path("years.csv"))).status, 0);
    const std::string header = std::string("\xEF\xBB\xBF") + "region" + c.separator + "first_year";
    EXPECT_TRUE(ReadFile(Path("out.csv")).starts_with(header));
    EXPECT_TRUE(ReadFile(Path("years.csv"))
                    .starts_with(std::string("\xEF\xBB\xBF") + "region" + c.separator + "year"));
    const Result piped = Shell(Run(options));
    ASSERT_EQ(piped.status, 0);
    EXPECT_TRUE(piped.out.starts_with(std::string("region") + c.separator + "first_year"))
        << piped.out.substr(0, 40);
    const std::string read = std::string("/usr/bin/python3 ") + LIBREOFFICE_READ_SCRIPT +
                             " --types --separator '" + c.separator + "' --language " + c.language +
                             " ";
    const std::string script =
        "import json, sys\n"
        "for line in sys.stdin:\n"
        "    table = json.loads(line)\n"
        "    print(table['rows'][0][0], *table['rows'][1][:6], *table['types'][1][:6])\n";
    const Result calc = Shell("(" + read + Path("out.csv") + " && " + read + Path("years.csv") +
                              ") | /usr/bin/python3 -c \"" + script + "\" 2>&1");
    EXPECT_EQ(calc.out,
              "region A 1999 2002 8.5 1.60000002384186 1.13838255738922 string float float "
              "float float float\n"
              "region A 1999 10 10.1000003814697 -0.100000381469727 string float float float "
              "float\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, BatchSpreadsheetCsvTest,
                         ::testing::Values(SpreadsheetCase{"", ",", "1033"},
                                           SpreadsheetCase{"--decimal-comma ", ";", "1049"}),
                         [](const ::testing::TestParamInfo<SpreadsheetCase>& info) {
                             return std::string(info.param.language);
                         });

// TSV as cut and the other TSV readers take it: a key with a tab, a backslash or a quote is
// escaped, not quoted, so each line has its columns and no more.
TEST_F(BatchCommandLineTest, TsvKeysAreEscapedForTsvReaders) {
    WriteFile(Path("in.csv"),
              "region,year,value\n"
              "\"Юг\tСевер\",1999,10\n\"Юг\tСевер\",2000,12\n\"Юг\tСевер\",2001,13\n"
              "C:\\x,1999,5\nC:\\x,2000,6\nC:\\x,2001,8\n"
              "\"\"\"q\"\"\",1999,1\n\"\"\"q\"\"\",2000,2\n\"\"\"q\"\"\",2001,4\n");
    ASSERT_EQ(Shell(Run("-q --format tsv " + Path("in.csv") + " -o " + Path("out.tsv") +
                        " --years " + Path("years.tsv")))
                  .status,
              0);
    EXPECT_EQ(Shell("cut -f1,2 " + Path("out.tsv")).out,
              "region\tfirst_year\nЮг\\tСевер\t1999\nC:\\\\x\t1999\n\"q\"\t1999\n");
    EXPECT_EQ(Shell("cut -f1,3 " + Path("years.tsv") + " | sed -n '2p;5p;8p'").out,
              "Юг\\tСевер\t10\nC:\\\\x\t5\n\"q\"\t1\n");
    // Split on tabs and unescaped, every line has the header's columns, and the keys are back.
    const Result read =
        Shell("/usr/bin/python3 -c '\n"
              "import sys\n"
              "escapes = {\"t\": \"\\t\", \"n\": \"\\n\", \"r\": \"\\r\", \"\\\\\": \"\\\\\"}\n"
              "def unescape(field):\n"
              "    out, i = [], 0\n"
              "    while i < len(field):\n"
              "        if field[i] == \"\\\\\":\n"
              "            out.append(escapes[field[i + 1]]); i += 2\n"
              "        else:\n"
              "            out.append(field[i]); i += 1\n"
              "    return \"\".join(out)\n"
              "rows = [line.rstrip(\"\\n\").split(\"\\t\") for line in open(sys.argv[1], "
              "encoding=\"utf-8\")]\n"
              "assert all(len(row) == len(rows[0]) for row in rows), rows\n"
              "print([unescape(row[0]) for row in rows[1:]])\n"
              "' " +
              Path("out.tsv") + " 2>&1");
    EXPECT_EQ(read.out, "['Юг\\tСевер', 'C:\\\\x', '\"q\"']\n");
}

// The batch reads its own TSV back: the key, year and value of the per-year table, cut out of
// it, are a long table of the same series.
TEST_F(BatchCommandLineTest, ItsOwnTsvReadsBack) {
    WriteFile(Path("in.csv"), TwoSeries);
    ASSERT_EQ(Shell(Run("-q --format tsv --no-statistics " + Path("in.csv") + " -o " +
                        Path("out.tsv") + " --years " + Path("years.tsv")))
                  .status,
              0);
    ASSERT_EQ(Shell("cut -f1-3 " + Path("years.tsv") + " | " +
                    Run("-q --format tsv --no-statistics - -o " + Path("again.tsv")))
                  .status,
              0);
    EXPECT_EQ(ReadFile(Path("again.tsv")), ReadFile(Path("out.tsv")));
}

// A figure the window shows as NAN is that text in the sheet, not an empty cell.
TEST_F(BatchCommandLineTest, XlsxKeepsTheTextOfAFigureThatIsNoNumber) {
    WriteFile(Path("in.csv"), "region,year,value\nC,2000,1\nC,2001,-1\nC,2002,-3\n");
    ASSERT_EQ(Shell(Run("-q --no-statistics --format xlsx " + Path("in.csv") + " -o " +
                        Path("out.xlsx") + " 2>/dev/null"))
                  .status,
              1);
    const Result read = Shell("/usr/bin/python3 -c '\n"
                              "import sys, openpyxl\n"
                              "values = list(openpyxl.load_workbook(sys.argv[1]).active.values)\n"
                              "print(values[0][5], repr(values[1][5]), values[1][6])\n"
                              "' " +
                              Path("out.xlsx") + " 2>&1");
    EXPECT_EQ(read.out, "growth_rate 'NAN' NAN\n");
    const Result calc = Shell(std::string("/usr/bin/python3 ") + LIBREOFFICE_READ_SCRIPT +
                              " --types " + Path("out.xlsx") + " 2>&1");
    EXPECT_NE(calc.out.find("\"NAN\", \"NAN\""), std::string::npos) << calc.out;
}

// Over a sheet's 1048576 rows the per-year table goes on to a second sheet with the header
// again, rather than losing the run: 36 000 series of 30 years are 1 080 000 rows.
TEST_F(BatchCommandLineTest, XlsxYearsOverASheetGoOnToTheNext) {
    const Result made =
        Shell("/usr/bin/python3 -c '\n"
              "import sys\n"
              "with open(sys.argv[1], \"w\") as f:\n"
              "    f.write(\"region,year,value\\n\")\n"
              "    for s in range(36000):\n"
              "        for y in range(30):\n"
              "            f.write(f\"R{s},{1990 + y},{10 + (s * 7 + y * 3) % 50}\\n\")\n"
              "' " +
              Path("in.csv") + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    ASSERT_EQ(Shell(Run("-q --no-statistics --format xlsx " + Path("in.csv") + " -o " +
                        Path("out.xlsx") + " --years " + Path("years.xlsx")))
                  .status,
              0);
    // openpyxl for the sheets, their extent and the second sheet's rows; the first sheet's last
    // row straight from its XML, since reading a million rows with openpyxl takes most of a minute.
    const Result read =
        Shell("/usr/bin/python3 -c '\n"
              "import re, sys, zipfile, openpyxl\n"
              "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
              "first, second = book.worksheets\n"
              "print(book.sheetnames, first.max_row)\n"
              "rows = list(second.iter_rows(values_only=True))\n"
              "print(len(rows), rows[0], rows[1][:2], rows[-1][:2])\n"
              "tail = b\"\"\n"
              "with zipfile.ZipFile(sys.argv[1]).open(\"xl/worksheets/sheet1.xml\") as sheet:\n"
              "    while chunk := sheet.read(1 << 20):\n"
              "        tail = (tail + chunk)[-4096:]\n"
              "last = tail.rsplit(b\"<row \", 1)[1]\n"
              "print(re.search(rb\"r=\\\"(\\d+)\\\"\", last).group(1).decode(), "
              "re.findall(rb\"<t>([^<]*)</t>|<v>([^<]*)</v>\", last)[:2])\n"
              "' " +
              Path("years.xlsx") + " 2>&1");
    EXPECT_EQ(read.out, "['years', 'years (2)'] 1048576\n"
                        "31426 ('region', 'year', 'value', 'trend', 'deviation') ('R34952', 2005) "
                        "('R35999', 2019)\n"
                        "1048576 [(b'R34952', b''), (b'', b'2004')]\n");
    // LibreOffice opens the book and finds the second sheet with the header and the rest.
    const Result calc =
        Shell("cd " + Path("") + " && LC_ALL=C.UTF-8 soffice -env:UserInstallation=file://" +
              Path("profile") +
              " --headless --norestore --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,"
              "false,false,false,false,false,2' --outdir " +
              Path("calc") +
              " years.xlsx >/dev/null 2>&1 && wc -l < 'calc/years-years (2).csv' && "
              "sed -n '1p;2p;$p' 'calc/years-years (2).csv'");
    EXPECT_EQ(calc.out, "31426\nregion,year,value,trend,deviation\n"
                        "R34952,\"2005\",\"19\",\"35.9707069396973\",\"-16.9707069396973\"\n"
                        "R35999,\"2019\",\"40\",\"29.8924751281738\",\"10.1075248718262\"\n");
}

} // namespace
} // namespace trevian::batch
