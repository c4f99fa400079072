/*
 * Spreads a job over threads: one thread is started for each part above 0, the calling thread runs
 * part 0 and then the parts whose thread would not start, and at the end it waits. One atomic flag
 * tells the parts to stop, a second records that the abort callback was the cause. The thread
 * count and the first exception are shared under one mutex. On return an abort wins over a
 * failure, which is otherwise rethrown.
 */
#include "core/parts_runner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace korvane {

bool run_in_parts(std::size_t parts, const std::function<bool()>& abort,
                  const std::function<void(std::size_t part, const PartStopCheck& stop)>& part) {
    std::atomic<bool> stop{false};
    std::atomic<bool> aborted{false};
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = 0;
    std::exception_ptr failure;
    const PartStopCheck told = [&] { return stop.load(); };
    const PartStopCheck asked = [&] {
        // The flag is tested first, so abort is not called again once the parts are stopping.
        if (!stop && abort && abort()) {
            aborted = true;
            stop = true;
        }
        return stop.load();
    };
    auto run = [&](std::size_t i, const PartStopCheck& check) {
        try {
            part(i, check);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            // The first failure stopped the others; what they throw on the way out is its echo.
            if (!failure) failure = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(parts);
    // Every thread has ended when this returns, however it returns.
    struct Joined {
        std::vector<std::thread>& threads;
        std::atomic<bool>& stop;
        // The object is declared after the mutex, the flags and the condition variable, so it
        // joins the threads while what they use still exists.
        ~Joined() {
            if (threads.empty()) return;
            stop = true;
            for (std::thread& t : threads) t.join();
        }
    } joined{threads, stop};
    std::vector<std::size_t> left_here;
    for (std::size_t i = 1; i < parts; ++i) {
        {
            // Counted before the start, or a thread that ends at once would bring the count below
            // zero.
            std::lock_guard<std::mutex> lock(mutex);
            ++running;
        }
        try {
            threads.emplace_back([&, i] {
                run(i, told);
                std::lock_guard<std::mutex> lock(mutex);
                --running;
                ended.notify_all();
            });
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            left_here.push_back(i);
        }
    }
    if (parts > 0) run(0, asked);
    for (const std::size_t i : left_here) run(i, asked);
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!ended.wait_for(lock, std::chrono::milliseconds(2), [&] { return running == 0; })) {
            lock.unlock();
            asked();
            lock.lock();
        }
    }
    if (aborted) return false;
    if (failure) std::rethrow_exception(failure);
    return true;
}

}  // namespace korvane
