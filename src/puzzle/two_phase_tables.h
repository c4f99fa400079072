#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace korvane {

// The ten turns that keep a cube inside the subgroup of phase 2: U, D in any amount and half
// turns of R, F, L, B, as move numbers of cubie_cube.h.
inline constexpr int PHASE2_MOVE_COUNT = 10;
inline constexpr int PHASE2_MOVES[PHASE2_MOVE_COUNT] = {0, 1, 2, 4, 7, 9, 10, 11, 13, 16};

// Move and distance tables of the two-phase search. Built once and never changed afterwards,
// so any number of searches may read them at once.
//
// Phase 1 (reach the subgroup): corner twist x edge flip x middle-layer positions, bounded by
// three distance tables over pairs of them. Phase 2 (solve inside it): corner permutation x U/D
// edge permutation x middle-layer order, bounded by four distance tables: each permutation with
// the middle-layer order, and each with where the other kind's U-layer pieces are.
struct TwoPhaseTables {
    // [coordinate * 18 + move]
    std::vector<std::uint16_t> twist_move;
    std::vector<std::uint16_t> flip_move;
    std::vector<std::uint16_t> slice_sorted_move;
    std::vector<std::uint16_t> slice_move;  // the middle-layer positions alone: what phase 1 needs
    // [coordinate * 10 + phase-2 move index]
    std::vector<std::uint16_t> corner_perm_move;
    std::vector<std::uint16_t> edge8_perm_move;
    std::vector<std::uint8_t> corner_comb_move;
    std::vector<std::uint8_t> edge4_comb_move;

    // Fewest moves to the subgroup for each pair.
    std::vector<std::uint8_t> twist_slice_dist;  // [twist * 495 + slice]
    std::vector<std::uint8_t> flip_slice_dist;   // [flip * 495 + slice]
    std::vector<std::uint8_t> twist_flip_dist;   // [twist * 2048 + flip]
    // Fewest phase-2 moves to solved for each pair.
    std::vector<std::uint8_t> corner_slice_dist;  // [corner perm * 24 + slice perm]
    std::vector<std::uint8_t> edge_slice_dist;    // [edge8 perm * 24 + slice perm]
    std::vector<std::uint8_t> corner_edge4_dist;  // [corner perm * 70 + edge4 comb]
    std::vector<std::uint8_t> edge_corner4_dist;  // [edge8 perm * 70 + corner comb]

    // Builds every table, spreading the independent ones over threads.
    static std::unique_ptr<const TwoPhaseTables> build();
};

}  // namespace korvane
