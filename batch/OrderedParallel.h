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
//
// finish, when given, runs on a worker after the task was consumed, in any order and on several
// tasks at once: what must follow the ordered step but needs no order itself, such as writing a
// result at the place its turn gave it. A task stays in flight until it is finished, and an error
// of its finish is rethrown on the calling thread once the tasks made before it are finished.
template <typename Task, typename Result>
void RunOrdered(unsigned jobs, const std::function<bool(Task&)>& make,
                const std::function<void(Task&, Result&)>& work,
                const std::function<void(Task&, Result&)>& consume,
                const std::function<void()>& leaving = {},
                const std::function<void(Task&, Result&)>& finish = {}) {
    jobs = std::min(jobs, UsableCores());
    if (jobs <= 1) {
        Task task;
        Result result;
        while (make(task)) {
            work(task, result);
            consume(task, result);
            if (finish) {
                finish(task, result);
            }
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
        bool consumed = false;
        bool finishing = false;
        bool finished = false;
    };
    std::mutex mutex;
    // Each side is woken only for what it waits on: a worker for a task made or consumed (one
    // worker a task), the calling thread for the task whose turn is next, done, or the oldest one
    // finished.
    std::condition_variable taskReady;
    std::condition_variable turnReady;
    std::deque<Slot> slots; // in sequence order, from the oldest unfinished one
    // The sequence of the next task to consume.
    std::uint64_t turn = 0;
    bool stopping = false;

    const auto worker = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            Slot* slot = nullptr;
            bool finishing = false;
            taskReady.wait(lock, [&] {
                if (stopping) {
                    return true;
                }
                // A task to finish first: it frees its place for the next one.
                for (Slot& candidate : slots) {
                    if (candidate.consumed && !candidate.finishing) {
                        slot = &candidate;
                        finishing = true;
                        return true;
                    }
                }
                for (Slot& candidate : slots) {
                    if (!candidate.taken) {
                        slot = &candidate;
                        return true;
                    }
                }
                return false;
            });
            if (slot == nullptr) {
                lock.unlock();
                if (leaving) {
                    leaving();
                }
                return;
            }
            (finishing ? slot->finishing : slot->taken) = true;
            lock.unlock();
            try {
                (finishing ? finish : work)(slot->task, slot->result);
            } catch (...) {
                slot->error = std::current_exception();
            }
            lock.lock();
            (finishing ? slot->finished : slot->done) = true;
            if (finishing ? slot == &slots.front() : slot->sequence == turn) {
                turnReady.notify_one();
            }
        }
    };

    std::vector<std::thread> threads;
    const auto stop = [&] {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        taskReady.notify_all();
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
        std::unique_lock lock(mutex);
        for (;;) {
            while (!slots.empty() && slots.front().finished) {
                if (slots.front().error) {
                    const std::exception_ptr error = slots.front().error;
                    lock.unlock();
                    std::rethrow_exception(error);
                }
                slots.pop_front();
            }
            // Slots of a deque keep their place while others are added at the back.
            while (more && slots.size() < limit) {
                lock.unlock();
                Task task;
                more = make(task);
                lock.lock();
                if (more) {
                    slots.push_back(Slot{made++, std::move(task), Result(), nullptr});
                    taskReady.notify_one();
                }
            }
            if (slots.empty()) {
                if (!more) {
                    break;
                }
                continue;
            }
            const std::size_t next = static_cast<std::size_t>(turn - slots.front().sequence);
            if (next < slots.size() && slots[next].done) {
                Slot& slot = slots[next];
                lock.unlock();
                if (slot.error) {
                    std::rethrow_exception(slot.error);
                }
                consume(slot.task, slot.result);
                lock.lock();
                slot.consumed = true;
                ++turn;
                if (finish) {
                    taskReady.notify_one();
                } else {
                    slot.finishing = slot.finished = true;
                }
                continue;
            }
            turnReady.wait(lock, [&] {
                return slots.front().finished || (next < slots.size() && slots[next].done);
            });
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
}

} // namespace trevian::batch
