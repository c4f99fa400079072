#include "puzzle/random_state_scrambler.h"

#include "puzzle/pocket_cube_solver.h"
#include "puzzle/special_puzzle_solvers.h"
#include "puzzle/two_phase_solver.h"

namespace korvane {

namespace {

template <class T>
T uniform(std::mt19937_64& rng, T count) {
    return std::uniform_int_distribution<T>(0, count - 1)(rng);
}

std::string move_text(const SlotPuzzle& puzzle, const std::vector<std::size_t>& moves) {
    std::string out;
    for (std::size_t m : moves) {
        if (!out.empty()) out += ' ';
        out += puzzle.move_name(m);
    }
    return out;
}

// A uniform index of the table whose state lies at least min_distance from solved.
std::uint32_t draw_index(const SlotSolverTables& tables, int min_distance, std::mt19937_64& rng) {
    std::uint32_t index;
    do index = uniform<std::uint32_t>(rng, tables.coordinates.size());
    while (tables.distance[index] == SlotSolverTables::UNREACHED || tables.distance[index] < min_distance);
    return index;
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

std::optional<SlotScramble> random_state_scramble_skewb(std::mt19937_64& rng, const SearchLimits& limits) {
    const SlotSolverTables* tables = SlotSolverEngine::skewb().tables(table_wait_limits(limits));
    if (!tables) return std::nullopt;
    const std::uint32_t index = draw_index(*tables, MIN_DISTANCE_SKEWB, rng);
    return SlotScramble{move_text(tables->puzzle, tables->scramble(index)), tables->coordinates.state(index)};
}

std::optional<SlotScramble> random_state_scramble_pyraminx(std::mt19937_64& rng, const SearchLimits& limits) {
    const SlotSolverTables* tables = SlotSolverEngine::pyraminx().tables(table_wait_limits(limits));
    if (!tables) return std::nullopt;
    const SlotPuzzle& puzzle = tables->puzzle;
    const std::uint32_t index = draw_index(*tables, MIN_DISTANCE_PYRAMINX, rng);
    SlotState drawn = tables->coordinates.state(index);
    std::vector<std::size_t> moves = tables->scramble(index);
    // The face turns carry the tips along; each tip then turns to where it was drawn.
    SlotState reached = puzzle.solved();
    for (std::size_t m : moves) reached = puzzle.apply(reached, m);
    const std::size_t tips = puzzle.slot_count(PYRAMINX_TIP_ORBIT);
    const int twists = puzzle.twists(PYRAMINX_TIP_ORBIT);
    for (std::size_t tip = 0; tip < tips; ++tip) {
        const int wanted = uniform<int>(rng, twists);
        drawn.twist[PYRAMINX_TIP_ORBIT][tip] = static_cast<std::uint8_t>(wanted);
        const int turn = (wanted - reached.twist[PYRAMINX_TIP_ORBIT][tip] + twists) % twists;
        if (turn == 0) continue;
        for (std::size_t m = PYRAMINX_FIRST_TIP_MOVE + 2 * tip; m < PYRAMINX_FIRST_TIP_MOVE + 2 * tip + 2; ++m) {
            if (puzzle.move(m).twist[PYRAMINX_TIP_ORBIT][tip] == turn) moves.push_back(m);
        }
    }
    return SlotScramble{move_text(puzzle, moves), std::move(drawn)};
}

std::optional<Square1Scramble> random_state_scramble_square1(std::mt19937_64& rng, const SearchLimits& limits) {
    const Square1Tables* tables = Square1Engine::instance().tables(table_wait_limits(limits));
    if (!tables) return std::nullopt;
    const Square1Puzzle& puzzle = tables->puzzle();
    auto solved_by_a_turn = [&](const Square1State& s) {
        for (int top = 0; top < 12; ++top)
            for (int bottom = 0; bottom < 12; ++bottom)
                if (puzzle.turn(s, top, bottom) == puzzle.solved()) return true;
        return false;
    };
    Square1State state;
    do state = tables->draw(rng);
    while (solved_by_a_turn(state));
    const auto steps = tables->scramble_steps(state, limits);
    if (!steps) return std::nullopt;
    return Square1Scramble{square1_step_text(*steps), state};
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

std::optional<std::string> random_state_scramble_text(CubeSizeCode puzzle, std::mt19937_64& rng,
                                                      const SearchLimits& limits) {
    std::optional<SlotScramble> special;
    switch (puzzle) {
    case -1: {
        auto square1 = random_state_scramble_square1(rng, limits);
        if (!square1) return std::nullopt;
        return std::move(square1->scramble);
    }
    case -2: special = random_state_scramble_skewb(rng, limits); break;
    case -3: special = random_state_scramble_pyraminx(rng, limits); break;
    default: return random_state_cube(puzzle, rng, limits);
    }
    if (!special) return std::nullopt;
    return std::move(special->scramble);
}

}  // namespace korvane
