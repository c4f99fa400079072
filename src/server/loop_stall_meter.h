#pragma once

#include <cstdint>
#include <deque>

namespace korvane {

// Remembers when the server's event loop was not turning: the process was stopped (a
// debugger, SIGSTOP, a suspended virtual machine) or one piece of work held the thread.
// While the loop stands, packets wait unread in the kernel, so the time at which the
// server reads them says nothing about when they were sent; battle timing leaves these
// stretches out rather than charge them to the players.
//
// The socket layer calls observe() at the start of everything it handles (its timer
// ticks every few milliseconds, so a healthy loop observes often); a gap between two
// observations longer than the threshold is a stall. Time is the caller's monotonic clock.
class LoopStallMeter {
public:
    // `expected_gap_ms`: the longest gap of a loop that turns (the tick interval);
    // `threshold_ms`: gaps beyond it are stalls; `keep_ms`: how far back stalls are kept.
    LoopStallMeter(std::int64_t expected_gap_ms, std::int64_t threshold_ms, std::int64_t keep_ms);

    // The loop runs at `now_ms`. A gap since the last observation beyond the threshold is
    // recorded as stalled, less the tick interval that a healthy loop would have waited.
    void observe(std::int64_t now_ms);
    // Records a stall explicitly (from `from_ms` for `ms`): tests, and callers that
    // measure their own.
    void add(std::int64_t from_ms, std::int64_t ms);
    // Milliseconds of stalls within [from_ms, to_ms).
    std::int64_t stalled_between(std::int64_t from_ms, std::int64_t to_ms) const;
    std::int64_t total_ms() const { return _total_ms; }

private:
    struct Stall {
        std::int64_t from_ms;
        std::int64_t to_ms;
    };
    std::int64_t _expected_gap_ms;
    std::int64_t _threshold_ms;
    std::int64_t _keep_ms;
    std::int64_t _last_ms = -1;
    std::int64_t _total_ms = 0;
    std::deque<Stall> _stalls;  // oldest first, not overlapping
};

}  // namespace korvane
