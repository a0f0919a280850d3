#pragma once

#include "exchange/Dialect.h"
#include "exchange/Encoding.h"
#include "exchange/RecordReader.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace trevian::exchange {

// A block of whole records in UTF-8, and the line its first record starts on.
struct Chunk {
    std::string text;
    std::uint64_t firstLine = 1;
    // With ChunkOptions::decodeLater: the bytes as read, in Windows-1251 or UTF-8 as `cp1251`
    // says, until DecodeChunk turns them into checked UTF-8.
    bool undecoded = false;
    bool cp1251 = false;
};

struct ChunkOptions {
    // A block ends at the last record boundary past this size (or at the end of the input).
    std::size_t blockBytes = 4 << 20;
    ReaderLimits limits;
    // Next leaves the checks and the conversion of each block to DecodeChunk, so that they can
    // run on the threads that parse the blocks rather than on the one that reads them.
    bool decodeLater = false;
    // Turns the bytes of an XLSX or ODS workbook into the UTF-8 CSV text of its first sheet, one
    // line a sheet row; without it a workbook is refused, naming what it is.
    std::function<std::string(std::string_view bytes)> workbook = {};
};

enum class TextEncoding { Unknown, Utf8, Cp1251 };

// Where the records of a range of the file begin: the offset of the first, its line, and the
// encoding chosen by the ranges before (Unknown while they held only ASCII).
struct RangeStart {
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
    TextEncoding encoding = TextEncoding::Unknown;
};

// The bytes of one range of a file, read with ChunkedInput::ReadRange, and what of them needs no
// knowledge of the ranges before it.
struct RangeBytes {
    std::string bytes;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool eof = false;
    // Past the first line break at or after the range's end, as if nothing were quoted; npos
    // when none was found near it.
    std::size_t unquotedEnd = 0;
    // Of the bytes up to unquotedEnd: whether one is a quote the dialect reads, their lines, and
    // where the first byte outside ASCII is (npos for none).
    bool quotes = false;
    std::uint64_t lines = 0;
    std::size_t firstHigh = 0;
    // Raised once the block's records are read: the record after them is longer than the limit.
    std::exception_ptr afterRecords;
};

// Checks and converts a block that Next left undecoded, as Next would have; does nothing to one
// already decoded. Throws the same EInputError, naming the same line.
void DecodeChunk(Chunk& chunk);

// Reads a file, or standard input for "-", in blocks that end at record boundaries, so a file of
// any size is read in bounded memory (a block and a record) and the blocks can be parsed on
// several threads with RecordReader. The dialect is detected from the start of the input; the
// encoding is UTF-16 (as DetectUtf16 finds it at the start, converted as it is read), UTF-8 (a
// byte-order mark dropped) or Windows-1251, as ReadsAsUtf8 decides on the first block that holds
// a byte outside ASCII. Throws EInputError for input that is not text (a workbook is named as
// one), a byte that is not UTF-8 in UTF-8 text, a record longer than the limit or a file that
// cannot be read.
class ChunkedInput {
public:
    explicit ChunkedInput(const std::string& path, ChunkOptions options = {});
    ~ChunkedInput();
    ChunkedInput(const ChunkedInput&) = delete;
    ChunkedInput& operator=(const ChunkedInput&) = delete;

    const Dialect& GetDialect() const { return dialect_; }
    // Replaces the detected dialect; set it before the first block, since the delimiter and the
    // quoting decide where records end.
    void SetDialect(const Dialect& dialect) { dialect_ = dialect; }

    // Fills the chunk with the next block, reusing its storage; false at the end of the input.
    bool Next(Chunk& chunk);

    // With decodeLater, the rest of a regular file after the blocks Next gave: where it starts,
    // for the threads that parse it to read it themselves in ranges, which then replace Next.
    // Nothing for input that only Next reads (standard input, a pipe, UTF-16, a workbook).
    std::optional<RangeStart> Rest();
    // The file's size when Rest was called; a range that reaches it reads on to the file's end.
    std::uint64_t RestEnd() const { return restEnd_; }
    // The range [begin, end) of the file, read on any thread. `last` reads on to the file's end.
    void ReadRange(std::uint64_t begin, std::uint64_t end, bool last, RangeBytes& range) const;
    // Given where the range's first record starts (the start the range before returned): the
    // records that start in it, as a block that Next would have given, to the end of the last one
    // of them, and where the next range's first record starts. A record longer than the limit is
    // left out, and raised by range.afterRecords once the block's records are read.
    RangeStart TakeRange(RangeBytes& range, const RangeStart& start, Chunk& chunk) const;

private:
    using Encoding = TextEncoding;

    // Reads up to `want` more bytes; false at the end of the input.
    bool Fill(std::size_t want);
    void Decode(std::string_view raw, Chunk& chunk);
    [[noreturn]] void FailRead(int error) const;
    // Appends up to `want` bytes read in order, or at `offset` and on; true when the file ended
    // before them.
    bool AppendRead(std::string& target, std::size_t want,
                    std::optional<std::uint64_t> offset) const;
    // Reads up to `want` more bytes of the range; false at the end of the file.
    bool ReadMore(RangeBytes& range, std::size_t want) const;
    // What Next reads on by while a record is longer than the bytes it holds.
    std::size_t ReadOnBytes() const;
    // The bytes from a record start the input holds before a record not ended within them is
    // refused: the size the block grows to in Next, from blockBytes, before it passes the limit.
    std::size_t RecordBound() const;

    std::string path_;
    ChunkOptions options_;
    int fd_ = -1;
    bool ownsFd_ = false;
    bool eof_ = false;
    std::string buffer_;
    // UTF-16 input: the bytes as read, before the decoder turns them into buffer_'s UTF-8.
    std::unique_ptr<Utf16Decoder> utf16_;
    std::string raw_;
    std::uint64_t nextLine_ = 1;
    // The bytes read from the file (not from a workbook or UTF-16), and whether the input is a
    // workbook's sheet.
    std::uint64_t fileRead_ = 0;
    bool sheet_ = false;
    std::uint64_t restEnd_ = 0;
    Encoding encoding_ = Encoding::Unknown;
    Dialect dialect_;
};

// The offset just past the last complete record of text that starts at a record boundary, or 0
// when it holds none; at the end of the input the text ends a record. Quote-aware: a line break
// inside a quoted field is not a boundary.
std::size_t LastRecordEnd(std::string_view text, const Dialect& dialect, bool atEnd);
// The first record boundary at or past `from` of text that starts at a record boundary, or 0 when
// the text ends before one; at the end of the input the text ends a record.
std::size_t RecordEndFrom(std::string_view text, const Dialect& dialect, std::size_t from,
                          bool atEnd);

} // namespace trevian::exchange
