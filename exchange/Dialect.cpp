#include "Dialect.h"

#include "ExchangeErrors.h"
#include "NumberCells.h"
#include "RecordReader.h"

#include <algorithm>
#include <map>
#include <vector>

namespace trevian::exchange {

namespace {

using Sample = std::vector<std::vector<std::string>>;

// The records of the sample under one delimiter, blank lines left out, up to the first record
// that does not read.
Sample Records(std::string_view text, char delimiter, bool quoting, bool cut, bool& quotesFailed) {
    Sample records;
    Dialect dialect;
    dialect.delimiter = delimiter;
    dialect.quoting = quoting;
    RecordReader reader(text, dialect);
    try {
        while (records.size() < kDialectSampleRecords && reader.Next()) {
            if (reader.Blank()) {
                continue;
            }
            auto& record = records.emplace_back();
            for (const Field& field : reader.Fields()) {
                record.emplace_back(field.text);
            }
        }
    } catch (const EInputError&) {
        // In a cut sample the failure may be a quoted field that runs on past the cut.
        quotesFailed = !cut;
    }
    return records;
}

struct Shape {
    std::size_t fields = 0;
    double agreement = 0;
};

// The most common number of fields a record, and the share of records that have it.
Shape ShapeOf(const Sample& records) {
    std::map<std::size_t, std::size_t> counts;
    for (const auto& record : records) {
        ++counts[record.size()];
    }
    Shape shape;
    std::size_t best = 0;
    for (const auto& [fields, count] : counts) {
        if (count > best) {
            best = count;
            shape.fields = fields;
        }
    }
    if (!records.empty()) {
        shape.agreement = static_cast<double>(best) / static_cast<double>(records.size());
    }
    return shape;
}

bool AllDigits(std::string_view text) {
    text = TrimCell(text);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "12,5" on every line: a column of numbers with a decimal comma rather than two columns of
// integers, unless the first of them are years.
bool LooksLikeCommaDecimals(const Sample& records) {
    return !records.empty() && std::all_of(records.begin(), records.end(), [](const auto& r) {
        return r.size() == 2 && AllDigits(r[0]) && AllDigits(r[1]) && !CanonicalYear(r[0]);
    });
}

} // namespace

char DecimalMarkOf(const Sample& records) {
    std::size_t dots = 0;
    std::size_t commas = 0;
    for (const auto& record : records) {
        for (const auto& field : record) {
            dots += IsNumberCell(field, '.');
            commas += IsNumberCell(field, ',');
        }
    }
    return commas > dots ? ',' : '.';
}

bool FirstRowIsHeader(const Sample& records, char decimalMark) {
    if (records.size() < 2) {
        return false;
    }
    const auto& first = records[0];
    for (std::size_t column = 0; column < first.size(); ++column) {
        if (TrimCell(first[column]).empty() || IsNumberCell(first[column], decimalMark)) {
            continue;
        }
        std::size_t numbers = 0;
        for (std::size_t row = 1; row < records.size(); ++row) {
            numbers +=
                column < records[row].size() && IsNumberCell(records[row][column], decimalMark);
        }
        if (numbers * 2 >= records.size() - 1 && numbers > 0) {
            return true;
        }
    }
    return false;
}

Dialect DetectDialect(std::string_view utf8) {
    std::string_view text = utf8.substr(0, kDialectSampleBytes);
    if (text.size() < utf8.size()) {
        // The last line of a cut sample is partial; it would disagree with the others.
        const std::size_t lastBreak = text.find_last_of('\n');
        if (lastBreak != std::string_view::npos) {
            text = text.substr(0, lastBreak + 1);
        }
    }
    const bool cut = text.size() < utf8.size();
    Dialect dialect;
    bool quotesFailed = false;
    Sample records = Records(text, '\0', true, cut, quotesFailed);
    dialect.delimiter = '\0';
    for (const char delimiter : {'\t', ';', ','}) {
        bool failed = false;
        Sample candidate = Records(text, delimiter, true, cut, failed);
        const Shape shape = ShapeOf(candidate);
        if (shape.fields < 2 || shape.agreement < 1.0) {
            continue;
        }
        if (delimiter == ',' && LooksLikeCommaDecimals(candidate)) {
            break;
        }
        dialect.delimiter = delimiter;
        records = std::move(candidate);
        quotesFailed = failed;
        break;
    }
    if (dialect.delimiter == '\0') {
        // Ragged records: the delimiter that splits most of them alike, if any splits most.
        double best = 0.5;
        for (const char delimiter : {'\t', ';', ','}) {
            bool failed = false;
            Sample candidate = Records(text, delimiter, true, cut, failed);
            const Shape shape = ShapeOf(candidate);
            if (shape.fields >= 2 && shape.agreement > best &&
                !(delimiter == ',' && LooksLikeCommaDecimals(candidate))) {
                best = shape.agreement;
                dialect.delimiter = delimiter;
                records = std::move(candidate);
                quotesFailed = failed;
            }
        }
    }
    // Quotes that do not pair up as RFC 4180 quotes are ordinary characters.
    dialect.quoting = !quotesFailed;
    if (quotesFailed) {
        bool ignored = false;
        records = Records(text, dialect.delimiter, false, cut, ignored);
    }
    dialect.decimalMark = DecimalMarkOf(records);
    dialect.header = FirstRowIsHeader(records, dialect.decimalMark);
    return dialect;
}

} // namespace trevian::exchange
