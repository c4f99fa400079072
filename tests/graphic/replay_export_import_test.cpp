// The replay export file and its import: the file text byte for byte, the records
// read back with every field checked, the stored rows, and a round trip from one
// replay file through an export into another.
#include "core/clock.h"
#include "graphic/replay_export_file.h"
#include "graphic/replay_import_file.h"
#include "graphic/replay_move_rules.h"

#include "graphic/replay_stage_analysis.h"
#include "storage/database_manager.h"
#include "support/temp_dir.h"
#include "storage/time_attack_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace korvane {
namespace {

using testing::ElementsAre;

// Takes solves out of one replay database as text and puts them into another, checking each step
// alone and then the whole path. Stored logs are looked up by id, turned into export records and
// written as text. The reader parses that text into records and lines for the skipped ones. Each
// record becomes a row with retimed moves, and storing the rows gives an id for each, or nothing
// for a duplicate. Several tests count on ids running from 1 in creation order, so their create
// and save calls must keep their order.
constexpr double SOLVE_DATE = 1773174600.0;  // 2026-03-10 20:30 UTC

// Binary mode keeps line ends as they are, which a comparison byte for byte needs. A file that
// cannot be opened gives an empty string, so the caller has to check for that.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The dates an export takes from the clock, masked.
std::string masked(std::string text) {
    // The fraction is optional because export_date_text leaves it out on a whole second.
    text = std::regex_replace(text, std::regex(R"("export_date": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?")"),
                              "\"export_date\": \"@EXPORT_DATE@\"");
    // The quote before date keeps this pattern from matching inside "export_date".
    return std::regex_replace(text, std::regex(R"("date": "\d{4}-\d\d-\d\d")"), "\"date\": \"@DAY@\"");
}

// Club (1) > 2024 (2) with one named 3x3x3 log; the root "Ünïcode ✓" (3) with a Skewb
// log named after its date and a 4x4x4 log without a name.
class ReplayExportFixture : public testing::Test {
protected:
    // The tests name these rows by number: sessions 1 to 3 and logs 1 to 3, in the order of the
    // calls. The second session takes 1 as its parent, so "Club" has to come first.
    ReplayExportFixture() {
        db.create_ta_session("Club");
        db.create_ta_session("2024", 1);
        db.create_ta_session("Ünïcode ✓");
        // The quotes and the tab in the competition text make the writer escape them.
        db.save_time_attack_extended(2, SOLVE_DATE, 12340, "R U R' U'", 0, {{"cross", 1500}, {"f2l", 8000}},
                                     {{"y", -1}, {"U", 120}, {"R", 560}}, "manual", "Cuber - 12.34s",
                                     "Open \"2024\"\t", 3);
        db.save_time_attack(3, SOLVE_DATE, 9590, "R", 0, {}, {{"R'", 0}}, -2);
        // A log with no scramble, splits, moves or name, so the export also has to write the empty
        // forms.
        db.save_time_attack_extended(3, SOLVE_DATE + 60, 4000, "", 0, {}, {}, "imported", std::nullopt, std::nullopt,
                                     4);
    }
    std::string export_text(const std::vector<ReplayExportEntry>& entries) {
        // The clock is read once, so the day in the records and the export date of the file
        // describe the same moment even when the test runs across midnight.
        const double now = system_clock().wall_seconds();
        const auto records = build_export_records(
            entries, [&](std::int64_t id) { return db.get_ta_log_details_extended(id); }, export_day_text(now));
        return write_replay_export_file(records, export_date_text(now));
    }

