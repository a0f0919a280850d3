/*
 * Compares the number conversions with expected texts, compiler-rounded literals and independent
 * exact arithmetic. Tables cover layouts, limits and refusals; ReferenceFormatter rebuilds the
 * fifteen-digit text of a double with GMP integers, and reference::RoundToExtended supplies the
 * expected long double for random decimal texts. The random tests use fixed seeds and count how
 * often the difficult regions were reached, so a comparison that misses them fails. Two tests
 * touch process-wide state, the C locale and the floating-point flags, and tidy it up for the
 * tests that follow.
 */
#include "Exceptions.h"
#include "NumberText.h"

#include "ExtendedReference.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <array>
#include <bit>
#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace trevian {
namespace {

// The rest argument starts with the closing quote, so only the opening one is added here.
std::string Quoted(std::string_view text, std::string_view rest) {
    std::string message = "'";
    message.append(text).append(rest);
    return message;
}

std::string IntegerMessage(std::string_view text) {
    return Quoted(text, "' is not a valid integer value");
}

std::string RealMessage(std::string_view text) {
    return Quoted(text, "' is not a valid floating point value");
}

// Returns the message of the EConvertError raised by call, or nullopt when it raised none.
template <typename Call> std::optional<std::string> ConvertErrorOf(Call call) {
    // Only EConvertError is caught. Another exception type escapes to GoogleTest and fails the
    // test, so it cannot pass for a conversion error.
    try {
        call();
    } catch (const EConvertError& error) {
        return error.Message();
    }
    // A call that raised nothing gives nullopt, which never equals a message, so a missing error
    // fails the comparison.
    return std::nullopt;
}

// The separator the conversions of a test use; a test that needs another one sets it.
class NumberText : public ::testing::Test {
protected:
    std::string separator = ".";
};

// Decimal texts in the tests are read with from_chars, which ignores the C library's locale.
template <typename T> T FromText(std::string_view text) {
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use. Comparing the end pointer makes a
    // mistyped test text fail where its prefix would otherwise be read. EXPECT is needed here
    // because ASSERT can only be used in a function returning void.
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size()) << text;
    return value;
}

// FormatInt

TEST_F(NumberText, FormatIntWritesPlainDecimal) {
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {-7, "-7"},
        {1999, "1999"},
        {-1234567, "-1234567"},
        {1000000, "1000000"},
        {std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatInt(c.value), c.text);
    }
    // No grouping appears with a separator that a locale would pair with grouping.
    separator = ",";
    EXPECT_EQ(FormatInt(-1234567), "-1234567");
}

TEST_F(NumberText, FormatIntAndParseIntAgreeWithTheStandardLibraryOnRandomValues) {
    std::mt19937 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        const auto value = static_cast<std::int32_t>(random());
        const std::string expected = std::to_string(value);
        // ASSERT ends the loop at the first difference, which avoids thousands of repeated
        // failures.
        ASSERT_EQ(FormatInt(value), expected);
        ASSERT_EQ(ParseInt(expected), value);
    }
}

// FormatReal: worked examples and borders

struct FormatCase {
    // Floats in the tables widen to double without loss, so the expected text shows the stored
    // single: 12.3f gives 12.3000001907349, not 12.3.
    double value;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c) {
    char buffer[40];
    // %a writes the exact bits in hexadecimal, which keeps neighbouring values apart when their
    // fifteen-digit texts are the same.
    std::snprintf(buffer, sizeof buffer, "%a", c.value);
    return out << buffer << " -> \"" << c.text << '"';
}

class FormatRealExample : public NumberText, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatRealExample, GivesTheExpectedText) {
    EXPECT_EQ(FormatReal(GetParam().value, separator), GetParam().text);
}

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

// Fixed layout runs from 0.0001 up to, but not including, 1E15, and the choice is made after
// rounding. 9.999999999999995e-5 rounds up to 0.0001 and is written that way, and
// 999999999999999.5 becomes 1E15, while 999999999999999.375 stays fixed.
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

// Zero and NaN lose their sign in the text, whereas infinity keeps it.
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
    // These two are read as doubles because a single holds only about seven digits and could not
    // give all fifteen back.
    const char* doubles[] = {"0.881560485295969", "1.13838255738922"};
    for (const char* text : doubles) {
        EXPECT_EQ(FormatReal(FromText<double>(text), separator), text);
    }
}

