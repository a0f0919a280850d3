#include "exchange/Dialect.h"

#include "exchange/ExchangeErrors.h"
#include "exchange/NumberCells.h"
#include "exchange/RecordReader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace trevian::exchange {

namespace {

using Sample = std::vector<std::vector<std::string>>;

struct Candidate {
    std::vector<std::vector<std::string>> records;
    // Quotes that do not pair up as RFC 4180 quotes are read as ordinary characters.
    bool quoting = true;
};

// The records of the sample under one delimiter, blank lines left out, up to the first record
// that does not read; up to the end of a sample that is cut, whose last quoted field may run on.
std::vector<std::vector<std::string>> Records(std::string_view text, char delimiter, bool quoting,
                                              bool& failed) {
    std::vector<std::vector<std::string>> records;
    Dialect dialect;
    dialect.delimiter = delimiter;
    dialect.quoting = quoting;
    // The sample bounds the records, up to a wide table's million columns.
    ReaderLimits limits;
    limits.maxRecordBytes = std::max(limits.maxRecordBytes, text.size());
    limits.maxFields = std::size_t{1} << 20;
    RecordReader reader(text, dialect, 1, limits);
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
        failed = true;
    }
    return records;
}

Candidate Read(std::string_view text, char delimiter, bool cut) {
    Candidate candidate;
    bool failed = false;
    candidate.records = Records(text, delimiter, true, failed);
    if (failed && !cut) {
        candidate.quoting = false;
        candidate.records = Records(text, delimiter, false, failed);
    }
    return candidate;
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

// Every line reads as one number with a decimal comma ("12,5", "1 234,5", "14"): a column of
// such numbers rather than two columns of integers, unless the first of them are years. A first
// line that is not a number may be a header.
bool LooksLikeCommaDecimals(const Sample& records) {
    bool split = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (record.size() > 2 || (record.size() == 2 && CanonicalYear(record[0]))) {
            return false;
        }
        std::string line = record[0];
        if (record.size() == 2) {
            line.append(",").append(record[1]);
        }
        if (!IsNumberCell(line, ',')) {
            // A header line above the numbers.
            if (i == 0) {
                continue;
            }
            return false;
        }
        split = split || record.size() == 2;
    }
    return split;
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
    if (text.size() < utf8.size() && std::count(text.begin(), text.end(), '\n') < 2) {
        // Lines longer than the sample (a wide table of tens of thousands of series): the first
        // two lines whole, the header and a row to judge it by, within a bound.
        const std::string_view longer = utf8.substr(0, kLongLinesSampleBytes);
        const std::size_t first = longer.find('\n');
        const std::size_t second =
            first == std::string_view::npos ? first : longer.find('\n', first + 1);
        if (second != std::string_view::npos) {
            text = longer.substr(0, second + 1);
        }
    }
    const bool cut = text.size() < utf8.size();
    if (cut) {
        // The last line of a cut sample is partial; it would disagree with the others.
        const std::size_t lastBreak = text.find_last_of('\n');
        if (lastBreak != std::string_view::npos) {
            text = text.substr(0, lastBreak + 1);
        }
    }
    const auto splitsAlike = [](const Candidate& c, char delimiter, double over) {
        const Shape shape = ShapeOf(c.records);
        return shape.fields >= 2 && shape.agreement > over &&
               !(delimiter == ',' && LooksLikeCommaDecimals(c.records));
    };
    Dialect dialect;
    dialect.delimiter = '\0';
    std::optional<Candidate> chosen;
    for (const char delimiter : {'\t', ';', ','}) {
        Candidate candidate = Read(text, delimiter, cut);
        if (ShapeOf(candidate.records).agreement == 1.0 && splitsAlike(candidate, delimiter, 0)) {
            dialect.delimiter = delimiter;
            chosen = std::move(candidate);
            break;
        }
    }
    if (!chosen) {
        // Ragged records: the delimiter that splits most of them alike, if any splits most.
        double best = 0.5;
        for (const char delimiter : {'\t', ';', ','}) {
            Candidate candidate = Read(text, delimiter, cut);
            if (splitsAlike(candidate, delimiter, best)) {
                best = ShapeOf(candidate.records).agreement;
                dialect.delimiter = delimiter;
                chosen = std::move(candidate);
            }
        }
    }
    if (!chosen) {
        chosen = Read(text, '\0', cut);
    }
    dialect.quoting = chosen->quoting;
    dialect.decimalMark = DecimalMarkOf(chosen->records);
    dialect.header = FirstRowIsHeader(chosen->records, dialect.decimalMark);
    return dialect;
}

} // namespace trevian::exchange
