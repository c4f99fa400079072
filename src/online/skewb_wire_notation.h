#pragma once

#include <string>
#include <string_view>

namespace korvane {

// Skewb corner letters mean different corners in the two notations the program offers
// ("R" is up-right-back in Sarah's, down-right-back in WCA's), so a battle's moves travel
// in one notation, whatever each player types, and every receiver reads them in it.
// Sarah's names all eight corners; WCA's only four of them.
inline constexpr std::string_view SKEWB_WIRE_NOTATION = "sarah";
// Battle scrambles are written in WCA notation.
inline constexpr std::string_view SKEWB_SCRAMBLE_NOTATION = "wca";

// The same turn written in another notation: the corner letter replaced by the letter
// of the same corner, the "2" and primes kept where they stand. Rotations, blanks
// around the move and tokens that name no corner of `from` (or a corner `to` has no
// letter for) come back unchanged, so the receiver's own check still refuses them.
std::string skewb_move_in_notation(std::string_view move, std::string_view from, std::string_view to);

// Each blank-separated token of a WCA scramble written in `to`, joined by single blanks.
std::string skewb_scramble_in_notation(std::string_view scramble, std::string_view to);

}  // namespace korvane
