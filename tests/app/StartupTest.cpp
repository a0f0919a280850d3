#include "platform/Application.h"
#include "errors/Exceptions.h"
#include "tests/support/ModalDriver.h"
#include "app/Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>

namespace trevian {
namespace {

using testing::ModalDriver;

const QString kTestTitle = QStringLiteral("startup_tests");

struct FailedStart {
    const char* name;
    void (*startUp)(TApplication&);
    // The error box's text, or none when the failure is the silent abort.
    std::optional<QString> box;
};

void PrintTo(const FailedStart& start, std::ostream* out) {
    *out << start.name;
}

class FailedStartTest : public ::testing::TestWithParam<FailedStart> {};

// A start that fails leaves no window to run; the caller (a script, the desktop's launcher) must
// still learn that the program did not run.
TEST_P(FailedStartTest, ShowsTheFailureAndEndsWithANonZeroStatus) {
    TApplication application(*qApp);
    ModalDriver driver;
    if (GetParam().box) {
        driver.ExpectMessageBox(kTestTitle, *GetParam().box, QMessageBox::Critical).Accept();
    }
    int status = 0;
    driver.Run([&] { status = RunProgram(application, GetParam().startUp); });
    EXPECT_NE(status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedStartTest,
    ::testing::Values(
        FailedStart{"ProgramError", [](TApplication&) { throw EConvertError("'x' is not valid"); },
                    QStringLiteral("'x' is not valid.")},
        FailedStart{"MathError", [](TApplication&) { throw EInvalidOp(); },
                    QStringLiteral("Invalid floating point operation.")},
        FailedStart{"LibraryError", [](TApplication&) { throw std::runtime_error("no memory"); },
                    QStringLiteral("Внутренняя ошибка программы: no memory.")},
        FailedStart{"SilentAbort", [](TApplication&) { throw EAbort(); }, std::nullopt},
        // Thrown after the main window was made: the window is there, the start still failed.
        FailedStart{"AfterTheWindow",
                    [](TApplication& application) {
                        QWidget* form = nullptr;
                        application.CreateForm(form);
                        throw EOverflow();
                    },
                    QStringLiteral("Floating point overflow.")}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return info.param.name; });

TEST(RunProgram, EndsWithZeroWhenTheMainWindowIsClosed) {
    TApplication application(*qApp);
    const int status = RunProgram(application, [](TApplication& started) {
        QWidget* form = nullptr;
        started.CreateForm(form);
        QTimer::singleShot(0, form, [form] { form->close(); });
    });
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace trevian
