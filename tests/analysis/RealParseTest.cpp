/*
 * Checks how ParseReal turns a decimal text into a long double or fails with an error that quotes
 * the text. Tables of accepted and refused texts run through one parameterised test, further tests
 * pin the error wording and the floating-point flags, and the last compares random texts with
 * reference::RoundToExtended. The tests hand the shared separator to ParseReal, and the random
 * test changes it as it goes. The extreme values need the extended long double: 1E4932L does not
 * fit a 64-bit double.
 */
#include "analysis/NumberText.h"

#include "tests/support/ExtendedReference.h"
#include "tests/analysis/NumberTextFixture.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

namespace trevian {
namespace {

struct RealCase {
    std::string_view text;
    std::optional<long double> value; // nullopt: refused
};

// gtest prints a failing parameter through this operator. The hexadecimal form %La shows the value
// without rounding, so two neighbouring long doubles do not print alike.
std::ostream& operator<<(std::ostream& out, const RealCase& c) {
    out << '"' << c.text << "\" -> ";
    if (!c.value) {
        return out << "error";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%La", *c.value);
    return out << buffer;
}

class ParseRealCase : public NumberText, public ::testing::WithParamInterface<RealCase> {};

TEST_P(ParseRealCase, GivesTheValueOrTheConversionError) {
    const RealCase& c = GetParam();
    if (c.value) {
        // Equality takes -0.0 for 0.0, so the sign of the zero that a text such as "-." gives is
        // not checked.
        EXPECT_EQ(ParseReal(c.text, separator), *c.value);
    } else {
        EXPECT_EQ(ConvertErrorOf([&] { ParseReal(c.text, separator); }), NotAReal(c.text));
    }
}

// RealCase keeps only a string_view, so these long texts need static storage to outlive the cases.
// This one is 1 and 1000 zeros with exponent -1000, exactly 1, so its digits must not be cut off
// uncounted.
const std::string LongMantissa = "1" + std::string(1000, '0') + "E-1000";
// The 1 stands in the 101st decimal place, so the value is 1E-101.
const std::string LongFraction = "0." + std::string(100, '0') + "1";

// The expected values are long double literals, rounded by the compiler.
INSTANTIATE_TEST_SUITE_P(
    Accepted, ParseRealCase,
    ::testing::Values(
        RealCase{"12.3", 12.3L}, RealCase{"12.5", 12.5L}, RealCase{"100", 100.0L},
        RealCase{"0.1", 0.1L}, RealCase{"  12.5", 12.5L}, RealCase{"12.5   ", 12.5L},
        RealCase{"  -12.5  ", -12.5L}, RealCase{"+5", 5.0L}, RealCase{"-5", -5.0L},
        RealCase{".5", 0.5L}, RealCase{"5.", 5.0L}, RealCase{"-.5", -0.5L}, RealCase{".", 0.0L},
        RealCase{"-.", 0.0L}, RealCase{"+.", 0.0L}, RealCase{"-.E7", 0.0L},
        RealCase{"007.50", 7.5L}, RealCase{"1E", 1.0L}, RealCase{"1e", 1.0L}, RealCase{"1E+", 1.0L},
        RealCase{"1E-", 1.0L}, RealCase{"1E5", 1E5L}, RealCase{"1e+5", 1E5L},
        RealCase{"1E-5", 1E-5L}, RealCase{"2.5e3 ", 2500.0L}, RealCase{"1E0500", 1E500L},
        RealCase{"1E00000000000000000005", 1E5L}, RealCase{"1E499", 1E499L},
        RealCase{"1E4932", 1E4932L},
        RealCase{"1.18973149535723176502E4932", 1.18973149535723176502E4932L},
        RealCase{"-1.18973149535723176502E4932", -1.18973149535723176502E4932L},
        RealCase{"3.36210314311209350626E-4932", 3.36210314311209350626E-4932L},
        RealCase{"1E-4940", 1E-4940L}, RealCase{"3.6E-4951", 3.6E-4951L}, RealCase{"1E-4952", 0.0L},
        RealCase{"1E-4999", 0.0L}, RealCase{"0E4999", 0.0L},
        RealCase{"0.000000000000000000000000000001E4960", 1E4930L},
        RealCase{"12345678901234567890123456789", 12345678901234567890123456789.0L},
        RealCase{"0.1000000000000000000013552527156068805425093160010874271392822265625",
                 0.1000000000000000000013552527156068805425093160010874271392822265625L},
        RealCase{LongMantissa, 1.0L}, RealCase{LongFraction, 1E-101L}));

// The limit on the exponent applies to the number as written: 0E5000 and 1E-5000 are refused,
// though 0E4999 and 1E-4999 are accepted as zero. Overflow is judged on the value instead:
// 0.00001E4938 is 1E4933, above the largest extended value of about 1.1897E4932. Spaces are
// allowed at the ends, tabs are not. The last case gives its length, as a view made from the
// literal alone would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Refused, ParseRealCase,
    ::testing::Values(RealCase{"", std::nullopt}, RealCase{"   ", std::nullopt},
                      RealCase{"-", std::nullopt}, RealCase{"+", std::nullopt},
                      RealCase{"- 5", std::nullopt}, RealCase{"+-5", std::nullopt},
                      RealCase{"E5", std::nullopt}, RealCase{"e5", std::nullopt},
                      RealCase{"-E5", std::nullopt}, RealCase{"1E5000", std::nullopt},
                      RealCase{"1E-5000", std::nullopt}, RealCase{"0E5000", std::nullopt},
                      RealCase{"1E4999", std::nullopt}, RealCase{"1.19E4932", std::nullopt},
                      RealCase{"-1E4933", std::nullopt}, RealCase{"0.00001E4938", std::nullopt},
                      RealCase{"\t12.5", std::nullopt}, RealCase{"12.5\t", std::nullopt},
                      RealCase{"12,5", std::nullopt}, RealCase{"1.2.3", std::nullopt},
                      RealCase{"1..", std::nullopt}, RealCase{"1e5.5", std::nullopt},
                      RealCase{"1E 5", std::nullopt}, RealCase{"1 E5", std::nullopt},
                      RealCase{"1E+-5", std::nullopt}, RealCase{"1EE5", std::nullopt},
                      RealCase{"1 2", std::nullopt}, RealCase{"$10", std::nullopt},
                      RealCase{"0x10", std::nullopt}, RealCase{"0x1p3", std::nullopt},
                      RealCase{"INF", std::nullopt}, RealCase{"NAN", std::nullopt},
                      RealCase{"1d5", std::nullopt}, RealCase{"\xD9\xA1", std::nullopt},
                      RealCase{std::string_view("1\0", 2), std::nullopt}));

TEST_F(NumberText, ParseRealErrorQuotesTheWholeText) {
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("", separator); }),
              "'' is not a valid floating point value");
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal(" 1E4999 ", separator); }),
              "' 1E4999 ' is not a valid floating point value");
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12.5x", separator); }),
              "'12.5x' is not a valid floating point value");
}

