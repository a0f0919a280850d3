#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTableWidget>

#include <charconv>
#include <functional>
#ifndef _WIN32
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/UserSettings.h"
#include "tests/ui/DataWindowFixture.h"
#include "tests/support/QtTestFolder.h"

namespace trevian::testing {
namespace {

// Files that LibreOffice Calc saved (tests/ui/data/libreoffice/make-files.py), opened through the
// data window's own path and analysed: every value arrives as the number Calc held.
struct CalcFile {
    const char* name;
    const char* file;
};

void PrintTo(const CalcFile& c, std::ostream* out) {
    *out << c.file;
}

class LibreOfficeFileTest : public DataWindowTest, public ::testing::WithParamInterface<CalcFile> {
protected:
    TestFolder folder{"calc-files"};
};

#ifndef _WIN32
// How many times the file was opened while `open` ran, as the kernel reports it (inotify).
int OpensDuring(const QString& path, const std::function<void()>& open) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    // The closes keep two opens apart: the kernel merges an event into an unread one just like it.
    EXPECT_GE(
        ::inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE_NOWRITE),
        0);
    open();
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            opens += (event->mask & IN_OPEN) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    return opens;
}
#endif

TEST_P(LibreOfficeFileTest, OpensWithEveryValueAndAnalyses) {
    // A copy of its own, so that no other test's reading of the file is counted.
    const QString path = QtFile(folder, QString::fromUtf8(GetParam().file));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TREVIAN_TEST_DATA) + "/libreoffice/" +
                                QString::fromUtf8(GetParam().file),
                            path));
    Fill(1999, {"keep"});
#ifndef _WIN32
    EXPECT_EQ(OpensDuring(path, [&] { Data().OpenFile(path); }), 1)
        << "the file is read once, within the size limit, and the workbook reader takes its bytes";
#else
    // Windows has no count of a file's opens to ask: what was read is checked all the same.
    Data().OpenFile(path);
