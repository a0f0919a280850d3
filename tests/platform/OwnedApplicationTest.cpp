// The application object as the program makes it, owning its QApplication: the font configuration
// is read on a thread of its own while Qt connects to the display, and the design font is set once
// it is read. No QApplication may exist before it, so these tests have their own main.
#include "platform/Application.h"
#include "platform/FontConfiguration.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace trevian {
namespace {

struct EnvironmentCase {
    const char* variable; // set for the case, or none
    bool reads;
};

void PrintTo(const EnvironmentCase& launch, std::ostream* out) {
    *out << (launch.variable != nullptr ? launch.variable : "no start-up notice");
}

class FontConfigurationReaderTest : public ::testing::TestWithParam<EnvironmentCase> {
protected:
    void SetUp() override {
        unsetenv("DESKTOP_STARTUP_ID");
        unsetenv("XDG_ACTIVATION_TOKEN");
    }
    void TearDown() override {
        // What Qt's font database does when it goes: without a QApplication here, the
        // configuration the reader read would be left for the leak checker.
        FcFini();
        SetUp();
    }
};

// Qt takes the launcher's start-up notice out of the environment while it connects, which would
// race with fontconfig reading the environment: with one, nothing is read ahead.
TEST_P(FontConfigurationReaderTest, ReadsAheadOnlyWhenQtWillLeaveTheEnvironmentAlone) {
    if (GetParam().variable != nullptr) {
        setenv(GetParam().variable, "launcher-1234", 1);
    }
    FontConfigurationReader reader;
    EXPECT_EQ(reader.Reading(), GetParam().reads);
    reader.Wait();
    EXPECT_FALSE(reader.Reading());
}

INSTANTIATE_TEST_SUITE_P(Launches, FontConfigurationReaderTest,
                         ::testing::Values(EnvironmentCase{nullptr, true},
                                           EnvironmentCase{"DESKTOP_STARTUP_ID", false},
                                           EnvironmentCase{"XDG_ACTIVATION_TOKEN", false}),
                         [](const ::testing::TestParamInfo<EnvironmentCase>& info) {
                             return std::string(info.param.variable != nullptr ? info.param.variable
                                                                               : "NoNotice");
                         });

TEST(OwnedApplicationTest, UsesTheStandInFaceOnceTheConfigurationIsRead) {
    static char name[] = "owned_application_tests";
    std::vector<char*> arguments{name, nullptr};
    int count = 1;
    TApplication application(count, arguments.data());
    application.Initialize();
    const QFont font = QApplication::font();
    EXPECT_EQ(font.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(font.pixelSize(), 11);
    // Resolved through fontconfig to an installed face, not only named.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
}

} // namespace
} // namespace trevian
