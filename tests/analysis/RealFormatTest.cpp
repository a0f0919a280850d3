/*
 * Holds the formatting of doubles and floats to 15 significant digits against texts written out by
 * hand and against a reference formatter that starts from the value's bits. The fixed examples
 * pass through FormatReal and, where the value is also a float, through FormatFloatInto.
 * FormatSamples then feeds both functions in bulk, each result being compared with Reference,
 * which has worked examples of its own. The decimal separator comes from the fixture and has to be
 * a point when a test begins, since the expected texts are written with one.
 */
#include "analysis/NumberText.h"

#include "tests/support/FormatReference.h"
#include "tests/analysis/NumberTextFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace trevian {
namespace {

// A float given as value widens to double exactly, so 0.1f and 0.1 are different cases with
// different texts.
struct FormatCase {
    double value;
    const char* text;
};

// Prints the value in hexadecimal, which shows every bit: a decimal print could make two
// neighbouring doubles look alike in a failure message.
std::ostream& operator<<(std::ostream& out, const FormatCase& c) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%a", c.value);
    return out << buffer << " -> \"" << c.text << '"';
}

// NumberText already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class FormatRealExample : public NumberText, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatRealExample, GivesTheExpectedText) {
    EXPECT_EQ(FormatReal(GetParam().value, separator), GetParam().text);
    // The examples that are floats give the same text by the float's own way.
    const double value = GetParam().value;
    // NaN is asked for separately because it never equals itself. The double 0.5 survives the trip
    // through float and is checked both ways; the double 0.1 does not, as its float would read
    // 0.100000001490116.
    if (std::isnan(value) || static_cast<double>(static_cast<float>(value)) == value) {
        std::string text;
        FormatFloatInto(static_cast<float>(value), separator, text);
        EXPECT_EQ(text, GetParam().text);
    }
}

// 12.3f is exactly 12.30000019073486328125; its first 15 digits end in 48 and the next is 6, hence
// the final 49. Trailing zeros are dropped, and the exponent has neither a plus sign nor padding.
INSTANTIATE_TEST_SUITE_P(
    SingleValues, FormatRealExample,
    ::testing::Values(FormatCase{12.3f, "12.3000001907349"}, FormatCase{8.5f, "8.5"},
                      FormatCase{-10.0f, "-10"}, FormatCase{0.1f, "0.100000001490116"},
                      FormatCase{9.5367431640625E-7f, "9.5367431640625E-7"},
                      FormatCase{1999.5f, "1999.5"},
                      FormatCase{std::numeric_limits<float>::max(), "3.40282346638529E38"},
                      FormatCase{std::numeric_limits<float>::denorm_min(),
                                 "1.40129846432482E-45"}));

// The exact value rounded once, half up, would end one unit lower in the last digit.
INSTANTIATE_TEST_SUITE_P(
    DoubleRounding, FormatRealExample,
    ::testing::Values(FormatCase{0.20786564052104949951171875f, "0.20786564052105"},
                      FormatCase{-13601467.0f / 67108864.0f, "-0.2026776522398"},
                      FormatCase{6887359.0f / 268435456.0f, "0.0256574116647244"},
                      FormatCase{2869235.0f / 536870912.0f, "0.00534436665475369"},
                      FormatCase{0x1.f857a3682b0e1p+65, "7.26833907717676E19"},
                      FormatCase{-0x1.3d5b71fdc7f4ap+96, "-9.82172986717985E28"},
                      FormatCase{0x1.3b4883373f928p+132, "6.70533320670312E39"}));

