#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

// Whether a move text received from the server is one move of the room's puzzle, read by
// the puzzle models' own parsers, before anything turns, lists or records it.
//
// The models are lenient by design (a scramble reader skips what it does not know, and a
// cube token is read up to its first unknown character), so "R99" would turn as R and
// "R'''" as R'. A token from another player has to be exactly one move of the notation:
// - cubes 2..7: an optional depth or a layer range, a face, slice or rotation letter, an
//   optional "w", and one turn suffix ("", "2", "3", "'", "2'", "'2" and the same with the
//   typographic prime); the depth reaches no deeper than the cube, and the move turns at
//   least one layer of this size;
// - Square-1: "(t,b)" with amounts from -6 to 6 that turn something, "/", "/'", and the
//   half-turn rotations x, y, z;
// - Skewb: a corner letter of either notation (the battle screen sends Sarah's, older
//   programs sent their user's own) with an optional "2" and prime, or x, y, z with an
//   optional "'" or "2";
// - Pyraminx: a face or tip letter, or a whole-puzzle turn "[u]", with an optional prime.
// A size code no view can show has no moves.
bool is_puzzle_move_token(int cube_size, std::string_view token);

// A received text as a console line quotes it: at most a few dozen characters, control
// characters shown as "?", so a hostile text cannot break or flood the line.
std::string console_quote(std::string_view text);

}  // namespace korvane
