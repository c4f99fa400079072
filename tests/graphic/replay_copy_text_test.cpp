#include "graphic/replay_copy_text.h"

#include "copy_text_cases.h"
#include "graphic/replay_data_parser.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::CopyTextCase;

ReplayCopyInput input_of(const CopyTextCase& c) {
    ReplayCopyInput in;
    in.boxes = c.boxes;
    in.date = c.utc_epoch;
    in.puzzle_type = c.puzzle_type;
    in.cube_size = c.cube_size;
    in.scramble = c.scramble;
    in.total_ms = c.total_ms;
    in.moves = c.moves;
    in.splits = c.splits;
    return in;
}

class ReplayCopyText : public testing::TestWithParam<CopyTextCase> {};

// The tests run with TZ=UTC, so each case's local date is its UTC date.
TEST_P(ReplayCopyText, writes_the_text_byte_for_byte_and_the_parser_reads_it_back) {
    const CopyTextCase& c = GetParam();
    const std::string text = build_replay_copy_text(input_of(c));
    EXPECT_EQ(text, c.text);
    test::expect_copy_text_round_trip(c, ReplayDataParser::parse(text));
}

INSTANTIATE_TEST_SUITE_P(Graphic, ReplayCopyText, testing::ValuesIn(test::copy_text_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayCopyTextLines, lines_left_out_when_empty) {
    ReplayCopyInput in;
    in.boxes.date = false;
    in.boxes.splits = true;
    in.boxes.stats = true;
    in.puzzle_type = "clock";
    // No total, no scramble, no splits, no moves: only the puzzle line is left.
    EXPECT_EQ(build_replay_copy_text(in), "Puzzle: clock");
    // Stats without a total stay out; the moves still print.
    in.moves = {{"R", 100}};
    EXPECT_EQ(build_replay_copy_text(in), "Puzzle: clock\n\nR");
    // Splits out of time order are written sorted, laps from the one before.
    in.total_ms = 3000;
    in.boxes.reconstruction = false;
    in.splits = {{"B", 2000}, {"A", 500}};
    EXPECT_EQ(build_replay_copy_text(in),
              "Puzzle: clock\nTime: 3.00s\n\nSplits:\n  A: 0.50s (+0.50)\n  B: 2.00s (+1.50)\nMoves: 1  TPS: 0.33");
}

struct CountCase {
    const char* name;
    std::vector<ReplayMove> moves;
    std::int64_t start;
    std::optional<std::int64_t> end;
    int wca_count;
    int plain_count;
};

class ReplayMoveCount : public testing::TestWithParam<CountCase> {};

TEST_P(ReplayMoveCount, counts) {
    const CountCase& c = GetParam();
    EXPECT_EQ(count_replay_moves(c.moves, c.start, c.end, true), c.wca_count);
    EXPECT_EQ(count_replay_moves(c.moves, c.start, c.end, false), c.plain_count);
}

INSTANTIATE_TEST_SUITE_P(
    Graphic, ReplayMoveCount,
    testing::Values(
        CountCase{"slice_pair_then_different_moves", {{"M", 1}, {"M", 2}, {"R", 3}, {"R'", 4}, {"R", 5}}, 0,
                  std::nullopt, 5, 5},
        CountCase{"slices_with_suffixes", {{"M2", 1}, {"E'", 2}, {"S2'", 3}, {"Rw", 4}}, 0, std::nullopt, 7, 4},
        CountCase{"same_move_thrice_pairs_once", {{"U", 1}, {"U", 2}, {"U", 3}}, 0, std::nullopt, 2, 3},
        CountCase{"rotations_and_empty_moves_never_count", {{"y2", 1}, {"", 2}, {"X", 3}, {"z'", 4}, {"F", 5}}, 0,
                  std::nullopt, 1, 1},
        CountCase{"a_rotation_between_equal_moves_is_skipped", {{"R", 1}, {"y", 2}, {"R", 3}}, 0, std::nullopt, 1,
                  2},
        CountCase{"start_zero_includes_zero", {{"R", 0}, {"U", 500}, {"F", 600}}, 0, 500, 2, 2},
        CountCase{"later_start_is_exclusive", {{"R", 0}, {"U", 500}, {"F", 600}, {"D", 700}}, 500, 700, 2, 2},
        CountCase{"inspection_times_are_out_of_range", {{"R", -5}, {"U", 10}}, 0, std::nullopt, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> history_texts(const ReplayRows& rows) {
    std::vector<std::string> out;
    for (const ReplayHistoryRow& r : rows.history) out.push_back(r.text);
    return out;
}

TEST(ReplayRows, untimed_moves_are_spread_over_the_total) {
    ReplayRowsInput in;
    in.scramble = "R U";
    in.moves = {{"R", 0}, {"U", 0}, {"F", 0}, {"D", 0}, {"L", 0}};
    in.total_ms = 10000;
    const ReplayRows rows = build_replay_rows(in);
    EXPECT_EQ(history_texts(rows),
              (std::vector<std::string>{"--- SCRAMBLE: R U ---", "0.000 --- TIMER_START ---", "0.000s: R",
                                        "2.500s: U", "5.000s: F", "7.500s: D", "10.000s: L",
                                        "--- FINISH TPS: 0.50 (5 moves) (WCA) ---"}));
    std::vector<std::int64_t> times;
    for (const ReplayEvent& e : rows.events) times.push_back(e.time);
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 0, 2500, 5000, 7500, 10000}));
    ASSERT_EQ(rows.splits_table.size(), 1u);
    EXPECT_EQ(rows.splits_table[0].stage, "ALL");
    EXPECT_EQ(rows.splits_table[0].time_text, "10.00s");
    EXPECT_EQ(rows.splits_table[0].tps_text, "0.50 (5)");
}

TEST(ReplayRows, retiming_edges) {
    ReplayRowsInput in;
    in.total_ms = 1000;
    // One positive time among several moves is no timing: re-timed, truncated.
    in.moves = {{"R", 0}, {"U", 0}, {"F", 0}, {"D", 700}};
    std::vector<std::int64_t> times;
    for (const ReplayEvent& e : build_replay_rows(in).events) times.push_back(e.time);
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 0, 333, 666, 1000}));
    // A single move with its one time keeps it; a single untimed move gets the total.
    in.moves = {{"R", 400}};
    EXPECT_EQ(build_replay_rows(in).events.back().time, 400);
    in.moves = {{"R", 0}};
    EXPECT_EQ(build_replay_rows(in).events.back().time, 1000);
}

