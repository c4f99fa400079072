#pragma once

// Small rules of the Graphic Mode timed solve, without widgets: which first moves
// are inspection rotations, how a typed Square-1 scramble splits into turns, and the
// texts of the History list and the splits table.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A whole-puzzle rotation before the clock starts: the move's first letter (its
// first character when it has none) is x, y or z in either case. "3Rw" starts the
// clock (its letter is R), so does Pyraminx "[u]" and Square-1 "/" or "(1,0)".
bool is_inspection_move(std::string_view move);

// The Square-1 turns of a typed scramble: "/" and "(t,b)". A "(" takes everything up
// to its ")" (or the end) with the blanks removed; a bare run of digits, "-", "," and
// blanks is a turn when it holds a comma ("1,0" gives "(1,0)"), and nothing
// otherwise; anything else is skipped.
std::vector<std::string> parse_square1_scramble(std::string_view scramble);

// History rows.
std::string history_scramble_row(const std::string& scramble);    // "Scramble: R U"
std::string history_inspection_row(const std::string& move);      // "Insp: y2"
inline constexpr const char* HISTORY_TIMER_START_ROW = "0.000 --- TIMER START ---";
std::string history_move_row(std::int64_t ms, const std::string& move);  // "1.23s: R"

// A lap's time in the splits table: seconds with two decimals and "s".
std::string split_time_text(std::int64_t ms);

}  // namespace korvane
