#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace trevian::exchange {

// A file written beside its target under a temporary name and renamed over the target only when
// it is complete, so a failure (no room, no permission) never leaves a half-written file. Errors
// throw EOutputError with a message naming the target.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    // Removes the temporary file unless Commit succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(std::string_view bytes);
    // Flushes, syncs and renames over the target.
    void Commit();

    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    // Closes the stream and leaves the temporary file for another writer (libxlsxwriter), which
    // writes it by name; Commit then only renames it.
    void HandOver();

    [[noreturn]] static void Fail(const std::filesystem::path& target, int error);

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* stream_ = nullptr;
    // Bytes written, and how far the disk was asked to start writing them.
    std::uint64_t written_ = 0;
    std::uint64_t writebackStarted_ = 0;
    bool committed_ = false;
};

} // namespace trevian::exchange
