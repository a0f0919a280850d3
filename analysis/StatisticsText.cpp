#include "analysis/StatisticsText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analysis/NumberText.h"

namespace trevian {

namespace {

const std::string OnALine(OnALineReason);
const std::string OutOfRange(OutOfRangeReason);
std::string DropTrailingZeros(std::string text) {
    const std::size_t point = text.find('.');
    if (point == std::string::npos) {
        return text;
    }
    const std::size_t exponent = text.find('e');
    const std::size_t end = exponent == std::string::npos ? text.size() : exponent;
    std::size_t last = end;
    while (last > point + 1 && text[last - 1] == '0') {
        --last;
    }
    if (last == point + 1) {
        --last;
    }
    return text.substr(0, last) + text.substr(end);
}

// At least `digits` significant digits in fixed notation, whole numbers never cut, and no sign
// on a value that rounds to zero.
std::string FixedSignificant(double value, int digits) {
    char buffer[400];
    auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, digits - 1);
    const char* e = std::find(buffer, scientific.ptr, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), scientific.ptr, exponent);
    const int decimals = std::max(0, digits - 1 - exponent);
    const auto fixed =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, fixed.ptr);
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

int Sign(double value) {
    return (value > 0) - (value < 0);
}

// The digits as a reader quotes them: two significant ones, whole numbers never cut, groups of
// three digits from five digits on ("162 736"), exponents from a million and below 1e-4
// ("4,8·10⁷", "5,1·10⁻⁶"), and the true minus sign.
std::string SentenceNumber(double value, std::string_view separator) {
    // A no-break space: it keeps a number on one line and every font has it.
    static constexpr std::string_view GroupSpace = "\u00A0";
    static constexpr std::string_view Minus = "\u2212";
    static constexpr std::array<std::string_view, 10> Superscripts = {"⁰", "¹", "²", "³", "⁴",
                                                                      "⁵", "⁶", "⁷", "⁸", "⁹"};
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        return "0";
    }
    std::string text;
    if ((magnitude < 1e-4 || magnitude >= 999999.5)) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                       std::chars_format::scientific, 1);
        const std::string digits(buffer, end.ptr);
        const std::size_t e = digits.find('e');
        int exponent = 0;
        std::from_chars(digits.data() + e + (digits[e + 1] == '+' ? 2 : 1),
                        digits.data() + digits.size(), exponent);
        text = WithDecimalSeparator(digits.substr(0, e), separator) + "·10";
        if (exponent < 0) {
            text += "⁻";
        }
        for (const char digit : std::to_string(std::abs(exponent))) {
            text += Superscripts[static_cast<std::size_t>(digit - '0')];
        }
    } else {
        std::string fixed = FixedSignificant(magnitude, 2);
        const std::size_t point = std::min(fixed.find('.'), fixed.size());
        if (point >= 5) {
            for (std::size_t at = point; at > 3; at -= 3) {
                fixed.insert(at - 3, GroupSpace);
            }
        }
        text = WithDecimalSeparator(fixed, separator);
    }
    return value < 0 ? std::string(Minus) + text : text;
}

// "2,0" as "2", "0,50" as "0,5", whatever the separator; exponent forms are left alone.
std::string DropTrailingZeros(std::string text, std::string_view separator) {
    const std::size_t point = text.find(separator);
    if (point == std::string::npos || text.find("·10") != std::string::npos) {
        return text;
    }
    std::size_t last = text.size();
    while (last > point + separator.size() && text[last - 1] == '0') {
        --last;
    }
    if (last == point + separator.size()) {
        last = point;
    }
    return text.substr(0, last);
}

// The significant level every sentence and every p is read against.
constexpr double Level = 0.05;

// p cut, not rounded, to `digits` significant digits: for a p just below the level, whose
// rounding would carry it onto 0,05. The fixed text has far more decimals than a double has
// digits, so cutting it cuts the exact value.
std::string CutSignificant(double p, int digits) {
    char buffer[400];
    const auto scientific =
        std::to_chars(buffer, buffer + sizeof buffer, p, std::chars_format::scientific, 0);
    const char* e = std::find(buffer, scientific.ptr, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), scientific.ptr, exponent);
    const int decimals = std::max(0, digits - 1 - exponent);
    const auto fixed =
        std::to_chars(buffer, buffer + sizeof buffer, p, std::chars_format::fixed, decimals + 25);
    return std::string(buffer, fixed.ptr - 25);
}

