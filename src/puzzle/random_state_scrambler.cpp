#include "puzzle/random_state_scrambler.h"

#include "puzzle/pocket_cube_solver.h"
#include "puzzle/two_phase_solver.h"

namespace korvane {

namespace {

template <class T>
T uniform(std::mt19937_64& rng, T count) {
    return std::uniform_int_distribution<T>(0, count - 1)(rng);
}

}  // namespace

CubieCube draw_random_333(std::mt19937_64& rng) {
    CubieCube c;
    coord::set_corner_perm(c, uniform<int>(rng, coord::CORNER_PERM));
    coord::set_edge_perm(c, uniform<std::int64_t>(rng, coord::EDGE_PERM));
    coord::set_twist(c, uniform<int>(rng, coord::TWIST));
    coord::set_flip(c, uniform<int>(rng, coord::FLIP));
    // Swapping two edges pairs each odd edge permutation with one even one, so matching the
    // corner parity this way keeps every reachable state equally likely.
    if (!c.is_reachable()) std::swap(c.ep[10], c.ep[11]);
    return c;
}

CubieCube draw_random_222(std::mt19937_64& rng) { return pocket_cube(uniform<int>(rng, POCKET_STATES)); }

bool too_close_333(const CubieCube& state) {
    if (state.is_solved()) return true;
    for (int m = 0; m < MOVE_COUNT; ++m)
        if (state == move_cube(m)) return true;
    return false;
}

std::optional<RandomStateScramble> random_state_scramble_333(std::mt19937_64& rng, const SearchLimits& limits) {
    CubieCube state;
    do state = draw_random_333(rng);
    while (too_close_333(state));
    SolveResult solved = TwoPhaseEngine::instance().solve(state, TWO_PHASE_MAX_LENGTH, limits);
    if (solved.status != SolveStatus::OK) return std::nullopt;
    return RandomStateScramble{format_moves(invert_moves(solved.moves)), state};
}

std::optional<RandomStateScramble> random_state_scramble_222(std::mt19937_64& rng, const SearchLimits& limits) {
    const PocketCubeTables* tables = PocketCubeEngine::instance().tables(limits);
    if (!tables) return std::nullopt;
    int index;
    do index = uniform<int>(rng, POCKET_STATES);
    while (tables->distance[index] < MIN_DISTANCE_222);
    return RandomStateScramble{format_moves(invert_moves(tables->solve(index))), pocket_cube(index)};
}

std::optional<std::string> random_state_333(std::mt19937_64& rng, const SearchLimits& limits) {
    auto r = random_state_scramble_333(rng, limits);
    if (!r) return std::nullopt;
    return r->scramble;
}

std::optional<std::string> random_state_222(std::mt19937_64& rng, const SearchLimits& limits) {
    auto r = random_state_scramble_222(rng, limits);
    if (!r) return std::nullopt;
    return r->scramble;
}

std::optional<std::string> random_state_cube(int size, std::mt19937_64& rng, const SearchLimits& limits) {
    if (size == 2) return random_state_222(rng, limits);
    if (size == 3) return random_state_333(rng, limits);
    return std::nullopt;
}

}  // namespace korvane
