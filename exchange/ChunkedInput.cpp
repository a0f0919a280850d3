#include "exchange/ChunkedInput.h"

#include "exchange/SeriesTable.h"

#include "exchange/Encoding.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/PositionalWrite.h"
#include "exchange/SystemFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace trevian::exchange {

namespace {

constexpr std::size_t kReadBytes = 1 << 20;
// A workbook is read whole before its sheet is: the bound of the data window's files.
constexpr std::size_t kMaxWorkbookBytes = kMaxSeriesInputBytes;

bool IsZipWorkbook(std::string_view bytes) {
    return bytes.starts_with("PK\x03\x04");
}

std::string SourceName(const std::string& path) {
    return path == "-" ? std::string("стандартный ввод") : "файл «" + path + "»";
}

// The '\n' bytes, sixteen at a time: each lane of a byte vector counts its matches, up to 255
// blocks before the lanes are summed.
std::uint64_t CountNewlines(std::string_view text) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    constexpr std::size_t kLanes = sizeof(Bytes);
    const char* p = text.data();
    std::size_t left = text.size();
    std::uint64_t count = 0;
    while (left >= kLanes) {
        Bytes lanes = {};
        const std::size_t blocks = std::min<std::size_t>(left / kLanes, 255);
        for (std::size_t k = 0; k < blocks; ++k, p += kLanes) {
            Bytes word;
            std::memcpy(&word, p, kLanes);
            // A match is all ones, minus one in the lane.
            lanes -= reinterpret_cast<Bytes>(word == '\n');
        }
        left -= blocks * kLanes;
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            count += lanes[lane];
        }
    }
    for (; left > 0; --left, ++p) {
        count += *p == '\n';
    }
    return count;
}

std::uint64_t CountLines(std::string_view text) {
    if (std::memchr(text.data(), '\r', text.size()) == nullptr) {
        return CountNewlines(text);
    }
    std::uint64_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++lines;
        }
    }
    return lines;
}

EInputError RecordNotEnded(std::uint64_t line) {
    return EInputError("Строка " + std::to_string(line) +
                           ": запись длиннее допустимого, конец записи не найден",
                       line);
}

bool HasHighBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// With quoting: the first record boundary at or past `from`, or, when the text ends before one,
// the last boundary before it (0 for none). A line break inside a quoted field is not a boundary.
std::size_t QuotedRecordEnd(std::string_view text, const Dialect& dialect, std::size_t from) {
    const char* const base = text.data();
    const std::size_t size = text.size();
    bool stops[256] = {};
    stops[static_cast<unsigned char>('"')] = true;
    stops[static_cast<unsigned char>('\n')] = true;
    stops[static_cast<unsigned char>('\r')] = true;
    if (dialect.delimiter != '\0') {
        stops[static_cast<unsigned char>(dialect.delimiter)] = true;
    }
    std::size_t last = 0;
    bool fieldStart = true;
    std::size_t i = 0;
    while (i < size) {
        const char c = base[i];
        if (!stops[static_cast<unsigned char>(c)]) {
            fieldStart = false;
            ++i;
            continue;
        }
        if (c == '"') {
            if (!fieldStart) {
                ++i;
                continue;
            }
            // A quoted field: to the quote that is not doubled.
            std::size_t j = i + 1;
            for (;;) {
                const void* found = std::memchr(base + j, '"', size - j);
                if (!found) {
                    return last;
                }
                j = static_cast<std::size_t>(static_cast<const char*>(found) - base);
                if (j + 1 >= size) {
                    return last;
                }
                if (base[j + 1] == '"') {
                    j += 2;
                    continue;
                }
                break;
            }
            i = j + 1;
            fieldStart = false;
            continue;
        }
        if (c == '\n') {
            last = i + 1;
        } else if (c == '\r') {
            if (i + 1 >= size) {
                break;
            }
            if (base[i + 1] != '\n') {
                last = i + 1;
            }
        }
        if (last >= from) {
            return last;
        }
        fieldStart = true;
        ++i;
    }
    return last;
}

bool Quotes(std::string_view text, const Dialect& dialect) {
    return dialect.quoting && std::memchr(text.data(), '"', text.size()) != nullptr;
}

