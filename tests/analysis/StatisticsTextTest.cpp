/*
 * Holds the functions that write figures and p values, both those that return a string and those
 * that fill the caller's, to the exact bytes that the code in namespace previous produces. Values
 * come from tables and seeded generators gathered in ValuesCases; the parameterised test passes
 * them to ExpectSameTexts, which runs through the separators and digit counts. The code in
 * previous is the yardstick, so a change to it changes what the tests demand. A last test covers
 * absent and non-finite figures, whose text is a reason in brackets.
 */
#include "analysis/StatisticsText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/NumberText.h"

namespace trevian {
namespace {

// The figure and p texts as the program wrote them before they were written into the caller's
// room: a scientific conversion, then strings cut, searched and joined. They are the reference
// for the same bytes, whatever the value, the digits and the separator.
namespace previous {

// Looks for a point, so it has to run before WithDecimalSeparator puts in another sign. Zeros go
// only from the fraction, ahead of any exponent: 1.500e+20 becomes 1.5e+20 and 2.000 becomes 2,
// while 1200 stays whole.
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

// The scientific conversion comes first to learn the exponent after rounding. 9.996 to 3 digits
// reads 1.00e+01, so one decimal is kept and the text is 10.0; the exponent of the unrounded value
// would give 10.00, one digit too many.
std::string FixedSignificant(double value, int digits) {
    char buffer[400];
    auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, digits - 1);
    const char* e = std::find(buffer, scientific.ptr, 'e');
    int exponent = 0;
    // from_chars takes a minus sign but no plus, so the plus is stepped over.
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

// Cuts where FixedSignificant rounds: 25 extra decimals are written and then dropped, so the
// rounding falls far to the right of the kept digits. 0.04996 to 2 digits has exponent -2, from
// 5e-02, which gives 3 decimals and the text 0.049.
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

// True when the rounded text falls on the other side of 0.05 than p itself, as 0.04999 does when
// shown as 0.05. The text must use a point, the one decimal sign from_chars reads.
bool AcrossTheLevel(double p, const std::string& text) {
    double shown = 0;
    std::from_chars(text.data(), text.data() + text.size(), shown);
    return (shown < 0.05) != (p < 0.05);
}

// Lays out the digits of one scientific conversion by hand. 0.00125 to 4 digits comes as
// 1.250e-03: the whole part is 0, two zeros follow the separator, then 125. The caller must keep
// digits within 1 to 17, as significant has room for 24.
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
    // The whole part needs more digits than were converted, as 12345.6 does at 4 digits, so the
    // caller falls back on FixedSignificant, which writes 12346.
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
    // -0.0 has only zero digits and is written without its sign.
    std::string text = negative && !zero ? "-" : "";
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

std::string FigureText(const Figure& figure, std::string_view separator, int significantDigits) {
    if (!figure.value || !std::isfinite(*figure.value)) {
        return "— (" + (figure.reason.empty() ? std::string(OutOfRangeReason) : figure.reason) +
               ")";
    }
    const double value = *figure.value;
    const int digits = std::clamp(significantDigits, 1, 17);
    const double magnitude = std::fabs(value);
    // The form is chosen by the value before rounding: 0.00009999999 at 4 digits lies below 1e-4
    // and so is written 1E-4, not as 0.0001.
    if (value != 0 && (magnitude < 1e-4 || magnitude >= 1e15)) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific, digits - 1);
        std::string text = DropTrailingZeros(std::string(buffer, end.ptr));
        const std::size_t e = text.find('e');
        std::string exponent = text.substr(e + 1);
        if (exponent.front() == '+') {
            exponent.erase(0, 1);
        }
        const bool negative = exponent.front() == '-';
        // Drops the minus and the leading zeros, so e-07 ends as E-7. The exponent is never 0 in
        // this branch, so there is a digit other than 0 to stop at.
        exponent.erase(0, exponent.find_first_not_of("-0"));
        return WithDecimalSeparator(text.substr(0, e), separator) + "E" + (negative ? "-" : "") +
               exponent;
    }
    if (std::optional<std::string> text = ShortFixedText(value, digits, separator)) {
        return std::move(*text);
    }
    return WithDecimalSeparator(DropTrailingZeros(FixedSignificant(value, digits)), separator);
}

std::string ProbabilityText(const Figure& figure, std::string_view separator,
                            int significantDigits) {
    // Written with a point first because AcrossTheLevel reads the text back; the separator goes in
    // last. 0.04996 at 2 digits rounds to 0.05, which would read as not below the level, so it is
    // cut to 0.049. The qualified name keeps argument-dependent lookup from bringing in the
    // FigureText under test.
    std::string text = previous::FigureText(figure, ".", significantDigits);
    if (figure.value && AcrossTheLevel(*figure.value, text)) {
        text = DropTrailingZeros(CutSignificant(*figure.value, significantDigits));
    }
    return WithDecimalSeparator(text, separator);
}

} // namespace previous

