/*
 * Puts the POSIX calls for files, signals and the process behind plain functions that take paths
 * and descriptors. Failures stay as the system reports them, as false, -1 or a negative descriptor
 * with the reason in errno, so a caller has to read errno before its next call. A path and an open
 * descriptor are described through the same helper, so the two results can be compared field by
 * field. Replacing a file so that it survives a crash takes an order: create the new file, write,
 * sync, close, rename over the old one, then sync the folder.
 */
#include "exchange/SystemFiles.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trevian::exchange::files {

namespace {

void Describe(const struct stat& info, Status& status) {
    const mode_t mode = info.st_mode;
    status.kind = S_ISREG(mode)                    ? Kind::Regular
                  : S_ISDIR(mode)                  ? Kind::Folder
                  : S_ISFIFO(mode)                 ? Kind::Pipe
                  : S_ISSOCK(mode)                 ? Kind::Socket
                  : S_ISLNK(mode)                  ? Kind::Link
                  : S_ISCHR(mode) || S_ISBLK(mode) ? Kind::Device
                                                   : Kind::Other;
    status.size = static_cast<std::uint64_t>(info.st_size);
    // Keeps the permission, set-ID and sticky bits and drops the file type: 0100644 becomes 0644.
    status.mode = mode & 07777;
    status.owner = info.st_uid;
    status.group = info.st_gid;
    // Only device and inode together identify a file, since inode numbers repeat from one file
    // system to another.
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.node = static_cast<std::uint64_t>(info.st_ino);
}

} // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::string(utf8));
}

bool StatusOf(const std::filesystem::path& path, Status& status, bool followLinks) {
    struct stat info {};
    // Only lstat can report Kind::Link. When links are followed, one whose target is gone fails
    // with ENOENT.
    if ((followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
        return false;
    }
    Describe(info, status);
    return true;
}

bool StatusOfOpen(int fd, Status& status) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    Describe(info, status);
    return true;
}

int OpenForReading(const std::filesystem::path& path, bool noWait) {
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here until one came. The
    // flag stays on the descriptor, so a later read may fail with EAGAIN.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (noWait ? O_NONBLOCK : 0));
}

int CreateNew(const std::filesystem::path& path) {
    // O_EXCL makes the existence test and the creation one step: a name already taken, even by a
    // dangling link, gives EEXIST. The umask takes its bits off 0666.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int OpenForWriting(const std::filesystem::path& path) {
    // Neither creates nor truncates: the file must exist, and old bytes stay wherever nothing is
    // written over them.
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

ssize_t Read(int fd, void* data, std::size_t size) {
    // May return fewer bytes than asked for, and 0 at the end of the file, so one call need not
    // fill the buffer.
    return ::read(fd, data, size);
}

ssize_t Write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int Sync(int fd) {
    return ::fsync(fd);
}

int Close(int fd) {
    return ::close(fd);
}

int Replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The name passes from the old file to the new one in one step, but only within a file system;
    // across two, rename fails with EXDEV.
    return ::rename(from.c_str(), to.c_str());
}

int Remove(const std::filesystem::path& path) {
    return ::unlink(path.c_str());
}

int SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A folder that cannot be opened for reading cannot be synced either; the rename is done.
        return 0;
    }
    // EINVAL comes from file systems that cannot sync a folder, and counts as success.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    // Saved because close may overwrite the errno that explains a failed sync.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced ? 0 : -1;
}

void StartWriteback(int fd, std::uint64_t offset, std::uint64_t length) {
    ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
}

void KeepModeAndOwner(int fd, const Status& old) {
    // Owner before mode: changing the owner can clear the set-ID bits, which the fchmod below sets
    // again.
    if (::fchown(fd, old.owner, old.group) != 0) {
        // Only root may give a file away; the owner stays the writer.
    }
    ::fchmod(fd, old.mode);
}

void OnEndingSignals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Reset and not blocked inside the handler, so that raising it again ends the process.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction previous {};
        // A signal the process was started with ignored stays ignored, as SIGHUP is under nohup.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
}

unsigned long ProcessId() {
    return static_cast<unsigned long>(::getpid());
}

std::string ErrorName(int error) {
    const char* name = ::strerrorname_np(error);
    // The name is null for a number the library does not know, and a std::string must not be built
    // from null.
    return name != nullptr ? name : "";
}

std::string Utf8Name(const std::filesystem::path& path) {
    return path.native();
}

std::string NarrowName(const std::filesystem::path& path) {
    return path.native();
}

} // namespace trevian::exchange::files
