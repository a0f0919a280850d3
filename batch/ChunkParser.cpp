#include "batch/ChunkParser.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <bit>
#include <cstring>
#include <emmintrin.h>
#include <iterator>

#include "exchange/ColumnNames.h"
#include "errors/Exceptions.h"
#include "analysis/Extended.h"
#include "exchange/NumberCells.h"
#include "analysis/NumberText.h"
#include "exchange/RecordReader.h"
#include "batch/PlainCell.h"

namespace trevian::batch {

namespace {

using exchange::Field;

// TrimCell, without a call for a cell whose first and last bytes cannot belong to a space.
[[gnu::always_inline]] inline std::string_view Trimmed(std::string_view cell) {
    if (!cell.empty()) {
        const auto first = static_cast<unsigned char>(cell.front());
        const auto last = static_cast<unsigned char>(cell.back());
        // A space is ' ' or a tab, or U+00A0, U+2009, U+202F: C2 A0, E2 80 89, E2 80 AF.
        if (first > ' ' && first != 0xC2 && first != 0xE2 && last > ' ' && last != 0xA0 &&
            last != 0x89 && last != 0xAF) {
            return cell;
        }
    }
    return exchange::TrimCell(cell);
}

struct ValueReading {
    float value = 0;
    std::optional<CellFault> problem;
};

// A canonical number ("." as its mark) parsed and stored as the run parses and stores an entry.
// An overflow on store is the run's error, so the text is kept for the run to meet it.
CellFault ValueProblem(std::string text, bool canonical, const Field& field) {
    CellFault problem;
    problem.canonical = canonical;
    problem.line = field.line;
    problem.column = field.Column();
    problem.text = std::move(text);
    return problem;
}

ValueReading ReadCanonical(const std::string& canonical, std::string_view cellText,
                           const Field& field) {
    ValueReading reading;
    try {
        reading.value = StoreSingle(ParseReal(canonical, "."));
        return reading;
    } catch (const EConvertError&) {
        reading.problem = ValueProblem(std::string(cellText), false, field);
    } catch (const Exception&) {
        reading.problem = ValueProblem(canonical, true, field);
    }
    return reading;
}

ValueReading ReadValue(const Field& field, char decimalMark) {
    const std::string_view text = Trimmed(field.text);
    if (const std::optional<float> plain = PlainCellValue(text, decimalMark)) {
        return {.value = *plain, .problem = std::nullopt};
    }
    if (std::optional<std::string> canonical = exchange::CanonicalNumber(text, decimalMark)) {
        return ReadCanonical(*canonical, text, field);
    }
    ValueReading reading;
    reading.problem = ValueProblem(std::string(text), false, field);
    return reading;
}

CellFault RowProblem(const Field& field, std::string message) {
    CellFault problem = ValueProblem(std::string(Trimmed(field.text)), false, field);
    problem.kind = CellFault::Kind::Row;
    problem.message = std::move(message);
    return problem;
}

// Digits alone, as years are written, give ParseInt's value without its grammar: false for any
// other text.
[[gnu::always_inline]] inline bool DigitsYear(std::string_view text, std::int32_t& year) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    std::int32_t digits = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        digits = digits * 10 + (c - '0');
    }
    year = digits;
    return true;
}

// The year as the run reads a typed year; the run's own message when it is not one.
std::optional<CellFault> ReadYear(const Field& field, std::int32_t& year) {
    const std::string_view text = Trimmed(field.text);
    if (DigitsYear(text, year)) {
        return std::nullopt;
    }
    try {
        year = ParseInt(text);
        return std::nullopt;
    } catch (const Exception& error) {
        return RowProblem(field, error.Message());
    }
}

ValueReading ReadRate(const Field& casesField, const Field& populationField,
                      const ParseSettings& settings) {
    const char mark = settings.dialect.decimalMark;
    const std::string_view casesText = Trimmed(casesField.text);
    const std::string_view populationText = Trimmed(populationField.text);
    ValueReading reading;
    const std::optional<double> cases = exchange::CountValue(casesText, mark);
    if (!cases || *cases < 0) {
        reading.problem =
            RowProblem(casesField, "'" + std::string(casesText) + "' — не число случаев");
        return reading;
    }
    const std::optional<double> population = exchange::CountValue(populationText, mark);
    if (!population || !(*population > 0)) {
        reading.problem = RowProblem(populationField, "'" + std::string(populationText) +
                                                          "' — не численность населения");
        return reading;
    }
    if (!std::isfinite(*cases / *population * settings.ratePer)) {
        reading.problem = RowProblem(casesField, "частота на " + RateText(settings.ratePer, 1, 1) +
                                                     " жителей не конечна");
        return reading;
    }
    return ReadCanonical(RateText(*cases, *population, settings.ratePer), casesText, casesField);
}

