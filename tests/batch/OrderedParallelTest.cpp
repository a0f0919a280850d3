#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#ifdef _WIN32
#include <windows.h>

#include <bit>
#else
#include <sched.h>
#endif
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "batch/OrderedParallel.h"

namespace trevian::batch {
namespace {

#ifdef _WIN32
// Keeps the process on the first `cores` of the cores it may use, as `start /affinity` does; the
// earlier mask comes back at the end.
class CoreLimit {
public:
    explicit CoreLimit(int cores) {
        DWORD_PTR system = 0;
        EXPECT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &before_, &system));
        DWORD_PTR narrowed = 0;
        for (int cpu = 0, kept = 0; cpu < 64 && kept < cores; ++cpu) {
            if ((before_ >> cpu) & 1) {
                narrowed |= DWORD_PTR{1} << cpu;
                ++kept;
            }
        }
        cores_ = std::popcount(static_cast<unsigned long long>(narrowed));
        EXPECT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), narrowed));
    }
    ~CoreLimit() { ::SetProcessAffinityMask(::GetCurrentProcess(), before_); }
    CoreLimit(const CoreLimit&) = delete;
    CoreLimit& operator=(const CoreLimit&) = delete;

    unsigned Cores() const { return static_cast<unsigned>(cores_); }

private:
    DWORD_PTR before_ = 0;
    int cores_ = 0;
};
#else
// Keeps the calling thread, and so the threads it starts, on the first `cores` of the cores it
// may use, as `taskset` does to the whole program; the earlier mask comes back at the end.
class CoreLimit {
public:
    explicit CoreLimit(int cores) {
        CPU_ZERO(&before_);
        EXPECT_EQ(::sched_getaffinity(0, sizeof before_, &before_), 0);
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cores; ++cpu) {
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &narrowed);
                ++kept;
            }
        }
        cores_ = CPU_COUNT(&narrowed);
        EXPECT_EQ(::sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    }
    ~CoreLimit() { ::sched_setaffinity(0, sizeof before_, &before_); }
    CoreLimit(const CoreLimit&) = delete;
    CoreLimit& operator=(const CoreLimit&) = delete;

    unsigned Cores() const { return static_cast<unsigned>(cores_); }

private:
    cpu_set_t before_;
    int cores_ = 0;
};
#endif

// Sixty-four jobs asked for on two cores: no more threads work than there are cores, and no more
// tasks are held than twice that, so the memory a task holds is bounded by the machine, not by
// the option. The results still come in the order the tasks were made.
TEST(RunOrderedTest, HoldsTasksForTheCoresNotForTheJobsAskedFor) {
    const CoreLimit limit(2);
    ASSERT_EQ(UsableCores(), limit.Cores());
    constexpr int kTasks = 400;
    int made = 0;
    int consumed = 0;
    int mostHeld = 0;
    std::atomic<int> working = 0;
    std::atomic<int> mostWorking = 0;
    std::mutex threadsMutex;
    std::set<std::thread::id> threads;
    std::vector<int> order;
    RunOrdered<int, int>(
        64,
        [&](int& task) {
            if (made == kTasks) {
                return false;
            }
            task = made++;
            mostHeld = std::max(mostHeld, made - consumed);
            return true;
        },
        [&](int& task, int& result) {
            const int now = ++working;
            int most = mostWorking.load();
            while (now > most && !mostWorking.compare_exchange_weak(most, now)) {
            }
            {
                const std::lock_guard lock(threadsMutex);
                threads.insert(std::this_thread::get_id());
            }
            // Long enough for every idle worker to take a task of its own meanwhile.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            result = task * 2;
            --working;
        },
        [&](int& task, int& result) {
            EXPECT_EQ(result, task * 2);
            order.push_back(task);
            ++consumed;
        });
    EXPECT_EQ(consumed, kTasks);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_LE(mostHeld, static_cast<int>(2 * limit.Cores()));
    EXPECT_LE(mostWorking.load(), static_cast<int>(limit.Cores()));
    EXPECT_LE(threads.size(), limit.Cores());
}

// The finishing stage: each task is finished once, after its turn was consumed, on the workers
// and several at once, and a task stays in flight until it is finished. A finish that fails has
// its error rethrown on the calling thread once every task made before it is finished.
TEST(RunOrderedTest, FinishesEveryTaskAfterItsTurnOnTheWorkers) {
    const CoreLimit limit(4);
    constexpr int kTasks = 300;
    int made = 0;
    int consumed = 0;
    std::atomic<int> finished = 0;
    std::atomic<int> finishingAtOnce = 0;
    std::atomic<int> mostFinishingAtOnce = 0;
    std::vector<std::atomic<int>> stage(kTasks);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> finishedOnCaller = false;
    int mostHeld = 0;
    RunOrdered<int, int>(
        8,
        [&](int& task) {
            if (made == kTasks) {
                return false;
            }
            task = made++;
            mostHeld = std::max(mostHeld, made - finished.load());
            return true;
        },
        [&](int& task, int& result) {
            result = task + 1;
            stage[task] = 1;
        },
        [&](int& task, int& result) {
            EXPECT_EQ(task, consumed);
            EXPECT_EQ(stage[task].load(), 1);
            result *= 10;
            stage[task] = 2;
            ++consumed;
        },
        {},
        [&](int& task, int& result) {
            EXPECT_EQ(result, (task + 1) * 10) << "finished before its turn was consumed";
            EXPECT_EQ(stage[task].exchange(3), 2) << "task " << task;
            finishedOnCaller = finishedOnCaller || std::this_thread::get_id() == caller;
            const int now = ++finishingAtOnce;
            int most = mostFinishingAtOnce.load();
            while (now > most && !mostFinishingAtOnce.compare_exchange_weak(most, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --finishingAtOnce;
            ++finished;
        });
    EXPECT_EQ(consumed, kTasks);
    EXPECT_EQ(finished.load(), kTasks);
    EXPECT_TRUE(std::all_of(stage.begin(), stage.end(), [](const auto& s) { return s == 3; }));
    EXPECT_FALSE(finishedOnCaller.load());
    EXPECT_GT(mostFinishingAtOnce.load(), 1);
    EXPECT_LE(mostHeld, static_cast<int>(2 * limit.Cores()));

    std::atomic<int> finishedBefore = 0;
    made = 0;
    try {
        RunOrdered<int, int>(
            8,
            [&](int& task) {
                task = made++;
                return made <= kTasks;
            },
            [](int&, int&) {},
            [](int&, int&) {},
            {},
            [&](int& task, int&) {
                if (task == 100) {
                    throw std::runtime_error("no room");
                }
                ++finishedBefore;
            });
        ADD_FAILURE() << "the finish's error was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no room");
    }
    EXPECT_GE(finishedBefore.load(), 100);
}

} // namespace
} // namespace trevian::batch
