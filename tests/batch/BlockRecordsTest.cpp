/*
 * Reads the same text with exchange::RecordReader and with BlockRecords and requires equal
 * results, so the first serves as the standard for the second. ReadAll drains either one into a
 * Reading: the records up to the end or the first input error, and that error's message. A table
 * of named texts covers chosen edge cases, and a sweep over random texts looks for combinations
 * the table lacks. Both readers must get the same dialect, limits and first line, or the
 * comparison means nothing.
 */
#include "batch/ChunkParser.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "exchange/ExchangeErrors.h"
#include "exchange/RecordReader.h"

// The batch's own split of plain records against the reader it stands in for: every record, its
// fields, their lines and columns, and the error where the reader stops.

namespace trevian::batch {
namespace {

// The defaults describe ordinary quoted, comma-separated text, so a row states only what differs.
// The name becomes part of the test name and may hold only letters, digits and underscores.
struct ReadCase {
    std::string name;
    std::string text;
    char delimiter = ',';
    bool quoting = true;
    exchange::ReaderLimits limits = {};
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

// Owns a copy of the text, so it stays valid after the reader moves on. The defaulted comparison
// covers the position too: the right text at a wrong column is a failure.
struct ReadField {
    std::string text;
    std::uint64_t line;
    std::uint32_t column;
    bool operator==(const ReadField&) const = default;
};

struct ReadRecord {
    std::uint64_t line;
    std::vector<ReadField> fields;
    bool operator==(const ReadRecord&) const = default;
};

void PrintTo(const ReadRecord& record, std::ostream* out) {
    *out << "line " << record.line << ":";
    for (const ReadField& field : record.fields) {
        *out << " [" << field.text << "] " << field.line << ":" << field.column;
    }
}

// The error stays empty when the text was read to its end.
struct Reading {
    std::vector<ReadRecord> records;
    std::string error;
};

// A template because the two readers need share only the shape of Next, Line and Fields, not a
// base class.
template <typename Reader> Reading ReadAll(Reader& reader) {
    Reading reading;
    try {
        while (reader.Next()) {
            ReadRecord record{reader.Line(), {}};
            for (const exchange::Field& field : reader.Fields()) {
                record.fields.push_back({std::string(field.text), field.line, field.Column()});
            }
            reading.records.push_back(std::move(record));
        }
    } catch (const exchange::EInputError& error) {
        // Records read before the error are kept, so both readers must also stop at the same
        // place. Only input errors are caught; another exception fails the test.
        reading.error = error.Message();
    }
    return reading;
}

class BlockRecordsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BlockRecordsTest, ReadsEveryRecordAsTheReaderDoes) {
    const ReadCase& c = GetParam();
    ParseSettings settings;
    settings.dialect.delimiter = c.delimiter;
    settings.dialect.quoting = c.quoting;
    settings.limits = c.limits;
    constexpr std::uint64_t firstLine = 41;
    exchange::RecordReader reader(c.text, settings.dialect, firstLine, c.limits);
    const Reading expected = ReadAll(reader);
    // Both readers work on c.text, which lives in the static table and so outlasts them.
    BlockRecords records(c.text, settings, firstLine);
    const Reading read = ReadAll(records);
    EXPECT_EQ(read.records, expected.records);
    EXPECT_EQ(read.error, expected.error);
}

// The limit rows sit on both sides of the edge. With 8 bytes allowed, "ab,1" has 4 and
// "abcdefghij,2" has 12; with 3 fields allowed, "a,b,c" fills the limit exactly, in 5 bytes of 5,
// and "a,b,c,d" exceeds it. The long rows place quotes and separators past the sixteenth byte: in
// one, 17 letters and a comma come before the quote.
const ReadCase ReadCases[] = {
    {"PlainLines", "Район 1,2001,1.5\nРайон 1,2002,2\n"},
    {"CrLfAndNoFinalBreak", "a,2001,1\r\nb,2002,2\r\nc,2003,3"},
    {"LoneCrBreaks", "a,1\rb,2\r\nc,3\n"},
    {"EmptyLinesAndEmptyFields", "\n,\n,,\na,,b,\n\n"},
    {"QuotedFields", "\"Район, 1\",2001,\"1.5\"\n\"\",\"x\"\n"},
    {"DoubledQuotes", "\"a \"\"b\"\"\",1\n\"\"\"\",2\n"},
    {"QuotedFieldOverLines", "\"a\nb\",1\nc,2\n\"d\r\ne\",3\n"},
    {"QuoteInsideAPlainField", "a\"b,1\nc,\"d\"e\n"},
    {"LongFieldsAcrossSixteenByteSteps",
     "Район Северный, очень длинный;Болезнь;2001;12345.678\n\"Район «Южный»; 2\";x;2002;1\n",
     ';'},
    {"CrInsideAQuotedField", "\"a\rb\",1\nc,2\n"},
    {"QuotedFieldsThenCrLf", "\"a\"\r\n\"b\",\"c\"\r\n"},
    {"QuotedFieldAtTheTextsEnd", "a,1\n\"b\""},
    {"QuoteLeftOpen", "a,1\nb,\"2\n"},
    {"TextAfterClosingQuote", "a,1\n\"b\"c,2\n"},
    {"QuotesAreTextWithoutQuoting", "\"a,b\",1\n", ',', false},
    {"Semicolons", "Район;2001;1,5\n\"Р;2\";2002;2\n", ';'},
    {"Tabs", "a\t2001\t1\nb\t\t\n", '\t'},
    {"NoDelimiter", "a,b\nc\n", '\0'},
    {"RecordTooLong",
     "ab,1\nabcdefghij,2\nc,3\n",
     ',',
     true,
     {.maxRecordBytes = 8, .maxFields = 10}},
    {"QuotedRecordTooLong",
     "\"abcdefghij\",2\n",
     ',',
     true,
     {.maxRecordBytes = 8, .maxFields = 10}},
    {"TooManyFields", "a,b\na,b,c,d\n", ',', true, {.maxRecordBytes = 100, .maxFields = 3}},
    {"FieldsUpToTheLimit", "a,b,c\n", ',', true, {.maxRecordBytes = 5, .maxFields = 3}},
    // Fifteen bytes, then the break's two halves on either side of a sixteen-byte step.
    {"CrLfAcrossASixteenByteStep", "abcdefg,hijklmn\r\nab,c\r\n"},
    {"QuotedFieldAfterTheFirstSixteenBytes", "abcdefghijklmnopq,\"r,s\",t\nu,v\n"},
    {"ShortLastRecordWithABreak", "a,b\n"},
    {"RecordOfManyStepsAndEmptyFields", ",,,,,,,,,,,,,,,,,,,,abcdefghijklmnopqrstuvwxyz,,\n,\n"},
};

INSTANTIATE_TEST_SUITE_P(Records, BlockRecordsTest, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return info.param.name; });

// Texts drawn from letters, separators, quotes and line breaks, cut anywhere: each record, its
// fields and the reader's error as the reader gives them, with and without quoting.
TEST(BlockRecordsSweepTest, RandomTextsReadAsTheReaderReadsThem) {
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(26);
    // The comma is listed twice to be drawn twice as often. "\r" and "\n" also come singly, so a
    // pair may form from separate pieces, and Ж brings a character of two bytes.
    const std::string alphabet[] = {"a", "bc", "Ж", ",", ",", ";", "\"", "\n", "\r", "\r\n", " "};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // From 0 to 47 pieces, so the empty text is drawn as well.
        const std::size_t pieces = random() % 48;
        for (std::size_t i = 0; i < pieces; ++i) {
            text += alphabet[random() % std::size(alphabet)];
        }
        for (const bool quoting : {true, false}) {
            ParseSettings settings;
            // Every third round splits at semicolons and leaves commas as text; the others do the
            // reverse.
            settings.dialect.delimiter = round % 3 == 0 ? ';' : ',';
            settings.dialect.quoting = quoting;
            // Limits of 1 to 40 bytes and 1 to 12 fields are small against texts of up to 94
            // bytes, so many rounds can end in a limit error. They are drawn afresh for each
            // quoting setting.
            settings.limits = {.maxRecordBytes = 1 + random() % 40, .maxFields = 1 + random() % 12};
            exchange::RecordReader reader(text, settings.dialect, 5, settings.limits);
            const Reading expected = ReadAll(reader);
            BlockRecords records(text, settings, 5);
            const Reading read = ReadAll(records);
            // Stops at the first difference and prints the text with its line breaks escaped,
            // ready to become a row of the table above.
            ASSERT_EQ(read.records, expected.records) << testing::PrintToString(text);
            ASSERT_EQ(read.error, expected.error) << testing::PrintToString(text);
        }
    }
}

} // namespace
} // namespace trevian::batch