// The offset of the first byte outside ASCII, or npos: eight bytes at a time.
std::size_t FirstHighByte(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080u) != 0) {
            break;
        }
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace

std::size_t LastRecordEnd(std::string_view text, const Dialect& dialect, bool atEnd) {
    if (atEnd) {
        return text.size();
    }
    if (!Quotes(text, dialect)) {
        // A '\r' as the last byte may be the first half of "\r\n": not a boundary yet.
        const std::size_t size = text.size();
        std::size_t end = text.find_last_of("\n\r");
        while (end != std::string_view::npos && text[end] == '\r' && end + 1 == size) {
            end = end == 0 ? std::string_view::npos : text.find_last_of("\n\r", end - 1);
        }
        return end == std::string_view::npos ? 0 : end + 1;
    }
    return QuotedRecordEnd(text, dialect, std::string_view::npos);
}

std::size_t RecordEndFrom(std::string_view text, const Dialect& dialect, std::size_t from,
                          bool atEnd) {
    std::size_t end = 0;
    if (Quotes(text, dialect)) {
        end = QuotedRecordEnd(text, dialect, from);
    } else {
        // A boundary at `from` follows a line break just before it.
        std::size_t i = from == 0 ? 0 : from - 1;
        while ((i = text.find_first_of("\n\r", i)) != std::string_view::npos) {
            if (text[i] == '\n') {
                end = i + 1;
            } else if (i + 1 < text.size()) {
                end = text[i + 1] == '\n' ? i + 2 : i + 1;
            }
            // A '\r' as the last byte may be the first half of "\r\n": not a boundary yet.
            break;
        }
    }
    if (end != 0 && end >= from) {
        return end;
    }
    return atEnd ? text.size() : 0;
}

ChunkedInput::ChunkedInput(const std::string& path, ChunkOptions options)
    : path_(path), options_(options) {
    if (path == "-") {
        fd_ = files::kStandardInput;
    } else {
        fd_ = files::OpenForReading(files::PathFromUtf8(path));
        if (fd_ < 0) {
            FailRead(errno);
        }
        ownsFd_ = true;
    }
    // A constructor that throws has no destructor run: the file is closed here, or it would stay
    // open (and, on Windows, could not be removed or replaced until the program ends).
    try {
        // Enough for the dialect to be judged, whatever the block size.
        const std::size_t head = std::max(options_.blockBytes, kDialectSampleBytes);
        while (buffer_.size() < head && Fill(std::min(kReadBytes, head - buffer_.size()))) {
        }
        if (IsZipWorkbook(buffer_) && options_.workbook) {
            // A sheet is read whole, as the data window reads it, within the same bound.
            while (buffer_.size() <= kMaxWorkbookBytes && Fill(kReadBytes)) {
            }
            if (buffer_.size() > kMaxWorkbookBytes) {
                throw EInputError("Не удалось прочитать " + SourceName(path_) + ": книга больше " +
                                  SeriesInputLimitText() + ", для таблицы рядов это слишком много");
            }
            try {
                buffer_ = options_.workbook(buffer_);
            } catch (const EInputError& error) {
                throw EInputError("Не удалось прочитать " + SourceName(path_) + ": " +
                                  error.Message());
            }
            eof_ = true;
            sheet_ = true;
            encoding_ = Encoding::Utf8;
        }
        if (const std::string_view workbook = WorkbookKind(buffer_); !workbook.empty()) {
            throw EInputError(
                "Не удалось прочитать " + SourceName(path_) + ": это " + std::string(workbook) +
                (options_.workbook
                     ? ", а читаются таблицы CSV и TSV и книги XLSX и ODS: сохраните "
                       "книгу как XLSX, ODS или CSV"
                     : ", а читаются только таблицы CSV и TSV: сохраните лист как CSV"));
        }
        if (const std::optional<Utf16Form> utf16 = DetectUtf16(buffer_)) {
            // From here on the blocks, their boundaries and their lines are those of the UTF-8.
            utf16_ = std::make_unique<Utf16Decoder>(utf16->littleEndian);
            raw_ = std::move(buffer_);
            buffer_.clear();
            utf16_->Append(std::string_view(raw_).substr(utf16->markLength), buffer_, eof_);
            raw_.clear();
            encoding_ = Encoding::Utf8;
        } else if (const std::size_t bom = Utf8BomLength(buffer_)) {
            buffer_.erase(0, bom);
            encoding_ = Encoding::Utf8;
        }
        // DetectDialect drops the partial last line of a sample it is given in part.
        std::string_view sample = buffer_;
        if (sample.size() > kDialectSampleBytes) {
            const std::string_view head = sample.substr(0, kDialectSampleBytes);
            if (std::count(head.begin(), head.end(), '\n') < 2) {
                // Lines longer than the sample: it takes the first two whole, read on for them.
                const auto secondBreak = [this] {
                    const std::size_t first = buffer_.find('\n');
                    return first == std::string::npos ? first : buffer_.find('\n', first + 1);
                };
                while (secondBreak() == std::string::npos &&
                       buffer_.size() < kLongLinesSampleBytes && Fill(kReadBytes)) {
                }
                const std::size_t second = secondBreak();
                sample = buffer_;
                if (second != std::string::npos) {
                    sample = sample.substr(0, second + 1);
                }
            } else {
                sample = sample.substr(0, head.find_last_of('\n') + 1);
            }
        }
        RequireText(sample);
        if (encoding_ == Encoding::Utf8 || ReadsAsUtf8(sample)) {
            dialect_ = DetectDialect(sample);
        } else {
            std::string decoded;
            AppendCp1251AsUtf8(sample, decoded);
            dialect_ = DetectDialect(decoded);
        }
    } catch (...) {
        if (ownsFd_) {
            files::Close(fd_);
        }
        throw;
    }
}

