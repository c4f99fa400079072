/*
 * Pins how a replay's move list becomes editable text and history rows, and how text and rows are
 * read back. A move is its notation plus a time in milliseconds, where a negative time belongs to
 * the inspection before the solve starts at 0. The text checks make a full round trip, the row
 * checks cover rows built from a list and rows parsed from text, and the edit checks change a list
 * in place by index. Cases sit in local tables, and SCOPED_TRACE puts the case name into a failure
 * message.
 */
#include "graphic/move_list_editor_model.h"

#include "graphic/replay_copy_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using Moves = std::vector<ReplayMove>;

// ---- the text form

struct LineCase {
    const char* name;
    ReplayMove move;
    const char* line;
};

// The sign must survive a whole part of zero, so -150 ms gives -0.150. Minutes are not split off:
// 65432 ms stays 65.432.
TEST(MoveEditText, each_move_gives_its_line_and_the_line_gives_the_move_back) {
    const LineCase cases[] = {
        {"timed", {"R'", 150}, "0.150 R'"},
        {"inspection", {"y", -1000}, "-1.000 y"},
        {"inspection_below_a_second", {"x'", -150}, "-0.150 x'"},
        {"at_the_start", {"R", 0}, "0.000 R"},
        {"milliseconds_only", {"M", 5}, "0.005 M"},
        {"over_a_minute", {"U2", 65432}, "65.432 U2"},
        {"long_solve", {"Rw", 1234567}, "1234.567 Rw"},
        {"square1_move", {"(1,0)", 800}, "0.800 (1,0)"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(move_edit_line(c.move), c.line);
        const std::optional<Moves> back = moves_from_edit_text(c.line);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, Moves{c.move});
    }
    // The whole list: one line each, in list order (not sorted), and back again.
    const Moves list{{"y", -1000}, {"R", 0}, {"U", 1234}, {"F", 900}, {"R'", 65432}};
    // F at 900 ms follows U at 1234 ms, so a conversion that sorted by time would swap these two
    // lines and fail.
    const std::string text = moves_to_edit_text(list);
    EXPECT_EQ(text, "-1.000 y\n0.000 R\n1.234 U\n0.900 F\n65.432 R'");
    EXPECT_EQ(moves_from_edit_text(text), list);
    // An empty list does not survive the round trip: it gives an empty text, and reading an empty
    // text gives nullopt, not an empty list.
    EXPECT_EQ(moves_to_edit_text({}), "");
}

struct TextCase {
    const char* name;
    const char* text;
    std::optional<Moves> moves;
};

// A bad line costs only itself; nullopt comes back when no line yields a move. The time must be a
// plain decimal number, so 1.2.3, 1e3, nan and 12x are refused. Rounding is to the nearest
// millisecond: 0.0006 s is 0.6 ms and becomes 1, where truncation would give 0.
TEST(MoveEditText, lines_without_a_move_or_a_number_are_skipped_and_seconds_round) {
    const TextCase cases[] = {
        {"a_word_for_a_time_drops_only_that_line", "0.150 R'\nabc U\n1.000 U", Moves{{"R'", 150}, {"U", 1000}}},
        {"blanks_tabs_crlf_and_empty_lines", "  0.5\tR  \r\n\n   \n1 U\n", Moves{{"R", 500}, {"U", 1000}}},
        {"a_time_without_a_move", "1.000\n2.000 R", Moves{{"R", 2000}}},
        {"rounded_not_truncated", "4.109 R\n0.0006 U\n-0.0006 y", Moves{{"R", 4109}, {"U", 1}, {"y", -1}}},
        {"the_move_is_the_rest_of_the_line", "1.5   R U  ", Moves{{"R U", 1500}}},
        {"order_is_kept", "2 R\n1 U", Moves{{"R", 2000}, {"U", 1000}}},
        {"not_a_number", "1.2.3 R\n1e3 U\nnan F\n12x D", std::nullopt},
        {"empty", "", std::nullopt},
        {"only_blank_lines", "\n  \n\t\n", std::nullopt},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(moves_from_edit_text(c.text), c.moves);
    }
}

// ---- the History rows

TEST(MoveListRows, the_rebuilt_rows_number_events_like_the_replay_and_carry_the_move_index) {
    // The timer start takes an event number without having a row here. So R at place 1 of the list
    // is event 2 and U at place 2 is event 3, while the inspection moves y and x keep their
    // places, 0 and 3, as event numbers.
    const Moves moves{{"y", -1000}, {"R", 0}, {"U", 1234}, {"x", -150}};
    const std::vector<MoveListRow> rows = refreshed_history_rows("R U", moves);
    const std::vector<MoveListRow> expected{
        {"--- SCRAMBLE: R U ---", std::nullopt, std::nullopt},
        {"Insp (-1.00s): y", 0, 0},
        {"0.000s: R", 2, 1},
        {"1.234s: U", 3, 2},
        {"Insp (-0.15s): x", 3, 3},
    };
    EXPECT_EQ(rows, expected);
    // The scramble row is there even with no scramble and no moves.
    EXPECT_EQ(refreshed_history_rows("", {}).size(), 1u);
}

