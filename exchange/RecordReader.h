#pragma once

#include "exchange/Dialect.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trevian::exchange {

struct ReaderLimits {
    std::size_t maxRecordBytes = 1 << 20;
    std::size_t maxFields = 10000;
};

struct Field {
    // Into the reader's text, or, for a quoted field with doubled quotes, into the reader's own
    // buffer; valid until the next record is read.
    std::string_view text;
    // The line the field starts on.
    std::uint64_t line;
    // Where the field starts in the reader's text (its opening quote, if quoted), and where its
    // line starts there: its column is counted only when it is asked for.
    const char* start;
    const char* lineStart;

    // The column in the line, from 1, in characters (as an editor shows it, whatever encoding
    // the file was in).
    std::uint32_t Column() const;
};

// Reads records one after another from UTF-8 text without copying it. Line breaks are "\n",
// "\r\n" and a lone "\r"; a break inside a quoted field belongs to the field. A record longer than
// maxRecordBytes or with more than maxFields fields, a quote left open and text after a closing
// quote throw EInputError naming the line.
class RecordReader {
public:
    RecordReader(std::string_view text, const Dialect& dialect, std::uint64_t firstLine = 1,
                 ReaderLimits limits = {});

    // Reads the next record; false at the end of the text. An empty line is a record of one
    // empty field; the text after the last line break is a record only when it is not empty.
    bool Next();

    std::span<const Field> Fields() const { return fields_; }
    // The line the record starts on.
    std::uint64_t Line() const { return recordLine_; }
    // A record of one empty field: an empty line.
    bool Blank() const { return fields_.size() == 1 && fields_[0].text.empty(); }
    // Where the next record starts in the text, and its line; and a move to a record's start
    // that a caller found itself, for one that reads the plain records on its own.
    std::size_t Offset() const { return pos_; }
    std::uint64_t NextLine() const { return line_; }
    void Seek(std::size_t offset, std::uint64_t line) {
        pos_ = lineStart_ = offset;
        line_ = line;
    }

private:
    void ReadQuoted(std::size_t fieldStart);
    std::uint32_t ColumnAt(std::size_t offset) const;
    Field FieldAt(std::string_view text, std::uint64_t line, std::size_t start) const {
        return {text, line, text_.data() + start, text_.data() + lineStart_};
    }
    // column 0: the message names the line alone.
    [[noreturn]] void Fail(const std::string& what, std::uint64_t line,
                           std::uint64_t column = 0) const;

    std::string_view text_;
    Dialect dialect_;
    ReaderLimits limits_;
    bool stops_[256] = {};
    std::size_t pos_ = 0;
    std::size_t recordStart_ = 0;
    std::size_t lineStart_ = 0;
    std::uint64_t line_;
    std::uint64_t recordLine_ = 0;
    std::vector<Field> fields_;
    std::string scratch_;
    // Fields whose text is in scratch_, by index, with their offsets there; pointed at scratch_
    // once the record is complete, since scratch_ may move while it grows.
    std::vector<std::pair<std::size_t, std::size_t>> unescaped_;
};

} // namespace trevian::exchange
