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

} // namespace
} // namespace trevian::batch
