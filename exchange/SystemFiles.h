#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The file calls of the readers and the safe writer, one implementation for each system: the
// POSIX calls, or the Windows ones through wide-character names. A call that fails returns -1
// (false) and leaves a POSIX error number in errno, so that the messages are the same on both.
namespace trevian::exchange::files {

enum class Kind { Regular, Folder, Pipe, Socket, Device, Link, Other };

struct Status {
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
    // The permission bits and the owner, where the system has them.
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
    // Together they tell one file from another: two names of one file have the same.
    std::uint64_t device = 0;
    std::uint64_t node = 0;
};

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// A name given as UTF-8 text (a command line, a message) as the system's path.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// With followLinks false a symbolic link is described itself.
bool StatusOf(const std::filesystem::path& path, Status& status, bool followLinks = true);
bool StatusOfOpen(int fd, Status& status);

// noWait: a FIFO put in the file's place is opened without waiting for a writer.
int OpenForReading(const std::filesystem::path& path, bool noWait = false);
// A new file that did not exist, for writing, with the permissions of a new file.
int CreateNew(const std::filesystem::path& path);
// An existing FIFO or device, for writing as a stream.
int OpenForWriting(const std::filesystem::path& path);

ssize_t Read(int fd, void* data, std::size_t size);
ssize_t Write(int fd, const void* data, std::size_t size);
// Waits until the file's data is on the disk.
int Sync(int fd);
int Close(int fd);
// Puts `from` in the place of `to`, replacing it whole, and has the change written through.
int Replace(const std::filesystem::path& from, const std::filesystem::path& to);
int Remove(const std::filesystem::path& path);
// Has a change of the folder's entries (a rename) reach the disk; 0 where the system does that
// with the rename itself.
int SyncFolder(const std::filesystem::path& folder);
// Asks the disk to start writing a range already written, without waiting.
void StartWriteback(int fd, std::uint64_t offset, std::uint64_t length);
// Gives a new file the permissions and, where allowed, the owner of the one it replaces.
void KeepModeAndOwner(int fd, const Status& old);

// Has the signals that end a program (an interrupt, a termination; on POSIX systems also a hang-up
// and a closed pipe) call the handler, reset to their default on entry so that raising the signal
// again ends the process. A signal that the parent had ignored (nohup) stays ignored.
void OnEndingSignals(void (*handler)(int));

unsigned long ProcessId();
// The error number's symbolic name ("ENOSPC"), or an empty text.
std::string ErrorName(int error);
// The name as UTF-8 text, for a message.
std::string Utf8Name(const std::filesystem::path& path);
// The name by which a library that takes char* names and opens them with fopen (libxlsxwriter)
// reaches an existing file or folder: on Windows its short name, which is in ASCII whatever the
// letters of the long one.
std::string NarrowName(const std::filesystem::path& path);

} // namespace trevian::exchange::files
