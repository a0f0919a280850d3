/*
 * Feeds short texts to SeriesFromText and compares the SeriesTable it returns, or the EInputError
 * it throws, with the outcome expected for that text. Most of the checks are table-driven: a case
 * struct pairs a text with its outcome, a parameterised test reads one case through GetParam, and
 * an instantiation lists the cases, so a new input shape usually needs only a new entry. Separate
 * suites look at values and years, skipped lines, the choice of the value column, refusals and the
 * suggested title. Plain tests cover the size bounds, the encodings and a later change of column
 * through TakeColumn. No test changes state that another reads, so their order does not matter.
 */
#include "exchange/ExchangeErrors.h"
#include "exchange/SeriesTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace trevian::exchange;

namespace {

// An expected numeric cell. The text is the normalised form the reader stores, not the one pasted:
// a decimal point, no spaces between digit groups and no leading plus, so "12,5" is expected as
// N("12.5") and "+3" as N("3").
SeriesCell N(std::string text) {
    return {std::move(text), true};
}
// An expected cell that is not a number but still holds its place in the series. Its text is the
// cell without the surrounding spaces, so " н/д " is expected as T("н/д"), and an empty cell as
// T("").
SeriesCell T(std::string text) {
    return {std::move(text), false};
}

struct PasteCase {
    // Becomes the last part of the test's name through the lambda at the end of the instantiation,
    // so it must be unique within the suite and hold only letters, digits and underscores, or
    // GoogleTest rejects it.
    const char* name;
    std::string text;
    // Empty when the text has no years. One year is enough for the whole series, because years
    // that do not follow one another are refused: with 2000 here, the value at index 2 belongs to
    // 2002.
    std::optional<std::int32_t> firstYear;
    std::vector<SeriesCell> values;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const PasteCase& c, std::ostream* os) {
    *os << c.name;
}

class PasteTest : public testing::TestWithParam<PasteCase> {};

TEST_P(PasteTest, ReadsTheSeries) {
    const PasteCase& c = GetParam();
    const SeriesTable table = SeriesFromText(c.text);
    EXPECT_EQ(table.firstYear, c.firstYear);
    // Fatal on purpose: the loop below indexes table.values by the expected count, and a shorter
    // result would be read past its end.
    ASSERT_EQ(table.values.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        EXPECT_EQ(table.values[i].text, c.values[i].text) << "value " << i;
        // Compared apart from the text, since the same characters can stand in a numeric cell or a
        // text one, and a wrong flag alone must fail the test.
        EXPECT_EQ(table.values[i].numeric, c.values[i].numeric) << "value " << i;
    }
}

// The two UTF-8 bytes of U+00A0, the no-break space. It is joined to its neighbours with + because
// a hex escape takes in every hex digit that follows: "\xA0" and "5,5" in one literal would be
// read as the escape \xA05.
const std::string kNbsp = "\xC2\xA0";

// The comma is the delicate part. In "12,5\n13,1\n" it is a decimal mark and gives one column,
// 12.5 and 13.1; in "2000,12.5\n2001,13\n" it separates a year from its value; in "2000,\"12,5\""
// the quotes let it do both. Years may also run along a row: "2000\t2001\t2002" over "5\t6\t7"
// gives the same kind of series as a column would. Unreadable or empty cells stay in place as
// text, so the values after them keep their years.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PasteTest,
    testing::Values(
        PasteCase{"OneColumn", "12.5\n13\n14.25\n", std::nullopt, {N("12.5"), N("13"), N("14.25")}},
        PasteCase{"OneColumnDecimalComma",
                  "12,5\n13,1\n14\n",
                  std::nullopt,
                  {N("12.5"), N("13.1"), N("14")}},
        PasteCase{
            "OneColumnDecimalCommaEveryLine", "12,5\n13,1\n", std::nullopt, {N("12.5"), N("13.1")}},
        PasteCase{"OneColumnWithHeader",
                  "Заболеваемость\n12,5\n13,1\n",
                  std::nullopt,
                  {N("12.5"), N("13.1")}},
        PasteCase{"YearAndValueTab", "2000\t12,5\n2001\t13\n", 2000, {N("12.5"), N("13")}},
        PasteCase{"YearAndValueSemicolon", "2000;12,5\n2001;13,1", 2000, {N("12.5"), N("13.1")}},
        PasteCase{
            "YearAndValueCommaDotDecimals", "2000,12.5\n2001,13\n", 2000, {N("12.5"), N("13")}},
        PasteCase{"YearAndValueCommaQuotedCommaDecimals",
                  "2000,\"12,5\"\n2001,\"13,1\"\n",
                  2000,
                  {N("12.5"), N("13.1")}},
        PasteCase{
            "HeaderSkipped", "Год\tЗаболеваемость\n2000\t5\n2001\t6\n", 2000, {N("5"), N("6")}},
        PasteCase{"SingleRowTab", "12,5\t13\t14\n", std::nullopt, {N("12.5"), N("13"), N("14")}},
        PasteCase{"SingleRowSemicolon", "1;2;3", std::nullopt, {N("1"), N("2"), N("3")}},
        PasteCase{"SingleRowTrailingTab", "1\t2\t3\t\n", std::nullopt, {N("1"), N("2"), N("3")}},
        PasteCase{"YearsAboveValues", "2000\t2001\t2002\n5\t6\t7", 2000, {N("5"), N("6"), N("7")}},
        PasteCase{"YearsAboveValuesWithLabels",
                  "Год;2000;2001\nЗаболеваемость;5,5;6",
                  2000,
                  {N("5.5"), N("6")}},
        PasteCase{
            "CrLfAndTrailingBlankLines", "2000\t5\r\n2001\t6\r\n\r\n\r\n", 2000, {N("5"), N("6")}},
        PasteCase{"LoneCarriageReturns", "2000\t5\r2001\t6\r", 2000, {N("5"), N("6")}},
        PasteCase{"SurroundingSpacesAndNbsp",
                  " 2000 \t" + kNbsp + "5,5" + kNbsp + "\n2001\t 6 \n",
                  2000,
                  {N("5.5"), N("6")}},
        PasteCase{"DigitGroupsWithSpace",
                  "2000\t1 234,5\n2001\t12 345 678\n",
                  2000,
                  {N("1234.5"), N("12345678")}},
        PasteCase{"DigitGroupsWithNbspOneColumn",
                  "1" + kNbsp + "234,5\n1" + kNbsp + "300\n2" + kNbsp + "001,25\n",
                  std::nullopt,
                  {N("1234.5"), N("1300"), N("2001.25")}},
        PasteCase{"NonNumericCellKept",
                  "2000\t5\n2001\t н/д \n2002\t7",
                  2000,
                  {N("5"), T("н/д"), N("7")}},
        PasteCase{"EmptyValueCellKept", "2000\t5\n2001\t\n2002\t7", 2000, {N("5"), T(""), N("7")}},
        PasteCase{"LongLayoutYearAndValueColumns",
                  "Москва;грипп;2000;5\nМосква;грипп;2001;6",
                  2000,
                  {N("5"), N("6")}},
        PasteCase{"FirstNumericColumnBesideTheYears",
                  "2000\tгрипп\t5\n2001\tгрипп\t6",
                  2000,
                  {N("5"), N("6")}},
        PasteCase{"SignsAndExponent",
                  "-1,5\n\xE2\x88\x92 2\n+3\n1,5e3\n",
                  std::nullopt,
                  {N("-1.5"), T("\xE2\x88\x92 2"), N("3"), N("1.5e3")}},
        PasteCase{"UnpairedQuoteIsText", "2000;5\n2001;\"6\n", 2000, {N("5"), T("\"6")}},
        PasteCase{"QuotedHeaderAndCells",
                  "\"Год\",\"Значение\"\n\"2000\",\"1,5\"\n\"2001\",\"2\"",
                  2000,
                  {N("1.5"), N("2")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Like PasteCase, with the note on skipped lines added. The values are still checked, so that a
// case shows both what was left out and that the rest was read correctly.
struct SkipCase {
    const char* name;
    std::string text;
    std::optional<std::int32_t> firstYear;
    std::vector<SeriesCell> values;
    // The exact note, empty when there is nothing to report. Lines are counted from 1 with blank
    // ones included: a title, a blank line and a header make "1–3". In these cases the line quoted
    // above the table is the one nearest to it, the line quoted below is the first one, and cells
    // are joined by a space, so "Итого;21" is quoted as «Итого 21».
    std::string note;
};

void PrintTo(const SkipCase& c, std::ostream* os) {
    *os << c.name;
}

class PasteSkipTest : public testing::TestWithParam<SkipCase> {};

// Lines above the table that read as no row of it are left out, and the result says which, so
// that a line lost to a mixed-up separator or quote is not lost in silence.
TEST_P(PasteSkipTest, SaysWhichLinesWereSkipped) {
    const SkipCase& c = GetParam();
    const SeriesTable table = SeriesFromText(c.text);
    EXPECT_EQ(table.firstYear, c.firstYear);
    // Compares whole vectors, so a difference in length fails here too and no size check is needed
    // first.
    EXPECT_EQ(table.values, c.values);
    // Checked for the cases with an empty note as well: a header directly above the data must not
    // be reported as skipped.
    EXPECT_EQ(table.note, c.note);
}

INSTANTIATE_TEST_SUITE_P(
    Skipped, PasteSkipTest,
    testing::Values(
        // The ',' of most lines wins; the first line is taken for a header, the second for a
        // title.
        SkipCase{"MixedSeparators",
                 "2001;10\n2002;11\n2003,12\n2004,13\n2005,14\n2006,15\n",
                 2003,
                 {N("12"), N("13"), N("14"), N("15")},
                 "пропущены строки 1–2 над таблицей: «2002;11»"},
        // A quote opened and closed over two lines makes them one cell that is not a number.
        SkipCase{"MultiLineQuote",
                 "Год;Значение\n\"2001;10\n2002;11\"\n2003;12\n2004;13\n",
                 2003,
                 {N("12"), N("13")},
                 "пропущены строки 1–3 над таблицей: «2001;10 2002;11»"},
        SkipCase{"ReportTitleAboveTheHeader",
                 "Заболеваемость гриппом\n\nГод\tЗаболеваемость на 100 тысяч жителей Северного "
                 "района области\n2001\t10\n2002\t11\n",
                 2001,
                 {N("10"), N("11")},
                 "пропущены строки 1–3 над таблицей: «Год Заболеваемость на 100 тысяч жителей…»"},
        SkipCase{"ATitleWithoutAHeader",
                 "Заболеваемость\n\n12,5\n13\n",
                 std::nullopt,
                 {N("12.5"), N("13")},
                 ""},
        SkipCase{
            "HeaderIsNotSkipped", "Год;Значение\n2001;10\n2002;11\n", 2001, {N("10"), N("11")}, ""},
        // A total and a source under the data end them; the first of the lines is quoted.
        SkipCase{"TotalAndSourceUnderTheTable",
                 "Год;Заболеваемость\n2001;10\n2002;11\nИтого;21\n\nИсточник: форма № 8\n",
                 2001,
                 {N("10"), N("11")},
                 "пропущены строки 4–6 под таблицей: «Итого 21»"},
        SkipCase{"OneFootnote",
                 "2001\t10\n2002\t11\n2003\t12\n* предварительные данные\n",
                 2001,
                 {N("10"), N("11"), N("12")},
                 "пропущена строка 4 под таблицей: «* предварительные данные»"},
        SkipCase{"LinesAboveAndBelow",
                 "Отчёт за 2001–2002 годы\nГод;Значение\n2001;10\n2002;11\nИтого;21\n",
                 2001,
                 {N("10"), N("11")},
                 "пропущены строки 1–2 над таблицей: «Год Значение»; пропущена строка 5 под "
                 "таблицей: «Итого 21»"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColumnCase {
    const char* name;
    std::string text;
    std::vector<SeriesCell> values;
    // Whether the user should confirm the column. It is true when two headers fit, when none does,
    // and when the values were calculated from counts and population; it is false when there is no
    // header at all, even with two columns to choose from.
    bool ambiguous;
    // What ColumnNote makes of the table, which is separate from the table's own note on skipped
    // lines. It is empty when there is only one numeric column. Columns without a header are
    // numbered from 1 with the years counted, so the first one beside the years is «столбец 2».
    std::string note;
};

void PrintTo(const ColumnCase& c, std::ostream* os) {
    *os << c.name;
}

class ValueColumnTest : public testing::TestWithParam<ColumnCase> {};

// Beside the years, the column whose header names a rate holds the values; where none or several
// do, the reader's pick is marked for the user to confirm.
TEST_P(ValueColumnTest, TakesTheColumnItsHeaderNames) {
    const ColumnCase& c = GetParam();
    const SeriesTable table = SeriesFromText(c.text);
    EXPECT_EQ(table.values, c.values);
    EXPECT_EQ(table.ambiguous, c.ambiguous);
    EXPECT_EQ(ColumnNote(table), c.note);
}

// In MergedHeaderCell the two header lines are joined for each column: the second column becomes
// «Заболеваемость абс.», while the third has an empty cell above it and is just «на 100 тыс.»,
// which is the one taken. In CountsAndPopulationOnly the value is worked out: 12 / 300000 × 100000
// = 4. For the population of 0 there is no quotient, so the cell is expected as text, T("0"),
// although it looks like a number.
INSTANTIATE_TEST_SUITE_P(
    Headers, ValueColumnTest,
    testing::Values(
        ColumnCase{"RateAfterCountsAndPopulation",
                   "Год;Число случаев;Население;Заболеваемость на 100 тыс.\n2001;12;100000;12\n"
                   "2002;30;150000;20\n",
                   {N("12"), N("20")},
                   false,
                   "значения из столбца «Заболеваемость на 100 тыс.»; не взяты: «Число случаев», "
                   "«Население»"},
        ColumnCase{"TheBatchsName",
                   "year,cases,value\n2001,5,1.5\n2002,6,2.5\n",
                   {N("1.5"), N("2.5")},
                   false,
                   "значения из столбца «value»; не взяты: «cases»"},
        // A header over two lines, "Заболеваемость" merged over both columns.
        ColumnCase{"MergedHeaderCell",
                   "Год;Заболеваемость;\n;абс.;на 100 тыс.\n2001;12;5,5\n2002;13;6,5\n",
                   {N("5.5"), N("6.5")},
                   false,
                   "значения из столбца «на 100 тыс.»; не взяты: «Заболеваемость абс.»"},
        ColumnCase{"TwoRates",
                   "Год\tПоказатель\tЗаболеваемость\n2001\t1\t2\n2002\t3\t4\n",
                   {N("1"), N("3")},
                   true,
                   "значения из столбца «Показатель»; не взяты: «Заболеваемость»"},
        ColumnCase{"UnnamedColumns",
                   "Год;Север;Юг\n2001;1;2\n2002;3;4\n",
                   {N("1"), N("3")},
                   true,
                   "значения из столбца «Север»; не взяты: «Юг»"},
        // The rate per 100 000 as the batch's --rate-per works it out; a population of 0 has
        // none and stays as its cell, for the table to mark.
        ColumnCase{"CountsAndPopulationOnly",
                   "Год;Случаи;Численность населения\n2001;12;300000\n2002;5;0\n",
                   {N("4"), T("0")},
                   true,
                   "значения из столбца «Заболеваемость на 100 000, рассчитанная: «Случаи» / "
                   "«Численность населения» × 100 000»"},
        ColumnCase{"NoHeader",
                   "2001;1;2\n2002;3;4\n",
                   {N("1"), N("3")},
                   false,
                   "значения из столбца «столбец 2»; не взяты: «столбец 3»"},
        ColumnCase{"OneNumericColumn",
                   "Год;Район;Значение\n2001;Север;1\n2002;Север;3\n",
                   {N("1"), N("3")},
                   false,
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::string text;
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class PasteRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(PasteRefusalTest, RefusesWithTheMessage) {
    const RefusalCase& c = GetParam();
    try {
        SeriesFromText(c.text);
        // Reached only when nothing was thrown. FAIL records the failure and returns from the
        // test, so the catch below does not swallow it.
        FAIL() << "accepted";
    } catch (const EInputError& error) {
        // Only EInputError is caught here; an exception of another type leaves the body and
        // GoogleTest reports it as a failure.
        EXPECT_EQ(error.Message(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PasteRefusalTest,
    testing::Values(
        RefusalCase{"GapInYears", "2000\t5\n2001\t6\n2003\t7\n",
                    "Годы идут не подряд: после 2001 идёт 2003"},
        RefusalCase{"YearsBackwards", "2003;5\n2002;6\n",
                    "Годы идут не подряд: после 2003 идёт 2002"},
        RefusalCase{"GapInYearRow", "2000\t2001\t2005\n1\t2\t3\n",
                    "Годы идут не подряд: после 2001 идёт 2005"},
        RefusalCase{"NotAYearInTheYearColumn", "2000\t5\n20x1\t6\n2002\t7\n",
                    "Строка 2: «20x1» — не год"},
        // A line with another separator in a column of years is named, not read as a value
        // with the years below it as values too.
        RefusalCase{"OtherSeparatorInTheFirstLine",
                    "Год;Заболеваемость\n2001,10\n2002;12\n2003;13\n2004;14\n",
                    "Строка 2: «2001,10» — не год"},
        // Not under the data: a year follows it.
        RefusalCase{"TotalBetweenYears", "2000\t5\nИтого\t5\n2001\t6\n",
                    "Строка 2: «Итого» — не год"},
        RefusalCase{"Empty", "", "В данных нет ни одного значения"},
        RefusalCase{"OnlyBlankLines", "\n \n\t\n", "В данных нет ни одного значения"},
        RefusalCase{"NulByte", std::string("12\n13\0\n", 6),
                    "Данные не похожи на текст: в строке 2 есть управляющий символ с кодом 0"},
        RefusalCase{"LineOverOneMebibyte", "1\n" + std::string((1 << 20) + 1, '7') + "\n",
                    "Строка 2: запись длиннее 1 МиБ"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasteBounds, RefusesTextOverFiftyMegabytes) {
    // One byte over the bound. The size comes from the constant, so the test follows the bound if
    // it is changed.
    const std::string text(kMaxSeriesInputBytes + 1, '1');
    EXPECT_THROW(SeriesFromText(text), EInputError);
    // At the bound the text is read (and is one long line, refused by the record bound instead).
    try {
        // Exactly at the bound, so a comparison that is off by one would give the size error
        // instead of the one expected below.
        SeriesFromText(std::string(kMaxSeriesInputBytes, '1'));
        FAIL() << "accepted";
    } catch (const EInputError& error) {
        EXPECT_EQ(error.Message(), "Строка 1: запись длиннее 1 МиБ");
    }
}

TEST(PasteBounds, RefusesMoreThanAMillionCells) {
    std::string text;
    for (int i = 0; i < 100'001; ++i) {
        text += "1;2;3;4;5;6;7;8;9;10\n";
    }
    try {
        SeriesFromText(text);
        FAIL() << "accepted";
    } catch (const EInputError& error) {
        // The line is checked and not just the refusal: an earlier number would mean that the
        // bound itself is already refused.
        EXPECT_EQ(error.Line(), 100'001u);
    }
}

TEST(PasteEncoding, ReadsWindows1251AndDropsTheByteOrderMark) {
    // "Год;Значение" in Windows-1251, then two years.
    const std::string cp1251 =
        "\xC3\xEE\xE4;\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5\n2000;1,5\n2001;\xE0\n";
    // The bytes are not valid UTF-8: 0xC3 opens a two-byte sequence, but 0xEE after it is no
    // continuation byte.
    const SeriesTable table = SeriesFromText(cp1251);
    EXPECT_EQ(table.firstYear, 2000);
    ASSERT_EQ(table.values.size(), 2u);
    EXPECT_EQ(table.values[0], N("1.5"));
    // The expected letter is a UTF-8 literal, so this also checks the conversion: the single byte
    // 0xE0 has to come out as the two bytes 0xD0 0xB0.
    EXPECT_EQ(table.values[1], T("а"));
    // The literal is split after the mark because the digits of 2000 would otherwise be taken into
    // the escape \xBF. The year shows that the mark is gone, since it would stand right before the
    // first digit.
    EXPECT_EQ(SeriesFromText("\xEF\xBB\xBF"
                             "2000;1\n2001;2\n")
                  .firstYear,
              2000);
}

// UTF-8 text of the Basic Multilingual Plane as UTF-16, written here rather than by iconv.
std::string ToUtf16(std::string_view utf8, bool littleEndian, bool mark) {
    std::string out;
    // Appends one 16-bit unit in the chosen byte order. "Г" is 0x0413, which gives the bytes 13 04
    // in little endian and 04 13 in big endian.
    const auto unit = [&](unsigned code) {
        const char high = static_cast<char>(code >> 8);
        const char low = static_cast<char>(code & 0xFF);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    };
    if (mark) {
        // Written through the same lambda, so that the mark shows the order of the text after it:
        // FF FE for little endian, FE FF for big endian.
        unit(0xFEFF);
    }
    // The branches move i over the continuation bytes themselves, so the input must be well-formed
    // UTF-8; a sequence cut short would be read past the end.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            unit(c);
        } else if (c < 0xE0) {
            // Five bits from the lead and six from the continuation: "Г" is D0 93, so 0x10 << 6 is
            // 0x400, and with 0x13 it makes 0x413.
            unit(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu));
        } else {
            // Read in a statement of its own, because the operands of | have no fixed order and
            // two increments of i in one expression would be undefined behaviour. For "№", E2 84
            // 96, the parts are 0x2000, 0x100 and 0x16, together 0x2116.
            const unsigned second = static_cast<unsigned char>(utf8[++i]) & 0x3Fu;
            unit(((c & 0x0Fu) << 12) | (second << 6) |
                 (static_cast<unsigned char>(utf8[++i]) & 0x3Fu));
        }
    }
    return out;
}

// Notepad's "Unicode" and Excel's "Unicode text" are UTF-16, with a byte-order mark or without.
TEST(PasteEncoding, ReadsUtf16InEitherByteOrderWithOrWithoutAMark) {
    // In UTF-16 every ASCII character here brings a zero byte, which the NulByte case above shows
    // is refused in ordinary text. The encoding therefore has to be recognised before control
    // characters are looked for, even when there is no mark.
    const std::string text = "Год\tЗаболеваемость\r\n2001\t10,5\r\n2002\t«нет»\r\n";
    for (const bool littleEndian : {true, false}) {
        for (const bool mark : {true, false}) {
            // Adds the combination to the failure messages, which would otherwise look the same
            // for all four passes.
            SCOPED_TRACE(std::string(littleEndian ? "little" : "big") +
                         (mark ? " endian, marked" : " endian, no mark"));
            const SeriesTable table = SeriesFromText(ToUtf16(text, littleEndian, mark));
            EXPECT_EQ(table.firstYear, 2001);
            ASSERT_EQ(table.values.size(), 2u);
            EXPECT_EQ(table.values[0], N("10.5"));
            EXPECT_EQ(table.values[1], T("«нет»"));
        }
    }
}

// A UTF-8 file with one bad byte is refused naming it, not read in full as Windows-1251, which
// would turn every letter of its text cells into others.
TEST(PasteEncoding, NamesTheBadByteOfUtf8Text) {
    try {
        // 0xC0 can never occur in UTF-8, while the letters before it are valid. Those letters take
        // two bytes each, so a column counted in bytes would be 12 and not 9.
        SeriesFromText("Год;Заболеваемость\n2001;1\n2002;нет\xC0\n");
        FAIL() << "accepted";
    } catch (const EInputError& error) {
        EXPECT_EQ(error.Line(), 3u);
        // In characters: "2002;нет" is eight of them.
        EXPECT_EQ(error.Column(), 9u);
        EXPECT_EQ(error.Message(), "Строка 3, столбец 9: байт 0xC0 недопустим в UTF-8, в котором "
                                   "записан остальной текст");
    }
}

} // namespace

namespace {

// The name an input suggests for its series: its first title line above the table, else the
// header of the value column; nothing for a bare table or for left-out lines of figures.
struct TitleCase {
    const char* name;
    std::string text;
    // The exact title expected, empty when the text offers no name.
    std::string title;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class SeriesTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(SeriesTitleTest, NamesTheSeriesFromItsTitleOrHeader) {
    EXPECT_EQ(SeriesFromText(GetParam().text).title, GetParam().title);
}

// Cells of a title line are joined by a space: "Северный район;грипп" gives "Северный район
// грипп". Without a title line the header of the value column is used, so "Район;грипп" over years
// and values gives "грипп" and not the header of the years. In the last case the lines above the
// table are left out as well, but they hold figures, so they suggest no name.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SeriesTitleTest,
    testing::Values(
        TitleCase{"title_line_above_the_header",
                  "Северный район · грипп\nГод;Значение\n1999;10\n2000;12\n",
                  "Северный район · грипп"},
        TitleCase{"title_cells_joined", "Северный район;грипп\nГод;Значение\n1999;10\n2000;12\n",
                  "Северный район грипп"},
        TitleCase{"header_over_the_year_column_too", "Район;грипп\n1999;10\n2000;12\n", "грипп"},
        TitleCase{"value_header", "Год;Заболеваемость гриппом\n1999;10\n2000;12\n",
                  "Заболеваемость гриппом"},
        TitleCase{"header_of_a_single_column", "Корь\n10\n12\n13\n", "Корь"},
        TitleCase{"header_of_the_column_taken", "Год;Грипп;Корь\n1999;10;5\n2000;12;6\n", "Грипп"},
        TitleCase{"no_title_no_header", "1999;10\n2000;12\n", ""},
        TitleCase{"a_line_of_figures_left_out", "2001;10\n2002;11\n2003,12\n2004,13\n", ""}),
    [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

// The user's choice of another column brings its header as the name; a title line stays.
TEST(SeriesTitleChoiceTest, TheNameFollowsTheColumnChosenUnlessATitleLineGaveIt) {
    SeriesTable table = SeriesFromText("Год;Грипп;Корь\n1999;10;5\n2000;12;6\n");
    // Fatal, because TakeColumn below is given index 1 and needs a second column to exist.
    ASSERT_EQ(table.columns.size(), 2u);
    // The index counts from 0 over the value columns, without the years: 0 is "Грипп", which the
    // reader took by itself, and 1 is "Корь". The table is changed in place.
    TakeColumn(table, 1);
    EXPECT_EQ(table.title, "Корь");
    // The same table under a title line. The title must survive the same change of column, so the
    // table has to remember whether its name came from a line or from a header.
    SeriesTable titled = SeriesFromText("Северный район\nГод;Грипп;Корь\n1999;10;5\n2000;12;6\n");
    ASSERT_EQ(titled.columns.size(), 2u);
    TakeColumn(titled, 1);
    EXPECT_EQ(titled.title, "Северный район");
}

} // namespace
