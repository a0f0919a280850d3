// The lowest floor: a window of the main window's size that draws nothing, so no text is shaped
// and fontconfig never starts before the window is mapped.
#include <QApplication>
#include <QWidget>

#include "bench/startup/ExitAtMap.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ExitAtFirstExposeIfAsked(argc, argv);
    QWidget window;
    window.resize(770, 527);
    window.setWindowTitle(QStringLiteral("Тревиан v 1.0"));
    window.show();
    return QApplication::exec();
}
