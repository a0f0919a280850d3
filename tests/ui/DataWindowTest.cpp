/*
 * Drives the data window as a user would, by keys, clipboard, drops, buttons and files, and checks
 * the table's model, the status line, the error boxes and what reaches the main window and the run
 * history. Two parameterised suites run through lists of pasted texts and opened files; the other
 * tests follow one course of events each. The fixture's accessors reach the windows through Form1,
 * so a pointer taken from them has to be fetched again after Restart. Boxes are scripted on a
 * ModalDriver before the action that raises them, and dialogs without a script are answered by
 * timers started beforehand.
 */
#include <QAccessible>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <sys/stat.h>

#include "tests/ui/DataWindowFixture.h"
#include "ui/HelpPage.h"
#include "resultsout/ResultsOut.h"
#include "results/ResultsTable.h"
#include "ui/StatisticsTable.h"
#include "platform/LoadableModule.h"
#include "datatable/SeriesCells.h"
#include "tests/support/QtTestFolder.h"

namespace trevian::testing {
namespace {

// What a paste or an opened file must leave in the table, or the message it must be refused with.
struct Expectation {
    std::optional<int> firstYear; // the field's year after it; unchanged (1999) when none
    QStringList cells;
    // PasteTest expects an error box only when this is set, and compares the whole text. OpenTest
    // takes empty cells as the sign of a refusal and compares only the ending, so a case may leave
    // the reason open.
    QString refusal; // the error box's text, full stop included
};

// The name also becomes the test's name, so names must stay distinct once each character that is
// no letter or digit has turned into an underscore.
struct PasteCase {
    const char* name;
    QString text;
    Expectation expected;
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const PasteCase& c, std::ostream* out) {
    *out << c.name;
}

// Whole numbers, so they hold no decimal separator and tests may compare them with the table
// without passing them through Local.
const QStringList FourValues{"10", "12", "13", "15"};

// Each layout, separator, decimal mark, header, space and gap that spreadsheets and people copy.
std::vector<PasteCase> PasteCases() {
    // Cells are written with a decimal point and pass through Local before they are compared. A
    // column of years sets the first year, so 2001 to 2004 gives 2001 and four values, while a
    // paste without years leaves the field at 1999.
    return {
        {"one column", "10\n12\n13\n15", {std::nullopt, FourValues, {}}},
        {"one column with line breaks after it",
         "10\r\n12\r\n13\r\n15\r\n\r\n",
         {std::nullopt, FourValues, {}}},
        {"a single copied cell", "12.5\r\n", {std::nullopt, {"12.5"}, {}}},
        {"a single row", "10\t12\t13\t15\n", {std::nullopt, FourValues, {}}},
        {"a row separated by semicolons", "10;12;13;15", {std::nullopt, FourValues, {}}},
        {"years and values, tab",
         "2001\t10\n2002\t12\n2003\t13\n2004\t15\n",
         {2001, FourValues, {}}},
        {"years and values, semicolons and decimal commas",
         "2001;10,5\n2002;12,25\n",
         {2001, {"10.5", "12.25"}, {}}},
        {"years and values, commas with quoted decimal commas",
         "2001,\"10,5\"\n2002,\"12,25\"\n",
         {2001, {"10.5", "12.25"}, {}}},
        {"a column of decimal commas", "12,5\n13,5\n", {std::nullopt, {"12.5", "13.5"}, {}}},
        {"a header row", "Год\tЗаболеваемость\n2001\t10\n2002\t12\n", {2001, {"10", "12"}, {}}},
        {"a header over one column", "Заболеваемость\n10\n12\n", {std::nullopt, {"10", "12"}, {}}},
        {"spaces and no-break spaces around",
         "  10 \n\u00a012\u00a0\n\t13\n",
         {std::nullopt, {"10", "12", "13"}, {}}},
        {"digit groups", "1 234,5\n2\u00a0345,5\n", {std::nullopt, {"1234.5", "2345.5"}, {}}},
        {"years with a gap",
         "2001\t10\n2002\t12\n2004\t13\n",
         {std::nullopt, {}, "Вставка не удалась: Годы идут не подряд: после 2002 идёт 2004."}},
        {"nothing but line breaks",
         "\r\n\r\n",
         {std::nullopt, {}, "Вставка не удалась: В данных нет ни одного значения."}},
    };
}

// SetUp removes the kept table before each case, so the table starts empty, and a refused paste
// can be expected to leave it with no cells.
class PasteTest : public DataWindowTest, public ::testing::WithParamInterface<PasteCase> {};

// Goes through the shortcut and the real clipboard rather than the model, so the key, the reading
// of the text and the error box are tested together.
TEST_P(PasteTest, CtrlVFillsTheTableFromTheClipboard) {
    const PasteCase& c = GetParam();
    ShowData();
    PutOnClipboard(c.text);
    ModalDriver driver;
    // The box is scripted before the keys are sent, because it comes up while driver.Run is still
    // carrying out the action.
    if (!c.expected.refusal.isEmpty()) {
        ExpectErrorBox(driver, c.expected.refusal);
    }
    driver.Run([] {
        Table()->setFocus();
        QTest::keyClick(Table(), Qt::Key_V, Qt::ControlModifier);
    });
    // A refusal carries neither cells nor a year, so the same two checks also show that a refused
    // paste left the table empty and the year at 1999.
    EXPECT_EQ(Model().State().values, Local(c.expected.cells));
    EXPECT_EQ(FirstYear()->value(), c.expected.firstYear.value_or(1999));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PasteTest, ::testing::ValuesIn(PasteCases()),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names: "years and values, tab" becomes years_and_values__tab. The
                             // cast is needed because std::isalnum is undefined for a negative
                             // char.
                             std::string name;
                             for (const char* ch = info.param.name; *ch != 0; ++ch) {
                                 name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
                             }
                             return name;
                         });

struct FileCase {
    const char* name;
    QString file;     // in tests/ui/data, or written by the test when bytes are given
    QByteArray bytes; // written to file in a temporary folder
    Expectation expected;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

// The series the sample files of the data folder are expected to hold, starting in 2001; the test
// that drops series.ods on the main window compares with it too.
const QStringList SheetValues{"12.5", "13", "14.25", "15"};

// Cases without bytes are looked up in the data folder, and "no such file" names a missing one in
// the same way. The refusals start at the closing quotation mark, since the test checks the path
// in front of it separately. Where the bytes hold zeros their length is given, as a plain literal
// would end at the first one.
std::vector<FileCase> FileCases() {
    return {
        {"csv in utf-8",
         "series.csv",
         "Год,Заболеваемость\n2001,12.5\n2002,13\n",
         {2001, {"12.5", "13"}, {}}},
        {"csv in utf-8 with a byte-order mark", "series-utf8-bom.csv", {}, {2001, SheetValues, {}}},
        {"csv in windows-1251", "series-cp1251.csv", {}, {2001, SheetValues, {}}},
        {"tsv", "series.tsv", "2001\t12.5\n2002\t13\n", {2001, {"12.5", "13"}, {}}},
        {"xlsx, first sheet, the first numeric column beside the years",
         "series.xlsx",
         {},
         {2001, SheetValues, {}}},
        {"ods", "series.ods", {}, {2001, SheetValues, {}}},
        {"an old xls",
         "old.xls",
         QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest",
         {std::nullopt, {}, "» в старом формате XLS: сохраните книгу как XLSX, ODS или CSV."}},
        {"a zip that unpacks too far",
         "bomb.xlsx",
         {},
         {std::nullopt,
          {},
          "»: Книга распаковывается больше чем в 64 МиБ: для ряда по годам это "
          "слишком много."}},
        {"no such file", "missing.csv", {}, {std::nullopt, {}, "»: такого файла нет."}},
        {"not text", "binary.csv", QByteArray("1\0\0\0\x01\x02", 6), {std::nullopt, {}, {}}},
    };
}

class OpenTest : public DataWindowTest, public ::testing::WithParamInterface<FileCase> {
protected:
    // A member rather than a local: it is destroyed after TearDown, so the file is still there
    // while the windows close.
    TestFolder folder{"window"};
};

// Calls OpenFile directly, so a refusal arrives as an exception and no box has to be scripted.
TEST_P(OpenTest, OpensTheFileIntoTheTable) {
    const FileCase& c = GetParam();
    QString path = QStringLiteral(TREVIAN_TEST_DATA) + "/" + c.file;
    if (!c.bytes.isEmpty()) {
        path = QtFile(folder, c.file);
        // Closed at the end of this block, which puts the bytes on the disk before OpenFile reads
        // them.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
    }
    // A table that already holds something shows both outcomes: a refusal must keep this value,
    // and a success must replace it together with its year.
    Fill(1999, {"keep"});
    const bool refused = c.expected.cells.isEmpty();
    std::optional<QString> shown;
    try {
        Data().OpenFile(path);
    } catch (const Exception& error) {
        // Compares what the user would read: the box's text ends in a full stop that the thrown
        // message lacks, which is why the refusals in the list end in one.
        shown = ErrorBoxText(QString::fromStdString(error.Message()));
    }
    // Must be an ASSERT, because the refusal branch dereferences shown.
    ASSERT_EQ(shown.has_value(), refused) << shown.value_or("").toStdString();
    if (refused) {
        // The message names the file as the system writes its paths, and says why, whichever
        // reader refused it.
        const QString ending = c.expected.refusal;
        const QString named = QDir::toNativeSeparators(path);
        // Two openings are accepted. Most refusals state the failure first and give the reason
        // after a colon, while the one for an old XLS makes the file the subject of the sentence,
        // so its ending reads on straight from the quotation mark.
        EXPECT_TRUE(shown->startsWith("Не удалось открыть файл «" + named + "»: ") ||
                    shown->startsWith("Файл «" + named + "»"))
            << shown->toStdString();
        EXPECT_TRUE(shown->endsWith(ending))
            << shown->toStdString() << " / " << ending.toStdString();
        EXPECT_EQ(Model().State().values, QStringList{"keep"}) << "a refusal changes nothing";
    } else {
        EXPECT_EQ(Model().State().values, Local(c.expected.cells));
        EXPECT_EQ(FirstYear()->value(), c.expected.firstYear.value_or(1999));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OpenTest, ::testing::ValuesIn(FileCases()), [](const auto& info) {
    std::string name;
    for (const char* ch = info.param.name; *ch != 0; ++ch) {
        name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
    }
    return name;
});

TEST_F(DataWindowTest, AFileTooLargeForASeriesIsRefusedUnread) {
    TestFolder folder{"window"};
    const QString path = QtFile(folder, "huge.csv");
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 60,000,000 bytes lie above 50 MB whether that is counted as 50,000 000 or as 52,428,800
    // bytes, so the test does not depend on which of them the bound uses.
    ASSERT_TRUE(huge.resize(60'000'000)); // sparse: nothing is written
    huge.close();
    try {
        // OpenFile has to leave by an exception; the line after it is reached only when the file
        // was accepted.
        Data().OpenFile(path);
        ADD_FAILURE() << "a 60 MB file was opened";
    } catch (const Exception& error) {
        EXPECT_EQ(QString::fromStdString(error.Message()),
                  "Не удалось открыть файл «" + path +
                      "»: он больше 50 МБ, для ряда по годам это слишком много");
    }
}

#ifndef _WIN32
// FIFOs and /dev/zero are POSIX files; Windows has neither to put in a series file's place.
TEST_F(DataWindowTest, WhatIsNotARegularFileIsRefusedAtOnceOpenedOrDropped) {
    TestFolder folder{"window"};
    const QString pipe = QtFile(folder, "pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // One check at the end of the test covers three attempts, two opened and one dropped: none of
    // them may have touched this value or its year.
    Fill(1999, {"keep"});
    // Nothing writes to the pipe: opening it for reading in the usual way would wait for ever.
    const std::vector<std::pair<QString, QString>> cases{
        {pipe, "это именованный канал, а не файл"},
        {"/dev/zero", "это устройство, а не файл"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            Data().OpenFile(path);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const Exception& error) {
            EXPECT_EQ(QString::fromStdString(error.Message()),
                      "Не удалось открыть файл «" + path + "»: " + reason);
        }
    }
    // Dropped, it is refused in the error box once the drop is over.
    ModalDriver driver;
    // The same reason as in the exception above, now with the full stop that the box adds.
    ExpectErrorBox(driver,
                   "Не удалось открыть файл «" + pipe + "»: это именованный канал, а не файл.");
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(pipe)});
    driver.Run([&] { Data().Drop(dropped, 0); });
    EXPECT_EQ(Model().State(), (SeriesState{1999, {"keep"}}));
}
#endif

// A reader held on its worker until the test lets it go or the window asks it to stop, so that a
// read lasts exactly as long as the test needs, without a sleep to guess.
class HeldReader {
public:
    // The table is what the reader hands over once it is released; a stopped read gives none.
    explicit HeldReader(exchange::SeriesTable table) : table_(std::move(table)) {}

