#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace trevian::batch {

// The cores this process may run on: its affinity mask, which `taskset`, cgroups' cpusets and
// containers narrow, where the hardware count would give every core of the machine. One
// implementation for each system.
unsigned UsableCores();

// Tasks made one after another on the calling thread, worked on by `jobs` threads, and their
// results consumed on the calling thread in the order the tasks were made, so the output does
// not depend on the number of threads. The work is computation, so threads beyond the usable
// cores would add no speed, only tasks held: there are at most that many, and at most twice as
// many tasks in flight, which bounds the memory whatever `jobs` asks for. A task whose work throws
// has its error rethrown when its turn to be consumed comes, and nothing after it is consumed. With
// one job everything runs on the calling thread. leaving, when given, runs on each worker thread as
// it ends.
template <typename Task, typename Result>
void RunOrdered(unsigned jobs, const std::function<bool(Task&)>& make,
                const std::function<void(Task&, Result&)>& work,
                const std::function<void(Task&, Result&)>& consume,
                const std::function<void()>& leaving = {}) {
    jobs = std::min(jobs, UsableCores());
    if (jobs <= 1) {
        Task task;
        Result result;
        while (make(task)) {
            work(task, result);
            consume(task, result);
            result = Result();
        }
        return;
    }

    struct Slot {
        std::uint64_t sequence;
        Task task;
        Result result;
        std::exception_ptr error;
        bool taken = false;
        bool done = false;
    };
    std::mutex mutex;
    // Each side is woken only for what it waits on: a worker for a task made (one worker a
    // task), the calling thread for the oldest task done.
    std::condition_variable taskMade;
    std::condition_variable frontDone;
    std::deque<Slot> slots; // in sequence order, from the oldest unconsumed one
    bool stopping = false;

    const auto worker = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            Slot* slot = nullptr;
            taskMade.wait(lock, [&] {
                for (Slot& candidate : slots) {
                    if (!candidate.taken) {
                        slot = &candidate;
                        return true;
                    }
                }
                return stopping;
            });
            if (slot == nullptr) {
                lock.unlock();
                if (leaving) {
                    leaving();
                }
                return;
            }
            slot->taken = true;
            lock.unlock();
            try {
                work(slot->task, slot->result);
            } catch (...) {
                slot->error = std::current_exception();
            }
            lock.lock();
            slot->done = true;
            if (slot == &slots.front()) {
                frontDone.notify_one();
            }
        }
    };

    std::vector<std::thread> threads;
    const auto stop = [&] {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        taskMade.notify_all();
        for (std::thread& thread : threads) {
            thread.join();
        }
    };
    try {
        for (unsigned i = 0; i < jobs; ++i) {
            threads.emplace_back(worker);
        }
        const std::size_t limit = 2 * static_cast<std::size_t>(jobs);
        std::uint64_t made = 0;
        bool more = true;
        for (;;) {
            std::unique_lock lock(mutex);
            // Slots of a deque keep their place while others are added at the back.
            while (more && slots.size() < limit) {
                lock.unlock();
                Task task;
                more = make(task);
                lock.lock();
                if (more) {
                    slots.push_back(Slot{made++, std::move(task), Result(), nullptr});
                    taskMade.notify_one();
                }
            }
            if (slots.empty()) {
                break;
            }
            frontDone.wait(lock, [&] { return slots.front().done; });
            Slot& front = slots.front();
            lock.unlock();
            if (front.error) {
                std::rethrow_exception(front.error);
            }
            consume(front.task, front.result);
            lock.lock();
            slots.pop_front();
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
}

} // namespace trevian::batch
