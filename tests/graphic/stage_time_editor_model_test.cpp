#include "graphic/stage_time_editor_model.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Cross 2.00, F2L #1 5.00, OLL 8.00, PLL 10.00, total 10.00 s, with an
// inspection rotation and a rotation inside the cross.
std::vector<StageSplit> four_splits() {
    return {{"Cross", 2000}, {"F2L #1", 5000}, {"OLL", 8000}, {"PLL", 10000}};
}
std::vector<ReplayMove> four_stage_moves() {
    return {{"y2", -1},   {"R", 500},   {"U", 1000}, {"y", 1500}, {"F", 2000}, {"R", 3000},
            {"U", 4000}, {"R'", 5000}, {"F", 6000}, {"R", 7000}, {"U", 9000}, {"R", 10000}};
}
StageTimeEditorModel four_stage_model() { return {four_splits(), four_stage_moves(), 10000}; }

std::vector<std::int64_t> times_of(const std::vector<ReplayMove>& moves) {
    std::vector<std::int64_t> out;
    for (const auto& m : moves) out.push_back(m.time);
    return out;
}
std::vector<std::int64_t> times_of(const std::vector<StageSplit>& splits) {
    std::vector<std::int64_t> out;
    for (const auto& s : splits) out.push_back(s.time);
    return out;
}