// The separators a figure is written with: the window's two, and one of two bytes.
const std::string_view Separators[] = {",", ".", "٫"};

// Every count of digits a caller may ask for: the window's 4, the sentence's 2, the tables' 15,
// and the clamped ones beyond.
constexpr int MinDigits = 0;
constexpr int MaxDigits = 18;

// Both texts of `value` against the previous ones, each written twice into one string: over a
// long text, then over its own, so that no byte of an earlier text is left behind.
void ExpectSameTexts(double value) {
    const Figure figure{value, {}};
    std::string room(40, 'x');
    for (const std::string_view separator : Separators) {
        for (int digits = MinDigits; digits <= MaxDigits; ++digits) {
            const std::string expected = previous::FigureText(figure, separator, digits);
            ASSERT_EQ(FigureText(figure, separator, digits), expected)
                << std::hexfloat << value << " with " << digits << " digits, '" << separator << "'";
            room.assign(40, 'x');
            FigureTextInto(figure, separator, digits, room);
            ASSERT_EQ(room, expected) << std::hexfloat << value << " into a used string";
            FigureTextInto(figure, separator, digits, room);
            ASSERT_EQ(room, expected) << std::hexfloat << value << " into its own text";
            // A p is a probability, and its digits those a caller asks for; outside them the
            // previous text read "2E308" back as 0 and cut to no digits at all.
            if (value < 0 || value > 1 || digits < 1 || digits > 17) {
                continue;
            }
            // -0.0 gets this far, as it is not below 0, and is compared as a p too.
            const std::string p = previous::ProbabilityText(figure, separator, digits);
            ASSERT_EQ(ProbabilityText(figure, separator, digits), p)
                << std::hexfloat << value << " as a p with " << digits << " digits, '" << separator
                << "'";
            ProbabilityTextInto(figure, separator, digits, room);
            ASSERT_EQ(room, p) << std::hexfloat << value << " as a p into a used string";
        }
    }
}

struct ValuesCase {
    const char* name;
    std::vector<double> values;
};

void PrintTo(const ValuesCase& c, std::ostream* out) {
    *out << c.name;
}

