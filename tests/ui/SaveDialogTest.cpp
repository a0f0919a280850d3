#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>

#include "tests/ui/DataWindowFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/QtTestFolder.h"

// Every save dialog, with a name typed without its suffix where the file with the suffix exists:
// the dialog's own "replace?" question comes, and the file is replaced only on "Yes".

namespace trevian::testing {
namespace {

struct SaveCase {
    const char* name;
    const char* title;
    // The action's text; none for the data window's own button.
    const char* action;
    const char* typed;
    const char* existing;
};

void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << c.name;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SaveDialogTest : public DataWindowTest, public ::testing::WithParamInterface<SaveCase> {
protected:
    void Trigger() {
        if (GetParam().action == nullptr) {
            Data().SaveButtonClick();
            return;
        }
        for (QAction* action : Form1->findChildren<QAction*>()) {
            if (action->text() == QString::fromUtf8(GetParam().action)) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no action " << GetParam().action;
    }

    // Types the name into the dialog and saves; the dialog then asks about the existing file,
    // and the answer is the box's button.
    void SaveAnswering(QMessageBox::StandardButton answer) {
        const QString title = QString::fromUtf8(GetParam().title);
        const QString typed = QtFile(folder_, GetParam().typed);
        ModalDriver driver;
        driver.ExpectDialog("QFileDialog", title).Finish([typed](QWidget& dialog) {
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(typed);
            // What the "Save" button does.
            static_cast<QDialog&>(dialog).accept();
        });
        driver
            .ExpectMessageBox(title,
                              QCoreApplication::translate(
                                  "QFileDialog", "%1 already exists.\nDo you want to replace it?")
                                  .arg(GetParam().existing),
                              QMessageBox::Warning)
            .Finish(
                [answer](QWidget& box) { static_cast<QMessageBox&>(box).button(answer)->click(); });
        if (answer == QMessageBox::No) {
            // The dialog stays open for another name; the user gives up.
            driver.ExpectDialog("QFileDialog", title).Finish([](QWidget& dialog) {
                static_cast<QDialog&>(dialog).reject();
            });
        }
        driver.Run([this] { Trigger(); });
    }

    TestFolder folder_{"window"};
};

TEST_P(SaveDialogTest, ANameWithoutItsSuffixAsksBeforeReplacingTheFile) {
    const QString existing = QtFile(folder_, GetParam().existing);
    const QByteArray before = "the file as it was\n";
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    SaveAnswering(QMessageBox::No);
    EXPECT_EQ(FileBytes(existing), before);
    EXPECT_FALSE(QFile::exists(QtFile(folder_, GetParam().typed))) << "written without a suffix";

    SaveAnswering(QMessageBox::Yes);
    const QByteArray after = FileBytes(existing);
    EXPECT_FALSE(after.isEmpty());
    EXPECT_NE(after, before);
    EXPECT_FALSE(QFile::exists(QtFile(folder_, GetParam().typed)));
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, SaveDialogTest,
    ::testing::Values(
        SaveCase{"data_table", "Сохранить данные", nullptr, "data", "data.csv"},
        SaveCase{"results", "Сохранить результаты", "Сохранить результаты…", "res", "res.xlsx"},
        SaveCase{"chart", "Сохранить изображение", "Сохранить изображение…", "chart", "chart.png"},
        SaveCase{"report", "Сохранить отчёт", "Сохранить отчёт в PDF…", "report", "report.pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trevian::testing
