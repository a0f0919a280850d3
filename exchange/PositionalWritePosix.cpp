#include "exchange/PositionalWrite.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace trevian::exchange::files {

ssize_t WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    return ::pwrite(fd, data, size, static_cast<off_t>(offset));
}

ssize_t ReadAt(int fd, void* data, std::size_t size, std::uint64_t offset) {
    return ::pread(fd, data, size, static_cast<off_t>(offset));
}

namespace {

// The file is mapped a stretch at a time: what a process has mapped counts as its memory, so a
// stretch is unmapped as soon as every byte of it is written, and only the few stretches being
// written at once stay mapped.
constexpr std::uint64_t kStretch = std::uint64_t{8} << 20;
// Enough stretches for 8 TB; the list never moves, so writers read it without a lock.
constexpr std::size_t kMostStretches = std::size_t{1} << 20;

struct Stretch {
    std::atomic<char*> bytes{nullptr};
    // Bytes of the stretch written so far; at kStretch it is unmapped.
    std::atomic<std::uint64_t> written{0};
};

} // namespace

struct PlacedWrites::State {
    int fd = -1;
    // Opened again for reading and writing, which a shared mapping needs.
    int mapFd = -1;
    // New room is mapped; once the file system refuses that, the rest is written by WriteAt.
    bool mapping = false;
    std::uint64_t start = 0;
    // The room taken on the disk and mapped, a whole number of stretches; it only grows.
    std::atomic<std::uint64_t> room{0};
    std::unique_ptr<Stretch[]> stretches;
    std::mutex unmapping;

    void Unmap(std::size_t index) {
        char* bytes = stretches[index].bytes.exchange(nullptr);
        if (bytes != nullptr) {
            ::munmap(bytes, kStretch);
        }
    }

    // Counts bytes written into a stretch; the last of them unmaps it.
    void Wrote(std::size_t index, std::uint64_t count) {
        if (stretches[index].written.fetch_add(count) + count == kStretch) {
            Unmap(index);
        }
    }
};

PlacedWrites::PlacedWrites(int fd, const std::filesystem::path& path, std::uint64_t start)
    : state_(std::make_unique<State>()) {
    state_->fd = fd;
    state_->start = start;
    state_->mapFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (state_->mapFd < 0) {
        return;
    }
    state_->mapping = true;
    state_->stretches = std::make_unique<Stretch[]>(kMostStretches);
    // The bytes written before are in the file already; they count as written in their stretches.
    const std::uint64_t whole = start / kStretch * kStretch;
    for (std::uint64_t at = 0; at < whole; at += kStretch) {
        state_->stretches[at / kStretch].written = kStretch;
    }
    state_->stretches[whole / kStretch].written = start - whole;
    state_->room = whole;
}

PlacedWrites::~PlacedWrites() {
    if (state_->mapFd >= 0) {
        for (std::uint64_t at = 0; at < state_->room; at += kStretch) {
            state_->Unmap(at / kStretch);
        }
        ::close(state_->mapFd);
    }
}

int PlacedWrites::Grow(std::uint64_t end) {
    State& state = *state_;
    while (state.mapping && end > state.room) {
        if (state.room / kStretch + 1 >= kMostStretches) {
            return EFBIG;
        }
        const std::uint64_t from = state.room.load();
        if (::fallocate(state.mapFd, 0, static_cast<off_t>(from), static_cast<off_t>(kStretch)) !=
            0) {
            const int error = errno;
            if (error == ENOSPC) {
                // The disk may still hold what is to be written, if not a whole stretch more.
                if (::fallocate(state.mapFd, 0, static_cast<off_t>(from),
                                static_cast<off_t>(end - from)) != 0) {
                    return errno;
                }
                // Too little room for a whole stretch: the rest is written by WriteAt, which
                // reports a full disk itself.
            } else if (error != EOPNOTSUPP && error != ENOSYS && error != EINVAL) {
                return error;
            }
            // A file system that cannot take room in advance: WriteAt from here on, and the
            // stretches mapped so far stay for their writes.
            state.mapping = false;
            break;
        }
        void* bytes = ::mmap(nullptr, kStretch, PROT_READ | PROT_WRITE, MAP_SHARED, state.mapFd,
                             static_cast<off_t>(from));
        if (bytes == MAP_FAILED) {
            state.mapping = false;
            break;
        }
        state.stretches[from / kStretch].bytes = static_cast<char*>(bytes);
        state.room = from + kStretch;
    }
    return 0;
}

int PlacedWrites::Write(std::uint64_t offset, const void* data, std::size_t size) {
    State& state = *state_;
    const char* from = static_cast<const char*>(data);
    while (size > 0) {
        const std::size_t index = static_cast<std::size_t>(offset / kStretch);
        const std::uint64_t within = offset % kStretch;
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, kStretch - within));
        char* bytes = state.stretches && offset < state.room.load()
                          ? state.stretches[index].bytes.load()
                          : nullptr;
        if (bytes != nullptr) {
            std::memcpy(bytes + within, from, piece);
            state.Wrote(index, piece);
        } else {
            // Past the mapped room: the file system took none in advance.
            std::size_t left = piece;
            std::uint64_t at = offset;
            const char* part = from;
            while (left > 0) {
                const ssize_t done = WriteAt(state.fd, part, left, at);
                if (done < 0 && errno == EINTR) {
                    continue;
                }
                if (done <= 0) {
                    return done < 0 ? errno : ENOSPC;
                }
                left -= static_cast<std::size_t>(done);
                at += static_cast<std::uint64_t>(done);
                part += done;
            }
        }
        offset += piece;
        from += piece;
        size -= piece;
    }
    return 0;
}

int PlacedWrites::End(std::uint64_t size) {
    State& state = *state_;
    if (!state.stretches) {
        return 0;
    }
    for (std::uint64_t at = 0; at < state.room; at += kStretch) {
        state.Unmap(at / kStretch);
    }
    // The room taken past the end goes back.
    if (state.room > size && ::ftruncate(state.mapFd, static_cast<off_t>(size)) != 0) {
        return errno;
    }
    return 0;
}

} // namespace trevian::exchange::files