// A value and its neighbours on both sides, with both signs.
std::vector<double> Around(std::initializer_list<double> centres) {
    std::vector<double> values;
    for (const double centre : centres) {
        // 1e308 as the upper direction keeps the set finite: the largest double lies above it, so
        // both of its neighbours are the one below. For the smallest subnormal the lower neighbour
        // is 0.
        for (const double v :
             {centre, std::nextafter(centre, 0.0), std::nextafter(centre, 1e308)}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    return values;
}

// The factors differ in how many digits still round up: 9.99995 becomes 10 at 4 digits but stands
// at 6, while 5 stays 5 at any count.
std::vector<double> PowersOfTenAndBelow(int from, int to) {
    std::vector<double> values;
    for (int exponent = from; exponent <= to; ++exponent) {
        const double power = std::pow(10.0, exponent);
        // Just below a power of ten, where any count of digits rounds up to it.
        for (const double v : {power, std::nextafter(power, 0.0), power * 0.99999999999999989,
                               power * 0.999995, power * 0.95, power * 0.5}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    return values;
}

// Draws the exponent evenly, so small and large decades are equally likely; drawing the value
// itself would leave almost nothing near the small end.
std::vector<double> Random(unsigned seed, double lowExponent, double highExponent, int count) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> exponent(lowExponent, highExponent);
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        const double v = std::pow(10.0, exponent(random));
        values.push_back(random() % 2 ? -v : v);
    }
    return values;
}

// Values with few digits, whose texts end in zeros that are dropped: 1.5, 0.25, 120, 3000.
std::vector<double> FewDigits() {
    std::vector<double> values;
    for (int m = 1; m < 1000; m += 7) {
        for (const double scale : {1e-6, 1e-4, 1e-3, 0.1, 1.0, 10.0, 1e4, 1e12, 1e14, 1e16}) {
            values.push_back(m * scale);
            values.push_back(-m * scale);
        }
    }
    return values;
}

// p values about the 5 % level, where a p may be cut rather than rounded, and below 0,025.
std::vector<double> AboutTheLevel() {
    std::vector<double> values = Around({0.05, 0.025, 0.0499995, 0.04999999999999999, 0.0495});
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> near(0.0245, 0.0505);
    for (int i = 0; i < 3000; ++i) {
        values.push_back(near(random));
    }
    // At 4 digits values above 0.049995 round to 0.05 and are cut to 0.04999, so this sweep
    // crosses the point where cutting begins.
    for (double v = 0.0499; v < 0.05; v += 1.3e-7) {
        values.push_back(v);
    }
    return values;
}

const ValuesCase ValuesCases[] = {
    {"BothZeros", {0.0, -0.0}},
    {"TheExponentFormsBounds", Around({1e-4, 1e15, 0.000099999999999999991, 999999999999999.9})},
    {"RoundingToTheNextPowerOfTen", PowersOfTenAndBelow(-8, 17)},
    {"TrailingZeros", FewDigits()},
    {"TheFixedRange", Random(23, -4, 15, 1500)},
    {"TheExponentForms", Random(29, -320, 308, 800)},
    {"TheExtremes", Around({std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(), 1e-310, 1e100})},
    {"PValuesAboutTheLevel", AboutTheLevel()},
};

class FigureTextSameBytesTest : public testing::TestWithParam<ValuesCase> {};

TEST_P(FigureTextSameBytesTest, AsTheStringsMadeThem) {
    for (const double value : GetParam().values) {
        ExpectSameTexts(value);
        // A failed ASSERT leaves only ExpectSameTexts, so the loop has to stop itself or it would
        // go on to the remaining values.
        if (HasFatalFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Values, FigureTextSameBytesTest, testing::ValuesIn(ValuesCases),
                         [](const testing::TestParamInfo<ValuesCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FigureTextIntoTest, AnAbsentFigureIsItsReasonOverAnyEarlierText) {
    std::string text = "1234567890,123456789";
    FigureTextInto({std::nullopt, "все значения одинаковы"}, ",", 15, text);
    EXPECT_EQ(text, "— (все значения одинаковы)");
    ProbabilityTextInto({std::numeric_limits<double>::quiet_NaN(), {}}, ".", 15, text);
    EXPECT_EQ(text, "— (выходит за пределы чисел двойной точности)");
    // At 15 digits this p rounds to 0.05, so it is cut after 16 decimals instead and stays below
    // the level.
    ProbabilityTextInto({0.049999999999999996, {}}, ",", 15, text);
    EXPECT_EQ(text, "0,0499999999999999");
}

} // namespace
} // namespace trevian