    test::TempDataDir dir;
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
};

TEST_F(ReplayExportFixture, the_file_matches_the_golden_file_with_its_dates_masked) {
    // Log 99 was deleted after the tree was built: it is left out.
    const std::string text =
        export_text({{1, "Club/2024"}, {99, "Club"}, {2, "Ünïcode ✓"}, {3, "Ünïcode ✓"}});
    const std::string golden = read_text(KORVANE_GRAPHIC_TEST_DATA "/replay_export_golden.json");
    // read_text gives an empty string for a missing file; stopping here reports that plainly
    // instead of as a long text difference.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(masked(text), golden);
    EXPECT_NE(text.back(), '\n');
}

TEST(ReplayExport, dates_names_labels_and_the_session_tree) {
    // UTC in the tests.
    EXPECT_EQ(export_date_text(SOLVE_DATE), "2026-03-10T20:30:00");
    // A fraction is written with six digits, so a quarter of a second becomes .250000.
    EXPECT_EQ(export_date_text(SOLVE_DATE + 0.25), "2026-03-10T20:30:00.250000");
    // 0.4 microseconds round to zero, and a zero fraction is not written.
    EXPECT_EQ(export_date_text(SOLVE_DATE + 0.0000004), "2026-03-10T20:30:00");
    // Rounding to microseconds happens before the time is split into fields: 59.9999996 s becomes
    // a full 60 and carries into the minute, giving 20:31:00 and not a seconds field of 60.
    EXPECT_EQ(export_date_text(SOLVE_DATE + 59.9999996), "2026-03-10T20:31:00");
    // Four hours after 20:30 is 00:30, so the day moves on to the 11th.
    EXPECT_EQ(export_day_text(SOLVE_DATE + 4 * 3600), "2026-03-11");

    // Only a last part after " - " that reads as a number, with or without its "s", is cut off. "A
    // - B - 9.59s" therefore keeps "A - B", while "1.2x" is no number and "Cuber -12.34s" lacks
    // the full separator, so both stay whole.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> names = {
        {"Cuber - 12.34s", "Cuber"},
        {"A - B - 9.59s", "A - B"},
        {"Cuber - 12", "Cuber"},
        {"Cuber - s", "Cuber - s"},  // nothing left once "s" goes
        {"Cuber - 1.2x", "Cuber - 1.2x"},
        {"[2026-03-10 20:30]", "[2026-03-10 20:30]"},
        {"Cuber -12.34s", "Cuber -12.34s"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [stored, expected] : names) EXPECT_EQ(export_cuber_name(stored), expected) << stored.value_or("null");

    TimeAttackLogRow log;
    log.date_str = "2026-03-10 20:30";
    log.time_str = "9.59s";
    EXPECT_EQ(export_log_label(log), "[2026-03-10 20:30] 9.59s");
    // A display name that already ends in its time is used as it is; the bare "Cuber" below gets
    // the time added, so the time is not shown twice.
    log.display_name = "Cuber - 9.59s";
    EXPECT_EQ(export_log_label(log), "Cuber - 9.59s");
    log.display_name = "Cuber";
    EXPECT_EQ(export_log_label(log), "Cuber - 9.59s");
    EXPECT_EQ(export_size_info(-1), "SQ1");
    EXPECT_EQ(export_size_info(-3), "Pyraminx");
    EXPECT_EQ(export_size_info(5), "5x5");

    // 4 hangs under a missing parent and 5/6 under each other: neither is shown, and
    // nothing loops. Children come in id order whatever the list order.
    const std::vector<TimeAttackSessionRow> sessions = {
        {7, "Late root", std::nullopt}, {1, "Root", std::nullopt}, {3, "B", 1}, {2, "A", 1},
        {4, "Lost", 40},                {5, "X", 6},               {6, "Y", 5}, {8, "A child", 2},
    };
    const auto tree = build_export_session_tree(sessions);
    // Only ids 1 and 7 are roots. Log folders 4, 5 and 6 have parents set but cannot be reached
    // from a root, so they add nothing to this count.
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].name, "Root");
    ASSERT_EQ(tree[0].children.size(), 2u);
    EXPECT_EQ(tree[0].children[0].name, "A");
    EXPECT_EQ(tree[0].children[0].children.at(0).name, "A child");
    EXPECT_EQ(tree[0].children[1].name, "B");
    EXPECT_EQ(tree[1].name, "Late root");
}

// ---- reading a file back

std::string file_with(const std::string& replays) { return R"({"version": "4.4", "replays": [)" + replays + "]}"; }