bool AcrossTheLevel(double p, const std::string& text) {
    double shown = 0;
    std::from_chars(text.data(), text.data() + text.size(), shown);
    return (shown < Level) != (p < Level);
}

} // namespace

std::string PValueText(double p, std::string_view decimalSeparator) {
    if (p < 0.001) {
        return "p < " + WithDecimalSeparator("0.001", decimalSeparator);
    }
    // Two significant digits, more when two would round p onto the other side of the level,
    // and cut rather than rounded when even four would.
    std::string text;
    for (int digits = 2; digits <= 4; ++digits) {
        text = FixedSignificant(p, digits);
        if (!AcrossTheLevel(p, text)) {
            return "p = " + WithDecimalSeparator(text, decimalSeparator);
        }
    }
    return "p = " + WithDecimalSeparator(CutSignificant(p, 4), decimalSeparator);
}

std::string ProbabilityText(const Figure& figure, std::string_view decimalSeparator,
                            int significantDigits) {
    std::string text = FigureText(figure, ".", significantDigits);
    if (figure.value && AcrossTheLevel(*figure.value, text)) {
        text = DropTrailingZeros(CutSignificant(*figure.value, significantDigits));
    }
    return WithDecimalSeparator(text, decimalSeparator);
}

std::string StatisticsSentence(const TrendStatistics& statistics,
                               std::string_view decimalSeparator) {
    const LinearFitStatistics& linear = statistics.linear;
    const auto number = [&](double value) { return SentenceNumber(value, decimalSeparator); };
    std::string sentence;
    if (linear.p.value) {
        const double p = *linear.p.value;
        if (p >= Level) {
            sentence =
                "Изменение статистически не значимо (" + PValueText(p, decimalSeparator) + ")";
        } else {
            const bool rising = *linear.b.value > 0;
            sentence = std::string(rising ? "Рост статистически значим"
                                          : "Снижение статистически значимо") +
                       ": b = " + number(*linear.b.value) + " (95% ДИ " +
                       number(*linear.bLower.value) + "…" + number(*linear.bUpper.value) + "), " +
                       PValueText(p, decimalSeparator);
        }
    } else if (linear.p.reason == OnALine && linear.b.value) {
        // b of values exactly on a line is exact: its digits are shown as they are.
        const double b = *linear.b.value;
        sentence =
            std::string("Значения лежат точно на прямой (разброса нет): ") +
            (b > 0 ? "рост" : "снижение") + " на " +
            DropTrailingZeros(SentenceNumber(std::fabs(b), decimalSeparator), decimalSeparator) +
            " в год";
    } else {
        return "Значимость изменения оценить нельзя: " + linear.p.reason;
    }
    // The classic figures are of single precision, which cannot hold the changes of large values
    // that differ in their last digits.
    if (statistics.classicSlope && linear.b.value &&
        Sign(*statistics.classicSlope) != Sign(*linear.b.value)) {
        sentence += "; классический b = " + number(*statistics.classicSlope) +
                    " другого знака из-за одинарной точности";
    }
    return sentence;
}

