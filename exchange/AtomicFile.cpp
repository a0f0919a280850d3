#include "exchange/AtomicFile.h"

#include "exchange/ExchangeErrors.h"
#include "exchange/PositionalWrite.h"
#include "exchange/SystemFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace trevian::exchange {

namespace {

constexpr std::size_t kBuffer = 1 << 20;
// A large file is handed to the disk as it grows, so that the sync at the end does not wait for
// gigabytes at once.
constexpr std::uint64_t kWritebackStep = 64u << 20;

const FileCalls kSystemCalls{files::Write, files::WriteAt, files::Sync, files::Close, files::Replace};
std::atomic<const FileCalls*> calls{&kSystemCalls};

const FileCalls& Calls() {
    return *calls.load(std::memory_order_acquire);
}

// The temporary files still open, for a signal handler that may only make async-signal-safe
// calls: fixed slots, each claimed, filled and then marked live, never freed.
constexpr std::size_t kSlotPath = 4096;
struct TemporarySlot {
    std::atomic<int> state{0}; // 0 free, 1 being filled, 2 live
    std::filesystem::path::value_type path[kSlotPath];
};
constexpr int kSlots = 64;
TemporarySlot slots[kSlots];

int RegisterTemporary(const std::filesystem::path& path) {
    const std::filesystem::path::string_type& name = path.native();
    if (name.size() >= kSlotPath) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (slots[i].state.compare_exchange_strong(expected, 1)) {
            std::copy(name.c_str(), name.c_str() + name.size() + 1, slots[i].path);
            slots[i].state.store(2, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void ForgetTemporary(int& slot) {
    if (slot >= 0) {
        slots[slot].state.store(0, std::memory_order_release);
        slot = -1;
    }
}

void RemoveTemporariesAndReraise(int signal) {
    for (TemporarySlot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == 2) {
            files::Remove(slot.path);
        }
    }
    // The handler was reset on entry and the signal is not blocked: it now ends the process.
    ::raise(signal);
}

// Where a write to the target lands: through every symbolic link, to a file that may not exist
// yet.
std::filesystem::path Destination(const std::filesystem::path& target) {
    std::filesystem::path path = target;
    for (int hops = 0; hops < 40; ++hops) {
        files::Status info;
        if (!files::StatusOf(path, info, false) || info.kind != files::Kind::Link) {
            return path;
        }
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error) {
            AtomicFile::Fail(target, error.value());
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    AtomicFile::Fail(target, ELOOP);
}

std::filesystem::path TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder)
                                                : std::filesystem::path("/tmp");
}

// A new file of a fresh name in the folder, opened for writing.
int CreateTemporary(const std::filesystem::path& target, const std::filesystem::path& folder,
                    const std::string& stem, std::filesystem::path& temporary, int& slot) {
    static std::atomic<unsigned> counter{0};
    // O_EXCL with a fresh name each try; the permissions are those of a new file under the umask.
    for (int attempt = 0;; ++attempt) {
        temporary =
            folder / files::PathFromUtf8("." + stem + ".tmp-" + std::to_string(files::ProcessId()) +
                                         "-" + std::to_string(counter++));
        // Registered before it exists: a signal between the open and the registration would
        // otherwise leave the file behind.
        slot = RegisterTemporary(temporary);
        const int fd = files::CreateNew(temporary);
        if (fd >= 0) {
            return fd;
        }
        const int error = errno;
        ForgetTemporary(slot);
        if (error != EEXIST || attempt > 100) {
            AtomicFile::Fail(target, error);
        }
    }
}

// Hands all of data to writeSome(data, size, offset from the start), which may take part of it,
// until it is taken: an interrupted call is made again, a failure or a write that takes nothing
// and says nothing (the disk is full) ends in the error.
template <typename WriteSome>
void WriteWhole(const std::filesystem::path& target, const char* data, std::size_t size,
                WriteSome writeSome) {
    std::uint64_t done = 0;
    while (size > 0) {
        const ssize_t taken = writeSome(data, size, done);
        if (taken < 0) {
            if (errno == EINTR) {
                continue;
            }
            AtomicFile::Fail(target, errno);
        }
        if (taken == 0) {
            AtomicFile::Fail(target, ENOSPC);
        }
        data += taken;
        size -= static_cast<std::size_t>(taken);
        done += static_cast<std::uint64_t>(taken);
    }
}

} // namespace

const FileCalls& SystemFileCalls() {
    return kSystemCalls;
}

void SetFileCallsForTesting(const FileCalls* replacement) {
    calls.store(replacement != nullptr ? replacement : &kSystemCalls, std::memory_order_release);
}

std::string AtomicFile::Reason(int error) {
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "на диске нет места";
    case EFBIG:
        return "файл больше, чем позволяет диск";
    case EACCES:
    case EPERM:
    case EROFS:
        return "нет прав на запись";
    case ENOENT:
    case ENOTDIR:
        return "нет такой папки";
    case EISDIR:
        return "на этом месте папка";
    case EIO:
        return "ошибка ввода-вывода на диске";
    case ENAMETOOLONG:
        return "слишком длинное имя";
    case ELOOP:
        return "символические ссылки ведут по кругу";
    case EMFILE:
    case ENFILE:
        return "открыто слишком много файлов";
    case EPIPE:
        return "читающая программа закрыла канал";
    case EBADF:
        return "он закрыт";
    case ETXTBSY:
        return "файл занят другой программой";
    case ENXIO:
    case ENODEV:
        return "устройство недоступно";
    case EINTR:
        return "запись прервана";
    default: {
        const std::string name = files::ErrorName(error);
        return "системная ошибка с кодом " + std::to_string(error) +
               (!name.empty() ? " (" + name + ")" : std::string());
    }
    }
}

