#include "platform/Application.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QLocale>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <random>
#include <system_error>

#include <windows.h>

#include <shlobj.h>
#endif

namespace {

// A home and data folders of this process's own, so that test processes can run side by side and
// none reads what another (or the developer's desktop) left there.
class PrivateHome {
public:
#ifdef _WIN32
    // Windows gives Qt its folders from the user's profile, not from the environment. Wine names
    // the profile after the user that WINEUSERNAME in the process's environment names, so a user
    // of this process's own has a profile of its own, as the home does on Linux. (Windows itself
    // has no such variable: there the tests share the user's profile.)
    PrivateHome() {
        std::random_device random;
        user_ = L"trevian-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(random());
        SetEnvironmentVariableW(L"WINEUSERNAME", user_.c_str());
        profile_ = KnownFolder(FOLDERID_Profile);
        std::error_code error;
        if (profile_.filename() != user_ || std::filesystem::exists(profile_, error)) {
            profile_.clear(); // Not a profile of this process's own: never removed.
        }
    }
    ~PrivateHome() {
        if (!profile_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(profile_, ignored);
        }
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    static std::filesystem::path KnownFolder(const KNOWNFOLDERID& id) {
        PWSTR path = nullptr;
        std::filesystem::path folder;
        if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) {
            folder = path;
        }
        CoTaskMemFree(path);
        return folder;
    }

    std::wstring user_;
    std::filesystem::path profile_;
#else
    PrivateHome() {
        setenv("HOME", home_.Path().c_str(), 1);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                     "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const std::filesystem::path folder = home_.File(variable);
            std::filesystem::create_directory(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            setenv(variable, folder.c_str(), 1);
        }
    }

private:
    trevian::testing::TestFolder home_{"test-home"};
#endif
};

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The locale the environment asks for must be the one the tests run in: a name the C library does
// not know leaves it in C while Qt, which reads the variables itself, goes Russian, and the run
// would be in conditions no user has.
bool TheAskedLocaleTook() {
    const char* name = std::setlocale(LC_ALL, "");
    if (name == nullptr) {
        std::fprintf(stderr, "The locale of the environment (LC_ALL=%s, LANG=%s) is not available; "
                             "LOCPATH=%s\n",
                     Variable("LC_ALL"), Variable("LANG"), Variable("LOCPATH"));
        return false;
    }
    const QString qtPoint = QLocale::system().decimalPoint();
    const QString cPoint = QString::fromUtf8(std::localeconv()->decimal_point);
    if (qtPoint != cPoint) {
        std::fprintf(stderr, "Qt's locale (%s, decimal point %s) and the C library's (%s, %s) "
                             "differ\n",
                     qPrintable(QLocale::system().name()), qPrintable(qtPoint), name,
                     qPrintable(cPoint));
        return false;
    }
    return true;
}

} // namespace

// The GoogleTest main of the window tests: one QApplication for the whole run, on the offscreen
// platform unless the caller chose another one, with the program's application object over it so
// that handlers show their errors and hints are followed as in the program.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateHome home;
    QApplication qt(argc, argv);
    if (!::testing::GTEST_FLAG(list_tests) && !TheAskedLocaleTook()) {
        return 2;
    }
    trevian::TApplication application(qt);
    application.Initialize();
    return RUN_ALL_TESTS();
}