// Sends the moves through the replay's own row builder and keeps just the move index of each row,
// in display order. nullopt stands for a row with no stored move behind it.
std::vector<std::optional<std::size_t>> move_indexes(const Moves& moves) {
    ReplayRowsInput in;
    in.scramble = "R";
    in.moves = moves;
    in.total_ms = 2000;
    std::vector<std::optional<std::size_t>> out;
    for (const ReplayHistoryRow& r : build_replay_rows(in).history) out.push_back(r.move_index);
    return out;
}

// The replay shows inspection first; a row still names its own stored move, even
// where "event index less one" would name another one.
TEST(MoveListRows, replay_rows_carry_the_index_of_their_stored_move) {
    constexpr std::nullopt_t none = std::nullopt;
    using Idx = std::vector<std::optional<std::size_t>>;
    // scramble, two inspection rows, timer start, R, U, finish
    EXPECT_EQ(move_indexes({{"y", -2000}, {"x", -1000}, {"R", 0}, {"U", 1234}}), (Idx{none, 0, 1, none, 2, 3, none}));
    // An inspection move stored after the first solve move is shown before it.
    EXPECT_EQ(move_indexes({{"R", 0}, {"y", -500}, {"U", 1000}}), (Idx{none, 1, none, 0, 2, none}));
    // A rotation at 0 before the solve counts as inspection.
    EXPECT_EQ(move_indexes({{"x", 0}, {"R", 0}, {"U", 2000}}), (Idx{none, 0, none, 1, 2, none}));
    // Only inspection moves: they are shown as the solve.
    EXPECT_EQ(move_indexes({{"y", -1000}}), (Idx{none, none, 0, none}));
}

// The dashes make a marker, with or without a time in front. "Scramble: R U" has none and is
// therefore an ordinary row, whatever its first word.
TEST(MoveListRows, marker_rows_and_what_a_row_holds) {
    for (const char* marker : {"--- SCRAMBLE: R U ---", "0.000 --- TIMER_START ---", "--- Cross TPS: 2.00 (4 moves) ---",
                               "--- FINISH TPS: 2.00 (8 moves) ---", "--- Notation: WCA ---", "0.000 --- TIMER START ---"}) {
        SCOPED_TRACE(marker);
        EXPECT_TRUE(is_history_marker_row(marker));
    }
    for (const char* move_row : {"1.234s: U", "Insp (-1.00s): y", "Insp: y2", "Scramble: R U"}) {
        SCOPED_TRACE(move_row);
        EXPECT_FALSE(is_history_marker_row(move_row));
    }

    struct PartsCase {
        const char* text;
        std::optional<std::string> move;
        std::optional<std::int64_t> time_ms;
    };
    // The move stands between the first colon and a second one, if there is one, so "12.5s: R:
    // extra" gives R. The 3 in "Move 3" is not taken for a time, and a row can hold a move without
    // any time.
    const PartsCase cases[] = {
        {"1.234s: U", "U", 1234},
        {"0.000s: R", "R", 0},
        {"Insp (-1.00s): y", "y", -1000},
        {"Insp (-0.15s): x'", "x'", -150},
        {"12.5s: R: extra", "R", 12500},
        {"Move 3: R", "R", std::nullopt},
        {"Insp: y2", "y2", std::nullopt},
        {"no colon here", std::nullopt, std::nullopt},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.text);
        const HistoryRowParts parts = parse_history_row(c.text);
        EXPECT_EQ(parts.move_text, c.move);
        EXPECT_EQ(parts.time_ms, c.time_ms);
    }
}

// ---- the single-move edits

