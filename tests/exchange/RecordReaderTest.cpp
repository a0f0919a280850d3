#include "exchange/ChunkedInput.h"
#include "exchange/Dialect.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/RecordReader.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace trevian::exchange;

namespace {

// A field as "text@line:column", so one string shows a whole record.
using Records = std::vector<std::vector<std::string>>;

// Record by record, so that the records before an error are kept.
void AppendRecords(std::string_view text, const Dialect& dialect, std::uint64_t firstLine,
                   ReaderLimits limits, Records& records) {
    RecordReader reader(text, dialect, firstLine, limits);
    while (reader.Next()) {
        auto& record = records.emplace_back();
        for (const Field& field : reader.Fields()) {
            record.push_back(std::string(field.text) + "@" + std::to_string(field.line) + ":" +
                             std::to_string(field.Column()));
        }
    }
}

Records ReadAll(std::string_view text, const Dialect& dialect, std::uint64_t firstLine = 1,
                ReaderLimits limits = {}) {
    Records records;
    AppendRecords(text, dialect, firstLine, limits, records);
    return records;
}

Dialect WithDelimiter(char delimiter, bool quoting = true) {
    Dialect dialect;
    dialect.delimiter = delimiter;
    dialect.quoting = quoting;
    return dialect;
}

struct ReaderCase {
    const char* name;
    std::string text;
    Dialect dialect;
    Records records;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(RecordReaderTest, SplitsRecordsAndPlacesFields) {
    EXPECT_EQ(ReadAll(GetParam().text, GetParam().dialect), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RecordReaderTest,
    testing::Values(
        ReaderCase{
            "Plain", "a,b\nc,d\n", WithDelimiter(','), {{"a@1:1", "b@1:3"}, {"c@2:1", "d@2:3"}}},
        ReaderCase{"NoFinalBreak", "a;b\nc", WithDelimiter(';'), {{"a@1:1", "b@1:3"}, {"c@2:1"}}},
        ReaderCase{"EmptyFieldsAndLines",
                   "a,,\n\n,b",
                   WithDelimiter(','),
                   {{"a@1:1", "@1:3", "@1:4"}, {"@2:1"}, {"@3:1", "b@3:2"}}},
        ReaderCase{"CrLfAndLoneCr",
                   "a\tb\r\nc\rd",
                   WithDelimiter('\t'),
                   {{"a@1:1", "b@1:3"}, {"c@2:1"}, {"d@3:1"}}},
        ReaderCase{"QuotedWithSeparatorAndDoubledQuotes",
                   "\"a,b\",\"say \"\"hi\"\"\",\"\"\n",
                   WithDelimiter(','),
                   {{"a,b@1:1", "say \"hi\"@1:7", "@1:20"}}},
        ReaderCase{"QuotedLineBreakMovesTheLines",
                   "x,\"one\ntwo\",y\nz\n",
                   WithDelimiter(','),
                   {{"x@1:1", "one\ntwo@1:3", "y@2:6"}, {"z@3:1"}}},
        ReaderCase{"QuoteInsideAFieldIsLiteral",
                   "12\",a\"b\n",
                   WithDelimiter(','),
                   {{"12\"@1:1", "a\"b@1:5"}}},
        ReaderCase{"QuotingOff", "\"a,b\"\n", WithDelimiter(',', false), {{"\"a@1:1", "b\"@1:4"}}},
        ReaderCase{
            "NoDelimiterOneFieldALine", "1,5;2\t3\n", WithDelimiter('\0'), {{"1,5;2\t3@1:1"}}},
        // Columns as an editor counts them, in characters, quoted fields and their lines too.
        ReaderCase{
            "ColumnsInCharacters", "Год,Знач\n", WithDelimiter(','), {{"Год@1:1", "Знач@1:5"}}},
        ReaderCase{"ColumnsInCharactersAfterAQuotedBreak",
                   "Район,\"Север\nЮг\",Год,\"Знач\"\n",
                   WithDelimiter(','),
                   {{"Район@1:1", "Север\nЮг@1:7", "Год@2:5", "Знач@2:9"}}},
        // Fields long enough to be counted a word at a time, with letters of two, three and four
        // bytes.
        ReaderCase{"ColumnsInCharactersPastLongFields",
                   "Заболеваемость гриппом;Северо-Западный округ;2001;12,5\n"
                   "№ участка — «Ёлки» \xF0\x9F\x8C\xB2 длинное название;Ё;x\n",
                   WithDelimiter(';'),
                   {{"Заболеваемость гриппом@1:1", "Северо-Западный округ@1:24", "2001@1:46",
                     "12,5@1:51"},
                    {"№ участка — «Ёлки» \xF0\x9F\x8C\xB2 длинное название@2:1", "Ё@2:39",
                     "x@2:41"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordReader, NumbersLinesFromTheFirstLineGiven) {
    EXPECT_EQ(ReadAll("a\nb\n", WithDelimiter(','), 41), (Records{{"a@41:1"}, {"b@42:1"}}));
}

TEST(RecordReader, EscapedFieldsStayValidAcrossTheRecord) {
    // Many escaped fields in one record: the scratch buffer grows while the record is read.
    std::string text;
    Records expected(1);
    for (int i = 0; i < 200; ++i) {
        text += (i ? "," : "") + std::string("\"q\"\"") + std::to_string(i) + "\"";
    }
    RecordReader reader(text, WithDelimiter(','));
    ASSERT_TRUE(reader.Next());
    ASSERT_EQ(reader.Fields().size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(reader.Fields()[i].text, "q\"" + std::to_string(i));
    }
    EXPECT_FALSE(reader.Next());
}

TEST(RecordReader, RefusesMalformedAndAbsurdRecords) {
    const ReaderLimits small{64, 4};
    const struct {
        std::string text;
        std::string message;
        std::uint64_t line;
    } cases[] = {
        {"a\nb,\"open\nstill", "Строка 2, позиция 3: кавычка не закрыта", 2},
        {"a\n\"x\"y,z", "Строка 2, позиция 4: после закрывающей кавычки должен идти разделитель",
         2},
        {"a\nЮг,\"x\"y", "Строка 2, позиция 7: после закрывающей кавычки должен идти разделитель",
         2},
        {"ok\n" + std::string(65, 'x'), "Строка 2: запись длиннее 64 Б", 2},
        {"ok\n\"" + std::string(70, 'x') + "\"", "Строка 2: запись длиннее 64 Б", 2},
        {"ok\n1,2,3,4,5", "Строка 2: в записи больше 4 полей", 2},
    };
    for (const auto& c : cases) {
        try {
            ReadAll(c.text, WithDelimiter(','), 1, small);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const EInputError& error) {
            EXPECT_EQ(error.Message(), c.message);
            EXPECT_EQ(error.Line(), c.line);
        }
    }
}

struct DialectCase {
    const char* name;
    std::string text;
    char delimiter;
    char decimalMark;
    bool header;
    bool quoting = true;
};

void PrintTo(const DialectCase& c, std::ostream* os) {
    *os << c.name;
}

class DetectDialectTest : public testing::TestWithParam<DialectCase> {};

TEST_P(DetectDialectTest, Detects) {
    const DialectCase& c = GetParam();
    const Dialect dialect = DetectDialect(c.text);
    EXPECT_EQ(dialect.delimiter, c.delimiter);
    EXPECT_EQ(dialect.decimalMark, c.decimalMark);
    EXPECT_EQ(dialect.header, c.header);
    EXPECT_EQ(dialect.quoting, c.quoting);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, DetectDialectTest,
    testing::Values(DialectCase{"LongLayout", "region,disease,year,value\nМосква,грипп,2000,12.5\n",
                                ',', '.', true},
                    DialectCase{"TabWithCommaDecimals", "2000\t12,5\n2001\t3\n", '\t', ',', false},
                    DialectCase{"TabPreferredOverComma", "a,b\tc\n1,5\t2\n", '\t', ',', true},
                    DialectCase{"Semicolon", "Год;Значение\n2000;1,5\n", ';', ',', true},
                    DialectCase{"CommaWithQuotedCommaDecimals", "2000,\"1,5\"\n2001,\"2,5\"\n", ',',
                                ',', false},
                    DialectCase{"OneColumnCommaDecimals", "1,5\n2,5\n3\n", '\0', ',', false},
                    DialectCase{"TwoIntegerColumnsWithYears", "2000,5\n2001,6\n", ',', '.', false},
                    DialectCase{"UnpairedQuotesAreText", "\"a,b\n\"c,d\n", ',', '.', false, false},
                    DialectCase{"RaggedRowsKeepTheDelimiter", "a;b\n1;2\n3;4\n5\n", ';', '.', true},
                    DialectCase{"SingleValue", "42", '\0', '.', false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetectDialect, QuotedFieldCutByTheSampleKeepsQuoting) {
    // Fewer records than the sample counts, so the cut field is reached.
    std::string text = "a,b\n";
    while (text.size() < kDialectSampleBytes - 10) {
        text += std::string(400, 'x') + ",2\n";
    }
    text += "3,\"long\n" + std::string(100, 'x') + "\"\n";
    const Dialect dialect = DetectDialect(text);
    EXPECT_EQ(dialect.delimiter, ',');
    EXPECT_TRUE(dialect.quoting);
}

// Each case both ways: blocks decoded as they are read, and decoded afterwards by DecodeChunk,
// as the threads that parse them do.
class ChunkedInputTest : public testing::TestWithParam<bool> {
protected:
    void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

    // The records of every chunk, each chunk read on its own from its first line.
    Records ReadInChunks(std::size_t blockBytes, std::size_t* chunks = nullptr) {
        ChunkOptions options;
        options.blockBytes = blockBytes;
        options.limits.maxRecordBytes = 256;
        options.decodeLater = GetParam();
        ChunkedInput input(path_.string(), options);
        Records records;
        Chunk chunk;
        std::size_t count = 0;
        while (input.Next(chunk)) {
            EXPECT_EQ(chunk.undecoded, GetParam());
            DecodeChunk(chunk);
            ++count;
            for (auto& record :
                 ReadAll(chunk.text, input.GetDialect(), chunk.firstLine, options.limits)) {
                records.push_back(std::move(record));
            }
        }
        if (chunks) {
            *chunks = count;
        }
        return records;
    }

    // As ReadInChunks, with the rest after the first block in ranges of `rangeBytes`, eight at a
    // time in flight: read the last first (the threads read them in any order), then taken in
    // order, each from where the one before it ends. The records come into `records` up to an
    // error, which is thrown as the reading thread meets it.
    void ReadInRanges(std::size_t blockBytes, std::size_t rangeBytes, Records& records) {
        ChunkOptions options;
        options.blockBytes = blockBytes;
        options.limits.maxRecordBytes = 256;
        options.decodeLater = true;
        ChunkedInput input(path_.string(), options);
        Chunk chunk;
        const auto add = [&] {
            DecodeChunk(chunk);
            AppendRecords(chunk.text, input.GetDialect(), chunk.firstLine, options.limits, records);
        };
        if (!input.Next(chunk)) {
            return;
        }
        add();
        const std::optional<RangeStart> rest = input.Rest();
        ASSERT_TRUE(rest) << "the file is read whole in its first block";
        RangeStart start = *rest;
        std::uint64_t begin = rest->offset;
        for (bool last = false; !last;) {
            std::vector<RangeBytes> ranges;
            while (!last && ranges.size() < 8) {
                RangeBytes& range = ranges.emplace_back();
                range.begin = begin;
                range.end = begin += rangeBytes;
                last = range.end >= input.RestEnd();
            }
            for (std::size_t i = ranges.size(); i-- > 0;) {
                input.ReadRange(ranges[i].begin, ranges[i].end, last && i + 1 == ranges.size(),
                                ranges[i]);
            }
            for (RangeBytes& range : ranges) {
                start = input.TakeRange(range, start, chunk);
                add();
                if (range.afterRecords) {
                    std::rethrow_exception(range.afterRecords);
                }
            }
        }
    }

    trevian::testing::TestFolder folder_{"chunked"};
    const std::filesystem::path path_ = folder_.File("input.csv");
};

TEST_P(ChunkedInputTest, BlocksEndAtRecordBoundaries) {
    std::string text = "region,disease,year,value\n";
    for (int i = 0; i < 300; ++i) {
        text += (i % 7 == 0 ? "\"Край,\n\"\"N\"\"\"" : "Край") + std::string(",грипп,") +
                std::to_string(2000 + i % 30) + "," + std::to_string(i) + (i % 5 ? "\n" : "\r\n");
    }
    Write(text);
    const Records whole = ReadAll(text, DetectDialect(text));
    for (const std::size_t block : {1, 7, 64, 1000, 1 << 20}) {
        std::size_t chunks = 0;
        EXPECT_EQ(ReadInChunks(block, &chunks), whole) << "blocks of " << block;
        if (block == 64) {
            EXPECT_GT(chunks, 100u);
        }
    }
}

TEST_P(ChunkedInputTest, DecodesWindows1251AndDropsTheByteOrderMark) {
    // The first blocks are ASCII; the encoding is decided where the first letter appears.
    std::string cp1251 = "a;b\n";
    for (int i = 0; i < 50; ++i) {
        cp1251 += "1;2\n";
    }
    cp1251 += "\xC3\xEE\xE4;3\n";
    Write(cp1251);
    Records records = ReadInChunks(16);
    ASSERT_EQ(records.size(), 52u);
    EXPECT_EQ(records.back(), (std::vector<std::string>{"Год@52:1", "3@52:5"}));

    Write("\xEF\xBB\xBFГод;Значение\n2000;1\n");
    records = ReadInChunks(1 << 20);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][0], "Год@1:1");
}

// UTF-16 without a byte-order mark, read a few bytes at a time past the first sample, so that
// reads end inside code units and inside surrogate pairs: the records are those of the same text in
// UTF-8.
TEST_P(ChunkedInputTest, ReadsUtf16InBlocksOfAnySize) {
    std::string text = "Район;Год;Заболеваемость\n";
    // Past the sample read at the start, which would otherwise take the whole file at once.
    for (int i = 0; i < 3000; ++i) {
        text += (i % 9 == 0 ? std::string("Край \xF0\x9F\x8C\xB2") : std::string("Край «Ёлки»")) +
                ";" + std::to_string(2000 + i) + ";" + std::to_string(i) + ",5\n";
    }
    std::string utf16;
    for (std::size_t i = 0; i < text.size();) {
        // The few code points of the text, decoded here by hand: one, two, three or four bytes.
        const auto c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length;
        const auto unit = [&](unsigned u) {
            utf16 += static_cast<char>(u & 0xFF);
            utf16 += static_cast<char>(u >> 8);
        };
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    Write(utf16);
    const Records whole = ReadAll(text, DetectDialect(text));
    ASSERT_EQ(whole.size(), 3001u);
    ASSERT_GT(utf16.size(), 2 * kDialectSampleBytes);
    for (const std::size_t block : {1, 7, 64, 1 << 20}) {
        EXPECT_EQ(ReadInChunks(block), whole) << "blocks of " << block;
    }
}

TEST_P(ChunkedInputTest, RefusesWhatCannotBeRead) {
    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        // Too long for the reader of the block, and too long to find the end of in the input.
        {"a;b\n1;2\n" + std::string(300, 'x') + "\n", "Строка 3: запись длиннее 256 Б"},
        {"a;b\n1;2\n" + std::string(3 << 20, 'x') + "\n",
         "Строка 3: запись длиннее допустимого, конец записи не найден"},
        {std::string("a;b\n1;\0\n", 8),
         "Данные не похожи на текст: в строке 2 есть управляющий символ с кодом 0"},
        {"a;b\n" + std::string(40, '1') + "\nГод;1\n" + std::string(40, '2') + "\n\xC3;2\n",
         "Строка 5, столбец 1: байт 0xC3 недопустим в UTF-8, в котором записан остальной текст"},
        // UTF-16 cut in the middle of a code unit.
        {std::string("\xFF\xFE"
                     "a\0;\0b\0\n\0"
                     "1\0;\0"
                     "2",
                     15),
         "Строка 2: текст в UTF-16 повреждён, в нём недопустимая последовательность"},
    };
    for (const auto& c : cases) {
        Write(c.bytes);
        try {
            ReadInChunks(32);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const EInputError& error) {
            if (!c.message.empty()) {
                EXPECT_EQ(error.Message(), c.message);
            }
        }
    }
    try {
        ChunkedInput input("/nonexistent/file.csv");
        ADD_FAILURE() << "opened a missing file";
    } catch (const EInputError& error) {
        EXPECT_EQ(error.Message(),
                  "Не удалось прочитать файл «/nonexistent/file.csv»: такого файла нет");
    }
}

// Ranges of any size give the records, lines and columns of reading in order: records across a
// range's end, "\r\n" cut by it, lone "\r", quoted fields holding line breaks and quotes, blank
// lines, and Windows-1251 first met in a late range.
TEST_P(ChunkedInputTest, RangesReadOnAnyThreadGiveTheRecordsOfReadingInOrder) {
    if (!GetParam()) {
        Write("a;b\n" + std::string(100, '1') + ";2\n");
        ChunkOptions options;
        options.blockBytes = 16;
        ChunkedInput input(path_.string(), options);
        Chunk chunk;
        ASSERT_TRUE(input.Next(chunk));
        EXPECT_FALSE(input.Rest()) << "blocks decoded as they are read are read in order";
        return;
    }
    // Past the sample the dialect is judged on, which is read before the first block.
    std::string mixed = "region;disease;year;value\r\n";
    for (int i = 0; mixed.size() < 2 * kDialectSampleBytes; ++i) {
        const std::string key = i % 9 == 0   ? "\"Край;\r\n\"\"N\"\"\n\n\""
                                : i % 4 == 0 ? "\"Край\""
                                             : "Край";
        const char* const end = i % 3 == 0 ? "\r" : i % 3 == 1 ? "\r\n" : "\n";
        mixed += key + ";грипп;" + std::to_string(2000 + i % 30) + ";" + std::to_string(i) + end;
        if (i % 17 == 0) {
            mixed += end;
        }
    }
    std::string cp1251 = "a;b\n";
    while (cp1251.size() < 2 * kDialectSampleBytes) {
        cp1251 += "1;2\n";
    }
    cp1251 += "\xC3\xEE\xE4;3\n4;\xE0\n";
    for (const std::string& text : {mixed, cp1251}) {
        Write(text);
        const Records inOrder = ReadInChunks(64);
        ASSERT_GT(inOrder.size(), 50u);
        for (const std::size_t block : {7, 64}) {
            for (const std::size_t range : {1, 2, 3, 7, 64, 1000}) {
                Records records;
                ReadInRanges(block, range, records);
                EXPECT_EQ(records, inOrder) << "blocks of " << block << ", ranges of " << range;
            }
        }
    }
}

// A record too long to find the end of is refused after the records before it, as in order; one
// that ends, but is longer than the limit, is left to the block's reader.
TEST_P(ChunkedInputTest, RangesRefuseARecordTooLongAsReadingInOrderDoes) {
    if (!GetParam()) {
        return;
    }
    const std::string head = "a;b\n1;2\n3;4\n";
    std::string tail;
    while (tail.size() < 2 * kDialectSampleBytes) {
        tail += "5;6\n";
    }
    for (const std::string& bytes : {head + std::string(300, 'x') + "\n" + tail,
                                     head + std::string(3 << 20, 'x') + "\n" + tail,
                                     head + "\"" + std::string(3 << 20, 'x') + "\n\"\n" + tail}) {
        Write(bytes);
        Records inOrder;
        std::string refusal;
        try {
            ChunkOptions options;
            options.blockBytes = 8;
            options.limits.maxRecordBytes = 256;
            options.decodeLater = true;
            ChunkedInput input(path_.string(), options);
            Chunk chunk;
            while (input.Next(chunk)) {
                DecodeChunk(chunk);
                AppendRecords(chunk.text, input.GetDialect(), chunk.firstLine, options.limits,
                              inOrder);
            }
            ADD_FAILURE() << "accepted in order";
        } catch (const EInputError& error) {
            refusal = error.Message();
        }
        ASSERT_EQ(inOrder.size(), 3u);
        for (const std::size_t range : {1, 5, 64, 4096}) {
            Records records;
            try {
                ReadInRanges(8, range, records);
                ADD_FAILURE() << "accepted in ranges of " << range;
            } catch (const EInputError& error) {
                EXPECT_EQ(error.Message(), refusal) << "ranges of " << range;
            }
            EXPECT_EQ(records, inOrder) << "ranges of " << range;
        }
    }
}

// Only a regular file, read as bytes, is left to the ranges; the rest starts where the blocks
// given end, on the line after theirs.
TEST_P(ChunkedInputTest, RangesTakeOnlyTheRestOfAFileReadAsItsBytes) {
    ChunkOptions options;
    options.blockBytes = 16;
    options.decodeLater = GetParam();
    std::string text = "a;b\n1;2\n" + std::string(40, '3') + ";4\n";
    while (text.size() < 2 * kDialectSampleBytes) {
        text += "5;6\n";
    }
    Write(text);
    {
        ChunkedInput input(path_.string(), options);
        Chunk chunk;
        ASSERT_TRUE(input.Next(chunk));
        const std::optional<RangeStart> rest = input.Rest();
        ASSERT_EQ(rest.has_value(), GetParam());
        if (rest) {
            EXPECT_EQ(rest->offset, 8u);
            EXPECT_EQ(rest->line, 3u);
            EXPECT_EQ(input.RestEnd(), text.size());
        }
    }
    // Read whole in the first block, and UTF-16, whose bytes are not the text's.
    std::string utf16 = "\xFF\xFE";
    for (const char c : text) {
        utf16 += c;
        utf16 += '\0';
    }
    for (const std::string& bytes : {std::string("a;b\n1;2\n"), utf16}) {
        Write(bytes);
        ChunkedInput input(path_.string(), options);
        Chunk chunk;
        ASSERT_TRUE(input.Next(chunk));
        EXPECT_FALSE(input.Rest());
    }
}

INSTANTIATE_TEST_SUITE_P(DecodedWhenRead, ChunkedInputTest, testing::Values(false));
INSTANTIATE_TEST_SUITE_P(DecodedAfterwards, ChunkedInputTest, testing::Values(true));

} // namespace
