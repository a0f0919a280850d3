/*
 * Reads a whole series file into memory in 64 KiB pieces. The file's kind is checked by name
 * before the open and again on the open descriptor, while the size is checked by name and then
 * against the bytes that really arrive. FailOpen words each refusal as one EInputError with the
 * path and a Russian reason.
 */
#include "exchange/BoundedFile.h"

#include "exchange/ExchangeErrors.h"
#include "exchange/SeriesTable.h"
#include "exchange/SystemFiles.h"

#include <cerrno>

namespace trevian::exchange {

namespace {

[[noreturn]] void FailOpen(const std::string& path, const std::string& reason) {
    throw EInputError("Не удалось открыть файл «" + path + "»: " + reason);
}

std::string Reason(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "такого файла нет";
    case EACCES:
    case EPERM:
        return "нет прав на чтение";
    case EISDIR:
        return "это папка, а не файл";
    case ELOOP:
        return "символические ссылки идут по кругу";
    case EIO:
        return "ошибка чтения с диска";
    case EMFILE:
    case ENFILE:
        return "открыто слишком много файлов";
    default:
        return "система не даёт его прочесть (ошибка " + std::to_string(error) + ")";
    }
}

// Returns only for a regular file; a kind not named here is reported as a device.
void RequireRegular(const std::string& path, files::Kind kind) {
    if (kind == files::Kind::Regular) {
        return;
    }
    if (kind == files::Kind::Folder) {
        FailOpen(path, "это папка, а не файл");
    }
    if (kind == files::Kind::Pipe) {
        FailOpen(path, "это именованный канал, а не файл");
    }
    if (kind == files::Kind::Socket) {
        FailOpen(path, "это сокет, а не файл");
    }
    FailOpen(path, "это устройство, а не файл");
}

[[noreturn]] void TooLarge(const std::string& path) {
    FailOpen(path, "он больше " + SeriesInputLimitText() + ", для ряда по годам это слишком много");
}

// Owns the descriptor once the open has succeeded, so the return and each throw in the reading
// loop close it. Not copyable, since two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { files::Close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string ReadSeriesBytes(const std::string& path, const std::atomic<bool>* stop) {
    const std::filesystem::path name = files::PathFromUtf8(path);
    files::Status info;
    if (!files::StatusOf(name, info)) {
        FailOpen(path, Reason(errno));
    }
    RequireRegular(path, info.kind);
    if (info.size > kMaxSeriesInputBytes) {
        TooLarge(path);
    }
    // Opened without waiting, so that a pipe put in the file's place since is refused at once.
    const int fd = files::OpenForReading(name, true);
    if (fd < 0) {
        FailOpen(path, Reason(errno));
    }
    const Descriptor file(fd);
    if (!files::StatusOfOpen(fd, info)) {
        FailOpen(path, Reason(errno));
    }
    RequireRegular(path, info.kind);
    // Read to one byte past the bound, so that a file that grew since is caught too.
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        // Polled before each read, so a stop waits for one read at most. Relaxed order is enough:
        // the flag guards no other data here.
        if (stop && stop->load(std::memory_order_relaxed)) {
            throw EAbort();
        }
        const ssize_t n = files::Read(fd, buffer, sizeof buffer);
        // An interrupted read delivered nothing, so repeating it loses no bytes.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            FailOpen(path, Reason(errno));
        }
        if (n == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // A file of exactly the limit passes; a refused one has overrun it by one buffer at most.
        if (bytes.size() > kMaxSeriesInputBytes) {
            TooLarge(path);
        }
    }
}

} // namespace trevian::exchange
