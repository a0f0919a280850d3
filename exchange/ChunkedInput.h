#pragma once

#include "exchange/Dialect.h"
#include "exchange/Encoding.h"
#include "exchange/RecordReader.h"

#include <cstdint>
#include <functional>
#include <memory>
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

private:
    enum class Encoding { Unknown, Utf8, Cp1251 };

    // Reads up to `want` more bytes; false at the end of the input.
    bool Fill(std::size_t want);
    void Decode(std::string_view raw, Chunk& chunk);
    [[noreturn]] void FailRead(int error) const;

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
    Encoding encoding_ = Encoding::Unknown;
    Dialect dialect_;
};

// The offset just past the last complete record of text that starts at a record boundary, or 0
// when it holds none; at the end of the input the text ends a record. Quote-aware: a line break
// inside a quoted field is not a boundary.
std::size_t LastRecordEnd(std::string_view text, const Dialect& dialect, bool atEnd);

} // namespace trevian::exchange
