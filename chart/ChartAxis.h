#pragma once

#include <QLocale>
#include <QString>

#include <vector>

namespace trevian {

// An axis range rounded out to a 1-2-5 step, with the tick values inside it.
struct AxisScale {
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 1.0;
    std::vector<double> ticks;
};

// The smallest 1-2-5 step (never below minimumStep when that is positive) whose ticks cover
// [low, high] with at most maxTicks values. A degenerate range is widened around its value.
AxisScale NiceScale(double low, double high, int maxTicks, double minimumStep = 0.0);

// The value as the "#,##0.###" picture shows it: grouped integer digits, at most three decimals
// rounded half away from zero, no trailing zeros, with the separators of the given locale.
QString FormatAxisValue(double value, const QLocale& locale);

// Every how many points a bottom label can be shown so that neighbours keep a gap: the smallest
// of 1, 2, 5, 10, 20, 50, ... that spaces the labels at least labelWidth + gap pixels apart.
int LabelStride(double pixelsPerPoint, double labelWidth, double gap);

} // namespace trevian