// Whether n bytes are the same, eight at a time, the last eight or four taken where they end (over
// bytes already compared): keys are a few words long, too short for a call.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, std::size_t n) {
    const auto same = [](const char* x, const char* y, auto word) {
        std::memcpy(&word, x, sizeof word);
        decltype(word) other;
        std::memcpy(&other, y, sizeof other);
        return word == other;
    };
    if (n >= 8) {
        for (; n > 8; a += 8, b += 8, n -= 8) {
            if (!same(a, b, std::uint64_t{})) {
                return false;
            }
        }
        return same(a + n - 8, b + n - 8, std::uint64_t{});
    }
    if (n >= 4) {
        return same(a, b, std::uint32_t{}) && same(a + n - 4, b + n - 4, std::uint32_t{});
    }
    for (; n > 0; ++a, ++b, --n) {
        if (*a != *b) {
            return false;
        }
    }
    return true;
}

// Whether the key columns of the fields, joined, are `key`, without joining them.
bool IsJoinedKey(std::string_view key, std::span<const Field> fields,
                 std::span<const std::size_t> columns) {
    const char* at = key.data();
    const char* const end = at + key.size();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            if (at == end || *at != KeySeparator) {
                return false;
            }
            ++at;
        }
        const std::string_view text = fields[columns[i]].text;
        if (static_cast<std::size_t>(end - at) < text.size() ||
            !SameBytes(at, text.data(), text.size())) {
            return false;
        }
        at += text.size();
    }
    return at == end;
}

bool IsBlankRecord(std::span<const Field> fields) {
    for (const Field& field : fields) {
        if (!Trimmed(field.text).empty()) {
            return false;
        }
    }
    return true;
}

void AddRow(ParsedChunk& out, std::uint32_t key, RowItem row, std::optional<CellFault> problem) {
    if (problem) {
        row.problem = static_cast<std::int32_t>(out.problems.size());
        out.problems.push_back(std::move(*problem));
    }
    row.key = key;
    out.rows.push_back(row);
}

// A line whose year cell is not a year, held until a year below it shows it is not under the
// table.
HeldLine& Hold(ParsedChunk& out, const BlockRecords& reader) {
    HeldLine& line = out.held.emplace_back();
    line.note = "строка " + std::to_string(reader.Line()) + " под таблицей: «" +
                LineExcerpt(reader.Fields()) + "»";
    return line;
}

// The key columns of the fields joined, as the chunk's keys hold them.
void JoinKey(std::span<const Field> fields, std::span<const std::size_t> columns,
             std::string& key) {
    std::size_t size = columns.empty() ? 0 : columns.size() - 1;
    for (const std::size_t column : columns) {
        size += fields[column].text.size();
    }
    // Sized once and copied into, rather than appended to cell by cell.
    key.resize(size);
    char* at = key.data();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            *at++ = KeySeparator;
        }
        const std::string_view text = fields[columns[i]].text;
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
}