// The layout follows from the rounded digits, not from the raw value. 999999999999999.375 rounds
// down and stays fixed, while 999999999999999.5 rounds up to 1E15 and turns scientific;
// 9.999999999999995e-5 likewise rounds up to 0.0001 and turns fixed.
INSTANTIATE_TEST_SUITE_P(
    FixedAndScientificBorders, FormatRealExample,
    ::testing::Values(
        FormatCase{0.0001, "0.0001"}, FormatCase{0.00001, "1E-5"}, FormatCase{0.000015, "1.5E-5"},
        FormatCase{-0.000015, "-1.5E-5"}, FormatCase{0.001, "0.001"},
        FormatCase{0.00012345678901234567, "0.000123456789012346"},
        FormatCase{9.99999999999999e-5, "9.99999999999999E-5"},
        FormatCase{9.999999999999995e-5, "0.0001"}, FormatCase{1E14, "100000000000000"},
        FormatCase{1E15, "1E15"}, FormatCase{999999999999999.0, "999999999999999"},
        FormatCase{999999999999999.375, "999999999999999"}, FormatCase{999999999999999.5, "1E15"},
        FormatCase{1E16, "1E16"}, FormatCase{1E20, "1E20"}, FormatCase{-1E20, "-1E20"},
        FormatCase{123456789012345678.0, "1.23456789012346E17"},
        FormatCase{12345678901234.5, "12345678901234.5"}, FormatCase{1200.0, "1200"},
        FormatCase{12.5, "12.5"}, FormatCase{100.0, "100"}, FormatCase{1.0, "1"},
        FormatCase{0.5, "0.5"}, FormatCase{0.1, "0.1"}, FormatCase{1.0 / 3, "0.333333333333333"},
        FormatCase{2.0 / 3, "0.666666666666667"}, FormatCase{1E-300, "1E-300"},
        FormatCase{std::numeric_limits<double>::max(), "1.79769313486232E308"},
        FormatCase{std::numeric_limits<double>::min(), "2.2250738585072E-308"},
        FormatCase{std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"}));

// The sign is dropped for zero and NaN but kept for infinity.
INSTANTIATE_TEST_SUITE_P(
    ZeroNanAndInfinity, FormatRealExample,
    ::testing::Values(FormatCase{0.0, "0"}, FormatCase{-0.0, "0"}, FormatCase{-0.0f, "0"},
                      FormatCase{std::numeric_limits<double>::quiet_NaN(), "NAN"},
                      FormatCase{-std::numeric_limits<double>::quiet_NaN(), "NAN"},
                      FormatCase{std::numeric_limits<double>::signaling_NaN(), "NAN"},
                      FormatCase{std::numeric_limits<float>::quiet_NaN(), "NAN"},
                      FormatCase{std::numeric_limits<double>::infinity(), "INF"},
                      FormatCase{-std::numeric_limits<double>::infinity(), "-INF"},
                      FormatCase{-std::numeric_limits<float>::infinity(), "-INF"}));

// The results of a trend analysis are shown exactly as the stored float or double: the value
// nearest to each shown text must give that text back.
TEST_F(NumberText, FormatRealShowsTrendResultsAsStored) {
    // Fifteen digits are more than enough to single out one float, so each text leads back to the
    // very value that was stored.
    const char* singles[] = {
        "-10",
        "111",
        "101",
        "-1",
        "4",
        "1.60000002384186",
        "8.5",
        "10.1000003814697",
        "11.6999998092651",
        "13.3000001907349",
        "14.8999996185303",
        "-0.100000381469727",
        "0.300000190734863",
        "-0.300000190734863",
        "0.100000381469727",
        "13.8382558822632",
        "-11.8439512252808",
        "1.62602257728577",
        "9.5367431640625E-7",
        "-100",
    };
    for (const char* text : singles) {
        EXPECT_EQ(FormatReal(FromText<float>(text), separator), text);
    }
    // Fifteen digits do not single out a double, but a decimal of that length survives the trip to
    // the nearest double and back.
    const char* doubles[] = {"0.881560485295969", "1.13838255738922"};
    for (const char* text : doubles) {
        EXPECT_EQ(FormatReal(FromText<double>(text), separator), text);
    }
}

using reference::ReferenceText;

ReferenceText Reference(double value, std::string_view separator) {
    return reference::FormatText(reference::DecodeDouble(std::bit_cast<std::uint64_t>(value)),
                                 separator);
}

// Finite, non-zero samples: random bit patterns of both widths, doubles whose decimal point
// falls within the fixed layout, and floats from typical decimal entries.
std::vector<double> FormatSamples() {
    // The fixed seed gives both bulk tests the same samples and makes a failure repeatable.
    std::mt19937_64 random(0x5EED1234);
    std::vector<double> samples;
    // Random bit patterns include NaNs, infinities and zeros; those are left to the fixed
    // examples.
    const auto keep = [&](double value) {
        if (std::isfinite(value) && value != 0) {
            samples.push_back(value);
        }
    };
    for (int i = 0; i < 120000; ++i) {
        keep(std::bit_cast<double>(random()));
    }
    for (int i = 0; i < 120000; ++i) {
        keep(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    }
    // From 2^-16, about 0.000015, to just under 2^53, about 9E15, so the samples cross both
    // borders of the fixed layout, 0.0001 and 1E15.
    std::uniform_int_distribution<int> binaryExponent(-16, 52);
    for (int i = 0; i < 60000; ++i) {
        const double unit = std::ldexp(1.0, binaryExponent(random));
        // The shift leaves 52 random bits, which fill the fraction of a number from 1 to just
        // below 2 without any rounding.
        keep(unit * (1 + std::ldexp(static_cast<double>(random() >> 12), -52)));
    }
    const unsigned scales[] = {1, 10, 100, 1000, 10000};
    for (int i = 0; i < 60000; ++i) {
        char text[32];
        const auto whole = static_cast<unsigned>(random() % 100000);
        const auto decimals = static_cast<int>(random() % 5);
        // Kept below the scale so that it fits its digits: with two decimals, 7 is padded to 07.
        // With none, the part is 0 and the text ends in ".0".
        const auto part = static_cast<unsigned>(random() % scales[decimals]);
        std::snprintf(text, sizeof text, "%s%u.%0*u", random() % 4 ? "" : "-", whole, decimals,
                      part);
        keep(FromText<float>(text));
    }
    // Values known to round differently once and twice.
    for (const double value :
         {double{0.20786564052104949951171875f}, double{-13601467.0f / 67108864.0f},
          0x1.f857a3682b0e1p+65, -0x1.a78163c917ffap+74}) {
        keep(value);
    }
    return samples;
}

TEST_F(NumberText, FormatRealMatchesExactArithmetic) {
    const std::vector<double> samples = FormatSamples();
    int doubleRoundingCases = 0;
    for (const double value : samples) {
        const ReferenceText expected = Reference(value, ".");
        doubleRoundingCases += expected.doubleRoundingMatters;
        ASSERT_EQ(FormatReal(value, separator), expected.text) << std::hexfloat << value;
    }
    // The sample must reach the values where the two roundings make a difference.
    EXPECT_GE(doubleRoundingCases, 50);

    // The digits were checked above with a point, so every seventh sample is enough for the comma.
    separator = ",";
    for (std::size_t i = 0; i < samples.size(); i += 7) {
        ASSERT_EQ(FormatReal(samples[i], separator), Reference(samples[i], ",").text)
            << std::hexfloat << samples[i];
    }
}

// Every float of the samples and random floats of the usual magnitudes, by the float's own way,
// with a point, a comma and a separator of two bytes; and the floats at both ends of every
// binade, where the table of binades changes.
TEST_F(NumberText, FormatFloatMatchesExactArithmetic) {
    std::vector<float> floats;
    for (const double value : FormatSamples()) {
        if (static_cast<double>(static_cast<float>(value)) == value) {
            floats.push_back(static_cast<float>(value));
        }
    }
    // Random floats from 2^-40 to 2^64, where most shown values lie.
    std::mt19937 random(0xF1047);
    // The exponent field carries a bias of 127 and both limits are inclusive: the top field, 190,
    // covers 2^63 to just below 2^64.
    std::uniform_int_distribution<std::uint32_t> binade(127 - 40, 127 + 63);
    for (int i = 0; i < 200000; ++i) {
        floats.push_back(std::bit_cast<float>(binade(random) << 23 |
                                              (static_cast<std::uint32_t>(random()) & 0x7FFFFFu)));
    }
    // Field 255 is left out because it holds the infinities and NaNs. Field 0 gives zero, which is
    // skipped, and the smallest and largest subnormals.
    for (std::uint32_t field = 0; field < 255; ++field) {
        for (const std::uint32_t low : {0u, 1u, 0x7FFFFFu}) {
            const float value = std::bit_cast<float>(field << 23 | low);
            if (value != 0) {
                floats.push_back(value);
                floats.push_back(-value);
            }
        }
    }
    ASSERT_GT(floats.size(), 150000u);
    int doubleRoundingCases = 0;
    std::string text;
    for (std::size_t i = 0; i < floats.size(); ++i) {
        const ReferenceText expected = Reference(floats[i], ".");
        doubleRoundingCases += expected.doubleRoundingMatters;
        // The same string is reused throughout, so the call must replace the old contents;
        // appended text would fail the comparison.
        FormatFloatInto(floats[i], ".", text);
        ASSERT_EQ(text, expected.text) << std::hexfloat << floats[i];
        // The binade ends lie in groups of six, so a step of five reaches each position of a group
        // in turn.
        if (i % 5 == 0) {
            for (const std::string_view other : {",", "\u066B"}) {
                FormatFloatInto(floats[i], other, text);
                ASSERT_EQ(text, Reference(floats[i], other).text) << std::hexfloat << floats[i];
            }
        }
    }
    EXPECT_GE(doubleRoundingCases, 50);
}

// The bulk tests are only as good as the reference, both its text and the flag they count, so both
// are pinned here.
TEST_F(NumberText, ReferenceFormatterAgreesWithTheWorkedExamples) {
    // After the fifteenth digit comes 49951…, so one rounding goes down to …049. Rounding to 17
    // digits first gives …04950, and the second rounding then goes up to …050, shown without its
    // zero.
    const float doubleRounded = 0.20786564052104949951171875f;
    EXPECT_EQ(Reference(12.3f, ".").text, "12.3000001907349");
    EXPECT_FALSE(Reference(12.3f, ".").doubleRoundingMatters);
    EXPECT_EQ(Reference(doubleRounded, ",").text, "0,20786564052105");
    EXPECT_TRUE(Reference(doubleRounded, ".").doubleRoundingMatters);
    EXPECT_EQ(Reference(9.5367431640625E-7f, ".").text, "9.5367431640625E-7");
    EXPECT_EQ(Reference(-1E15, ".").text, "-1E15");
    EXPECT_EQ(Reference(1E14, ".").text, "100000000000000");
    EXPECT_EQ(Reference(999999999999999.5, ".").text, "1E15");
    EXPECT_EQ(Reference(0.0001, ".").text, "0.0001");
    EXPECT_EQ(Reference(std::numeric_limits<double>::denorm_min(), ".").text,
              "4.94065645841247E-324");
}

} // namespace
} // namespace trevian
