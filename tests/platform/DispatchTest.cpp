/*
 * Tests how exceptions from handlers become message boxes, and how Bind connects signals to
 * handlers. One parameterised fixture sends the same failures down three routes: a bound button
 * click, a direct Dispatch call, and a catch block that calls ReportHandlerException. A case must
 * give the same box on each route, or none if it has no text. Expected boxes are registered on a
 * ModalDriver before the code that raises them goes through its Run.
 */
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "errors/Exceptions.h"
#include "platform/HeaderControl.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/QtPrinters.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace trevian {
namespace {

using testing::ModalDriver;
using TrackState = THeaderControl::TrackState;

const QString kTestTitle = QStringLiteral("platform_tests");

// The noexcept operator does not run its operand, so this is settled at compile time: the call
// counts as non-throwing even though the callable throws.
static_assert(noexcept(Dispatch([] { throw EInvalidOp(); })));

struct FailureCase {
    const char* name;
    std::function<void()> fail;
    // The error box's text, or none for no box.
    std::optional<QString> box;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class DispatchFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DispatchFailureTest, ABoundHandlerThatThrowsShowsTheErrorBoxAndRunsAgainNextTime) {
    QWidget window;
    // Declared after its parent so that it is destroyed first and leaves the window's child list;
    // otherwise the window would try to delete an object on the stack.
    QPushButton button(&window);
    int runs = 0;
    Bind(&button, &QPushButton::clicked, &window, [&] {
        ++runs;
        GetParam().fail();
    });

    // The second pass shows that the first exception left the connection working. A new driver
    // gives each click its own expected box.
    for (int click = 0; click < 2; ++click) {
        ModalDriver driver;
        if (GetParam().box) {
            driver.ExpectMessageBox(kTestTitle, *GetParam().box, QMessageBox::Critical).Accept();
        }
        driver.Run([&] { button.click(); });
    }
    EXPECT_EQ(runs, 2);
}

TEST_P(DispatchFailureTest, DispatchCalledDirectlyDoesTheSame) {
    ModalDriver driver;
    if (GetParam().box) {
        driver.ExpectMessageBox(kTestTitle, *GetParam().box, QMessageBox::Critical).Accept();
    }
    // Becomes true only if Dispatch returns normally to its caller, even after a failure.
    bool after = false;
    driver.Run([&] {
        Dispatch(GetParam().fail);
        after = true;
    });
    EXPECT_TRUE(after);
}

// What escapes start-up reaches the same handler from the program's last catch.
TEST_P(DispatchFailureTest, AFailureCaughtOutsideAnyHandlerIsTreatedTheSameWay) {
    ModalDriver driver;
    if (GetParam().box) {
        driver.ExpectMessageBox(kTestTitle, *GetParam().box, QMessageBox::Critical).Accept();
    }
    driver.Run([&] {
        try {
            GetParam().fail();
        } catch (...) {
            // std::current_exception is null outside a handler, so this call has to sit inside the
            // catch. NoFailure throws nothing and skips it.
            ReportHandlerException(std::current_exception());
        }
    });
}

// The expected texts show how a message is built: EConvertError's own text gains a full stop, a
// standard exception has its what() placed after a general prefix, and a thrown int has no text,
// so the prefix stands alone.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, DispatchFailureTest,
    ::testing::Values(FailureCase{"ConvertError",
                                  [] { throw EConvertError("'abc' is not a valid integer value"); },
                                  QStringLiteral("'abc' is not a valid integer value.")},
                      FailureCase{"InvalidOp", [] { throw EInvalidOp(); },
                                  QStringLiteral("Invalid floating point operation.")},
                      FailureCase{"Overflow", [] { throw EOverflow(); },
                                  QStringLiteral("Floating point overflow.")},
                      FailureCase{"StdException", [] { throw std::runtime_error("not ours"); },
                                  QStringLiteral("Внутренняя ошибка программы: not ours.")},
                      FailureCase{"AnythingElse", [] { throw 7; },
                                  QStringLiteral("Внутренняя ошибка программы.")},
                      FailureCase{"Abort", [] { throw EAbort(); }, std::nullopt},
                      FailureCase{"NoFailure", [] {}, std::nullopt}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(Bind, PassesTheSignalsArgumentsToTheHandler) {
    QWidget window;
    THeaderControl header(&window);
    std::vector<std::tuple<int, int, TrackState>> calls;
    Bind(&header, &THeaderControl::sectionTrack, &window,
         [&](int section, int width, TrackState state) {
             calls.emplace_back(section, width, state);
         });

    emit header.sectionTrack(3, -12, TrackState::Move);
    emit header.sectionTrack(0, 80, TrackState::End);

    EXPECT_EQ(calls, (std::vector<std::tuple<int, int, TrackState>>{{3, -12, TrackState::Move},
                                                                    {0, 80, TrackState::End}}));
}

// A form as the windows write them: the handlers are methods.
class Form : public QWidget {
public:
    std::vector<int> sections;
    int clicks = 0;

    // The handlers are ordinary member functions in a class without Q_OBJECT; Bind takes their
    // addresses, so no slot declarations are needed.
    void Button1Click() { ++clicks; }
    void HeaderSectionTrack(int section) { sections.push_back(section); }
    void Fail() { throw EConvertError("'1x' is not a valid integer value"); }
};

TEST(Bind, TakesAMethodOfTheReceiverThatWantsFewerArgumentsThanTheSignalHas) {
    Form form;
    QPushButton button(&form);
    THeaderControl header(&form);
    Bind(&button, &QPushButton::clicked, &form, &Form::Button1Click);
    // The signal carries three arguments and the method takes one, so only the leading one
    // arrives: 5 out of (5, 10, Begin).
    Bind(&header, &THeaderControl::sectionTrack, &form, &Form::HeaderSectionTrack);

    button.click();
    button.click();
    emit header.sectionTrack(5, 10, TrackState::Begin);

    EXPECT_EQ(form.clicks, 2);
    EXPECT_EQ(form.sections, std::vector<int>{5});
}

TEST(Bind, AMethodThatThrowsShowsTheErrorBox) {
    Form form;
    QPushButton button(&form);
    Bind(&button, &QPushButton::clicked, &form, &Form::Fail);
    ModalDriver driver;
    driver
        .ExpectMessageBox(kTestTitle, QStringLiteral("'1x' is not a valid integer value."),
                          QMessageBox::Critical)
        .Accept();
    driver.Run([&] { button.click(); });
}

TEST(Bind, TheConnectionEndsWithTheReceiver) {
    QPushButton button;
    int runs = 0;
    {
        // The receiver is destroyed at the end of this block while the button lives on, so the
        // second click must leave runs at 1.
        QWidget receiver;
        Bind(&button, &QPushButton::clicked, &receiver, [&] { ++runs; });
        button.click();
    }
    button.click();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace trevian
