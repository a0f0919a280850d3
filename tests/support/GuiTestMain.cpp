#include "Application.h"

#include <QApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

// The GoogleTest main of the window tests: one QApplication for the whole run, on the offscreen
// platform unless the caller chose another one, with the program's application object over it so
// that handlers show their errors and hints are followed as in the program.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication qt(argc, argv);
    trevian::TApplication application(qt);
    application.Initialize();
    return RUN_ALL_TESTS();
}
