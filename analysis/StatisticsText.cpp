#include "analysis/StatisticsText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analysis/DecimalDigits.h"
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

// A figure's digits with a point, in a buffer of the caller's: the longest, 17 digits in exponent
// form with a sign and three exponent digits, takes 25 bytes.
struct FigureDigits {
    char bytes[32];
    std::size_t size = 0;
    // Where the point is, or size when there is none.
    std::size_t point = 0;
};

// A value's first `count` significant digits (1 to 17) and the exponent of the first, rounded
// to nearest, ties to even, as the exact value is.
struct Significant {
    char digits[18];
    int exponent = 0;
    bool negative = false;
};

// From the exact value's 18 digits: rounding them again at `count` rounds the exact value the same
// way, except when they lie on a midpoint of `count` digits, where the value itself may lie on
// either side of it; then none.
bool RoundedFromEighteen(double magnitude, int count, Significant& out) {
    if (magnitude == 0) {
        std::fill_n(out.digits, count, '0');
        out.exponent = 0;
        return true;
    }
    const EighteenDigits rounded = RoundToEighteenDigits(magnitude);
    char eighteen[18];
    WriteEighteenDigits(rounded.significand, eighteen);
    out.exponent = rounded.exponent;
    std::copy_n(eighteen, count, out.digits);
    if (eighteen[count] < '5') {
        return true;
    }
    if (eighteen[count] == '5' &&
        std::all_of(eighteen + count + 1, eighteen + 18, [](char c) { return c == '0'; })) {
        return false;
    }
    int i = count - 1;
    while (i >= 0 && out.digits[i] == '9') {
        out.digits[i--] = '0';
    }
    if (i >= 0) {
        ++out.digits[i];
    } else {
        out.digits[0] = '1';
        ++out.exponent;
    }
    return true;
}

// The library's exact conversion, for the midpoints.
void RoundedByLibrary(double magnitude, int count, Significant& out) {
    char scientific[32];
    const char* const end = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                          std::chars_format::scientific, count - 1)
                                .ptr;
    // "d.ddde-05": the digits, a point after the first when there are more, then the exponent.
    const char* const e = scientific + (count > 1 ? count + 1 : 1);
    out.digits[0] = scientific[0];
    if (count > 1) {
        std::copy(static_cast<const char*>(scientific) + 2, e, out.digits + 1);
    }
    int exponent = 0;
    for (const char* q = e + 2; q < end; ++q) {
        exponent = exponent * 10 + (*q - '0');
    }
    out.exponent = e[1] == '-' ? -exponent : exponent;
}

Significant Rounded(double value, int count) {
    Significant out;
    out.negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (!RoundedFromEighteen(magnitude, count, out)) {
        RoundedByLibrary(magnitude, count, out);
    }
    return out;
}

