/*
 * Checks how a decimal separator is chosen, held and applied when real numbers are written and
 * read. DecimalSeparatorFrom answers an unsuitable candidate with a point, while the
 * DecimalSeparator type throws for it; both accept one well-formed UTF-8 character of one to four
 * bytes. The fixture tests hand their separator member to FormatReal and ParseReal, and the
 * parameterised suite swaps separators inside finished texts. The locale test changes process-wide
 * state, so it saves the current locale first and puts it back before it skips or ends.
 */
#include "analysis/NumberText.h"

#include "tests/analysis/NumberTextFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace trevian {
namespace {

// A refused candidate gives a point instead of an error, so the "." row alone cannot tell
// acceptance from fallback. The comma and the longer sequences prove acceptance, because they come
// back unchanged.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.candidate));
        EXPECT_EQ(DecimalSeparatorFrom(c.candidate), c.selected);
    }
}

// The type reports unsuitable text by throwing std::invalid_argument, from the constructor and
// from assignment alike. Only the default constructor supplies a point unasked.
TEST(DecimalSeparatorType, HoldsEveryByteOfOneCharacterAndRefusesAnythingElse) {
    EXPECT_EQ(DecimalSeparator().Text(), ".");
    for (const std::string_view text : {",", ".", "\xD9\xAB", "\xE2\x80\xA4", "\xF0\x9F\x98\x80"}) {
        SCOPED_TRACE(std::string(text));
        const DecimalSeparator separator(text);
        EXPECT_EQ(separator.Text(), text);
        EXPECT_EQ(separator.IsComma(), text == ",");
        // Writing and reading are checked with the same text, so a separator cut to its first byte
        // would fail here. With U+066B, 1.5 becomes four bytes: the digit 1, two separator bytes
        // and the digit 5.
        EXPECT_EQ(FormatReal(1.5, separator), "1" + std::string(text) + "5");
        EXPECT_EQ(ParseReal("2" + std::string(text) + "25", separator), 2.25L);
    }
    // Both characters begin with the byte D9 and differ in the second one, so a comparison of
    // first bytes would wrongly call them equal.
    EXPECT_NE(DecimalSeparator("\xD9\xAB"), DecimalSeparator("\xD9\xAC"));
    for (const std::string_view text : {"", ",,", "\xD9", "\xD9\xAB,"}) {
        SCOPED_TRACE(std::string(text));
        EXPECT_THROW(DecimalSeparator{text}, std::invalid_argument);
        // Starting from a comma instead of the default point lets the last check notice an
        // assignment that throws but has already reset the value.
        DecimalSeparator assigned(",");
        EXPECT_THROW(assigned = text, std::invalid_argument);
        EXPECT_EQ(assigned, ",") << "a refused text leaves the separator as it was";
    }
}

TEST_F(NumberText, CommaSeparatorIsUsedForBothDirections) {
    separator = ",";
    // 12.3f is the single nearest to 12.3, and fifteen digits are enough to show the difference,
    // hence the tail after 12,3.
    EXPECT_EQ(FormatReal(12.3f, separator), "12,3000001907349");
    EXPECT_EQ(FormatReal(1.5E-5, separator), "1,5E-5");
    EXPECT_EQ(FormatReal(0.0001, separator), "0,0001");
    EXPECT_EQ(FormatReal(1200.0, separator), "1200");
    EXPECT_EQ(ParseReal("12,5", separator), 12.5L);
    EXPECT_EQ(ParseReal(" -0,25E2 ", separator), -25.0L);
    EXPECT_EQ(ParseReal(",", separator), 0.0L);
    // The separator replaces the point and is not an addition to it: once it is a comma, a text
    // with a point is refused.
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12.5", separator); }),
              "'12.5' is not a valid floating point value");
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12,5,", separator); }), NotAReal("12,5,"));
}

