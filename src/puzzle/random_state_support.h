#pragma once

#include "core/clock_fwd.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

// How long a search may run: a time budget on a clock, and an abort flag that a stopping thread
// sets. Either may be absent.
struct SearchLimits {
    std::int64_t budget_ms = -1;  // negative: no budget
    const Clock* clock = nullptr; // the system clock when absent
    const std::atomic<bool>* abort = nullptr;
};

// The limits for waiting on tables that are not built yet: none at all on the GUI thread, so a
// scramble asked for there falls back at once instead of freezing the window; the caller's own
// limits on any other thread (a scramble thread waits within its budget).
SearchLimits table_wait_limits(const SearchLimits& limits);
bool on_gui_thread();

// Whether table builds started from now on run below normal priority: the program sets it once
// its window is up, so that the builds never compete with the window's own work. Threads that a
// build starts inherit the lowered priority.
void set_table_builds_in_background(bool background);
bool table_builds_in_background();
// Lowers the priority of the calling thread (and of the threads it starts from now on).
void lower_this_thread_priority();

// A running check of SearchLimits, cheap enough for a search loop.
class SearchDeadline {
public:
    explicit SearchDeadline(const SearchLimits& limits);
    // True once the budget is spent or the abort flag is set; sticky.
    bool expired();

private:
    const Clock* _clock;
    const std::atomic<bool>* _abort;
    std::int64_t _deadline_ms;  // negative: none
    bool _expired = false;
};

// Solver tables built once, on a thread of their own, so that the first request does not pay for
// them on the thread that asks; until they are ready a request waits on its own thread.
template <class T>
class BackgroundTable {
public:
    explicit BackgroundTable(std::function<std::unique_ptr<const T>()> build) : _build(std::move(build)) {}
    ~BackgroundTable() {
        if (_thread.joinable()) _thread.join();
    }
    BackgroundTable(const BackgroundTable&) = delete;
    BackgroundTable& operator=(const BackgroundTable&) = delete;

    // Starts the build unless it has started already; returns at once.
    void start() {
        std::lock_guard lock(_mutex);
        if (_started) return;
        _started = true;
        _thread = std::thread([this, background = table_builds_in_background()] {
            if (background) lower_this_thread_priority();
            std::unique_ptr<const T> built;
            try {
                built = _build();
            } catch (...) {
                // Out of memory: requests get nothing and the caller falls back.
            }
            std::lock_guard done_lock(_mutex);
            _value = std::move(built);
            _done = true;
            _done_signal.notify_all();
        });
    }

    bool is_ready() const {
        std::lock_guard lock(_mutex);
        return _done && _value;
    }

    bool has_failed() const {
        std::lock_guard lock(_mutex);
        return _done && !_value;
    }

    // The tables, once built; nothing when the build failed or the limits ran out first.
    const T* wait(const SearchLimits& limits = {}) {
        start();
        SearchDeadline deadline(limits);
        std::unique_lock lock(_mutex);
        while (!_done) {
            if (deadline.expired()) return nullptr;
            // Short slices so that an abort or a spent budget is noticed promptly.
            _done_signal.wait_for(lock, std::chrono::milliseconds(5));
        }
        return _value.get();
    }

private:
    std::function<std::unique_ptr<const T>()> _build;
    mutable std::mutex _mutex;
    std::condition_variable _done_signal;
    std::thread _thread;
    bool _started = false;
    bool _done = false;
    std::unique_ptr<const T> _value;
};

// Breadth-first distances from index 0 over a graph whose moves come in inverse pairs. Once most
// entries are known the search runs backwards from the unknown ones, which is far cheaper.
template <class Next>
void fill_distance_table(std::uint8_t* table, std::size_t size, int move_count, Next next) {
    constexpr std::uint8_t UNKNOWN = 0xFF;
    for (std::size_t i = 0; i < size; ++i) table[i] = UNKNOWN;
    table[0] = 0;
    std::size_t known = 1;
    for (std::uint8_t depth = 0; known < size && depth < UNKNOWN - 1; ++depth) {
        const std::size_t before = known;
        const bool backwards = known > size / 2;
        for (std::size_t i = 0; i < size; ++i) {
            if (backwards) {
                if (table[i] != UNKNOWN) continue;
                for (int m = 0; m < move_count; ++m) {
                    if (table[next(i, m)] == depth) {
                        table[i] = static_cast<std::uint8_t>(depth + 1);
                        ++known;
                        break;
                    }
                }
            } else {
                if (table[i] != depth) continue;
                for (int m = 0; m < move_count; ++m) {
                    std::size_t j = next(i, m);
                    if (table[j] == UNKNOWN) {
                        table[j] = static_cast<std::uint8_t>(depth + 1);
                        ++known;
                    }
                }
            }
        }
        if (known == before) break;  // the rest is unreachable
    }
}

// The same distances with the entries split over `threads` threads, for a table whose build
// would otherwise hold up the rest. A level's writes only ever turn unknown entries into that
// level's distance, which no reader of the level looks for, so the result does not depend on
// how the threads interleave.
template <class Next>
void fill_distance_table_parallel(std::uint8_t* table, std::size_t size, int move_count, int threads, Next next) {
    constexpr std::uint8_t UNKNOWN = 0xFF;
    using Entry = std::atomic_ref<std::uint8_t>;
    for (std::size_t i = 0; i < size; ++i) table[i] = UNKNOWN;
    table[0] = 0;
    const std::size_t chunk = (size + threads - 1) / threads;
    std::size_t known = 1;
    for (std::uint8_t depth = 0; known < size && depth < UNKNOWN - 1; ++depth) {
        const bool backwards = known > size / 2;
        auto level = [&](std::size_t begin, std::size_t end) {
            std::size_t found = 0;
            for (std::size_t i = begin; i < end; ++i) {
                if (backwards) {
                    if (Entry(table[i]).load(std::memory_order_relaxed) != UNKNOWN) continue;
                    for (int m = 0; m < move_count; ++m) {
                        if (Entry(table[next(i, m)]).load(std::memory_order_relaxed) == depth) {
                            Entry(table[i]).store(static_cast<std::uint8_t>(depth + 1), std::memory_order_relaxed);
                            ++found;
                            break;
                        }
                    }
                } else {
                    if (Entry(table[i]).load(std::memory_order_relaxed) != depth) continue;
                    for (int m = 0; m < move_count; ++m) {
                        Entry j(table[next(i, m)]);
                        if (j.load(std::memory_order_relaxed) == UNKNOWN)
                            j.store(static_cast<std::uint8_t>(depth + 1), std::memory_order_relaxed);
                    }
                }
            }
            return found;
        };
        std::vector<std::future<std::size_t>> parts;
        for (int k = 1; k < threads; ++k)
            parts.push_back(std::async(std::launch::async, level, std::min(size, k * chunk), std::min(size, (k + 1) * chunk)));
        level(0, std::min(size, chunk));
        for (auto& part : parts) part.get();
        // Two threads may claim the same entry going forwards, so the level is counted afterwards.
        const std::size_t before = known;
        known = 0;
        for (std::size_t i = 0; i < size; ++i) known += table[i] != UNKNOWN;
        if (known == before) break;  // the rest is unreachable
    }
}

}  // namespace korvane
