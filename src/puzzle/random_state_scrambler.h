#pragma once

#include "puzzle/cubie_cube.h"
#include "puzzle/random_state_support.h"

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

std::optional<std::string> random_state_333(std::mt19937_64& rng, const SearchLimits& limits = {});
std::optional<std::string> random_state_222(std::mt19937_64& rng, const SearchLimits& limits = {});
// By cube size: 2 and 3 only; every other size gives nothing.
std::optional<std::string> random_state_cube(int size, std::mt19937_64& rng, const SearchLimits& limits = {});

}  // namespace korvane
