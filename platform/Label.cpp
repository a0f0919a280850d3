/*
 * Works out text colours that can be read on a background, and a label that uses them and reports
 * the mouse. TLabel keeps the requested colour in colour_ and derives the shown one from it afresh
 * at each palette change, so an adjustment made for one background does not carry over to the
 * next.
 */
#include "platform/Label.h"

#include <QMouseEvent>

#include <cmath>

namespace trevian {
namespace {

double Luminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

constexpr double ReadableRatio = 4.5;

} // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = Luminance(first);
    const double b = Luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background) {
    // At 0.18 both ends still reach 4.5: black gives 0.23 / 0.05 = 4.6 and white 1.05 / 0.23,
    // about 4.57.
    const QColor towards = Luminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    const QColor start = colour.toRgb();
    QColor readable = start;
    // Mixed with black or white a step at a time: the hue stays as long as it can.
    for (int step = 1; step <= 20 && ContrastRatio(readable, background) < ReadableRatio; ++step) {
        // Each step mixes from the start colour, so step 20 is pure black or white. Grey 128 on
        // white has 3.95; step 1 gives 122 with 4.29, step 2 gives 115 with 4.74 and ends the
        // loop.
        const double t = step / 20.0;
        const auto mix = [t](int from, int to) { return qRound(from * (1 - t) + to * t); };
        readable = QColor(mix(start.red(), towards.red()), mix(start.green(), towards.green()),
                          mix(start.blue(), towards.blue()));
    }
    return readable;
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setMouseTracking(true);
}

void TLabel::SetTextColour(const QColor& colour) {
    colour_ = colour;
    ShowTextColour();
}

void TLabel::ShowTextColour() {
    if (!colour_.isValid()) {
        return;
    }
    QPalette palette = this->palette();
    const QColor shown = ReadableOn(colour_, palette.color(QPalette::Window));
    // setPalette raises another PaletteChange, which comes back here through changeEvent; the
    // comparison ends that round.
    if (palette.color(QPalette::WindowText) != shown) {
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::WindowText, shown);
        }
        setPalette(palette);
    }
}

void TLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        ShowTextColour();
    }
    QLabel::changeEvent(event);
}

void TLabel::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved();
    QLabel::mouseMoveEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release after the mouse was dragged off the label is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace trevian
