#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

#include <cstdlib>
#include <memory>

#include "tests/ui/DataWindowFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/QtTestFolder.h"

// The table kept between starts, in the users' conditions: a second copy of the program on the
// same file, a full and a read-only disk, a large table, and files this version may not write.

namespace trevian::testing {
namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void PutFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A table as the kept table writes it, read by an independent route.
SeriesState TableIn(const QString& path) {
    const QJsonObject object = QJsonDocument::fromJson(FileBytes(path)).object();
    SeriesState state;
    state.firstYear = object.value("firstYear").toInt();
    for (const QJsonValue& value : object.value("values").toArray()) {
        state.values << value.toString();
    }
    return state;
}

// The series' name kept beside a table; null when the file has none.
QJsonValue NameIn(const QString& path) {
    return QJsonDocument::fromJson(FileBytes(path)).object().value("name");
}

const QByteArray SmallTable = "{\"format\": \"trevian-series\", \"version\": 1, \"firstYear\": "
                              "2003, \"values\": [\"12,5\", \"13\", \"14,1\", \"15\"]}\n";

class KeptTableTest : public DataWindowTest {
protected:
    // A data window of its own on the file, as another start of the program would open it. A
    // box it shows is a failure, and is closed, unless the caller drives the boxes itself.
    std::unique_ptr<DataWindow> OpenWindow(const QString& path, bool driven = false) {
        std::unique_ptr<DataWindow> window;
        const auto open = [&] {
            window = std::make_unique<DataWindow>(DataWindow::Links{}, path);
            window->show();
            QCoreApplication::processEvents();
        };
        if (driven) {
            open();
        } else {
            ModalDriver().Run(open);
        }
        return window;
    }

    QString Kept() const { return QtFile(folder_, "series.json"); }
    // The question asked when another copy wrote the kept table meanwhile; the table not kept
    // goes to `aside`.
    QString AnotherCopyQuestion(const QString& aside) const {
        return "Пока это окно было открыто, другая копия программы сохранила свою таблицу данных "
               "в «" +
               Kept() +
               "».\nЗагрузить ту таблицу сюда или оставить эту? Вторая из них не пропадёт: она "
               "будет сохранена в «" +
               aside + "».";
    }

