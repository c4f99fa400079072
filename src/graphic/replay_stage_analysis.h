#pragma once

// Stage splits of a recorded 3x3x3 solve, found by replaying its moves on a
// fresh cube through a fresh analyzer and the one split recorder. Two forms:
// the analysis of stored and imported replays, and the analysis of one
// player's battle run when it is exported to a graphic-mode log.

#include "core/codes.h"
#include "storage/move_codec.h"
#include "storage/replay_records.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace korvane {

// Inspection moves (negative time) that are replayed before the solve: only
// the whole-cube rotations a solver makes while inspecting.
bool is_inspection_rotation(std::string_view move);

// The splits of a stored or imported replay (empty when none). An empty
// scramble or move list, or a list without solve moves (time 0 or more),
// gives none. The scramble is cut at blanks, one token per move. Never
// throws: a failure prints an "[Analyzer]" line and gives what it has, or
// nothing.
std::vector<StageSplit> analyze_replay_for_method(std::string_view scramble, const std::vector<ReplayMove>& moves);

// The splits stored with one player's battle run: the same analysis for a
// 3x3x3 run with moves, with the scramble read as the cube model reads
// scrambles (glued tokens are split) and the typographic quotes ’ and ‘ of
// solve moves read as the apostrophe. When it finds nothing, and for every
// other size, the single split "complete" at total_ms. Never throws; prints
// "[Export]" lines.
std::vector<StageSplit> battle_run_stage_splits(CubeSizeCode cube_size, std::string_view scramble,
                                                const std::vector<ReplayMove>& moves, std::int64_t total_ms);

}  // namespace korvane
