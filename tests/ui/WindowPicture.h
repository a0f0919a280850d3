#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/WidgetImage.h"

namespace trevian::testing {

// The window's offscreen picture against the one stored under tests/ui/reference, pixel for
// pixel. A change meant to alter the look replaces the stored picture with the one left beside
// the test's binary on a mismatch.
inline void ExpectSameAsReference(QWidget& window, const QString& name) {
    const QImage actual = RenderWidget(window).convertToFormat(QImage::Format_ARGB32);
    const QString referencePath = QDir(TREVIAN_REFERENCE_DIR).filePath(name + ".png");
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_ARGB32);
    const QString actualPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(name + "-actual.png");
    if (reference.size() != actual.size()) {
        actual.save(actualPath);
        FAIL() << referencePath.toStdString()
               << " is missing or of another size; the picture is in " << actualPath.toStdString();
    }
    int differing = 0;
    QRect where;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != reference.pixel(x, y)) {
                ++differing;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    if (differing > 0) {
        actual.save(actualPath);
        ADD_FAILURE() << name.toStdString() << ": " << differing << " pixels differ within "
                      << where.x() << "," << where.y() << " " << where.width() << "×"
                      << where.height() << "; the picture is in " << actualPath.toStdString();
    }
}

} // namespace trevian::testing