void ParseLong(BlockRecords& reader, const ParseSettings& settings, ParsedChunk& out) {
    const Layout& layout = settings.layout;
    std::string key;
    // Rows of one series usually follow each other: the key of the last row is found without a
    // lookup.
    std::uint32_t lastId = 0;
    bool anyKey = false;
    while (reader.Next()) {
        const std::span<const Field> fields = reader.Fields();
        // The usual row, as the general reading below would take it: a year of digits and a
        // plain value, with no line held before it. Rows in year order change series at every
        // row, so a new key is joined here too rather than read again below. A key is kept each
        // time the series changes, not looked up among the block's: the merge finds it, most
        // often as the series after the one before, without a hash (see hashKeys).
        if (!layout.rate && fields.size() >= layout.fieldsNeeded && out.held.empty()) {
            RowItem row;
            if (DigitsYear(Trimmed(fields[layout.yearColumn].text), row.year)) {
                const std::optional<float> plain = PlainCellValue(
                    Trimmed(fields[layout.valueColumn].text), settings.dialect.decimalMark);
                if (plain) {
                    if (!anyKey || !IsJoinedKey(out.keys[lastId], fields, layout.seriesColumns)) {
                        JoinKey(fields, layout.seriesColumns, key);
                        lastId = out.keys.Append(key, settings.hashKeys ? KeyTable::Hash(key) : 0);
                        anyKey = true;
                    }
                    ++out.rowCount;
                    out.anyYear = true;
                    row.key = lastId;
                    row.value = *plain;
                    out.rows.push_back(row);
                    continue;
                }
            }
        }
        if (IsBlankRecord(fields)) {
            continue;
        }
        ++out.rowCount;
        RowItem row;
        std::optional<CellFault> yearProblem;
        if (fields.size() > layout.yearColumn) {
            yearProblem = ReadYear(fields[layout.yearColumn], row.year);
        }
        const bool isYear = fields.size() > layout.yearColumn && !yearProblem;
        if (isYear) {
            if (!out.held.empty()) {
                ReleaseHeld(out.held, out);
                anyKey = false;
            }
            out.anyYear = true;
        }
        if (fields.size() < layout.fieldsNeeded) {
            std::string message = "строка " + std::to_string(reader.Line()) + ": полей " +
                                  std::to_string(fields.size()) + ", а нужно не меньше " +
                                  std::to_string(layout.fieldsNeeded);
            if (isYear) {
                out.skipped.push_back(std::move(message));
            } else {
                Hold(out, reader).skipped = std::move(message);
            }
            continue;
        }
        // The row's key is joined only when it is not the last row's.
        const bool sameKey = anyKey && IsJoinedKey(out.keys[lastId], fields, layout.seriesColumns);
        if (!sameKey) {
            JoinKey(fields, layout.seriesColumns, key);
        }
        ValueReading value;
        bool blank = false;
        if (layout.rate) {
            const Field& cases = fields[layout.casesColumn];
            const Field& population = fields[layout.populationColumn];
            blank = Trimmed(cases.text).empty() && Trimmed(population.text).empty();
            if (!blank) {
                value = ReadRate(cases, population, settings);
            }
        } else {
            const Field& cell = fields[layout.valueColumn];
            blank = Trimmed(cell.text).empty();
            if (!blank) {
                value = ReadValue(cell, settings.dialect.decimalMark);
            }
        }
        if (blank) {
            if (!isYear) {
                Hold(out, reader);
            }
            continue;
        }
        row.value = value.value;
        if (isYear && sameKey && !value.problem) {
            // The usual row: the last row's series, a year and a value.
            row.key = lastId;
            out.rows.push_back(row);
            continue;
        }
        std::optional<CellFault> problem = std::move(yearProblem);
        if (!problem || (value.problem && value.problem->kind == CellFault::Kind::Row)) {
            problem = std::move(value.problem);
        }
        if (!isYear) {
            Hold(out, reader)
                .rows.push_back(HeldRow{.key = sameKey ? std::string(out.keys[lastId]) : key,
                                        .row = row,
                                        .problem = std::move(problem)});
            continue;
        }
        if (!sameKey) {
            lastId = out.keys.Append(key, settings.hashKeys ? KeyTable::Hash(key) : 0);
            anyKey = true;
        }
        AddRow(out, lastId, row, std::move(problem));
    }
}

void ParseWide(BlockRecords& reader, const ParseSettings& settings, ParsedChunk& out) {
    const Layout& layout = settings.layout;
    const std::size_t seriesCount = layout.seriesColumns.size();
    out.wide = true;
    while (reader.Next()) {
        const std::span<const Field> fields = reader.Fields();
        if (IsBlankRecord(fields)) {
            continue;
        }
        ++out.rowCount;
        if (fields.size() <= layout.yearColumn) {
            Hold(out, reader).skipped =
                "строка " + std::to_string(reader.Line()) + ": нет ячейки года";
            continue;
        }
        std::int32_t year = 0;
        std::optional<CellFault> yearProblem = ReadYear(fields[layout.yearColumn], year);
        HeldLine* held = nullptr;
        if (yearProblem) {
            held = &Hold(out, reader);
        } else {
            ReleaseHeld(out.held, out);
            out.anyYear = true;
        }
        for (std::size_t s = 0; s < seriesCount; ++s) {
            const std::size_t column = layout.seriesColumns[s];
            if (column >= fields.size() || Trimmed(fields[column].text).empty()) {
                continue;
            }
            ValueReading value = ReadValue(fields[column], settings.dialect.decimalMark);
            RowItem row{.key = static_cast<std::uint32_t>(s), .year = year, .value = value.value};
            if (held != nullptr) {
                held->rows.push_back(HeldRow{.key = {}, .row = row, .problem = yearProblem});
            } else {
                AddRow(out, static_cast<std::uint32_t>(s), row, std::move(value.problem));
            }
        }
    }
}

} // namespace

