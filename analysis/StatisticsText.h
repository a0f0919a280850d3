#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/TrendStatistics.h"

namespace trevian {

// One sentence on the slope of the least-squares line at the 5 % level, for example
// "Рост статистически значим: b = 1,6 (95% ДИ 0,99…2,2), p = 0,0077" or "Значения лежат точно
// на прямой (разброса нет): рост на 2 в год". Estimates and interval ends have two significant
// digits (whole numbers are never cut) as a reader quotes them: "−5,1·10⁻⁶", "162 736" with a
// no-break space; p is PValueText's. A note follows when the classic slope has the other sign.
std::string StatisticsSentence(const TrendStatistics& statistics,
                               std::string_view decimalSeparator);

// One line of the statistics as every place that shows them names it: a figure, an interval
// from `figure` to `upper`, or, without a figure, a text. `inSummary` marks the lines the
// statistics window has a column for, `opensTest` the first line of each of the three tests.
struct StatisticsLine {
    std::string_view label;
    const Figure* figure;
    const Figure* upper;
    bool inSummary;
    bool opensTest;
    // A p, shown with ProbabilityText.
    bool probability = false;
    std::string_view text = {};
};

// How the Mann–Kendall p was found, the text of its line.
inline constexpr std::string_view MannKendallExactText = "точное распределение S";
inline constexpr std::string_view MannKendallNormalText = "нормальное приближение";

// b with its 95 % interval and p, R², the APC with its interval and p, then the Mann–Kendall S, Z,
// p, how p was found and Sen's slope; the figures are those of `statistics`, which must outlive the
// lines.
std::vector<StatisticsLine> StatisticsLines(const TrendStatistics& statistics);

// The forecast of each year after the period, for example "2003: 16,5 (95% ИП 14,35…18,65)", with
// the given separator, FigureText's digits and its reasons; the years from `nextYear` on.
std::vector<std::string> ForecastTexts(const Forecast& forecast, int nextYear,
                                       std::string_view decimalSeparator);

// The forecast from the line of y, and from the line of ln y where the APC exists: the window's
// columns, and the labels of each year's forecast elsewhere ("Прогноз на 2003").
inline constexpr std::string_view ForecastLabel = "Прогноз (95% ИП)";
inline constexpr std::string_view LogForecastLabel = "Прогноз по APC (95% ИП)";
inline constexpr std::string_view ForecastYearLabel = "Прогноз на ";
inline constexpr std::string_view LogForecastYearLabel = "Прогноз по APC на ";

// The label of the sentence that closes the statistics of a run.
inline constexpr std::string_view StatisticsSentenceLabel = "Вывод";

// "p = 0,040": two significant digits, more when two would round p onto the other side of 0,05
// and cut rather than rounded when four would still do so, so that the text is always read on
// the side of 0,05 that p lies on; "p < 0,001" below that.
std::string PValueText(double p, std::string_view decimalSeparator);

// A p as FigureText shows it, but cut rather than rounded where rounding would carry it from
// below 0,05 onto 0,05.
std::string ProbabilityText(const Figure& figure, std::string_view decimalSeparator,
                            int significantDigits = 4);
// The same text into `text`, in the room it has: no allocation for a row written millions of
// times, but for the rare p that is cut.
void ProbabilityTextInto(const Figure& figure, std::string_view decimalSeparator,
                         int significantDigits, std::string& text);

// A value with the given significant digits, trailing zeros dropped, in exponent form below 1e-4
// and from 1e15 ("3,2E-12"); an absent figure as "—" and its reason in parentheses.
std::string FigureText(const Figure& figure, std::string_view decimalSeparator,
                       int significantDigits = 4);
// The same text into `text`, in the room it has.
void FigureTextInto(const Figure& figure, std::string_view decimalSeparator, int significantDigits,
                    std::string& text);

} // namespace trevian