ChunkedInput::~ChunkedInput() {
    if (ownsFd_) {
        files::Close(fd_);
    }
}

void ChunkedInput::FailRead(int error) const {
    std::string reason;
    switch (error) {
    case ENOENT:
        reason = "такого файла нет";
        break;
    case EACCES:
    case EPERM:
        reason = "нет прав на чтение";
        break;
    case EISDIR:
        reason = "это папка, а не файл";
        break;
    default:
        reason = std::strerror(error);
    }
    throw EInputError("Не удалось прочитать " + SourceName(path_) + ": " + reason);
}

bool ChunkedInput::AppendRead(std::string& target, std::size_t want,
                              std::optional<std::uint64_t> offset) const {
    const std::size_t start = target.size();
    target.resize(start + want);
    std::size_t got = 0;
    bool end = false;
    while (got < want) {
        char* const into = target.data() + start + got;
        const ssize_t n = offset ? files::ReadAt(fd_, into, want - got, *offset + got)
                                 : files::Read(fd_, into, want - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            target.resize(start + got);
            FailRead(error);
        }
        if (n == 0) {
            end = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    target.resize(start + got);
    return end;
}

bool ChunkedInput::Fill(std::size_t want) {
    if (eof_) {
        return false;
    }
    std::string& target = utf16_ ? raw_ : buffer_;
    const std::size_t before = target.size();
    eof_ = AppendRead(target, want, std::nullopt);
    fileRead_ += target.size() - before;
    if (utf16_) {
        utf16_->Append(raw_, buffer_, eof_);
        raw_.clear();
    }
    return !eof_;
}

void DecodeChunk(Chunk& chunk) {
    if (!chunk.undecoded) {
        return;
    }
    if (chunk.cp1251) {
        RequireText(chunk.text, chunk.firstLine);
        std::string decoded;
        decoded.reserve(chunk.text.size() + chunk.text.size() / 2);
        AppendCp1251AsUtf8(chunk.text, decoded, chunk.firstLine);
        chunk.text.swap(decoded);
    } else {
        RequireUtf8Text(chunk.text, chunk.firstLine);
    }
    chunk.undecoded = false;
}

void ChunkedInput::Decode(std::string_view raw, Chunk& chunk) {
    if (options_.decodeLater) {
        // Only the choice of encoding is made here, since it depends on the blocks before; Next
        // hands the bytes over itself.
        if (encoding_ == Encoding::Unknown && HasHighBytes(raw)) {
            encoding_ = ReadsAsUtf8(raw) ? Encoding::Utf8 : Encoding::Cp1251;
        }
        chunk.undecoded = true;
        chunk.cp1251 = encoding_ == Encoding::Cp1251;
        return;
    }
    RequireText(raw, chunk.firstLine);
    if (encoding_ == Encoding::Unknown && HasHighBytes(raw)) {
        encoding_ = ReadsAsUtf8(raw) ? Encoding::Utf8 : Encoding::Cp1251;
    }
    chunk.text.clear();
    if (encoding_ == Encoding::Cp1251) {
        AppendCp1251AsUtf8(raw, chunk.text, chunk.firstLine);
        return;
    }
    if (encoding_ == Encoding::Utf8) {
        RequireUtf8(raw, chunk.firstLine);
    }
    chunk.text.assign(raw);
}

bool ChunkedInput::Next(Chunk& chunk) {
    for (;;) {
        while (buffer_.size() < options_.blockBytes &&
               Fill(std::min(kReadBytes, options_.blockBytes - buffer_.size()))) {
        }
        if (buffer_.empty()) {
            return false;
        }
        // The block ends at the last boundary within its size; a longer record takes more.
        const std::string_view buffered = buffer_;
        const std::string_view block = buffered.substr(0, options_.blockBytes);
        std::size_t end = LastRecordEnd(block, dialect_, eof_ && block.size() == buffered.size());
        if (end == 0 && block.size() < buffered.size()) {
            end = LastRecordEnd(buffered, dialect_, eof_);
        }
        if (end > 0) {
            chunk.firstLine = nextLine_;
            nextLine_ += CountLines(std::string_view(buffer_.data(), end));
            if (options_.decodeLater) {
                // The block keeps the bytes as read, so only the part after its end is copied.
                Decode(std::string_view(buffer_.data(), end), chunk);
                chunk.text.swap(buffer_);
                buffer_.reserve(options_.blockBytes);
                buffer_.assign(chunk.text, end);
                chunk.text.resize(end);
                return true;
            }
            Decode(std::string_view(buffer_.data(), end), chunk);
            buffer_.erase(0, end);
            return true;
        }
        if (buffer_.size() > options_.limits.maxRecordBytes) {
            throw RecordNotEnded(nextLine_);
        }
        // A record longer than the block: read on, a block at a time, until it ends or passes the
        // bound.
        Fill(ReadOnBytes());
    }
}

std::optional<RangeStart> ChunkedInput::Rest() {
    files::Status status;
    if (!options_.decodeLater || utf16_ || sheet_ || eof_ || !ownsFd_ ||
        !files::StatusOfOpen(fd_, status) || status.kind != files::Kind::Regular) {
        return std::nullopt;
    }
    restEnd_ = status.size;
    // The buffer holds the last bytes read, from the end of the blocks given.
    const RangeStart rest{fileRead_ - buffer_.size(), nextLine_, encoding_};
    buffer_ = {};
    return rest;
}

std::size_t ChunkedInput::ReadOnBytes() const {
    return std::min(kReadBytes, std::max<std::size_t>(options_.blockBytes, 64 << 10));
}

std::size_t ChunkedInput::RecordBound() const {
    std::size_t bound = options_.blockBytes;
    while (bound <= options_.limits.maxRecordBytes) {
        bound += ReadOnBytes();
    }
    return bound;
}

bool ChunkedInput::ReadMore(RangeBytes& range, std::size_t want) const {
    range.eof = AppendRead(range.bytes, want, range.begin + range.bytes.size());
    return !range.eof;
}

namespace {

// How far past a range's end its last record is looked for before the range is read; a longer
// record is followed in TakeRange.
constexpr std::size_t kNearEnd = 64 << 10;

} // namespace

void ChunkedInput::ReadRange(std::uint64_t begin, std::uint64_t end, bool last,
                             RangeBytes& range) const {
    range.bytes.clear();
    range.begin = begin;
    range.end = end;
    range.eof = false;
    range.afterRecords = nullptr;
    // With the few bytes past the end most last records need, in the same read.
    ReadMore(range, end - begin + 256);
    while (last && ReadMore(range, kReadBytes)) {
    }
    Dialect unquoted = dialect_;
    unquoted.quoting = false;
    const std::size_t e = end - begin;
    range.unquotedEnd = std::string::npos;
    // Most records end within a few hundred bytes: read on a little at a time, then more.
    for (std::size_t more = 256;; more = std::min(2 * more, kNearEnd)) {
        const std::size_t found = RecordEndFrom(range.bytes, unquoted, e, range.eof);
        if (found != 0 || range.eof) {
            range.unquotedEnd = found;
            break;
        }
        if (range.bytes.size() >= e + kNearEnd) {
            break;
        }
        ReadMore(range, more);
    }
    const std::string_view scanned(range.bytes.data(),
                                   std::min(range.unquotedEnd, range.bytes.size()));
    range.quotes = Quotes(scanned, dialect_);
    range.lines = CountLines(scanned);
    range.firstHigh = FirstHighByte(scanned);
}

RangeStart ChunkedInput::TakeRange(RangeBytes& range, const RangeStart& start, Chunk& chunk) const {
    chunk.undecoded = true;
    chunk.firstLine = start.line;
    chunk.cp1251 = start.encoding == Encoding::Cp1251;
    std::string& bytes = range.bytes;
    if (start.offset >= range.end || start.offset - range.begin >= bytes.size()) {
        // Every byte of the range belongs to a record that starts before it.
        chunk.text.clear();
        return start;
    }
    const std::size_t s = static_cast<std::size_t>(start.offset - range.begin);
    const std::size_t e = static_cast<std::size_t>(range.end - range.begin);
    const std::size_t bound = RecordBound();
    const bool near = !range.quotes && range.unquotedEnd != std::string::npos &&
                      range.unquotedEnd < e + kNearEnd && e + kNearEnd <= bound;
    std::size_t blockEnd = 0;
    std::uint64_t lines = 0;
    RangeStart next{0, 0, start.encoding};
    bool refused = false;
    if (near) {
        // No quote: every line break ends a record, and the last one crossing the range's end
        // ends just past it.
        blockEnd = range.unquotedEnd;
        lines = range.lines - CountLines(std::string_view(bytes).substr(0, s));
    } else {
        // From the range's last record start before its end, as Next reads on from a block's
        // end: the record must end within the bytes a block grows to, or it is refused.
        const std::size_t last =
            s + LastRecordEnd(std::string_view(bytes).substr(s, e - s), dialect_, false);
        for (;;) {
            const std::size_t found =
                RecordEndFrom(std::string_view(bytes).substr(s), dialect_, e - s, false);
            if (found != 0 && s + found - last <= bound) {
                blockEnd = s + found;
                break;
            }
            if (bytes.size() - last >= bound) {
                const std::uint64_t line =
                    start.line + CountLines(std::string_view(bytes).substr(s, last - s));
                range.afterRecords = std::make_exception_ptr(RecordNotEnded(line));
                blockEnd = last;
                refused = true;
                break;
            }
            if (range.eof) {
                blockEnd = bytes.size();
                break;
            }
            ReadMore(range, ReadOnBytes());
        }
        lines = CountLines(std::string_view(bytes).substr(s, blockEnd - s));
    }
    const std::string_view block = std::string_view(bytes).substr(s, blockEnd - s);
    if (next.encoding == Encoding::Unknown) {
        // As Next decides it: on the first block that holds a byte outside ASCII.
        const bool high = near && (range.firstHigh == std::string::npos || range.firstHigh >= s)
                              ? range.firstHigh != std::string::npos
                              : FirstHighByte(block) != std::string::npos;
        if (high) {
            next.encoding = ReadsAsUtf8(block) ? Encoding::Utf8 : Encoding::Cp1251;
        }
    }
    chunk.cp1251 = next.encoding == Encoding::Cp1251;
    // After a refused record nothing is read: the ranges after it find their start past them.
    next.offset = refused ? std::numeric_limits<std::uint64_t>::max() : range.begin + blockEnd;
    next.line = start.line + lines;
    chunk.text.swap(bytes);
    chunk.text.resize(blockEnd);
    chunk.text.erase(0, s);
    return next;
}

} // namespace trevian::exchange
