#include "graphic/replay_stage_analysis.h"

#include "puzzle/nxn_cube_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Each solve below was written from the solved cube backwards: its scramble is
// the inverse of its moves, and every stage is followed only by moves that
// keep that stage's pieces (pair inserts keep the cross, last-layer
// algorithms keep F2L, M/U moves keep the Roux blocks). So a stage holds
// exactly after the last move of its group, and the expected times below are
// the times of those moves, read off by hand.
struct ReplayCase {
    const char* name;
    const char* scramble;
    const char* moves;
    std::vector<std::int64_t> times;
    std::vector<StageSplit> expected;
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

std::vector<ReplayMove> timed(const std::string& moves, const std::vector<std::int64_t>& times) {
    const std::vector<std::string> t = tokens(moves);
    EXPECT_EQ(t.size(), times.size()) << "one time per move";
    std::vector<ReplayMove> out;
    for (std::size_t i = 0; i < t.size() && i < times.size(); ++i) out.push_back({t[i], times[i]});
    return out;
}

std::vector<std::int64_t> every(std::int64_t step, std::size_t count) {
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(step * static_cast<std::int64_t>(i));
    return out;
}

// CFOP: cross D R2 F2 (moves 0-2); pairs R U R' | L' U' L | R' U R | L U' L'
// (FR, FL, BR, BL; moves 3-14); Sune (15-21); U and a Ua perm (22-33).
// One move every 250 ms.
const ReplayCase CFOP_SOLVE = {
    "cfop",
    "R2 U R U R' U' R' U' R' U R' U' R U2 R' U' R U' R' L U L' R' U' R L' U L R U' R' F2 R2 D'",
    "D R2 F2  R U R'  L' U' L  R' U R  L U' L'  R U R' U R U2 R'  U R U' R U R U R U' R' U' R2",
    every(250, 34),
    {{"Cross", 500}, {"F2L #1", 1250}, {"F2L #2", 2000}, {"F2L #3", 2750}, {"F2L #4", 3500},
     {"F2L All", 3500}, {"OLL", 5250}, {"PLL", 8250}},
};

const ReplayCase REPLAYS[] = {
    CFOP_SOLVE,
    // ZZ: EOLine R' F (0-1); left block L2 U' L2 (2-4); right block R2 U' R2
    // (5-7), which also completes ZZ-F2L; a Sune that orients and permutes the
    // last layer at once (8-14), so OLL and ZBLL share its last move.
    {"zz",
     "R U2 R' U' R U' R' R2 U R2 L2 U L2 F' R",
     "R' F  L2 U' L2  R2 U' R2  R U R' U R U2 R'",
     {0, 400, 900, 1100, 1500, 2300, 2500, 2900, 3600, 3700, 3900, 4000, 4200, 4300, 4700},
     {{"EOLine", 400}, {"Left Block", 1500}, {"Right Block", 2900}, {"ZZ-F2L", 2900}, {"OLL", 4700},
      {"ZBLL", 4700}}},
    // Roux: first block U' L U2 L' (0-3) while DF is still out of place, so no
    // cross can lock CFOP; second block U R2 U' R2 (4-7); Sune as CMLL (8-14);
    // LSE M' U2 M U2 (15-18).
    {"roux",
     "U2 M' U2 M R U2 R' U' R U' R' R2 U R2 U' L U2 L' U",
     "U' L U2 L'  U R2 U' R2  R U R' U R U2 R'  M' U2 M U2",
     {0, 300, 450, 800, 1000, 1300, 1500, 1900, 2200, 2300, 2450, 2600, 2700, 2850, 3100, 3500, 3700, 3900, 4250},
     {{"First Block", 800}, {"Second Block", 1900}, {"CMLL", 3100}, {"LSE", 4250}}},
};

class ReplaySplits : public testing::TestWithParam<ReplayCase> {};

TEST_P(ReplaySplits, follow_the_solve) {
    const ReplayCase& c = GetParam();
    const std::vector<ReplayMove> moves = timed(c.moves, c.times);
    // The case itself: scramble then moves must solve the cube.
    NxNCubeModel cube(3);
    cube.apply_scramble(c.scramble);
    cube.apply_scramble(c.moves);
    ASSERT_TRUE(cube.is_solved());

    EXPECT_EQ(analyze_replay_for_method(c.scramble, moves), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Graphic, ReplaySplits, testing::ValuesIn(REPLAYS),
                         [](const auto& info) { return std::string(info.param.name); });

// The same CFOP solve made after turning the cube with y2: every face letter
// of the solve moves swaps R/L and F/B.
std::string mirrored_by_y2(std::string moves) {
    for (char& ch : moves) {
        switch (ch) {
        case 'R': ch = 'L'; break;
        case 'L': ch = 'R'; break;
        case 'F': ch = 'B'; break;
        case 'B': ch = 'F'; break;
        default: break;
        }
    }
    return moves;
}

std::vector<ReplayMove> with_inspection(std::vector<ReplayMove> inspection, const std::vector<ReplayMove>& solve) {
    inspection.insert(inspection.end(), solve.begin(), solve.end());
    return inspection;
}

TEST(ReplayAnalysis, applies_only_the_inspection_rotations) {
    const std::vector<ReplayMove> plain = timed(CFOP_SOLVE.moves, CFOP_SOLVE.times);
    const std::vector<ReplayMove> turned = timed(mirrored_by_y2(CFOP_SOLVE.moves), CFOP_SOLVE.times);
    const struct {
        const char* name;
        std::vector<ReplayMove> moves;
    } cases[] = {
        {"y2 before the solve", with_inspection({{"y2", -1}}, turned)},
        {"y twice", with_inspection({{"y", -2}, {"y", -1}}, turned)},
        {"x2 then z2", with_inspection({{"x2", -2}, {"z2", -1}}, turned)},
        {"rotations that cancel", with_inspection({{"x", -4}, {"x'", -3}, {"z", -2}, {"z'", -1}}, plain)},
        {"turns that are no rotation are left out", with_inspection({{"R", -3}, {"Rw", -2}, {"y2 ", -1}}, plain)},
        {"an empty solve move is skipped", [&] {
             std::vector<ReplayMove> m = plain;
             m.insert(m.begin() + 5, {"", 1300});
             return m;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(analyze_replay_for_method(CFOP_SOLVE.scramble, c.moves), CFOP_SOLVE.expected);
    }
}

TEST(ReplayAnalysis, gives_nothing_without_scramble_moves_or_solve_moves) {
    const std::vector<ReplayMove> plain = timed(CFOP_SOLVE.moves, CFOP_SOLVE.times);
    EXPECT_TRUE(analyze_replay_for_method("", plain).empty());
    EXPECT_TRUE(analyze_replay_for_method(CFOP_SOLVE.scramble, {}).empty());
    EXPECT_TRUE(analyze_replay_for_method(CFOP_SOLVE.scramble, {{"x", -2}, {"y2", -1}}).empty());
    // Moves that reach no stage.
    EXPECT_TRUE(analyze_replay_for_method(CFOP_SOLVE.scramble, {{"F", 0}, {"R", 100}}).empty());
}

TEST(ReplayAnalysis, reads_the_scramble_as_one_move_per_token) {
    // Glued moves are one token each, so this scramble turns nothing and the
    // solve moves do not solve the cube it leaves.
    std::string glued = CFOP_SOLVE.scramble;
    std::erase(glued, ' ');
    EXPECT_NE(analyze_replay_for_method(glued, timed(CFOP_SOLVE.moves, CFOP_SOLVE.times)), CFOP_SOLVE.expected);
}

// ---------------------------------------------------------------- battle export

std::string capture(const std::function<void()>& run) {
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

TEST(BattleRunSplits, same_splits_from_glued_scrambles_and_typographic_quotes) {
    std::string glued = CFOP_SOLVE.scramble;
    std::erase(glued, ' ');
    // Right and left single quotes by turns in place of the apostrophes.
    std::string typographic;
    bool right = true;
    for (char ch : std::string(CFOP_SOLVE.moves)) {
        if (ch != '\'') {
            typographic += ch;
            continue;
        }
        typographic += right ? "\xE2\x80\x99" : "\xE2\x80\x98";
        right = !right;
    }
    const std::vector<ReplayMove> moves =
        with_inspection({{"y", -900}, {"y", -400}}, timed(mirrored_by_y2(typographic), CFOP_SOLVE.times));

    std::vector<StageSplit> splits;
    const std::string out = capture([&] { splits = battle_run_stage_splits(3, glued, moves, 8300); });
    EXPECT_EQ(splits, CFOP_SOLVE.expected);
    EXPECT_EQ(out,
              "[Export] Analyzer detected 8 splits: ['Cross', 'F2L #1', 'F2L #2', 'F2L #3', 'F2L #4', "
              "'F2L All', 'OLL', 'PLL']\n");
}

TEST(BattleRunSplits, fall_back_to_one_complete_split) {
    const std::vector<ReplayMove> plain = timed(CFOP_SOLVE.moves, CFOP_SOLVE.times);
    const std::vector<StageSplit> complete = {{"complete", 8300}};
    EXPECT_EQ(battle_run_stage_splits(4, "R U", {{"R", 0}, {"U", 8300}}, 8300), complete);
    EXPECT_EQ(battle_run_stage_splits(-2, "R U", {{"R", 0}}, 8300), complete);
    EXPECT_EQ(battle_run_stage_splits(3, CFOP_SOLVE.scramble, {}, 8300), complete);

    std::vector<StageSplit> splits;
    const std::string out = capture([&] {
        splits = battle_run_stage_splits(3, CFOP_SOLVE.scramble, {{"x2", -1}, {"F", 0}, {"R", 8300}}, 8300);
    });
    EXPECT_EQ(splits, complete);
    EXPECT_EQ(out, "[Export] Analyzer detected 0 splits: []\n");
    // A whole run still analyses as usual.
    EXPECT_EQ(battle_run_stage_splits(3, CFOP_SOLVE.scramble, plain, 8300), CFOP_SOLVE.expected);
}

}  // namespace
}  // namespace korvane