// Parsing is called between checked operations: it must neither clear nor raise their flags. The
// five flags of the C standard: MinGW's FE_ALL_EXCEPT also holds the x87 unit's denormal-operand
// flag, which any arithmetic on a subnormal result sets and no check reads.
constexpr int kStandardFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;

TEST_F(NumberText, ParseRealLeavesTheFloatingPointFlagsAlone) {
    std::feclearexcept(FE_ALL_EXCEPT);
    ParseReal("1E-4999", separator);
    ParseReal("3.6E-4951", separator);
    ParseReal("0.1", separator);
    EXPECT_TRUE(ConvertErrorOf([&] { ParseReal("1E4999", separator); }).has_value());
    EXPECT_EQ(std::fetestexcept(kStandardFlags), 0);

    // With a flag already set, success and failure must both keep it, so a parser that simply
    // clears all flags at its end is caught here.
    std::feraiseexcept(FE_DIVBYZERO);
    ParseReal("12.5", separator);
    EXPECT_TRUE(ConvertErrorOf([&] { ParseReal("1E4999", separator); }).has_value());
    EXPECT_EQ(std::fetestexcept(kStandardFlags), FE_DIVBYZERO);
    std::feclearexcept(FE_ALL_EXCEPT);
}

// Each text is built from a known sign, digits and exponent, so the reference gets these parts and
// does not have to read the text. The fixed seed gives the same 45000 texts on each run.
TEST_F(NumberText, ParseRealIsCorrectlyRounded) {
    std::mt19937_64 random(0xDEC1A1);
    const auto pick = [&](int count) { return static_cast<int>(random() % count); };
    int subnormal = 0, underflowToZero = 0, overflow = 0, normal = 0;
    for (const std::string candidate : {".", ",", "\xD9\xAB"}) {
        separator = candidate;
        for (int i = 0; i < 15000; ++i) {
            std::string text(static_cast<std::size_t>(pick(3)), ' ');
            const int sign = pick(3);
            text += sign == 1 ? "+" : sign == 2 ? "-" : "";
            std::string whole, fractional;
            // Up to 21 digits on each side of the separator are more than a 64-bit mantissa can
            // hold, so many texts need rounding.
            for (int n = pick(22); n > 0; --n) {
                whole += static_cast<char>('0' + pick(10));
            }
            // Without whole digits the separator is forced; otherwise the text could be empty or
            // start at its exponent, and ParseReal refuses both.
            const bool withSeparator = whole.empty() || pick(3) != 0;
            if (withSeparator) {
                for (int n = pick(22); n > 0; --n) {
                    fractional += static_cast<char>('0' + pick(10));
                }
            }
            text += whole + (withSeparator ? separator : "") + fractional;

            long exponent = 0;
            if (pick(5) != 0) {
                // Mostly ordinary magnitudes, many near the edges of the extended range.
                const int kind = pick(4);
                // Kinds 2 and 3 both take 4900 to 4979. No kind reaches 5000, where even a zero is
                // refused, so overflow is the sole reason to expect an error in this test.
                exponent = kind == 0 ? pick(40) : kind == 1 ? pick(5000) : 4900 + pick(80);
                const bool negativeExponent = pick(2) != 0;
                text += pick(2) ? "E" : "e";
                if (negativeExponent) {
                    text += "-";
                } else if (pick(2)) {
                    text += "+";
                }
                text += std::string(exponent < 500 ? static_cast<std::size_t>(pick(3)) : 0, '0');
                text += std::to_string(exponent);
                if (negativeExponent) {
                    exponent = -exponent;
                }
            }
            text += std::string(static_cast<std::size_t>(pick(3)), ' ');

            const std::string digits = whole + fractional == "" ? "0" : whole + fractional;
            // The digits are passed as one integer, so the fraction's length comes off the
            // exponent: 12.34E5 is 1234 with exponent 3. The cast to long keeps the subtraction
            // signed; with an unsigned size a negative result could wrap.
            const std::optional<long double> expected = reference::RoundToExtended(
                sign == 2, digits, exponent - static_cast<long>(fractional.size()));
            SCOPED_TRACE(text);
            if (!expected) {
                ++overflow;
                ASSERT_EQ(ConvertErrorOf([&] { ParseReal(text, separator); }), NotAReal(text));
                continue;
            }
            const long double actual = ParseReal(text, separator);
            ASSERT_EQ(actual, *expected);
            const long double magnitude = std::fabs(*expected);
            if (magnitude >= std::numeric_limits<long double>::min()) {
                ++normal;
            } else if (magnitude > 0) {
                ++subnormal;
            } else if (digits.find_first_not_of('0') != std::string::npos) {
                // Digits other than 0 with a zero result mean underflow. Texts that are zero as
                // written are counted nowhere.
                ++underflowToZero;
            }
        }
    }
    // Every region of the result must have been reached for the comparison to mean something.
    EXPECT_GT(normal, 10000);
    EXPECT_GT(subnormal, 50);
    EXPECT_GT(underflowToZero, 50);
    EXPECT_GT(overflow, 50);
}

} // namespace
} // namespace trevian
