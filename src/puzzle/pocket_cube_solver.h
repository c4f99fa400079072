#pragma once

#include "puzzle/cubie_cube.h"
#include "puzzle/random_state_support.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// The 2x2x2 as the corners of a 3x3x3 with the DBL corner held in place, turned by U, R and F
// only (move numbers 0..8 of cubie_cube.h). A state is an index below POCKET_STATES: the
// permutation of the other seven corners times 729, plus the twists of corners URF..DLF.
inline constexpr int POCKET_PERMS = 5040;
inline constexpr int POCKET_TWISTS = 729;
inline constexpr int POCKET_STATES = POCKET_PERMS * POCKET_TWISTS;  // 3,674,160
inline constexpr int POCKET_MOVE_COUNT = 9;

// The index of the corners of a cube, or nothing when DBL is not home and untwisted.
std::optional<int> pocket_index(const CubieCube& cube);
// The cube of an index, edges solved.
CubieCube pocket_cube(int index);

// Move tables and the distance of every state from solved; immutable once built.
struct PocketCubeTables {
    std::vector<std::uint16_t> perm_move;   // [perm * 9 + move]
    std::vector<std::uint16_t> twist_move;  // [twist * 9 + move]
    std::vector<std::uint8_t> distance;     // [state]

    int after(int state, int move) const {
        return perm_move[state / POCKET_TWISTS * POCKET_MOVE_COUNT + move] * POCKET_TWISTS +
               twist_move[state % POCKET_TWISTS * POCKET_MOVE_COUNT + move];
    }
    // Fewest moves to solved; an optimal solution follows the table downhill.
    std::vector<int> solve(int state) const;

    static std::unique_ptr<const PocketCubeTables> build();
};

// The process-wide 2x2x2 tables, built on a background thread like the two-phase tables.
class PocketCubeEngine {
public:
    static PocketCubeEngine& instance();
    void start_building() { _tables.start(); }
    bool is_ready() const { return _tables.is_ready(); }
    bool build_failed() const { return _tables.has_failed(); }
    const PocketCubeTables* tables(const SearchLimits& limits = {}) { return _tables.wait(limits); }

private:
    PocketCubeEngine();
    BackgroundTable<PocketCubeTables> _tables;
};

}  // namespace korvane
