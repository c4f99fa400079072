#pragma once

// The stage-split rules: one StageStatus after each solve move becomes the
// solve's list of StageSplit records. The live laps of the 3D tab, the replay
// analysis and the battle export all go through this one recorder.

#include "graphic/solve_method_analyzer.h"
#include "storage/replay_records.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// The one split a battle run gets when the analysis finds no stage.
inline constexpr const char* STAGE_COMPLETE = "complete";

class StageSplitRecorder {
public:
    // The key under which the cross counts as done, whatever name its split got.
    static constexpr const char* CROSS_KEY = "Cross";

    // "Cross" for no solved pair, else one X per pair and " Cross" ("XX Cross").
    static std::string cross_stage_name(int f2l_count);

    // Applies the rules to the status after one solve move made at time_ms and
    // returns the splits that this move adds, in order (they share time_ms).
    // The status's method picks the names: "zz" ZZ, "roux" Roux, anything
    // else (CFOP or no method yet) CFOP. A stage is recorded once, at the
    // first status in which it holds, and never again.
    std::vector<StageSplit> record(const StageStatus& status, std::int64_t time_ms);

    // Everything recorded since construction or the last reset.
    const std::vector<StageSplit>& splits() const { return _splits; }
    // Names done: every recorded name, "Cross" once a cross split exists, and
    // the pairs that a multi-pair cross covered.
    const std::set<std::string>& done_stages() const { return _done; }
    // The highest F2L count recorded so far.
    int f2l_completed_count() const { return _f2l_completed_count; }

    void reset();

private:
    void _once(const char* name, bool holds, std::int64_t time_ms, std::vector<StageSplit>& out);
    void _record_cfop(const StageStatus& s, std::int64_t time_ms, std::vector<StageSplit>& out);

    std::vector<StageSplit> _splits;
    std::set<std::string> _done;
    int _f2l_completed_count = 0;
};

}  // namespace korvane
