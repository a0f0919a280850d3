/*
 * Splits UTF-8 text into records of fields. Next walks one record from pos_: it cuts plain fields
 * at the bytes marked in stops_ and hands a field that opens with a quote to ReadQuoted, which
 * leaves pos_ on a stop byte or at the end of the text. Both keep line_ and lineStart_ up to date,
 * from which fields and errors get their line and column. Fail throws in the middle of a record,
 * so the fields must not be read after it.
 */
#include "exchange/RecordReader.h"

#include "exchange/ExchangeErrors.h"

#include <bit>
#include <cstring>

namespace trevian::exchange {

namespace {

// Only whole multiples get a larger unit: 1048576 gives "1 МиБ", 2048 gives "2 КиБ", and 1536
// stays "1536 Б".
std::string SizeText(std::size_t bytes) {
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) {
        return std::to_string(bytes >> 20) + " МиБ";
    }
    if (bytes >= 1024 && bytes % 1024 == 0) {
        return std::to_string(bytes >> 10) + " КиБ";
    }
    return std::to_string(bytes) + " Б";
}

} // namespace

RecordReader::RecordReader(std::string_view text, const Dialect& dialect, std::uint64_t firstLine,
                           ReaderLimits limits)
    : text_(text), dialect_(dialect), limits_(limits), line_(firstLine) {
    stops_[static_cast<unsigned char>('\n')] = true;
    stops_[static_cast<unsigned char>('\r')] = true;
    // A '\0' delimiter means there is none: a record is then one field, and a zero byte in it is
    // plain content. The quote is not a stop, so one inside an unquoted field is kept as it is.
    if (dialect_.delimiter != '\0') {
        stops_[static_cast<unsigned char>(dialect_.delimiter)] = true;
    }
}

void RecordReader::Fail(const std::string& what, std::uint64_t line, std::uint64_t column) const {
    std::string message = "Строка " + std::to_string(line);
    if (column != 0) {
        message += ", позиция " + std::to_string(column);
    }
    throw EInputError(message + ": " + what, line, column);
}

namespace {

// A character is a byte that does not continue a UTF-8 sequence (10xxxxxx): eight bytes at a
// time, the continuations found by their top two bits.
std::uint32_t CharactersIn(const char* begin, const char* end) {
    constexpr std::uint64_t kTop = 0x8080808080808080ULL;
    std::uint32_t characters = 0;
    for (; end - begin >= 8; begin += 8) {
        std::uint64_t word;
        std::memcpy(&word, begin, 8);
        // A continuation byte has bit 7 set and bit 6 clear. The shift brings bit 6 up to bit 7,
        // and kTop drops what crosses over from the neighbouring byte. In D0 97 only 97 is marked,
        // so the pair counts as one character.
        const std::uint64_t continuations = word & ~(word << 1) & kTop;
        characters += 8 - static_cast<std::uint32_t>(std::popcount(continuations));
    }
    for (; begin < end; ++begin) {
        characters += (static_cast<unsigned char>(*begin) & 0xC0) != 0x80;
    }
    return characters;
}

} // namespace

std::uint32_t Field::Column() const {
    return CharactersIn(lineStart, start) + 1;
}

std::uint32_t RecordReader::ColumnAt(std::size_t offset) const {
    return CharactersIn(text_.data() + lineStart_, text_.data() + offset) + 1;
}