// The bad record stands between two good ones, which shows both that its number is right and that
// reading goes on after it.
TEST(ReplayImportFile, each_bad_replay_is_skipped_with_a_line_naming_it) {
    // Replays are counted from 1 but list entries from 0, so a fault in the second move of the
    // second replay reads "Replay 2" and "moves[1]". The name in brackets is the display name or
    // the cuber name, and is left out when the record has neither. JSON true does not pass as a
    // number, and 4294967296, which is 2 to the power 32, is out of range for a move time.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"(7)", "Replay 2 skipped: it is not an object"},
        {R"({"cuber_name": 5})", "Replay 2 skipped: cuber_name is not text"},
        {R"({"display_name": "Ann - 1.00s", "scramble": ["R"]})", "Replay 2 (Ann - 1.00s) skipped: scramble is not text"},
        {R"({"cuber_name": "Bo", "total_time_ms": "9.59"})", "Replay 2 (Bo) skipped: total_time_ms is not a number"},
        {R"({"total_time_ms": -5})", "Replay 2 skipped: total_time_ms is out of range"},
        {R"({"time_ms": 1e300})", "Replay 2 skipped: time_ms is out of range"},
        {R"({"total_time_ms": true})", "Replay 2 skipped: total_time_ms is not a number"},
        {R"({"moves": "R U"})", "Replay 2 skipped: moves is not a list"},
        {R"({"moves": ["R", {"move": 5}]})", "Replay 2 skipped: moves[1].move is not text"},
        {R"({"moves": [{"move": "R", "time": "1"}]})", "Replay 2 skipped: moves[0].time is not a number"},
        {R"({"moves": [{"move": "R", "time": 4294967296}]})", "Replay 2 skipped: moves[0].time is out of range"},
        {R"({"moves": [[1, 2]]})", "Replay 2 skipped: moves[0][0] is not text"},
        {R"({"moves": [{"move": "R", "stage": 1}]})", "Replay 2 skipped: moves[0].stage is not text"},
        {R"({"splits": {"cross": 1}})", "Replay 2 skipped: splits is not a list"},
        {R"({"splits": [{"stage": "cross"}]})", "Replay 2 skipped: splits[0].time is missing"},
        {R"({"splits": ["cross"]})", "Replay 2 skipped: splits[0] is not a stage with its time"},
        {R"({"cube_size": 9})", "Replay 2 skipped: cube_size 9 is not a puzzle size this program has"},
        {R"({"cube_size": 0})", "Replay 2 skipped: cube_size 0 is not a puzzle size this program has"},
        {R"({"cube_size": "3"})", "Replay 2 skipped: cube_size \"3\" is not a puzzle size this program has"},
        {R"({"cube_size": 3.5})", "Replay 2 skipped: cube_size 3.5 is not a puzzle size this program has"},
        {R"({"cube_size": 18446744073709551615})",
         "Replay 2 skipped: cube_size 18446744073709551615 is not a puzzle size this program has"},
        {R"({"session_path": ["Club"]})", "Replay 2 skipped: session_path is not text"},
        {R"({"session_folders": "Club"})", "Replay 2 skipped: session_folders is not a list"},
        {R"({"session_folders": ["Club", 2024]})", "Replay 2 skipped: session_folders[1] is not text"},
        {R"({"notation_mode": true})", "Replay 2 skipped: notation_mode is not text"},
        {R"({"source": 1})", "Replay 2 skipped: source is not text"},
    };
    for (const auto& [record, message] : bad) {
        const ReplayImportFile file =
            read_replay_import_file(file_with(R"({"cuber_name": "Good"},)" + record + R"(,{"cuber_name": "Also"})"));
        // The count covers the skipped replay too: three read, one skipped, two kept.
        EXPECT_EQ(file.replay_count, 3u) << record;
        EXPECT_THAT(file.skipped, ElementsAre(message)) << record;
        ASSERT_EQ(file.records.size(), 2u) << record;
        EXPECT_EQ(file.records[1].replay.cuber_name, "Also") << record;
    }
}

// The first record mixes the accepted forms of moves and splits; the second is an empty object,
// which is still a valid replay made up of defaults.
TEST(ReplayImportFile, fields_read_with_their_defaults_and_the_older_forms) {
    const ReplayImportFile file = read_replay_import_file(R"({
      "tree_structure": {"Club/2024": ["A", null], "Solo": ["B"]},
      "replays": [
        {"cuber_name": "", "display_name": null, "time_ms": 9590.4, "cube_size": -2,
         "moves": [{"move": "R", "timestamp": 120}, ["U", 300, "x"], "F", ["D"], 5, null, {"time": 7},
                   {"move": "y", "time": -1, "stage": "inspection"}],
         "splits": [{"stage": "cross", "time": 1500.6}, ["f2l", 8000]],
         "session_path": "Club/2024", "source": "manual"},
        {}
      ]})");
    EXPECT_TRUE(file.skipped.empty());
    EXPECT_EQ(file.tree_paths, 2u);
    // Null entries in the tree count as logs: two under "Club/2024" and one under "Solo".
    EXPECT_EQ(file.tree_logs, 3u);
    ASSERT_EQ(file.records.size(), 2u);
    const ParsedReplay& a = file.records[0].replay;
    // An empty name is treated like a missing one, as the second record shows.
    EXPECT_EQ(a.cuber_name, "Unknown");
    EXPECT_EQ(file.records[0].display_name, "");
    // Times are rounded to the nearest millisecond: 9590.4 gives 9590 here, and the split at
    // 1500.6 gives 1501 below.
    EXPECT_EQ(a.total_time_ms, 9590);
    EXPECT_EQ(a.cube_size, -2);
    EXPECT_EQ(a.puzzle_type, "skewb");
    // Eight entries come in and five go out. A bare "F" gets time 0, the third element of ["U",
    // 300, "x"] is ignored, and an object without a move keeps its time with an empty move. The
    // one-element list ["D"], the number 5 and the null are dropped without the replay being
    // skipped.
    EXPECT_EQ(a.moves, (std::vector<ParsedReplayMove>{{"R", 120, "solve"},
                                                {"U", 300, "solve"},
                                                {"F", 0, "solve"},
                                                {"", 7, "solve"},
                                                {"y", -1, "inspection"}}));
    EXPECT_EQ(a.splits, (std::vector<StageSplit>{{"cross", 1501}, {"f2l", 8000}}));
    EXPECT_EQ(a.session_path, "Club/2024");
    EXPECT_EQ(a.source, "manual");
    const ParsedReplay& b = file.records[1].replay;
    EXPECT_EQ(b.cuber_name, "Unknown");
    EXPECT_EQ(b.total_time_ms, 0);
    EXPECT_EQ(b.cube_size, 3);
    EXPECT_EQ(b.scramble, "");
    EXPECT_EQ(b.session_path, "");
}

