#pragma once

#include "puzzle/random_state_support.h"
#include "puzzle/square1_model.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace korvane {

// A Square-1 state as the solver sees it, in the hold its scrambles are read in
// (SQUARE1_SCRAMBLE_ORIENTATION): the model piece (0..15) over each 30-degree step of each
// layer, slot k of a layer covering the angles 30k to 30k + 30 (top slots 0..11, bottom 12..23),
// and whether the middle layer's halves are turned against each other.
struct Square1State {
    std::array<std::uint8_t, 24> cells{};
    bool middle_flipped = false;
    friend bool operator==(const Square1State&, const Square1State&) = default;
};

// One step of a Square-1 move sequence: a layer turn "(top,bottom)" in the model's notation,
// then a slash unless it is the last step and `slash` is false.
struct Square1Step {
    int top = 0;
    int bottom = 0;
    bool slash = true;
    friend bool operator==(const Square1Step&, const Square1Step&) = default;
};

// The Square-1's moves as the model makes them, read off a model in the scramble hold: how far
// "(1,0)" and "(0,1)" shift each layer's slots, which slots "/" carries where, and where it
// needs a cut between two pieces. A solution built on these is a text the held model performs.
class Square1Puzzle {
public:
    // Throws std::logic_error if the model does not read as a Square-1 (a logic fault).
    static Square1Puzzle derive();

    const Square1State& solved() const { return _solved; }
    // What a model shows; nothing when a piece stands between slots or in no layer.
    std::optional<Square1State> read(const Square1Model& model) const;

    Square1State turn(const Square1State& s, int top, int bottom) const;
    bool can_slash(const Square1State& s) const;
    // The slash; only for a state that can_slash.
    Square1State slash(const Square1State& s) const;
    Square1State apply(Square1State s, const std::vector<Square1Step>& steps) const;

    bool is_corner(std::uint8_t piece) const { return _corner[piece]; }
    // The slots a layer moves for one step of the notation ("(1,0)" or "(0,1)").
    int turn_step(bool top) const { return top ? _top_step : _bottom_step; }

private:
    Square1State _solved;
    std::array<bool, 16> _corner{};
    int _top_step = 1;     // slots the top moves for "(1,0)"
    int _bottom_step = 1;  // slots the bottom moves for "(0,1)"
    std::array<std::uint8_t, 24> _slash_to{};  // where "/" carries each slot (itself when it stays)
    std::vector<std::array<std::uint8_t, 2>> _cuts;  // neighbouring slots the slash separates
};

// Square-1 search tables: the shapes with the parity of their piece order, and the cube-shape
// coordinates of the second phase. Immutable once built; shared by every thread.
//
// Solutions come in two phases, as in the cube's two-phase search: the first brings the shape to
// a cube with its two layers out of step by one piece (where a slash keeps the cube shape), the
// second solves the pieces with quarter turns of the layers and slashes. Lengths count slashes.
class Square1Tables {
public:
    static std::unique_ptr<const Square1Tables> build();

    const Square1Puzzle& puzzle() const { return _puzzle; }

    // A solution of a state: steps whose last one ends without a slash. Nothing when the limits
    // ran out first. `effort` bounds how many first phases are gathered to go on from;
    // `patience` is how many search nodes a try of the second phase gets before it is put off
    // in favour of the others (see solve).
    std::optional<std::vector<Square1Step>> solve(const Square1State& state, const SearchLimits& limits = {},
                                                  int effort = DEFAULT_EFFORT, int patience = DEFAULT_PATIENCE) const;
    // Steps that take a solved puzzle to the state: the inverse of a solution, never ending in a
    // slash followed by a layer turn of zeros (where the solution found opens with a bare slash,
    // one that opens with a turn is searched). Nothing when the limits ran out first.
    std::optional<std::vector<Square1Step>> scramble_steps(const Square1State& state,
                                                           const SearchLimits& limits = {}) const;
    static constexpr int DEFAULT_EFFORT = 1024;
    static constexpr int DEFAULT_PATIENCE = 2000;

    // Any state a solved puzzle reaches, all equally likely: a shape (both layers and the middle)
    // drawn evenly among those reached, then the corners and the edges in an even random order.
    Square1State draw(std::mt19937_64& rng) const;
    // How many shapes a solved puzzle reaches, counting the middle layer but not the pieces' order.
    std::size_t shape_count() const { return _drawable.size(); }

private:
    struct Search;

    // open_with_turn: no solution that opens with a bare slash.
    std::optional<std::vector<Square1Step>> _solve(const Square1State& state, const SearchLimits& limits, int effort,
                                                   int patience, bool open_with_turn) const;

