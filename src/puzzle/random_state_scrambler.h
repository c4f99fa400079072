#pragma once

#include "core/codes.h"
#include "puzzle/cubie_cube.h"
#include "puzzle/random_state_support.h"
#include "puzzle/slot_puzzle.h"
#include "puzzle/square1_solver.h"

#include <optional>
#include <random>
#include <string>

namespace korvane {

// A scramble and the state it takes a solved cube to.
struct RandomStateScramble {
    std::string scramble;
    CubieCube state;  // for the 2x2x2: its corners, DBL home, edges solved
};

// Every reachable 3x3x3 state equally likely.
CubieCube draw_random_333(std::mt19937_64& rng);
// Every 2x2x2 state (DBL held) equally likely.
CubieCube draw_random_222(std::mt19937_64& rng);

// States that official scramblers draw again: a 3x3x3 solvable in fewer than 2 moves, a 2x2x2
// in fewer than 4.
bool too_close_333(const CubieCube& state);
inline constexpr int MIN_DISTANCE_222 = 4;

// A random state and the scramble that reaches it: for the 3x3x3 the inverse of a two-phase
// solution (at most 21 moves), for the 2x2x2 an optimal one in U, R, F (at most 11). Nothing when
// the tables or the search ran out of the limits.
std::optional<RandomStateScramble> random_state_scramble_333(std::mt19937_64& rng, const SearchLimits& limits = {});
std::optional<RandomStateScramble> random_state_scramble_222(std::mt19937_64& rng, const SearchLimits& limits = {});

// A Skewb or Pyraminx scramble and the state it takes a solved model to, as the slot puzzles of
// special_puzzle_solvers.h read it.
struct SlotScramble {
    std::string scramble;
    SlotState state;
};

// Drawn again: a Skewb solvable in fewer than 7 moves, a Pyraminx whose pieces without the tips
// need fewer than 6 (what official scramblers allow).
inline constexpr int MIN_DISTANCE_SKEWB = 7;
inline constexpr int MIN_DISTANCE_PYRAMINX = 6;

// Any of the Skewb's 3,149,280 states equally likely, scrambled by the inverse of an optimal
// solution (at most 11 moves) in WCA notation.
std::optional<SlotScramble> random_state_scramble_skewb(std::mt19937_64& rng, const SearchLimits& limits = {});
// Any of the 933,120 states of the pieces under the tips equally likely, scrambled optimally (at
// most 11 face turns), then each tip at random: as in the random-move rule, the tips u l r b
// that are not left home follow in this order. Every one of the 75,582,720 states with enough
// face turns is equally likely.
std::optional<SlotScramble> random_state_scramble_pyraminx(std::mt19937_64& rng, const SearchLimits& limits = {});

// A Square-1 scramble and the state it takes a solved puzzle to, held as the views hold it.
struct Square1Scramble {
    std::string scramble;
    Square1State state;
};

// Any Square-1 state equally likely, shape and pieces, but none that a layer turn alone solves;
// scrambled by the inverse of a two-phase solution (about 12 slashes), every slash possible where
// it stands on a model held as the views hold it.
std::optional<Square1Scramble> random_state_scramble_square1(std::mt19937_64& rng, const SearchLimits& limits = {});

std::optional<std::string> random_state_333(std::mt19937_64& rng, const SearchLimits& limits = {});
std::optional<std::string> random_state_222(std::mt19937_64& rng, const SearchLimits& limits = {});
// By cube size: 2 and 3 only; every other size gives nothing.
std::optional<std::string> random_state_cube(int size, std::mt19937_64& rng, const SearchLimits& limits = {});
// By puzzle code: the cubes above, -1 Square-1, -2 Skewb, -3 Pyraminx; every other code gives
// nothing.
// Tables not built yet are waited for within the limits, and never on the GUI thread.
std::optional<std::string> random_state_scramble_text(CubeSizeCode puzzle, std::mt19937_64& rng,
                                                      const SearchLimits& limits = {});

}  // namespace korvane