// Faults in the outer shape throw, unlike a fault inside one replay, which costs only that replay.
// The last text is cut off in the middle of its list. An empty list of replays is still a valid
// file.
TEST(ReplayImportFile, a_file_that_is_no_export_is_refused_whole) {
    for (const char* text : {"", "not json", "[1, 2]", R"({"version": "4.4"})", R"({"replays": {"a": 1}})",
                             R"({"replays": [)"}) {
        EXPECT_THROW(read_replay_import_file(text), ReplayImportError) << text;
    }
    EXPECT_NO_THROW(read_replay_import_file(R"({"replays": []})"));
}

// ---- what is stored

std::vector<ParsedReplayMove> untimed(int n, const char* move = "R") {
    return std::vector<ParsedReplayMove>(static_cast<std::size_t>(n), ParsedReplayMove{move, 0, "solve"});
}

// Solve moves without times are spread evenly from 0 to the total, so eleven moves have ten gaps
// of 959 ms. Untimed inspection moves count up to -1 and so stay below the first solve move.
TEST(ReplayImportRows, moves_are_retimed) {
    // Eleven untimed moves over 9.59 s, and two inspection moves without times.
    std::vector<ParsedReplayMove> moves = {{"x", 0, "inspection"}, {"y", 0, "inspection"}};
    for (const ParsedReplayMove& m : untimed(11)) moves.push_back(m);
    const auto stored = retime_import_moves(moves, 9590);
    std::vector<std::int64_t> times;
    for (const ReplayMove& m : stored) times.push_back(m.time);
    EXPECT_THAT(times, ElementsAre(-2, -1, 0, 959, 1918, 2877, 3836, 4795, 5754, 6713, 7672, 8631, 9590));

    // One input list with the solve's total, and the times expected in output order, which differs
    // from the input order when an inspection move has to go first.
    struct Case {
        std::vector<ParsedReplayMove> moves;
        std::int64_t total;
        std::vector<std::int64_t> times;
    };
    const std::vector<Case> cases = {
        // All solve moves at one shared time count as untimed and are spread.
        {{{"R", 500, ""}, {"U", 500, ""}, {"F", 500, ""}}, 1000, {0, 500, 1000}},
        // Two distinct positive times: kept as they are.
        {{{"R", 0, ""}, {"U", 300, ""}, {"F", 700, ""}}, 1000, {0, 300, 700}},
        // One move: timed when its time is positive, else at the total.
        {{{"R", 250, ""}}, 1000, {250}},
        {{{"R", 0, ""}}, 1000, {1000}},
        // Timed inspection moves keep their negative times and go first.
        {{{"R", 0, ""}, {"y", -300, ""}, {"U", 0, ""}}, 999, {-300, 0, 999}},
        // 7 ms over 3 moves: truncated toward zero.
        {{{"R", 0, ""}, {"U", 0, ""}, {"F", 0, ""}, {"B", 0, ""}}, 7, {0, 2, 4, 7}},
        {{}, 1000, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> got;
        for (const ReplayMove& m : retime_import_moves(c.moves, c.total)) got.push_back(m.time);
        EXPECT_EQ(got, c.times);
    }
}

// Builds a record with two untimed moves, which retiming places at 0 and at ms. Passing nullopt as
// the name stands for a record without one, which is handled differently from an empty or unusable
// name.
ReplayImportRecord record(std::optional<std::string> name, std::int64_t ms, std::string path = {}) {
    ReplayImportRecord r;
    r.replay.cuber_name = std::move(name);
    r.replay.total_time_ms = ms;
    r.replay.session_path = std::move(path);
    r.replay.scramble = "R";
    r.replay.moves = untimed(2, "U");
    return r;
}

TEST(ReplayImportRows, sessions_names_and_sources_of_each_kind_of_record) {
    // With a folder: the stored name is the file's display name, else name and time.
    ReplayImportRecord with_path = record("Cuber", 9590, "/Club//2024/");
    with_path.display_name = "Cuber - 9.59s (PB)";
    with_path.replay.competition = "";
    // "import" is stored as "imported", while "clipboard" below is stored unchanged.
    with_path.replay.source = "import";
    // 7 is the current session and 1000.0 the import time; they are used when the record brings no
    // folder, no name or no date of its own.
    PreparedImport p = prepare_import_row(with_path, 7, 1000.0);
    EXPECT_THAT(p.row.session_names, ElementsAre("Club", "2024"));
    EXPECT_EQ(p.row.cuber_name, "Cuber - 9.59s (PB)");
    EXPECT_EQ(p.row.competition, std::nullopt);
    EXPECT_EQ(p.row.source, "imported");
    EXPECT_EQ(p.row.date, 1000.0);
    EXPECT_EQ(p.duplicate_line, std::nullopt) << "skipped silently";
    // Without a display name the stored name is built from the cuber name and the total, 9590 ms
    // giving "9.59s".
    with_path.display_name.clear();
    EXPECT_EQ(prepare_import_row(with_path, 7, 1000.0).row.cuber_name, "Cuber - 9.59s");

    // Without one: a root session after the cleaned name; colour marks go.
    ReplayImportRecord named = record("color: #ff0000Ann -", 12345);
    // Nothing is left once the colour mark is gone, so no competition is stored.
    named.replay.competition = "color:#abc";
    // A record's own timestamp wins over the import time passed in.
    named.replay.log_timestamp = 55.5;
    named.replay.source = "clipboard";
    p = prepare_import_row(named, 7, 1000.0);
    EXPECT_THAT(p.row.session_names, ElementsAre("Ann"));
    EXPECT_EQ(p.row.cuber_name, "Ann - 12.34s");
    EXPECT_EQ(p.row.competition, std::nullopt);
    EXPECT_EQ(p.row.source, "clipboard");
    EXPECT_EQ(p.row.date, 55.5);
    EXPECT_EQ(p.duplicate_line, "Skipped duplicate: Ann - 12.34s");
    // A name made only of a colour mark still counts as a name: it becomes "Unknown" and gets its
    // own root session instead of going to the current one.
    EXPECT_THAT(prepare_import_row(record("color:#123", 1000), 7, 0).row.session_names, ElementsAre("Unknown"));

    // An empty path, or one of slashes only, is no path.
    for (const char* path : {"", "/", "///"}) {
        EXPECT_THAT(prepare_import_row(record("Bo", 1000, path), 7, 0).row.session_names, ElementsAre("Bo")) << path;
    }

    // No name at all: the current session, no stored name, and without a total every move at 0.
    ReplayImportRecord anonymous = record(std::nullopt, 0);
    // The -5 shows that a total of 0 flattens the inspection move as well, not just the solve
    // moves.
    anonymous.replay.moves.insert(anonymous.replay.moves.begin(), ParsedReplayMove{"y", -5, "inspection"});
    // A record without a name loses its competition even though the text itself is fine.
    anonymous.replay.competition = "WC";
    p = prepare_import_row(anonymous, 7, 1000.0);
    // An empty list of session names is what makes session_id count as the target.
    EXPECT_TRUE(p.row.session_names.empty());
    EXPECT_EQ(p.row.session_id, 7);
    EXPECT_EQ(p.row.cuber_name, std::nullopt);
    EXPECT_EQ(p.row.competition, std::nullopt);
    EXPECT_EQ(p.row.moves, (std::vector<ReplayMove>{{"y", 0}, {"U", 0}, {"U", 0}}));

    // A 3x3x3 solve gets the analyzer's splits in place of the record's.
    ReplayImportRecord solve = record("Cy", 900, "Club");
    solve.replay.scramble = "R U";
    solve.replay.moves = {{"U'", 400, ""}, {"R'", 900, ""}};
    solve.replay.splits = {{"F2L All", 100}};
    const auto found = analyze_replay_for_method("R U", {{"U'", 400}, {"R'", 900}});
    // With no stages found, the comparison below could not tell the analyzer's splits from an
    // empty list.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(prepare_import_row(solve, 1, 0).row.splits, found);
    // The same record as a 4x4x4 keeps its own splits, as the analyzer's result is used only for
    // the 3x3x3.
    solve.replay.cube_size = 4;
    EXPECT_EQ(prepare_import_row(solve, 1, 0).row.splits, (std::vector<StageSplit>{{"F2L All", 100}}));
}

// ---- the round trip

TEST(ReplayRoundTrip, an_export_imported_into_another_file_keeps_names_paths_times_moves_and_splits) {
    test::TempDataDir dir;
    DatabaseManager from{dir.file("from.db"), "replay"};
    from.create_ta_session("Club");
    from.create_ta_session("2024", 1);
    from.create_ta_session("Ünïcode ✓");
    const std::vector<ReplayMove> solve_moves = {{"U'", 400}, {"R'", 900}};
    const auto analysed = analyze_replay_for_method("R U", solve_moves);
    ASSERT_FALSE(analysed.empty());
    // The import works out the splits of a 3x3x3 again, so the original has to be stored with the
    // analyzer's splits for the copy to compare equal.
    from.save_time_attack_extended(2, SOLVE_DATE, 900, "R U", 0, analysed, solve_moves, "manual", "Cy - 0.90s", "WC",
                                   3);
    from.save_time_attack_extended(3, SOLVE_DATE, 61234, "Rw U", 0, {{"centers", 20000}, {"edges", 40000}},
                                   {{"y", -1}, {"Rw", 100}, {"U", 61234}}, "imported", "Ünï - long", std::nullopt, 4);
    from.save_time_attack(3, SOLVE_DATE, 4500, "R U", 0, {}, {{"R", 1000}, {"U", 4500}}, -2);

    // A day after the solves, so that the import date checked at the end cannot be taken for the
    // solve date.
    const double now = SOLVE_DATE + 86400;
    const std::vector<ReplayExportEntry> entries = {{1, "Club/2024"}, {2, "Ünïcode ✓"}, {3, "Ünïcode ✓"}};
    const std::string text = write_replay_export_file(
        build_export_records(entries, [&](std::int64_t id) { return from.get_ta_log_details_extended(id); },
                             export_day_text(now)),
        export_date_text(now));

    DatabaseManager to{dir.file("to.db"), "replay"};
    // This takes id 1, so the imported folders get other ids here than in the source: "2024" is 2
    // there and 3 here. A mix-up of ids between the two files would show.
    to.create_ta_session("Default Session");
    // Parses the text anew and makes all rows before storing them in one call, so the second run
    // repeats the first exactly. It returns an id for each row, empty for a duplicate.
    auto import_all = [&] {
        const ReplayImportFile file = read_replay_import_file(text);
        EXPECT_TRUE(file.skipped.empty());
        std::vector<TimeAttackImportRow> rows;
        for (const ReplayImportRecord& r : file.records) rows.push_back(prepare_import_row(r, 1, now).row);
        return to.time_attack().import_ta_logs(rows);
    };
    const auto ids = import_all();
    ASSERT_THAT(ids, ElementsAre(1, 2, 3));
    // The path "Club/2024" makes two sessions, the second under the first, and the two logs of
    // "Ünïcode ✓" share one.
    EXPECT_EQ(to.get_ta_sessions_all(), (std::vector<TimeAttackSessionRow>{{1, "Default Session", std::nullopt},
                                                                             {2, "Club", std::nullopt},
                                                                             {3, "2024", 2},
                                                                             {4, "Ünïcode ✓", std::nullopt}}));
    for (std::int64_t id = 1; id <= 3; ++id) {
        auto original = from.get_ta_log_details_extended(id);
        // The check on ids above has to stop the test first, since an empty id must not be
        // dereferenced here.
        auto copy = to.get_ta_log_details_extended(*ids[static_cast<std::size_t>(id - 1)]);
        ASSERT_TRUE(original && copy);
        EXPECT_EQ(*copy, *original) << "log " << id;
    }
    EXPECT_EQ(to.get_ta_logs_in_session_extended(3).size(), 1u) << "Club/2024";
    EXPECT_EQ(to.get_ta_logs_in_session_extended(4).size(), 2u) << "Ünïcode ✓";
    EXPECT_EQ(to.time_attack().get_ta_log_date(1), now) << "dated at the import";

    // The same file again: every replay is a duplicate, and no folder is made twice.
    EXPECT_THAT(import_all(), ElementsAre(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(to.get_ta_sessions_all().size(), 4u);
}

// A log is named with the digits its clock shows, and telling two logs apart never leans
// on that name: solves of one scramble 2 ms apart share "1.58s" and are both stored, while
// the same solve again is a duplicate.
TEST(ReplayImportRows, names_carry_the_clocks_digits_and_duplicates_go_by_the_exact_time) {
    // The values sit on both sides of the places where the text changes shape: under ten
    // milliseconds, just below and above a minute, and past an hour.
    for (const std::int64_t ms : {0, 9, 1587, 1999, 12345, 59999, 61005, 3600009}) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(import_seconds_text(ms), replay_clock_text(ms) + "s");
    }
    test::TempDataDir dir;
    DatabaseManager db{dir.file("replay.db"), "replay"};
    db.create_ta_session("Default Session");
    std::vector<TimeAttackImportRow> rows;
    // The third solve repeats the first, and the second differs from it only by 2 ms, which the
    // two decimals in the name cannot show.
    for (const std::int64_t ms : {1587, 1589, 1587}) rows.push_back(prepare_import_row(record("Ann", ms), 1, 1000.0).row);
    EXPECT_EQ(rows[0].cuber_name, "Ann - 1.58s");
    EXPECT_EQ(rows[1].cuber_name, "Ann - 1.58s");
    const auto ids = db.time_attack().import_ta_logs(rows);
    // The lines below index three entries, so the size is made certain first.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_TRUE(ids[0] && ids[1]);
    EXPECT_FALSE(ids[2]) << "the same scramble and time again";
}

// The names of the sessions from a root down to `session`.
std::vector<std::string> session_names_of(const std::vector<TimeAttackSessionRow>& sessions, std::int64_t session) {
    // Walks from the session up through parent_id and puts each name in front, so the root ends up
    // first. An id that is not in the list ends the walk with the names found so far. The parent
    // links must not form a loop, or the walk would not end.
    std::vector<std::string> names;
    for (std::optional<std::int64_t> at = session; at;) {
        const auto row = std::find_if(sessions.begin(), sessions.end(), [&](const auto& s) { return s.id == *at; });
        if (row == sessions.end()) break;
        names.insert(names.begin(), row->name);
        at = row->parent_id;
    }
    return names;
}

// Every log of a replay file by the names of its folder, each log's details in id order.
std::map<std::vector<std::string>, std::vector<TimeAttackLogDetails>> logs_by_folder(DatabaseManager& db) {
    // Keyed by folder names and not by session id, because the two files number their sessions
    // independently. The names are a list and not a joined path, so a root called "A/B" stays
    // apart from a "B" under "A".
    std::map<std::vector<std::string>, std::vector<TimeAttackLogDetails>> out;
    const std::vector<TimeAttackSessionRow> sessions = db.get_ta_sessions_all();
    for (const TimeAttackSessionRow& s : sessions) {
        std::vector<TimeAttackLogRow> logs = db.get_ta_logs_in_session_extended(s.id);
        // The lists are compared element by element, so both files need the same order; ids give
        // the order of storing.
        std::sort(logs.begin(), logs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        for (const TimeAttackLogRow& log : logs) {
            const std::optional<TimeAttackLogDetails> details = db.get_ta_log_details_extended(log.id);
            // A folder without logs gets no entry, so a comparison of two such maps says nothing
            // about empty folders.
            if (details) out[session_names_of(sessions, s.id)].push_back(*details);
        }
    }
    return out;
}

TEST(ReplayRoundTrip, every_folder_name_puzzle_and_skewb_notation_comes_back_as_it_was) {
    test::TempDataDir dir;
    DatabaseManager from{dir.file("from.db"), "replay"};
    // Names that a "/"-joined path or a careless writer would change.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> sessions = {
        {"A/B", std::nullopt},                 // 1
        {"back\\slash \"quoted\"", 1},         // 2
        {"tab\there/", 2},                     // 3
        {"[2026/03-10 20:30]", std::nullopt},  // 4
        {"日本語 ✓ Ünïcode", std::nullopt},    // 5
        {"/", 5},                              // 6
        {"", 6},                               // 7
        {"Club", std::nullopt},                // 8: a plain path stays in the older form
        {"2024", 8},                           // 9
    };
    // The parent numbers in the table are the ids given out here, so the rows must keep their
    // order and a parent must come before its children.
    for (const auto& [name, parent] : sessions) from.create_ta_session(name, parent);

    // Every puzzle, and each Skewb notation (and none); scrambles differ so none is a duplicate.
    struct Log {
        // A log is described by its session, puzzle size and notation; the scramble, times and
        // splits are made from its place in the list.
        std::int64_t session;
        CubeSizeCode size;
        std::optional<std::string> notation;
    };
    // The session "Club" (8) gets no log, so it can come back only as the parent of "2024".
    const Log logs[] = {{1, 2, {}},  {2, 3, {}},  {3, 4, {}},       {4, 5, {}},      {5, 6, {}},
                        {6, 7, {}},  {7, -1, {}}, {3, -2, "sarah"}, {4, -2, "wca"},  {7, -2, {}},
                        {9, -3, {}}, {9, -2, "sarah"}};
    int n = 0;
    for (const Log& log : logs) {
        ++n;
        // The nth log has n primes after "R U", so the first is "R U'" and the second "R U''".
        const std::string scramble = "R U" + std::string(static_cast<std::size_t>(n), '\'');
        const std::vector<ReplayMove> moves = {{"y", -1}, {"R", 100 * n}, {"U", 100 * n + 50}};
        // A 3x3x3 import derives its splits from the moves: stored so from the start.
        std::vector<StageSplit> splits = {{"first", 100 * n}};
        // When the analyzer finds no stages the made-up split stays, and the final comparison then
        // expects the import to keep it too.
        if (log.size == 3) {
            std::vector<StageSplit> found = analyze_replay_for_method(scramble, moves);
            if (!found.empty()) splits = std::move(found);
        }
        from.save_time_attack(log.session, SOLVE_DATE, 100 * n + 50, scramble, 0, splits, moves, log.size,
                              log.notation);
    }
    const auto before = logs_by_folder(from);

    // The entries as the export tree gives them: the joined path and the names.
    std::vector<ReplayExportEntry> entries;
    const std::vector<TimeAttackSessionRow> rows = from.get_ta_sessions_all();
    // Going by log id puts the entries in the order of storing. The import hands out new ids in
    // that same order, which the sorted comparison of the folders depends on.
    for (std::int64_t id = 1; id <= n; ++id) {
        for (const TimeAttackSessionRow& s : rows) {
            for (const TimeAttackLogRow& log : from.get_ta_logs_in_session_extended(s.id)) {
                if (log.id != id) continue;
                const std::vector<std::string> names = session_names_of(rows, s.id);
                std::string path;
                for (const std::string& name : names) path += (path.empty() ? "" : "/") + name;
                // The joined path alone is ambiguous: "A/B" could be one root or two levels. The
                // list of names goes along so that the export can tell.
                entries.push_back({id, path, names});
            }
        }
    }
    // Each log has to be found exactly once; a log missing here would otherwise surface only as a
    // puzzling difference in the folders.
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(n));
    const double now = SOLVE_DATE + 86400;
    const std::string text = write_replay_export_file(
        build_export_records(entries, [&](std::int64_t id) { return from.get_ta_log_details_extended(id); },
                             export_day_text(now)),
        export_date_text(now));
    // A plain path is written as before, which an older reader splits right; a Skewb log
    // without a notation carries none.
    const auto written = nlohmann::ordered_json::parse(text);
    for (const auto& r : written["replays"]) {
        // These two paths split at "/" into exactly the folder names they came from, so the
        // separate list is left out for them and required for the others.
        const bool plain = r["session_path"] == "Club/2024" || r["session_path"] == "日本語 ✓ Ünïcode";
        EXPECT_EQ(r.contains("session_folders"), !plain) << r.dump();
    }

    DatabaseManager to{dir.file("to.db"), "replay"};
    const ReplayImportFile file = read_replay_import_file(text);
    ASSERT_TRUE(file.skipped.empty());
    std::vector<TimeAttackImportRow> import_rows;
    // Session 1 is only the fallback and does not exist in the new file yet; the folders in each
    // record decide where it goes.
    for (const ReplayImportRecord& r : file.records) import_rows.push_back(prepare_import_row(r, 1, now).row);
    for (const auto& id : to.time_attack().import_ta_logs(import_rows)) EXPECT_TRUE(id.has_value());

    EXPECT_EQ(logs_by_folder(to), before);
    // The folder comparison goes by names and skips empty folders, so the count is what catches a
    // folder made twice or an extra one without logs.
    EXPECT_EQ(to.get_ta_sessions_all().size(), sessions.size());
}

}  // namespace
}  // namespace korvane
