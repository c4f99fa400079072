#include "graphic/solve_method_analyzer.h"

#include "puzzle/nxn_cube_model.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

constexpr const char* SOLVED_LINE = "[CFOP] C:O(1111) F2L:4 | EO:12/12 Line:O | FB:O SB:O";
constexpr const char* FOREIGN = "#123456";

StickerState after(const char* moves, const ColorMap& colors = {}) {
    NxNCubeModel cube(3, colors);
    cube.apply_scramble(moves);
    return cube.state;
}

StageStatus check_fresh(const StickerState& state) {
    SolveMethodAnalyzer analyzer;
    return analyzer.check_stage(state);
}

void expect_all_done(const StageStatus& s) {
    EXPECT_EQ(s.method, METHOD_CFOP);
    EXPECT_TRUE(s.cross && s.f2l_all && s.oll && s.pll);
    EXPECT_EQ(s.f2l_count, 4);
    EXPECT_TRUE(s.eo && s.eoline && s.zz_left_block && s.zz_right_block && s.zz_f2l);
    EXPECT_TRUE(s.first_block && s.second_block && s.cmll && s.lse);
    EXPECT_EQ(s.cfop_status.f2l_slots, (F2lSlots{true, true, true, true}));
    EXPECT_EQ(s.zz_status.eo_count, 12);
    EXPECT_EQ(s.roux_status.fb_details, (FirstBlockDetails{true, true, true, true, true}));
    EXPECT_EQ(s.roux_status.sb_details, (SecondBlockDetails{true, true, true, true, true}));
    EXPECT_EQ(s.debug_info, SOLVED_LINE);
}

TEST(SolveMethodAnalyzer, solved_cube_in_any_scheme_and_orientation_passes_everything) {
    const ColorMap odd_scheme = {{"U", "#111111"}, {"L", "#222222"}, {"F", "#333333"},
                                 {"R", "#444444"}, {"B", "#555555"}, {"D", "#666666"}};
    const struct {
        const char* name;
        const char* rotation;
        ColorMap colors;
    } cases[] = {
        {"default", "", {}},
        {"other colours", "", odd_scheme},
        {"x", "x", {}},
        {"y2", "y2", {}},
        {"z' x", "z' x", odd_scheme},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_all_done(check_fresh(after(c.rotation, c.colors)));
    }
}

