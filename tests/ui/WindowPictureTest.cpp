// The windows' offscreen pictures, compared pixel for pixel with pictures stored under
// tests/ui/reference. A change meant to alter the look replaces the stored picture with the one
// this test leaves beside its binary on a mismatch.
#include "tests/ui/MainWindowFixture.h"

#include <cmath>

#include "tests/ui/WindowPicture.h"

namespace trevian::testing {
namespace {

TEST_F(MainWindowTest, FreshWindowLooksAsStored) {
    // The empty chart's axis has fractions, written with the user's separator.
    ExpectSameAsReference(*Form1,
                          Separator() == "," ? "main-window-fresh-comma" : "main-window-fresh");
}

TEST_F(MainWindowTest, WindowAfterTheFourYearExampleLooksAsStored) {
    ModalDriver driver;
    ExpectRun(driver, "1999", "2002", {"10", "12", "13", "15"});
    ClickStart(driver);
    ExpectSameAsReference(*Form1, "main-window-four-years");
}

// More points than the plot has pixel columns, with a gap and a change of colour among them.
TEST_F(MainWindowTest, WindowWithADenseChartLooksAsStored) {
    TLineSeries& actual = *Chart()->Series(0);
    TLineSeries& trend = *Chart()->Series(1);
    for (int i = 0; i < 1500; ++i) {
        const double value = 100 + 40 * std::sin(i * 0.05) + (i % 7) * 3;
        actual.Add(i == 700 ? std::nan("") : value, QString::number(1991 + i % 30),
                   i < 1000 ? QColor(Qt::red) : QColor(Qt::magenta));
        trend.Add(100 + i * 0.01, QString::number(1991 + i % 30), Qt::darkGreen);
    }
    QCoreApplication::processEvents();
    ExpectSameAsReference(*Form1, "main-window-dense");
}

TEST_F(MainWindowTest, HelpWindowLooksAsStored) {
    TForm2* help = OpenHelp();
    ASSERT_NE(help, nullptr);
    QCoreApplication::processEvents();
    ExpectSameAsReference(*help, "help-window");
}

} // namespace
} // namespace trevian::testing
