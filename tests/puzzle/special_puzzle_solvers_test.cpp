#include "puzzle/pyraminx_model.h"
#include "puzzle/random_state_scrambler.h"
#include "puzzle/skewb_model.h"
#include "puzzle/special_puzzle_solvers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {
namespace {

std::vector<std::string> turns_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

const SlotSolverTables& skewb_tables() {
    const SlotSolverTables* t = SlotSolverEngine::skewb().tables();
    EXPECT_NE(t, nullptr);
    return *t;
}

const SlotSolverTables& pyraminx_tables() {
    const SlotSolverTables* t = SlotSolverEngine::pyraminx().tables();
    EXPECT_NE(t, nullptr);
    return *t;
}

// ---------------------------------------------------------------- moves read off the models

struct DerivedCase {
    const char* name;
    SlotPuzzle (*puzzle)();
    std::unique_ptr<RigidPuzzleModel> (*model)();
    const char* notation;
    std::vector<std::size_t> orbit_sizes;
    std::vector<int> twists;
    int order;  // every move applied this often is no move
};

std::unique_ptr<RigidPuzzleModel> new_skewb() { return std::make_unique<SkewbModel>(); }
std::unique_ptr<RigidPuzzleModel> new_pyraminx() { return std::make_unique<PyraminxModel>(); }

const std::vector<DerivedCase> DERIVED = {
    {"skewb", skewb_slot_puzzle, new_skewb, "wca", {6, 8}, {1, 3}, 3},
    {"pyraminx", pyraminx_slot_puzzle, new_pyraminx, nullptr, {6, 4, 4}, {2, 3, 3}, 3},
};

TEST(SlotPuzzle, moves_read_off_each_model_replay_on_the_model) {
    for (const DerivedCase& c : DERIVED) {
        SCOPED_TRACE(c.name);
        const SlotPuzzle p = c.puzzle();
        ASSERT_EQ(p.orbit_count(), c.orbit_sizes.size());
        for (std::size_t o = 0; o < p.orbit_count(); ++o) {
            EXPECT_EQ(p.slot_count(o), c.orbit_sizes[o]);
            EXPECT_EQ(p.twists(o), c.twists[o]);
        }
        for (std::size_t m = 0; m < p.move_count(); ++m) {
            SCOPED_TRACE(p.move_name(m));
            ASSERT_TRUE(p.inverse(m));
            // X and X' undo each other.
            const std::string& name = p.move_name(m);
            const std::string& inverse = p.move_name(*p.inverse(m));
            EXPECT_TRUE(inverse == name + "'" || name == inverse + "'");
            SlotState s = p.solved();
            for (int i = 0; i < c.order; ++i) s = p.apply(s, m);
            EXPECT_EQ(s, p.solved());
            EXPECT_NE(p.move(m), p.solved());
        }
        // Random sequences: the model and the derived moves end in the same state.
        std::mt19937_64 rng(11);
        for (int round = 0; round < 200; ++round) {
            std::unique_ptr<RigidPuzzleModel> model = c.model();
            SlotState s = p.solved();
            std::string text;
            for (int i = 0; i < 25; ++i) {
                const std::size_t m = rng() % p.move_count();
                model->apply_move(p.move_name(m), c.notation ? RigidPuzzleModel::NotationMode(c.notation) : std::nullopt);
                s = p.apply(s, m);
                text += p.move_name(m) + " ";
            }
            const auto read = p.read(*model);
            ASSERT_TRUE(read) << text;
            ASSERT_EQ(*read, s) << text;
        }
    }
}

TEST(SlotPuzzle, a_whole_puzzle_turn_reads_as_a_state_of_the_same_pieces) {
    // The reading follows positions: after "x" every piece still stands in some slot, but the
    // Skewb's held corner has left home, so the state is not solved.
    const SlotPuzzle p = skewb_slot_puzzle();
    SkewbModel model;
    model.apply_move("x");
    const auto read = p.read(model);
    ASSERT_TRUE(read);
    EXPECT_NE(*read, p.solved());
}

// ---------------------------------------------------------------- distance tables

// Every state's distance by plain breadth-first search over states packed into 64 bits, with the
// moves as arrays and an open-addressing set of the states seen: nothing of the coordinates or
// the tables takes part.
std::vector<long> breadth_first_counts(const SlotPuzzle& p, const std::vector<std::size_t>& moves,
                                       const std::vector<std::size_t>& orbits) {
    struct Field {
        int shift, piece_bits, twist_bits, twists;
    };
    std::vector<Field> fields;  // one per slot of the orbits, in order
    std::vector<int> first_slot;
    int bits = 0;
    auto width = [](std::size_t values) {
        int w = 0;
        while ((std::size_t{1} << w) < values) ++w;
        return w;
    };
    for (std::size_t o : orbits) {
        first_slot.push_back(static_cast<int>(fields.size()));
        const int pw = width(p.slot_count(o));
        const int tw = width(static_cast<std::size_t>(p.twists(o)));
        for (std::size_t s = 0; s < p.slot_count(o); ++s) {
            fields.push_back({bits, pw, tw, p.twists(o)});
            bits += pw + tw;
        }
    }
    EXPECT_LE(bits, 64);
    // Each move as one operation per slot: take the field of the slot it fills from, add the twist.
    struct Op {
        int from_shift, to_shift;
        std::uint64_t mask, twist_mask, add, twists;
    };
    std::vector<std::vector<Op>> defs;
    for (std::size_t m : moves) {
        std::vector<Op> ops;
        for (std::size_t i = 0; i < orbits.size(); ++i) {
            for (std::size_t s = 0; s < p.slot_count(orbits[i]); ++s) {
                const Field& to = fields[static_cast<std::size_t>(first_slot[i]) + s];
                const Field& from = fields[static_cast<std::size_t>(first_slot[i] + p.move(m).piece[orbits[i]][s])];
                ops.push_back({from.shift, to.shift, (std::uint64_t{1} << (to.piece_bits + to.twist_bits)) - 1,
                               (std::uint64_t{1} << to.twist_bits) - 1, p.move(m).twist[orbits[i]][s],
                               static_cast<std::uint64_t>(to.twists)});
            }
        }
        defs.push_back(std::move(ops));
    }
    std::uint64_t solved = 0;
    for (std::size_t o = 0; o < orbits.size(); ++o) {
        for (std::size_t s = 0; s < p.slot_count(orbits[o]); ++s) {
            const Field& f = fields[static_cast<std::size_t>(first_slot[o]) + s];
            solved |= static_cast<std::uint64_t>(s) << (f.shift + f.twist_bits);
        }
    }
    // Level by level with sorted lists: moves come in inverse pairs, so a state's neighbours lie
    // on its own level or the ones next to it.
    std::vector<std::uint64_t> previous, current = {solved};
    std::vector<long> counts;
    while (!current.empty()) {
        counts.push_back(static_cast<long>(current.size()));
        std::vector<std::uint64_t> next;
        next.reserve(current.size() * defs.size());
        for (std::uint64_t k : current) {
            for (const std::vector<Op>& ops : defs) {
                std::uint64_t out = 0;
                for (const Op& op : ops) {
                    const std::uint64_t v = (k >> op.from_shift) & op.mask;
                    std::uint64_t twist = (v & op.twist_mask) + op.add;
                    if (twist >= op.twists) twist -= op.twists;
                    out |= ((v & ~op.twist_mask) | twist) << op.to_shift;
                }
                next.push_back(out);
            }
        }
        std::sort(next.begin(), next.end());
        next.erase(std::unique(next.begin(), next.end()), next.end());
        std::vector<std::uint64_t> fresh;
        auto p_it = previous.begin();
        auto c_it = current.begin();
        for (std::uint64_t k : next) {
            while (p_it != previous.end() && *p_it < k) ++p_it;
            while (c_it != current.end() && *c_it < k) ++c_it;
            if ((p_it == previous.end() || *p_it != k) && (c_it == current.end() || *c_it != k)) fresh.push_back(k);
        }
        previous = std::move(current);
        current = std::move(fresh);
    }
    return counts;
}

std::vector<long> table_counts(const SlotSolverTables& t) {
    std::vector<long> counts;
    for (std::uint8_t d : t.distance) {
        EXPECT_NE(d, SlotSolverTables::UNREACHED);
        if (d >= counts.size()) counts.resize(d + 1u);
        ++counts[d];
    }
    return counts;
}

// Positions per distance, as published on Jaap's Puzzle Page (jaapsch.net/puzzles): the Skewb
// with one corner held, in quarter turns, and the Pyraminx without its tips.
const std::vector<long> SKEWB_COUNTS = {1, 8, 48, 288, 1728, 10248, 59304, 315198, 1225483, 1455856, 81028, 90};
const std::vector<long> PYRAMINX_COUNTS = {1, 8, 48, 288, 1728, 9896, 51808, 220111, 480467, 166276, 2457, 32};

TEST(SlotSolverTables, skewb_distances_match_a_plain_breadth_first_search) {
    const SlotSolverTables& t = skewb_tables();
    EXPECT_EQ(t.coordinates.size(), 3149280u);
    const std::vector<long> counts = table_counts(t);
    EXPECT_EQ(counts.size(), 12u);  // God's number 11
    EXPECT_EQ(counts, SKEWB_COUNTS);
    std::vector<std::size_t> moves(8);
    for (std::size_t m = 0; m < 8; ++m) moves[m] = m;
    EXPECT_EQ(breadth_first_counts(t.puzzle, moves, {0, 1}), counts);
}

TEST(SlotSolverTables, pyraminx_distances_match_a_plain_breadth_first_search) {
    const SlotSolverTables& t = pyraminx_tables();
    EXPECT_EQ(t.coordinates.size(), 933120u);
    const std::vector<long> counts = table_counts(t);
    EXPECT_EQ(counts.size(), 12u);  // God's number 11 without the tips
    EXPECT_EQ(counts, PYRAMINX_COUNTS);
    std::vector<std::size_t> moves(PYRAMINX_FIRST_TIP_MOVE);
    for (std::size_t m = 0; m < moves.size(); ++m) moves[m] = m;
    EXPECT_EQ(breadth_first_counts(t.puzzle, moves, {0, 1}), counts);
}

TEST(SlotSolverTables, indexes_and_states_round_trip_and_solutions_solve) {
    for (const SlotSolverTables* t : {&skewb_tables(), &pyraminx_tables()}) {
        std::mt19937_64 rng(5);
        for (int i = 0; i < 500; ++i) {
            const std::uint32_t index = static_cast<std::uint32_t>(rng() % t->coordinates.size());
            const SlotState s = t->coordinates.state(index);
            ASSERT_EQ(t->coordinates.index(s), index);
            const std::vector<std::size_t> solution = t->solve(index);
            ASSERT_EQ(solution.size(), t->distance[index]);
            SlotState solved = s;
            for (std::size_t m : solution) solved = t->puzzle.apply(solved, m);
            // The tips of the Pyraminx are no part of the index: compare the searched orbits.
            EXPECT_EQ(t->coordinates.index(solved), 0u);
        }
        EXPECT_EQ(t->coordinates.index(t->puzzle.solved()), 0u);
        EXPECT_TRUE(t->solve(0).empty());
    }
}

// ---------------------------------------------------------------- random-state scrambles

// The tests run on the application's thread, where a scramble never waits for its tables: each
// case waits for them first, so that none depends on which case ran before it.
class SpecialRandomState : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SlotSolverEngine::skewb().tables(), nullptr);
        ASSERT_NE(SlotSolverEngine::pyraminx().tables(), nullptr);
    }
};

