#include "exchange/AtomicFile.h"
#include "exchange/CsvWriter.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/JsonLinesWriter.h"
#include "tests/support/TestFolder.h"
#include "exchange/XlsxWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <vector>

using namespace trevian::exchange;
namespace fs = std::filesystem;

namespace {

class WritersTest : public testing::Test {
protected:
    // What Python's own reader makes of the file, as one line of JSON.
    static std::string ReadBack(const std::string& arguments) {
        return Output("/usr/bin/python3 " READ_BACK_SCRIPT " " + arguments);
    }
    // What LibreOffice Calc makes of it, as one line of JSON.
    static std::string ReadBackWithLibreOffice(const std::string& arguments) {
        return Output("/usr/bin/python3 " LIBREOFFICE_READ_SCRIPT " " + arguments);
    }

    static std::string Output(const std::string& command) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            return "popen failed";
        }
        std::string output;
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            output.append(buffer, n);
        }
        const int status = ::pclose(pipe);
        EXPECT_EQ(status, 0) << command;
        while (!output.empty() && output.back() == '\n') {
            output.pop_back();
        }
        return output;
    }

    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    trevian::testing::TestFolder folder_{"writers"};
};

const double kNan = std::numeric_limits<double>::quiet_NaN();

// Past the size at which the file is handed to the disk as it grows (flushed on the way), every
// byte still lands in order.
TEST_F(WritersTest, LargeFileReadsBackWhole) {
    const fs::path path = folder_.Path() / "large.csv";
    std::string expected;
    {
        AtomicFile file(path);
        std::string piece;
        for (int i = 0; i < 150; ++i) {
            // Pieces of uneven size, so that the flushes fall inside them.
            piece.assign(static_cast<std::size_t>(700'000 + 3'331 * i),
                         static_cast<char>('a' + i % 26));
            file.Write(piece);
            expected += piece;
        }
        file.Commit();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    ASSERT_EQ(content.str().size(), expected.size());
    EXPECT_TRUE(content.str() == expected);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"large.csv"});
}

TEST_F(WritersTest, CsvQuotesWhatNeedsQuotingAndReadsBack) {
    const fs::path path = folder_.Path() / "out.csv";
    CsvWriter writer(path, CsvOptions::ForSpreadsheets(','));
    const std::vector<Cell> header{std::string_view("Регион"), std::string_view("Год"),
                                   std::string_view("Значение")};
    const std::vector<Cell> row1{std::string_view("Край; \"Южный\""), 2000.0, 12.5};
    const std::vector<Cell> row2{std::string_view("две\nстроки"), 2001.0, 0.1 + 0.2};
    const std::vector<Cell> row3{std::string_view(""), kNan, -1e-7};
    writer.WriteRow(header);
    writer.WriteRow(row1);
    writer.WriteRow(row2);
    writer.WriteRow(row3);
    EXPECT_FALSE(fs::exists(path)) << "the target appears only when complete";
    writer.Commit();
    EXPECT_EQ(ReadBack("csv " + path.string() + " ';'"),
              R"({"bom": true, "rows": [["Регион", "Год", "Значение"], ["Край; \"Южный\"", )"
              R"("2000", "12,5"], ["две\nстроки", "2001", "0,30000000000000004"], ["", "", )"
              R"("-1e-07"]]})");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.csv"});
}

// TSV readers split every line on tabs and take quotes as data, so a field is escaped, not
// quoted; cut shows the escapes as they are, and no field runs into the next.
TEST_F(WritersTest, TsvEscapesWhatTsvReadersWouldSplit) {
    const fs::path path = folder_.Path() / "out.tsv";
    CsvWriter writer(path, CsvOptions::Tsv());
    const std::vector<Cell> row{std::string_view("a\tb"), std::string_view("c\nd\re"),
                                std::string_view("C:\\temp"), std::string_view("\"q\", r"), 1.5};
    writer.WriteRow(row);
    writer.Commit();
    EXPECT_EQ(ReadBack("tsv " + path.string()),
              R"({"bom": false, "rows": [["a\tb", "c\nd\re", "C:\\temp", "\"q\", r", "1.5"]]})");
    EXPECT_EQ(Output("cut -f2,3 " + path.string()), "c\\nd\\re\tC:\\\\temp");
    EXPECT_EQ(Output("cut -f4 " + path.string()), "\"q\", r");
}

