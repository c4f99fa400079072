#include "server/loop_stall_meter.h"

#include <algorithm>

namespace korvane {

LoopStallMeter::LoopStallMeter(std::int64_t expected_gap_ms, std::int64_t threshold_ms, std::int64_t keep_ms)
    : _expected_gap_ms(expected_gap_ms), _threshold_ms(threshold_ms), _keep_ms(keep_ms) {}

void LoopStallMeter::observe(std::int64_t now_ms) {
    if (_last_ms >= 0 && now_ms - _last_ms > _threshold_ms)
        add(_last_ms + _expected_gap_ms, now_ms - _last_ms - _expected_gap_ms);
    _last_ms = std::max(_last_ms, now_ms);
}

void LoopStallMeter::add(std::int64_t from_ms, std::int64_t ms) {
    if (ms <= 0) return;
    std::int64_t to_ms = from_ms + ms;
    if (!_stalls.empty() && from_ms < _stalls.back().to_ms) {
        // Overlaps the last one: merged, so that nothing counts twice.
        Stall& last = _stalls.back();
        _total_ms -= last.to_ms - last.from_ms;
        last.from_ms = std::min(last.from_ms, from_ms);
        last.to_ms = std::max(last.to_ms, to_ms);
        _total_ms += last.to_ms - last.from_ms;
    } else {
        _stalls.push_back({from_ms, to_ms});
        _total_ms += ms;
    }
    while (!_stalls.empty() && _stalls.front().to_ms < to_ms - _keep_ms) _stalls.pop_front();
}

std::int64_t LoopStallMeter::stalled_between(std::int64_t from_ms, std::int64_t to_ms) const {
    std::int64_t sum = 0;
    for (auto it = _stalls.rbegin(); it != _stalls.rend() && it->to_ms > from_ms; ++it) {
        const std::int64_t a = std::max(from_ms, it->from_ms);
        const std::int64_t b = std::min(to_ms, it->to_ms);
        if (b > a) sum += b - a;
    }
    return sum;
}

}  // namespace korvane
