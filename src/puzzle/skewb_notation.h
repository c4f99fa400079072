#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Skewb scrambles are written and stored in WCA notation.
inline constexpr std::string_view SKEWB_SCRAMBLE_NOTATION = "wca";

// The same turn written in another notation: the corner letter replaced by the letter
// of the same corner, the "2" and primes kept where they stand. Rotations, blanks
// around the move and tokens that name no corner of `from` (or a corner `to` has no
// letter for) come back unchanged, so the receiver's own check still refuses them.
std::string skewb_move_in_notation(std::string_view move, std::string_view from, std::string_view to);

// Each blank-separated token of a WCA scramble written in `to`, joined by single blanks.
std::string skewb_scramble_in_notation(std::string_view scramble, std::string_view to);

// A scramble typed in `from` written back in WCA notation, blanks made single. A token
// that is no turn of `from`, or turns a corner WCA names no letter for (Sarah's upper
// corners), cannot be stored without changing the scramble: the first such token is
// returned in `refused` and there is no result. In WCA itself the text is taken as typed.
std::optional<std::string> skewb_scramble_to_wca(std::string_view text, std::string_view from,
                                                 std::string* refused = nullptr);

}  // namespace korvane
