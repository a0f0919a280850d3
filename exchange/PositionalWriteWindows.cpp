#include "exchange/PositionalWrite.h"

#include <windows.h>

#include <cerrno>
#include <io.h>

namespace trevian::exchange::files {

namespace {

// The handle of `fd`, and the OVERLAPPED whose offset places one read or write: on a handle opened
// for ordinary (synchronous) calls, the call returns when it is done and the file's own position is
// not used. False, with errno set, for a descriptor without a handle.
bool PlaceAt(int fd, std::uint64_t offset, HANDLE& handle, OVERLAPPED& place) {
    handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    place = OVERLAPPED{};
    place.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return true;
}

DWORD Piece(std::size_t size) {
    return size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
}

} // namespace

ssize_t ReadAt(int fd, void* data, std::size_t size, std::uint64_t offset) {
    HANDLE handle;
    OVERLAPPED place;
    if (!PlaceAt(fd, offset, handle, place)) {
        return -1;
    }
    DWORD got = 0;
    if (!::ReadFile(handle, data, Piece(size), &got, &place)) {
        switch (::GetLastError()) {
        case ERROR_HANDLE_EOF:
            return 0;
        case ERROR_ACCESS_DENIED:
            errno = EACCES;
            break;
        default:
            errno = EIO;
            break;
        }
        return -1;
    }
    return static_cast<ssize_t>(got);
}

ssize_t WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    HANDLE handle;
    OVERLAPPED place;
    if (!PlaceAt(fd, offset, handle, place)) {
        return -1;
    }
    DWORD written = 0;
    if (!::WriteFile(handle, data, Piece(size), &written, &place)) {
        switch (::GetLastError()) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        case ERROR_ACCESS_DENIED:
            errno = EACCES;
            break;
        case ERROR_WRITE_PROTECT:
            errno = EROFS;
            break;
        case ERROR_LOCK_VIOLATION:
        case ERROR_SHARING_VIOLATION:
            errno = ETXTBSY;
            break;
        default:
            errno = EIO;
            break;
        }
        return -1;
    }
    return static_cast<ssize_t>(written);
}

struct PlacedWrites::State {
    int fd = -1;
};

PlacedWrites::PlacedWrites(int fd, const std::filesystem::path&, std::uint64_t)
    : state_(std::make_unique<State>()) {
    state_->fd = fd;
}

PlacedWrites::~PlacedWrites() = default;

// Each write is placed by its own OVERLAPPED offset; the file grows with them.
int PlacedWrites::Grow(std::uint64_t) {
    return 0;
}

int PlacedWrites::Write(std::uint64_t offset, const void* data, std::size_t size) {
    const char* from = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = WriteAt(state_->fd, from, size, offset);
        if (done < 0) {
            return errno;
        }
        if (done == 0) {
            return ENOSPC;
        }
        from += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return 0;
}

int PlacedWrites::End(std::uint64_t) {
    return 0;
}

} // namespace trevian::exchange::files
