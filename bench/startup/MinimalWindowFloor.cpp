// The smallest window made of the kinds of widgets the main window has: a multi-line text box, a
// push button, a label and a widget painted with QPainter.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPolygonF>
#include <QPushButton>
#include <QWidget>

#include "bench/startup/ExitAtMap.h"

namespace {

// Stands for the painted widget: a filled background, an antialiased polygon and a line of text,
// each going through QPainter.
class Plot : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::darkGreen);
        painter.setBrush(Qt::green);
        // A thin slanted band: along one edge from (10, 200) to (300, 60), then back along the
        // other from (310, 50) to (20, 190). The coordinates are fixed and fit the 609 by 281
        // geometry set in main.
        painter.drawPolygon(QPolygonF{{10, 200}, {300, 60}, {310, 50}, {20, 190}});
        // Text is drawn with the pen, which would otherwise still be the outline's dark green.
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 4, width(), 20), Qt::AlignCenter, QStringLiteral("Тенденция"));
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Comes before show, so that the filter is in place for the first expose.
    ExitAtFirstExposeIfAsked(argc, argv);
    QWidget window;
    window.resize(770, 527);
    window.setWindowTitle(QStringLiteral("Тревиан v 1.0"));
    auto* text = new QPlainTextEdit(&window);
    text->setGeometry(0, 24, 129, 193);
    text->setPlainText(QStringLiteral("y=a+bx"));
    auto* button = new QPushButton(QStringLiteral("Начать анализ"), &window);
    button->setGeometry(624, 224, 113, 25);
    auto* label = new QLabel(QStringLiteral("Команда Тревиан"), &window);
    label->move(632, 472);
    auto* plot = new Plot(&window);
    plot->setGeometry(8, 224, 609, 281);
    window.show();
    return QApplication::exec();
}
