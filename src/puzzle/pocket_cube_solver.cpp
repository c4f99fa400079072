#include "puzzle/pocket_cube_solver.h"

#include <cassert>

namespace korvane {

namespace {

constexpr int DBL = 6;
// Corner positions other than DBL, in index order.
constexpr int OTHER[7] = {0, 1, 2, 3, 4, 5, 7};

std::uint8_t compact(std::uint8_t piece) { return piece < DBL ? piece : static_cast<std::uint8_t>(piece - 1); }

int perm_index(const CubieCube& c) {
    int rank = 0;
    for (int i = 0; i < 7; ++i) {
        int smaller = 0;
        for (int j = i + 1; j < 7; ++j) smaller += compact(c.cp[OTHER[j]]) < compact(c.cp[OTHER[i]]);
        rank = rank * (7 - i) + smaller;
    }
    return rank;
}

void set_perm_index(CubieCube& c, int rank) {
    int digits[7];
    for (int i = 6; i >= 0; --i) {
        digits[i] = rank % (7 - i);
        rank /= 7 - i;
    }
    std::vector<std::uint8_t> left = {0, 1, 2, 3, 4, 5, 7};
    for (int i = 0; i < 7; ++i) {
        c.cp[OTHER[i]] = left[digits[i]];
        left.erase(left.begin() + digits[i]);
    }
    c.cp[DBL] = DBL;
}

int twist_index(const CubieCube& c) {
    int v = 0;
    for (int i = 0; i < 6; ++i) v = v * 3 + c.co[i];
    return v;
}

void set_twist_index(CubieCube& c, int v) {
    int sum = 0;
    for (int i = 5; i >= 0; --i) {
        c.co[i] = static_cast<std::uint8_t>(v % 3);
        sum += c.co[i];
        v /= 3;
    }
    c.co[DBL] = 0;
    c.co[7] = static_cast<std::uint8_t>((3 - sum % 3) % 3);
}

}  // namespace

std::optional<int> pocket_index(const CubieCube& cube) {
    if (cube.cp[DBL] != DBL || cube.co[DBL] != 0) return std::nullopt;
    return perm_index(cube) * POCKET_TWISTS + twist_index(cube);
}

CubieCube pocket_cube(int index) {
    CubieCube c;
    set_perm_index(c, index / POCKET_TWISTS);
    set_twist_index(c, index % POCKET_TWISTS);
    return c;
}

std::vector<int> PocketCubeTables::solve(int state) const {
    std::vector<int> moves;
    while (distance[state] > 0) {
        int m = 0;
        while (distance[after(state, m)] != distance[state] - 1) ++m;
        assert(m < POCKET_MOVE_COUNT);
        moves.push_back(m);
        state = after(state, m);
    }
    return moves;
}

std::unique_ptr<const PocketCubeTables> PocketCubeTables::build() {
    auto t = std::make_unique<PocketCubeTables>();
    t->perm_move.resize(POCKET_PERMS * POCKET_MOVE_COUNT);
    for (int p = 0; p < POCKET_PERMS; ++p) {
        CubieCube c;
        set_perm_index(c, p);
        for (int m = 0; m < POCKET_MOVE_COUNT; ++m) {
            CubieCube n = c;
            n.multiply_corners(move_cube(m));
            t->perm_move[p * POCKET_MOVE_COUNT + m] = static_cast<std::uint16_t>(perm_index(n));
        }
    }
    t->twist_move.resize(POCKET_TWISTS * POCKET_MOVE_COUNT);
    for (int v = 0; v < POCKET_TWISTS; ++v) {
        CubieCube c;
        set_twist_index(c, v);
        for (int m = 0; m < POCKET_MOVE_COUNT; ++m) {
            CubieCube n = c;
            n.multiply_corners(move_cube(m));
            t->twist_move[v * POCKET_MOVE_COUNT + m] = static_cast<std::uint16_t>(twist_index(n));
        }
    }
    t->distance.resize(POCKET_STATES);
    const PocketCubeTables& r = *t;
    fill_distance_table(t->distance.data(), t->distance.size(), POCKET_MOVE_COUNT,
                        [&r](std::size_t i, int m) -> std::size_t { return r.after(static_cast<int>(i), m); });
    return t;
}

PocketCubeEngine::PocketCubeEngine() : _tables([] { return PocketCubeTables::build(); }) {}

PocketCubeEngine& PocketCubeEngine::instance() {
    static PocketCubeEngine engine;
    return engine;
}

}  // namespace korvane