TEST(ReplayRows, leading_rotation_at_zero_is_inspection_at_minus_one) {
    ReplayRowsInput in;
    in.scramble = "F";
    in.moves = {{"y2", 0}, {"R", 0}, {"U", 400}, {"y", 800}};
    in.total_ms = 800;
    in.wca_opt = false;
    const ReplayRows rows = build_replay_rows(in);
    EXPECT_EQ(history_texts(rows),
              (std::vector<std::string>{"--- SCRAMBLE: F ---", "Insp (-0.00s): y2", "0.000 --- TIMER_START ---",
                                        "0.000s: R", "0.400s: U", "0.800s: y", "--- FINISH TPS: 2.50 (2 moves) ---"}));
    EXPECT_EQ(rows.events[0], (ReplayEvent{"move", "y2", -1, 1}));
    EXPECT_EQ(rows.events[1].type, "log");
    // Every move row and the start row point at their events and back.
    for (std::size_t e = 0; e < rows.events.size(); ++e) {
        ASSERT_TRUE(rows.events[e].row_idx);
        EXPECT_EQ(rows.history[static_cast<std::size_t>(*rows.events[e].row_idx)].event_index, static_cast<int>(e));
    }
    EXPECT_EQ(rows.history.back().event_index, 4);
    EXPECT_FALSE(rows.history.front().event_index);
}

TEST(ReplayRows, inspection_moves_only_become_the_solve) {
    ReplayRowsInput in;
    in.moves = {{"x", -30}, {"y", -10}};
    in.total_ms = 0;
    const ReplayRows rows = build_replay_rows(in);
    // No real times: spread over a total of 0.
    EXPECT_EQ(history_texts(rows)[2], "0.000s: x");
    EXPECT_EQ(rows.splits_table.back().tps_text, "0.00 (0)");
}

