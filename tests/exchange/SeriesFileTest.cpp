#include "exchange/ExchangeErrors.h"
#include "exchange/sheets/SeriesFile.h"
#include "exchange/sheets/SheetReader.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace trevian::exchange;
namespace fs = std::filesystem;

namespace {

SeriesCell N(std::string text) {
    return {std::move(text), true};
}
SeriesCell T(std::string text) {
    return {std::move(text), false};
}

// The fixtures of Python's zipfile, made once by ctest (or here, when run alone), and the files
// each test writes in a folder of the suite's own.
class SeriesFileTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists(Fixtures() / "complete")) {
            const std::string command =
                "/usr/bin/python3 " SHEET_FIXTURES_SCRIPT " " + Fixtures().string();
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        written_ = std::make_unique<trevian::testing::TestFolder>("sheets");
    }
    static void TearDownTestSuite() { written_.reset(); }

    static fs::path Fixtures() { return SHEET_FIXTURES_DIR; }
    static fs::path Written() { return written_->Path(); }
    static std::string Fixture(const char* name) { return (Fixtures() / name).string(); }

    static std::string WriteFile(const std::string& name, const std::string& bytes) {
        const fs::path path = Written() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // An XLSX book made with libxlsxwriter: the first sheet filled by `fill`, a second one with
    // other numbers that must not be read.
    static std::string WriteXlsx(const std::string& name,
                                 const std::function<void(lxw_worksheet*, lxw_format*)>& fill) {
        const std::string path = (Written() / name).string();
        lxw_workbook* book = workbook_new(path.c_str());
        lxw_worksheet* first = workbook_add_worksheet(book, "Данные");
        lxw_worksheet* second = workbook_add_worksheet(book, "Другое");
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        fill(first, bold);
        worksheet_write_number(second, 0, 0, 1990, nullptr);
        worksheet_write_number(second, 0, 1, 99, nullptr);
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return path;
    }

    static void ExpectRefused(const std::string& path, const std::string& message) {
        try {
            SeriesFromFile(path);
            ADD_FAILURE() << "accepted " << path;
        } catch (const EInputError& error) {
            if (message.empty()) {
                EXPECT_FALSE(error.Message().empty());
            } else {
                EXPECT_EQ(error.Message(), message) << path;
            }
        }
    }

    static inline std::unique_ptr<trevian::testing::TestFolder> written_;
};

const SeriesTable kThreeYears{2000, {N("12.5"), N("0.30000000000000004"), T("н/д")}};

TEST_F(SeriesFileTest, ReadsTextFilesInTheirEncodings) {
    // UTF-8 with a byte-order mark, semicolons and a decimal comma.
    EXPECT_EQ(SeriesFromFile(WriteFile("bom.csv", "\xEF\xBB\xBFГод;Заболеваемость\r\n2000;12,5\r\n"
                                                  "2001;0,30000000000000004\r\n2002;н/д\r\n")),
              kThreeYears);
    // Windows-1251, tabs: "Год", "н/д".
    EXPECT_EQ(
        SeriesFromFile(WriteFile("cp1251.txt", "\xC3\xEE\xE4\tx\n2000\t12.5\n"
                                               "2001\t0.30000000000000004\n2002\t\xED/\xE4\n")),
        kThreeYears);
    // A comma file whose name says spreadsheet: the content decides.
    EXPECT_EQ(SeriesFromFile(WriteFile("named.xlsx", "2000,1\n2001,2\n")),
              (SeriesTable{2000, {N("1"), N("2")}}));
}