    // The returned function keeps a pointer to this object, so the HeldReader has to outlive each
    // read that uses it. It runs on the worker's thread, and the other methods on the test's.
    DataWindow::FileReader Reader() {
        return [this](const QString&, const std::atomic<bool>& stop) {
            std::unique_lock lock(mutex_);
            // Waits in steps of a millisecond because stop is a bare atomic flag: setting it wakes
            // nobody, so an unlimited wait would miss a cancel. Each wait gives up the lock, which
            // lets Release and Stopped in.
            while (!released_ && !stop) {
                changed_.wait_for(lock, std::chrono::milliseconds(1));
            }
            // Tested before the table is returned, so a read both released and stopped counts as
            // stopped and ends in an exception instead of a result.
            if (stop) {
                stopped_ = true;
                throw EAbort();
            }
            return table_;
        };
    }
    // The flag stays set, so a release that comes before the worker starts to wait is not lost,
    // and a later read would return at once.
    void Release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Takes the lock because the worker sets the flag on its own thread.
    bool Stopped() {
        const std::lock_guard lock(mutex_);
        return stopped_;
    }

private:
    exchange::SeriesTable table_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    bool stopped_ = false;
};

// While a file is read the window's events go on: a timer ticks, and once the progress box has
// shown, the test acts on it (releases the reader or cancels).
class SlowReadTest : public DataWindowTest {
protected:
    // Opens a file through the held reader; `onProgress` runs once the box is up and the window
    // has served a good number of timer events meanwhile. Returns the box's label.
    QString OpenWhileHeld(HeldReader& held,
                          const std::function<void(QProgressDialog&)>& onProgress) {
        Data().SetFileReader(held.Reader());
        // Counts the events of a one-millisecond timer on the window's thread. They arrive only
        // while OpenFile keeps the event loop turning, which is the behaviour under test.
        int ticks = 0;
        QTimer ticker;
        ticker.callOnTimeout([&] { ++ticks; });
        ticker.start(1);
        QString label;
        QTimer watch;
        watch.callOnTimeout([&] {
            auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            // Polled every 5 ms until the progress box is the active modal widget. The empty label
            // marks that onProgress has not run yet, so the action happens once although the timer
            // goes on firing.
            if (box != nullptr && label.isEmpty() && ticks >= 20) {
                label = box->labelText();
                onProgress(*box);
            }
        });
        watch.start(5);
        // Returns only when the read has ended or was cancelled, so the timers and the locals
        // their callbacks refer to live long enough. The held reader ignores the path, so no such
        // file is needed.
        Data().OpenFile("/nowhere/slow.csv");
        EXPECT_GE(ticks, 20) << "the window served no events while the file was read";
        return label;
    }
};

TEST_F(SlowReadTest, CancelEndsTheReadingAndLeavesTheTableAsItWas) {
    ShowData();
    Fill(1999, {"keep"});
    // Differs from the kept series in both year and values, so a result that slipped through after
    // the cancel would show in either.
    HeldReader held({2001, {{"1", true}, {"2", true}}});
    const QString label = OpenWhileHeld(held, [](QProgressDialog& box) {
        // Takes the first push button found in the box; the check of its text makes sure that it
        // is the one that cancels.
        auto* cancel = box.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Отмена");
        cancel->click();
    });
    EXPECT_EQ(label, "Чтение файла «slow.csv»…");
    // Compared here, right after the cancel, and once more when the worker has stopped, since a
    // result could still arrive between the two.
    EXPECT_EQ(Model().State(), (SeriesState{1999, {"keep"}}));
    // The worker is told to stop and does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.Stopped(); }));
    EXPECT_EQ(Model().State(), (SeriesState{1999, {"keep"}})) << "a late result is dropped";
}

TEST_F(SlowReadTest, AReadThatEndsWhileTheProgressShowsFillsTheTable) {
    ShowData();
    Fill(1999, {"keep"});
    HeldReader held({2001, {{"1", true}, {"2", true}}});
    // Released from inside the callback, so the read ends while the box is up and the program
    // itself has to close it.
    OpenWhileHeld(held, [&](QProgressDialog&) { held.Release(); });
    EXPECT_EQ(Model().State(), (SeriesState{2001, {"1", "2"}}));
    EXPECT_EQ(Data().StatusText(), "Открыт файл «slow.csv»: 2 значения");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the progress box stays";
    // The read must end by its result: had the closing of the box been taken for a cancel in time,
    // the reader would have noted a stop.
    EXPECT_FALSE(held.Stopped());
}

TEST_F(DataWindowTest, RowsPastTheTablesBoundAreNamedWhenOpenedOrPasted) {
    TestFolder folder{"window"};
    const QString path = QtFile(folder, "rows.csv");
    // 1500 rows are 500 more than the table takes. Each value is its own row number, so a cut at
    // the wrong place shows up as different values.
    QByteArray rows;
    QStringList values;
    for (int i = 0; i < 1500; ++i) {
        rows += QByteArray::number(i) + "\n";
        values << QString::number(i);
    }
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(rows);
    out.close();
    ShowData();
    Data().OpenFile(path);
    // The first 1000 values, 0 to 999: the end is cut off and the file is not refused.
    EXPECT_EQ(Model().State().values, values.mid(0, kMaxSeriesRows));
    EXPECT_EQ(Data().StatusText(), "Открыт файл «rows.csv»: 1500 значений, в таблицу вошли "
                                   "первые 1000: больше 1000 строк она не вмещает");

    // Pasted from row 990 on: ten fit.
    Fill(1999, values.mid(0, 990));
    PutOnClipboard(QString::fromLatin1(rows));
    Table()->setCurrentIndex(Model().index(990, 1));
    Table()->setFocus();
    QTest::keyClick(Table(), Qt::Key_V, Qt::ControlModifier);
    // With 990 rows in place there is room for 1000 − 990 = 10, so 1490 of the 1500 pasted values
    // are left out and the status line gives both totals.
    EXPECT_EQ(Model().rowCount(), kMaxSeriesRows);
    EXPECT_EQ(Data().StatusText(),
              "Вставлено: 10 значений из 1500: больше 1000 строк таблица не вмещает");
    // A full table takes no row more, and says so.
    Table()->setFocus();
    QTest::keyClick(Table(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(Model().rowCount(), kMaxSeriesRows);
    EXPECT_EQ(Data().StatusText(), "В таблице уже 1000 строк: больше она не вмещает");
}

TEST_F(DataWindowTest, AHostileWorkbookIsRefusedNamingTheFileAndWhatWasTooLarge) {
    // 618 bytes: a 64 KiB cell in a row repeated a million times.
    TestFolder folder{"window"};
    QProcess writer;
    writer.start("/usr/bin/python3",
                 {QStringLiteral(TREVIAN_TEST_DATA) + "/../../exchange/make_hostile_sheets.py",
                  QtPath(folder.Path()), "rows_repeated.ods"});
    // The script has to finish and succeed before the window is tried; otherwise a workbook that
    // was never made would be reported as if the window had given the wrong reason.
    ASSERT_TRUE(writer.waitForFinished(20000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    const QString path = QtFile(folder, "rows_repeated.ods");
    Fill(1999, {"keep"});
    try {
        Data().OpenFile(path);
        ADD_FAILURE() << "opened";
    } catch (const Exception& error) {
        // At 64 KiB a row the 32 MiB named here are reached after 512 rows, so a reader that
        // counts as it goes can refuse long before it has unfolded the million.
        EXPECT_EQ(QString::fromStdString(error.Message()),
                  "Не удалось открыть файл «" + path +
                      "»: В листе больше 32 МиБ текста: для ряда по годам это слишком много");
    }
    EXPECT_EQ(Model().State(), (SeriesState{1999, {"keep"}}));
}

TEST_F(DataWindowTest, AModuleThatDoesNotLoadIsNamedInRussian) {
    TestFolder folder{"window"};
    const QString missing = QtFile(folder, "missing.so");
    const QString damaged = QtFile(folder, "damaged.so");
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file exists but is no library, which separates the second reason, a failed load, from
    // the first, a missing file.
    out.write("not a library");
    out.close();
    // Tests run from the build tree, where the built path is the one looked at.
    const std::vector<std::pair<QString, QString>> cases{
        {missing, "файл модуля «" + QCoreApplication::applicationDirPath() + "/none.so» не найден"},
        {damaged, "файл «" + damaged +
                      "» не загружается: нет одной из библиотек, которые ему нужны, или он "
                      "повреждён"},
    };
    // The two messages name different paths: for a missing module the place beside the program,
    // where it would be installed, and for a damaged one the built path that was actually tried.
    for (const auto& [built, reason] : cases) {
        try {
            ResolveModuleEntry("none.so", QFile::encodeName(built).constData(), "entry",
                               QStringLiteral("Не удалось загрузить модуль"));
            ADD_FAILURE() << built.toStdString();
        } catch (const Exception& error) {
            EXPECT_EQ(QString::fromStdString(error.Message()),
                      "Не удалось загрузить модуль: " + reason);
        }
    }
}

TEST_F(DataWindowTest, SavedCsvOpensInASpreadsheetOfTheWindowsLocale) {
    TestFolder folder{"window"};
    const QString path = QtFile(folder, "out.csv");
    // Typed in mixed ways on purpose: decimal commas, a digit group, an exponent, and a text with
    // a semicolon and quotation marks, which must survive as one field even where the semicolon
    // separates fields.
    Fill(2001, {"12,5", "1 234", "-3,25E-5", "abc; \"d\""});
    // "Сохранить…" writes the window's decimal separator, and ';' between fields with a comma,
    // after a byte-order mark: what a spreadsheet of the window's locale opens by double-click.
    const bool comma = Model().Separator() == ",";
    WriteSeriesFile(path, Model().State(), Model().Separator());
    const QString separator = comma ? ";" : ",";
    QProcess reader;
    // Python's csv module serves as an independent reader. It prints whether the text begins with
    // the byte-order mark, then drops that character and splits the rest at the separator expected
    // for this locale.
    reader.start("/usr/bin/python3",
                 {"-c",
                  "import csv,sys; text = open(sys.argv[1], encoding='utf-8', newline='').read(); "
                  "print(text.startswith('\\ufeff'), "
                  "list(csv.reader(text[1:].splitlines(), delimiter=sys.argv[2])))",
                  path, separator});
    ASSERT_TRUE(reader.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(),
              "True [['Год', 'Заболеваемость'], ['2001', '" + Local("12.5") +
                  "'], ['2002', "
                  "'1234'], ['2003', '" +
                  Local("-3.25E-5") + "'], ['2004', 'abc; \"d\"']]");
    // LibreOffice in the locale of the window's separator reads the values as numbers and the
    // text as text.
    QProcess calc;
    calc.start("/usr/bin/python3", {LIBREOFFICE_READ_SCRIPT, path, "--separator", separator,
                                    "--language", comma ? "1049" : "1033", "--types"});
    ASSERT_TRUE(calc.waitForFinished(120000));
    // The script gives numbers with a point whatever separator the file uses, and -3.25E-5 written
    // out is -0.0000325. The types show that the fourth value stayed a string while its year was
    // read as a number.
    EXPECT_EQ(QString::fromUtf8(calc.readAllStandardOutput()).trimmed(),
              R"({"rows": [["Год", "Заболеваемость"], ["2001", "12.5"], ["2002", "1234"], )"
              R"(["2003", "-0.0000325"], ["2004", "abc; \"d\""]], "types": [["string", )"
              R"("string"], ["float", "float"], ["float", "float"], ["float", "float"], )"
              R"(["float", "string"]]})");
    // And both programs open what it saved.
    Fill(1999, {});
    // The table was emptied just before, so the year and the values can only come from the file.
    Data().OpenFile(path);
    EXPECT_EQ(FirstYear()->value(), 2001);
    EXPECT_EQ(Model().State().values, Local(QStringList{"12.5", "1234", "-3.25E-5", "abc; \"d\""}));
    // The series for the batch program holds numbers only, without the text of the fourth row.
    Fill(2001, {"12,5", "1 234", "-3,25E-5"});
    WriteSeriesFile(path, Model().State(), Model().Separator());
    QProcess batch;
    batch.start(TREVIAN_BATCH_PROGRAM, {path, "-o", QtFile(folder, "series.csv"), "--years",
                                        QtFile(folder, "years.csv"), "-q"});
    ASSERT_TRUE(batch.waitForFinished(20000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    QFile years(QtFile(folder, "years.csv"));
    ASSERT_TRUE(years.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(years.readAll()).split(u'\n');
    QStringList values;
    // Starts at 1 to pass over the header, and stops at the empty piece that the last line break
    // leaves. The section keeps the first two fields, so a line beginning 2001,12.5 gives just
    // that.
    for (qsizetype k = 1; k < lines.size() && !lines[k].isEmpty(); ++k) {
        values << lines[k].section(u',', 0, 1);
    }
    // The last value is the single-precision number nearest to -3.25E-5, written to 15 digits;
    // 12.5 and 1234 are exact in that format and come out unchanged.
    EXPECT_EQ(values, (QStringList{"2001,12.5", "2002,1234", "2003,-3.25000000884756E-5"}));
}

// Opened text says in the status line what the reader left out above the table; UTF-16 without
// a byte-order mark opens as the same series; UTF-8 with one bad byte is refused naming it
// rather than read in full as Windows-1251.
TEST_F(DataWindowTest, OpeningTextSaysWhatWasSkippedAndWhatCannotBeRead) {
    TestFolder folder{"window"};
    // Returns the path so that the call can stand as the argument of OpenFile. The file is closed
    // when the lambda returns, before the window opens it.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile out(QtFile(folder, name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return QtFile(folder, name);
    };
    Fill(1999, {"keep"});
    Data().OpenFile(write("mixed.csv", "2001;10\n2002;11\n2003,12\n2004,13\n2005,14\n"));
    EXPECT_EQ(FirstYear()->value(), 2003);
    EXPECT_EQ(Model().State().values, (QStringList{"12", "13", "14"}));
    EXPECT_EQ(Data().StatusText(), "Открыт файл «mixed.csv»: 3 значения; пропущены строки 1–2 над "
                                   "таблицей: «2002;11»");

    const QString text = "Год\tЗаболеваемость\n2001\t10,5\n2002\tн/д\n";
    // Each character is written low byte first: «Г», U+0413, becomes 13 04. The text holds no
    // character beyond 16 bits, so no surrogate pairs are involved.
    QByteArray utf16;
    for (const QChar c : text) {
        utf16 += static_cast<char>(c.unicode() & 0xFF);
        utf16 += static_cast<char>(c.unicode() >> 8);
    }
    Data().OpenFile(write("unicode.txt", utf16));
    EXPECT_EQ(FirstYear()->value(), 2001);
    // The number as the table shows numbers, with the window's separator.
    const QStringList opened{"10" + QString::fromUtf8(Model().Separator().Text()) + "5", "н/д"};
    EXPECT_EQ(Model().State().values, opened);
    EXPECT_EQ(Data().StatusText(), "Открыт файл «unicode.txt»: 2 значения");

    const QString bad = write("bad.csv", "Год;Заболеваемость\n2001;10\n2002;н/д\xFF\n");
    try {
        Data().OpenFile(bad);
        ADD_FAILURE() << "opened a file with a byte that is not UTF-8";
    } catch (const Exception& error) {
        // The column counts characters, not bytes: «2002;н/д» is eight characters, so the bad byte
        // stands at the ninth, although ten bytes come before it in UTF-8.
        EXPECT_EQ(QString::fromStdString(error.Message()),
                  "Не удалось открыть файл «" + bad +
                      "»: Строка 3, столбец 9: байт 0xFF недопустим в UTF-8, в котором записан "
                      "остальной текст");
    }
    // The series of the file opened before is still in the table after the refusal.
    EXPECT_EQ(Model().State().values, opened);
}

TEST_F(DataWindowTest, KeysAndTheContextMenuEditRowsAndEveryEditUndoes) {
    ShowData();
    Activate(&Data());
    QTableView* table = Table();
    table->setFocus();
    // Ctrl+Insert adds a row at the end; typing fills the current cell.
    for (const char* value : {"10", "12", "15"}) {
        // Each pass makes two undo steps, the empty row and then the typed value. That is why the
        // undo history further down passes through states with an empty cell.
        QTest::keyClick(table, Qt::Key_Insert, Qt::ControlModifier);
        TypeIntoCell(value);
    }
    EXPECT_EQ(Model().State().values, (QStringList{"10", "12", "15"}));
    // Insert puts an empty row above the current one.
    table->setCurrentIndex(Model().index(2, 1));
    QTest::keyClick(table, Qt::Key_Insert);
    TypeIntoCell("13");
    EXPECT_EQ(Model().State().values, (QStringList{"10", "12", "13", "15"}));
    // A row's year is the first year plus its index, here 1999 + 3. The inserted row has moved the
    // value 15 from 2001 to 2002.
    EXPECT_EQ(Model().data(Model().index(3, 0)).toInt(), 2002);
    // Ctrl+Delete removes the current row, Delete empties the cell.
    table->setCurrentIndex(Model().index(0, 1));
    QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Model().State().values, (QStringList{"12", "13", "15"}));
    table->setCurrentIndex(Model().index(1, 1));
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(Model().State().values, (QStringList{"12", "", "15"}));
    // The first year moves every year.
    FirstYear()->setValue(2010);
    // Years are derived from the first one, 2010 + 2, so changing it rewrites no cell.
    EXPECT_EQ(Model().data(Model().index(2, 0)).toInt(), 2012);

    // Back through every step, the inserted empty row before its value among them.
    const std::vector<SeriesState> history = {
        {2010, {"12", "", "15"}},       {1999, {"12", "", "15"}},
        {1999, {"12", "13", "15"}},     {1999, {"10", "12", "13", "15"}},
        {1999, {"10", "12", "", "15"}}, {1999, {"10", "12", "15"}},
    };
    // Each state is compared before the key is pressed, so the first entry is the present table.
    // Six presses lead to a seventh state, which is checked after the loop.
    for (const SeriesState& state : history) {
        EXPECT_EQ(Model().State(), state);
        QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_EQ(Model().State(), (SeriesState{1999, {"10", "12", ""}}));
    // Two shortcuts redo, Ctrl+Y and Ctrl+Shift+Z: the first brings back the typed 15, the second
    // the empty row inserted above it.
    QTest::keyClick(table, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Model().State(), (SeriesState{1999, {"10", "12", "15"}}));
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Model().State(), (SeriesState{1999, {"10", "12", "", "15"}}));

    // The context menu holds the same commands, with their keys.
    QStringList texts;
    // The actions come in the order in which they were added, so this comparison fixes the order
    // of the commands as well as their texts and keys.
    for (QAction* action : table->actions()) {
        texts << action->text() + " " + action->shortcut().toString();
    }
    EXPECT_EQ(texts, (QStringList{"Копировать Ctrl+C", "Вставить Ctrl+V", "Очистить ячейки Del",
                                  "Вставить строку выше Ins", "Добавить строку в конец Ctrl+Ins",
                                  "Удалить строки Ctrl+Del"}));
}

// A pasted value with a Cyrillic letter that looks like a digit reads like a number to the eye;
// the reason names the letter and its place, and the analysis stops at it.
TEST_F(DataWindowTest, APastedLookAlikeLetterIsNamedWithItsPlace) {
    ShowData();
    // The second character of the last value is the Cyrillic letter, not the digit 3, so the cell
    // looks like 63,8.
    PutOnClipboard("Год\tЗаболеваемость\n2001\t12,5\n2002\t6З,8\n");
    ModalDriver driver;
    driver.Run([] {
        Table()->setFocus();
        QTest::keyClick(Table(), Qt::Key_V, Qt::ControlModifier);
    });
    // The readable number takes the window's separator, while the cell that cannot be read stays
    // exactly as pasted, comma included.
    ASSERT_EQ(Model().State().values, (QStringList{Local("12.5"), "6З,8"}));
    const QString reason = "«6З,8» — не число: «З» (кириллическая буква З) на 2-м месте; "
                           "введите заболеваемость числом, например 12" +
                           QString::fromStdString(Separator()) + "5";
    EXPECT_EQ(Model().data(Model().index(1, 1), Qt::ToolTipRole).toString(), reason);
    Analyse(driver);
    // The status line puts the row's year in front of the reason that the tooltip gives: the
    // second row of a series from 2001 is 2002.
    EXPECT_EQ(Data().StatusText(), "Год 2002: " + reason);
}

TEST_F(DataWindowTest, ACellThatIsNoValueIsMarkedAndStopsTheAnalysisUntilMended) {
    ShowData();
    Fill(2001, {"10", "1O", "13"});
    const QModelIndex bad = Model().index(1, 1);
    // Local is applied to the whole sentence because of the number at its end, which the window
    // writes with its own separator.
    const QString reason = Local("«1O» — не число: «O» (латинская буква O) на 2-м месте; введите "
                                 "заболеваемость числом, например 12.5");
    EXPECT_EQ(Model().data(bad, Qt::ToolTipRole).toString(), reason);
    // The reason goes out by more than one way: as a tooltip for the mouse, as a description for
    // screen readers, and as a background that marks the cell.
    EXPECT_EQ(Model().data(bad, Qt::AccessibleDescriptionRole).toString(), reason);
    EXPECT_TRUE(Model().data(bad, Qt::BackgroundRole).isValid());
    // A good cell may answer with no tooltip at all or with an empty one; the check fails only
    // when there is a text.
    EXPECT_FALSE(Model().data(Model().index(0, 1), Qt::ToolTipRole).isValid() &&
                 !Model().data(Model().index(0, 1), Qt::ToolTipRole).toString().isEmpty());

    const std::array before = AllLines();
    ModalDriver driver; // no box at all
    Analyse(driver);
    EXPECT_EQ(AllLines(), before);
    EXPECT_TRUE(Form1->History().IsEmpty());
    // The refused analysis moves the current cell to the bad one, so the user can correct it
    // without searching.
    EXPECT_EQ(Table()->currentIndex(), bad);
    EXPECT_EQ(Data().StatusText(), "Год 2002: " + reason);
    EXPECT_EQ(Model().State().values, (QStringList{"10", "1O", "13"})) << "nothing typed is lost";

    Model().SetValue(1, "12");
    Analyse(driver);
    // Once the cell is mended the run covers the three rows, one year each, below the empty line
    // that the column begins with.
    EXPECT_EQ(Lines(1), (QStringList{"", "2001", "2002", "2003"}));
    EXPECT_EQ(CellProblem("", DecimalSeparator()),
              "Пустая ячейка: введите заболеваемость за этот год");
}

// A separator of several bytes (U+066B, the Arabic one) is read whole, not taken for ".".
TEST_F(DataWindowTest, ASeparatorOfSeveralBytesReadsTheCellsWrittenWithIt) {
    const DecimalSeparator arabic("\xD9\xAB");
    Data().SetDecimalSeparator(arabic);
    // The literals are split after the separator because a hexadecimal escape takes in each
    // following digit: written together, the 5 would become part of it.
    Fill(2001, {"10\xD9\xAB"
                "5",
                "11.25", "12,5"});
    // An empty tooltip means the cell reads as a number. With this separator set, the point and
    // the comma are still accepted as well.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Model().data(Model().index(row, 1), Qt::ToolTipRole).toString(), QString())
            << row;
    }
    EXPECT_EQ(CellAnswer("10\xD9\xAB"
                         "5",
                         arabic),
              "10\xD9\xAB"
              "5");
    // A cell written with a point is answered with the separator in use, while the one above,
    // which has it already, comes back unchanged.
    EXPECT_EQ(CellAnswer("11.25", arabic), "11\xD9\xAB"
                                           "25");
    EXPECT_TRUE(CellProblem("x", arabic)
                    .endsWith("например 12\xD9\xAB"
                              "5"));
    Data().SetDecimalSeparator(DecimalSeparator());
}

TEST_F(DataWindowTest, TheTableIsKeptBetweenStartsAndADamagedFileIsSetAside) {
    // Cells are kept as typed, not as numbers: the comma in 2,5 and the x, which is no number,
    // both have to come back.
    Fill(2005, {"1", "2,5", "x"});
    Restart();
    EXPECT_EQ(Model().State(), (SeriesState{2005, {"1", "2,5", "x"}}));
    EXPECT_EQ(Model().UndoStack()->count(), 0) << "a new start has nothing to undo";

    // Four kinds of damage: JSON cut short, values that are numbers instead of strings, a name
    // that is a number, and bytes that are no JSON at all. The last one needs its length, since
    // the literal would otherwise end at its first zero.
    for (const QByteArray& damage :
         {QByteArray("{\"format\":\"trevian-series\",\"version\":1,\"firstYear\":"),
          QByteArray("{\"format\":\"trevian-series\",\"version\":1,\"firstYear\":1999,"
                     "\"values\":[1,2]}"),
          QByteArray("{\"format\":\"trevian-series\",\"version\":1,\"firstYear\":1999,"
                     "\"values\":[\"1\"],\"name\":7}"),
          QByteArray("\0\0\0", 3)}) {
        // Closes the data window of the round before. The next one is made by ShowData, which is
        // when the file is read, so nothing in between may call Data() or Model(): the box would
        // then come up before the driver waits for it.
        Restart();
        // Also removes the file set aside in the round before, so that the name ending in .damaged
        // is free again for this one.
        RemoveKept();
        QFile file(KeptTable::DefaultPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damage);
        file.close();
        const QString aside = QDir::toNativeSeparators(KeptTable::DefaultPath() + ".damaged");
        ModalDriver driver;
        ExpectErrorBox(driver, "Сохранённая таблица данных повреждена и не может быть прочитана. "
                               "Файл отложен под именем «" +
                                   aside + "», таблица начата заново.");
        driver.Run([this] { ShowData(); });
        EXPECT_TRUE(Model().State().values.isEmpty());
        QFile setAside(aside);
        ASSERT_TRUE(setAside.open(QIODevice::ReadOnly));
        EXPECT_EQ(setAside.readAll(), damage) << "the damaged file is kept as it was";
    }
}

// The name comes from the file's title line, is kept with the table, goes with the run and names
// it wherever the run is named: the history, the exports and report, the statistics, the chart.
TEST_F(DataWindowTest, TheSeriesNameTravelsFromTheFileToEveryPlaceTheRunIsNamed) {
    TestFolder folder{"window"};
    const QString path = QtFile(folder, "north.csv");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // A title line stands above the header, and the name has to come from the title rather
        // than from the header's «Значение».
        out.write("Северный район · грипп\nГод;Значение\n1999;10\n2000;12\n2001;13\n2002;15\n");
    }
    ShowData();
    auto* name = Data().findChild<QLineEdit*>("NameEdit");
    ASSERT_NE(name, nullptr);
    // The example shown in the empty field is the same text as the file's title, so only the check
    // of text() after opening proves that the name arrived.
    EXPECT_EQ(name->placeholderText(), "Северный район · грипп");
    Data().OpenFile(path);
    EXPECT_EQ(name->text(), "Северный район · грипп");
    ModalDriver run;
    Analyse(run);

    // The first run of the history, and four values from 1999, which end in 2002.
    const std::string title = "Анализ 1: Северный район · грипп, 1999–2002";
    ASSERT_EQ(Form1->History().Runs().size(), 1u);
    EXPECT_EQ(Form1->History().Runs()[0].name, "Северный район · грипп");
    // The name appears in three forms: with the run's number and years in the export and the
    // chart's title, with the years alone in the statistics, and bare in the legend.
    const results::ResultsTable table = Form1->Exports().Table();
    EXPECT_EQ(table.runs[0].title, title);
    EXPECT_EQ(results::FlatRows(table)[0].cells[0].text, title) << "the export's title row";
    const std::optional<QStringList> row = StatisticsRow(Form1->History().Runs()[0], ",");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->front(), "Северный район · грипп, 1999–2002");
    EXPECT_EQ(Chart()->PartTitle(0), QString::fromStdString(title));
    EXPECT_EQ(Chart()->LegendCaption(), "Северный район · грипп");

    // A name typed by the user is kept between starts.
    name->setText("Южный район · корь");
    // Qt sends textEdited for typing but not for setText, so the test emits it to have the new
    // name taken as the user's.
    Q_EMIT name->textEdited(name->text());
    QCoreApplication::processEvents();
    Restart();
    ShowData();
    EXPECT_EQ(Data().findChild<QLineEdit*>("NameEdit")->text(), "Южный район · корь");
    QFile kept(KeptTable::DefaultPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(kept.readAll()).object();
    // Still the first version: a program that knows no name reads the rest as before.
    EXPECT_EQ(object.value("version").toInt(), 1);
    EXPECT_EQ(object.value("name").toString(), "Южный район · корь");
    kept.close();

    // A table kept before names existed opens unnamed.
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
    kept.write("{\"format\":\"trevian-series\",\"version\":1,\"firstYear\":2001,"
               "\"values\":[\"1\",\"2\"]}");
    kept.close();
    Restart();
    ShowData();
    EXPECT_EQ(Model().State(), (SeriesState{2001, {"1", "2"}}));
    EXPECT_TRUE(Data().findChild<QLineEdit*>("NameEdit")->text().isEmpty());

    // A file is a new series: one without a title or header leaves it unnamed.
    Data().findChild<QLineEdit*>("NameEdit")->setText("Северный район · грипп");
    {
        QFile bare(QtFile(folder, "bare.csv"));
        ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
        bare.write("1999;10\n2000;12\n");
    }
    Data().OpenFile(QtFile(folder, "bare.csv"));
    EXPECT_TRUE(Data().findChild<QLineEdit*>("NameEdit")->text().isEmpty());
}

TEST_F(DataWindowTest, ClearAsksWhenThereAreResultsThenEmptiesColumnsSeriesAndHistory) {
    // Clearing has to bring back this state and not bare lists, since a column can hold a line
    // before the first run.
    const std::array initial = AllLines();
    QPushButton* clear = Find<QPushButton>("ClearButton");
    {
        ModalDriver driver; // nothing to clear: no question
        driver.Run([&] { clear->click(); });
    }
    Fill(1999, FourValues);
    ModalDriver run;
    Analyse(run);
    const std::array after = AllLines();
    // Without this, a run that appended nothing would let the checks after both answers pass.
    ASSERT_NE(after, initial);

    ModalDriver no;
    no.ExpectMessageBox(AppTitle(), "Очистить результаты?", QMessageBox::Question)
        .ClickButton("Нет");
    no.Run([&] { clear->click(); });
    // Answering "Нет" has to leave the columns and the history as the run made them.
    EXPECT_EQ(AllLines(), after);
    EXPECT_EQ(Form1->History().Runs().size(), 1u);

    ModalDriver yes;
    yes.ExpectMessageBox(AppTitle(), "Очистить результаты?", QMessageBox::Question)
        .ClickButton("Да");
    Activate(Form1);
    // The first question was raised by the button and this one by Ctrl+N, so both ways are shown
    // to ask. The shortcut needs the main window active, hence the Activate before it.
    yes.Run([&] { QTest::keyClick(Form1, Qt::Key_N, Qt::ControlModifier); });
    EXPECT_EQ(AllLines(), initial);
    EXPECT_EQ(Chart()->Series(0)->Count(), 0);
    EXPECT_EQ(Chart()->Series(1)->Count(), 0);
    EXPECT_TRUE(Form1->History().IsEmpty());
    EXPECT_EQ(Model().State().values, FourValues) << "the data table is kept";

    // A run after the clearing starts from the top again.
    Analyse(run);
    // Equal to the columns after the first run, so no line or count of the cleared run has stayed
    // behind.
    EXPECT_EQ(AllLines(), after);
}

TEST_F(DataWindowTest, KeysReachTheWindowsFromEitherOne) {
    Fill(1999, FourValues);
    // Ctrl+R in the main window analyses the table.
    ModalDriver quiet;
    Activate(Form1);
    // The driver has no box scripted: the table is complete, so the analysis has nothing to ask.
    quiet.Run([] { QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier); });
    EXPECT_EQ(Form1->History().Runs().size(), 1u);
    // Enter in the data window, outside an edit, analyses too.
    ShowData();
    Activate(&Data());
    // The focus is on the table with no cell editor open; inside an editor Enter would close it
    // and take the value.
    Table()->setFocus();
    quiet.Run([] { QTest::keyClick(Table(), Qt::Key_Return); });
    EXPECT_EQ(Form1->History().Runs().size(), 2u);
    quiet.Run([] { QTest::keyClick(Table(), Qt::Key_R, Qt::ControlModifier); });
    // The length of the history is the measure: each of the three keys must have added exactly one
    // run.
    EXPECT_EQ(Form1->History().Runs().size(), 3u);
    // F1 opens the data window's own page there, and the classic help in the main window;
    // Escape closes the help and the data window.
    QTest::keyClick(Table(), Qt::Key_F1);
    ASSERT_NE(Data().Help(), nullptr);
    EXPECT_TRUE(Data().Help()->isVisible());
    // Still null after F1 in the data window, which shows that the key opened that window's own
    // page and did not make the classic help as well.
    EXPECT_EQ(Form1->HelpWindow(), nullptr);
    Data().Help()->close();
    Activate(Form1);
    QTest::keyClick(Form1, Qt::Key_F1);
    TForm2* const helpWindow = Form1->HelpWindow();
    ASSERT_NE(helpWindow, nullptr);
    EXPECT_TRUE(helpWindow->isVisible());
    Activate(helpWindow);
    QTest::keyClick(helpWindow, Qt::Key_Escape);
    EXPECT_FALSE(helpWindow->isVisible());
    // Shown again so that both windows are open when Escape is pressed in the data window, which
    // then has to close.
    helpWindow->show();
    Activate(&Data());
    QTest::keyClick(Table(), Qt::Key_Escape);
    EXPECT_FALSE(Data().isVisible());
    // Enter presses a focused push button, here "Справка" after the help was closed.
    helpWindow->close();
    QPushButton* help = Find<QPushButton>("Button2");
    help->setFocus();
    QTest::keyClick(help, Qt::Key_Return);
    EXPECT_TRUE(helpWindow->isVisible());
    helpWindow->close();
    QPushButton* data = Find<QPushButton>("DataButton");
    // The Enter of the numeric keypad has a key code of its own in Qt, apart from Key_Return, so
    // it is tried separately.
    QTest::keyClick(data, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(Data().isVisible());
}

TEST_F(DataWindowTest, TheStatusLineShowsTheHintOfTheControlUnderTheMouse) {
    ShowData();
    for (const char* name : {"OpenButton", "SaveButton", "AnalyseButton"}) {
        QPushButton* button = DataButton(name);
        // The events are sent by hand, so the result does not depend on where the real pointer is.
        // The leave event has to empty the line again.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        EXPECT_EQ(Data().StatusText(), button->toolTip()) << name;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        EXPECT_EQ(Data().StatusText(), "");
    }
}

TEST_F(DataWindowTest, TextDroppedOnTheTableIsPastedAndAFileOnTheMainWindowOpens) {
    ShowData();
    Fill(2001, {"1", "2", "3"});
    QMimeData text;
    text.setText("7\n8\n");
    // Dropped on row 1: 7 and 8 replace the second and third cells, and the first one stays.
    Data().Drop(text, 1);
    EXPECT_EQ(Model().State().values, (QStringList{"1", "7", "8"}));

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral(TREVIAN_TEST_DATA) + "/series.ods")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &enter);
    // In a real drag Qt delivers the drop only to a widget that accepted the drag, so this has to
    // hold for the next event ever to arrive.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &drop);
    // The file is read once the drop has ended.
    EXPECT_TRUE(QTest::qWaitFor([this] {
        return Model().State() == SeriesState{2001, Local(SheetValues)};
    })) << ::testing::PrintToString(Model().State());
}

TEST_F(DataWindowTest, AccessibleNamesOfTheWindowAndItsControls) {
    ShowData();
    const std::pair<QWidget*, QString> named[] = {
        {&Data(), "Данные"},
        {FirstYear(), "Первый год"},
        {Table(), "Таблица данных"},
        {DataButton("OpenButton"), "Открыть…"},
        {DataButton("SaveButton"), "Сохранить…"},
        {DataButton("AnalyseButton"), "Анализ"},
    };
    for (const auto& [widget, name] : named) {
        // Asks through Qt's accessibility interface for the name that a screen reader would
        // announce.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
    }
    EXPECT_EQ(Data().windowTitle(), "Данные");
    // A tool window that is not modal stays over its parent while the main window goes on taking
    // input.
    EXPECT_TRUE(Data().windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(Data().isModal());
}

TEST_F(DataWindowTest, TheNewButtonsSitUnderTheDesignedOnesAndFollowThemInTabOrder) {
    struct Button {
        const char* name;
        QString text;
        QRect geometry;
        QString hint;
    };
    // Both buttons share the left edge and the size; their tops, 288 and 416, are also the bounds
    // of the walk below.
    const Button buttons[] = {
        {"DataButton",
         "Данные…",
         {624, 288, 113, 25},
         "Нажмите для ввода данных в таблицу, вставки или открытия файла"},
        {"ClearButton", "Очистить", {624, 416, 113, 25}, "Нажмите для очистки результатов"},
    };
    for (const Button& b : buttons) {
        auto* button = Find<QPushButton>(b.name);
        EXPECT_EQ(button->text(), b.text);
        EXPECT_EQ(button->geometry(), b.geometry);
        EXPECT_EQ(button->toolTip(), b.hint);
    }
    // After the designed buttons, top to bottom, whatever buttons lie between them.
    EXPECT_EQ(Find<QPushButton>("Button2")->nextInFocusChain(), Find<QPushButton>("DataButton"));
    QWidget* next = Find<QPushButton>("DataButton")->nextInFocusChain();
    // Walks over buttons that lie between the two, and stops at any widget outside those bounds.
    // The focus chain is a ring, but the walk cannot go round for ever: DataButton's own top is
    // 288 and would end it.
    while (next != Find<QPushButton>("ClearButton") && next->y() > 288 && next->y() < 416) {
        next = next->nextInFocusChain();
    }
    EXPECT_EQ(next, Find<QPushButton>("ClearButton"));
    EXPECT_EQ(Form1->findChild<DataWindow*>(), nullptr) << "the data window waits for first use";
}

TEST_F(DataWindowTest, TheValuePromptTakesAPastedCellWithItsLineBreak) {
    ModalDriver driver;
    ExpectAnswer(driver, "Введите с какого года производить анализ", "1999", "2001");
    ExpectAnswer(driver, "Введите по какой года производить анализ", "2002", "2002");
    // 2001 to 2002 makes two years, so two value prompts follow, and each one gets the same pasted
    // cell.
    for (const char* year : {"2001", "2002"}) {
        driver.ExpectPrompt("Введите", "Введите заболеваемость за очередной год", year)
            .Inspect([this](QWidget& dialog) {
                PutOnClipboard(Local("12.5\r\n"));
                QLineEdit* edit = dialog.findChild<QLineEdit*>();
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                // The pasted text has replaced the offered year and keeps its line break in the
                // field. Removing the break is left to the reading of the value, as the column
                // below shows without it.
                EXPECT_EQ(edit->text(), Local("12.5\r\n"));
            })
            .Confirm();
    }
    ClickStart(driver);
    EXPECT_EQ(Lines(2), Local(QStringList{"", "12.5", "12.5"}));
}

} // namespace
} // namespace trevian::testing

namespace trevian::testing {
namespace {

// A long note of the status line is read whole: it wraps to the window's width.
TEST_F(DataWindowTest, TheStatusLineShowsALongNoteWhole) {
    // The fixture has switched Qt to its test locations, so this folder is not the user's. It may
    // not exist yet, hence the mkpath.
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("заболеваемость Северного района.csv"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // More rows than the table takes, so the note also tells how many were left out; together with
    // the long file name that makes it too long for one line.
    for (int i = 0; i < 1500; ++i) {
        out.write(QByteArray::number(i) + "\n");
    }
    out.close();
    ShowData();
    Data().OpenFile(path);
    // The table has been filled by now, so the file can go before the checks, some of which end
    // the test early.
    QFile::remove(path);
    QCoreApplication::processEvents();
    const QString note = Data().StatusText();
    ASSERT_TRUE(
        note.startsWith(QStringLiteral("Открыт файл «заболеваемость Северного района.csv»")))
        << note.toStdString();
    const auto* status = Data().findChild<QWidget*>("StatusLine");
    ASSERT_NE(status, nullptr);
    const QRect room = status->contentsRect();
    const QFontMetrics metrics = status->fontMetrics();
    // Measures the room the note needs when wrapped at the width the status line really has.
    const QRect needed = metrics.boundingRect(room, Qt::TextWordWrap, note);
    EXPECT_LE(needed.width(), room.width());
    // Adds the leading that the last line lacks before dividing: with a height of 14 and a leading
    // of 2, two lines need 30, and (30 + 2) / 16 gives 2.
    const int lines = (needed.height() + metrics.leading()) / metrics.lineSpacing();
    // The note must really wrap, or the comparison of heights after it would show nothing.
    EXPECT_GT(lines, 1);
    EXPECT_LE(lines * metrics.height(), room.height());
    EXPECT_LE(status->geometry().bottom(), Data().contentsRect().bottom());
}

// A hint that comes with the mouse moves nothing: a button under the pointer stays there to be
// clicked, whatever the hint of the control it left.
TEST_F(DataWindowTest, HintsInTheStatusLineMoveNoControl) {
    ShowData();
    QCoreApplication::processEvents();
    const QRect button = DataButton("AnalyseButton")->geometry();
    const QRect table = Table()->geometry();
    for (QWidget* control : std::initializer_list<QWidget*>{
             Table(), DataButton("OpenButton"), DataButton("AnalyseButton"), FirstYear()}) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(control, &enter);
        // Qt applies layout changes in the event loop; without this call the old positions would
        // be read and a shift would go unseen.
        QCoreApplication::processEvents();
        EXPECT_FALSE(Data().StatusText().isEmpty()) << control->objectName().toStdString();
        // Compared while the hint is showing, since a hint that made the line taller would push
        // the table and the buttons only for that time.
        EXPECT_EQ(DataButton("AnalyseButton")->geometry(), button)
            << control->objectName().toStdString();
        EXPECT_EQ(Table()->geometry(), table) << control->objectName().toStdString();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(control, &leave);
    }
}

// Closes the file dialog the moment it is up: cancelled, or with a file chosen.
// Answered once the dialog is up: the timer may come due while it is still being made (Windows'
// event loop runs it before the dialog is shown).
void AnswerFileDialog(const QString& file, int attempts = 500) {
    // 500 marks the first call, which fires as soon as events run; each retry waits 10 ms, so the
    // search ends after about five seconds. The name is captured by value because the caller's
    // string may be gone by then.
    QTimer::singleShot(attempts == 500 ? 0 : 10, [file, attempts] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr && attempts > 0) {
            AnswerFileDialog(file, attempts - 1);
            return;
        }
        ASSERT_NE(dialog, nullptr);
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(file);
            // accept is a protected slot of QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
}

// After "Открыть…", cancelled or not, the keys go on to the data window: the next Enter
// analyses the table rather than landing in the main window.
TEST_F(DataWindowTest, TheKeyboardComesBackToTheDataWindowAfterTheFileDialog) {
    Fill(1999, FourValues);
    ShowData();
    for (const QString& file : {QString(), QStringLiteral(TREVIAN_TEST_DATA) + "/series.ods"}) {
        SCOPED_TRACE(file.isEmpty() ? "cancelled" : "opened");
        Activate(&Data());
        DataButton("OpenButton")->setFocus();
        // Started before the click: the click does not return while the dialog is open, and the
        // timer fires inside the dialog's event loop.
        AnswerFileDialog(file);
        DataButton("OpenButton")->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Data()));
        EXPECT_EQ(QApplication::activeWindow(), &Data());
        // The focus has to be on the very button that opened the dialog, not just somewhere in the
        // window.
        EXPECT_EQ(QApplication::focusWidget(), DataButton("OpenButton"));
        // Hands activation to the main window, so that the next round has to win it back for the
        // data window.
        Activate(Form1);
    }
}

} // namespace
} // namespace trevian::testing