TEST_F(NumberText, MultiByteSeparatorIsUsedForBothDirections) {
    separator = "\xD9\xAB";
    EXPECT_EQ(FormatReal(12.5, separator), "12" + separator + "5");
    EXPECT_EQ(FormatReal(-2.5E-7, separator), "-2" + separator + "5E-7");
    EXPECT_EQ(ParseReal("12" + separator + "5", separator), 12.5L);
    EXPECT_EQ(ParseReal(separator, separator), 0.0L);
    // Only the complete sequence counts as the separator.
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12\xD9", separator); }), NotAReal("12\xD9"));
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12.5", separator); }), NotAReal("12.5"));
}

// The windows set the C library's locale from the user's environment; the conversions keep to
// their own separator regardless.
TEST_F(NumberText, ConversionsIgnoreTheCLibraryLocale) {
    // The call with a null pointer only queries the locale. The name is copied because a later
    // setlocale call may overwrite the returned string.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // The POSIX names, then the Windows ones.
    const char* candidates[] = {"ru_RU.UTF-8",         "ru_RU.utf8",         "de_DE.UTF-8",
                                "de_DE.utf8",          "fr_FR.UTF-8",        "fr_FR.utf8",
                                "Russian_Russia.1251", "German_Germany.1252"};
    bool found = false;
    for (const char* name : candidates) {
        // setlocale returns null for a locale that is not installed. The second condition drops
        // one that is installed but writes a point; on success the loop leaves the comma locale
        // active for the checks below.
        if (std::setlocale(LC_ALL, name) != nullptr &&
            std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        // GTEST_SKIP returns from the test, so the locale has to be restored first; a rejected
        // candidate may still be active at this point.
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    EXPECT_EQ(FormatReal(12.3f, separator), "12.3000001907349");
    EXPECT_EQ(FormatReal(1.5E-5, separator), "1.5E-5");
    EXPECT_EQ(ParseReal("12.5", separator), 12.5L);
    EXPECT_EQ(ParseReal("1.18973149535723176502E4932", separator), 1.18973149535723176502E4932L);
    EXPECT_EQ(ConvertErrorOf([&] { ParseReal("12,5", separator); }), NotAReal("12,5"));
    separator = ",";
    EXPECT_EQ(ParseReal("12,5", separator), 12.5L);
    EXPECT_EQ(FormatReal(12.5, separator), "12,5");
    std::setlocale(LC_ALL, previous.c_str());
}

struct SwapCase {
    const char* name;
    const char* withPoint;
    const char* separator;
    const char* withSeparator;
};

// GoogleTest finds this function by argument-dependent lookup and shows the case name, not the raw
// separator bytes, in its output.
void PrintTo(const SwapCase& swap, std::ostream* out) {
    *out << swap.name;
}

// Each case carries its own separator, so the suite needs no fixture state.
class SeparatorSwapTest : public ::testing::TestWithParam<SwapCase> {};

// Every room swaps the point of a number text through these two; a separator of several bytes must
// go in whole both ways, never as its first byte.
TEST_P(SeparatorSwapTest, TheSeparatorTakesThePointsPlaceAndGivesItBack) {
    const SwapCase& swap = GetParam();
    EXPECT_EQ(WithDecimalSeparator(swap.withPoint, swap.separator), swap.withSeparator);
    EXPECT_EQ(WithDecimalPoint(swap.withSeparator, swap.separator), swap.withPoint);
}

// Literals such as "05" stand apart from the separator bytes because a hex escape absorbs the hex
// digits that follow it: \xAB05 would be read as one escape. The last argument turns the case
// names into test names, which is why they use underscores and no spaces.
INSTANTIATE_TEST_SUITE_P(Texts, SeparatorSwapTest,
                         ::testing::Values(SwapCase{"comma", "12.3000001907349", ",",
                                                    "12,3000001907349"},
                                           SwapCase{"point", "12.5", ".", "12.5"},
                                           SwapCase{"whole_number", "125", ",", "125"},
                                           SwapCase{"exponent", "-1.5E-30", ",", "-1,5E-30"},
                                           SwapCase{"two_byte_separator", "0.05", "\xD9\xAB",
                                                    "0\xD9\xAB"
                                                    "05"},
                                           SwapCase{"three_byte_separator", "7.25", "\xE2\x80\xA4",
                                                    "7\xE2\x80\xA4"
                                                    "25"},
                                           SwapCase{"empty", "", ",", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trevian