TEST_F(SeriesFileTest, ReadsTheFirstSheetOfAnXlsxBook) {
    const std::string path = WriteXlsx("series.xlsx", [](lxw_worksheet* sheet, lxw_format* bold) {
        worksheet_write_string(sheet, 0, 0, "Год", bold);
        worksheet_write_string(sheet, 0, 1, "Заболеваемость", bold);
        worksheet_write_number(sheet, 1, 0, 2000, nullptr);
        worksheet_write_number(sheet, 1, 1, 12.5, nullptr);
        worksheet_write_number(sheet, 2, 0, 2001, nullptr);
        // Stored by libxlsxwriter as "0.3333333333333333" and "1E-07".
        worksheet_write_number(sheet, 2, 1, 1.0 / 3, nullptr);
        worksheet_write_number(sheet, 3, 0, 2002, nullptr);
        worksheet_write_string(sheet, 3, 1, "н/д", nullptr);
        worksheet_write_number(sheet, 4, 0, 2003, nullptr);
        worksheet_write_number(sheet, 4, 1, 1e-7, nullptr);
    });
    EXPECT_EQ(SeriesFromFile(path),
              (SeriesTable{2000, {N("12.5"), N("0.3333333333333333"), T("н/д"), N("1e-07")}}));
}

TEST_F(SeriesFileTest, FindsTheYearsAndTheFirstNumericColumnBesideThem) {
    // The table starts at B3, with a text column between the years and the values, and the
    // values typed as texts with a decimal comma.
    const std::string path = WriteXlsx("offset.xlsx", [](lxw_worksheet* sheet, lxw_format*) {
        worksheet_write_string(sheet, 0, 0, "Отчёт", nullptr);
        for (int i = 0; i < 3; ++i) {
            const auto row = static_cast<lxw_row_t>(2 + i);
            worksheet_write_number(sheet, row, 1, 2010 + i, nullptr);
            worksheet_write_string(sheet, row, 2, "грипп", nullptr);
            worksheet_write_string(sheet, row, 3, i == 1 ? "1 234,5" : "7,25", nullptr);
        }
    });
    // The title above the table is left out, and the note says so, naming its row.
    EXPECT_EQ(SeriesFromFile(path), (SeriesTable{2010,
                                                 {N("7.25"), N("1234.5"), N("7.25")},
                                                 "пропущена строка 1 над таблицей: «Отчёт»"}));
}

TEST_F(SeriesFileTest, ReadsTheFirstTableOfAnOdsBook) {
    EXPECT_EQ(SeriesFromFile(Fixture("series.ods")),
              (SeriesTable{2000, {N("12.5"), N("0.30000000000000004"), T("н  д"), N("1e-07")}}));
    // As LibreOffice Calc 7.4 saves one, from data/libreoffice-series.csv.
    EXPECT_EQ(SeriesFromFile((fs::path(SHEET_FIXTURES_SCRIPT).parent_path() / "data" /
                              "libreoffice-series.ods")
                                 .string()),
              (SeriesTable{2001, {N("12.5"), N("13"), N("14.25"), N("15")}}));
}