// The decimal separator

TEST_F(NumberText, SeparatorMustBeExactlyOneCharacter) {
    const struct {
        std::string_view candidate;
        const char* selected;
    } cases[] = {
        {",", ","},
        {".", "."},
        {"\xD9\xAB", "\xD9\xAB"},         // U+066B arabic decimal separator, two bytes
        {"\xE2\x80\xA4", "\xE2\x80\xA4"}, // U+2024 one dot leader, three bytes
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"", "."},
        {",,", "."},
        {", ", "."},
        {"ab", "."},
        {"\xD9", "."},             // truncated sequence
        {"\xAB", "."},             // continuation byte alone
        {"\xC0\xAC", "."},         // overlong ','
        {"\xED\xA0\x80", "."},     // surrogate
        {"\xF4\x90\x80\x80", "."}, // beyond U+10FFFF
        {"\xD9\xAB,", "."},
    };
    // The trace names the candidate, since a fallback result looks the same for all refused rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.candidate));
        EXPECT_EQ(DecimalSeparatorFrom(c.candidate), c.selected);
    }
}

TEST_F(NumberText, CommaSeparatorIsUsedForBothDirections) {
    separator = ",";
    EXPECT_EQ(FormatReal(12.3f, separator), "12,3000001907349");
    EXPECT_EQ(FormatReal(1.5E-5, separator), "1,5E-5");
    EXPECT_EQ(FormatReal(0.0001, separator), "0,0001");
    // With no fraction digits left, no separator is written.
    EXPECT_EQ(FormatReal(1200.0, separator), "1200");
    EXPECT_EQ(ParseReal("12,5", separator), 12.5L);
    EXPECT_EQ(ParseReal(" -0,25E2 ", separator), -25.0L);
    // A separator without digits reads as zero, although an empty text is refused.
    EXPECT_EQ(ParseReal(",", separator), 0.0L);
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12.5", separator); }),
              "'12.5' is not a valid floating point value");
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12,5,", separator); }), RealMessage("12,5,"));
}

// The separator is joined from a string variable because digits written straight after a hex
// escape in a literal could be absorbed into it.
TEST_F(NumberText, MultiByteSeparatorIsUsedForBothDirections) {
    separator = "\xD9\xAB";
    EXPECT_EQ(FormatReal(12.5, separator), "12" + separator + "5");
    EXPECT_EQ(FormatReal(-2.5E-7, separator), "-2" + separator + "5E-7");
    EXPECT_EQ(ParseReal("12" + separator + "5", separator), 12.5L);
    EXPECT_EQ(ParseReal(separator, separator), 0.0L);
    // Only the complete sequence counts as the separator.
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12\xD9", separator); }), RealMessage("12\xD9"));
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12.5", separator); }), RealMessage("12.5"));
}

// ParseInt

struct IntCase {
    std::string_view text;
    std::optional<std::int32_t> value; // nullopt: refused
};

// Lets GoogleTest show the text and the expected outcome of a failing case.
std::ostream& operator<<(std::ostream& out, const IntCase& c) {
    out << '"' << c.text << "\" -> ";
    return c.value ? out << *c.value : out << "error";
}

class ParseIntCase : public NumberText, public ::testing::WithParamInterface<IntCase> {};

TEST_P(ParseIntCase, GivesTheValueOrTheConversionError) {
    const IntCase& c = GetParam();
    if (c.value) {
        EXPECT_EQ(ParseInt(c.text), *c.value);
    } else {
        // The expected message is built from the untouched text, so leading spaces have to appear
        // in it as well.
        EXPECT_EQ(ConvertErrorOf([&] { ParseInt(c.text); }), IntegerMessage(c.text));
    }
}

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