void AtomicFile::Fail(const std::filesystem::path& target, int error) {
    const std::string reason = Reason(error);
    if (target == "-") {
        throw EOutputError("Не удалось записать стандартный вывод: " + reason, reason);
    }
    throw EOutputError("Не удалось записать файл «" + files::Utf8Name(target) + "»: " + reason,
                       reason);
}

void AtomicFile::RemoveTemporariesOnSignals() {
    files::OnEndingSignals(RemoveTemporariesAndReraise);
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    if (target_ == "-") {
        fd_ = files::kStandardOutput;
        stream_ = true;
        return;
    }
    destination_ = Destination(target_);
    files::Status existing;
    const bool exists = files::StatusOf(destination_, existing);
    if (exists && existing.kind == files::Kind::Folder) {
        Fail(target_, EISDIR);
    }
    if (exists && existing.kind != files::Kind::Regular) {
        // A FIFO, a device or a socket: renaming a file over it would replace the node itself.
        fd_ = files::OpenForWriting(destination_);
        if (fd_ < 0) {
            Fail(target_, errno);
        }
        stream_ = true;
        closeStream_ = true;
        return;
    }
    fd_ = CreateTemporary(target_, destination_.parent_path(),
                          files::Utf8Name(destination_.filename()), temporary_, slot_);
    if (exists) {
        // The replacement keeps the old file's permissions (a private file stays private) and,
        // where allowed, its owner.
        files::KeepModeAndOwner(fd_, existing);
    }
    buffer_.reserve(kBuffer);
}

AtomicFile::~AtomicFile() {
    places_.reset();
    if (fd_ >= 0 && (!stream_ || closeStream_)) {
        files::Close(fd_);
    }
    if (!temporary_.empty() && !published_) {
        files::Remove(temporary_);
    }
    ForgetTemporary(slot_);
}

void AtomicFile::WriteOut(const char* data, std::size_t size) {
    WriteWhole(target_, data, size, [&](const char* rest, std::size_t left, std::uint64_t) {
        return Calls().write(fd_, rest, left);
    });
}

