// The bare window with one label of Russian text: what showing any text costs.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "bench/startup/ExitAtMap.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ExitAtFirstExposeIfAsked(argc, argv);
    QWidget window;
    window.resize(770, 527);
    window.setWindowTitle(QStringLiteral("Тревиан v 1.0"));
    auto* label = new QLabel(QStringLiteral("Анализ многолетней динамики заболеваемости"), &window);
    label->move(8, 8);
    window.show();
    return QApplication::exec();
}
