#include "exchange/SystemFiles.h"

#include <windows.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace trevian::exchange::files {

namespace {

// The Windows error as the POSIX number the messages know.
int PosixError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return ETXTBSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
        return ENODEV;
    default:
        return EIO;
    }
}

HANDLE Handle(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

Kind KindOf(unsigned mode) {
    switch (mode & _S_IFMT) {
    case _S_IFREG:
        return Kind::Regular;
    case _S_IFDIR:
        return Kind::Folder;
    case _S_IFIFO:
        return Kind::Pipe;
    case _S_IFCHR:
        return Kind::Device;
    default:
        return Kind::Other;
    }
}

// The volume and the file's index on it: the C library's st_ino is always 0.
void Identify(HANDLE handle, Status& status) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(handle, &information)) {
        status.device = information.dwVolumeSerialNumber;
        status.node = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                      information.nFileIndexLow;
    }
}

} // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool StatusOf(const std::filesystem::path& path, Status& status, bool) {
    struct _stat64 info {};
    if (::_wstat64(path.c_str(), &info) != 0) {
        return false;
    }
    status.kind = KindOf(info.st_mode);
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.mode = info.st_mode & 0777;
    // Opened for no access at all, so that a file another program holds open is described too.
    const HANDLE handle =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    Identify(handle, status);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
    }
    return true;
}

bool StatusOfOpen(int fd, Status& status) {
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0) {
        return false;
    }
    status.kind = KindOf(info.st_mode);
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.mode = info.st_mode & 0777;
    Identify(Handle(fd), status);
    return true;
}

int OpenForReading(const std::filesystem::path& path, bool) {
    // Others may read and write it meanwhile, as a spreadsheet that has it open does.
    const int fd = ::_wsopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO);
    // Windows refuses to open a folder as "access denied": said as POSIX says it, a folder is
    // not taken for a file the user may not read.
    if (fd < 0 && errno == EACCES) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = EISDIR;
        }
    }
    return fd;
}

int CreateNew(const std::filesystem::path& path) {
    return ::_wsopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT | _O_CREAT | _O_EXCL,
                     _SH_DENYWR, _S_IREAD | _S_IWRITE);
}

int OpenForWriting(const std::filesystem::path& path) {
    return ::_wsopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO);
}

ssize_t Read(int fd, void* data, std::size_t size) {
    const unsigned piece = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    return ::_read(fd, data, piece);
}

ssize_t Write(int fd, const void* data, std::size_t size) {
    const unsigned piece = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    return ::_write(fd, data, piece);
}

int Sync(int fd) {
    const HANDLE handle = Handle(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    if (!::FlushFileBuffers(handle)) {
        const DWORD error = ::GetLastError();
        // A console or a pipe has nothing to flush to a disk.
        if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION) {
            return 0;
        }
        errno = PosixError(error);
        return -1;
    }
    return 0;
}

int Close(int fd) {
    return ::_close(fd);
}

int Replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Write-through: the call returns once the new name is on the disk, the folder's sync of
    // the POSIX systems.
    if (!::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        errno = PosixError(::GetLastError());
        return -1;
    }
    return 0;
}

int Remove(const std::filesystem::path& path) {
    return ::_wunlink(path.c_str());
}

int SyncFolder(const std::filesystem::path&) {
    return 0;
}

void StartWriteback(int, std::uint64_t, std::uint64_t) {}

// A new file takes its permissions from the folder it is made in, as the old one did.
void KeepModeAndOwner(int, const Status&) {}

void OnEndingSignals(void (*handler)(int)) {
    // The C library resets a signal to its default before it calls the handler.
    for (const int signal : {SIGINT, SIGTERM, SIGBREAK}) {
        const auto previous = std::signal(signal, handler);
        if (previous == SIG_IGN) {
            std::signal(signal, SIG_IGN);
        }
    }
}

unsigned long ProcessId() {
    return ::GetCurrentProcessId();
}

std::string ErrorName(int error) {
    // The C library has no names of its own; these are the POSIX ones of its numbers.
    switch (error) {
    case EPERM:
        return "EPERM";
    case ENOENT:
        return "ENOENT";
    case EIO:
        return "EIO";
    case ENXIO:
        return "ENXIO";
    case EBADF:
        return "EBADF";
    case EAGAIN:
        return "EAGAIN";
    case ENOMEM:
        return "ENOMEM";
    case EACCES:
        return "EACCES";
    case EBUSY:
        return "EBUSY";
    case EEXIST:
        return "EEXIST";
    case EXDEV:
        return "EXDEV";
    case ENODEV:
        return "ENODEV";
    case ENOTDIR:
        return "ENOTDIR";
    case EISDIR:
        return "EISDIR";
    case EINVAL:
        return "EINVAL";
    case ENFILE:
        return "ENFILE";
    case EMFILE:
        return "EMFILE";
    case EFBIG:
        return "EFBIG";
    case ENOSPC:
        return "ENOSPC";
    case ESPIPE:
        return "ESPIPE";
    case EROFS:
        return "EROFS";
    case EPIPE:
        return "EPIPE";
    case ENAMETOOLONG:
        return "ENAMETOOLONG";
    case ENOTEMPTY:
        return "ENOTEMPTY";
    default:
        return {};
    }
}

std::string Utf8Name(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

} // namespace trevian::exchange::files

namespace trevian::exchange::files {

std::string NarrowName(const std::filesystem::path& path) {
    const std::wstring& name = path.native();
    std::wstring shortName(name.size() + 1, L'\0');
    DWORD length =
        ::GetShortPathNameW(name.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (length > shortName.size()) {
        shortName.resize(length);
        length = ::GetShortPathNameW(name.c_str(), shortName.data(), length);
    }
    if (length == 0) {
        shortName = name;
    } else {
        shortName.resize(length);
    }
    const int size =
        ::WideCharToMultiByte(CP_ACP, 0, shortName.c_str(), static_cast<int>(shortName.size()),
                              nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, shortName.c_str(), static_cast<int>(shortName.size()),
                          narrow.data(), size, nullptr, nullptr);
    return narrow;
}

} // namespace trevian::exchange::files
