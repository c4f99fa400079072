#include "graphic/cross_solver_engine.h"

#include "cross_test_util.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

namespace korvane {
namespace {

std::vector<std::string> moves_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

class CrossSolverEngineTest : public testing::Test {
protected:
    static void SetUpTestSuite() { _engine = new CrossSolverEngine(test::shared_cross_table()); }
    static void TearDownTestSuite() {
        delete _engine;
        _engine = nullptr;
    }
    static const CrossSolverEngine& engine() { return *_engine; }

    static CrossHintCubeModel scrambled(const std::string& scramble) {
        CrossHintCubeModel m;
        for (const std::string& t : moves_of(scramble)) m.apply_move(t);
        return m;
    }

private:
    static inline CrossSolverEngine* _engine = nullptr;
};

TEST(CrossScore, scores_move_lists) {
    struct Case {
        const char* moves;
        int score;
    };
    constexpr Case cases[] = {
        {"R U R'", 3 * 11 - 7 - 4 - 7 - 15 - 5 - 5},
        {"F'", 21},
        {"L'", 12},
        {"R'", 4},
        {"B'", 31},
        {"D", 11},
        {"R' U2 R", 33 - 18 - 15 - 10},
        {"L' U' L", 33 + 2 - 4 - 15 - 10},
        {"R U2 R", 33 - 18 - 10},         // both outer turns plain: no trigger
        {"R U R2", 33 - 18 - 10},         // a half turn is neither plain nor primed
        {"R D R'", 33 - 14},              // the middle must be a U turn
        {"R U L'", 33 - 7 - 4 + 1 - 10},  // outer turns of different faces
        {"R L", 22 - 6 - 5},              // R and L are different faces among R U L
        {"F R", 22 + 3},                  // F is not among R U L
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        EXPECT_EQ(score_cross_moves(moves_of(c.moves)), c.score);
    }
    EXPECT_EQ(y_rotate_move("R'"), "F'");
    EXPECT_EQ(y_rotate_move("B2"), "R2");
    EXPECT_EQ(y_rotate_move("U"), "U");
}

TEST_F(CrossSolverEngineTest, a_solved_cube_is_solved_for_every_colour) {
    const std::vector<CrossHintResult> results = engine().solve_all_colors(CrossHintCubeModel());
    ASSERT_EQ(results.size(), 6u);
    const char* names[] = {"Yellow (Down)", "White (Up)", "Green (Front)", "Blue (Back)", "Red (Right)", "Orange (Left)"};
    const char* setups[] = {"", "x2", "x'", "x", "z", "z'"};
    const char* hexes[] = {"#FFFF00", "#FFFFFF", "#00FF00", "#0000FF", "#FF0000", "#FFA500"};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(results[i].color, names[i]);
        EXPECT_EQ(results[i].setup, setups[i]);
        EXPECT_EQ(results[i].color_hex, hexes[i]);
        ASSERT_EQ(results[i].solutions.size(), 1u);
        EXPECT_EQ(results[i].solutions[0], (CrossHintSolution{setups[i], "(Already Solved)", "", 0, ""}));
    }
}

TEST_F(CrossSolverEngineTest, one_f_turn_is_undone_best_as_r_prime_after_y_prime) {
    const std::vector<CrossHintResult> results = engine().solve_all_colors(scrambled("F"), 5, 0);
    ASSERT_EQ(results[0].solutions.size(), 1u);
    EXPECT_EQ(results[0].solutions[0], (CrossHintSolution{"", "F'", "R'", 4, "y'"}));
    // Blue's cross is untouched by F.
    EXPECT_EQ(results[3].solutions[0].solution, "(Already Solved)");

    // With room for extra turns, paths that open with a U turn doing nothing for the cross
    // come first in move order; they are never counted, so one hint is still found.
    const std::vector<CrossHintResult> roomy = engine().solve_all_colors(scrambled("F"), 1, 2);
    ASSERT_EQ(roomy[0].solutions.size(), 1u);
    EXPECT_EQ(roomy[0].solutions[0].solution, "F'");
}

TEST_F(CrossSolverEngineTest, search_finds_only_shortest_paths_without_repeated_faces) {
    const CrossTable& table = engine().table();
    EXPECT_EQ(engine()._search(SOLVED_CROSS_SIGNATURE, 2, 10), std::vector<std::string>{"(Solved)"});
    EXPECT_TRUE(engine()._search(CrossSignature{0, 0, 0, 0, 0, 0, 0, 0}, 1, 10).empty()) << "no such state";

    // The farthest crosses: 102 of them, each solved in exactly eight turns.
    int far = 0;
    for (int id = 0; id < table.size(); ++id) {
        if (table.dist[static_cast<std::size_t>(id)] != 8) continue;
        ++far;
        if (far > 3) continue;
        const std::vector<std::string> found = engine()._search(table.signature(id), 0, 20);
        ASSERT_FALSE(found.empty());
        for (const std::string& s : found) {
            SCOPED_TRACE(s);
            const std::vector<std::string> moves = moves_of(s);
            EXPECT_EQ(moves.size(), 8u);
            int at = id;
            char prev = 0;
            for (const std::string& m : moves) {
                EXPECT_NE(m[0], prev);
                prev = m[0];
                at = table.successor(at, static_cast<int>(std::find(MOVES_STR.begin(), MOVES_STR.end(), m) - MOVES_STR.begin()));
            }
            EXPECT_EQ(at, 0);
        }
    }
    EXPECT_EQ(far, 102);
}

TEST_F(CrossSolverEngineTest, one_extra_turn_gives_longer_crosses_without_wasted_turns) {
    const CrossTable& table = engine().table();
    auto dist_of = [&](const CrossHintCubeModel& m) { return table.dist[static_cast<std::size_t>(table.find(*cross_signature(m)))]; };
    // The first scramble "<a> <b> F" (in move order) that leaves yellow three turns away.
    CrossHintCubeModel model;
    for (int a = 0; a < 18 && dist_of(model) != 3; ++a) {
        for (int b = 0; b < 18 && dist_of(model) != 3; ++b) {
            model.reset();
            for (int t : {a, b, 12}) model.apply_face_move(t);
        }
    }
    ASSERT_EQ(dist_of(model), 3);
    const std::vector<CrossHintResult> results = engine().solve_all_colors(model, 50, 1);
    std::set<std::size_t> lengths;
    for (const CrossHintSolution& s : results[0].solutions) {
        SCOPED_TRACE(s.solution);
        const std::vector<std::string> moves = moves_of(s.solution);
        lengths.insert(moves.size());
        CrossHintCubeModel m = model.clone();
        for (const std::string& t : moves) {
            const CrossSignature before = *cross_signature(m);
            m.apply_move(t);
            EXPECT_NE(*cross_signature(m), before) << "a turn that leaves the cross unchanged";
        }
        EXPECT_EQ(cross_signature(m), SOLVED_CROSS_SIGNATURE);
    }
    EXPECT_EQ(lengths, (std::set<std::size_t>{3, 4}));

    // Shortest first: with room for two more turns and a small limit, the shortest crosses
    // are not crowded out by longer paths met earlier in move order.
    const std::vector<std::string> few = engine()._search(*cross_signature(model), 2, 4);
    ASSERT_FALSE(few.empty());
    EXPECT_EQ(moves_of(few.front()).size(), 3u);
    for (std::size_t i = 1; i < few.size(); ++i) EXPECT_LE(moves_of(few[i - 1]).size(), moves_of(few[i]).size());
}

// The oracle over random scrambles: every hint, played after the colour's setup, solves
// that colour's cross; the converted moves after the y rotation do the same; the list is
// ranked, within the length bound and free of duplicates.
TEST_F(CrossSolverEngineTest, every_hint_of_random_scrambles_solves_its_cross) {
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> pick(0, 17);
    for (int round = 0; round < 30; ++round) {
        std::string scramble;
        for (int k = 0; k < 20; ++k) scramble += std::string(MOVES_STR[static_cast<std::size_t>(pick(rng))]) + " ";
        SCOPED_TRACE(scramble);
        const CrossHintCubeModel model = scrambled(scramble);
        const int extra = round % 3;
        const int limit = 1 + round % 6;
        for (const CrossHintResult& r : engine().solve_all_colors(model, limit, extra)) {
            SCOPED_TRACE(r.color);
            CrossHintCubeModel set_up = model.clone();
            for (const std::string& t : moves_of(r.setup)) set_up.apply_move(t);
            const int shortest = engine().table().dist[static_cast<std::size_t>(engine().table().find(*cross_signature(set_up)))];
            ASSERT_FALSE(r.solutions.empty());
            EXPECT_LE(static_cast<int>(r.solutions.size()), limit);
            std::set<std::string> texts;
            for (std::size_t i = 0; i < r.solutions.size(); ++i) {
                const CrossHintSolution& s = r.solutions[i];
                SCOPED_TRACE(s.solution);
                EXPECT_TRUE(texts.insert(s.solution).second);
                const std::vector<std::string> moves = moves_of(s.solution);
                EXPECT_GE(static_cast<int>(moves.size()), shortest);
                EXPECT_LE(static_cast<int>(moves.size()), shortest + extra);
                CrossHintCubeModel a = set_up.clone();
                for (const std::string& t : moves) a.apply_move(t);
                EXPECT_EQ(cross_signature(a), SOLVED_CROSS_SIGNATURE);
                CrossHintCubeModel b = set_up.clone();
                b.apply_move(s.y_setup);
                for (const std::string& t : moves_of(s.converted_solution)) b.apply_move(t);
                EXPECT_EQ(cross_signature(b), SOLVED_CROSS_SIGNATURE) << s.y_setup << " " << s.converted_solution;
                EXPECT_EQ(s.score, score_cross_moves(moves_of(s.converted_solution)));
                if (i > 0) {
                    const CrossHintSolution& p = r.solutions[i - 1];
                    EXPECT_TRUE(p.score < s.score || (p.score == s.score && moves_of(p.solution).size() <= moves.size()));
                }
            }
        }
    }
}

}  // namespace
}  // namespace korvane
