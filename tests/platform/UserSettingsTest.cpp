#include "platform/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace trevian {
namespace {

// The settings are a file of the user's own, where each system keeps them: a program that wrote
// them to the Windows registry would leave its traces outside the user's AppData.
TEST(UserSettingsTest, AreAFileInTheUsersOwnFolder) {
#ifdef _WIN32
    const QString registry = QStringLiteral("HKEY_CURRENT_USER\\Software\\trevian\\trevian");
    QSettings(registry, QSettings::NativeFormat).remove("test");
#endif
    {
        QSettings settings = UserSettings();
        settings.setValue("test/written", 17);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    const QString file = UserSettings().fileName();
#ifdef _WIN32
    // The roaming AppData folder is the one that holds the program's own data folder.
    const QString roaming =
        QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).path();
    EXPECT_EQ(file, QDir(roaming).filePath("trevian/trevian.ini"));
    EXPECT_FALSE(QSettings(registry, QSettings::NativeFormat).contains("test/written"));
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