    // The second phase works on cube shapes whose slash keeps the cube: the two layers one
    // piece out of step, the top ahead or the bottom ahead. Between two slashes the layers turn
    // by quarter turns, or both by a third of a quarter more, which swaps which layer is ahead.
    struct Alignment {
        std::uint32_t shape_mask = 0;                 // both layers' piece starts
        std::array<std::uint8_t, 8> corner_slots{};   // start slot of each corner place
        std::array<std::uint8_t, 8> edge_slots{};
        std::array<int, 2> cross{};                   // the turn to the other alignment
        // Solved but for the last layer turn: corner rank, edge rank and that turn.
        std::vector<std::array<int, 4>> finals;
        // Which edge place each move fills from which: quarter top, quarter bottom, slash, cross.
        std::array<std::array<std::uint8_t, 8>, 4> edge_from{};
        std::array<std::array<std::uint8_t, 8>, 4> corner_from{};  // the same for the corners
    };
    // Corner or edge order as a permutation rank, for each alignment.
    struct Coordinate {
        // [alignment][rank * 4 + {quarter top, quarter bottom, slash, cross}]
        std::array<std::vector<std::uint16_t>, 2> move;
        // Slashes to solved, turns free: [(alignment * 40320 + rank) * 2 + middle flipped]; for
        // the edges only.
        std::vector<std::uint8_t> distance;
        // The distance after a slash, indexed like `distance` by the rank before it: read at
        // every move of the search, it needs no wait for the slash's own move entry.
        std::vector<std::uint8_t> distance_after_slash;
    };

    std::uint32_t _shape_key(const Square1State& s) const;
    std::int32_t _shape_number(std::uint32_t key) const;
    std::uint16_t _rank(const Square1State& s, const Alignment& a, bool corners) const;
    int _split(const Square1State& s, const Alignment& a, bool corners) const;
    void _build_shapes();
    void _build_alignments();
    void _build_coordinate(Coordinate& c, bool corners) const;
    void _build_first_phase();

    Square1Puzzle _puzzle;

    // Shapes: both layers' piece starts, the middle and the parity of the piece order. Shapes
    // are numbered four to a pair of layers, the pairs through the number of each layer's starts
    // among the 322 ways a layer can hold pieces; -1 for a pair never reached.
    std::array<std::int16_t, 4096> _layer_number{};
    int _layer_count = 0;
    std::vector<std::int16_t> _pair_number;
    std::vector<std::uint32_t> _shape_keys;
    std::vector<std::uint32_t> _shape_top;     // the shape after "(1,0)"
    std::vector<std::uint32_t> _shape_bottom;  // after "(0,1)"
    std::vector<std::int32_t> _shape_slash;    // after "/", -1 where no slash is possible
    std::vector<std::uint32_t> _drawable;      // one shape per shape without the parity

    // The first phase: where it ends (shapes the second phase reaches from solved), the fewest
    // slashes to there with the turns free, and at its end the turn into an alignment.
    std::vector<char> _phase1_target;
    std::vector<std::uint8_t> _shape_distance;
    std::vector<std::array<int, 2>> _align;

    // The second phase.
    std::array<std::uint8_t, 16> _label{};  // corner or edge number (0..7) of each piece
    std::array<Alignment, 2> _alignments;
    Coordinate _corners, _edges;
    // Which places of one kind hold its pieces numbered 0..3: one of 70 splits, moved like the
    // ranks.
    std::array<std::uint8_t, 256> _split_of_mask{};
    std::array<std::uint8_t, 70> _mask_of_split{};
    // Slashes to solved for one kind's order and the other kind's split together, a far stronger
    // bound than either alone, the middle layer left out. Quarter turns cost nothing, so orders
    // are taken by class under the 16 quarter-turn pairs: [(alignment * 2520 + class) * 70 +
    // split, the split turned as the order was to the class's least rank].
    struct Joint {
        std::array<std::vector<std::uint8_t>, 2> split_move;   // [alignment][split * 4 + move]
        std::array<std::vector<std::uint16_t>, 2> rank_class;  // [alignment][rank]
        std::array<std::vector<std::uint8_t>, 2> class_turn;   // quarter turns a * 4 + b to it
        std::array<std::vector<std::uint16_t>, 2> class_rank;  // the least rank of each class
        std::array<std::vector<std::uint8_t>, 2> split_turn;   // [(a * 4 + b) * 70 + split]
        // [alignment][rank]: the class * 16 + the turn to it of the order after a slash, so the
        // search reads a move's bound without waiting for the move itself.
        std::array<std::vector<std::uint16_t>, 2> class_after_slash;
        std::array<std::vector<int>, 2> final_split;           // the split of each final
        std::vector<std::uint8_t> distance;
        std::size_t node(int k, int rank, int split) const;
        // node(k, the order after a slash of `rank`, `split`): `split` is already slashed.
        std::size_t node_after_slash(int k, int rank, int split) const;
    };
    Joint _corner_joint;  // corner order with the edges' split
    Joint _edge_joint;    // edge order with the corners' split
    void _build_splits();
    void _build_joint(Joint& j, bool corners);
};

// The process-wide Square-1 tables, built on a background thread like the cube tables.
class Square1Engine {
public:
    static Square1Engine& instance();
    void start_building() { _tables.start(); }
    bool is_ready() const { return _tables.is_ready(); }
    bool build_failed() const { return _tables.has_failed(); }
    const Square1Tables* tables(const SearchLimits& limits = {}) { return _tables.wait(limits); }

private:
    Square1Engine();
    BackgroundTable<Square1Tables> _tables;
};

// The scramble text of steps: "(t,b) / (t,b) / ... / (t,b)", each amount in -5..6, with "(0,0)"
// where a layer stays, like the random-move rule. No slash ever lacks a pair on either side:
// the generator's reverse rule drops such slashes. No steps, or one bare layer turn of zeros,
// give "".
std::string square1_step_text(const std::vector<Square1Step>& steps);
// The steps that undo steps.
std::vector<Square1Step> invert_square1_steps(const std::vector<Square1Step>& steps);

}  // namespace korvane