TEST(ReplayRows, three_untimed_inspection_moves_count_down_to_zero) {
    ReplayRowsInput in;
    in.moves = {{"x", 0}, {"y", 0}, {"z", 0}, {"R", 100}};
    in.total_ms = 100;
    const ReplayRows rows = build_replay_rows(in);
    EXPECT_EQ(rows.events[0].time, -3);
    EXPECT_EQ(rows.events[1].time, -2);
    EXPECT_EQ(rows.events[2].time, -1);
}

TEST(ReplayRows, splits_are_written_before_the_first_later_move) {
    ReplayRowsInput in;
    in.scramble = "R U R' U'";
    in.moves = {{"y2", -1}, {"D", 600}, {"R", 1200}, {"U", 1300}, {"F", 1700}, {"L", 1900}, {"B", 2000}};
    in.splits = {{"Cross", 1200}, {"F2L #1", 1700}, {"F2L All", 2000}};
    in.total_ms = 2000;
    in.wca_opt = false;
    const ReplayRows rows = build_replay_rows(in);
    EXPECT_EQ(history_texts(rows),
              (std::vector<std::string>{"--- SCRAMBLE: R U R' U' ---", "Insp (-0.00s): y2",
                                        "0.000 --- TIMER_START ---", "0.600s: D", "1.200s: R",
                                        "--- Cross TPS: 1.67 (2 moves) ---", "1.300s: U", "1.700s: F",
                                        "--- F2L #1 TPS: 4.00 (2 moves) ---", "1.900s: L", "2.000s: B",
                                        "--- F2L All TPS: 5.00 (4 moves) ---", "--- FINISH TPS: 3.00 (6 moves) ---"}));
    // "F2L All" is measured from the end of the cross, not from the last pair.
    ASSERT_EQ(rows.splits_table.size(), 4u);
    EXPECT_EQ(rows.splits_table[2].stage, "F2L All");
    EXPECT_EQ(rows.splits_table[2].time_text, "2.00s (+0.80)");
    EXPECT_EQ(rows.splits_table[2].tps_text, "5.00 (4)");
    EXPECT_EQ(rows.splits_table[0].time_text, "1.20s (+1.20)");
    EXPECT_EQ(rows.splits_table[3].time_text, "2.00s");
    // A split row points at the event just before it (the R move, event 3).
    EXPECT_EQ(rows.history[5].event_index, 3);
}

TEST(ReplayRows, a_split_at_zero_has_no_tps) {
    ReplayRowsInput in;
    in.moves = {{"R", 0}, {"U", 500}};
    in.splits = {{"Cross", 0}};
    in.total_ms = 500;
    const ReplayRows rows = build_replay_rows(in);
    EXPECT_EQ(rows.splits_table[0].tps_text, "0.00 (1)");
}

TEST(ReplayRows, skewb_notation_row_and_status) {
    EXPECT_EQ(replay_notation_label("skewb", "sarah"), std::optional<std::string>("Sarah"));
    EXPECT_EQ(replay_notation_label("skewb", "wca"), std::optional<std::string>("WCA"));
    EXPECT_EQ(replay_notation_label("skewb", ""), std::nullopt);
    EXPECT_EQ(replay_notation_label("cube", "wca"), std::nullopt);
    ReplayRowsInput in;
    in.scramble = "R U";
    in.notation_label = "Sarah";
    const ReplayRows rows = build_replay_rows(in);
    EXPECT_EQ(rows.history[1].text, "--- Notation: Sarah ---");
    EXPECT_TRUE(rows.history[1].notation);
    EXPECT_EQ(status_with_notation("Ready | Notation: WCA", std::string("Sarah")), "Ready | Notation: Sarah");
    EXPECT_EQ(status_with_notation("Ready | Notation: WCA", std::nullopt), "Ready");
    EXPECT_EQ(status_with_notation("Ready", std::nullopt), "Ready");
}

}  // namespace
}  // namespace korvane