BlockRecords::BlockRecords(std::string_view text, const ParseSettings& settings,
                           std::uint64_t firstLine)
    : text_(text), reader_(text, settings.dialect, firstLine, settings.limits),
      limits_(settings.limits), delimiter_(settings.dialect.delimiter),
      quoting_(settings.dialect.quoting), line_(firstLine) {}

bool BlockRecords::Next() {
    if (pos_ >= text_.size()) {
        return false;
    }
    if (Split()) {
        return true;
    }
    reader_.Seek(pos_, line_);
    reader_.Next();
    const std::span<const Field> fields = reader_.Fields();
    fields_.assign(fields.begin(), fields.end());
    used_ = fields_.size();
    recordLine_ = reader_.Line();
    pos_ = reader_.Offset();
    line_ = reader_.NextLine();
    return true;
}

namespace {

const char* Find(const char* from, const char* end, char c) {
    return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
}

// The first separator, line break or quote from p, or end.
inline const char* NextStop(const char* p, const char* end, char separator) {
    // Sixteen bytes at a time: a byte equal to any of the four, found by its bit in a mask.
    const __m128i delimiter = _mm_set1_epi8(separator);
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i quote = _mm_set1_epi8('"');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, delimiter), _mm_cmpeq_epi8(bytes, newline)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, quote)));
        if (const int mask = _mm_movemask_epi8(stops); mask != 0) {
            return p + std::countr_zero(static_cast<unsigned>(mask));
        }
    }
    for (; p < end; ++p) {
        const char c = *p;
        if (c == separator || c == '\n' || c == '\r' || c == '"') {
            return p;
        }
    }
    return end;
}

// The separators, line breaks and quotes among the sixteen bytes, a bit each.
[[gnu::always_inline]] inline unsigned StopMask(__m128i bytes, __m128i delimiter) {
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, delimiter), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))));
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
}

} // namespace

bool BlockRecords::Split() {
    if (delimiter_ == '\0') {
        return false;
    }
    // The record's stops found block by block, each block looked at once whatever its fields.
    const char* const begin = text_.data() + pos_;
    const char* const textEnd = text_.data() + text_.size();
    const __m128i delimiter = _mm_set1_epi8(delimiter_);
    // Kept in locals: a field's store could otherwise be any of the members, read again after it.
    const char separator = delimiter_;
    const std::uint64_t line = line_;
    const std::size_t maxFields = limits_.maxFields;
    const std::size_t maxRecordBytes = limits_.maxRecordBytes;
    exchange::Field* out = fields_.data();
    std::size_t room = fields_.size();
    std::size_t used = 0;
    const char* field = begin;
    for (const char* block = begin; block < textEnd; block += 16) {
        unsigned mask;
        if (textEnd - block >= 16) {
            mask = StopMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), delimiter);
        } else {
            // The text's last bytes, copied so that nothing past its end is read.
            alignas(16) char tail[16] = {};
            const auto left = static_cast<std::size_t>(textEnd - block);
            std::memcpy(tail, block, left);
            mask = StopMask(_mm_load_si128(reinterpret_cast<const __m128i*>(tail)), delimiter) &
                   ((1u << left) - 1);
        }
        for (; mask != 0; mask &= mask - 1) {
            const char* const stop = block + std::countr_zero(mask);
            const char c = *stop;
            if (c == '"') {
                if (quoting_ && stop == field) {
                    // A quoted field: the reader's rules for it are followed field by field.
                    return SplitQuoted();
                }
                // A quote inside a field, or in a file without quoting, is text.
                continue;
            }
            if (used == room) {
                fields_.resize(2 * used + 8);
                out = fields_.data();
                room = fields_.size();
            }
            out[used++] = {std::string_view(field, static_cast<std::size_t>(stop - field)), line,
                           field, begin};
            if (used > maxFields || static_cast<std::size_t>(stop - begin) > maxRecordBytes) {
                return false;
            }
            if (c == separator) {
                field = stop + 1;
                continue;
            }
            // "\n" or "\r\n"; a lone "\r" is the reader's.
            const char* next = stop + 1;
            if (c == '\r') {
                if (next == textEnd || *next != '\n') {
                    return false;
                }
                ++next;
            }
            used_ = used;
            recordLine_ = line;
            line_ = line + 1;
            pos_ = static_cast<std::size_t>(next - text_.data());
            return true;
        }
    }
    // The text's last record, without a line break.
    return false;
}