// A text as json.dumps writes it, for the texts of the test below.
std::string JsonText(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// The fields are searched eight bytes at a time for what needs quoting or escaping: a byte that
// needs it at every place of fields up to three words long, each alone and beside others, and
// fields that need nothing, read back whole by Python's readers.
TEST_F(WritersTest, EveryPlaceOfAByteThatNeedsQuotingOrEscapingIsFound) {
    struct Case {
        const char* name;
        CsvOptions options;
        std::string_view specials;
        std::string readBack;
    };
    const Case cases[] = {
        {"csv", CsvOptions::ForSpreadsheets(','), "\";\n\r", "csv {} ';'"},
        {"csv with commas", CsvOptions::ForSpreadsheets('.'), "\",\n\r", "csv {} ','"},
        {"tsv", CsvOptions::Tsv(), "\t\n\r\\", "tsv {}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder_.Path() / "places.txt";
        std::vector<std::string> fields;
        // Letters of one and two bytes, so that the words start anywhere in a character: up to
        // 18 letters, 24 bytes.
        const auto letter = [](std::size_t i) { return i % 3 == 0 ? "ж" : "a"; };
        for (std::size_t length = 0; length <= 18; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                for (const char special : c.specials) {
                    std::string field;
                    for (std::size_t i = 0; i < length; ++i) {
                        field += i == at ? std::string(1, special) : letter(i);
                    }
                    fields.push_back(field);
                    // at == length: the letters alone.
                    if (at == length) {
                        break;
                    }
                }
            }
        }
        std::string expected =
            "{\"bom\": " + std::string(c.options.bom ? "true" : "false") + ", \"rows\": [";
        {
            CsvWriter writer(path, c.options);
            for (std::size_t i = 0; i < fields.size(); ++i) {
                // Each field alone, then between two others.
                const std::vector<Cell> alone{std::string_view(fields[i])};
                const std::vector<Cell> between{std::string_view("x"), std::string_view(fields[i]),
                                                std::string_view("y")};
                writer.WriteRow(alone);
                writer.WriteRow(between);
                expected += (i > 0 ? ", [" : "[") + JsonText(fields[i]) + "], [\"x\", " +
                            JsonText(fields[i]) + ", \"y\"]";
            }
            writer.Commit();
        }
        expected += "]}";
        std::string arguments = c.readBack;
        arguments.replace(arguments.find("{}"), 2, path.string());
        const std::string read = ReadBack(arguments);
        // An empty field alone is an empty line, which Python's CSV reader takes for no field.
        std::string kept = expected;
        if (!c.options.tsv) {
            kept.replace(kept.find("[\"\"]"), 4, "[]");
        }
        EXPECT_EQ(read, kept);
    }
}

TEST_F(WritersTest, JsonLinesEscapesEveryString) {
    const fs::path path = folder_.Path() / "out.jsonl";
    JsonLinesWriter writer(path);
    const std::string controls("q\"b\\s/\n\r\t\b\f\x01\x1f", 13);
    const std::vector<JsonMember> first{{"регион", std::string_view("Край")},
                                        {"year", 2000.0},
                                        {"value", 12.5},
                                        {"controls", std::string_view(controls)}};
    const std::vector<JsonMember> second{{"bad", std::string_view("a\xFF"
                                                                  "b\xD0")},
                                         {"nan", kNan},
                                         {"inf", std::numeric_limits<double>::infinity()},
                                         {"tiny", 5e-324}};
    writer.WriteObject(first);
    writer.WriteObject(second);
    writer.Commit();
    EXPECT_EQ(ReadBack("jsonl " + path.string()),
              R"([{"controls": "q\"b\\s/\n\r\t\b\f\u0001\u001f", "value": 12.5, "year": 2000, )"
              R"("регион": "Край"}, {"bad": "a�b�", "inf": null, "nan": null, "tiny": 5e-324}])");
}

TEST_F(WritersTest, XlsxKeepsNumbersBoldHeaderAndWidths) {
    const fs::path path = folder_.Path() / "out.xlsx";
    XlsxWriter writer(path);
    const std::vector<Cell> header{std::string_view("Регион"), std::string_view("Год"),
                                   std::string_view("Значение")};
    const std::string longName(30, 'x');
    const std::vector<Cell> row1{std::string_view(longName), 2000.0, 12.5};
    // A figure that is not finite is written as the program shows it, not left blank.
    const std::vector<Cell> row2{std::string_view("Край"), 2001.0, kNan};
    const std::vector<Cell> row3{std::string_view("Юг"), 2002.0,
                                 -std::numeric_limits<double>::infinity()};
    writer.WriteHeader(header);
    writer.WriteRow(row1);
    writer.WriteRow(row2);
    writer.WriteRow(row3);
    EXPECT_FALSE(fs::exists(path));
    writer.Commit();
    EXPECT_EQ(ReadBack("xlsx " + path.string()),
              R"({"bold": [true, true, true], "rows": [["Регион", "Год", "Значение"], )"
              R"([")" +
                  longName +
                  R"(", 2000, 12.5], ["Край", 2001, "NAN"], ["Юг", 2002, "-INF"]], )"
                  R"("widths": {"A": 35, "B": 7, "C": 11}})");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.xlsx"});
}

