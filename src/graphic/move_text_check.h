#pragma once

// Whether the move text of Edit Mode describes a solve the puzzle can make, before
// anything of it is stored. Each line must be a time and one move of the solve's
// own puzzle in the notation the solve was recorded in; the times may not go
// backwards nor pass the end of the solve; a Square-1 move must be possible in the
// shape the moves before it (from the scramble on) leave. The first line that
// fails is reported with its number, its text and the reason; nothing else is read.

#include "storage/move_codec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The solve the text belongs to.
struct MoveTextPuzzle {
    int cube_size = 3;                        // 2..7, or -1 Square-1, -2 Skewb, -3 Pyraminx
    std::string skewb_notation = "wca";       // "wca" or "sarah"; Skewb only
    std::string scramble;                     // the Square-1 shape starts from it
    std::string square1_hold;                 // the turns the view holds a Square-1 by before its scramble
    std::int64_t end_ms = 0;                  // the solve's final time; 0: no limit
};

enum class MoveLineFault {
    NO_MOVE,               // a time without a move
    NOT_A_TIME,            // the first word is no number of seconds
    MORE_THAN_ONE_MOVE,    // the move part holds blanks ("R U", lost line breaks)
    NOT_A_MOVE,            // no move of this puzzle in this notation
    NOT_POSSIBLE_NOW,      // a Square-1 turn the current shape blocks
    BEFORE_PREVIOUS,       // a time earlier than the line before
    AFTER_END,             // a time after the solve's end
};

struct MoveLineError {
    std::size_t line_number = 0;  // from 1, counting blank lines too
    std::string line;             // trimmed
    MoveLineFault fault = MoveLineFault::NOT_A_MOVE;
    std::string move;             // the move part, when there is one
    std::int64_t time_ms = 0;     // the line's time, when it has one
    std::int64_t limit_ms = 0;    // BEFORE_PREVIOUS: the previous time; AFTER_END: the end
    friend bool operator==(const MoveLineError&, const MoveLineError&) = default;
};

struct MoveTextCheck {
    std::vector<ReplayMove> moves;       // every line read, when there is no error
    std::optional<MoveLineError> error;  // the first line that fails
};

// Empty lines are skipped; seconds round to the nearest millisecond, as the text
// form writes them. A text with no line at all gives no moves and no error.
MoveTextCheck check_move_text(std::string_view text, const MoveTextPuzzle& puzzle);

// The first move, in list order, that a Square-1 cannot make in the shape the moves
// before it leave (from the scramble on, in the view's hold), as the text check finds
// it; nothing for the other puzzles or when every move can be made.
std::optional<std::size_t> first_blocked_move(const std::vector<ReplayMove>& moves, const MoveTextPuzzle& puzzle);

// Whether a single token is one move of the puzzle (any shape for a Square-1).
bool is_move_of_puzzle(std::string_view token, const MoveTextPuzzle& puzzle);

}  // namespace korvane
