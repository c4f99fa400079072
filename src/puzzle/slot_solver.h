#pragma once

#include "puzzle/slot_puzzle.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace korvane {

// One coordinate of a slot puzzle: the arrangement of an orbit's pieces, their twists, or both
// together (for an orbit whose twists depend on where its pieces stand).
struct SlotCoordinateSpec {
    enum class Kind { ARRANGEMENT, TWISTS, PIECES };
    std::size_t orbit = 0;
    Kind kind = Kind::ARRANGEMENT;
};

// A slot puzzle's states numbered densely for a table: each coordinate counts only the values
// that its own moves reach from solved (the Skewb's centres take 360 of their 720 arrangements),
// and the index is their mixed-radix product with 0 for solved. Orbits that no coordinate covers
// (the Pyraminx's tips) are left out of the index.
class SlotCoordinates {
public:
    // `moves` are the puzzle's move numbers that tables and searches use, in their order.
    SlotCoordinates(const SlotPuzzle& puzzle, std::vector<SlotCoordinateSpec> specs, std::vector<std::size_t> moves);

    std::uint32_t size() const { return _size; }
    std::size_t coordinate_count() const { return _coordinates.size(); }
    // How many values coordinate c reaches.
    std::uint32_t count(std::size_t c) const { return static_cast<std::uint32_t>(_coordinates[c].raw_of_dense.size()); }

    std::size_t move_count() const { return _moves.size(); }
    // The puzzle's number of searched move m.
    std::size_t puzzle_move(std::size_t m) const { return _moves[m]; }

    // The index of a state; nothing when a coordinate takes a value its moves never reach.
    std::optional<std::uint32_t> index(const SlotState& state) const;
    // A state with that index: the covered orbits as the index says, the others solved.
    SlotState state(std::uint32_t index) const;
    // The index after searched move m.
    std::uint32_t after(std::uint32_t index, std::size_t m) const {
        Digits d;
        split(index, d);
        return after(d, m);
    }

    // Indexes come in blocks of `block_size()` that differ in the last coordinate only (it
    // varies fastest), so a block's moves share the outer coordinates' part: the index after
    // searched move m of block b, digit d is outer[m] + inner_moves(d)[m], with outer filled by
    // outer_after(b, outer).
    std::uint32_t block_size() const { return _coordinates.empty() ? 1 : _coordinates.back().count; }
    void outer_after(std::uint32_t block, std::uint32_t* outer) const;
    const std::uint32_t* inner_moves(std::uint32_t digit) const { return &_coordinates.back().move[digit * _moves.size()]; }

    // An index cut into its coordinates, so that one state's moves share the division.
    static constexpr std::size_t MAX_COORDINATES = 4;
    using Digits = std::array<std::uint32_t, MAX_COORDINATES>;
    void split(std::uint32_t index, Digits& digits) const {
        for (std::size_t c = 0; c < _coordinates.size(); ++c)
            digits[c] = index / _coordinates[c].stride % _coordinates[c].count;
    }
    std::uint32_t after(const Digits& digits, std::size_t m) const {
        std::uint32_t out = 0;
        for (std::size_t c = 0; c < _coordinates.size(); ++c) {
            const Coordinate& k = _coordinates[c];
            out += k.move[digits[c] * _moves.size() + m] * k.stride;
        }
        return out;
    }

private:
    struct Coordinate {
        SlotCoordinateSpec spec;
        std::uint32_t count = 0;
        std::uint32_t stride = 1;
        std::unordered_map<std::uint64_t, std::uint32_t> dense_of_raw;  // the values reached only
        std::vector<std::uint64_t> raw_of_dense;
        std::vector<std::uint32_t> move;          // [dense * moves + m]
    };

    std::uint64_t _raw(const Coordinate& k, const SlotState& state) const;
    void _set_raw(const Coordinate& k, std::uint64_t raw, SlotState& state) const;

    SlotState _solved;
    std::vector<int> _twists;  // per orbit
    std::vector<std::size_t> _moves;
    std::vector<Coordinate> _coordinates;
    std::uint32_t _size = 1;
};

// Every state's distance from solved over a slot puzzle's searched moves, and optimal solutions
// read from it. Immutable once built; shared by every thread.
struct SlotSolverTables {
    static constexpr std::uint8_t UNREACHED = 0xFF;

    SlotPuzzle puzzle;
    SlotCoordinates coordinates;
    std::vector<std::uint8_t> distance;  // [index]; UNREACHED for an index no move sequence gives

    SlotSolverTables(SlotPuzzle p, std::vector<SlotCoordinateSpec> specs, std::vector<std::size_t> moves);

    // The puzzle's move numbers that take the state of `index` to solved, as few as there can be.
    std::vector<std::size_t> solve(std::uint32_t index) const;
    // The moves that lead from solved to the state of `index`: the inverse of its solution.
    std::vector<std::size_t> scramble(std::uint32_t index) const;

private:
    void _fill_distances();
};

}  // namespace korvane
