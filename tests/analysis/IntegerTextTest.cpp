/*
 * Checks that FormatInt and ParseInt cover the signed 32-bit range exactly. Fixed tables hold the
 * limits and the refused spellings, and seeded random runs compare against the standard library's
 * own formatting. Each IntCase goes through one parameterised test, which expects either the value
 * or an EConvertError message quoting the input. Decimal text is limited by value, whereas
 * hexadecimal text is taken as a 32-bit pattern, so it can give a negative number without a sign.
 */
#include "analysis/NumberText.h"

#include "tests/analysis/NumberTextFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

namespace trevian {
namespace {

// The minimum is in the table because its magnitude, 2147483648, does not fit the type: code that
// negated the value before writing digits would overflow.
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
        // The generator yields unsigned 32-bit numbers, and the cast turns the upper half into
        // negative ones; 4294967295 becomes -1. Both signs are therefore covered about equally.
        const auto value = static_cast<std::int32_t>(random());
        const std::string expected = std::to_string(value);
        ASSERT_EQ(FormatInt(value), expected);
        ASSERT_EQ(ParseInt(expected), value);
    }
}

struct IntCase {
    std::string_view text;
    std::optional<std::int32_t> value; // nullopt: refused
};

// GoogleTest prints a parameter through this operator, so a failing case shows its text and the
// expected outcome.
std::ostream& operator<<(std::ostream& out, const IntCase& c) {
    out << '"' << c.text << "\" -> ";
    return c.value ? out << *c.value : out << "error";
}

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second ::testing::Test base.
class ParseIntCase : public NumberText, public ::testing::WithParamInterface<IntCase> {};

TEST_P(ParseIntCase, GivesTheValueOrTheConversionError) {
    const IntCase& c = GetParam();
    if (c.value) {
        EXPECT_EQ(ParseInt(c.text), *c.value);
    } else {
        EXPECT_EQ(ConvertErrorOf([&] { ParseInt(c.text); }), NotAnInteger(c.text));
    }
}

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

// Leading zeros do not count towards the limit, and 0123 is decimal, not octal. The refused values
// 4294967296 and -18446744073709551616 are 2^32 and -2^64, which a wrapping 32-bit or 64-bit
// accumulator would turn into 0.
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

// Up to 32 significant bits are accepted, so $FFFFFFFF is -1 while $100000000 needs a 33rd bit and
// is refused. A sign before the prefix is refused, and so is a prefix without digits.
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

// Leading spaces are accepted elsewhere, but trailing spaces and tabs are not. The explicit length
// 2 keeps the NUL inside the view, so the parser must not stop at it as a C string would.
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
        // The precision in %.*s takes that many characters of "000", giving zero to three leading
        // zeros. With "$", two zeros and the pattern 7CF, the text is "$007CF".
        std::snprintf(buffer, sizeof buffer, random() % 2 ? "%s%.*s%X" : "%s%.*s%x",
                      prefixes[random() % 5], zeros, "000", pattern);
        ASSERT_EQ(ParseInt(buffer), static_cast<std::int32_t>(pattern)) << buffer;
    }
}

} // namespace
} // namespace trevian
