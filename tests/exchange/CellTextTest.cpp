/*
 * Checks the reading of cells and raw bytes as text: which cells count as numbers or years, which
 * character spoils a number, how bytes in several encodings become UTF-8, and where UTF-8 first
 * breaks. Larger groups of cases are tables fed to one parameterised test body, so a new case is
 * usually a new row; small groups loop over a local array. The tests change no shared state and
 * can run in any order. Refusals are compared word for word with the Russian messages, so
 * rewording a message means changing its row here.
 */
#include "exchange/Encoding.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/NumberCells.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace trevian::exchange;

namespace {

struct NumberCase {
    std::string cell;
    char mark;
    // Without a value, the cell must be refused. Otherwise this form has "." whatever the cell's
    // mark: "12,5" read with ',' gives "12.5".
    std::optional<std::string> canonical;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of NumberCase.
// The mark is printed too, because "12,5" is a number with one mark and not with the other.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.cell << "\" '" << c.mark << "'";
}

class CanonicalNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(CanonicalNumberTest, Normalises) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(CanonicalNumber(c.cell, c.mark), c.canonical);
    // The yes-or-no check must agree with the conversion on every row, refused cells included.
    EXPECT_EQ(IsNumberCell(c.cell, c.mark), c.canonical.has_value());
}

const std::optional<std::string> kNot;

// Groups split by a plain, no-break or narrow no-break space need one to three digits first and
// exactly three after: "1 234,5" passes, while "12 34", "1234 567" and "1 2345" do not. A leading
// plus is dropped, U+2212 becomes "-", and "5." loses its mark while ".5" stays. Literals are
// split after some hex escapes because a digit that follows directly would be read as part of the
// escape.
INSTANTIATE_TEST_SUITE_P(
    Cells, CanonicalNumberTest,
    testing::Values(
        NumberCase{"12.5", '.', "12.5"}, NumberCase{"12,5", ',', "12.5"},
        NumberCase{"12,5", '.', kNot}, NumberCase{"12.5", ',', kNot}, NumberCase{"  7 ", '.', "7"},
        NumberCase{"\xC2\xA0"
                   "7\xC2\xA0",
                   '.', "7"},
        NumberCase{"\xE2\x80\xAF"
                   "7",
                   '.', "7"},
        NumberCase{"1 234,5", ',', "1234.5"},
        NumberCase{"1\xC2\xA0"
                   "234\xC2\xA0"
                   "567,25",
                   ',', "1234567.25"},
        NumberCase{"1\xE2\x80\xAF"
                   "234",
                   '.', "1234"},
        NumberCase{"12 34", '.', kNot}, NumberCase{"1234 567", '.', kNot},
        NumberCase{"1 2345", '.', kNot}, NumberCase{"1  234", '.', kNot},
        NumberCase{"1 234 ", '.', "1234"}, NumberCase{"-3", '.', "-3"}, NumberCase{"+3", '.', "3"},
        NumberCase{"\xE2\x88\x92"
                   "3,5",
                   ',', "-3.5"},
        NumberCase{"- 3", '.', kNot}, NumberCase{".5", '.', ".5"}, NumberCase{"5.", '.', "5"},
        NumberCase{".", '.', kNot}, NumberCase{"", '.', kNot}, NumberCase{"  ", '.', kNot},
        NumberCase{"1e5", '.', "1e5"}, NumberCase{"1,5E-3", ',', "1.5E-3"},
        NumberCase{"1e", '.', kNot}, NumberCase{"e5", '.', kNot}, NumberCase{"12a", '.', kNot},
        NumberCase{"0x10", '.', kNot}, NumberCase{"1.2.3", '.', kNot}, NumberCase{"inf", '.', kNot},
        NumberCase{"--1", '.', kNot}));

struct StrayCase {
    const char* name;
    std::string cell;
    // Empty when each character could stand in a number, even if their order is wrong, as in
    // "1.2.3".
    std::string named;
};

void PrintTo(const StrayCase& c, std::ostream* os) {
    *os << c.name;
}

class StrayCharacterTest : public testing::TestWithParam<StrayCase> {};

