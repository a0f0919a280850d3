#include "ChunkedInput.h"

#include "Encoding.h"
#include "ExchangeErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trevian::exchange {

namespace {

constexpr std::size_t kReadBytes = 1 << 20;

std::string SourceName(const std::string& path) {
    return path == "-" ? std::string("стандартный ввод") : "файл «" + path + "»";
}

std::uint64_t CountLines(std::string_view text) {
    if (std::memchr(text.data(), '\r', text.size()) == nullptr) {
        return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    }
    std::uint64_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++lines;
        }
    }
    return lines;
}

bool HasHighBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

std::size_t LastRecordEnd(std::string_view text, const Dialect& dialect, bool atEnd) {
    if (atEnd) {
        return text.size();
    }
    const char* const base = text.data();
    const std::size_t size = text.size();
    const bool quotes = dialect.quoting && std::memchr(base, '"', size) != nullptr;
    if (!quotes) {
        // A '\r' as the last byte may be the first half of "\r\n": not a boundary yet.
        std::size_t end = text.find_last_of("\n\r");
        while (end != std::string_view::npos && text[end] == '\r' && end + 1 == size) {
            end = end == 0 ? std::string_view::npos : text.find_last_of("\n\r", end - 1);
        }
        return end == std::string_view::npos ? 0 : end + 1;
    }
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
        fieldStart = true;
        ++i;
    }
    return last;
}

ChunkedInput::ChunkedInput(const std::string& path, ChunkOptions options)
    : path_(path), options_(options) {
    if (path == "-") {
        fd_ = STDIN_FILENO;
    } else {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            FailRead(errno);
        }
        ownsFd_ = true;
    }
    while (buffer_.size() < options_.blockBytes && Fill(kReadBytes)) {
    }
    if (buffer_.starts_with("\xFF\xFE") || buffer_.starts_with("\xFE\xFF")) {
        throw EInputError("Не удалось прочитать " + SourceName(path_) +
                          ": текст в UTF-16, сохраните его в UTF-8");
    }
    if (const std::size_t bom = Utf8BomLength(buffer_)) {
        buffer_.erase(0, bom);
        encoding_ = Encoding::Utf8;
    }
    std::string_view head = std::string_view(buffer_).substr(0, kDialectSampleBytes);
    if (head.size() < buffer_.size()) {
        head = head.substr(0, LastRecordEnd(head, Dialect{}, false));
    }
    RequireText(head);
    if (IsValidUtf8(head)) {
        dialect_ = DetectDialect(head);
    } else {
        std::string decoded;
        AppendCp1251AsUtf8(head, decoded);
        dialect_ = DetectDialect(decoded);
    }
}

ChunkedInput::~ChunkedInput() {
    if (ownsFd_) {
        ::close(fd_);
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

bool ChunkedInput::Fill(std::size_t want) {
    if (eof_) {
        return false;
    }
    const std::size_t start = buffer_.size();
    buffer_.resize(start + want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd_, buffer_.data() + start + got, want - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            buffer_.resize(start + got);
            FailRead(error);
        }
        if (n == 0) {
            eof_ = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    buffer_.resize(start + got);
    return !eof_;
}

void ChunkedInput::Decode(std::string_view raw, Chunk& chunk) {
    RequireText(raw, chunk.firstLine);
    if (encoding_ == Encoding::Unknown && HasHighBytes(raw)) {
        encoding_ = IsValidUtf8(raw) ? Encoding::Utf8 : Encoding::Cp1251;
    }
    chunk.text.clear();
    if (encoding_ == Encoding::Cp1251) {
        AppendCp1251AsUtf8(raw, chunk.text, chunk.firstLine);
        return;
    }
    if (encoding_ == Encoding::Utf8) {
        const std::size_t bad = FirstInvalidUtf8(raw);
        if (bad != std::string_view::npos) {
            const std::uint64_t line = chunk.firstLine + CountLines(raw.substr(0, bad));
            throw EInputError("Строка " + std::to_string(line) +
                                  ": текст не в UTF-8, хотя начало файла в UTF-8",
                              line);
        }
    }
    chunk.text.assign(raw);
}

bool ChunkedInput::Next(Chunk& chunk) {
    for (;;) {
        while (buffer_.size() < options_.blockBytes && Fill(kReadBytes)) {
        }
        if (buffer_.empty()) {
            return false;
        }
        const std::size_t end = LastRecordEnd(buffer_, dialect_, eof_);
        if (end > 0) {
            chunk.firstLine = nextLine_;
            const std::string_view raw(buffer_.data(), end);
            Decode(raw, chunk);
            nextLine_ += CountLines(raw);
            buffer_.erase(0, end);
            return true;
        }
        if (buffer_.size() > options_.limits.maxRecordBytes) {
            throw EInputError("Строка " + std::to_string(nextLine_) +
                                  ": запись длиннее допустимого, конец записи не найден",
                              nextLine_);
        }
        Fill(kReadBytes);
    }
}

} // namespace trevian::exchange
