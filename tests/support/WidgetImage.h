#pragma once

#include <QImage>
#include <QWidget>

namespace trevian::testing {

// What a widget paints, over magenta, so that anything it leaves unpainted shows.
inline QImage RenderWidget(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

} // namespace trevian::testing