// The limits differ by sign: 2147483648 is refused, but -2147483648 is accepted. Leading zeros are
// free, so a length check on the text would wrongly refuse the 37-digit case.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseIntCase,
    ::testing::Values(IntCase{"1999", 1999}, IntCase{" 1999", 1999}, IntCase{"   -5", -5},
                      IntCase{"+5", 5}, IntCase{"0", 0}, IntCase{"-0", 0}, IntCase{"00", 0},
                      IntCase{"0123", 123}, IntCase{"-2147483648", Int32Min},
                      IntCase{"2147483647", Int32Max}, IntCase{"+2147483647", Int32Max},
                      IntCase{"0000000000000000000000000002147483647", Int32Max},
                      IntCase{"-0000000000000000000000000002147483648", Int32Min},
                      IntCase{"2147483648", std::nullopt}, IntCase{"-2147483649", std::nullopt},
                      IntCase{"4294967295", std::nullopt}, IntCase{"4294967296", std::nullopt},
                      IntCase{"99999999999999999999999999999999", std::nullopt},
                      IntCase{"-18446744073709551616", std::nullopt}));

// Eight significant digits fill the 32-bit pattern, and $80000000 is therefore the minimum. Zeros
// in front do not count, which is why the 24-digit text ending in FFFFFFFE still gives -2.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, ParseIntCase,
    ::testing::Values(
        IntCase{"$7CF", 1999}, IntCase{"$7cf", 1999}, IntCase{"x7CF", 1999}, IntCase{"X7cf", 1999},
        IntCase{"0x7CF", 1999}, IntCase{"0X7cf", 1999}, IntCase{"  $7CF", 1999}, IntCase{"$0", 0},
        IntCase{"$00000000", 0}, IntCase{"$FFFFFFFF", -1}, IntCase{"$ffffffff", -1},
        IntCase{"$80000000", Int32Min}, IntCase{"$7FFFFFFF", Int32Max}, IntCase{"$000000001", 1},
        IntCase{"0x0000000000000000FFFFFFFE", -2}, IntCase{"$100000000", std::nullopt},
        IntCase{"$FFFFFFFFF", std::nullopt}, IntCase{"$", std::nullopt}, IntCase{"x", std::nullopt},
        IntCase{"0x", std::nullopt}, IntCase{"0X", std::nullopt}, IntCase{"-$7CF", std::nullopt},
        IntCase{"+$7CF", std::nullopt}, IntCase{"-0x7CF", std::nullopt},
        IntCase{"$-1", std::nullopt}, IntCase{"$ 7CF", std::nullopt}, IntCase{"$7CG", std::nullopt},
        IntCase{"0x0x1", std::nullopt}, IntCase{"$$1", std::nullopt}, IntCase{"h7CF", std::nullopt},
        IntCase{"7CFh", std::nullopt}));

// White space is tolerated only as spaces in front of the number. The bytes EF BC 91 are a
// fullwidth digit one, which is not taken as a digit.
INSTANTIATE_TEST_SUITE_P(
    Refused, ParseIntCase,
    ::testing::Values(
        IntCase{"", std::nullopt}, IntCase{" ", std::nullopt}, IntCase{"1999 ", std::nullopt},
        IntCase{"\t1999", std::nullopt}, IntCase{"1999\t", std::nullopt},
        IntCase{"+", std::nullopt}, IntCase{"-", std::nullopt}, IntCase{"- 5", std::nullopt},
        IntCase{"+-5", std::nullopt}, IntCase{"--5", std::nullopt}, IntCase{"1 2", std::nullopt},
        IntCase{"1.0", std::nullopt}, IntCase{"1,0", std::nullopt}, IntCase{"1e3", std::nullopt},
        IntCase{"1 000", std::nullopt}, IntCase{"\xEF\xBC\x91", std::nullopt},
        IntCase{std::string_view("1\0", 2), std::nullopt}, IntCase{"\n1", std::nullopt}));

TEST_F(NumberText, ParseIntErrorQuotesTheWholeText) {
    EXPECT_EQ(ConvertErrorOf([&] { ParseInt(""); }), "'' is not a valid integer value");
    EXPECT_EQ(ConvertErrorOf([&] { ParseInt(" 1999 "); }), "' 1999 ' is not a valid integer value");
    EXPECT_EQ(ConvertErrorOf([&] { ParseInt("-$7CF"); }), "'-$7CF' is not a valid integer value");
}

