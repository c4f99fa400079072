#include "puzzle/move_tokens.h"
#include "puzzle/random_moves.h"
#include "puzzle/random_state_scrambler.h"
#include "puzzle/scramble_generator.h"
#include "puzzle/square1_solver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace korvane {
namespace {

const Square1Tables& tables() {
    const Square1Tables* t = Square1Engine::instance().tables();
    EXPECT_NE(t, nullptr);
    return *t;
}

Square1Model held_model() {
    Square1Model model;
    for (std::string_view token : blank_tokens(SQUARE1_SCRAMBLE_ORIENTATION)) model.apply_move(token);
    return model;
}

// Replays a scramble token by token on a held model: how many slashes the shape refused.
int refused_slashes(Square1Model& model, const std::string& scramble) {
    int refused = 0;
    for (std::string_view token : blank_tokens(scramble)) {
        if (token == "/" && !model.is_slice_valid()) ++refused;
        model.apply_move(token);
    }
    return refused;
}

// ---------------------------------------------------------------- moves read off the model

TEST(Square1Puzzle, moves_read_off_the_held_model_replay_on_it) {
    const Square1Puzzle& p = tables().puzzle();
    Square1Model start = held_model();
    ASSERT_EQ(p.read(start), p.solved());
    std::mt19937_64 rng(21);
    int slashes = 0;
    for (int round = 0; round < 300; ++round) {
        Square1Model model = held_model();
        Square1State s = p.solved();
        std::string text;
        for (int i = 0; i < 12; ++i) {
            const int top = static_cast<int>(rng() % 12) - 5;
            const int bottom = static_cast<int>(rng() % 12) - 5;
            const std::string pair = "(" + std::to_string(top) + "," + std::to_string(bottom) + ")";
            model.apply_move(pair);
            s = p.turn(s, top, bottom);
            // A slash only where both agree it can be made; the model skips the others.
            ASSERT_EQ(p.can_slash(s), model.is_slice_valid()) << text << pair;
            model.apply_move("/");
            if (p.can_slash(s)) {
                s = p.slash(s);
                ++slashes;
            }
            text += pair + " / ";
        }
        const auto read = p.read(model);
        ASSERT_TRUE(read) << text;
        ASSERT_EQ(*read, s) << text;
    }
    EXPECT_GT(slashes, 300);
}

// ---------------------------------------------------------------- tables and solutions

TEST(Square1Tables, every_arrangement_of_both_layers_is_reached_with_either_middle) {
    // A layer holds c corners and 12 - 2c edges around its 12 steps in 12/(12-c) * C(12-c, c)
    // ways; the two layers share the 8 corners: 108 + 4032 + 11025 + 4032 + 108 = 19305.
    EXPECT_EQ(tables().shape_count(), 2u * 19305u);
}

TEST(Square1Tables, solutions_solve_drawn_states_with_possible_slashes_only) {
    const Square1Tables& t = tables();
    const Square1Puzzle& p = t.puzzle();
    // With a patience of one node every try is put off at first, so the solutions all come from
    // the tries made again (with eight nodes, then in full).
    for (const int patience : {Square1Tables::DEFAULT_PATIENCE, 1}) {
        SCOPED_TRACE(patience);
        std::mt19937_64 rng(8);
        std::map<int, int> lengths;
        for (int i = 0; i < 300; ++i) {
            const Square1State drawn = t.draw(rng);
            const auto solution = t.solve(drawn, {}, Square1Tables::DEFAULT_EFFORT, patience);
            ASSERT_TRUE(solution);
            Square1State s = drawn;
            int slashes = 0;
            for (const Square1Step& step : *solution) {
                s = p.turn(s, step.top, step.bottom);
                if (!step.slash) continue;
                ASSERT_TRUE(p.can_slash(s)) << square1_step_text(*solution);
                s = p.slash(s);
                ++slashes;
            }
            ASSERT_EQ(s, p.solved()) << square1_step_text(*solution);
            ++lengths[slashes];
            // Only the last step ends without a slash.
            for (std::size_t k = 0; k + 1 < solution->size(); ++k) ASSERT_TRUE((*solution)[k].slash);
            ASSERT_FALSE(solution->back().slash);
        }
        // God's number of the Square-1 is 13 slashes; two phases give a little more at most.
        EXPECT_LE(lengths.rbegin()->first, 20);
        EXPECT_GE(lengths.begin()->first, 1);
    }
}

// Cube shapes a few second-phase moves (quarter turns of the layers, then a slash) from solved:
// searched without cutting tries short, a solution is never longer than the walk, which fails
// when a bound of the second phase says more slashes than a state needs.
TEST(Square1Tables, second_phase_states_are_solved_within_their_walk) {
    const Square1Tables& t = tables();
    const Square1Puzzle& p = t.puzzle();
    // The shortest layer turn from solved to a cube shape that keeps a slash possible after
    // any quarter turns, before and after the slash.
    auto slashes_always = [&](const Square1State& s) {
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                if (!p.can_slash(p.turn(s, 3 * a, 3 * b))) return false;
        return true;
    };
    std::optional<Square1State> aligned;
    for (int cost = 1; cost <= 6 && !aligned; ++cost)
        for (int top = -5; top <= 6 && !aligned; ++top)
            for (int bottom = -5; bottom <= 6 && !aligned; ++bottom) {
                if (std::abs(top) + std::abs(bottom) != cost) continue;
                const Square1State s = p.turn(p.solved(), top, bottom);
                if (slashes_always(s) && slashes_always(p.slash(s))) aligned = s;
            }
    ASSERT_TRUE(aligned);
    std::mt19937_64 rng(21);
    std::uniform_int_distribution<int> quarter(0, 3);
    for (int walk = 1; walk <= 7; ++walk) {
        for (int i = 0; i < 12; ++i) {
            Square1State s = *aligned;
            for (int k = 0; k < walk; ++k) {
                int a = quarter(rng), b = quarter(rng);
                if (k > 0 && a == 0 && b == 0) a = 1;  // a bare slash would undo the last one
                s = p.slash(p.turn(s, 3 * a, 3 * b));
            }
            const auto solution = t.solve(s, {}, Square1Tables::DEFAULT_EFFORT, INT_MAX);
            ASSERT_TRUE(solution);
            int slashes = 0;
            for (const Square1Step& step : *solution) slashes += step.slash;
            EXPECT_LE(slashes, walk) << square1_step_text(*solution);
            EXPECT_EQ(p.apply(s, *solution), p.solved()) << square1_step_text(*solution);
        }
    }
}

TEST(Square1Tables, a_spent_budget_gives_nothing) {
    std::atomic<bool> abort{true};
    SearchLimits limits;
    limits.abort = &abort;
    std::mt19937_64 rng(3);
    // Any state far enough from solved needs more search than one check of the flag allows.
    EXPECT_FALSE(tables().solve(tables().draw(rng), limits));
}

TEST(Square1Tables, scramble_steps_reach_the_state_and_never_end_on_a_bare_turn) {
    // States a few turns and slashes from solved, the last move a slash: their solutions mostly
    // open with a bare slash, whose plain inverse would end "/ (0,0)".
    const Square1Tables& t = tables();
    const Square1Puzzle& p = t.puzzle();
    std::mt19937_64 rng(17);
    std::uniform_int_distribution<int> amount(-5, 6);
    int opening_slashes = 0;
    for (int round = 0; round < 60; ++round) {
        Square1State s = p.solved();
        const int slashes = 2 + round % 5;
        for (int k = 0; k < slashes;) {
            const Square1State turned = p.turn(s, amount(rng), amount(rng));
            if (!p.can_slash(turned)) continue;
            s = p.slash(turned);
            ++k;
        }
        const auto plain = t.solve(s);
        ASSERT_TRUE(plain);
        const Square1Step& first = plain->front();
        if (first.slash && first.top % 12 == 0 && first.bottom % 12 == 0) ++opening_slashes;

        const auto steps = t.scramble_steps(s);
        ASSERT_TRUE(steps);
        const std::string text = square1_step_text(*steps);
        SCOPED_TRACE(text);
        Square1State reached = p.solved();
        for (const Square1Step& step : *steps) {
            reached = p.turn(reached, step.top, step.bottom);
            if (!step.slash) continue;
            ASSERT_TRUE(p.can_slash(reached));
            reached = p.slash(reached);
        }
        EXPECT_EQ(reached, s);
        ASSERT_GE(steps->size(), 2u);
        EXPECT_FALSE(steps->back().slash);
        EXPECT_NE(std::pair(steps->back().top % 12, steps->back().bottom % 12), std::pair(0, 0));
    }
    // The states above must have exercised the replaced opening.
    EXPECT_GE(opening_slashes, 10);
}

// ---------------------------------------------------------------- texts

TEST(Square1Steps, texts_and_inverses) {
    struct Case {
        std::vector<Square1Step> steps;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{{1, 0, true}, {-1, 0, false}}, "(1,0) / (-1,0)"},
        {{{0, 0, true}, {3, 3, true}, {0, 0, false}}, "(0,0) / (3,3) / (0,0)"},
        {{{2, 0, true}, {0, 0, true}, {1, 0, false}}, "(2,0) / (0,0) / (1,0)"},
        {{{0, 0, true}, {0, 0, false}}, "(0,0) / (0,0)"},
        {{{3, 0, false}}, "(3,0)"},
        {{{7, -6, true}, {12, 13, false}}, "(-5,6) / (0,1)"},
        {{{0, 0, false}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(square1_step_text(c.steps), c.text);
    }
    // The inverse of "(1,2) / (3,0) / (0,-1)" is "(0,1) / (-3,0) / (-1,-2)", as the reverse rule
    // of the generator writes it.
    const std::vector<Square1Step> steps = {{1, 2, true}, {3, 0, true}, {0, -1, false}};
    EXPECT_EQ(square1_step_text(invert_square1_steps(steps)),
              ScrambleGenerator::_reverse_square1(square1_step_text(steps)));
    EXPECT_EQ(square1_step_text(invert_square1_steps(steps)), "(0,1) / (-3,0) / (-1,-2)");
    // A sequence that ends on a slash reverses into one that starts with one.
    EXPECT_EQ(square1_step_text(invert_square1_steps({{2, 0, true}, {0, 0, false}})), "(0,0) / (-2,0)");
    // The reverse rule skips a slash without a pair on either side, so the texts never have one.
    for (const auto& steps : std::vector<std::vector<Square1Step>>{
             {{0, 0, true}, {2, 0, false}}, {{2, 0, true}, {0, 0, false}}, {{2, 0, true}, {0, 0, true}, {1, 0, false}}}) {
        const std::string text = square1_step_text(steps);
        SCOPED_TRACE(text);
        EXPECT_EQ(ScrambleGenerator::_reverse_square1(text), square1_step_text(invert_square1_steps(steps)));
    }
}

// ---------------------------------------------------------------- random-state scrambles

TEST(Square1RandomState, scrambles_reach_the_drawn_state_on_the_held_model) {
    const Square1Puzzle& p = tables().puzzle();
    const std::regex shape(R"(\((-?[0-5]|6),(-?[0-5]|6)\)|/)");
    int longest = 0;
    for (std::uint64_t seed = 0; seed < 2000; ++seed) {
        std::mt19937_64 rng(seed);
        const auto r = random_state_scramble_square1(rng);
        ASSERT_TRUE(r) << seed;
        const auto tokens = blank_tokens(r->scramble);
        int slashes = 0;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const std::string token(tokens[i]);
            ASSERT_TRUE(std::regex_match(token, shape)) << r->scramble;
            if (token == "/") ++slashes;
            // Pairs and slashes take turns, ends included; only the first and the last pair may
            // be (0,0), as no slash straight after a slash is searched.
            if (i > 0) {
                ASSERT_NE(token == "/", tokens[i - 1] == "/") << r->scramble;
            }
            if (i > 0 && i + 1 < tokens.size()) {
                ASSERT_NE(token, "(0,0)") << r->scramble;
            }
        }
        ASSERT_GE(slashes, 1) << r->scramble;
        ASSERT_NE(tokens.front(), "/") << r->scramble;
        ASSERT_NE(tokens.back(), "/") << r->scramble;
        // A last turn of zeros after the last slash would do nothing.
        ASSERT_NE(tokens.back(), "(0,0)") << r->scramble;
        longest = std::max(longest, slashes);
        Square1Model model = held_model();
        ASSERT_EQ(refused_slashes(model, r->scramble), 0) << r->scramble;
        const auto reached = p.read(model);
        ASSERT_TRUE(reached) << r->scramble;
        ASSERT_EQ(*reached, r->state) << r->scramble;
        // And the model's own reading of the text, as the views apply it, agrees.
        Square1Model whole = held_model();
        whole.apply_scramble(r->scramble);
        ASSERT_EQ(p.read(whole), r->state) << r->scramble;
        // The reverse that the timer tab shows takes the puzzle back to solved.
        const std::string reverse = ScrambleGenerator::reverse_scramble(r->scramble, "square1");
        whole.apply_scramble(reverse);
        ASSERT_EQ(p.read(whole), p.solved()) << r->scramble << " then " << reverse;
    }
    EXPECT_LE(longest, 20);
}

// Pearson's statistic of observed counts against expected shares.
double chi_square(const std::vector<int>& counts, const std::vector<double>& shares) {
    double total = 0;
    for (int c : counts) total += c;
    double chi = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double expected = total * shares[i];
        chi += (counts[i] - expected) * (counts[i] - expected) / expected;
    }
    return chi;
}