// The character that keeps a cell from being a number is named with its place in characters,
// whatever bytes came before it.
TEST_P(StrayCharacterTest, NamesTheFirstCharacterNoNumberHolds) {
    const StrayCase& c = GetParam();
    // Places count from 1 in characters, after the leading space is dropped: in " 1O " the letter
    // is 2nd. Spaces inside do count, a two-byte no-break space as one, so "х" after "1", that
    // space and "234" is 6th.
    EXPECT_EQ(StrayCharacter(c.cell), c.named);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, StrayCharacterTest,
    testing::Values(
        StrayCase{"CyrillicZeLikeThree", "6З,8", "«З» (кириллическая буква З) на 2-м месте"},
        StrayCase{"LatinOLikeZero", " 1O ", "«O» (латинская буква O) на 2-м месте"},
        StrayCase{"CyrillicOAfterCyrillicText", "1 2О5",
                  "«О» (кириллическая буква О) на 4-м месте"},
        StrayCase{"AfterANoBreakSpace",
                  "1\xC2\xA0"
                  "234х",
                  "«х» (кириллическая буква х) на 6-м месте"},
        StrayCase{"CyrillicEInAnExponent", "1,5е3", "«е» (кириллическая буква е) на 4-м месте"},
        StrayCase{"Percent", "12%", "«%» на 3-м месте"},
        StrayCase{"Control", "1\x01", "«?» (управляющий символ с кодом 1) на 2-м месте"},
        StrayCase{"OnlyTheOrderIsWrong", "1.2.3", ""}, StrayCase{"ANumber", "12,5", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Stricter than a number cell: spaces around the year are dropped, but grouping, a sign, a
// fraction or a leading zero refuses it.
TEST(CanonicalYear, FourDigitsOnly) {
    EXPECT_EQ(CanonicalYear("2000"), 2000);
    EXPECT_EQ(CanonicalYear(" 1999\xC2\xA0"), 1999);
    EXPECT_EQ(CanonicalYear("9999"), 9999);
    for (const char* notYear : {"999", "0999", "10000", "2000.5", "2 000", "-2000", "200x", ""}) {
        EXPECT_EQ(CanonicalYear(notYear), std::nullopt) << notYear;
    }
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string utf8;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class ToUtf8Test : public testing::TestWithParam<DecodeCase> {};

TEST_P(ToUtf8Test, Decodes) {
    EXPECT_EQ(ToUtf8(GetParam().bytes), GetParam().utf8);
}

// Rows with zero bytes pass their length, since a std::string built from a plain literal stops at
// the first zero. The length is in bytes: "Год;1\n" is six UTF-16 units, hence 12.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ToUtf8Test,
    testing::Values(
        DecodeCase{"Ascii", "2000;1\n", "2000;1\n"}, DecodeCase{"Utf8", "Год\t№\n", "Год\t№\n"},
        DecodeCase{"Utf8Bom", "\xEF\xBB\xBFГод", "Год"},
        DecodeCase{"Cp1251", "\xC3\xEE\xE4 \xB9 \xA8\xB8", "Год № Ёё"},
        DecodeCase{"Cp1251EuroAndQuotes", "\x88 \xAB\xBB", "€ «»"},
        DecodeCase{"Utf16LittleEndian", std::string("\xFF\xFE\x13\x04\x0A\x00", 6), "Г\n"},
        DecodeCase{"Utf16BigEndian", std::string("\xFE\xFF\x04\x13", 4), "Г"},
        // Without a byte-order mark, as some programs save "Unicode text".
        DecodeCase{"Utf16LittleEndianWithoutMark",
                   std::string("\x13\x04\x3E\x04\x34\x04;\x00"
                               "1\x00\x0A\x00",
                               12),
                   "Год;1\n"},
        DecodeCase{"Utf16BigEndianWithoutMark",
                   std::string("\x04\x13\x04\x3E\x04\x34\x00;\x00"
                               "1\x00\x0A",
                               12),
                   "Год;1\n"},
        DecodeCase{"Utf16DigitsWithoutMark",
                   std::string("2\x00"
                               "0\x00"
                               "0\x00"
                               "1\x00\t\x00"
                               "9\x00\r\x00\n\x00",
                               16),
                   "2001\t9\r\n"},
        // "ВЁ" is a valid UTF-8 pair by accident; the rest of the text is not UTF-8.
        DecodeCase{"Cp1251WithAPairThatReadsAsUtf8", "\xC2\xA8\xC4\xD0\xCE;1", "ВЁДРО;1"},
        DecodeCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToUtf8, RefusesWhatIsNotText) {
    const struct {
        std::string bytes;
        // Lines and columns count from 1, columns in characters: in "2002;Дв\xE0" five ASCII
        // characters and two letters come first, so the bad byte is in column 8, though it is the
        // tenth byte of its line.
        std::string message;
    } cases[] = {
        {std::string("a\nb\0c", 5),
         "Данные не похожи на текст: в строке 2 есть управляющий символ с кодом 0"},
        {"PK\x03\x04\x14",
         "Данные не похожи на текст: в строке 1 есть управляющий символ с кодом 3"},
        {"\x01", "Данные не похожи на текст: в строке 1 есть управляющий символ с кодом 1"},
        // UTF-8 but for one byte: not read as Windows-1251 in full.
        {"Год;Значение\n2001;Один\n2002;Дв\xE0\n",
         "Строка 3, столбец 8: байт 0xE0 недопустим в UTF-8, в котором записан остальной текст"},
        {"\xEFГод\n", "Строка 1, столбец 1: байт 0xEF недопустим в UTF-8, в котором записан "
                      "остальной текст"},
        // 0x98 is the one byte Windows-1251 leaves undefined.
        {"1\n2\n\x98", "Текст не в UTF-8 и не в Windows-1251: в строке 3 есть байт, которого нет в "
                       "этих кодировках"},
    };
    // ADD_FAILURE does not end the test, so an accepted case is reported and the rest still run.
    for (const auto& c : cases) {
        try {
            ToUtf8(c.bytes);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const EInputError& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

TEST(Utf8Validity, FindsTheFirstBadByte) {
    const struct {
        std::string bytes;
        // Byte offset where the bad sequence starts, not where it proves bad: the surrogate after
        // "ab" is reported at 2, its lead byte. npos means that the whole text is valid.
        std::size_t bad;
    } cases[] = {
        {"abcdefghijklmnop", std::string::npos},
        {"abcdefgh\xD0\x93", std::string::npos},
        {"abcdefghij\xD0", 10},        // cut sequence
        {"\xC0\x80", 0},               // overlong NUL
        {"ab\xED\xA0\x80", 2},         // surrogate
        {"\xF4\x90\x80\x80", 0},       // past U+10FFFF
        {"x\xF0\x9F\x98\x80y\xFF", 6}, // a valid emoji, then 0xFF
        {"abcdefgh\x80", 8},           // lone continuation after the ASCII fast path
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstInvalidUtf8(c.bytes), c.bad) << c.bytes;
    }
}

} // namespace
