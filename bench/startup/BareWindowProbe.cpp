// The yardstick: a bare Qt window of the main window's size, ending at its first paint.
#include <QApplication>
#include <QWidget>

#include "FirstPaintProbe.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(770, 527);
    window.setWindowTitle(QStringLiteral("Тревиан v 1.0"));
    new FirstPaintProbe(&window);
    window.show();
    return QApplication::exec();
}
