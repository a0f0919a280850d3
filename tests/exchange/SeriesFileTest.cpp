#include "ExchangeErrors.h"
#include "SeriesFile.h"
#include "SheetReader.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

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
// each test writes in a folder of its own process.
class SeriesFileTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists(Fixtures() / "complete")) {
            const std::string command = "/usr/bin/python3 " SHEET_FIXTURES_SCRIPT " " +
                                        Fixtures().string();
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        fs::create_directories(Written());
    }
    static void TearDownTestSuite() { fs::remove_all(Written()); }

    static fs::path Fixtures() { return SHEET_FIXTURES_DIR; }
    static fs::path Written() {
        return fs::path(testing::TempDir()) / ("sheet-tests-" + std::to_string(::getpid()));
    }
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

TEST_F(SeriesFileTest, RefusesALargeFileWithoutReadingIt) {
    // Sparse, so it takes no room; reading it through would take minutes, not the test's time.
    const fs::path path = Written() / "huge.csv";
    { std::ofstream(path) << "1\n"; }
    fs::resize_file(path, 20ULL << 30);
    ExpectRefused(path.string(), "Не удалось открыть файл «" + path.string() +
                                     "»: он больше 50 МБ, для ряда по годам это слишком много");
    fs::remove(path);
}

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
