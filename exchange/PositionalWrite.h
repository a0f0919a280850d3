#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace trevian::exchange::files {

// Writes at a given place of a file without the file's own position, so that several threads can
// write one file at once, each its own range: one implementation for each system. Like the calls
// of SystemFiles.h it returns the bytes written, or -1 with a POSIX error number in errno; it may
// write fewer bytes than asked for.
ssize_t WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset);
// Reads at a given place in the same way, so that several threads can read one file at once, each
// its own range; 0 at the end of the file.
ssize_t ReadAt(int fd, void* data, std::size_t size, std::uint64_t offset);

// Bytes written at their places in one file by several threads at once, one implementation for
// each system. A POSIX kernel holds a file's write lock for the whole copy of each write() or
// pwrite(), so threads writing one file copy one at a time; there the file's room is taken on
// the disk as it grows (fallocate: a full disk is reported then, not by a later copy) and the
// bytes are copied into the file mapped in memory, each stretch unmapped once it is written.
// Where the file system cannot do that, and on Windows, the writes are WriteAt. The methods
// return 0 or a POSIX error number.
class PlacedWrites {
public:
    // The file open as `fd` (named `path`), of which `start` bytes are written.
    PlacedWrites(int fd, const std::filesystem::path& path, std::uint64_t start);
    ~PlacedWrites();
    PlacedWrites(const PlacedWrites&) = delete;
    PlacedWrites& operator=(const PlacedWrites&) = delete;

    // Called in the file's order, on one thread, before any write reaches past `end`: makes
    // room up to there.
    int Grow(std::uint64_t end);
    // From any thread, into room made by Grow.
    int Write(std::uint64_t offset, const void* data, std::size_t size);
    // After every write: the file is `size` bytes, all of them written through to it.
    int End(std::uint64_t size);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace trevian::exchange::files