TEST(MoveListEdits, the_time_range_follows_the_timed_neighbours) {
    // The range runs from the previous move's time to the next one's, with 0 as its lowest start.
    // R at index 1 follows y at -1000 and still starts at 0, and D at index 5 has no next move and
    // ends at the final time, 2500. For y the next move is R at 0, which leaves only 0 to 0.
    const Moves moves{{"y", -1000}, {"R", 0}, {"U", 1000}, {"F", 1200}, {"R'", 1500}, {"D", 2000}};
    struct RangeCase {
        const char* name;
        std::size_t index;
        MoveTimeRange range;
    };
    const RangeCase cases[] = {
        {"between_two_moves", 3, {1000, 1500}},
        {"after_an_inspection_move", 1, {0, 1000}},
        {"the_last_move_up_to_the_final_time", 5, {1500, 2500}},
        {"an_inspection_move_before_the_start", 0, {0, 0}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(move_time_range(moves, c.index, 2500), c.range);
    }
    // Times out of order (a text save does not sort them): the end is not below the start.
    EXPECT_EQ(move_time_range({{"A", 2000}, {"B", 1000}, {"C", 500}}, 1, 3000), (MoveTimeRange{2000, 2000}));
    EXPECT_EQ(move_time_range({{"A", 0}}, 0, 0), (MoveTimeRange{0, 0}));
}

struct EditCase {
    const char* name;
    Moves before;
    std::function<bool(Moves&)> edit;
    bool changed;
    Moves after;
};

// The return value tells whether the list changed, so setting the same notation or time again
// gives false, just like blank text or a bad index. Text is trimmed first, so " D " is stored as
// D. Inserting at index 1 lands at place 1 for before and at place 2 for after. A move added at
// the end copies the last time; an empty list has none to copy, so the call is refused.
TEST(MoveListEdits, each_edit_on_the_first_middle_and_last_move_and_out_of_range) {
    // With three moves, index 3 is the first one out of range, so the cases that use it catch a
    // bound that is off by one.
    const Moves three{{"R", 0}, {"U", 1234}, {"F", 2000}};
    const EditCase cases[] = {
        {"notation_first", three, [](Moves& m) { return set_move_notation(m, 0, " R2 "); }, true,
         {{"R2", 0}, {"U", 1234}, {"F", 2000}}},
        {"notation_last", three, [](Moves& m) { return set_move_notation(m, 2, "F'"); }, true,
         {{"R", 0}, {"U", 1234}, {"F'", 2000}}},
        {"notation_unchanged", three, [](Moves& m) { return set_move_notation(m, 1, "U"); }, false, three},
        {"notation_empty", three, [](Moves& m) { return set_move_notation(m, 1, "  "); }, false, three},
        {"notation_out_of_range", three, [](Moves& m) { return set_move_notation(m, 3, "D"); }, false, three},

        {"time_middle", three, [](Moves& m) { return set_move_time(m, 1, 1500); }, true,
         {{"R", 0}, {"U", 1500}, {"F", 2000}}},
        {"time_unchanged", three, [](Moves& m) { return set_move_time(m, 1, 1234); }, false, three},
        {"time_out_of_range", three, [](Moves& m) { return set_move_time(m, 7, 1); }, false, three},

        {"insert_before_middle", three, [](Moves& m) { return insert_move(m, 1, true, " D ", 1234); }, true,
         {{"R", 0}, {"D", 1234}, {"U", 1234}, {"F", 2000}}},
        {"insert_after_middle", three, [](Moves& m) { return insert_move(m, 1, false, "D", 1234); }, true,
         {{"R", 0}, {"U", 1234}, {"D", 1234}, {"F", 2000}}},
        {"insert_before_first", three, [](Moves& m) { return insert_move(m, 0, true, "y", -1000); }, true,
         {{"y", -1000}, {"R", 0}, {"U", 1234}, {"F", 2000}}},
        {"insert_after_last", three, [](Moves& m) { return insert_move(m, 2, false, "B", 2000); }, true,
         {{"R", 0}, {"U", 1234}, {"F", 2000}, {"B", 2000}}},
        {"insert_empty_text", three, [](Moves& m) { return insert_move(m, 1, true, "", 0); }, false, three},
        {"insert_out_of_range", three, [](Moves& m) { return insert_move(m, 3, false, "D", 0); }, false, three},

        {"delete_first", three, [](Moves& m) { return delete_move(m, 0); }, true, {{"U", 1234}, {"F", 2000}}},
        {"delete_last", three, [](Moves& m) { return delete_move(m, 2); }, true, {{"R", 0}, {"U", 1234}}},
        {"delete_the_only_move", {{"R", 0}}, [](Moves& m) { return delete_move(m, 0); }, true, {}},
        {"delete_out_of_range", three, [](Moves& m) { return delete_move(m, 3); }, false, three},
        {"delete_from_an_empty_list", {}, [](Moves& m) { return delete_move(m, 0); }, false, {}},

        {"add_at_end_takes_the_last_time", three, [](Moves& m) { return add_move_at_end(m, " D "); }, true,
         {{"R", 0}, {"U", 1234}, {"F", 2000}, {"D", 2000}}},
        {"add_after_only_inspection", {{"y", -1000}}, [](Moves& m) { return add_move_at_end(m, "R"); }, true,
         {{"y", -1000}, {"R", -1000}}},
        {"add_to_an_empty_list", {}, [](Moves& m) { return add_move_at_end(m, "R"); }, false, {}},
        {"add_empty_text", three, [](Moves& m) { return add_move_at_end(m, " "); }, false, three},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Moves moves = c.before;
        EXPECT_EQ(c.edit(moves), c.changed);
        // Checked for refused edits as well: a call that returns false must not have touched the
        // list.
        EXPECT_EQ(moves, c.after);
    }
}

}  // namespace
}  // namespace korvane
