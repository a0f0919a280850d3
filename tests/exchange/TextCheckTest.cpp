#include "exchange/Encoding.h"
#include "exchange/ExchangeErrors.h"
#include "tests/support/Utf8Reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

using namespace trevian::exchange;

// The one-scan check of a block of UTF-8 text against the two checks it stands for: the same
// texts pass, and a text that fails either fails with the same message, the control character
// named first wherever the bad byte stands.

namespace {

// What a check says: empty when the text passes.
template <typename Check>
std::string Verdict(Check check) {
    try {
        check();
        return {};
    } catch (const EInputError& error) {
        return error.Message();
    }
}

std::string TwoChecks(const std::string& text, std::uint64_t firstLine) {
    return Verdict([&] {
        RequireText(text, firstLine);
        RequireUtf8(text, firstLine);
    });
}

std::string OneScan(const std::string& text, std::uint64_t firstLine) {
    return Verdict([&] { RequireUtf8Text(text, firstLine); });
}

// The same verdict worked out plainly, as a reader of RFC 3629 would, for the sweeps: the two
// checks share their fast scan with the one under test, so they cannot be its only judge. Only
// what the message must name is told: the control character's code and line, or the bad byte,
// its line and its column in characters.
std::string ReferenceNames(const std::string& text, std::uint64_t firstLine) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto lineOf = [&](std::size_t at) {
        std::uint64_t line = firstLine;
        for (std::size_t i = 0; i < at; ++i) {
            line += text[i] == '\n';
        }
        return line;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = byte(i);
        if (c < 0x20 && (c < '\t' || c > '\r')) {
            return "в строке " + std::to_string(lineOf(i)) + " есть управляющий символ с кодом " +
                   std::to_string(c);
        }
    }
    const std::size_t i = trevian::testing::PlainFirstInvalidUtf8(text);
    if (i == std::string::npos) {
        return {};
    }
    std::size_t lineStart = text.rfind('\n', i == 0 ? std::string::npos : i - 1);
    lineStart = lineStart == std::string::npos || i == 0 ? 0 : lineStart + 1;
    std::uint64_t column = 1;
    for (std::size_t k = lineStart; k < i; ++k) {
        column += (byte(k) & 0xC0) != 0x80;
    }
    char named[8];
    std::snprintf(named, sizeof named, "0x%02X", byte(i));
    return "Строка " + std::to_string(lineOf(i)) + ", столбец " + std::to_string(column) +
           ": байт " + named;
}

// Whether what the scan said is what the plain reading says it must.
testing::AssertionResult AsTheReferenceSays(const std::string& text, std::uint64_t firstLine) {
    const std::string said = OneScan(text, firstLine);
    const std::string must = ReferenceNames(text, firstLine);
    if (must.empty() ? said.empty() : said.find(must) != std::string::npos) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "said «" << said << "», must name «" << must << "»";
}

