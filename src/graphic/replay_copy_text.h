#pragma once

// The pure parts of showing one solve on the 3D tab, without widgets: the move
// count of a stretch of the solve, the History rows, splits-table rows and
// replay events of a solve, and the copy text that the reconstruction parser
// reads back.

#include "core/codes.h"
#include "graphic/replay_controller.h"
#include "storage/move_codec.h"
#include "storage/replay_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The Copy sub-tab's check boxes, with their defaults.
struct ReplayCopyBoxes {
    bool date = true;
    bool puzzle = true;
    bool time = true;
    bool scramble = true;
    bool reconstruction = true;
    bool timestamps = false;
    bool splits = false;
    bool stats = false;
};

struct ReplayCopyInput {
    ReplayCopyBoxes boxes;
    // Seconds since the epoch, written in local time.
    double date = 0;
    std::string puzzle_type = "cube";
    CubeSizeCode cube_size = 3;
    std::string scramble;
    std::int64_t total_ms = 0;
    std::vector<ReplayMove> moves;  // as stored, never re-timed
    std::vector<StageSplit> splits;
};

// The copy text: lines joined by one line feed, none at the end.
std::string build_replay_copy_text(const ReplayCopyInput& input);

// "3x3x3" for cubes, "Square-1", "Skewb", "Pyraminx", else the type itself.
std::string replay_puzzle_text(const std::string& puzzle_type, CubeSizeCode cube_size);

// Moves in [start, end] (start 0) or (start, end] (any other start); no end
// means no upper bound. Rotations (x, y, z) and empty moves never count. Under
// the WCA rule a slice (M, E, S) counts 2 and a move followed by the same move
// counts once with it.
int count_replay_moves(const std::vector<ReplayMove>& moves, std::int64_t start, std::optional<std::int64_t> end,
                       bool wca_opt);

struct ReplayHistoryRow {
    std::string text;
    std::optional<int> event_index;
    // The notation row, drawn in its own colour.
    bool notation = false;
    // A move's row: the move's index into the input's moves.
    std::optional<std::size_t> move_index;
};

struct ReplaySplitRow {
    std::string stage;  // "ALL" for the totals row
    std::string time_text;
    std::string tps_text;
    bool is_total = false;
};

struct ReplayRows {
    std::vector<ReplayHistoryRow> history;
    std::vector<ReplaySplitRow> splits_table;
    std::vector<ReplayEvent> events;
};

struct ReplayRowsInput {
    std::string scramble;
    std::vector<ReplayMove> moves;
    std::vector<StageSplit> splits;
    std::int64_t total_ms = 0;  // the controller's final display time
    bool wca_opt = true;
    // "WCA" or "Sarah" for a Skewb replay with a notation, else nothing.
    std::optional<std::string> notation_label;
};

// The rows of one shown solve. Untimed solve moves are spread evenly over the
// total and untimed inspection moves numbered just below 0; those times serve
// the list and the playback only.
ReplayRows build_replay_rows(const ReplayRowsInput& input);

// "WCA" for "wca", "Sarah" for any other notation; nothing when the puzzle is
// not a Skewb or there is no notation.
std::optional<std::string> replay_notation_label(const std::string& puzzle_type, const std::string& notation);

// The status text with any earlier " | Notation:" part cut off and, for a
// label, " | Notation: " and the label appended.
std::string status_with_notation(const std::string& status, const std::optional<std::string>& label);

}  // namespace korvane
