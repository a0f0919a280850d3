#include "exchange/AtomicFile.h"
#include "exchange/CsvWriter.h"
#include "exchange/ExchangeErrors.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// The one writer every file goes through, when a call fails as a full or broken disk makes it
// fail: injected in the system calls, and on real small and read-only disks.

using namespace trevian::exchange;
namespace fs = std::filesystem;

namespace {

const std::string OldContents = "the file as it was\n";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

enum class Call { Write, ShortWrite, EmptyWrite, Sync, Close, Rename };

struct Injected {
    const char* name;
    Call call;
    int error;
    const char* reason;
};

void PrintTo(const Injected& injected, std::ostream* out) {
    *out << injected.name;
}

// The failure the fake calls act out, one test at a time.
Injected failing;

std::atomic<int> writes = 0;

// A write in order or at a place, as the failure to act out lets it through.
template <typename Pass> ssize_t FailingWrite(std::size_t size, Pass pass) {
    const int write = ++writes;
    if (failing.call == Call::Write) {
        errno = failing.error;
        return -1;
    }
    if (failing.call == Call::EmptyWrite) {
        return 0;
    }
    if (failing.call == Call::ShortWrite) {
        // Half of the first write lands, as on a disk that fills up; then there is no room.
        if (write > 1) {
            errno = failing.error;
            return -1;
        }
        return pass(size / 2);
    }
    return pass(size);
}

ssize_t FakeWrite(int fd, const void* data, std::size_t size) {
    return FailingWrite(size, [&](std::size_t n) { return SystemFileCalls().write(fd, data, n); });
}

ssize_t FakeWriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    return FailingWrite(
        size, [&](std::size_t n) { return SystemFileCalls().writeAt(fd, data, n, offset); });
}

int FakeSync(int fd) {
    if (failing.call == Call::Sync) {
        errno = failing.error;
        return -1;
    }
    return SystemFileCalls().fsync(fd);
}

int FakeClose(int fd) {
    const int done = SystemFileCalls().close(fd);
    if (failing.call == Call::Close) {
        // A network file system reports a failed write only here.
        errno = failing.error;
        return -1;
    }
    return done;
}

int FakeRename(const fs::path& from, const fs::path& to) {
    if (failing.call == Call::Rename) {
        errno = failing.error;
        return -1;
    }
    return SystemFileCalls().rename(from, to);
}

const FileCalls FakeCalls{FakeWrite, FakeWriteAt, FakeSync, FakeClose, FakeRename};

