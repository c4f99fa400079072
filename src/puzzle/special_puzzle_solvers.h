#pragma once

#include "puzzle/random_state_support.h"
#include "puzzle/slot_solver.h"

#include <functional>
#include <memory>

namespace korvane {

// The Skewb in the WCA notation that its scrambles use: centres (orbit 0, model pieces 0..5)
// and corners (orbit 1, pieces 6..13); moves R R' L L' U U' B B'. None of these turns the
// up-right-front corner, so it holds the puzzle still and no state needs a whole-puzzle turn.
SlotPuzzle skewb_slot_puzzle();
// Searched by the centres' arrangement and the corners' arrangement and twists: the 3,149,280
// states of the Skewb.
std::unique_ptr<const SlotSolverTables> build_skewb_tables();

// The Pyraminx: edges (orbit 0), centres (orbit 1) and tips (orbit 2, in the order u l r b);
// moves U U' L L' R R' B B' (numbers 0..7), then the tips u u' l l' r r' b b' (8..15).
SlotPuzzle pyraminx_slot_puzzle();
inline constexpr std::size_t PYRAMINX_TIP_ORBIT = 2;
inline constexpr std::size_t PYRAMINX_FIRST_TIP_MOVE = 8;
// Searched by face turns over the edges' arrangement and twists and the centres' twists: the
// 933,120 states of the Pyraminx without its tips, which face turns carry along but never need.
std::unique_ptr<const SlotSolverTables> build_pyraminx_tables();

// One puzzle's tables, built once on a thread of their own like the cube tables.
class SlotSolverEngine {
public:
    static SlotSolverEngine& skewb();
    static SlotSolverEngine& pyraminx();

    explicit SlotSolverEngine(std::function<std::unique_ptr<const SlotSolverTables>()> build) : _tables(std::move(build)) {}

    void start_building() { _tables.start(); }
    bool is_ready() const { return _tables.is_ready(); }
    bool build_failed() const { return _tables.has_failed(); }
    const SlotSolverTables* tables(const SearchLimits& limits = {}) { return _tables.wait(limits); }

private:
    BackgroundTable<SlotSolverTables> _tables;
};

}  // namespace korvane