TEST(StageTimeEditorNumbers, seconds_round_to_the_nearest_millisecond_and_only_whole_numbers_parse) {
    EXPECT_EQ(editor_seconds_to_ms(4.109), 4109);
    EXPECT_EQ(editor_seconds_to_ms(1.0005), 1001);
    EXPECT_EQ(editor_seconds_to_ms(65.32), 65320);
    EXPECT_EQ(parse_editor_number(" 12.5 "), 12.5);
    for (const char* bad : {"", " ", "abc", "1.2.3", "1e3", "nan", "inf", "+1", "12x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_editor_number(bad));
    }
}

TEST(StageTimeEditorWorkData, entries_follow_time_order_skip_f2l_all_and_hold_their_moves) {
    // Stored out of time order, with the derived "F2L All" between.
    const std::vector<StageSplit> splits{{"PLL", 10000}, {"F2L All", 5000}, {"Cross", 2000},
                                         {"F2L #4", 5000}, {"OLL", 8000}};
    const std::vector<ReplayMove> moves{{"x", -5},   {"R", 0},    {"U", 2000}, {"F", 2001},
                                        {"z'", 3000}, {"", 4000}, {"D", 12000}};
    const StageTimeEditorModel model(splits, moves, 12000);
    ASSERT_EQ(model.entries().size(), 4u);
    const StageEditEntry cross{"Cross", 2000, false, false, 2000, 2, {1, 2}};
    const StageEditEntry f2l{"F2L #4", 3000, false, false, 5000, 1, {3, 4, 5}};
    const StageEditEntry oll{"OLL", 3000, false, false, 8000, 0, {}};
    const StageEditEntry pll{"PLL", 2000, false, false, 10000, 1, {6}};  // a move past the last stage
    EXPECT_EQ(model.entries()[0], cross);
    EXPECT_EQ(model.entries()[1], f2l);
    EXPECT_EQ(model.entries()[2], oll);
    EXPECT_EQ(model.entries()[3], pll);
    EXPECT_FALSE(model.entry_index("F2L All"));
}

TEST(StageTimeEditorInput, typed_times_tps_and_totals_set_the_laps) {
    struct Case {
        const char* name;
        const char* stage;
        const char* column;  // "time", "tps" or "total"
        const char* text;
        bool taken;
        std::vector<std::int64_t> durations;
        std::vector<bool> locked;
        std::optional<std::int64_t> target;
    };
    const std::vector<Case> cases{
        {"relative lap", "F2L #1", "time", "+3", true, {2000, 3000, 3000, 2000}, {false, true, false, false}, {}},
        {"cumulative less the stages before", "OLL", "time", "9", true, {2000, 3000, 4000, 2000},
         {false, false, true, false}, {}},
        {"cumulative below the earlier stages gives 0", "OLL", "time", "4", true, {2000, 3000, 0, 2000},
         {false, false, true, false}, {}},
        {"rounded, not truncated", "Cross", "time", "4.109", true, {4109, 3000, 3000, 2000},
         {true, false, false, false}, {}},
        {"the cell's own display", "F2L #1", "time", "12.34s (+2.10)", true, {2000, 10340, 3000, 2000},
         {false, true, false, false}, {}},
        {"not a number", "Cross", "time", "abc", false, {2000, 3000, 3000, 2000}, {false, false, false, false}, {}},
        {"negative relative lap", "Cross", "time", "+-1", false, {2000, 3000, 3000, 2000},
         {false, false, false, false}, {}},
        {"tps of the cell's display", "F2L #1", "tps", "1.50(3)", true, {2000, 2000, 3000, 2000},
         {false, true, false, false}, {}},
        {"tps of zero", "F2L #1", "tps", "0", false, {2000, 3000, 3000, 2000}, {false, false, false, false}, {}},
        {"total in minutes", "ALL", "total", "1:05.5", true, {13100, 19650, 19650, 13100},
         {false, false, false, false}, 65500},
        {"total of the cell's display", "ALL", "total", "12.00s", true, {2400, 3600, 3600, 2400},
         {false, false, false, false}, 12000},
        {"total of zero", "ALL", "total", "0", false, {2000, 3000, 3000, 2000}, {false, false, false, false}, {}},
        {"total of bad minutes", "ALL", "total", "a:05", false, {2000, 3000, 3000, 2000},
         {false, false, false, false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageTimeEditorModel model = four_stage_model();
        const std::string column = c.column;
        bool taken = false;
        if (column == "total")
            taken = model.apply_total_text(c.text);
        else if (column == "time")
            taken = model.apply_time_text(*model.entry_index(c.stage), c.text);
        else
            taken = model.apply_tps_text(*model.entry_index(c.stage), c.text);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(model.edited(), c.taken);
        std::vector<std::int64_t> durations;
        std::vector<bool> locked;
        for (const auto& e : model.entries()) {
            durations.push_back(e.duration);
            locked.push_back(e.locked);
        }
        EXPECT_EQ(durations, c.durations);
        EXPECT_EQ(locked, c.locked);
        EXPECT_EQ(model.total_override(), c.target);
    }
}

TEST(StageTimeEditorInput, tps_of_a_ten_move_stage_and_a_stage_without_moves) {
    std::vector<ReplayMove> moves;
    for (int i = 1; i <= 10; ++i) moves.push_back({"R", i * 100});
    moves.push_back({"y", 1500});  // the second stage holds only a rotation
    StageTimeEditorModel model({{"Cross", 1000}, {"F2L #1", 2000}}, moves, 2000);
    EXPECT_TRUE(model.apply_tps_text(0, "2.50"));
    EXPECT_EQ(model.entries()[0].duration, 4000);
    EXPECT_EQ(model.entries()[0].move_count, 10);
    EXPECT_FALSE(model.apply_tps_text(1, "2.50"));
}

TEST(StageTimeEditorInfo, information_line_and_table_texts) {
    StageTimeEditorModel model = four_stage_model();
    EXPECT_EQ(model.info_line().text, "Target: 10.00s | Free(4): ~2.50s each");
    EXPECT_EQ(model.info_line().style, "color: #888; font-size: 10px;");

    ASSERT_TRUE(model.apply_time_text(1, "+3"));
    EXPECT_EQ(model.info_line().text, "Target: 10.00s | Rel(1): +3.00s | Free(3): ~2.33s each");
    const StageEditTableTexts texts = model.table_texts();
    ASSERT_EQ(texts.rows.size(), 4u);
    EXPECT_EQ(texts.rows[0].time_text, "2.33s (~2.33)");
    EXPECT_EQ(texts.rows[0].tps_text, "1.29(3)");
    EXPECT_EQ(texts.rows[1].time_text, "5.33s (+3.00)");
    EXPECT_EQ(texts.rows[1].tps_text, "1.00(3)");
    EXPECT_EQ(texts.rows[3].time_text, "10.00s (~2.33)");
    EXPECT_EQ(texts.all_time_text, "10.00s");
    EXPECT_EQ(texts.all_tps_text, "1.00(10)");
    EXPECT_FALSE(texts.f2l_all_time_text);

    ASSERT_TRUE(model.apply_time_text(0, "+8"));
    EXPECT_EQ(model.info_line().text, "Target: 10.00s | Rel(2): +11.00s | Free(2): ~-0.50s each");
    EXPECT_EQ(model.info_line().style, "color: red; font-size: 10px;");

    StageTimeEditorModel all_locked = four_stage_model();
    for (std::size_t i = 0; i < 4; ++i) all_locked.set_locked(i, true);
    ASSERT_TRUE(all_locked.apply_time_text(0, "1"));
    EXPECT_EQ(all_locked.info_line().text, "Target: 10.00s | Abs: 9.00s");
    EXPECT_EQ(all_locked.info_line().style, "color: orange; font-size: 10px;");
}

TEST(StageTimeEditorInfo, f2l_all_shows_the_f2l_span_after_the_cross) {
    StageTimeEditorModel model({{"Cross", 2000}, {"F2L #4", 7000}, {"F2L All", 7000}, {"LL", 10000}}, {}, 10000);
    ASSERT_TRUE(model.apply_time_text(1, "7"));
    EXPECT_EQ(model.table_texts().f2l_all_time_text, "7.50s (+5.00)");
}

TEST(StageTimeEditorSave, f2l_all_follows_the_stage_that_finished_the_pairs) {
    struct Case {
        const char* name;
        std::vector<StageSplit> splits;
        std::size_t edited;              // the entry given a new cumulative time
        const char* typed;
        std::vector<std::string> order;  // the saved stages in time order
        std::int64_t f2l_all_ms;
    };
    const Case cases[] = {
        // All four pairs came with the cross: there is no "F2L #4" to follow.
        {"XXXX Cross",
         {{"XXXX Cross", 4350}, {"F2L All", 4350}, {"OLL", 7000}, {"PLL", 10000}},
         0, "3",
         {"XXXX Cross", "F2L All", "OLL", "PLL"},
         3000},
        {"XX Cross then two pairs",
         {{"XX Cross", 2000}, {"F2L #3", 3000}, {"F2L #4", 4350}, {"F2L All", 4350}, {"OLL", 7000}, {"PLL", 10000}},
         2, "+1",
         {"XX Cross", "F2L #3", "F2L #4", "F2L All", "OLL", "PLL"},
         5500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ReplayMove> moves;
        for (std::int64_t t = 500; t <= 10000; t += 500) moves.push_back({"R", t});
        StageTimeEditorModel model(c.splits, moves, 10000);
        ASSERT_TRUE(model.apply_time_text(c.edited, c.typed));
        const StageEditSaveResult r = model.save(moves, false);
        ASSERT_TRUE(r.ok);
        std::vector<std::string> order;
        for (const StageSplit& sp : splits_in_time_order(r.splits)) order.push_back(sp.stage);
        EXPECT_EQ(order, c.order);
        for (const StageSplit& sp : r.splits) {
            if (sp.stage == "F2L All") {
                EXPECT_EQ(sp.time, c.f2l_all_ms);
            }
        }
    }
}

TEST(StageTimeEditorSave, saving_without_an_edit_writes_nothing) {
    const StageTimeEditorModel model = four_stage_model();
    const StageEditSaveResult r = model.save(four_stage_moves(), false);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.changed);
}

TEST(StageTimeEditorSave, unlocked_stages_share_the_total_and_their_moves_are_spread_evenly) {
    StageTimeEditorModel model = four_stage_model();
    ASSERT_TRUE(model.apply_total_text("10.00"));
    const StageEditSaveResult r = model.save(four_stage_moves(), false);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(times_of(r.splits), (std::vector<std::int64_t>{2500, 5000, 7500, 10000}));
    EXPECT_EQ(times_of(r.moves),
              (std::vector<std::int64_t>{-1, 625, 1250, 1875, 2500, 3333, 4166, 5000, 6250, 7500, 8750, 10000}));
    EXPECT_EQ(r.final_time, 10000);
}

TEST(StageTimeEditorSave, a_lap_of_zero_hands_its_moves_to_the_next_stage_in_order) {
    StageTimeEditorModel model = four_stage_model();
    ASSERT_TRUE(model.apply_time_text(1, "+0"));
    const StageEditSaveResult r = model.save(four_stage_moves(), false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(times_of(r.splits), (std::vector<std::int64_t>{3334, 3334, 6667, 10000}));
    // The F2L moves (3000, 4000, 5000) now share (3.334, 6.667] with the OLL moves.
    EXPECT_EQ(times_of(r.moves), (std::vector<std::int64_t>{-1, 833, 1667, 2500, 3334, 4000, 4667, 5333, 6000,
                                                            6667, 8333, 10000}));
}

TEST(StageTimeEditorSave, refusals_carry_their_texts_and_write_nothing) {
    StageTimeEditorModel over = four_stage_model();
    ASSERT_TRUE(over.apply_time_text(0, "+6"));
    ASSERT_TRUE(over.apply_time_text(2, "+5"));
    const StageEditSaveResult r1 = over.save(four_stage_moves(), false);
    EXPECT_FALSE(r1.ok);
    EXPECT_EQ(r1.error, "Locked time (11.00s) exceeds target (10.00s).\nReduce locked stage times.");

    StageTimeEditorModel all_locked = four_stage_model();
    for (std::size_t i = 0; i < 4; ++i) all_locked.set_locked(i, true);
    ASSERT_TRUE(all_locked.apply_time_text(0, "1"));
    const StageEditSaveResult r2 = all_locked.save(four_stage_moves(), false);
    EXPECT_FALSE(r2.ok);
    EXPECT_EQ(r2.error, "All stages are absolute locked but total (9.00s) doesn't match target (10.00s).");
}

TEST(StageTimeEditorSave, a_new_total_in_minutes_is_written_as_the_log_total) {
    StageTimeEditorModel model = four_stage_model();
    ASSERT_TRUE(model.apply_total_text("1:05.5"));
    const StageEditSaveResult r = model.save(four_stage_moves(), false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(times_of(r.splits), (std::vector<std::int64_t>{16375, 32750, 49125, 65500}));
    EXPECT_EQ(r.final_time, 65500);
    EXPECT_EQ(r.moves.back().time, 65500);
}

TEST(StageTimeEditorSave, without_splits_a_new_total_scales_every_solve_move) {
    StageTimeEditorModel model({}, {{"y", -3}, {"R", 1000}, {"U", 2500}, {"F", 4999}}, 5000);
    EXPECT_FALSE(model.has_work_data());
    ASSERT_TRUE(model.apply_total_text("10"));
    const StageEditSaveResult r = model.save({{"y", -3}, {"R", 1000}, {"U", 2500}, {"F", 4999}}, false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(times_of(r.moves), (std::vector<std::int64_t>{-3, 2000, 5000, 10000}));
    EXPECT_EQ(r.final_time, 10000);
}

TEST(StageTimeEditorSave, move_edit_keeps_the_edited_move_times) {
    StageTimeEditorModel model = four_stage_model();
    model.lock_all();
    std::vector<ReplayMove> edited = four_stage_moves();
    edited[2].time = 1100;  // changed in the History list
    const StageEditSaveResult r = model.save(edited, true);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(times_of(r.splits), times_of(four_splits()));
    EXPECT_EQ(r.moves, edited);
}

TEST(StageTimeEditorQuickLap, the_edit_stays_between_its_neighbours) {
    const std::vector<StageSplit> unsorted{{"PLL", 10000}, {"Cross", 2000}, {"OLL", 8000}, {"F2L #1", 5000}};
    EXPECT_EQ(quick_lap_bounds(unsorted, 0)->max_ms, 5000);
    EXPECT_EQ(quick_lap_bounds(unsorted, 1)->min_ms, 2000);
    EXPECT_EQ(quick_lap_bounds(unsorted, 1)->max_ms, 8000);
    EXPECT_EQ(quick_lap_bounds(unsorted, 3)->max_ms, 9999990);
    EXPECT_FALSE(quick_lap_bounds(unsorted, 4));

    // "F2L All" sits at the time of "F2L #4" but does not hold it back, and is
    // not edited on its own.
    const std::vector<StageSplit> derived{{"Cross", 2000}, {"F2L #4", 5000}, {"F2L All", 5000}, {"PLL", 10000}};
    EXPECT_EQ(quick_lap_bounds(derived, 1)->max_ms, 10000);
    EXPECT_EQ(quick_lap_bounds(derived, 3)->min_ms, 5000);
    EXPECT_FALSE(quick_lap_bounds(derived, 2));
    EXPECT_FALSE(apply_quick_lap_edit(derived, {}, 2, 6000, 10000, {}));
}

TEST(StageTimeEditorQuickLap, cases) {
    struct Case {
        const char* name;
        std::vector<StageSplit> splits;
        std::int64_t total;
        std::size_t row;
        std::int64_t new_ms;
        std::vector<bool> unlocked;
        std::vector<std::int64_t> split_times;  // in stored order
        std::vector<std::int64_t> move_times;
        std::int64_t final_time;
    };
    const std::vector<Case> cases{
        {"last stage later: the total follows it", four_splits(), 10000, 3, 11000, {true, true, true, true},
         {2000, 5000, 8000, 11000},
         {-1, 500, 1000, 1500, 2000, 3000, 4000, 5000, 6000, 7000, 9500, 11000}, 11000},
        {"a middle stage: the next one gives way", four_splits(), 10000, 2, 7000, {true, true, true, true},
         {2000, 5000, 7000, 10000},
         {-1, 500, 1000, 1500, 2000, 3000, 4000, 5000, 5666, 6333, 8500, 10000}, 10000},
        {"the rest of the total shared by later unlocked laps",
         {{"Cross", 2000}, {"F2L #1", 5000}, {"OLL", 8000}, {"PLL", 9500}}, 10000, 0, 3000,
         {true, true, false, true}, {3000, 5250, 8250, 10000},
         {-1, 750, 1500, 2250, 3000, 3750, 4500, 5250, 6250, 7250, 9416, 10000}, 10000},
        {"F2L #4 later: F2L All follows it and no longer holds it back",
         {{"Cross", 2000}, {"F2L #4", 5000}, {"F2L All", 5000}, {"OLL", 8000}, {"PLL", 10000}}, 10000, 1, 6000,
         {true, true, true, true, true}, {2000, 6000, 6000, 8000, 10000},
         {-1, 500, 1000, 1500, 2000, 3333, 4666, 6000, 6666, 7333, 9000, 10000}, 10000},
        {"rows are taken in time order", {{"PLL", 10000}, {"Cross", 2000}, {"OLL", 8000}, {"F2L #1", 5000}},
         10000, 0, 1000, {}, {10000, 1000, 8000, 5000},
         {-1, 250, 500, 750, 1000, 2333, 3666, 5000, 6000, 7000, 9000, 10000}, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = apply_quick_lap_edit(c.splits, four_stage_moves(), c.row, c.new_ms, c.total, c.unlocked);
        ASSERT_TRUE(r);
        EXPECT_EQ(times_of(r->splits), c.split_times);
        EXPECT_EQ(times_of(r->moves), c.move_times);
        EXPECT_EQ(r->final_time, c.final_time);
    }
}

}  // namespace
}  // namespace korvane