    TestFolder folder_{"window"};
};

struct SecondCopyCase {
    const char* name;
    const char* button;
};

void PrintTo(const SecondCopyCase& c, std::ostream* out) {
    *out << c.name;
}

class SecondCopyTest : public KeptTableTest,
                       public ::testing::WithParamInterface<SecondCopyCase> {};

// Window B is open; window A loads four values and keeps them; B then changes its first year. B
// asks before writing, and whichever table the user keeps, the other is saved beside it.
TEST_P(SecondCopyTest, AnotherCopysTableIsNeverOverwrittenUnasked) {
    const std::unique_ptr<DataWindow> b = OpenWindow(Kept());
    const std::unique_ptr<DataWindow> a = OpenWindow(Kept());
    const SeriesState theirs{2010, {"1", "2", "3", "4"}};
    a->Model().Replace(theirs, QStringLiteral("test"));
    QCoreApplication::processEvents();
    ASSERT_EQ(TableIn(Kept()), theirs);

    const QString aside = Kept() + ".other";
    ModalDriver driver;
    driver.ExpectMessageBox(AppTitle(), AnotherCopyQuestion(aside), QMessageBox::Question)
        .ClickButton(GetParam().button);
    driver.Run([&] {
        b->Model().SetFirstYear(2001);
        QCoreApplication::processEvents();
    });
    const SeriesState ours{2001, {}};
    if (QString(GetParam().button) == "Оставить эту") {
        EXPECT_EQ(TableIn(Kept()), ours);
        EXPECT_EQ(TableIn(aside), theirs);
        EXPECT_EQ(b->Model().State(), ours);
        EXPECT_EQ(b->StatusText(), "Таблица другой копии программы отложена в «" + aside + "»");
    } else {
        EXPECT_EQ(TableIn(Kept()), theirs);
        EXPECT_EQ(TableIn(aside), ours);
        EXPECT_EQ(b->Model().State(), theirs);
        EXPECT_EQ(b->Model().UndoStack()->count(), 0);
        EXPECT_EQ(b->StatusText(), "Загружена таблица другой копии программы; таблица этого окна "
                                   "сохранена в «" +
                                       aside + "»");
    }
    // Having seen the other table, B's next edit is written without a question.
    b->Model().SetFirstYear(2005);
    QCoreApplication::processEvents();
    EXPECT_EQ(TableIn(Kept()), b->Model().State());
}

INSTANTIATE_TEST_SUITE_P(Choices, SecondCopyTest,
                         ::testing::Values(SecondCopyCase{"keep_this_one", "Оставить эту"},
                                           SecondCopyCase{"load_the_other", "Загрузить ту"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The name is part of the kept table: a change of only the name is a change that is saved, and
// asks first when another copy saved its table meanwhile; each name goes with its own table.
TEST_F(KeptTableTest, EachNameGoesWithItsTableBesideAnotherCopy) {
    const std::unique_ptr<DataWindow> b = OpenWindow(Kept());
    const std::unique_ptr<DataWindow> a = OpenWindow(Kept());
    const SeriesState theirs{2010, {"1", "2", "3", "4"}};
    a->Model().Replace(theirs, QStringLiteral("test"));
    a->SetSeriesName(QStringLiteral("Северный район · грипп"));
    QCoreApplication::processEvents();
    ASSERT_EQ(TableIn(Kept()), theirs);
    ASSERT_EQ(NameIn(Kept()).toString(), "Северный район · грипп");

    const SeriesState ours = b->Model().State();
    const QString aside = Kept() + ".other";
    ModalDriver driver;
    driver.ExpectMessageBox(AppTitle(), AnotherCopyQuestion(aside), QMessageBox::Question)
        .ClickButton("Загрузить ту");
    driver.Run([&] {
        b->SetSeriesName(QStringLiteral("Южный район · корь"));
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(b->Model().State(), theirs);
    EXPECT_EQ(b->SeriesName(), "Северный район · грипп");
    EXPECT_EQ(TableIn(aside), ours);
    EXPECT_EQ(NameIn(aside).toString(), "Южный район · корь");
    EXPECT_EQ(NameIn(Kept()).toString(), "Северный район · грипп");

    // Cleared, the name leaves the file, which is then written as an unnamed table always was.
    b->findChild<QLineEdit*>("NameEdit")->clear();
    b->SetSeriesName(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(TableIn(Kept()), theirs);
    EXPECT_TRUE(NameIn(Kept()).isUndefined());
}

// Over a mebibyte, as long cells make it: kept, and read back whole at the next start.
TEST_F(KeptTableTest, ALargeTableReadsBackAtTheNextStart) {
    QStringList values;
    for (int row = 0; row < 600; ++row) {
        values << QString(2000, QChar(u'а' + row % 32));
    }
    {
        const std::unique_ptr<DataWindow> window = OpenWindow(Kept());
        window->Model().Replace({1990, values}, QStringLiteral("test"));
        QCoreApplication::processEvents();
    }
    ASSERT_GT(QFileInfo(Kept()).size(), 1 << 20);
    const std::unique_ptr<DataWindow> again = OpenWindow(Kept());
    EXPECT_EQ(again->Model().State(), (SeriesState{1990, values}));
    EXPECT_FALSE(QFileInfo::exists(Kept() + ".damaged"));
}

TEST_F(KeptTableTest, OpeningTheWindowWritesNothing) {
    PutFile(Kept(), SmallTable);
    const QDateTime written = QDateTime::fromSecsSinceEpoch(1'000'000'000);
    {
        QFile file(Kept());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const std::unique_ptr<DataWindow> window = OpenWindow(Kept());
    window->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Model().State(), (SeriesState{2003, {"12,5", "13", "14,1", "15"}}));
    EXPECT_EQ(FileBytes(Kept()), SmallTable);
    EXPECT_EQ(QFileInfo(Kept()).lastModified(), written);
}

struct KeptInTheWay {
    const char* name;
    // Puts the file in place.
    std::function<void(const QString& path)> make;
    std::function<QString(const QString& path)> message;
};

void PrintTo(const KeptInTheWay& c, std::ostream* out) {
    *out << c.name;
}

const QByteArray NewerTable = "{\"format\": \"trevian-series\", \"version\": 2, \"firstYear\": "
                              "2003, \"values\": [{\"text\": \"12,5\"}]}\n";

class KeptInTheWayTest : public KeptTableTest,
                         public ::testing::WithParamInterface<KeptInTheWay> {};

// A file that is intact but not for this version to read gets its own message, stays where it
// is as it was, and no later edit writes over it.
TEST_P(KeptInTheWayTest, TheFileStaysAndIsNotWrittenOver) {
    GetParam().make(Kept());
    const QByteArray before = FileBytes(Kept());
    ModalDriver driver;
    driver.ExpectMessageBox(AppTitle(), GetParam().message(Kept()) + ".", QMessageBox::Critical)
        .Accept();
    std::unique_ptr<DataWindow> window;
    driver.Run([&] { window = OpenWindow(Kept(), true); });
    EXPECT_TRUE(window->Model().State().values.isEmpty());

    // Edits are not kept, and say so, without a second box.
    window->Model().SetFirstYear(2004);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->StatusText().startsWith("Таблица данных не сохраняется: файл «" + Kept()))
        << window->StatusText().toStdString();
    EXPECT_EQ(FileBytes(Kept()), before);
    EXPECT_EQ(QDir(QtPath(folder_.Path()))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"series.json"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeptInTheWayTest,
    ::testing::Values(
        KeptInTheWay{"newer_version", [](const QString& path) { PutFile(path, NewerTable); },
                     [](const QString& path) {
                         return "Сохранённая таблица данных «" + path +
                                "» записана более новой версией программы (формат 2), эта "
                                "версия её не читает. Файл оставлен на месте, и таблица этого "
                                "окна в него не сохраняется";
                     }},
        // Root reads any file whatever its permissions; a folder in its place is one that
        // really cannot be read.
        KeptInTheWay{"unreadable", [](const QString& path) { QDir().mkdir(path); },
                     [](const QString& path) {
                         return "Сохранённую таблицу данных «" + path +
                                "» не удалось прочитать: на этом месте папка. Файл оставлен на "
                                "месте, и, пока он там, таблица этого окна не сохраняется";
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// Real disks, mounted by tests/support/on-small-disks in a namespace of the test's own.
QString Mounted(const char* variable) {
    return QString::fromLocal8Bit(qgetenv(variable));
}

// The disk full before the window opens, as when the data folder is on a small full disk.
TEST_F(KeptTableTest, OnAFullDiskTheKeptTableStaysAndTheUserIsTold) {
    const QString disk = Mounted("TREVIAN_SMALL_DISK");
    if (disk.isEmpty()) {
        GTEST_SKIP() << "run by on-small-disks";
    }
    const QString kept = disk + "/series.json";
    PutFile(kept, SmallTable);
    {
        QFile filler(disk + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    const std::unique_ptr<DataWindow> window = OpenWindow(kept);
    EXPECT_EQ(FileBytes(kept), SmallTable) << "opening the window wrote the table";

    const QString message =
        "Не удалось сохранить таблицу данных в «" + kept + "»: на диске нет места";
    ModalDriver driver;
    ExpectErrorBox(driver, message + ".");
    driver.Run([&] {
        window->Model().SetValue(0, "99");
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(window->StatusText(), message);
    // The next edit says it again in the status line, without a box.
    window->Model().SetValue(1, "98");
    QCoreApplication::processEvents();
    EXPECT_EQ(window->StatusText(), message);
    EXPECT_EQ(FileBytes(kept), SmallTable);
    EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"filler", "series.json"}));
    QFile::remove(disk + "/filler");
    QFile::remove(kept);
}

TEST_F(KeptTableTest, OnAReadOnlyDiskTheKeptTableIsReadAndLeftAlone) {
    const QString disk = Mounted("TREVIAN_READONLY_DISK");
    if (disk.isEmpty()) {
        GTEST_SKIP() << "run by on-small-disks";
    }
    const QString kept = disk + "/kept.json";
    const QByteArray before = FileBytes(kept);
    const std::unique_ptr<DataWindow> window = OpenWindow(kept);
    EXPECT_EQ(window->Model().State(), (SeriesState{2000, {"1"}}));
    ModalDriver driver;
    ExpectErrorBox(driver,
                   "Не удалось сохранить таблицу данных в «" + kept + "»: нет прав на запись.");
    driver.Run([&] {
        window->Model().SetValue(0, "2");
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(FileBytes(kept), before);
}

} // namespace
} // namespace trevian::testing