void RecordReader::ReadQuoted(std::size_t fieldStart) {
    // Saved before breaks inside the quotes move line_ and lineStart_, so that the field and the
    // unclosed quote error point at the opening quote.
    const std::uint64_t fieldLine = line_;
    const std::size_t fieldLineStart = lineStart_;
    const char* const base = text_.data();
    const std::size_t size = text_.size();
    std::size_t segment = fieldStart + 1;
    bool escaped = false;
    std::size_t scratchStart = scratch_.size();
    for (;;) {
        const void* found = std::memchr(base + segment, '"', size - segment);
        const std::size_t close =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - base) : size;
        // Line breaks inside the field move the line count on.
        for (const char* p = base + segment;
             (p = static_cast<const char*>(std::memchr(p, '\n', close - (p - base)))) != nullptr;
             ++p) {
            ++line_;
            lineStart_ = static_cast<std::size_t>(p - base) + 1;
        }
        // Checked before the unclosed quote, so an open quote with a long text after it is
        // reported as a record that is too long.
        if (close - recordStart_ > limits_.maxRecordBytes) {
            Fail("запись длиннее " + SizeText(limits_.maxRecordBytes), recordLine_);
        }
        if (!found) {
            pos_ = size;
            Fail("кавычка не закрыта", fieldLine,
                 CharactersIn(base + fieldLineStart, base + fieldStart) + 1);
        }
        if (close + 1 < size && base[close + 1] == '"') {
            if (!escaped) {
                escaped = true;
                scratchStart = scratch_.size();
            }
            // Takes the first quote of the pair and skips the second: for "a""b" this adds a" and
            // the last segment adds b, giving a"b.
            scratch_.append(base + segment, close + 1 - segment);
            segment = close + 2;
            continue;
        }
        if (escaped) {
            scratch_.append(base + segment, close - segment);
            // The size before the push is the index of the new field. Its view carries just the
            // length until Next sets the pointer.
            unescaped_.emplace_back(fields_.size(), scratchStart);
            fields_.push_back({std::string_view(nullptr, scratch_.size() - scratchStart),
                               fieldLine, base + fieldStart, base + fieldLineStart});
        } else {
            fields_.push_back({std::string_view(base + segment, close - segment), fieldLine,
                               base + fieldStart, base + fieldLineStart});
        }
        pos_ = close + 1;
        if (pos_ < size && !stops_[static_cast<unsigned char>(base[pos_])]) {
            Fail("после закрывающей кавычки должен идти разделитель", line_, ColumnAt(pos_));
        }
        return;
    }
}

bool RecordReader::Next() {
    const std::size_t size = text_.size();
    if (pos_ >= size) {
        return false;
    }
    fields_.clear();
    scratch_.clear();
    unescaped_.clear();
    recordLine_ = line_;
    recordStart_ = pos_;
    const char* const base = text_.data();
    const char delimiter = dialect_.delimiter;
    for (;;) {
        const std::size_t fieldStart = pos_;
        // After a delimiter at the very end of the text pos_ equals size, and this round still
        // adds an empty field: "a," has two fields.
        if (dialect_.quoting && pos_ < size && base[pos_] == '"') {
            ReadQuoted(fieldStart);
        } else {
            std::size_t p = pos_;
            while (p < size && !stops_[static_cast<unsigned char>(base[p])]) {
                ++p;
            }
            fields_.push_back(FieldAt(std::string_view(base + fieldStart, p - fieldStart), line_,
                                      fieldStart));
            pos_ = p;
        }
        // The length includes quotes and delimiters but not the line break that ends the record.
        if (pos_ - recordStart_ > limits_.maxRecordBytes) {
            Fail("запись длиннее " + SizeText(limits_.maxRecordBytes), recordLine_);
        }
        if (fields_.size() > limits_.maxFields) {
            Fail("в записи больше " + std::to_string(limits_.maxFields) + " полей", recordLine_);
        }
        if (pos_ >= size) {
            break;
        }
        const char c = base[pos_];
        if (c == delimiter && delimiter != '\0') {
            ++pos_;
            continue;
        }
        // A line break ends the record.
        pos_ += (c == '\r' && pos_ + 1 < size && base[pos_ + 1] == '\n') ? 2 : 1;
        ++line_;
        lineStart_ = pos_;
        break;
    }
    for (const auto& [index, offset] : unescaped_) {
        fields_[index].text =
            std::string_view(scratch_.data() + offset, fields_[index].text.size());
    }
    return true;
}

} // namespace trevian::exchange
