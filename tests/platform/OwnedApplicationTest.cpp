// The application object as the program makes it, owning its QApplication: the font configuration
// is read on a thread of its own while Qt connects to the display, and the design font is set once
// it is read. No QApplication may exist before it, so this test has its own main.
#include "Application.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <vector>

namespace trevian {
namespace {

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