TEST_F(SpecialRandomState, skewb_scrambles_reach_the_drawn_state) {
    const SlotSolverTables& t = skewb_tables();
    const std::set<std::string> moves = {"R", "R'", "L", "L'", "U", "U'", "B", "B'"};
    std::map<std::size_t, int> lengths;
    for (std::uint64_t seed = 0; seed < 3000; ++seed) {
        std::mt19937_64 rng(seed);
        const auto r = random_state_scramble_skewb(rng);
        ASSERT_TRUE(r);
        const auto tokens = turns_of(r->scramble);
        ++lengths[tokens.size()];
        ASSERT_GE(tokens.size(), static_cast<std::size_t>(MIN_DISTANCE_SKEWB)) << r->scramble;
        ASSERT_LE(tokens.size(), 11u) << r->scramble;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            ASSERT_TRUE(moves.count(tokens[i])) << r->scramble;
            // Optimal: a letter never follows itself.
            if (i > 0) {
                ASSERT_NE(tokens[i][0], tokens[i - 1][0]) << r->scramble;
            }
        }
        SkewbModel model;
        model.apply_scramble(r->scramble);
        const auto reached = t.puzzle.read(model);
        ASSERT_TRUE(reached) << r->scramble;
        ASSERT_EQ(*reached, r->state) << r->scramble;
        ASSERT_EQ(t.distance[*t.coordinates.index(r->state)], tokens.size()) << r->scramble;
    }
    EXPECT_GT(lengths[10], 0);
    EXPECT_EQ(lengths.begin()->first, static_cast<std::size_t>(MIN_DISTANCE_SKEWB));
}