struct TextCase {
    const char* name;
    std::string text;
    // A part of the message, or empty for a text that passes.
    std::string says;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class TextCheckTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextCheckTest, SaysWhatTheTwoChecksSay) {
    const TextCase& c = GetParam();
    const std::string said = OneScan(c.text, 7);
    EXPECT_EQ(said, TwoChecks(c.text, 7));
    if (c.says.empty()) {
        EXPECT_EQ(said, "");
    } else {
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

// Eight-byte words of ASCII around the byte under test, so that it falls inside a word the
// scan takes whole, and a Cyrillic line before it, so that it also follows a letter.
const std::string kAscii = "region,disease,year,value\n";
const std::string kCyrillic = "Район 1,Болезнь 2,1994,12.5\n";

INSTANTIATE_TEST_SUITE_P(
    Blocks, TextCheckTest,
    testing::Values(
        TextCase{"AsciiAndCyrillicPass", kAscii + kCyrillic + kAscii, ""},
        TextCase{"TabsBreaksVerticalTabAndFormFeedPass",
                 "year\tvalue\r\n1994\t1\v\f\n1995\t2\r" + kAscii, ""},
        TextCase{"DeleteAndHighPunctuationPass",
                 kAscii + "\x7F" + "\xE2\x80\x94 \xE2\x84\x96 \xF0\x9F\x98\x80\n", ""},
        TextCase{"EmptyPasses", "", ""},
        TextCase{"NulInAnAsciiWord", kAscii + std::string("1994,\0" "12345678\n", 15),
                 "управляющий символ с кодом 0"},
        TextCase{"EscapeAfterALetter", kCyrillic + "Ж\x1B" + kAscii, "с кодом 27"},
        TextCase{"ShiftOutBelowTheSpace", kAscii + "abc\x0E" "defgh" + kAscii, "с кодом 14"},
        TextCase{"UnitSeparatorInTheTail", kAscii + "ab\x1F", "с кодом 31"},
        TextCase{"BackspaceBesideALineBreak", kAscii + "abcdef\n\x08" + kAscii, "с кодом 8"},
        TextCase{"LoneContinuationByte", kCyrillic + "12\x80" + "5\n", "байт 0x80"},
        TextCase{"Windows1251Letter", kAscii + "\xD0\xE0\xE9\xEE\xED\n", "байт 0xD0"},
        TextCase{"CutSequenceAtTheEnd", kCyrillic + "\xD0", "байт 0xD0"},
        TextCase{"OverlongSlash", kAscii + "\xC0\xAF" + kAscii, "байт 0xC0"},
        TextCase{"Surrogate", kAscii + "\xED\xA0\x80" + kAscii, "байт 0xED"},
        TextCase{"AboveTheLastCodePoint", kAscii + "\xF4\x90\x80\x80", "байт 0xF4"},
        TextCase{"ControlAfterABadByteIsNamedFirst", kAscii + "\xFF" + kAscii + "x\x01y",
                 "с кодом 1"},
        TextCase{"BadByteOnALaterLine", kAscii + kAscii + kCyrillic + "\xFE", "Строка 10"}));

// Every single byte put at every place of a short block, against the two checks: the words the
// scan takes whole and the bytes it takes one by one meet each value.
TEST(TextCheckSweepTest, EveryByteAtEveryPlaceSaysWhatTheTwoChecksSay) {
    const std::string base = kAscii + kCyrillic + "1995,7\r\n";
    for (std::size_t at = 0; at < base.size(); ++at) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string text = base;
            text[at] = static_cast<char>(byte);
            ASSERT_EQ(OneScan(text, 3), TwoChecks(text, 3)) << "byte " << byte << " at " << at;
            ASSERT_TRUE(AsTheReferenceSays(text, 3)) << "byte " << byte << " at " << at;
        }
    }
}

// Two bytes of every kind side by side at every place of a text of Cyrillic letters, "№", dashes,
// quotes and ASCII: a sequence's lead and its continuations fall on either side of the scan's
// blocks and of its windows of 64 bytes, among letters and among digits, first and last.
TEST(TextCheckSweepTest, EveryPairAtEveryPlaceSaysWhatTheTwoChecksSay) {
    const unsigned char kinds[] = {0x00, 0x09, 0x0D, 0x1F, 0x20, 0x7F, 0x80, 0xA0,
                                   0xBF, 0xC0, 0xC1, 0xC2, 0xD0, 0xDF, 0xE0, 0xE2,
                                   0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    // Shifted by up to three bytes, so that the letters' own leads stand at each place of a block.
    for (const std::string shift : {"", "x", "xy", "xyz"}) {
        const std::string base = shift + kCyrillic + kAscii + "Район № 12 — «Север»\n" + kCyrillic +
                                 kCyrillic + kAscii + "№ 3 – «Юг»\n" + kCyrillic;
        for (std::size_t at = 0; at + 1 < base.size(); ++at) {
            for (const unsigned char first : kinds) {
                for (const unsigned char second : kinds) {
                    std::string text = base;
                    text[at] = static_cast<char>(first);
                    text[at + 1] = static_cast<char>(second);
                    ASSERT_EQ(OneScan(text, 2), TwoChecks(text, 2))
                        << "bytes " << int(first) << " " << int(second) << " at " << at << " after "
                        << shift.size();
                    ASSERT_TRUE(AsTheReferenceSays(text, 2))
                        << "bytes " << int(first) << " " << int(second) << " at " << at << " after "
                        << shift.size();
                }
            }
        }
    }
}

TEST(TextCheckSweepTest, RandomBlocksSayWhatTheTwoChecksSay) {
    std::mt19937 random(23);
    const std::string alphabet = kAscii + kCyrillic + "\t\r\n\xE2\x80\x94\x01\x80\xD0\xF0\x9F";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t length = random() % 64;
        for (std::size_t i = 0; i < length; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        ASSERT_EQ(OneScan(text, 1), TwoChecks(text, 1)) << testing::PrintToString(text);
        ASSERT_TRUE(AsTheReferenceSays(text, 1)) << testing::PrintToString(text);
    }
}

} // namespace
