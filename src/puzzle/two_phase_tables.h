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
    // Fewest phase-2 moves to solved for each pair. Both bounds of one permutation share a row,
    // so a search node reads one or two cache lines of each table, not four scattered ones:
    // [perm * PHASE2_ROW + slice perm] and [perm * PHASE2_ROW + 24 + the other kind's comb].
    static constexpr int PHASE2_ROW = 96;
    std::vector<std::uint8_t> corner_dist;  // corner perm with slice perm, and with edge4 comb
    std::vector<std::uint8_t> edge_dist;    // edge8 perm with slice perm, and with corner comb
    // [slice perm * 10 + phase-2 move index]
    std::vector<std::uint8_t> slice_perm_move;

    int corner_slice(int corners, int slice_perm) const { return corner_dist[corners * PHASE2_ROW + slice_perm]; }
    int corner_edge4(int corners, int edge4) const { return corner_dist[corners * PHASE2_ROW + 24 + edge4]; }
    int edge_slice(int edges, int slice_perm) const { return edge_dist[edges * PHASE2_ROW + slice_perm]; }
    int edge_corner4(int edges, int corner4) const { return edge_dist[edges * PHASE2_ROW + 24 + corner4]; }

    // Builds every table, spreading the independent ones over threads.
    static std::unique_ptr<const TwoPhaseTables> build();
};

}  // namespace korvane