#endif
    EXPECT_EQ(FirstYear()->value(), 2001);
    EXPECT_EQ(Model().State().values, Local(QStringList{"12.5", "13", "14.25", "15", "16.1"}));

    ModalDriver driver;
    Analyse(driver);
    ASSERT_EQ(Form1->History().Runs().size(), 1u);
    const RunRecord& run = Form1->History().Runs().back();
    EXPECT_EQ(run.firstYear, 2001);
    EXPECT_EQ(run.lastYear, 2005);
    EXPECT_EQ(run.values, (std::vector<float>{12.5f, 13.0f, 14.25f, 15.0f, 16.1f}));
    EXPECT_TRUE(run.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calc, LibreOfficeFileTest,
    ::testing::Values(CalcFile{"xlsx", "series.xlsx"}, CalcFile{"ods", "series.ods"},
                      CalcFile{"csv_saved_in_a_Russian_profile", "series-ru.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

// The regional report of make-files.py: 25 years from 2000, the counts, the population and the
// rate as Calc's formula worked it out.
double ReportCases(int i) {
    return 100 + 7 * i;
}
double ReportPopulation(int i) {
    return 1234567 - 1000 * i;
}
double ReportRate(int i) {
    return ReportCases(i) / ReportPopulation(i) * 100000;
}

QString Shortest(double value) {
    char text[32];
    return QString::fromLatin1(text, std::to_chars(text, text + sizeof text, value).ptr - text);
}

QString CalcFile(const char* name) {
    return QStringLiteral(TREVIAN_TEST_DATA) + "/libreoffice/" + QString::fromUtf8(name);
}

// The table's values as numbers, whatever separator the window shows them with.
std::vector<double> Numbers(const QStringList& cells) {
    std::vector<double> numbers;
    for (QString cell : cells) {
        numbers.push_back(cell.replace(u',', u'.').toDouble());
    }
    return numbers;
}

const QString ReportNote =
    "значения из столбца «Заболеваемость на 100 тыс.»; не взяты: «Число случаев», "
    "«Среднегодовая численность населения»; пропущены строки 1–2 над таблицей: «Год Число "
    "случаев Среднегодовая…»; пропущены строки 28–29 под таблицей: «Итого 4600»";

class ValueColumnTest : public DataWindowTest {
protected:
    void SetUp() override {
        DataWindowTest::SetUp();
        // No choice remembered from another test.
        UserSettings().remove("valueColumns");
    }

    // Calc keeps 15 significant digits of a formula's result in the files it writes.
    static void ExpectReportRates(const QStringList& cells) {
        constexpr double tolerance = 1e-14;
        const std::vector<double> numbers = Numbers(cells);
        ASSERT_EQ(numbers.size(), 25u);
        for (int i = 0; i < 25; ++i) {
            EXPECT_NEAR(numbers[i], ReportRate(i), ReportRate(i) * tolerance)
                << "year " << 2000 + i;
        }
    }

    // Ctrl+V in the table, with the regional report on the clipboard: its rate column is taken.
    void PasteAndExpectTheReport() {
        ModalDriver driver;
        driver.Run([] {
            Table()->setFocus();
            QTest::keyClick(Table(), Qt::Key_V, Qt::ControlModifier);
        });
        EXPECT_EQ(FirstYear()->value(), 2000);
        ExpectReportRates(Model().State().values);
        EXPECT_EQ(Data().StatusText(), "Вставлено: 25 значений; " + ReportNote);
    }
};

struct ReportFile {
    const char* file;
};

void PrintTo(const ReportFile& c, std::ostream* out) {
    *out << c.file;
}

class ReportFileTest : public ValueColumnTest, public ::testing::WithParamInterface<ReportFile> {};

// A title, counts, population, the rate as a formula, a total and the source under the table:
// the rate is read, no question asked, and the status line says which column and what was left.
TEST_P(ReportFileTest, TakesTheRateColumnByItsHeaderAndNamesWhatItLeft) {
    Fill(1999, {"keep"});
    ModalDriver driver; // no dialog: the header names the rate
    driver.Run([&] { Data().OpenFile(CalcFile(GetParam().file)); });
    EXPECT_EQ(FirstYear()->value(), 2000);
    ExpectReportRates(Model().State().values);
    EXPECT_EQ(
        Data().StatusText(),
        QStringLiteral("Открыт файл «%1»: 25 значений; ").arg(QString::fromUtf8(GetParam().file)) +
            ReportNote);
}

INSTANTIATE_TEST_SUITE_P(Calc, ReportFileTest,
                         ::testing::Values(ReportFile{"report.xlsx"}, ReportFile{"report.ods"},
                                           ReportFile{"report-ru.csv"}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) {
                                     return !std::isalnum(static_cast<unsigned char>(c));
                                 },
                                 '_');
                             return name;
                         });

// The same range as Calc puts it on the clipboard (its cells as shown, a tab between them).
TEST_F(ValueColumnTest, APastedReportTakesTheRateColumnToo) {
    ShowData();
    QFile csv(CalcFile("report-ru.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    PutOnClipboard(QString::fromUtf8(csv.readAll()).replace(u';', u'\t'));
    PasteAndExpectTheReport();
}

// Calc puts a range on the clipboard as HTML too, a <table> of the cells beside the text: the
// paste reads the text, as the file reads, whatever the HTML holds.
TEST_F(ValueColumnTest, APastedRangeWithItsHtmlReadsAsTheFile) {
    ShowData();
    QFile csv(CalcFile("report-ru.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QString html = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html>\n<head>\n"
        "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n"
        "<title></title>\n<meta name=\"generator\" content=\"LibreOffice\"/>\n</head>\n"
        "<body>\n<table cellspacing=\"0\" border=\"0\">\n\t<colgroup span=\"4\" "
        "width=\"85\"></colgroup>\n");
    QString text;
    for (const QString& line : lines) {
        const QStringList cells = line.split(u';');
        html += "\t<tr>\n";
        for (const QString& cell : cells) {
            bool number = false;
            QString(cell).replace(u',', u'.').toDouble(&number);
            html += number ? QStringLiteral("\t\t<td height=\"17\" align=\"right\" sdval=\"%1\" "
                                            "sdnum=\"1049;\">%2</td>\n")
                                 .arg(QString(cell).replace(u',', u'.'), cell)
                           : QStringLiteral("\t\t<td height=\"17\" align=\"left\">%1</td>\n")
                                 .arg(cell.toHtmlEscaped());
        }
        html += "\t</tr>\n";
        text += cells.join(u'\t') + "\n";
    }
    html += "</table>\n</body>\n</html>\n";
    auto* mime = new QMimeData; // the clipboard owns it
    mime->setHtml(html);
    mime->setText(text);
    QApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasHtml());
    PasteAndExpectTheReport();
}

// Counts and population without a rate: the rate per 100 000 is offered among the columns, and
// the choice is kept for a file with the same header.
TEST_F(ValueColumnTest, CountsAndPopulationOfferTheRateAndTheChoiceIsRemembered) {
    QStringList shown;
    int selected = -1;
    ModalDriver driver;
    driver.ExpectDialog("trevian::ColumnChooser", "Столбец значений")
        .Inspect([&](QWidget& dialog) {
            auto* table = dialog.findChild<QTableWidget*>("ColumnsTable");
            ASSERT_NE(table, nullptr);
            for (int row = 0; row < table->rowCount(); ++row) {
                shown << table->item(row, 0)->text() + " | " + table->item(row, 1)->text();
            }
            selected = table->currentRow();
        })
        .ClickButton("Взять");
    driver.Run([&] { Data().OpenFile(CalcFile("counts.xlsx")); });
    const QString rates = Local(Shortest(ReportRate(0)) + "; " + Shortest(ReportRate(1)) + "; " +
                                Shortest(ReportRate(2)) + "; " + Shortest(ReportRate(3)) + "; …");
    EXPECT_EQ(shown,
              (QStringList{"Число случаев | 100; 107; 114; 121; …",
                           "Среднегодовая численность населения | 1234567; 1233567; 1232567; "
                           "1231567; …",
                           "Заболеваемость на 100 000, рассчитанная: «Число случаев» / "
                           "«Среднегодовая численность населения» × 100 000 | " +
                               rates}));
    EXPECT_EQ(selected, 2) << "the offered rate comes first selected";
    QStringList expected;
    for (int i = 0; i < 25; ++i) {
        expected << Local(Shortest(ReportRate(i)));
    }
    EXPECT_EQ(Model().State().values, expected);
    EXPECT_EQ(Data().StatusText(),
              "Открыт файл «counts.xlsx»: 25 значений; значения из столбца «Заболеваемость на "
              "100 000, рассчитанная: «Число случаев» / «Среднегодовая численность населения» × "
              "100 000»; пропущены строки 1–2 над таблицей: «Год Число случаев Среднегодовая…»; "
              "пропущены строки 28–29 под таблицей: «Итого 4600»");

    // The same header in another book: no question, the same column.
    Fill(1999, {"keep"});
    ModalDriver again;
    again.Run([&] { Data().OpenFile(CalcFile("counts.ods")); });
    EXPECT_EQ(Model().State().values, expected);
}

TEST_F(ValueColumnTest, ChoosingAnotherColumnTakesItAndCancellingKeepsTheTable) {
    ModalDriver driver;
    driver.ExpectDialog("trevian::ColumnChooser", "Столбец значений")
        .Inspect(
            [](QWidget& dialog) { dialog.findChild<QTableWidget*>("ColumnsTable")->selectRow(0); })
        .ClickButton("Взять");
    driver.Run([&] { Data().OpenFile(CalcFile("counts.ods")); });
    EXPECT_EQ(Numbers(Model().State().values).front(), 100);
    EXPECT_TRUE(Data().StatusText().contains(
        "значения из столбца «Число случаев»; не взяты: «Среднегодовая численность населения»"))
        << Data().StatusText().toStdString();

    UserSettings().remove("valueColumns");
    Fill(1999, {"keep"});
    driver.ExpectDialog("trevian::ColumnChooser", "Столбец значений").ClickButton("Отмена");
    driver.Run([&] { Data().OpenFile(CalcFile("counts.xlsx")); });
    EXPECT_EQ(Model().State().values, QStringList{"keep"});
    EXPECT_EQ(FirstYear()->value(), 1999);
}

} // namespace
} // namespace trevian::testing