TEST(Square1RandomState, drawn_states_are_uniform_in_shape_and_pieces) {
    // Generous bounds, far above the 99.9% points (10.8 for 1, 18.5 for 4, 24.3 for 7 degrees
    // of freedom), so only a real bias fails.
    const Square1Tables& t = tables();
    const Square1Puzzle& p = t.puzzle();
    std::mt19937_64 rng(77);
    std::vector<int> top_corners(5), middle(2), first_corner(16), first_edge(16);
    for (int i = 0; i < 16000; ++i) {
        const Square1State s = t.draw(rng);
        int corners = 0;
        std::uint8_t seen_corner = 0xFF, seen_edge = 0xFF;
        for (int k = 0; k < 12; ++k) {
            const std::uint8_t piece = s.cells[static_cast<std::size_t>(k)];
            if (k > 0 && piece == s.cells[static_cast<std::size_t>(k - 1)]) continue;
            if (k == 0 && piece == s.cells[11]) continue;
            if (p.is_corner(piece)) {
                ++corners;
                if (seen_corner == 0xFF) seen_corner = piece;
            } else if (seen_edge == 0xFF) {
                seen_edge = piece;
            }
        }
        ASSERT_GE(corners, 2);
        ASSERT_LE(corners, 6);
        ++top_corners[static_cast<std::size_t>(corners - 2)];
        ++middle[s.middle_flipped ? 1 : 0];
        if (seen_corner != 0xFF) ++first_corner[seen_corner];
        if (seen_edge != 0xFF) ++first_edge[seen_edge];
    }
    // Every arrangement of the layers equally likely: the top holds c corners in the share
    // T(c) T(8 - c) / 19305 (see above).
    EXPECT_LT(chi_square(top_corners, {108 / 19305.0, 4032 / 19305.0, 11025 / 19305.0, 4032 / 19305.0,
                                       108 / 19305.0}),
              30);
    EXPECT_LT(chi_square(middle, {0.5, 0.5}), 20);
    // Any corner and any edge equally likely in the first place of the top.
    std::vector<int> corners, edges;
    for (std::uint8_t piece = 0; piece < 16; ++piece) (p.is_corner(piece) ? corners : edges).push_back(first_corner[piece] + first_edge[piece]);
    EXPECT_LT(chi_square(corners, std::vector<double>(8, 1.0 / 8)), 40);
    EXPECT_LT(chi_square(edges, std::vector<double>(8, 1.0 / 8)), 40);
}

}  // namespace
}  // namespace korvane