TEST_F(NumberText, ParseIntReadsRandomHexPatterns) {
    std::mt19937 random(7);
    const char* prefixes[] = {"$", "x", "X", "0x", "0X"};
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t pattern = random();
        char buffer[64];
        const int zeros = static_cast<int>(random() % 4);
        // A random number of zeros, at most three, is cut from "000" by the precision, and the
        // letter case of the digits varies with the format. "0x", one zero and 7CF give "0x07CF".
        std::snprintf(buffer, sizeof buffer, random() % 2 ? "%s%.*s%X" : "%s%.*s%x",
                      prefixes[random() % 5], zeros, "000", pattern);
        // The expected value reinterprets the 32 bits as signed, so a pattern of 80000000 or above
        // must come back negative.
        ASSERT_EQ(ParseInt(buffer), static_cast<std::int32_t>(pattern)) << buffer;
    }
}

// ParseReal

struct RealCase {
    // The value is a long double and is compared for equality without a tolerance, so a result one
    // unit off in the last place fails.
    std::string_view text;
    std::optional<long double> value; // nullopt: refused
};

std::ostream& operator<<(std::ostream& out, const RealCase& c) {
    out << '"' << c.text << "\" -> ";
    if (!c.value) {
        return out << "error";
    }
    char buffer[64];
    // %La keeps all the bits of a long double, so two neighbouring values do not print alike.
    std::snprintf(buffer, sizeof buffer, "%La", *c.value);
    return out << buffer;
}

class ParseRealCase : public NumberText, public ::testing::WithParamInterface<RealCase> {};

TEST_P(ParseRealCase, GivesTheValueOrTheConversionError) {
    const RealCase& c = GetParam();
    if (c.value) {
        EXPECT_EQ(ParseReal(c.text, separator), *c.value);
    } else {
        EXPECT_EQ(ConvertErrorOf([&] { ParseReal(c.text, separator); }), RealMessage(c.text));
    }
}

// The 1001 digits and the exponent cancel to exactly 1, so neither part may be limited or rounded
// on its own. The cases hold string_views of these two strings, which therefore have to outlive
// the tests and cannot be temporaries.
const std::string LongMantissa = "1" + std::string(1000, '0') + "E-1000";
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

// An exponent of 5000 is refused whatever the digits are, so even 0E5000 fails, while the other
// table accepts 0E4999 as zero. Below that bound the value decides: 0.00001E4938 equals 1E4933,
// which is beyond the extended range, and 1.19E4932 lies just above the largest value.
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
    // The outer spaces are ignored while parsing but must still appear in the message.
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal(" 1E4999 ", separator); }),
              "' 1E4999 ' is not a valid floating point value");
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12.5x", separator); }),
              "'12.5x' is not a valid floating point value");
}

// Parsing is called between checked operations: it must neither clear nor raise their flags.
TEST_F(NumberText, ParseRealLeavesTheFloatingPointFlagsAlone) {
    // Flags left by earlier code would spoil the check, so they are cleared first. The inputs that
    // follow underflow to zero, give a subnormal, are inexact and overflow, which are the
    // conversions that would normally raise something.
    std::feclearexcept(FE_ALL_EXCEPT);
    ParseReal("1E-4999", separator);
    ParseReal("3.6E-4951", separator);
    ParseReal("0.1", separator);
    EXPECT_TRUE(ConvertErrorOf([&] { ParseReal("1E4999", separator); }).has_value());
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);

    // The second half starts with a flag already set. The final equality demands that it is still
    // there and that no other flag has joined it.
    std::feraiseexcept(FE_DIVBYZERO);
    ParseReal("12.5", separator);
    EXPECT_TRUE(ConvertErrorOf([&] { ParseReal("1E4999", separator); }).has_value());
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_DIVBYZERO);
    // Removes the flag raised above, so that later tests start without it.
    std::feclearexcept(FE_ALL_EXCEPT);
}

