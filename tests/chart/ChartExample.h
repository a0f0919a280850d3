/*
 * Gives the chart tests two series colours, a title and a helper that fills a chart with two
 * four-point series.
 */
#pragma once

#include "chart/Chart.h"

#include <QColor>
#include <QString>

namespace trevian::chart_testing {

inline const QColor kRed(Qt::red);
inline const QColor kGreen(0, 128, 0);
inline const QString kTitle =
    QStringLiteral("Сравнение фактического уровня заболеваемости с тенденцией");

// The four-year example: actual values and the fitted trend, labelled 1999 to 2002.
inline void AddExample(TChart& chart) {
    // On a chart without series these two become Series(0) and Series(1), which is how tests reach
    // them afterwards.
    TLineSeries* actual = chart.AddSeries(QStringLiteral("фактическая"), kRed);
    TLineSeries* trend = chart.AddSeries(QStringLiteral("тенденция"), kGreen);
    const double actualValues[] = {10, 12, 13, 15};
    const double trendValues[] = {10.1000003814697, 11.6999998092651, 13.3000001907349,
                                  14.8999996185303};
    for (int i = 0; i < 4; ++i) {
        actual->Add(actualValues[i], QString::number(1999 + i), kRed);
        trend->Add(trendValues[i], QString::number(1999 + i), kGreen);
    }
}

} // namespace trevian::chart_testing