bool BlockRecords::SplitQuoted() {
    const char* const begin = text_.data() + pos_;
    const char* const textEnd = text_.data() + text_.size();
    used_ = 0;
    // Where the field starts, and where the search for its end goes on.
    const char* field = begin;
    const char* scan = begin;
    for (;;) {
        const char* stop = nullptr;
        if (quoting_ && scan == field && field < textEnd && *field == '"') {
            // Closed on this line and followed by a separator or a line break; a doubled quote,
            // which the reader unescapes, and a field over lines are the reader's.
            const char* const close = Find(field + 1, textEnd, '"');
            if (close == nullptr || close + 1 == textEnd || close[1] == '"' ||
                Find(field + 1, close, '\n') != nullptr ||
                Find(field + 1, close, '\r') != nullptr) {
                return false;
            }
            stop = close + 1;
            if (*stop != delimiter_ && *stop != '\n' && *stop != '\r') {
                return false;
            }
            Add({std::string_view(field + 1, static_cast<std::size_t>(close - field - 1)), line_,
                 field, begin});
        } else {
            stop = NextStop(scan, textEnd, delimiter_);
            if (stop == textEnd) {
                // The text's last record, without a line break.
                return false;
            }
            if (*stop == '"') {
                // A quote inside a field is text.
                scan = stop + 1;
                continue;
            }
            Add({std::string_view(field, static_cast<std::size_t>(stop - field)), line_, field,
                 begin});
        }
        if (used_ > limits_.maxFields ||
            static_cast<std::size_t>(stop - begin) > limits_.maxRecordBytes) {
            return false;
        }
        if (*stop == delimiter_) {
            field = scan = stop + 1;
            continue;
        }
        // "\n" or "\r\n"; a lone "\r" is the reader's.
        const char* next = stop + 1;
        if (*stop == '\r') {
            if (next == textEnd || *next != '\n') {
                return false;
            }
            ++next;
        }
        recordLine_ = line_++;
        pos_ = static_cast<std::size_t>(next - text_.data());
        return true;
    }
}

void ReleaseHeld(std::vector<HeldLine>& held, ParsedChunk& out) {
    for (HeldLine& line : held) {
        if (line.skipped) {
            out.skipped.push_back(std::move(*line.skipped));
        }
        for (HeldRow& item : line.rows) {
            const std::uint32_t key = out.wide ? item.row.key : out.keys.Append(item.key);
            AddRow(out, key, item.row, std::move(item.problem));
        }
    }
    held.clear();
}

void MergeInOrder(SeriesGrouping& store, ParsedChunk& chunk, std::vector<HeldLine>& held) {
    if (chunk.anyYear && !held.empty()) {
        ParsedChunk released;
        released.wide = chunk.wide;
        ReleaseHeld(held, released);
        store.Merge(released);
        chunk.skipped.insert(chunk.skipped.begin(), released.skipped.begin(),
                             released.skipped.end());
    }
    std::move(chunk.held.begin(), chunk.held.end(), std::back_inserter(held));
    chunk.held.clear();
    store.Merge(chunk);
}

std::string LineExcerpt(std::span<const exchange::Field> fields) {
    std::string excerpt;
    for (const exchange::Field& field : fields) {
        const std::string_view text = Trimmed(field.text);
        if (!text.empty()) {
            excerpt += (excerpt.empty() ? "" : " ") + std::string(text);
        }
    }
    // A line of a title, not a page of one: sixty characters at most.
    std::size_t cut = 0;
    for (std::size_t characters = 0; cut < excerpt.size() && characters < 60; ++characters) {
        ++cut;
        while (cut < excerpt.size() && (static_cast<unsigned char>(excerpt[cut]) & 0xC0) == 0x80) {
            ++cut;
        }
    }
    if (cut < excerpt.size()) {
        excerpt = excerpt.substr(0, cut) + "…";
    }
    return excerpt;
}

void ParseChunk(const exchange::Chunk& chunk, const ParseSettings& settings, bool skipFirstRecord,
                ParsedChunk& out) {
    BlockRecords reader(chunk.text, settings, chunk.firstLine);
    if (skipFirstRecord) {
        for (std::size_t i = 0; i < settings.headerRecords && reader.Next(); ++i) {
        }
    }
    if (settings.layout.kind == LayoutKind::Long) {
        ParseLong(reader, settings, out);
    } else {
        ParseWide(reader, settings, out);
    }
}

} // namespace trevian::batch
