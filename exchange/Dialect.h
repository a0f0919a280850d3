#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trevian::exchange {

struct Dialect {
    // '\t', ';' or ','; '\0' reads every line as one field.
    char delimiter = ',';
    // RFC 4180: a field that starts with '"' runs to the closing quote, "" standing for one.
    bool quoting = true;
    char decimalMark = '.';
    // The first record names the columns.
    bool header = false;
};

// How much of the text DetectDialect looks at.
inline constexpr std::size_t kDialectSampleBytes = 64 * 1024;
// The sample when its first two lines are longer: up to the end of the second within this.
inline constexpr std::size_t kLongLinesSampleBytes = 8 << 20;
inline constexpr std::size_t kDialectSampleRecords = 200;

// The dialect of UTF-8 text, judged from its first records. The delimiter is the one of tab,
// ';' and ',' that splits every record into the same number of fields (in that order of
// preference), else none. Two integer fields a line under ',' whose first is not a year read as
// one column with a decimal comma ("12,5" is twelve and a half), as a spreadsheet column copied
// in a Russian locale gives. The decimal mark is the one more of the fields read as numbers with.
// The first record is a header when one of its fields is text where the records below hold
// numbers.
Dialect DetectDialect(std::string_view utf8);

// The two judgements of DetectDialect on rows of cell texts, for tables that come from elsewhere
// (a spreadsheet): the mark more cells read as numbers with, and whether the first row is a
// header.
char DecimalMarkOf(const std::vector<std::vector<std::string>>& rows);
bool FirstRowIsHeader(const std::vector<std::vector<std::string>>& rows, char decimalMark);

} // namespace trevian::exchange
