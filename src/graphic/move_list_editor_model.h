#pragma once

// The rules of editing a solve's move list on the 3D tab, without any widget: the
// text form of the whole list, the History rows rebuilt from the list, reading a
// row's time and move back from its text, and the single-move edits.

#include "storage/move_codec.h"

#include <Qt>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// History rows hold their event index under Qt::UserRole and, for the rows of one
// move, the move's index into the shown move list under this role. The list may
// show moves in another order than they are stored (inspection first), so the
// row's own index is what every edit goes by.
inline constexpr int HISTORY_MOVE_INDEX_ROLE = Qt::UserRole + 2;

// One line of the text form: "{seconds with 3 decimals} {move}", "-1.000 y" for an
// inspection y at -1000 ms. The digits come from integer arithmetic.
std::string move_edit_line(const ReplayMove& move);
// Every move on its own line, joined by line feeds (none at the end).
std::string moves_to_edit_text(const std::vector<ReplayMove>& moves);

// The moves a text gives, in line order. Each line is trimmed and cut at its first
// run of blanks into a time in seconds and the move (the rest, trimmed); empty
// lines, lines without a move and lines whose time is no number are skipped.
// Seconds round to the nearest millisecond. Nothing when no line was read.
std::optional<std::vector<ReplayMove>> moves_from_edit_text(std::string_view text);

// A row built from the move list itself (after an edit without a stored log):
// "--- SCRAMBLE: {scramble} ---", then one row per move, "Insp (-1.00s): y" for a
// negative time and "1.234s: R" otherwise. Event indexes count like the replay's
// events: an inspection move's position, any other move's position plus one (the
// timer start stands before the solve moves).
struct MoveListRow {
    std::string text;
    std::optional<int> event_index;
    std::optional<std::size_t> move_index;
    friend bool operator==(const MoveListRow&, const MoveListRow&) = default;
};
std::vector<MoveListRow> refreshed_history_rows(const std::string& scramble, const std::vector<ReplayMove>& moves);

// Rows that open no context menu: the scramble, notation, timer-start, stage and
// finish rows.
bool is_history_marker_row(std::string_view text);

// A row's move text and time as its text shows them. The move is the part between
// the first and the second ":", trimmed (absent without a ":"); the time is the part
// before the first ":" with "Insp", the parentheses and every "s" removed, in
// milliseconds (absent when it is no number).
struct HistoryRowParts {
    std::optional<std::string> move_text;
    std::optional<std::int64_t> time_ms;
};
HistoryRowParts parse_history_row(std::string_view text);

// The range a move's time may take: 0 to the solve's final time, narrowed to the
// times of its timed (0 or more) neighbours in the list. The end is never below
// the start, even for a list whose times are out of order.
struct MoveTimeRange {
    std::int64_t min_ms = 0;
    std::int64_t max_ms = 0;
    friend bool operator==(const MoveTimeRange&, const MoveTimeRange&) = default;
};
MoveTimeRange move_time_range(const std::vector<ReplayMove>& moves, std::size_t index, std::int64_t final_time_ms);

// The single-move edits. Each one returns false and leaves the list as it was when
// the index is out of range, the text is empty after trimming, or nothing changes.
bool set_move_notation(std::vector<ReplayMove>& moves, std::size_t index, std::string_view text);
bool set_move_time(std::vector<ReplayMove>& moves, std::size_t index, std::int64_t time_ms);
// The new move goes just before or just after the move at index.
bool insert_move(std::vector<ReplayMove>& moves, std::size_t index, bool before, std::string_view text,
                 std::int64_t time_ms);
bool delete_move(std::vector<ReplayMove>& moves, std::size_t index);
// Appends a move with the last move's time; nothing for an empty list.
bool add_move_at_end(std::vector<ReplayMove>& moves, std::string_view text);

}  // namespace korvane