// One sticker of a solved cube given another colour shows which stages each
// sticker belongs to.
TEST(SolveMethodAnalyzer, one_wrong_sticker_fails_exactly_the_stages_that_use_it) {
    const std::string D_COLOR = NxNCubeModel::default_colors().at("D");
    const struct {
        const char* name;
        int sticker;
        std::string color;
        const char* line;
        bool f2l_all, oll, pll, zz_left, zz_right, cmll, lse;
    } cases[] = {
        {"DF edge, D side", 46, FOREIGN, "[ROUX] C:X(0111) F2L:0 | EO:11/12 Line:X | FB:O SB:O",
         false, false, false, false, false, true, false},
        {"DF edge, F side", 25, FOREIGN, "[ROUX] C:X(0111) F2L:0 | EO:12/12 Line:X | FB:O SB:O",
         false, false, false, false, false, true, false},
        {"DL edge, L side", 16, FOREIGN, "[ZZ] C:X(1101) F2L:0 | EO:12/12 Line:O | FB:X SB:O",
         false, false, false, false, true, false, false},
        {"FL edge, L side", 14, FOREIGN, "[CFOP] C:O(1111) F2L:3 | EO:11/12 Line:X | FB:X SB:O",
         false, false, false, false, false, false, false},
        {"DFR corner, R side", 33, FOREIGN, "[CFOP] C:O(1111) F2L:3 | EO:12/12 Line:O | FB:O SB:X",
         false, false, false, true, false, false, false},
        {"U corner, U side", 0, FOREIGN, SOLVED_LINE, true, false, false, true, true, false, false},
        {"U edge, U side in the D colour", 1, D_COLOR, SOLVED_LINE, true, false, false, true, true, true, false},
        {"U edge, F side", 19, FOREIGN, SOLVED_LINE, true, true, false, true, true, true, false},
        {"U corner, L side", 9, FOREIGN, SOLVED_LINE, true, true, false, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StickerState state = after("");
        state[static_cast<std::size_t>(c.sticker)] = c.color;
        const StageStatus s = check_fresh(state);
        EXPECT_EQ(s.debug_info, c.line);
        EXPECT_EQ(s.f2l_all, c.f2l_all);
        EXPECT_EQ(s.oll, c.oll);
        EXPECT_EQ(s.pll, c.pll);
        EXPECT_EQ(s.zz_left_block, c.zz_left);
        EXPECT_EQ(s.zz_right_block, c.zz_right);
        EXPECT_EQ(s.zz_f2l, c.zz_left && c.zz_right);
        EXPECT_EQ(s.cmll, c.cmll);
        EXPECT_EQ(s.lse, c.lse);
        // The flat flags and the method records never disagree.
        EXPECT_EQ(s.cross, s.cfop_status.cross);
        EXPECT_EQ(s.f2l_count, s.cfop_status.f2l_count);
        EXPECT_EQ(s.eoline, s.zz_status.eoline);
        EXPECT_EQ(s.first_block, s.roux_status.first_block);
    }
}

TEST(SolveMethodAnalyzer, cross_edges_and_slots_are_reported_one_by_one) {
    StickerState state = after("");
    state[52] = FOREIGN;  // DB edge
    state[42] = FOREIGN;  // DBR corner
    StageStatus s = check_fresh(state);
    EXPECT_EQ(s.cfop_status.cross_edges, (CrossEdges{true, false, true, true}));
    EXPECT_EQ(s.cfop_status.f2l_slots, F2lSlots{}) << "no slot counts without a cross";
    EXPECT_FALSE(s.zz_status.db_correct);
    EXPECT_TRUE(s.zz_status.df_correct);

    state[52] = after("")[52];
    s = check_fresh(state);
    EXPECT_EQ(s.cfop_status.f2l_slots, (F2lSlots{true, true, false, true}));
    EXPECT_EQ(s.roux_status.sb_details, (SecondBlockDetails{true, true, true, true, false}));
}

// R U R' keeps every edge oriented, but the FR edge now sits at UF showing
// the F colour on top and the UB edge sits at FR: the count used for ZZ's
// EO does not take these, so it reads 10, not 12.
TEST(SolveMethodAnalyzer, zz_edge_count_also_wants_edges_in_their_own_layer) {
    const StageStatus s = check_fresh(after("R U R'"));
    EXPECT_EQ(s.zz_status.eo_count, 10);
    EXPECT_FALSE(s.eo);
    EXPECT_EQ(s.debug_info, "[CFOP] C:O(1111) F2L:3 | EO:10/12 Line:X | FB:O SB:X");
    EXPECT_EQ(SolveMethodAnalyzer::zz_edge_count(after("R2 U R2 L2 U L2")), 12);
}

TEST(SolveMethodAnalyzer, first_milestone_picks_the_method_with_cross_then_eoline_then_first_block) {
    const struct {
        const char* name;
        const char* moves;
        bool cross, eoline, first_block;
        const char* method;
    } cases[] = {
        {"all three (solved)", "", true, true, true, METHOD_CFOP},
        {"cross alone", "R U R' L' U L", true, false, false, METHOD_CFOP},
        {"EOLine alone", "R2 U R2 L2 U L2", false, true, false, METHOD_ZZ},
        {"first block alone", "M2 U M2", false, false, true, METHOD_ROUX},
        {"cross and first block", "R U R'", true, false, true, METHOD_CFOP},
        {"cross and EOLine", "L' U' L D L' U L D'", true, true, false, METHOD_CFOP},
        {"EOLine and first block", "R2 U R2", false, true, true, METHOD_ZZ},
        {"none", "F R", false, false, false, METHOD_UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SolveMethodAnalyzer analyzer;
        const StageStatus s = analyzer.check_stage(after(c.moves), true);
        EXPECT_EQ(s.cross, c.cross);
        EXPECT_EQ(s.eoline, c.eoline);
        EXPECT_EQ(s.first_block, c.first_block);
        EXPECT_EQ(s.method, c.method);
        EXPECT_EQ(analyzer.detected_method(), c.method);
        EXPECT_EQ(analyzer.method_locked(), std::string(c.method) != METHOD_UNKNOWN);
        EXPECT_EQ(s.debug_info.rfind(std::string(c.method) == METHOD_UNKNOWN ? "[?] " : "[", 0), 0u)
            << s.debug_info;
    }
}

TEST(SolveMethodAnalyzer, lock_holds_until_reset) {
    SolveMethodAnalyzer analyzer;
    EXPECT_EQ(analyzer.detected_method(), METHOD_UNKNOWN);
    EXPECT_FALSE(analyzer.method_locked());

    // Nothing yet: stays open.
    EXPECT_EQ(analyzer.check_stage(after("F R")).method, METHOD_UNKNOWN);
    EXPECT_FALSE(analyzer.method_locked());

    // A Roux first block before any cross locks Roux ...
    EXPECT_EQ(analyzer.check_stage(after("M2 U M2")).method, METHOD_ROUX);
    EXPECT_TRUE(analyzer.method_locked());
    // ... and later crosses, EOLines and whole-cube rotations change nothing.
    for (const char* later : {"R U R' L' U L", "R2 U R2 L2 U L2", "x", "z2 y"}) {
        SCOPED_TRACE(later);
        const StageStatus s = analyzer.check_stage(after(later));
        EXPECT_EQ(s.method, METHOD_ROUX);
        EXPECT_EQ(s.debug_info.substr(0, 7), "[ROUX] ");
    }
    EXPECT_EQ(analyzer.detected_method(), METHOD_ROUX);

    analyzer.reset();
    EXPECT_EQ(analyzer.detected_method(), METHOD_UNKNOWN);
    EXPECT_FALSE(analyzer.method_locked());
    EXPECT_EQ(analyzer.check_stage(after("R2 U R2 L2 U L2")).method, METHOD_ZZ);
    EXPECT_EQ(analyzer.check_stage(after("")).debug_info, "[ZZ] C:O(1111) F2L:4 | EO:12/12 Line:O | FB:O SB:O");
}

TEST(SolveMethodAnalyzer, check_stage_leaves_the_state_alone) {
    const StickerState state = after("R U F' D2 M");
    StickerState copy = state;
    SolveMethodAnalyzer analyzer;
    analyzer.check_stage(copy);
    EXPECT_EQ(copy, state);
}

TEST(SolveMethodAnalyzer, state_of_another_size_gives_the_empty_status) {
    StageStatus empty;
    empty.debug_info = "[?] C:X(0000) F2L:0 | EO:0/12 Line:X | FB:X SB:X";
    for (int entries : {0, 24, 53, 55, 96}) {
        SCOPED_TRACE(entries);
        SolveMethodAnalyzer analyzer;
        // Every entry a solved-looking colour: read as a 3x3x3 it would pass.
        const StageStatus s = analyzer.check_stage(StickerState(static_cast<std::size_t>(entries), "#FFFFFF"));
        EXPECT_EQ(s, empty);
        EXPECT_FALSE(analyzer.method_locked());
    }
    // A locked analyzer keeps its method across such a call.
    SolveMethodAnalyzer analyzer;
    analyzer.check_stage(after(""));
    EXPECT_EQ(analyzer.check_stage(NxNCubeModel(2).state), empty);
    EXPECT_EQ(analyzer.detected_method(), METHOD_CFOP);
    EXPECT_TRUE(analyzer.method_locked());
}

}  // namespace
}  // namespace korvane
