// Storage-internal: rows of a long read handed from the threads that step the
// statements to the thread that uses them, a batch at a time, so that SQLite's
// work and the caller's overlap (SolveStore::for_each_solve).
#pragma once

#include "storage/solve_records.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Solve rows with their texts copied out of the statement.
class SolveRowBatch {
public:
    static constexpr std::size_t ROWS = 2048;

    void clear() {
        _rows.clear();
        _text.clear();
        _ends_part = false;
    }
    bool full() const { return _rows.size() >= ROWS; }
    std::size_t size() const { return _rows.size(); }
    void add(const SolveRowView& row);
    // Valid until the batch is cleared or added to.
    SolveRowView view(std::size_t i) const;
    // The last batch of one part of a read that comes in parts.
    bool ends_part() const { return _ends_part; }
    void set_ends_part() { _ends_part = true; }

private:
    struct Row {
        std::int64_t id;
        double timestamp;
        std::int64_t time_ms;
        std::size_t scramble_at;
        std::size_t session_at;
        std::uint32_t scramble_size;
        std::uint32_t session_size;
        int penalty;
        CubeSizeCode cube_size;
    };
    std::vector<Row> _rows;
    std::string _text;
    bool _ends_part = false;
};

// A bounded queue of batches between one reading and one using thread. The
// batches go round: the reader takes an empty one, fills it and hands it on;
// the user gives it back when done, so a read of any length holds only a few.
class SolveRowBatchQueue {
public:
    // Reader side. An empty batch, or null once the user has cancelled.
    std::unique_ptr<SolveRowBatch> take_empty();
    void hand_on(std::unique_ptr<SolveRowBatch> batch);
    // The read ended: with its exception, or none at the end of the rows.
    void finish(std::exception_ptr error = nullptr);

    // User side. The next filled batch, or null after the last; rethrows the
    // reader's exception when it ended with one.
    std::unique_ptr<SolveRowBatch> take_filled();
    void give_back(std::unique_ptr<SolveRowBatch> batch);
    // The reader stops at its next batch.
    void cancel();

private:
    static constexpr std::size_t MAX_BATCHES = 4;

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::unique_ptr<SolveRowBatch>> _filled;  // oldest first
    std::vector<std::unique_ptr<SolveRowBatch>> _empty;
    std::size_t _made = 0;
    bool _finished = false;
    bool _cancelled = false;
    std::exception_ptr _error;
};

}  // namespace korvane
