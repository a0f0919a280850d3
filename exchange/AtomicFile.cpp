#include "AtomicFile.h"

#include "ExchangeErrors.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace trevian::exchange {

namespace {

constexpr std::size_t kStreamBuffer = 1 << 20;
// A large file is handed to the disk as it grows, so that the sync at the end does not wait for
// gigabytes at once.
constexpr std::uint64_t kWritebackStep = 64u << 20;

} // namespace

void AtomicFile::Fail(const std::filesystem::path& target, int error) {
    std::string reason;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        reason = "на диске нет места";
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        reason = "нет прав на запись";
        break;
    case ENOENT:
    case ENOTDIR:
        reason = "нет такой папки";
        break;
    case EISDIR:
        reason = "на этом месте папка";
        break;
    default:
        reason = std::strerror(error);
    }
    throw EOutputError("Не удалось записать файл «" + target.string() + "»: " + reason);
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = target_.parent_path();
    // O_EXCL with a fresh name each try; the permissions are those of a new file under the umask.
    for (int attempt = 0;; ++attempt) {
        temporary_ = folder / ("." + target_.filename().string() + ".tmp-" +
                               std::to_string(::getpid()) + "-" + std::to_string(counter++));
        const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            stream_ = ::fdopen(fd, "wb");
            if (!stream_) {
                const int error = errno;
                ::close(fd);
                ::unlink(temporary_.c_str());
                Fail(target_, error);
            }
            std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
            return;
        }
        if (errno != EEXIST || attempt > 100) {
            Fail(target_, errno);
        }
    }
}

AtomicFile::~AtomicFile() {
    if (stream_) {
        std::fclose(stream_);
    }
    if (!committed_) {
        ::unlink(temporary_.c_str());
    }
}

void AtomicFile::Write(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
        Fail(target_, errno);
    }
    written_ += bytes.size();
    if (written_ - writebackStarted_ >= kWritebackStep) {
        if (std::fflush(stream_) != 0) {
            Fail(target_, errno);
        }
        // Only a request to start: a failure to write shows in Commit's sync.
        ::sync_file_range(::fileno(stream_), static_cast<off_t>(writebackStarted_),
                          static_cast<off_t>(written_ - writebackStarted_), SYNC_FILE_RANGE_WRITE);
        writebackStarted_ = written_;
    }
}

void AtomicFile::HandOver() {
    if (stream_) {
        std::FILE* stream = stream_;
        stream_ = nullptr;
        if (std::fclose(stream) != 0) {
            Fail(target_, errno);
        }
    }
}

void AtomicFile::Commit() {
    if (stream_) {
        if (std::fflush(stream_) != 0 || ::fsync(::fileno(stream_)) != 0) {
            Fail(target_, errno);
        }
        std::FILE* stream = stream_;
        stream_ = nullptr;
        if (std::fclose(stream) != 0) {
            Fail(target_, errno);
        }
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Fail(target_, errno);
    }
    committed_ = true;
}

} // namespace trevian::exchange