// `digits` significant digits of a finite value, trailing zeros dropped: in exponent form below
// 1e-4 and from 1e15 ("3.2E-12"), else fixed, with no minus before a value that rounds to zero.
// The fixed form moves the rounded digits round its point; a number with more whole digits than
// significant ones is rounded again, to the whole number.
void WriteFigureDigits(double value, int digits, FigureDigits& out) {
    Significant rounded = Rounded(value, digits);
    const bool negative = rounded.negative;
    const char* const significant = rounded.digits;
    int exponent = rounded.exponent;
    int last = digits;
    while (last > 1 && significant[last - 1] == '0') {
        --last;
    }
    const bool zero = last == 1 && significant[0] == '0';
    char* o = out.bytes;
    const double magnitude = std::fabs(value);
    if (value != 0 && (magnitude < 1e-4 || magnitude >= 1e15)) {
        if (negative) {
            *o++ = '-';
        }
        *o++ = significant[0];
        out.point = last > 1 ? static_cast<std::size_t>(o - out.bytes) : 0;
        if (last > 1) {
            *o++ = '.';
            o = std::copy(significant + 1, significant + last, o);
        }
        // 3.2e-12 as the program writes exponents: 3.2E-12, no plus and no leading zeros.
        *o++ = 'E';
        if (exponent < 0) {
            *o++ = '-';
        }
        o = std::to_chars(o, out.bytes + sizeof out.bytes, std::abs(exponent)).ptr;
        out.size = static_cast<std::size_t>(o - out.bytes);
        if (last == 1) {
            out.point = out.size;
        }
        return;
    }
    if (exponent > digits - 1) {
        // Below 1e15, so the whole number has at most sixteen digits and is never zero: the
        // value rounded to as many digits as it has whole ones, and a carry's zero after them.
        // (A double's eighteen digits never carry into the next power of ten: none lies
        // that close below one.)
        const int whole = RoundToEighteenDigits(std::fabs(value)).exponent + 1;
        rounded = Rounded(value, whole);
        if (negative) {
            *o++ = '-';
        }
        o = std::copy_n(rounded.digits, whole, o);
        o = std::fill_n(o, rounded.exponent + 1 - whole, '0');
        out.size = static_cast<std::size_t>(o - out.bytes);
        out.point = out.size;
        return;
    }
    if (negative && !zero) {
        *o++ = '-';
    }
    // The whole digits, at least a zero, then the fraction without its trailing zeros.
    const int whole = exponent >= 0 ? exponent + 1 : 0;
    if (whole == 0) {
        *o++ = '0';
    } else {
        o = std::copy(significant, significant + whole, o);
    }
    out.point = static_cast<std::size_t>(o - out.bytes);
    if (last > whole) {
        *o++ = '.';
        o = std::fill_n(o, exponent < 0 ? -exponent - 1 : 0, '0');
        o = std::copy(significant + whole, significant + last, o);
    }
    out.size = static_cast<std::size_t>(o - out.bytes);
}

// The digits into `text`, the separator in place of the point; in the room `text` has.
void AssignWithSeparator(const FigureDigits& digits, std::string_view separator,
                         std::string& text) {
    if (digits.point == digits.size) {
        text.assign(digits.bytes, digits.size);
        return;
    }
    text.assign(digits.bytes, digits.point);
    text.append(separator);
    text.append(digits.bytes + digits.point + 1, digits.size - digits.point - 1);
}

void AbsentText(const Figure& figure, std::string& text) {
    text.assign("— (");
    text.append(figure.reason.empty() ? OutOfRange : figure.reason);
    text.append(")");
}

} // namespace

void FigureTextInto(const Figure& figure, std::string_view decimalSeparator, int significantDigits,
                    std::string& text) {
    if (!figure.value || !std::isfinite(*figure.value)) {
        AbsentText(figure, text);
        return;
    }
    FigureDigits digits;
    WriteFigureDigits(*figure.value, std::clamp(significantDigits, 1, 17), digits);
    AssignWithSeparator(digits, decimalSeparator, text);
}

std::string FigureText(const Figure& figure, std::string_view decimalSeparator,
                       int significantDigits) {
    std::string text;
    FigureTextInto(figure, decimalSeparator, significantDigits, text);
    return text;
}

void ProbabilityTextInto(const Figure& figure, std::string_view decimalSeparator,
                         int significantDigits, std::string& text) {
    if (!figure.value || !std::isfinite(*figure.value)) {
        AbsentText(figure, text);
        return;
    }
    const double p = *figure.value;
    const int digits = std::clamp(significantDigits, 1, 17);
    FigureDigits shown;
    WriteFigureDigits(p, digits, shown);
    // Rounding carries no p from 0,05 or above below it, since 0,05 is a rounded value itself,
    // and none below 0,025 onto it, not even to one digit.
    if (p < Level && p >= Level / 2) {
        double read = 0;
        std::from_chars(shown.bytes, shown.bytes + shown.size, read);
        if (read >= Level) {
            text = WithDecimalSeparator(DropTrailingZeros(CutSignificant(p, digits)),
                                        decimalSeparator);
            return;
        }
    }
    AssignWithSeparator(shown, decimalSeparator, text);
}

std::string ProbabilityText(const Figure& figure, std::string_view decimalSeparator,
                            int significantDigits) {
    std::string text;
    ProbabilityTextInto(figure, decimalSeparator, significantDigits, text);
    return text;
}

} // namespace trevian
