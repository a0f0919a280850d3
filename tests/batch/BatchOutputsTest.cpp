/*
 * Runs the batch program as a separate process inside a test folder and judges it by its exit
 * status, the text it prints, the bytes of its files and the folder's complete list of names. The
 * fixture puts a small in.csv there first; a test then prepares its targets, starts the program
 * through Run or Shell, and compares what is left with what it expects. Refusals and signals are
 * tables of parameters, each row becoming a test of its own. Only the signal test starts the
 * program without a shell, because it needs the process id. Tests that need root or a small disk
 * skip themselves where these are lacking.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/batch/BatchTestSupport.h"
#include "tests/support/TestFolder.h"

// Where the batch's tables go: refusals that leave every file as it was, the kinds of target
// (links, FIFOs, devices, standard output), the old file's mode, and interrupted runs.

extern char** environ;

namespace trevian::batch {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::Result;
using testing::Shell;
using testing::WriteFile;

// The macro has to expand to a string literal. Run changes folder before starting the program, so
// a relative path here would be looked up from the test folder.
const std::string Program = TREVIAN_BATCH_PROGRAM;
// One series, A, with four years in a row: small enough to read, and compared byte for byte after
// a refusal.
const std::string Series = "region,year,value\nA,1999,10\nA,2000,12\nA,2001,13\nA,2002,15\n";
const std::string Earlier = "earlier results\n";

// Gtest builds a new fixture for each test, so no test sees another's files.
class BatchOutputsTest : public ::testing::Test {
protected:
    // Since this runs before every test body, the expected lists of names below include in.csv.
    void SetUp() override { WriteFile(Path("in.csv"), Series); }

    std::string Path(const std::string& name) const { return (folder_.Path() / name).string(); }
    // The program run inside the folder, so that relative names land there.
    Result Run(const std::string& arguments) const {
        // The arguments go into the shell line unquoted, so a case may carry a redirection such as
        // "< in.csv", while a path with spaces must bring its own quotes. Standard error is joined
        // in, so messages and tables both arrive in the result's out.
        return Shell("cd '" + folder_.Path().string() + "' && " + Program + " -q " + arguments +
                     " 2>&1");
    }

    // Every name in the folder, hidden temporaries included.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        // The directory iterator promises no order; sorting lets two lists be compared with ==.
        std::sort(names.begin(), names.end());
        return names;
    }

    trevian::testing::TestFolder folder_{"batch-out"};
};

// One row of the refusal table. The name becomes part of the gtest name, so it must be unique and
// hold only letters, digits and underscores.
struct Refusal {
    const char* name;
    // Made in the folder before the run.
    std::function<void(const fs::path&)> prepare;
    std::string arguments;
    // A part of the expected message, searched for anywhere in the output, so the text around it
    // may change.
    const char* message;
};

// Gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Refusal;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class BatchOutputRefusalTest : public BatchOutputsTest,
                               public ::testing::WithParamInterface<Refusal> {};

// Exit 2, and every file as it was: the input, the old results and the folder's names.
TEST_P(BatchOutputRefusalTest, RefusesBeforeWritingAndLeavesEveryFileAsItWas) {
    const Refusal& refusal = GetParam();
    // Written for every case, even those that never name out.csv, so that damage to old results
    // shows wherever the refusal comes from.
    WriteFile(Path("out.csv"), Earlier);
    refusal.prepare(folder_.Path());
    // Taken after prepare, so the case's own links and folders belong to the expected state.
    const std::vector<std::string> before = Entries();
    const Result result = Run(refusal.arguments);
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_NE(result.out.find(refusal.message), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile(Path("in.csv")), Series);
    EXPECT_EQ(ReadFile(Path("out.csv")), Earlier);
    // Catches new names as well as lost ones: a half-made table or a hidden temporary would
    // lengthen the list.
    EXPECT_EQ(Entries(), before);
}

const auto Nothing = [](const fs::path&) {};

// Some rows differ in what it takes to notice the clash. "./new.csv" and "new.csv" name a file
// that does not exist yet, so the two paths themselves have to be compared. Where --years is at
// fault and -o is good, the unchanged out.csv shows that both targets were checked before the
// first was written.
INSTANTIATE_TEST_SUITE_P(
    Targets, BatchOutputRefusalTest,
    ::testing::Values(
        Refusal{"output_is_the_input", Nothing, "in.csv -o in.csv", "это входной файл"},
        Refusal{"output_is_the_input_by_another_path",
                [](const fs::path& folder) { fs::create_directory(folder / "sub"); },
                "in.csv -o sub/../in.csv", "это входной файл"},
        Refusal{"output_is_a_link_to_the_input",
                [](const fs::path& folder) {
                    // The link holds the full path of the input, so resolving it leads to the same
                    // path as in.csv.
                    fs::create_symlink(folder / "in.csv", folder / "link.csv");
                },
                "in.csv -o link.csv", "это входной файл"},
        Refusal{"output_is_a_hard_link_to_the_input",
                [](const fs::path& folder) {
                    // A hard link is a second name with nothing to resolve: both paths stay
                    // different, and only the identity of the file shows that they are one.
                    fs::create_hard_link(folder / "in.csv", folder / "same.csv");
                },
                "in.csv -o same.csv", "это входной файл"},
        Refusal{"years_is_the_input", Nothing, "in.csv -o out.csv --years ./in.csv",
                "это входной файл"},
        Refusal{"standard_input_is_the_output", Nothing, "- -o in.csv < in.csv",
                "это входной файл"},
        Refusal{"both_outputs_one_existing_file", Nothing, "in.csv -o out.csv --years out.csv",
                "тот же файл"},
        Refusal{"both_outputs_one_new_file", Nothing, "in.csv -o new.csv --years ./new.csv",
                "тот же файл"},
        Refusal{"both_outputs_standard_output", Nothing, "in.csv --years -", "тот же файл"},
        Refusal{"years_is_a_folder",
                [](const fs::path& folder) { fs::create_directory(folder / "years"); },
                "in.csv -o out.csv --years years", "на этом месте папка"},
        Refusal{"years_in_a_missing_folder", Nothing, "in.csv -o out.csv --years absent/y.csv",
                "нет такой папки"},
        Refusal{"output_is_a_folder",
                [](const fs::path& folder) { fs::create_directory(folder / "results"); },
                "in.csv -o results --years y.csv", "на этом месте папка"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(BatchOutputsTest, ALinkIsWrittenThroughAndTheModeIsKept) {
    WriteFile(Path("real.csv"), Earlier);
    // Owner-only access differs from what a new file gets under a usual umask, so a replacement
    // made without copying the mode would be noticed.
    fs::permissions(Path("real.csv"), fs::perms::owner_read | fs::perms::owner_write);
    // A relative target is resolved from the link's own folder, here the test folder.
    fs::create_symlink("real.csv", Path("link.csv"));
    const Result result = Run("in.csv -o link.csv");
    ASSERT_EQ(result.status, 0) << result.out;
    // Renaming a finished table over link.csv would turn the link into a regular file and leave
    // real.csv with the old text.
    EXPECT_TRUE(fs::is_symlink(Path("link.csv")));
    // rfind with position 0 can match only at the start, so comparing with 0 means "begins with".
    // A table in a file opens with the UTF-8 byte-order mark, before the header.
    EXPECT_EQ(ReadFile(Path("real.csv")).rfind("\xEF\xBB\xBFregion,first_year", 0), 0u);
    EXPECT_EQ(fs::status(Path("real.csv")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"in.csv", "link.csv", "real.csv"}));
}

TEST_F(BatchOutputsTest, DashAndAFifoAreWrittenAsStreams) {
    const Result dash = Run("in.csv -o - --no-statistics");
    ASSERT_EQ(dash.status, 0) << dash.out;
    // On standard output the header must be the very first bytes, with no byte-order mark before
    // it.
    EXPECT_EQ(dash.out.rfind("region,first_year,last_year,a,b", 0), 0u) << dash.out;
    const Result years = Run("in.csv -o out.csv --years -");
    ASSERT_EQ(years.status, 0) << years.out;
    EXPECT_EQ(years.out.rfind("region,year,value,trend,deviation\nA,1999,10", 0), 0u) << years.out;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"in.csv", "out.csv"})) << "no file named -";
    // A workbook is made in a temporary file first, which is gone once it is copied out.
    const Result workbook = Shell("cd '" + folder_.Path().string() + "' && TMPDIR=. " + Program +
                                  " -q in.csv --format xlsx -o - > book.xlsx 2>&1; echo $?");
    // The program's own output and messages go to book.xlsx, so the pipe carries only the status
    // printed by echo: "0\n" means success. TMPDIR=. puts the temporary workbook in this folder,
    // where the list of names would show it if it stayed.
    EXPECT_EQ(workbook.out, "0\n");
    // An xlsx workbook is a ZIP archive, and these four bytes open its first entry.
    EXPECT_EQ(ReadFile(Path("book.xlsx")).rfind("PK\x03\x04", 0), 0u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"book.xlsx", "in.csv", "out.csv"}));
    fs::remove(Path("book.xlsx"));

    // Opening a FIFO for reading waits for a writer, so cat is started in the background before
    // the batch; timeout ends a reader that no writer ever joins.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // The reader takes the stream as it comes, while the batch writes it.
    const Result through =
        Shell("cd '" + folder_.Path().string() + "' && (timeout 20 cat fifo > got.csv &) && " +
              Program + " -q in.csv -o fifo 2>&1; wait");
    ASSERT_EQ(through.status, 0) << through.out;
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));
    // The background cat may not have written yet when the shell returns, so its file is polled
    // for up to 200 times 10 ms, about two seconds.
    for (int i = 0; i < 200 && ReadFile(Path("got.csv")).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The out.csv made earlier in this test comes from the same input and options, so the stream
    // must carry the same bytes as a file.
    EXPECT_EQ(ReadFile(Path("got.csv")), ReadFile(Path("out.csv")));
}

// A device node of its own, so that a fault would replace it rather than the system's /dev/null.
TEST_F(BatchOutputsTest, ADeviceStaysADevice) {
    // Character device 1, 3 is the null device on Linux.
    if (::mknod(Path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    // Both tables may go to one device, though a regular file named twice is refused.
    const Result result = Run("in.csv -o null --years null");
    ASSERT_EQ(result.status, 0) << result.out;
    struct stat info {};
    ASSERT_EQ(::stat(Path("null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"in.csv", "null"}));
}

// One message for a full disk, whether the table goes to a file or to standard output. The file
// is a full device of the test's own, so that a fault would replace it rather than the system's.
TEST_F(BatchOutputsTest, AFullDiskIsNamedInRussianOnEveryRoute) {
    // The order of the redirections matters: standard error is tied to the pipe first, and only
    // then does standard output move to /dev/full. The other way round, the message would go to
    // the full device too.
    const Result output =
        Shell("cd '" + folder_.Path().string() + "' && " + Program + " -q in.csv 2>&1 > /dev/full");
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out,
              "trevian-batch: Не удалось записать стандартный вывод: на диске нет места\n");
    // Character device 1, 7 is Linux's full device, where every write fails for want of space. The
    // check of standard output above needs no root, so it comes before this possible skip.
    if (::mknod(Path("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    const Result file = Run("in.csv -o full");
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(file.out, "trevian-batch: Не удалось записать файл «full»: на диске нет места\n");
    EXPECT_TRUE(fs::is_character_file(Path("full")));
}

// On a real full disk (tests/support/on-small-disks) the user reads one line in Russian whatever
// the format, with nothing of libxlsxwriter's own English diagnostics, and no file is left.
TEST_F(BatchOutputsTest, OnAFullDiskEveryFormatSaysOnlyWhyInRussian) {
    // Holds the folder where the small disk is mounted; it must be empty at the start, as the loop
    // checks that it is empty after each format.
    const char* disk = std::getenv("TREVIAN_SMALL_DISK");
    if (disk == nullptr) {
        GTEST_SKIP() << "run by on-small-disks";
    }
    std::string input = "region,year,value\n";
    // 2000 series of 10 years give 20,000 rows. Series 100 in its year 2 gives "R100,2002,10.5",
    // from 100 % 97 + 2 * 3 + 1 = 10.
    for (int series = 0; series < 2000; ++series) {
        for (int year = 0; year < 10; ++year) {
            input += 'R' + std::to_string(series) + ',' + std::to_string(2000 + year) + ',' +
                     std::to_string(series % 97 + year * 3 + 1) + ".5\n";
        }
    }
    // The input stays in the test folder, so the small disk's room goes to the output alone.
    WriteFile(Path("big.csv"), input);
    for (const std::string format : {"csv", "tsv", "jsonl", "xlsx"}) {
        const std::string target = std::string(disk) + "/out." + format;
        const Result result = Run("--format " + format + " big.csv -o '" + target + "'");
        EXPECT_EQ(result.status, 2) << format;
        // Compared whole, so any extra line from a library fails the test. The target appears as
        // it was given on the command line.
        EXPECT_EQ(result.out, "trevian-batch: Не удалось записать файл «" + target +
                                  "»: на диске нет места\n")
            << format;
        // Besides proving the clean-up, an empty disk gives the next format the same room.
        EXPECT_TRUE(fs::is_empty(disk)) << format;
    }
}

// The per-year table, written at its places by every job, on a full disk: the run fails with the
// one line, the disk holds nothing of it, and the per-series table beside it (on a disk with room)
// is not written either, since both tables are written or neither.
TEST_F(BatchOutputsTest, OnAFullDiskThePerYearTableWrittenByEveryJobFailsWhole) {
    const char* disk = std::getenv("TREVIAN_SMALL_DISK");
    if (disk == nullptr) {
        GTEST_SKIP() << "run by on-small-disks";
    }
    std::string input = "region,year,value\n";
    for (int series = 0; series < 4000; ++series) {
        for (int year = 0; year < 10; ++year) {
            input += 'R' + std::to_string(series) + ',' + std::to_string(2000 + year) + ',' +
                     std::to_string(series % 97 + year * 3 + 1) + ".5\n";
        }
    }
    WriteFile(Path("big.csv"), input);
    for (const std::string format : {"csv", "tsv", "jsonl"}) {
        // One job and four must end alike: the same status, the same single line and nothing left.
        for (const std::string jobs : {"1", "4"}) {
            // Only the per-year table goes to the small disk; the series table has a relative name
            // and so lands in the test folder.
            const std::string target = std::string(disk) + "/years." + format;
            const Result result = Run("--format " + format + " --jobs " + jobs +
                                      " big.csv -o series." + format + " --years '" + target + "'");
            EXPECT_EQ(result.status, 2) << format << ", " << jobs << " jobs";
            EXPECT_EQ(result.out, "trevian-batch: Не удалось записать файл «" + target +
                                      "»: на диске нет места\n")
                << format << ", " << jobs << " jobs";
            EXPECT_TRUE(fs::is_empty(disk)) << format << ", " << jobs << " jobs";
            // No series table and no hidden temporary may remain beside the inputs.
            EXPECT_EQ(Entries(), (std::vector<std::string>{"big.csv", "in.csv"}))
                << format << ", " << jobs << " jobs";
        }
    }
}

struct Interruption {
    const char* name;
    int signal;
};

void PrintTo(const Interruption& interruption, std::ostream* out) {
    *out << interruption.name;
}

class BatchInterruptionTest : public BatchOutputsTest,
                              public ::testing::WithParamInterface<Interruption> {
protected:
    // Enough series that the tables take a few seconds to write on one thread.
    void WriteLargeInput() {
        // Binary mode keeps "\n" as one byte on every platform.
        std::ofstream out(Path("big.csv"), std::ios::binary);
        out << "region,year,value\n";
        std::string block;
        // 100,000 series of 30 years make three million rows. Series 3 in its year 2 gives
        // "R3,1996,52.5", from (21 + 26) % 500 + 5 = 52.
        for (int series = 0; series < 100'000; ++series) {
            for (int year = 0; year < 30; ++year) {
                block += 'R' + std::to_string(series) + ',' + std::to_string(1994 + year) + ',' +
                         std::to_string((series * 7 + year * 13) % 500 + 5) + ".5\n";
            }
            // Handing over the text after each mebibyte keeps memory small without a stream call
            // for every row.
            if (block.size() > (1 << 20)) {
                out << block;
                block.clear();
            }
        }
        out << block;
    }

    // Relies on ".tmp-" being part of the program's temporary names; if those change, this pattern
    // must follow, or the test will wait out its deadline and fail.
    bool AnyTemporary() const {
        for (const std::string& name : Entries()) {
            if (name.find(".tmp-") != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// Killed mid-write, the run leaves the old results and no hidden temporary file.
TEST_P(BatchInterruptionTest, LeavesNoTemporaryFileBehind) {
    WriteLargeInput();
    WriteFile(Path("out.csv"), Earlier);
    // Full paths, since the child starts in the test's own working folder. One job makes the
    // writing last long enough to be interrupted.
    const std::vector<std::string> arguments{
        Program, "-q", "-j", "1", Path("big.csv"), "-o", Path("out.csv"), "--years", Path("y.csv")};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        // The pointers lead into the strings of arguments, which must stay alive and unchanged
        // until the spawn returns.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn returns the error number itself, with 0 for success. Without a shell between,
    // child is the program's own id and the signal reaches it directly.
    ASSERT_EQ(::posix_spawn(&child, Program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until writing has visibly begun, as an earlier signal would have nothing to clean up.
    // A child that ends early or never writes costs at most 60 seconds.
    while (!AnyTemporary() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Noted before the signal, since the temporaries should be gone afterwards, and asserted only
    // after waitpid, so that a failure leaves no child unreaped.
    const bool seen = AnyTemporary();
    ::kill(child, GetParam().signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(seen) << "the run wrote no temporary file to interrupt";
    // The process must die of the signal itself: a handler that cleaned up and then called exit
    // would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal";
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    // y.csv is absent, so the second table was not published either.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"big.csv", "in.csv", "out.csv"}));
    EXPECT_EQ(ReadFile(Path("out.csv")), Earlier);
}

// All three signals can be caught, which gives the program its chance to remove temporaries;
// SIGKILL would not.
INSTANTIATE_TEST_SUITE_P(Signals, BatchInterruptionTest,
                         ::testing::Values(Interruption{"SIGINT", SIGINT},
                                           Interruption{"SIGTERM", SIGTERM},
                                           Interruption{"SIGHUP", SIGHUP}),
                         [](const ::testing::TestParamInfo<Interruption>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace trevian::batch
