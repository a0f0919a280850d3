#include "platform/UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace trevian {
namespace {

// The settings are a file of the user's own, where each system keeps them: a program that wrote
// them to the Windows registry would leave its traces outside the user's AppData.
TEST(UserSettingsTest, AreAFileInTheUsersOwnFolder) {
    {
        QSettings settings = UserSettings();
        settings.setValue("test/written", 17);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    const QString file = UserSettings().fileName();
#ifdef _WIN32
    // The roaming AppData folder is the one above the program's own data folder there.
    QDir roaming(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    ASSERT_TRUE(roaming.cdUp());
    if (!QCoreApplication::organizationName().isEmpty()) {
        ASSERT_TRUE(roaming.cdUp());
    }
    EXPECT_EQ(file, roaming.filePath("trevian/trevian.ini"));
    EXPECT_TRUE(QSettings("HKEY_CURRENT_USER\\Software\\trevian", QSettings::NativeFormat)
                    .childGroups()
                    .isEmpty());
#else
    EXPECT_EQ(file, QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                        .filePath("trevian/trevian.conf"));
#endif
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << file.toStdString();
    EXPECT_TRUE(written.readAll().contains("written=17"));
    EXPECT_EQ(UserSettings().value("test/written").toInt(), 17);
    UserSettings().remove("test");
}

} // namespace
} // namespace trevian