// The windows set the C library's locale from the user's environment; the conversions keep to
// their own separator regardless.
TEST_F(NumberText, ConversionsIgnoreTheCLibraryLocale) {
    // The name is copied into a string because the buffer behind the returned pointer may change
    // with the next setlocale call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* candidates[] = {"ru_RU.UTF-8", "ru_RU.utf8",  "de_DE.UTF-8",
                                "de_DE.utf8",  "fr_FR.UTF-8", "fr_FR.utf8"};
    bool found = false;
    for (const char* name : candidates) {
        // A locale counts only when it is installed and really writes a decimal comma; otherwise
        // the checks below would prove nothing.
        if (std::setlocale(LC_ALL, name) != nullptr &&
            std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        // The last candidate tried may be active, and the skip leaves the function at once, so the
        // locale is restored here.
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    EXPECT_EQ(FormatReal(12.3f, separator), "12.3000001907349");
    EXPECT_EQ(FormatReal(1.5E-5, separator), "1.5E-5");
    EXPECT_EQ(ParseReal("12.5", separator), 12.5L);
    // This text is the largest extended value. A library conversion that followed the comma locale
    // would stop at the point and return 1.
    EXPECT_EQ(ParseReal("1.18973149535723176502E4932", separator), 1.18973149535723176502E4932L);
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12,5", separator); }), RealMessage("12,5"));
    separator = ",";
    EXPECT_EQ(ParseReal("12,5", separator), 12.5L);
    EXPECT_EQ(FormatReal(12.5, separator), "12,5");
    std::setlocale(LC_ALL, previous.c_str());
}

// FormatReal against exact integer arithmetic

class Mpz {
public:
    Mpz() { mpz_init(value_); }
    ~Mpz() { mpz_clear(value_); }
    // An mpz_t points to memory it owns, so a member-wise copy would make two destructors free the
    // same block.
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    // Lets an Mpz be passed straight to the GMP functions. The pointer is valid only as long as
    // the object lives.
    operator mpz_ptr() { return value_; }

private:
    mpz_t value_;
};

// The flag travels with the text so that the random test can count the samples for which the order
// of rounding matters.
struct ReferenceText {
    std::string text;
    // The double rounding gives other digits than a single half-up rounding of the exact value.
    bool doubleRoundingMatters = false;
};

// Formats a double from its exact value m * 2^e with integers only. The working numbers are
// kept between calls, since the random comparison calls it a few hundred thousand times.
class ReferenceFormatter {
public:
    ReferenceFormatter() {
        mpz_set_ui(powersOfTen_[0], 1);
        // Each entry is ten times the one before it, so the index is the exponent and the table is
        // exact.
        for (std::size_t i = 1; i < powersOfTen_.size(); ++i) {
            mpz_mul_ui(powersOfTen_[i], powersOfTen_[i - 1], 10);
        }
    }

    // The value must be finite and non-zero. The search for the decimal point below needs a first
    // significant digit, which zero lacks, and infinity and NaN have no m * 2^e form;
    // FormatSamples filters them out.
    ReferenceText Format(double value, const std::string& separator) {
        // value = ±mantissa * 2^exponent, read from the bit pattern.
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const bool negative = (bits >> 63) != 0;
        const int biased = static_cast<int>((bits >> 52) & 0x7FF);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        // A normal number has an implied leading bit that is not stored; a subnormal one, with a
        // biased exponent of zero, has none.
        const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
        // 1075 is the bias 1023 plus the 52 fraction bits, because the mantissa is taken as an
        // integer. For 12.5 the biased exponent is 1026, so the value is 1.5625 * 2^52 times
        // 2^-49.
        const int exponent = biased == 0 ? -1074 : biased - 1075;

        mpz_set_ui(numerator_, mantissa);
        mpz_set_ui(denominator_, 1);
        // The power of two goes to one side of the fraction only, which keeps both sides whole
        // numbers and the quotient exact.
        if (exponent >= 0) {
            mpz_mul_2exp(numerator_, numerator_, static_cast<mp_bitcnt_t>(exponent));
        } else {
            mpz_mul_2exp(denominator_, denominator_, static_cast<mp_bitcnt_t>(-exponent));
        }

        // point: 10^(point-1) <= x < 10^point, found by exact comparison from an estimate.
        int point =
            static_cast<int>(std::floor((static_cast<double>(mpz_sizeinbase(numerator_, 2)) -
                                         static_cast<double>(mpz_sizeinbase(denominator_, 2))) *
                                        0.30102999566398120));
        // The estimate comes from bit lengths and may be off, so both loops correct it by exact
        // comparison. For 12.5 it starts at 0, rises past 1 and 10, and stops at 2 because 12.5 is
        // below 100.
        while (CompareWithPowerOfTen(point) >= 0) {
            ++point;
        }
        while (CompareWithPowerOfTen(point - 1) < 0) {
            --point;
        }

        // scaledNumerator / scaledDenominator = x * 10^(18 - point), between 10^17 and 10^18.
        if (point <= 18) {
            // For 12.5 the point is 2, so the numerator is multiplied by 10^16 and the quotient
            // becomes 125000000000000000, which has 18 digits. A larger point scales the
            // denominator instead, because the table has no negative powers.
            mpz_mul(scaledNumerator_, numerator_, PowerOfTen(18 - point));
            mpz_set(scaledDenominator_, denominator_);
        } else {
            mpz_set(scaledNumerator_, numerator_);
            mpz_mul(scaledDenominator_, denominator_, PowerOfTen(point - 18));
        }

        RoundQuotient(eighteen_, scaledNumerator_, scaledDenominator_, false);
        // The digits are rounded twice: to 18 half to even, then to 15 half up.
        // 0.20786564052104949951171875 first becomes 207865640521049500 and then, from the exact
        // half, 207865640521050. Rounded once, the tail 49951 lies below the half and the last
        // digits would stay 049.
        RoundQuotient(fifteen_, eighteen_, PowerOfTen(3), true);
        // The same scale rounded once, for comparison.
        mpz_mul(singleDenominator_, scaledDenominator_, PowerOfTen(3));
        RoundQuotient(single_, scaledNumerator_, singleDenominator_, true);

        ReferenceText result;
        result.doubleRoundingMatters = mpz_cmp(fifteen_, single_) != 0;

        // fifteen_ now holds 15 digits, or 10^15 after a carry out of the first digit.
        char buffer[20];
        // The buffer has room for the largest result, 10^15 with its 16 digits, plus the sign and
        // terminator that mpz_get_str asks for.
        std::string digits = mpz_get_str(buffer, 10, fifteen_);
        // A sixteenth digit means the number reached the next power of ten, so the point moves by
        // one. 999999999999999.5 has point 15, rounds to 10^15 and ends with point 16, which
        // Layout writes as 1E15.
        if (digits.size() == 16) {
            ++point;
        }
        // Dropping zeros leaves the point alone, so 100 keeps point 3 with the single digit 1 and
        // Layout can put the zeros back.
        while (digits.size() > 1 && digits.back() == '0') {
            digits.pop_back();
        }
        result.text = Layout(negative, digits, point, separator);
        return result;
    }

private:
    // The power must lie between 0 and 399. Callers with a negative power negate it and scale the
    // other side of the fraction.
    mpz_ptr PowerOfTen(int power) { return powersOfTen_[static_cast<std::size_t>(power)]; }

    // Returns the sign of x - 10^power, x being numerator_ / denominator_.
    int CompareWithPowerOfTen(int power) {
        // Both sides are multiplied out so that nothing is divided or rounded: x is at least 10^p
        // exactly when the numerator is at least the denominator times 10^p. With a negative
        // power, the numerator takes the factor.
        if (power >= 0) {
            mpz_mul(right_, denominator_, PowerOfTen(power));
            return mpz_cmp(numerator_, right_);
        }
        mpz_mul(left_, numerator_, PowerOfTen(-power));
        return mpz_cmp(left_, denominator_);
    }

    // Rounds numerator / denominator to an integer: half to even when halfUp is false, half up
    // otherwise.
    void RoundQuotient(mpz_ptr quotient, mpz_ptr numerator, mpz_ptr denominator, bool halfUp) {
        mpz_fdiv_qr(quotient, remainder_, numerator, denominator);
        // Twice the remainder is compared with the denominator, which avoids halving a denominator
        // that may be odd. remainder_ is scratch space here, so it must not be passed as an
        // argument.
        mpz_mul_2exp(remainder_, remainder_, 1);
        const int half = mpz_cmp(remainder_, denominator);
        // Above the half the quotient always goes up. On an exact half it goes up if halfUp is
        // set, or otherwise only from an odd quotient, so that 2.5 gives 2 and 3.5 gives 4.
        if (half > 0 || (half == 0 && (halfUp || mpz_odd_p(quotient)))) {
            mpz_add_ui(quotient, quotient, 1);
        }
    }

    static std::string Layout(bool negative, const std::string& digits, int point,
                              const std::string& separator) {
        const int length = static_cast<int>(digits.size());
        std::string text = negative ? "-" : "";
        // The digits stand for 0.digits * 10^point. A point above 15 means at least 1E15, and one
        // below -3 means less than 0.0001; both take the scientific form.
        if (point > 15 || point < -3) {
            text += digits.substr(0, 1);
            if (length > 1) {
                text += separator + digits.substr(1);
            }
            // One digit stands before the separator, so the exponent is one less than the point:
            // 0.000015 has point -4 and is written 1.5E-5.
            return text + "E" + std::to_string(point - 1);
        }
        // A point of zero or less means the number is below one. 0.0001 has point -3, so three
        // zeros go between the separator and the digit 1.
        if (point <= 0) {
            return text + "0" + separator + std::string(static_cast<std::size_t>(-point), '0') +
                   digits;
        }
        // All digits lie before the point, so zeros fill the gap and no separator is needed: 1200
        // has the digits 12 and point 4, which adds two zeros.
        if (length <= point) {
            return text + digits + std::string(static_cast<std::size_t>(point - length), '0');
        }
        // The point falls inside the digits: 125 with point 2 splits into 12 and 5.
        return text + digits.substr(0, static_cast<std::size_t>(point)) + separator +
               digits.substr(static_cast<std::size_t>(point));
    }

    // Doubles reach 10^-324 and 10^309; the scaling adds 18.
    std::array<Mpz, 400> powersOfTen_;
    // Format overwrites these numbers on each call; only the table of powers carries over from one
    // call to the next.
    Mpz numerator_, denominator_, left_, right_, remainder_;
    Mpz scaledNumerator_, scaledDenominator_, singleDenominator_;
    Mpz eighteen_, fifteen_, single_;
};

// Finite, non-zero samples: random bit patterns of both widths, doubles whose decimal point
// falls within the fixed layout, and floats from typical decimal entries.
std::vector<double> FormatSamples() {
    std::mt19937_64 random(0x5EED1234);
    std::vector<double> samples;
    const auto keep = [&](double value) {
        // Random bit patterns include infinities, NaNs and zeros, which the reference cannot
        // format.
        if (std::isfinite(value) && value != 0) {
            samples.push_back(value);
        }
    };
    for (int i = 0; i < 120000; ++i) {
        // Raw patterns spread over the whole exponent range, so most of these values are very
        // large or very small and take the scientific form. The next two groups fill in ordinary
        // magnitudes.
        keep(std::bit_cast<double>(random()));
    }
    for (int i = 0; i < 120000; ++i) {
        keep(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    }
    // The range runs from 2^-16, about 1.5E-5, to just under 2^53, about 9E15, so it crosses both
    // borders of the fixed layout at 0.0001 and 1E15.
    std::uniform_int_distribution<int> binaryExponent(-16, 52);
    for (int i = 0; i < 60000; ++i) {
        const double unit = std::ldexp(1.0, binaryExponent(random));
        // The shift leaves 52 random bits, exactly the fraction of a double, so the factor lies
        // from 1 up to but not including 2 and is formed without rounding.
        keep(unit * (1 + std::ldexp(static_cast<double>(random() >> 12), -52)));
    }
    const unsigned scales[] = {1, 10, 100, 1000, 10000};
    for (int i = 0; i < 60000; ++i) {
        char text[32];
        const auto whole = static_cast<unsigned>(random() % 100000);
        const auto decimals = static_cast<int>(random() % 5);
        const auto part = static_cast<unsigned>(random() % scales[decimals]);
        // The width pads the fraction with zeros to the chosen number of decimals: with three
        // decimals, 7 is written as 007, which keeps it seven thousandths.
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
    ReferenceFormatter reference;
    const std::vector<double> samples = FormatSamples();
    int doubleRoundingCases = 0;
    for (const double value : samples) {
        const ReferenceText expected = reference.Format(value, ".");
        doubleRoundingCases += expected.doubleRoundingMatters;
        // The value is reported in hexadecimal so that a failing sample can be reproduced bit for
        // bit.
        ASSERT_EQ(FormatReal(value, separator), expected.text) << std::hexfloat << value;
    }
    // The sample must reach the values where the two roundings make a difference.
    EXPECT_GE(doubleRoundingCases, 50);

    separator = ",";
    // The separator affects only the layout of the reference text, not its digits, so every
    // seventh sample is compared again.
    for (std::size_t i = 0; i < samples.size(); i += 7) {
        ASSERT_EQ(FormatReal(samples[i], separator), reference.Format(samples[i], ",").text)
            << std::hexfloat << samples[i];
    }
}

TEST_F(NumberText, ReferenceFormatterAgreesWithTheWorkedExamples) {
    // The reference is itself held against fixed texts, because a mistake in it would otherwise
    // look like one in FormatReal.
    ReferenceFormatter reference;
    const float doubleRounded = 0.20786564052104949951171875f;
    EXPECT_EQ(reference.Format(12.3f, ".").text, "12.3000001907349");
    EXPECT_FALSE(reference.Format(12.3f, ".").doubleRoundingMatters);
    EXPECT_EQ(reference.Format(doubleRounded, ",").text, "0,20786564052105");
    EXPECT_TRUE(reference.Format(doubleRounded, ".").doubleRoundingMatters);
    EXPECT_EQ(reference.Format(9.5367431640625E-7f, ".").text, "9.5367431640625E-7");
    EXPECT_EQ(reference.Format(-1E15, ".").text, "-1E15");
    EXPECT_EQ(reference.Format(1E14, ".").text, "100000000000000");
    EXPECT_EQ(reference.Format(999999999999999.5, ".").text, "1E15");
    EXPECT_EQ(reference.Format(0.0001, ".").text, "0.0001");
    EXPECT_EQ(reference.Format(std::numeric_limits<double>::denorm_min(), ".").text,
              "4.94065645841247E-324");
}

// ParseReal against MPFR

TEST_F(NumberText, ParseRealIsCorrectlyRounded) {
    std::mt19937_64 random(0xDEC1A1);
    // Gives a number from 0 to count - 1. The generator is captured by reference, so successive
    // calls advance one shared sequence.
    const auto pick = [&](int count) { return static_cast<int>(random() % count); };
    int subnormal = 0, underflowToZero = 0, overflow = 0, normal = 0;
    for (const std::string candidate : {".", ",", "\xD9\xAB"}) {
        separator = candidate;
        for (int i = 0; i < 15000; ++i) {
            std::string text(static_cast<std::size_t>(pick(3)), ' ');
            const int sign = pick(3);
            text += sign == 1 ? "+" : sign == 2 ? "-" : "";
            std::string whole, fractional;
            for (int n = pick(22); n > 0; --n) {
                whole += static_cast<char>('0' + pick(10));
            }
            // An empty whole part forces a separator, since a text without digits is accepted only
            // when it contains one.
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
                // Half of the exponents fall between 4900 and 4979, where overflow and underflow
                // begin. The others stay below 40 or below 5000, so the exponent alone never
                // reaches the refused 5000.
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
                // The sign is already in the text, so the number is negated only after its digits
                // have been written.
                if (negativeExponent) {
                    exponent = -exponent;
                }
            }
            text += std::string(static_cast<std::size_t>(pick(3)), ' ');

            // A lone separator has no digits, and ParseReal reads it as zero, so the reference
            // receives a zero digit.
            const std::string digits = whole + fractional == "" ? "0" : whole + fractional;
            // The digits are passed as one whole number, and the exponent drops by the length of
            // the fraction: 12.5E3 becomes 125 with exponent 2.
            const std::optional<long double> expected = reference::RoundToExtended(
                sign == 2, digits, exponent - static_cast<long>(fractional.size()));
            SCOPED_TRACE(text);
            if (!expected) {
                ++overflow;
                // No reference value means the number is too large, so ParseReal must raise the
                // error and quote the text with its surrounding spaces.
                ASSERT_EQ(ConvertErrorOf([&] { ParseReal(text, separator); }), RealMessage(text));
                continue;
            }
            const long double actual = ParseReal(text, separator);
            // Equality is exact, but 0 and -0 compare equal, so the sign of a zero result is not
            // checked here.
            ASSERT_EQ(actual, *expected);
            const long double magnitude = std::fabs(*expected);
            // The library's min() is the smallest normal value, so smaller non-zero results are
            // subnormal. A zero result counts as underflow only if the text had a non-zero digit;
            // a written zero belongs to none of the groups.
            if (magnitude >= std::numeric_limits<long double>::min()) {
                ++normal;
            } else if (magnitude > 0) {
                ++subnormal;
            } else if (digits.find_first_not_of('0') != std::string::npos) {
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
