#include <QApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

// The GoogleTest main of the window tests: one QApplication for the whole run, on the offscreen
// platform unless the caller chose another one.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
