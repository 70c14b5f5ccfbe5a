#pragma once
// Independent pieces of work spread over several threads, their results taken one by one in the order of
// the pieces on the calling thread: what is stored from them is the same as from a loop on one thread.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace pv {

// Threads worth starting for `items` pieces: the machine's processors, at most `cap`, at least 1.
inline unsigned WorkerThreads(size_t items, unsigned cap = 8) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::max<size_t>(1, std::min<size_t>({items, cores, cap})));
}

// Runs work(i) for every i below count on up to `threads` threads and calls take(i, result) on the calling
// thread for i = 0, 1, 2, ..., each as soon as its result is there. work must be safe to run on several
// threads at once; take runs on the calling thread only. When work(i) or take(i, ...) throws, the
// exception reaches the caller after take ran for every piece before i and for none after it; the threads
// have stopped by then. With one thread (or one piece) everything runs on the calling thread, unless
// `whileWaiting` is given: then the work runs on other threads only, and the calling thread calls it every
// `kWaitSlice` while it waits (a window's loop keeps running).
inline constexpr std::chrono::milliseconds kWaitSlice{50};

template <class Work, class Take>
void RunInOrder(size_t count, unsigned threads, Work&& work, Take&& take,
                const std::function<void()>& whileWaiting = nullptr) {
    using Result = std::decay_t<std::invoke_result_t<Work&, size_t>>;
    if (whileWaiting)
        threads = std::max(threads, 1u);
    else if (threads <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) {
            Result r = work(i);
            take(i, r);
        }
        return;
    }
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };
    std::vector<Slot> slots(count);
    std::mutex mu;
    std::condition_variable ready;
    // The piece the calling thread sleeps on (count: none). Only its end wakes the calling thread: a wake-up
    // for any other piece would take a processor from the workers for nothing.
    size_t awaited = count;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    // Pieces are claimed in increasing order, so every piece before a failed one was claimed first and
    // finishes: stopping the claims at a failure loses nothing the caller takes.
    auto worker = [&] {
        while (!stop.load()) {
            const size_t i = next++;
            if (i >= count) break;
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(work(i));
            } catch (...) {
                error = std::current_exception();
                stop = true;
            }
            bool wake;
            {
                std::lock_guard lock(mu);
                slots[i].result = std::move(result);
                slots[i].error = error;
                slots[i].done = true;
                wake = awaited == i;
            }
            if (wake) ready.notify_one();
        }
    };
    struct Joiner {
        std::atomic<bool>& stop;
        std::vector<std::thread> threads;
        ~Joiner() {
            stop = true;
            for (auto& t : threads) t.join();
        }
    } joiner{stop, {}};
    for (unsigned t = 0; t < std::min<size_t>(threads, count); ++t) {
        try {
            joiner.threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // the threads already started do all the work
        }
    }
    if (joiner.threads.empty()) worker();
    for (size_t i = 0; i < count; ++i) {
        std::optional<Result> result;
        {
            std::unique_lock lock(mu);
            while (!slots[i].done) {
                awaited = i;
                if (!whileWaiting) {
                    ready.wait(lock, [&] { return slots[i].done; });
                } else if (!ready.wait_for(lock, kWaitSlice, [&] { return slots[i].done; })) {
                    lock.unlock();
                    whileWaiting();
                    lock.lock();
                }
                awaited = count;
            }
            if (slots[i].error) std::rethrow_exception(slots[i].error);
            result = std::move(slots[i].result);
            slots[i].result.reset();
        }
        take(i, *result);
    }
}

} // namespace pv