std::vector<std::string> ForecastTexts(const Forecast& forecast, int nextYear,
                                       std::string_view decimalSeparator) {
    std::vector<std::string> texts;
    for (int k = 0; k < ForecastYears; ++k) {
        const ForecastFigures& point = forecast[static_cast<std::size_t>(k)];
        std::string text =
            std::to_string(nextYear + k) + ": " + FigureText(point.value, decimalSeparator);
        if (point.value.value) {
            const Figure& missing = !point.lower.value ? point.lower : point.upper;
            text += missing.value ? " (95% ИП " + FigureText(point.lower, decimalSeparator) + "…" +
                                        FigureText(point.upper, decimalSeparator) + ")"
                                  : " (интервала нет: " + missing.reason + ")";
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<StatisticsLine> StatisticsLines(const TrendStatistics& statistics) {
    const LinearFitStatistics& linear = statistics.linear;
    const LogLinearFitStatistics& logLinear = statistics.logLinear;
    const MannKendallStatistics& mannKendall = statistics.mannKendall;
    return {
        {"b", &linear.b, nullptr, true, true},
        {"95% ДИ для b", &linear.bLower, &linear.bUpper, true, false},
        {"p для b", &linear.p, nullptr, true, false, true},
        {"R²", &linear.rSquared, nullptr, false, false},
        {"APC, %", &logLinear.apc, nullptr, true, true},
        {"95% ДИ для APC", &logLinear.apcLower, &logLinear.apcUpper, true, false},
        {"p для APC", &logLinear.p, nullptr, true, false, true},
        {"S Манна–Кендалла", &mannKendall.s, nullptr, false, true},
        {"Z Манна–Кендалла", &mannKendall.z, nullptr, false, false},
        {"p Манна–Кендалла", &mannKendall.p, nullptr, true, false, true},
        {"Расчёт p Манна–Кендалла", nullptr, nullptr, true, false, false,
         !mannKendall.p.value ? "—"
         : mannKendall.exact  ? MannKendallExactText
                              : MannKendallNormalText},
        {"Наклон Сена", &mannKendall.senSlope, nullptr, true, false},
    };
}

namespace {

// The fixed form with `digits` significant digits, trailing zeros dropped, when it holds no more
// digits than those: the scientific form's digits, which are rounded at the same place, moved
// round its point. One conversion and one string, where the fixed form took two and several.
// None for a number with more whole digits than significant ones.
std::optional<std::string> ShortFixedText(double value, int digits, std::string_view separator) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::scientific, digits - 1);
    const char* p = buffer;
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    const char* const e = std::find(p, static_cast<const char*>(end.ptr), 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end.ptr, exponent);
    if (exponent > digits - 1) {
        return std::nullopt;
    }
    char significant[24];
    int count = 0;
    bool zero = true;
    for (const char* q = p; q < e; ++q) {
        if (*q != '.') {
            significant[count++] = *q;
            zero = zero && *q == '0';
        }
    }
    // A minus only before a digit that is not zero.
    std::string text = negative && !zero ? "-" : "";
    // The whole digits, at least a zero, then the fraction without its trailing zeros.
    const int whole = exponent >= 0 ? exponent + 1 : 0;
    if (whole == 0) {
        text += '0';
    } else {
        text.append(significant, static_cast<std::size_t>(whole));
    }
    int last = count;
    while (last > whole && significant[last - 1] == '0') {
        --last;
    }
    const int leadingZeros = exponent < 0 ? -exponent - 1 : 0;
    if (last > whole) {
        text += separator;
        text.append(static_cast<std::size_t>(leadingZeros), '0');
        text.append(significant + whole, static_cast<std::size_t>(last - whole));
    }
    return text;
}

} // namespace

std::string FigureText(const Figure& figure, std::string_view decimalSeparator,
                       int significantDigits) {
    if (!figure.value || !std::isfinite(*figure.value)) {
        return "— (" + (figure.reason.empty() ? OutOfRange : figure.reason) + ")";
    }
    const double value = *figure.value;
    const int digits = std::clamp(significantDigits, 1, 17);
    const double magnitude = std::fabs(value);
    if (value != 0 && (magnitude < 1e-4 || magnitude >= 1e15)) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific, digits - 1);
        std::string text = DropTrailingZeros(std::string(buffer, end.ptr));
        // 3.2e-12 as the program writes exponents: 3.2E-12.
        const std::size_t e = text.find('e');
        std::string exponent = text.substr(e + 1);
        if (exponent.front() == '+') {
            exponent.erase(0, 1);
        }
        const bool negative = exponent.front() == '-';
        exponent.erase(0, exponent.find_first_not_of("-0"));
        return WithDecimalSeparator(text.substr(0, e), decimalSeparator) + "E" +
               (negative ? "-" : "") + exponent;
    }
    if (std::optional<std::string> text = ShortFixedText(value, digits, decimalSeparator)) {
        return std::move(*text);
    }
    return WithDecimalSeparator(DropTrailingZeros(FixedSignificant(value, digits)),
                                decimalSeparator);
}

} // namespace trevian
