#include "graphic/stage_split_recorder.h"

namespace korvane {

std::string StageSplitRecorder::cross_stage_name(int f2l_count) {
    if (f2l_count <= 0) return CROSS_KEY;
    return std::string(static_cast<std::size_t>(f2l_count), 'X') + " Cross";
}

void StageSplitRecorder::reset() {
    _splits.clear();
    _done.clear();
    _f2l_completed_count = 0;
}

void StageSplitRecorder::_once(const char* name, bool holds, std::int64_t time_ms, std::vector<StageSplit>& out) {
    if (!holds || _done.contains(name)) return;
    _done.insert(name);
    out.push_back({name, time_ms});
}

void StageSplitRecorder::_record_cfop(const StageStatus& s, std::int64_t time_ms, std::vector<StageSplit>& out) {
    if (s.cross && !_done.contains(CROSS_KEY)) {
        // A cross finished together with pairs is one split ("XX Cross"); those
        // pairs get no split of their own, so the next pair is "F2L #3".
        const std::string name = cross_stage_name(s.f2l_count);
        _done.insert(CROSS_KEY);
        _done.insert(name);
        out.push_back({name, time_ms});
        if (s.f2l_count > 0) {
            _f2l_completed_count = s.f2l_count;
            for (int i = 1; i <= s.f2l_count; ++i) _done.insert("F2L #" + std::to_string(i));
        }
    }
    if (s.f2l_count > _f2l_completed_count) {
        // The count only rises: a pair broken and rebuilt records nothing, and
        // several pairs at once share the move's time.
        for (int i = _f2l_completed_count + 1; i <= s.f2l_count; ++i) {
            std::string name = "F2L #" + std::to_string(i);
            if (_done.insert(name).second) out.push_back({std::move(name), time_ms});
        }
        _f2l_completed_count = s.f2l_count;
    }
    _once("F2L All", s.f2l_all, time_ms, out);
    _once("OLL", s.oll, time_ms, out);
    _once("PLL", s.pll, time_ms, out);
}

std::vector<StageSplit> StageSplitRecorder::record(const StageStatus& s, std::int64_t time_ms) {
    std::vector<StageSplit> out;
    if (s.method == METHOD_ZZ) {
        _once("EOLine", s.eoline, time_ms, out);
        _once("Left Block", s.zz_left_block, time_ms, out);
        _once("Right Block", s.zz_right_block, time_ms, out);
        _once("ZZ-F2L", s.zz_f2l, time_ms, out);
        _once("OLL", s.oll, time_ms, out);
        _once("ZBLL", s.pll, time_ms, out);
    } else if (s.method == METHOD_ROUX) {
        _once("First Block", s.first_block, time_ms, out);
        _once("Second Block", s.second_block, time_ms, out);
        _once("CMLL", s.cmll, time_ms, out);
        _once("LSE", s.lse, time_ms, out);
    } else {
        _record_cfop(s, time_ms, out);
    }
    _splits.insert(_splits.end(), out.begin(), out.end());
    return out;
}

}  // namespace korvane
