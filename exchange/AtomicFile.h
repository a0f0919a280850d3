#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace trevian::exchange {

namespace files {
class PlacedWrites;
} // namespace files

// The system calls a file's bytes go through, so that a test can make one of them fail as a full
// or broken disk does.
struct FileCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    ssize_t (*writeAt)(int fd, const void* data, std::size_t size, std::uint64_t offset);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const std::filesystem::path& from, const std::filesystem::path& to);
};
// The calls every AtomicFile uses from now on; nullptr gives back the system's.
void SetFileCallsForTesting(const FileCalls* calls);
// The system's own calls, for a replacement that fails some and passes the others on.
const FileCalls& SystemFileCalls();

// A file written beside its target under a temporary name and renamed over the target only when
// it is complete, so a failure (no room, no permission) never leaves a half-written file: every
// write's count is checked, and the data is synced before the rename and the folder after it.
// The target's mode is kept, and a symbolic link is written through to its target. A FIFO, a
// device and "-" (standard output) cannot be renamed over: they are written as streams. Errors
// throw EOutputError with a message naming the target.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    // Removes the temporary file unless it was published.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(std::string_view bytes);

    // Writes that several threads make at once, each at a place worked out beforehand (a file
    // only: a stream has no places). Reserve, called in the file's order, gives the place of the
    // next `size` bytes after all written so far; WriteAt, from any thread, writes them there.
    // After the first Reserve, Write is not used; every reserved range is written before Finish.
    bool CanPlaceWrites() const { return !stream_ && !handedOver_; }
    std::uint64_t Reserve(std::uint64_t size);
    void WriteAt(std::uint64_t offset, std::string_view bytes);
    // Writes out, syncs and closes the temporary file; the target is not touched yet, so that
    // several files can all be made complete before any of them replaces its target.
    void Finish();
    // Renames the finished file over the target and syncs the folder (finishing it first).
    void Publish();
    void Commit() {
        Finish();
        Publish();
    }

    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    bool IsStream() const { return stream_; }
    // Closes the file and leaves the temporary for another writer (libxlsxwriter), which writes it
    // by name; Finish then syncs it (or copies it into the stream).
    void HandOver();

    // "на диске нет места" and the like: the reason of a failed call, in Russian.
    static std::string Reason(int error);
    [[noreturn]] static void Fail(const std::filesystem::path& target, int error);

    // SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporary files still open, then end the
    // process as the signal would have.
    static void RemoveTemporariesOnSignals();

private:
    void Flush();
    void WriteOut(const char* data, std::size_t size);
    void CopyHandedOverIntoStream();
    void CloseFile();

    std::filesystem::path target_;
    // Where the bytes go: the target, or the file its links lead to.
    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool stream_ = false;
    bool closeStream_ = false;
    bool handedOver_ = false;
    bool finished_ = false;
    bool published_ = false;
    bool placing_ = false;
    int slot_ = -1;
    std::string buffer_;
    // Bytes written, and how far the disk was asked to start writing them.
    std::uint64_t written_ = 0;
    std::uint64_t writebackStarted_ = 0;
    // The writes at places, through the system's calls; none when a test replaced them, and
    // the writes at places are then its writeAt.
    std::unique_ptr<files::PlacedWrites> places_;
    // Bytes written at their places so far, by every thread.
    std::atomic<std::uint64_t> placed_{0};
};

} // namespace trevian::exchange
