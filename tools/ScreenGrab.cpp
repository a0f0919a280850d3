// Saves the screen of the X display, or a rectangle of it, to a PNG: the screenshot step of the
// scripted sessions.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: screen_grab FILE.png [X Y WIDTH HEIGHT]\n");
        return 2;
    }
    const auto number = [argv](int i) { return std::atoi(argv[i]); };
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap picture = argc == 6
                                ? screen->grabWindow(0, number(2), number(3), number(4), number(5))
                                : screen->grabWindow(0);
    return picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