TEST_F(SpecialRandomState, pyraminx_scrambles_reach_the_drawn_state_tips_included) {
    const SlotSolverTables& t = pyraminx_tables();
    const std::set<std::string> faces = {"U", "U'", "L", "L'", "R", "R'", "B", "B'"};
    const std::string tips = "ulrb";
    std::set<int> tip_counts;
    for (std::uint64_t seed = 0; seed < 3000; ++seed) {
        std::mt19937_64 rng(seed);
        const auto r = random_state_scramble_pyraminx(rng);
        ASSERT_TRUE(r);
        const auto tokens = turns_of(r->scramble);
        std::size_t face_moves = 0;
        while (face_moves < tokens.size() && faces.count(tokens[face_moves])) ++face_moves;
        ASSERT_GE(face_moves, static_cast<std::size_t>(MIN_DISTANCE_PYRAMINX)) << r->scramble;
        ASSERT_LE(face_moves, 11u) << r->scramble;
        // Then the tips, each at most once and in the order u l r b.
        std::size_t next_tip = 0;
        for (std::size_t i = face_moves; i < tokens.size(); ++i) {
            const std::size_t at = tips.find(tokens[i][0]);
            ASSERT_NE(at, std::string::npos) << r->scramble;
            ASSERT_TRUE(tokens[i].size() == 1 || tokens[i] == std::string(1, tips[at]) + "'") << r->scramble;
            ASSERT_GE(at, next_tip) << r->scramble;
            next_tip = at + 1;
        }
        tip_counts.insert(static_cast<int>(tokens.size() - face_moves));
        PyraminxModel model;
        model.apply_scramble(r->scramble);
        const auto reached = t.puzzle.read(model);
        ASSERT_TRUE(reached) << r->scramble;
        ASSERT_EQ(*reached, r->state) << r->scramble;
    }
    EXPECT_EQ(tip_counts, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST_F(SpecialRandomState, same_seed_same_scramble) {
    std::mt19937_64 a(99), b(99);
    EXPECT_EQ(random_state_scramble_skewb(a)->scramble, random_state_scramble_skewb(b)->scramble);
    EXPECT_EQ(random_state_scramble_pyraminx(a)->scramble, random_state_scramble_pyraminx(b)->scramble);
}

// Pearson's statistic of observed counts against equal expectation.
double chi_square(const std::vector<int>& counts) {
    double total = 0;
    for (int c : counts) total += c;
    const double expected = total / static_cast<double>(counts.size());
    double chi = 0;
    for (int c : counts) chi += (c - expected) * (c - expected) / expected;
    return chi;
}

TEST_F(SpecialRandomState, drawn_states_are_uniform_on_single_pieces) {
    // Generous bounds, far above the 99.9% points (13.8 for 2 and 20.5 for 5 degrees of
    // freedom), so only a real bias fails. The few states near solved that are drawn again
    // shift each cell by well under one per cent.
    std::mt19937_64 rng(2025);
    std::vector<int> skewb_centre(6), skewb_twist(3), pyraminx_edge(6), pyraminx_flip(2), pyraminx_centre(3),
        pyraminx_tip(3);
    for (int i = 0; i < 12000; ++i) {
        const SlotState s = random_state_scramble_skewb(rng)->state;
        ++skewb_centre[s.piece[0][0]];
        ++skewb_twist[s.twist[1][3]];
        const SlotState p = random_state_scramble_pyraminx(rng)->state;
        ++pyraminx_edge[p.piece[0][2]];
        ++pyraminx_flip[p.twist[0][5]];
        ++pyraminx_centre[p.twist[1][1]];
        ++pyraminx_tip[p.twist[PYRAMINX_TIP_ORBIT][3]];
    }
    EXPECT_LT(chi_square(skewb_centre), 30);
    EXPECT_LT(chi_square(skewb_twist), 25);
    EXPECT_LT(chi_square(pyraminx_edge), 30);
    EXPECT_LT(chi_square(pyraminx_flip), 25);
    EXPECT_LT(chi_square(pyraminx_centre), 25);
    EXPECT_LT(chi_square(pyraminx_tip), 25);
}

}  // namespace
}  // namespace korvane