// The windows' QApplication sets the user's locale, and libxlsxwriter prints its doubles with
// printf: a Russian LC_NUMERIC must not turn 90.1 into "90,1" in the sheet or in a column's width.
TEST_F(WritersTest, XlsxIsTheSameWhateverTheCLibraryLocale) {
    const std::vector<Cell> header{std::string_view("Год"), std::string_view("Заболеваемость"),
                                   std::string_view("Темп роста"), std::string_view("p")};
    const std::vector<Cell> row{1999.0, static_cast<double>(90.1f), 0.965, 5.214e-19};
    const auto write = [&](const fs::path& path) {
        XlsxWriter writer(path);
        writer.WriteHeader(header);
        writer.WriteRow(row);
        writer.Commit();
    };
    const fs::path c = folder_.Path() / "c.xlsx";
    write(c);
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // From the build tree (LOCPATH), so that it is there on a machine with no locales installed.
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr)
        << "LOCPATH=" << std::getenv("LOCPATH");
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const fs::path russian = folder_.Path() / "ru.xlsx";
    write(russian);
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_EQ(ReadBack("xlsx " + russian.string()),
              R"({"bold": [true, true, true, true], "rows": [["Год", "Заболеваемость", )"
              R"("Темп роста", "p"], [1999, 90.0999984741211, 0.965, 5.214e-19]], )"
              R"("widths": {"A": 7, "B": 20, "C": 13, "D": 12}})");
    const std::string calc = ReadBackWithLibreOffice("--widths " + russian.string());
    EXPECT_EQ(calc.substr(0, calc.find(R"(, "widths")")),
              R"({"rows": [["Год", "Заболеваемость", "Темп роста", "p"], )"
              R"(["1999", "90.0999984741211", "0.965", "5.214E-019"]])");
    EXPECT_EQ(calc, ReadBackWithLibreOffice("--widths " + c.string()));
}

// Every writer under a folder and a file of Cyrillic names: the names reach the system whole
// (on Windows through its wide-character calls, and libxlsxwriter, which opens its files by
// narrow names, through their short forms), the files are complete where they were asked for,
// and no temporary file is left beside them.
TEST_F(WritersTest, CyrillicFolderAndFileNames) {
    const fs::path folder = folder_.Path() / fs::path(u8"Данные за годы");
    fs::create_directories(folder);
    {
        CsvWriter writer(folder / fs::path(u8"ряды.csv"));
        const std::vector<Cell> row{std::string_view("Год"), 1999.0};
        writer.WriteRow(row);
        writer.Commit();
    }
    {
        XlsxWriter writer(folder / fs::path(u8"ряды.xlsx"));
        const std::vector<Cell> row{std::string_view("Год"), 1999.0};
        writer.WriteRow(row);
        writer.Commit();
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ряды.csv", "ряды.xlsx"}));

    std::ifstream csv(folder / fs::path(u8"ряды.csv"), std::ios::binary);
    std::stringstream text;
    text << csv.rdbuf();
    EXPECT_EQ(text.str(), "\xD0\x93\xD0\xBE\xD0\xB4,1999\n");
    std::ifstream xlsx(folder / fs::path(u8"ряды.xlsx"), std::ios::binary);
    std::string head(4, '\0');
    xlsx.read(head.data(), 4);
    EXPECT_EQ(head, std::string("PK\x03\x04", 4)) << "a zip file";
    xlsx.seekg(0, std::ios::end);
    EXPECT_GT(xlsx.tellg(), 1000);
}

TEST_F(WritersTest, FailureLeavesNoFileBehind) {
    // A missing folder.
    try {
        CsvWriter writer(folder_.Path() / "missing" / "out.csv");
        ADD_FAILURE() << "opened";
    } catch (const EOutputError& error) {
        EXPECT_EQ(error.Message(), "Не удалось записать файл «" +
                                       (folder_.Path() / "missing" / "out.csv").string() +
                                       "»: нет такой папки");
    }

#ifndef _WIN32
    // (Windows has no file size limit to stand in for it; the injected failures of the safe
    // writer's tests cover a full disk there.)
    // A disk that fills up half way: the file size limit stands in for it. The old target stays
    // as it was and no temporary file is left.
    const fs::path path = folder_.Path() / "out.csv";
    std::ofstream(path) << "old";
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100'000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool failed = false;
    try {
        CsvWriter writer(path);
        const std::string text(1000, 'x');
        const std::vector<Cell> row{std::string_view(text)};
        for (int i = 0; i < 10'000; ++i) {
            writer.WriteRow(row);
        }
        writer.Commit();
    } catch (const EOutputError& error) {
        failed = true;
        EXPECT_EQ(error.Message().rfind("Не удалось записать файл «" + path.string() + "»: ", 0),
                  0u)
            << error.Message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "old");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.csv"});
#else
    std::ofstream(folder_.Path() / "out.csv") << "old";
#endif

    // A writer abandoned without Commit leaves nothing either (on Windows an XLSX writer's open
    // temporary file would stay until the program ends).
    {
        JsonLinesWriter writer(folder_.Path() / "abandoned.jsonl");
        const std::vector<JsonMember> object{{"a", 1.0}};
        writer.WriteObject(object);
    }
    {
        XlsxWriter writer(folder_.Path() / "abandoned.xlsx");
        const std::vector<Cell> row{1.0};
        writer.WriteRow(row);
    }
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.csv"});
}

} // namespace