void AtomicFile::Flush() {
    WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void AtomicFile::Write(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (fd_ < 0 || finished_) {
        Fail(target_, EBADF);
    }
    if (placing_) {
        throw std::logic_error("a write in order after writes at their places");
    }
    if (buffer_.size() + bytes.size() <= kBuffer) {
        buffer_.append(bytes);
    } else {
        Flush();
        if (bytes.size() >= kBuffer) {
            WriteOut(bytes.data(), bytes.size());
        } else {
            buffer_.append(bytes);
        }
    }
    written_ += bytes.size();
    if (!stream_ && written_ - writebackStarted_ >= kWritebackStep) {
        Flush();
        // Only a request to start: a failure to write shows in Finish's sync.
        files::StartWriteback(fd_, writebackStarted_, written_ - writebackStarted_);
        writebackStarted_ = written_;
    }
}

std::uint64_t AtomicFile::Reserve(std::uint64_t size) {
    if (fd_ < 0 || finished_ || !CanPlaceWrites()) {
        Fail(target_, EBADF);
    }
    if (!placing_) {
        // What was written in order goes first, where it belongs.
        Flush();
        placing_ = true;
        if (&Calls() == &kSystemCalls) {
            places_ = std::make_unique<files::PlacedWrites>(fd_, temporary_, written_);
        }
    }
    const std::uint64_t place = written_;
    written_ += size;
    if (places_) {
        if (const int error = places_->Grow(written_); error != 0) {
            Fail(target_, error);
        }
    }
    return place;
}

void AtomicFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
    if (fd_ < 0 || finished_ || !placing_) {
        Fail(target_, EBADF);
    }
    if (places_) {
        if (const int error = places_->Write(offset, bytes.data(), bytes.size()); error != 0) {
            Fail(target_, error);
        }
    } else {
        WriteWhole(target_, bytes.data(), bytes.size(),
                   [&](const char* rest, std::size_t left, std::uint64_t done) {
                       return Calls().writeAt(fd_, rest, left, offset + done);
                   });
    }
    // As in order: the disk is asked to start on what is there every 64 MB, whichever thread's
    // write crosses the step.
    const std::uint64_t before = placed_.fetch_add(bytes.size(), std::memory_order_relaxed);
    if (before / kWritebackStep != (before + bytes.size()) / kWritebackStep) {
        files::StartWriteback(fd_, 0, offset + bytes.size());
    }
}

void AtomicFile::HandOver() {
    if (stream_) {
        // The other writer needs a file by name; its bytes go into the stream at Finish.
        const int fd =
            CreateTemporary(target_, TemporaryFolder(), "trevian-stream", temporary_, slot_);
        files::Close(fd);
    } else {
        CloseFile();
    }
    handedOver_ = true;
}

void AtomicFile::CloseFile() {
    const int fd = fd_;
    fd_ = -1;
    if (Calls().close(fd) != 0) {
        Fail(target_, errno);
    }
}

void AtomicFile::CopyHandedOverIntoStream() {
    const int in = files::OpenForReading(temporary_);
    if (in < 0) {
        Fail(target_, errno);
    }
    std::string piece(kBuffer, '\0');
    for (;;) {
        const ssize_t got = files::Read(in, piece.data(), piece.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            const int error = got < 0 ? errno : 0;
            files::Close(in);
            if (error != 0) {
                Fail(target_, error);
            }
            break;
        }
        try {
            WriteOut(piece.data(), static_cast<std::size_t>(got));
        } catch (...) {
            files::Close(in);
            throw;
        }
    }
    files::Remove(temporary_);
    temporary_.clear();
    ForgetTemporary(slot_);
}

void AtomicFile::Finish() {
    if (finished_) {
        return;
    }
    if (stream_) {
        if (handedOver_) {
            CopyHandedOverIntoStream();
        } else {
            Flush();
        }
        if (closeStream_) {
            CloseFile();
        }
        finished_ = true;
        return;
    }
    if (handedOver_) {
        // For writing, though nothing is written: Windows syncs only a file open for writing.
        fd_ = files::OpenForWriting(temporary_);
        if (fd_ < 0) {
            Fail(target_, errno);
        }
    } else {
        Flush();
    }
    if (places_) {
        const int error = places_->End(written_);
        places_.reset();
        if (error != 0) {
            Fail(target_, error);
        }
    }
    if (Calls().fsync(fd_) != 0) {
        Fail(target_, errno);
    }
    CloseFile();
    finished_ = true;
}

void AtomicFile::Publish() {
    Finish();
    if (stream_ || published_) {
        return;
    }
    if (Calls().rename(temporary_, destination_) != 0) {
        Fail(target_, errno);
    }
    published_ = true;
    ForgetTemporary(slot_);
    // The rename itself reaches the disk only with its folder.
    std::filesystem::path folder = destination_.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    if (files::SyncFolder(folder) != 0) {
        Fail(target_, errno);
    }
}

} // namespace trevian::exchange