// Reserves `blocks` places of `size` bytes and writes each from a thread of its own, as the batch
// does; the first failure of any thread is rethrown here, on the test's thread.
void WriteBlocksAtPlaces(AtomicFile& file, int blocks, std::size_t size) {
    std::vector<std::uint64_t> places;
    for (int block = 0; block < blocks; ++block) {
        places.push_back(file.Reserve(size));
    }
    std::vector<std::thread> threads;
    std::vector<std::string> errors(places.size());
    for (std::size_t block = 0; block < places.size(); ++block) {
        threads.emplace_back([&, block] {
            try {
                file.WriteAt(places[block], std::string(size, 'x'));
            } catch (const EOutputError& error) {
                errors[block] = error.Message();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::string& error : errors) {
        if (!error.empty()) {
            throw EOutputError(error, "");
        }
    }
}

class AtomicFileFailureTest : public testing::TestWithParam<Injected> {
protected:
    void SetUp() override {
        failing = GetParam();
        writes = 0;
        SetFileCallsForTesting(&FakeCalls);
    }
    void TearDown() override { SetFileCallsForTesting(nullptr); }

    trevian::testing::TestFolder folder_{"atomic"};
};

// Whichever call fails, the old file is untouched, no temporary file is left, and the message
// names the target and the cause in Russian.
TEST_P(AtomicFileFailureTest, TheOldFileStaysAndTheCauseIsNamed) {
    const fs::path target = folder_.Path() / "table.csv";
    WriteFile(target, OldContents);
    const std::string expected =
        "Не удалось записать файл «" + target.string() + "»: " + GetParam().reason;
    try {
        AtomicFile file(target);
        // More than the writer buffers, so that writes happen before the end.
        file.Write(std::string(3 << 20, 'x'));
        file.Write("the end\n");
        file.Commit();
        ADD_FAILURE() << "the commit succeeded";
    } catch (const EOutputError& error) {
        EXPECT_EQ(error.Message(), expected);
    }
    EXPECT_EQ(ReadFile(target), OldContents);
    EXPECT_EQ(Entries(folder_.Path()), std::vector<std::string>{"table.csv"});
}

// The same when the bytes are written at their places by several threads, as the batch writes
// its tables: blocks whose places are given in order and written in any order.
TEST_P(AtomicFileFailureTest, TheOldFileStaysAndTheCauseIsNamedWhenWrittenAtPlaces) {
    const fs::path target = folder_.Path() / "table.csv";
    WriteFile(target, OldContents);
    const std::string expected =
        "Не удалось записать файл «" + target.string() + "»: " + GetParam().reason;
    try {
        AtomicFile file(target);
        ASSERT_TRUE(file.CanPlaceWrites());
        WriteBlocksAtPlaces(file, 4, 1 << 20);
        file.Commit();
        ADD_FAILURE() << "the commit succeeded";
    } catch (const EOutputError& error) {
        EXPECT_EQ(error.Message(), expected);
    }
    EXPECT_EQ(ReadFile(target), OldContents);
    EXPECT_EQ(Entries(folder_.Path()), std::vector<std::string>{"table.csv"});
}

const Injected kInjectedFailures[] = {
    Injected{"write_no_room", Call::Write, ENOSPC, "на диске нет места"},
#ifdef EDQUOT
    // Windows has no disk quotas of this kind.
    Injected{"write_quota", Call::Write, EDQUOT, "на диске нет места"},
#endif
    Injected{"write_broken_disk", Call::Write, EIO, "ошибка ввода-вывода на диске"},
    Injected{"short_write_then_no_room", Call::ShortWrite, ENOSPC, "на диске нет места"},
    Injected{"write_that_takes_nothing", Call::EmptyWrite, 0, "на диске нет места"},
    Injected{"sync_no_room", Call::Sync, ENOSPC, "на диске нет места"},
    Injected{"sync_broken_disk", Call::Sync, EIO, "ошибка ввода-вывода на диске"},
    Injected{"close_no_room", Call::Close, ENOSPC, "на диске нет места"},
    Injected{"rename_refused", Call::Rename, EACCES, "нет прав на запись"},
    // An error with no text of its own is named by its code, never in English.
    Injected{"rename_across_devices", Call::Rename, EXDEV, "системная ошибка с кодом 18 (EXDEV)"},
};

INSTANTIATE_TEST_SUITE_P(Calls, AtomicFileFailureTest, testing::ValuesIn(kInjectedFailures),
                         [](const testing::TestParamInfo<Injected>& info) {
                             return std::string(info.param.name);
                         });

// Bytes in order, then blocks placed in order and written from several threads in the reverse
// order: the file is the bytes in order, whatever thread wrote which block when.
TEST(AtomicFilePlacesTest, BlocksWrittenAtTheirPlacesMakeTheFileInOrder) {
    trevian::testing::TestFolder folder("atomic-places");
    const fs::path target = folder.Path() / "table.csv";
    WriteFile(target, OldContents);
    AtomicFile file(target);
    file.Write("header\n");
    std::vector<std::string> blocks;
    std::vector<std::uint64_t> places;
    std::string expected = "header\n";
    for (int block = 0; block < 16; ++block) {
        // Sizes that differ, some above the writer's buffer, one empty.
        blocks.push_back(std::string(block == 5 ? 0 : (block * 97'003) % (3 << 20) + 1,
                                     static_cast<char>('a' + block)));
        places.push_back(file.Reserve(blocks.back().size()));
        expected += blocks.back();
    }
    std::vector<std::thread> threads;
    for (std::size_t block = blocks.size(); block-- > 0;) {
        threads.emplace_back([&, block] { file.WriteAt(places[block], blocks[block]); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ReadFile(target), OldContents) << "the target changed before the commit";
    file.Commit();
    EXPECT_EQ(ReadFile(target), expected);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"table.csv"});
}

// Real disks, mounted by tests/exchange/on-small-disks in a namespace of the test's own: a 64 kB
// tmpfs, and a read-only one that holds kept.json.
fs::path Mounted(const char* variable) {
    const char* path = std::getenv(variable);
    return path != nullptr ? fs::path(path) : fs::path();
}

TEST(AtomicFileOnRealDisksTest, AFullDiskLeavesTheOldFileWhole) {
    const fs::path disk = Mounted("TREVIAN_SMALL_DISK");
    if (disk.empty()) {
        GTEST_SKIP() << "run by on-small-disks";
    }
    const fs::path target = disk / "results.csv";
    WriteFile(target, OldContents);
    try {
        CsvWriter writer(target);
        const std::string line(1000, 'x');
        for (int row = 0; row < 200; ++row) {
            const Cell cell{std::string_view(line)};
            writer.WriteRow(std::span<const Cell>(&cell, 1));
        }
        writer.Commit();
        ADD_FAILURE() << "200 kB fitted on a 64 kB disk";
    } catch (const EOutputError& error) {
        EXPECT_EQ(error.Message(),
                  "Не удалось записать файл «" + target.string() + "»: на диске нет места");
    }
    EXPECT_EQ(ReadFile(target), OldContents);
    EXPECT_EQ(Entries(disk), std::vector<std::string>{"results.csv"});
    fs::remove(target);
}

TEST(AtomicFileOnRealDisksTest, AFullDiskLeavesTheOldFileWholeWhenWrittenAtPlaces) {
    const fs::path disk = Mounted("TREVIAN_SMALL_DISK");
    if (disk.empty()) {
        GTEST_SKIP() << "run by on-small-disks";
    }
    const fs::path target = disk / "results.csv";
    WriteFile(target, OldContents);
    try {
        AtomicFile file(target);
        file.Write("header\n");
        WriteBlocksAtPlaces(file, 8, 25'000);
        file.Commit();
        ADD_FAILURE() << "200 kB fitted on a 64 kB disk";
    } catch (const EOutputError& error) {
        EXPECT_EQ(error.Message(),
                  "Не удалось записать файл «" + target.string() + "»: на диске нет места");
    }
    EXPECT_EQ(ReadFile(target), OldContents);
    EXPECT_EQ(Entries(disk), std::vector<std::string>{"results.csv"});
    fs::remove(target);
}

TEST(AtomicFileOnRealDisksTest, AReadOnlyDiskIsRefusedAndLeftAlone) {
    const fs::path disk = Mounted("TREVIAN_READONLY_DISK");
    if (disk.empty()) {
        GTEST_SKIP() << "run by on-small-disks";
    }
    const fs::path target = disk / "kept.json";
    const std::string before = ReadFile(target);
    ASSERT_FALSE(before.empty());
    try {
        AtomicFile file(target);
        file.Write("new");
        file.Commit();
        ADD_FAILURE() << "written on a read-only disk";
    } catch (const EOutputError& error) {
        EXPECT_EQ(error.Message(),
                  "Не удалось записать файл «" + target.string() + "»: нет прав на запись");
    }
    EXPECT_EQ(ReadFile(target), before);
    EXPECT_EQ(Entries(disk), std::vector<std::string>{"kept.json"});
}

} // namespace
