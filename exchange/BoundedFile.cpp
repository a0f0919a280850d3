#include "BoundedFile.h"

#include "ExchangeErrors.h"
#include "SeriesTable.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void RequireRegular(const std::string& path, mode_t mode) {
    if (S_ISREG(mode)) {
        return;
    }
    if (S_ISDIR(mode)) {
        FailOpen(path, "это папка, а не файл");
    }
    if (S_ISFIFO(mode)) {
        FailOpen(path, "это именованный канал, а не файл");
    }
    if (S_ISSOCK(mode)) {
        FailOpen(path, "это сокет, а не файл");
    }
    FailOpen(path, "это устройство, а не файл");
}

[[noreturn]] void TooLarge(const std::string& path) {
    FailOpen(path, "он больше " + SeriesInputLimitText() + ", для ряда по годам это слишком много");
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string ReadSeriesBytes(const std::string& path, const std::atomic<bool>* stop) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        FailOpen(path, Reason(errno));
    }
    RequireRegular(path, info.st_mode);
    if (static_cast<std::uint64_t>(info.st_size) > kMaxSeriesInputBytes) {
        TooLarge(path);
    }
    // Opened without waiting, so that a pipe put in the file's place since is refused at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        FailOpen(path, Reason(errno));
    }
    const Descriptor file(fd);
    if (::fstat(fd, &info) != 0) {
        FailOpen(path, Reason(errno));
    }
    RequireRegular(path, info.st_mode);
    // Read to one byte past the bound, so that a file that grew since is caught too.
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            throw EAbort();
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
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
        if (bytes.size() > kMaxSeriesInputBytes) {
            TooLarge(path);
        }
    }
}

} // namespace trevian::exchange