TEST_F(SeriesFileTest, ExpandsRepeatedCellsButNotTrailingEmptiness) {
    const CellGrid grid = ReadFirstSheet(ReadFile(Fixture("repeated.ods")));
    ASSERT_EQ(grid.rows.size(), 3u);
    EXPECT_EQ(grid.rows[0].size(), 16004u);
    EXPECT_EQ(grid.rows[0][2], "7");
    EXPECT_EQ(grid.rows[0][16003], "8");
    EXPECT_EQ(grid.rows[1], std::vector<std::string>{"1"});
    EXPECT_EQ(grid.lines, (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST_F(SeriesFileTest, RefusesWhatIsNotASeriesFile) {
    const std::string tooLarge = "Книга распаковывается больше чем в 64 МиБ: для ряда по годам это "
                                 "слишком много";
    ExpectRefused(Fixture("bomb_declared.xlsx"), tooLarge);
    ExpectRefused(Fixture("bomb.ods"), tooLarge);
    // Sizes that lie: the reading stops at the declared size or the bound, whichever is first.
    ExpectRefused(Fixture("bomb_lying.xlsx"), "");
    ExpectRefused(Fixture("many_rows.ods"),
                  "В листе больше миллиона ячеек: для ряда по годам это слишком много");
    ExpectRefused(Fixture("not_a_workbook.zip"),
                  "Файл не похож на книгу XLSX или ODS: в архиве нет листа");
    ExpectRefused(Fixture("text.odt"), "Файл не похож на книгу XLSX или ODS: это другой документ");
    // The XML reader's own refusals, in words of the program's.
    ExpectRefused(Fixture("undeclared_entity.xlsx"),
                  "Файл книги повреждён: в части xl/worksheets/sheet1.xml, в строке 1, нарушена "
                  "разметка XML");
    ExpectRefused(Fixture("truncated.xlsx"),
                  "Файл книги повреждён: часть xl/worksheets/sheet1.xml обрывается на строке 2");
    ExpectRefused(Fixture("big_entity.xlsx"), "Файл книги повреждён: в части "
                                              "xl/worksheets/sheet1.xml есть объявление DTD, "
                                              "какого в книгах не бывает");
    ExpectRefused(WriteFile("damaged.xlsx", "PK\x03\x04garbage"),
                  "Файл книги повреждён: архив не читается");
    const std::string xls =
        WriteFile("old.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    ExpectRefused(xls,
                  "Файл «" + xls + "» в старом формате XLS: сохраните книгу как XLSX, ODS или CSV");
    const std::string missing = (Written() / "missing.csv").string();
    ExpectRefused(missing, "Не удалось открыть файл «" + missing + "»: такого файла нет");
    ExpectRefused(Written().string(),
                  "Не удалось открыть файл «" + Written().string() + "»: это папка, а не файл");
}

TEST_F(SeriesFileTest, AStopRequestEndsTheReading) {
    std::atomic<bool> stop = true;
    // Two million rows: the reader looks at the request long before its cell bound.
    const std::string book = ReadFile(Fixture("many_rows.ods"));
    EXPECT_THROW(ReadFirstSheet(book, &stop), trevian::EAbort);
    EXPECT_THROW(SeriesFromFile(Fixture("series.ods"), &stop), trevian::EAbort);
    stop = false;
    EXPECT_EQ(SeriesFromFile(Fixture("series.ods"), &stop).values.size(), 4u);
}

TEST_F(SeriesFileTest, RefusesALargeFileWithoutReadingIt) {
    // Sparse, so it takes no room; reading it through would take minutes, not the test's time.
    const fs::path path = Written() / "huge.csv";
    { std::ofstream(path) << "1\n"; }
    fs::resize_file(path, 20ULL << 30);
    ExpectRefused(path.string(), "Не удалось открыть файл «" + path.string() +
                                     "»: он больше 50 МБ, для ряда по годам это слишком много");
    fs::remove(path);
}

// The hostile books are read in a forked child under an address-space limit: Windows has neither,
// and the bounds on the text and the nesting that the cases meet are the same code on both.
#ifndef _WIN32
// How a file fared in a child process whose memory is bounded: read (with its count of values),
// refused (with the message), or stopped by the bound.
struct BoundedOutcome {
    std::string kind; // "read", "refused", "out of memory", "killed", "too long"
    std::string detail;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// What a book may take beyond what the test process already holds: far more than any series
// needs, and far less than the gigabytes a hostile book asks for.
constexpr std::uint64_t kChildMemoryBytes = 768ULL << 20;

std::uint64_t ProcessKiB(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoull(line.substr(std::string(field).size()));
        }
    }
    return 0;
}

// Reads the file with SeriesFromFile in a forked child. The bound is the address space
// (setrlimit); under AddressSanitizer, whose shadow memory leaves no room for that, the parent
// watches the child's resident memory instead.
BoundedOutcome ReadUnderMemoryLimit(const std::string& path) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return {"killed", "no pipe"};
    }
    const std::uint64_t base = ProcessKiB(::getpid(), kAddressSanitizer ? "VmRSS:" : "VmSize:");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (!kAddressSanitizer) {
            const rlimit limit{base * 1024 + kChildMemoryBytes, base * 1024 + kChildMemoryBytes};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        std::string report;
        try {
            report = "read\n" + std::to_string(SeriesFromFile(path).values.size());
        } catch (const EInputError& error) {
            report = "refused\n" + error.Message();
        } catch (const std::bad_alloc&) {
            report = "out of memory\n";
        }
        const ssize_t written = ::write(channel[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    // The pipe stays open until the child ends; the wait polls so that the watch can run.
    const auto start = std::chrono::steady_clock::now();
    std::string kind;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (kAddressSanitizer &&
            ProcessKiB(child, "VmRSS:") * 1024 > base * 1024 + kChildMemoryBytes) {
            kind = "out of memory";
        } else if (std::chrono::steady_clock::now() - start > std::chrono::minutes(2)) {
            kind = "too long";
        }
        if (!kind.empty()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(channel[0]);
            return {kind, ""};
        }
        ::usleep(5000);
    }
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.find('\n') == std::string::npos) {
        return {"killed", WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : ""};
    }
    const std::size_t end = report.find('\n');
    return {report.substr(0, end), report.substr(end + 1)};
}

struct HostileCase {
    const char* file; // under the fixtures folder, or data/ beside this test
    BoundedOutcome expected;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.file;
}

const std::string kTooMuchText =
    "В листе больше 32 МиБ текста: для ряда по годам это слишком много";

class BoundedSheetTest : public SeriesFileTest, public testing::WithParamInterface<HostileCase> {};

// Each book unpacks within the budget and asked the reader for gigabytes; each is refused under a
// bound of memory that the sane books keep well within.
TEST_P(BoundedSheetTest, ReadsOrRefusesWithinBoundedMemory) {
    const HostileCase& c = GetParam();
    const std::string_view file = c.file;
    const BoundedOutcome outcome = ReadUnderMemoryLimit(
        file.starts_with("data/") ? (fs::path(SHEET_FIXTURES_SCRIPT).parent_path() / file).string()
                                  : Fixture(c.file));
    EXPECT_EQ(outcome.kind, c.expected.kind) << outcome.detail;
    EXPECT_EQ(outcome.detail, c.expected.detail);
}

INSTANTIATE_TEST_SUITE_P(
    Books, BoundedSheetTest,
    testing::Values(
        HostileCase{"hostile/rows_repeated.ods", {"refused", kTooMuchText}},
        HostileCase{"hostile/columns_repeated.ods", {"refused", kTooMuchText}},
        HostileCase{"hostile/spaces.ods", {"refused", kTooMuchText}},
        HostileCase{"hostile/shared_string.xlsx", {"refused", kTooMuchText}},
        HostileCase{"hostile/entity.xlsx",
                    {"refused", "Файл книги повреждён: в части xl/worksheets/sheet1.xml "
                                "есть объявление DTD, какого в книгах не бывает"}},
        HostileCase{"hostile/nested.xlsx",
                    {"refused", "Файл книги повреждён: в части xl/worksheets/sheet1.xml "
                                "элементы вложены глубже 256 уровней"}},
        // LibreOffice ends a sheet with a million repeated empty rows, which cost nothing.
        HostileCase{"series.ods", {"read", "4"}}, HostileCase{"repeated.ods", {"read", "3"}},
        // Saved by LibreOffice Calc 7.4 from data/libreoffice-series.csv.
        HostileCase{"data/libreoffice-series.ods", {"read", "4"}}),
    [](const auto& info) {
        std::string name;
        for (const char* ch = info.param.file; *ch != 0; ++ch) {
            name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
        }
        return name;
    });

#endif

} // namespace

namespace trevian::exchange {

void PrintTo(const SeriesTable& table, std::ostream* os) {
    *os << "first year " << (table.firstYear ? std::to_string(*table.firstYear) : "none") << ":";
    for (const SeriesCell& cell : table.values) {
        *os << (cell.numeric ? " " : " text:") << '"' << cell.text << '"';
    }
    if (!table.note.empty()) {
        *os << "; " << table.note;
    }
}

} // namespace trevian::exchange
