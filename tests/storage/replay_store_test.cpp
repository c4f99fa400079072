// The time-attack session tree and its logs in the replay file.
#include "storage/database_manager.h"

#include "core/data_paths.h"
#include "core/db_error.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "storage/time_attack_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>

#include <sqlite3.h>

namespace korvane {
namespace {

using test::printed_by;

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// 2024-05-01 21:07:00 UTC (the tests run with TZ=UTC).
constexpr double MAY_1_2107 = 1714597620.0;

// Sets just the id and the three texts; the remaining fields keep the defaults of
// TimeAttackLogRow. A comparison with such a row therefore also expects the basic read to leave
// the display name and the name parts unfilled.
TimeAttackLogRow basic_row(std::int64_t id, std::string date_str, std::string time_str, std::string scramble) {
    TimeAttackLogRow row;
    row.id = id;
    row.date_str = std::move(date_str);
    row.time_str = std::move(time_str);
    row.scramble = std::move(scramble);
    return row;
}

// Each test gets a new fixture object with its own directory and database, so ids start at 1
// again. Many tests rely on that and write session or log ids as plain numbers in the order of
// creation.
class ReplayStore : public testing::Test {
protected:
    // Moves come before splits here, while save_time_attack takes splits before moves; the call
    // below swaps them. A test that wants splits alone has to pass an empty move list first, as in
    // save(session, date, 1000, "R", {}, splits). The penalty is fixed at 0.
    std::int64_t save(std::int64_t session_id, double date, std::int64_t time_ms, const std::string& scramble = "R U",
                      const std::vector<ReplayMove>& moves = {}, const std::vector<StageSplit>& splits = {}) {
        return db.save_time_attack(session_id, date, time_ms, scramble, 0, splits, moves);
    }
    // Without a parent the lookup covers root sessions, and an existing root of that name is
    // returned instead of a second one being made.
    std::int64_t root(const std::string& name) { return db.get_or_create_session(name); }
    // Hands out the connection the store itself works on, not a second one. Triggers, dropped
    // tables and an open BEGIN made through it therefore act on the next db call, which the
    // failure and transaction tests depend on.
    SQLite::Database& sql() { return *test::gui_connection(db); }
    // Gives one string per result row with the columns joined by '|', so a whole table can be
    // compared in one ElementsAre. Queries that may meet NULL wrap the column in IFNULL to choose
    // the text that stands for it.
    std::vector<std::string> rows(const std::string& query) { return test::rows(sql(), query); }

    // Must stay above db: members are constructed in declaration order and destroyed in reverse,
    // so the directory is there before the database opens and goes away after it has closed.
    test::TempDataDir dir;
    DatabaseManager db{QString(), "replay"};
};

// ---- Sessions ----

TEST_F(ReplayStore, sessions_list_in_id_order_with_their_parents) {
    db.create_ta_session("Main");
    db.create_ta_session("Drills", 1);
    db.create_ta_session("OH");
    db.rename_ta_session(3, "One-handed");
    // Puts session 2 under session 3, a parent with a higher id than its child. The list still
    // comes in id order, so a reader of it cannot count on meeting a parent before its children.
    db.move_ta_session(2, 3);
    EXPECT_THAT(db.get_ta_sessions_all(),
                ElementsAre(TimeAttackSessionRow{1, "Main", std::nullopt}, TimeAttackSessionRow{2, "Drills", 3},
                            TimeAttackSessionRow{3, "One-handed", std::nullopt}));
    db.move_ta_session(2, std::nullopt);
    EXPECT_EQ(db.get_ta_sessions_all()[1].parent_id, std::nullopt);
}

TEST_F(ReplayStore, session_lookup_tells_roots_from_children_of_the_same_name) {
    db.create_ta_session("Main");
    db.create_ta_session("online", 1);  // a child named like the battle export's root
    // Leaving out the parent means "roots only", not "under any parent". The child with id 2 has
    // the right name but must not be found, or online battles would be filed under Main.
    EXPECT_EQ(db.get_session_by_name("online"), std::nullopt);
    EXPECT_EQ(db.get_session_by_name("online", 1), 2);
    EXPECT_EQ(db.get_session_by_name("online", 2), std::nullopt);
    EXPECT_EQ(db.get_session_by_name("Online"), std::nullopt);  // names compare exactly

    // With only a child of that name present, a new root has to be created, giving id 3. The
    // repeat finds that root, and the call with parent 1 finds the child 2, so the table ends with
    // three rows and not five.
    const std::int64_t online = db.get_or_create_session("online");
    EXPECT_EQ(online, 3);
    EXPECT_EQ(db.get_or_create_session("online"), online);
    EXPECT_EQ(db.get_or_create_session("online", 1), 2);
    EXPECT_THAT(rows("SELECT id, name, IFNULL(parent_id, '-') FROM ta_sessions ORDER BY id"),
                ElementsAre("1|Main|-", "2|online|1", "3|online|-"));
}

TEST_F(ReplayStore, session_lookup_takes_the_first_of_equal_names) {
    // Creating a session does not check for an equal name, so twins can exist. The lookup then has
    // to settle on one of them, the lowest id, so that repeated imports by name land in the same
    // session.
    db.create_ta_session("Twin");
    db.create_ta_session("Twin");
    EXPECT_EQ(db.get_session_by_name("Twin"), 1);
}

// ---- Saving logs ----

TEST_F(ReplayStore, opening_gives_the_name_columns_and_the_session_index_and_a_save_changes_no_schema) {
    for (const char* column : {"source", "cuber_name", "competition"}) EXPECT_TRUE(column_exists(sql(), "ta_logs", column));
    EXPECT_THAT(test::describe_columns(sql(), "ta_logs"), Contains("source TEXT DEFAULT 'manual'"));
    EXPECT_THAT(test::describe_indexes(sql(), "ta_logs"), Contains("idx_ta_logs_session(session_id, date)"));
    // sqlite_master keeps the CREATE text of each table, and ALTER TABLE ADD COLUMN rewrites that
    // text. Comparing the snapshot before and after the save thus catches an added column as well
    // as a new table or index.
    const auto schema = rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    save(root("Main"), MAY_1_2107, 12340);
    EXPECT_EQ(rows("SELECT type, name, sql FROM sqlite_master ORDER BY name"), schema);
}

TEST_F(ReplayStore, save_stores_every_column_with_a_date_name) {
    const std::int64_t session = root("Main");
    // The extra 0.75 s shows two treatments of one date: the date column keeps the fraction, while
    // the name made from it stops at the minute, "[2024-05-01 21:07]". The negative cube size must
    // be stored unchanged too.
    const std::int64_t id = db.save_time_attack(session, MAY_1_2107 + 0.75, 12340, "R U R'", 0,
                                                {{"Cross", 1200}}, {{"R", 100}}, -2, std::string("sarah"));
    EXPECT_EQ(id, 1);
    EXPECT_THAT(rows("SELECT session_id, date, time_ms, scramble, penalty, splits, cube_size, source, cuber_name, "
                     "IFNULL(competition, 'NULL'), notation_mode FROM ta_logs"),
                ElementsAre("1|1714597620.75|12340|R U R'|0|[{\"stage\": \"Cross\", \"time\": 1200}]|-2|manual|"
                            "[2024-05-01 21:07]|NULL|sarah"));
    // Checks just that a blob was written for log 1. What the bytes mean is covered by the tests
    // that read the moves back.
    EXPECT_THAT(rows("SELECT log_id, length(moves_compressed) > 0 FROM ta_replay_data"), ElementsAre("1|1"));
}

TEST_F(ReplayStore, extended_save_takes_source_and_names_from_the_caller) {
    const std::int64_t session = root("Imports");
    db.save_time_attack_extended(session, MAY_1_2107, 9000, "F2", 0, {}, {}, "cstimer", std::string("Alice"),
                                 std::string("Worlds"), 4);
    // The same call without the optional arguments. Unlike save_time_attack, the extended form
    // makes no name from the date: cuber_name stays NULL, while source falls back to "manual" and
    // the cube size to 3.
    db.save_time_attack_extended(session, MAY_1_2107, 9000, "F2", 0, {}, {});
    EXPECT_THAT(rows("SELECT source, IFNULL(cuber_name, 'NULL'), IFNULL(competition, 'NULL'), cube_size, "
                     "IFNULL(notation_mode, 'NULL') FROM ta_logs ORDER BY id"),
                ElementsAre("cstimer|Alice|Worlds|4|NULL", "manual|NULL|NULL|3|NULL"));
}

TEST_F(ReplayStore, splits_are_stored_as_one_ascii_json_line) {
    struct Case {
        const char* name;
        std::vector<StageSplit> splits;
        const char* stored;
    };
    const Case cases[] = {
        {"empty", {}, "[]"},
        {"two stages", {{"Cross", 1200}, {"F2L 1", 3400}}, R"([{"stage": "Cross", "time": 1200}, {"stage": "F2L 1", "time": 3400}])"},
        {"non-ascii", {{"クロス", -5}, {"F2L é 😀", 0}},
         R"([{"stage": "\u30af\u30ed\u30b9", "time": -5}, {"stage": "F2L \u00e9 \ud83d\ude00", "time": 0}])"},
        {"quotes", {{"a\"b\\c", 7}}, R"([{"stage": "a\"b\\c", "time": 7}])"},
    };
    const std::int64_t session = root("Main");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t id = save(session, MAY_1_2107, 1000, "R", {}, c.splits);
        // Reads by id because the loop leaves the logs of earlier cases in the table. The raw
        // column is checked first, then the decoded form, so a writer and reader that agree on a
        // wrong format would still fail.
        SQLite::Statement q(sql(), "SELECT splits FROM ta_logs WHERE id = ?");
        q.bind(1, id);
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getString(), c.stored);
        EXPECT_EQ(db.get_ta_log_details(id)->splits, c.splits);
    }
}

TEST_F(ReplayStore, empty_move_list_stores_no_move_row) {
    // No moves means no row in ta_replay_data at all, rather than a row with an encoded empty
    // list. The read has to take the absent row as an empty move list and still return the log.
    const std::int64_t id = save(root("Main"), MAY_1_2107, 5000);
    EXPECT_THAT(rows("SELECT * FROM ta_replay_data"), IsEmpty());
    const auto details = db.get_ta_log_details(id);
    ASSERT_TRUE(details);
    EXPECT_THAT(details->moves, IsEmpty());
}

TEST_F(ReplayStore, failed_move_row_leaves_no_log) {
    const std::int64_t session = root("Main");
    save(session, MAY_1_2107, 5000);  // the columns exist before the trigger
    // RAISE(ABORT) undoes only the statement that fired the trigger. The log row, whose id the
    // move row needs, goes away only if both inserts share a transaction that is rolled back;
    // otherwise a log of 6000 ms without its moves would remain.
    sql().exec("CREATE TRIGGER fail_moves BEFORE INSERT ON ta_replay_data BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(save(session, MAY_1_2107, 6000, "R", {{"R", 10}}), DbError);
    EXPECT_THAT(rows("SELECT time_ms FROM ta_logs"), ElementsAre("5000"));
}

TEST_F(ReplayStore, move_time_beyond_32_bits_fails_before_anything_is_written) {
    const std::int64_t session = root("Main");
    // The shifted value is 4294967296, one more than the largest unsigned 32-bit number, so it
    // cannot fit a 32-bit field whether signed or not. The save must fail instead of cutting it to
    // 0.
    EXPECT_THROW(save(session, MAY_1_2107, 6000, "R", {{"R", std::int64_t{1} << 32}}), DbError);
    EXPECT_THAT(rows("SELECT * FROM ta_logs"), IsEmpty());
}

// ---- Reading logs ----

TEST_F(ReplayStore, details_give_back_the_stored_solve) {
    // Picked to strain the move encoding: a time of -1, a move text holding brackets and a comma,
    // and one that starts with a digit. All have to come back unchanged and in the same order.
    const std::vector<ReplayMove> moves = {{"y2", -1}, {"R", 250}, {"(1,0)", 1200}, {"4Rw", 1300}};
    const std::int64_t id = db.save_time_attack_extended(root("Main"), MAY_1_2107, 1500, "R U", 0,
                                                         {{"Cross", 1200}}, moves, "import", std::string("Bob"),
                                                         std::string("Open"), -1, std::string("wca"));
    // Names are left unset at first, since the plain read does not report them even though the log
    // has both. They are filled in below, before the comparison with the extended read.
    TimeAttackLogDetails expected;
    expected.total_time = 1500;
    expected.scramble = "R U";
    expected.moves = moves;
    expected.splits = {{"Cross", 1200}};
    expected.source = "import";
    expected.cube_size = -1;
    expected.notation_mode = "wca";
    EXPECT_EQ(db.get_ta_log_details(id), expected);
    expected.cuber_name = "Bob";
    expected.competition = "Open";
    EXPECT_EQ(db.get_ta_log_details_extended(id), expected);
    // An id with no log is an ordinary answer, nullopt, and not an error; DbError is kept for
    // failures of the database itself.
    EXPECT_EQ(db.get_ta_log_details(id + 1), std::nullopt);
    EXPECT_EQ(db.get_ta_log_details_extended(id + 1), std::nullopt);
}

TEST_F(ReplayStore, details_fill_defaults_for_missing_values) {
    const std::int64_t id = save(root("Main"), MAY_1_2107, 1500);
    // Damages the row behind the store's back. A NULL cube size has to read as 3 and splits that
    // are not JSON as an empty list, so one bad value does not make the whole log unreadable. The
    // notation mode has no default and stays unset.
    sql().exec("UPDATE ta_logs SET source = '', cube_size = NULL, splits = 'not json', notation_mode = NULL");
    const auto d = db.get_ta_log_details(id);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->source, "manual");
    EXPECT_EQ(d->cube_size, 3);
    EXPECT_THAT(d->splits, IsEmpty());
    EXPECT_EQ(d->notation_mode, std::nullopt);
}

TEST_F(ReplayStore, logs_list_newest_first_with_texts_in_local_time) {
    const std::int64_t session = root("Main");
    const std::int64_t other = root("Other");
    save(session, MAY_1_2107, 12340, "A");
    // Falls on 2024-05-02 21:07:59 and is listed as 21:07, so the seconds are cut and not rounded.
    // Saved second but newest in its session, it must come first: the order is by date (ids 2, 1,
    // 4), not by id.
    save(session, MAY_1_2107 + 86400 + 59, 9999, "B");
    // The newest log of all, but in another session, so it must not show up in the list read
    // below.
    save(other, MAY_1_2107 + 999999, 1000, "C");
    save(session, MAY_1_2107 - 60, 61005, "D");
    sql().exec("UPDATE ta_logs SET cube_size = NULL WHERE scramble = 'D'");

    const auto logs = db.get_ta_logs_in_session_extended(session);
    ASSERT_EQ(logs.size(), 3u);
    // The save stored "[2024-05-02 21:07]" as the cuber name, so the display name is built as
    // name, hyphen, time. A log with no name at all gets the date and the time without the hyphen.
    EXPECT_EQ(logs[0], (TimeAttackLogRow{2, "2024-05-02 21:07", "9.99s", "B", "[2024-05-02 21:07] - 9.99s",
                                         "[2024-05-02 21:07]", std::nullopt, 3}));
    EXPECT_EQ(logs[1].id, 1);
    EXPECT_EQ(logs[1].display_name, "[2024-05-01 21:07] - 12.34s");
    EXPECT_EQ(logs[2].id, 4);
    EXPECT_EQ(logs[2].time_str, "61.00s");
    EXPECT_EQ(logs[2].cube_size, 3);

    const auto basic = db.get_ta_logs_in_session(session);
    ASSERT_EQ(basic.size(), 3u);
    EXPECT_EQ(basic[0], basic_row(2, "2024-05-02 21:07", "9.99s", "B"));
    EXPECT_THAT(db.get_ta_logs_in_session_extended(99), IsEmpty());
}

// Cut like a single time on the clock, and never in minutes.
TEST_F(ReplayStore, time_texts_are_cut_to_two_decimals) {
    // Whole hundredths are kept and the last digit is dropped: 12349 ms gives 12.34s where
    // rounding would give 12.35s. From 60000 ms on the seconds simply keep counting, up to
    // 3600.00s for an hour.
    constexpr std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.00s"},      {5, "0.00s"},      {9, "0.00s"},      {10, "0.01s"},        {999, "0.99s"},
        {1587, "1.58s"},   {12345, "12.34s"}, {12349, "12.34s"}, {60000, "60.00s"},    {61009, "61.00s"},
        {3600005, "3600.00s"},
    };
    const std::int64_t session = root("Main");
    for (const auto& [ms, text] : cases) {
        SCOPED_TRACE(text);
        // Empties the table so that the row at index 0 is the log of the current case and not one
        // left by an earlier pass.
        sql().exec("DELETE FROM ta_logs");
        save(session, MAY_1_2107, ms);
        EXPECT_EQ(db.get_ta_logs_in_session(session).at(0).time_str, text);
    }
}

// One naming case: the two stored name parts and the date go in, and display_name is the text
// expected out. The name field becomes part of the test's name, where GoogleTest accepts only
// letters, digits and underscores and wants each one unique.
struct NameCase {
    const char* name;
    std::optional<std::string> cuber_name;
    std::optional<std::string> competition;
    double date;
    const char* display_name;
};

// Inherits the fixture's database and helpers and adds the parameter, so each NameCase runs as a
// test of its own on a fresh file.
class DisplayName : public ReplayStore, public testing::WithParamInterface<NameCase> {};

TEST_P(DisplayName, is_built_from_the_cleaned_name_parts) {
    const NameCase& c = GetParam();
    const std::int64_t session = root("Main");
    const std::int64_t id = save(session, c.date, 12340);
    // The save has already put a date name into cuber_name, so the rename is needed even for the
    // cases without names: passing nullopt writes NULL over it. Without this step "no_names" would
    // show the date as a name, with a hyphen before the time.
    db.rename_ta_log(id, c.cuber_name, c.competition);
    EXPECT_EQ(db.get_ta_logs_in_session_extended(session).at(0).display_name, c.display_name);
    // The session tree's one read of every log names it the same way.
    const std::vector<TimeAttackLogLabel> labels = db.time_attack().get_ta_log_labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels.at(0).label, c.display_name);
}

// A colour mark is "color:", an optional blank, "#" and six or else three hex digits. In
// "color:#1234567x" six are taken and "7x" stays; "#12" is too short and remains text. Marks go
// before the hyphen is trimmed, so "Eve - color:#abc" ends as "Eve". One trailing hyphen is
// removed, hence "Dan --" becomes "Dan -". Names that clean away to nothing leave the bare time;
// the date is shown only when both names were absent or empty to begin with.
INSTANTIATE_TEST_SUITE_P(
    ReplayStore, DisplayName,
    testing::ValuesIn(std::vector<NameCase>{
        {"no_names", std::nullopt, std::nullopt, MAY_1_2107, "[2024-05-01 21:07] 12.34s"},
        {"empty_names", "", "", MAY_1_2107, "[2024-05-01 21:07] 12.34s"},
        {"no_names_no_date", std::nullopt, std::nullopt, 0.0, "[] 12.34s"},
        {"cuber_only", "Alice", std::nullopt, MAY_1_2107, "Alice - 12.34s"},
        {"competition_only", "", "Worlds 2023", MAY_1_2107, "Worlds 2023 - 12.34s"},
        {"both", "Alice", "Worlds 2023", MAY_1_2107, "Alice - Worlds 2023 - 12.34s"},
        {"colour_mark", "color:#ff0000Alice", "color: #ABCWorlds", MAY_1_2107, "Alice - Worlds - 12.34s"},
        {"mark_with_six_digits_only", "color:#1234567x", std::nullopt, MAY_1_2107, "7x - 12.34s"},
        {"short_mark_is_text", "Bob color:#12", std::nullopt, MAY_1_2107, "Bob color:#12 - 12.34s"},
        {"marks_only", "color:#fff", "color:#000000", MAY_1_2107, "12.34s"},
        {"trailing_hyphen", "  Carol  -  ", "Open -", MAY_1_2107, "Carol - Open - 12.34s"},
        {"one_hyphen_removed", "Dan --", std::nullopt, MAY_1_2107, "Dan - - 12.34s"},
        {"hyphen_after_mark", "Eve - color:#abc", std::nullopt, MAY_1_2107, "Eve - 12.34s"},
        {"blanks_and_mark_before_competition", "Ann", " \tcolor:#abc  Cup - ", MAY_1_2107, "Ann - Cup - 12.34s"},
        {"competition_of_blanks", "Ann", "  -  ", MAY_1_2107, "Ann - 12.34s"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayStore, renaming_and_moving_a_log) {
    const std::int64_t a = root("A");
    const std::int64_t b = root("B");
    const std::int64_t id = save(a, MAY_1_2107, 1000);
    db.rename_ta_log(id, std::string("Zoe"), std::string("Cup"));
    db.move_ta_log(id, b);
    EXPECT_THAT(db.get_ta_logs_in_session(a), IsEmpty());
    const auto d = db.get_ta_log_details_extended(id);
    EXPECT_EQ(d->cuber_name, "Zoe");
    EXPECT_EQ(d->competition, "Cup");
    // Calling without names clears both columns to NULL; it does not mean "leave as they are". The
    // display name then falls back to date and time, as the last check shows.
    db.rename_ta_log(id);
    EXPECT_THAT(rows("SELECT IFNULL(cuber_name, 'NULL'), IFNULL(competition, 'NULL') FROM ta_logs"),
                ElementsAre("NULL|NULL"));
    EXPECT_EQ(db.get_ta_logs_in_session_extended(b).at(0).display_name, "[2024-05-01 21:07] 1.00s");
}

// Splits found later are written into the one log, as a save would store them, and
// the other logs keep theirs; the date read serves the copy text of a shown log.
TEST_F(ReplayStore, one_logs_splits_are_rewritten_and_its_date_read) {
    const std::int64_t session = root("Main");
    // The half second lets the date check further down prove that the stored value comes back
    // whole, not cut to a minute or a second.
    const std::int64_t id = save(session, MAY_1_2107 + 0.5, 9000, "R U", {{"R", 100}});
    const std::int64_t other = save(session, MAY_1_2107, 8000, "F", {}, {{"Cross", 700}});
    EXPECT_TRUE(db.time_attack().update_ta_log_splits(id, {{"Cross", 1200}, {"F2L 1", 3400}}));
    EXPECT_THAT(rows("SELECT id, splits FROM ta_logs ORDER BY id"),
                ElementsAre(std::to_string(id) + R"(|[{"stage": "Cross", "time": 1200}, {"stage": "F2L 1", "time": 3400}])",
                            std::to_string(other) + R"(|[{"stage": "Cross", "time": 700}])"));
    EXPECT_EQ(db.get_ta_log_details(id)->splits, (std::vector<StageSplit>{{"Cross", 1200}, {"F2L 1", 3400}}));
    // The write is committed: a second connection sees it.
    SQLite::Database other_connection = test::open_raw(DB_FILENAME_REPLAY());
    SQLite::Statement q(other_connection, "SELECT splits FROM ta_logs WHERE id = ?");
    q.bind(1, id);
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getString(), R"([{"stage": "Cross", "time": 1200}, {"stage": "F2L 1", "time": 3400}])");

    // False tells the caller that no log had this id; nothing is inserted in its place.
    EXPECT_FALSE(db.time_attack().update_ta_log_splits(other + 1, {{"Cross", 1}}));
    EXPECT_EQ(db.time_attack().get_ta_log_date(id), MAY_1_2107 + 0.5);
    EXPECT_EQ(db.time_attack().get_ta_log_date(other + 1), std::nullopt);
    // A log without a date and a log that does not exist both answer nullopt, so a caller cannot
    // tell the two apart by this read.
    sql().exec("UPDATE ta_logs SET date = NULL WHERE id = " + std::to_string(other));
    EXPECT_EQ(db.time_attack().get_ta_log_date(other), std::nullopt);

    sql().exec("CREATE TRIGGER no_split_change BEFORE UPDATE OF splits ON ta_logs BEGIN SELECT RAISE(ABORT, 'read only'); END");
    EXPECT_THROW(db.time_attack().update_ta_log_splits(id, {}), DbError);
    EXPECT_EQ(db.get_ta_log_details(id)->splits.size(), 2u);
    // With the table gone the read has to throw. Answering nullopt would make a broken database
    // look like an unknown log.
    sql().exec("DROP TABLE ta_replay_data");
    sql().exec("DROP TABLE ta_logs");
    EXPECT_THROW(db.time_attack().get_ta_log_date(id), DbError);
}

// A stage-time edit writes the total, splits and moves of one log together, and
// the backup taken before it puts back exactly the bytes that stood there.
TEST_F(ReplayStore, an_edit_writes_one_log_at_once_and_its_backup_restores_the_same_bytes) {
    const std::int64_t session = root("Main");
    const std::int64_t id = save(session, MAY_1_2107, 9000, "R U", {{"R", 100}, {"U", 9000}}, {{"Cross", 700}});
    const std::int64_t other = save(session, MAY_1_2107, 8000, "F", {{"F", 8000}});
    // hex() turns the blob into text so that the comparison covers the exact stored bytes. LEFT
    // JOIN would keep a log without a move row, and the order by id puts the edited log at index 0
    // and the untouched one at index 1.
    const std::string log_row = "SELECT time_ms, splits, hex(d.moves_compressed) FROM ta_logs l "
                                "LEFT JOIN ta_replay_data d ON d.log_id = l.id ORDER BY l.id";
    const std::vector<std::string> before = rows(log_row);

    const auto backup = db.time_attack().read_ta_log_edit_backup(id);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->time_ms, 9000);
    // The backup holds the splits as stored text and the moves as stored bytes, neither decoded.
    // Putting them back therefore cannot change their form, which decoding and encoding again
    // might do for older or damaged data.
    EXPECT_EQ(backup->splits, R"([{"stage": "Cross", "time": 700}])");
    EXPECT_TRUE(backup->replay_row);
    EXPECT_EQ(backup->moves_compressed, DatabaseManager::_encode_moves(std::vector<ReplayMove>{{"R", 100}, {"U", 9000}}));

    ASSERT_TRUE(db.time_attack().write_ta_log_edit(id, 9500, {{"Cross", 800}}, {{"R", 200}, {"U", 9500}}));
    const auto details = db.get_ta_log_details(id);
    EXPECT_EQ(details->total_time, 9500);
    EXPECT_EQ(details->splits, (std::vector<StageSplit>{{"Cross", 800}}));
    EXPECT_EQ(details->moves, (std::vector<ReplayMove>{{"R", 200}, {"U", 9500}}));
    EXPECT_EQ(rows(log_row)[1], before[1]);  // the other log untouched

    ASSERT_TRUE(db.time_attack().restore_ta_log_edit(*backup));
    EXPECT_EQ(rows(log_row), before);
    EXPECT_FALSE(db.time_attack().write_ta_log_edit(other + 1, 1, {}, {}));
    EXPECT_FALSE(db.time_attack().read_ta_log_edit_backup(other + 1));
    // Still one move row for each of the two logs: the refused write for an unknown id must not
    // leave a row behind that belongs to no log.
    EXPECT_THAT(rows("SELECT count(*) FROM ta_replay_data"), ElementsAre("2"));
}

TEST_F(ReplayStore, an_edit_of_a_log_without_moves_adds_its_row_and_undo_removes_it) {
    const std::int64_t id = save(root("Main"), MAY_1_2107, 9000, "R U", {}, {});
    // A save writes "[]" for no splits, so NULL has to be set by hand. The backup must keep the
    // two apart, or undo would turn the NULL into a text.
    sql().exec("UPDATE ta_logs SET splits = NULL WHERE id = " + std::to_string(id));
    const auto backup = db.time_attack().read_ta_log_edit_backup(id);
    ASSERT_TRUE(backup);
    // Records that no move row existed, which is different from a row with empty data. The restore
    // uses it to delete the row that the edit adds, and the count of 0 below checks that.
    EXPECT_FALSE(backup->replay_row);
    EXPECT_EQ(backup->splits, std::nullopt);
    ASSERT_TRUE(db.time_attack().write_ta_log_edit(id, 10000, {}, {{"R", 10000}}));
    EXPECT_EQ(db.get_ta_log_details(id)->moves, (std::vector<ReplayMove>{{"R", 10000}}));
    ASSERT_TRUE(db.time_attack().restore_ta_log_edit(*backup));
    EXPECT_THAT(rows("SELECT count(*) FROM ta_replay_data"), ElementsAre("0"));
    EXPECT_THAT(rows("SELECT time_ms, splits IS NULL FROM ta_logs"), ElementsAre("9000|1"));
}

TEST_F(ReplayStore, a_failed_edit_leaves_the_whole_log_as_it_was) {
    const std::int64_t id = save(root("Main"), MAY_1_2107, 9000, "R U", {{"R", 9000}}, {{"Cross", 700}});
    const std::string log_row = "SELECT time_ms, splits, hex(d.moves_compressed) FROM ta_logs l "
                                "JOIN ta_replay_data d ON d.log_id = l.id";
    const std::vector<std::string> before = rows(log_row);
    // Fires on UPDATE only, so the edit has to change the existing move row in place for the
    // failure to happen. By then the new time and splits may already be written, and just a
    // rollback of the whole edit brings back 9000 ms and the old Cross time.
    sql().exec("CREATE TRIGGER no_moves BEFORE UPDATE ON ta_replay_data BEGIN SELECT RAISE(ABORT, 'read only'); END");
    EXPECT_THROW(db.time_attack().write_ta_log_edit(id, 9500, {{"Cross", 800}}, {{"R", 9500}}), DbError);
    EXPECT_EQ(rows(log_row), before);  // the ta_logs update went back with it
    // A move time the stored form cannot hold fails before anything is written.
    sql().exec("DROP TRIGGER no_moves");
    // 5000000000 lies above 4294967295, the largest unsigned 32-bit number. With the trigger
    // dropped, the encoding is the only thing left that can fail here.
    EXPECT_THROW(db.time_attack().write_ta_log_edit(id, 9500, {}, {{"R", 5'000'000'000}}), DbError);
    EXPECT_EQ(rows(log_row), before);
}

// A replay file written before logs had name columns, still holding the old
// JSON move column.
class OldReplayFile : public testing::Test {
protected:
    // Builds the file with plain SQL before any DatabaseManager sees it. The tests open it
    // themselves afterwards, since the handle type they choose decides whether the log table is
    // upgraded.
    OldReplayFile() {
        // SQLite creates a missing file but not a missing directory, so the data directory has to
        // exist before the open below.
        QDir().mkpath(dir.data_dir());
        SQLite::Database raw = test::open_raw(DB_FILENAME_REPLAY());
        raw.exec("CREATE TABLE ta_sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, parent_id INTEGER)");
        // Lacks the source, name, cube size and notation columns, and there is no ta_replay_data
        // table either; moves sit in a text column of the log itself.
        raw.exec(
            "CREATE TABLE ta_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER, date REAL, "
            "time_ms INTEGER, scramble TEXT, penalty INTEGER DEFAULT 0, splits TEXT, moves TEXT)");
        raw.exec("INSERT INTO ta_sessions (name) VALUES ('Main')");
        raw.exec("INSERT INTO ta_logs (session_id, date, time_ms, scramble, splits) VALUES (1, 1714597620, 8000, 'U', '')");
    }
    template <typename F>
    void quietly(F&& body) {
        // Whatever the body prints to standard output is captured and dropped. GoogleTest allows
        // one stdout capture at a time, so the body must not start another.
        testing::internal::CaptureStdout();
        body();
        testing::internal::GetCapturedStdout();
    }

    test::TempDataDir dir;
    // Held by pointer so that a test can first change the old file and then open it, with the
    // handle type it wants.
    std::unique_ptr<DatabaseManager> db;
};

TEST_F(OldReplayFile, opening_adds_the_name_columns_and_reads_give_the_extended_forms) {
    quietly([&] { db = std::make_unique<DatabaseManager>(QString(), "replay"); });
    // The old column is filled after opening, which shows that it is read on demand and not only
    // converted once. Its JSON holds both accepted shapes, an object with "move" and "time" and a
    // plain pair, and the two must decode alike.
    SQLite::Statement legacy(*test::gui_connection(*db), "UPDATE ta_logs SET moves = ?");
    legacy.bind(1, R"([{"move": "R", "time": 5}, ["U'", 9]])");
    legacy.exec();

    EXPECT_THAT(db->get_ta_logs_in_session_extended(1),
                ElementsAre(TimeAttackLogRow{1, "2024-05-01 21:07", "8.00s", "U", "[2024-05-01 21:07] 8.00s",
                                             std::nullopt, std::nullopt, 3}));
    TimeAttackLogDetails expected;
    expected.total_time = 8000;
    expected.scramble = "U";
    expected.moves = {{"R", 5}, {"U'", 9}};
    EXPECT_EQ(db->get_ta_log_details(1), expected);
    EXPECT_EQ(db->get_ta_log_details_extended(1), expected);

    db->rename_ta_log(1, std::string("Nobody"));
    EXPECT_EQ(db->get_ta_log_details_extended(1)->cuber_name, "Nobody");
}

// A handle of another type leaves the log table as it is: without the name
// columns its reads give the basic forms and a rename does nothing.
TEST_F(OldReplayFile, a_handle_of_another_type_reads_the_basic_forms) {
    {
        // Adds the cube size, the notation mode and the move table by hand, so that the name
        // columns are what is still missing. The inner block closes this connection before the
        // manager opens the file.
        SQLite::Database raw = test::open_raw(DB_FILENAME_REPLAY());
        raw.exec("ALTER TABLE ta_logs ADD COLUMN cube_size INTEGER DEFAULT 3");
        raw.exec("ALTER TABLE ta_logs ADD COLUMN notation_mode TEXT");
        raw.exec("CREATE TABLE ta_replay_data (id INTEGER PRIMARY KEY AUTOINCREMENT, log_id INTEGER NOT NULL UNIQUE, "
                 "moves_compressed BLOB)");
    }
    quietly([&] { db = std::make_unique<DatabaseManager>(DB_FILENAME_REPLAY(), "timer"); });
    EXPECT_THAT(db->get_ta_logs_in_session_extended(1),
                ElementsAre(basic_row(1, "2024-05-01 21:07", "8.00s", "U")));
    TimeAttackLogDetails expected;
    expected.total_time = 8000;
    expected.scramble = "U";
    EXPECT_EQ(db->get_ta_log_details_extended(1), expected);

    db->rename_ta_log(1, std::string("Nobody"));  // nothing to rename without the columns
    EXPECT_FALSE(column_exists(*test::gui_connection(*db), "ta_logs", "cuber_name"));
}

TEST_F(OldReplayFile, stored_move_row_wins_over_the_old_column) {
    quietly([&] { db = std::make_unique<DatabaseManager>(QString(), "replay"); });
    // Log 2 gets its moves in ta_replay_data, while log 1 from the old file has no such row. The
    // update that follows gives both logs a text in the old column, so only the order of
    // preference decides what log 2 returns.
    const std::int64_t id = db->save_time_attack(1, 1714597620, 1000, "R", 0, {}, {{"F", 1}});
    test::gui_connection(*db)->exec("UPDATE ta_logs SET moves = '[{\"move\": \"B\", \"time\": 2}]'");
    EXPECT_EQ(db->get_ta_log_details(id)->moves, (std::vector<ReplayMove>{{"F", 1}}));
    // With no move row for log 1 the read does turn to the old column, and text that is not JSON
    // has to give an empty move list instead of an error.
    test::gui_connection(*db)->exec("UPDATE ta_logs SET moves = 'garbage' WHERE id = 1");
    EXPECT_THAT(db->get_ta_log_details(1)->moves, IsEmpty());
}

// ---- Duplicates and orphans ----

TEST_F(ReplayStore, duplicate_needs_equal_scramble_time_and_a_living_session) {
    const std::int64_t keep = root("Keep");
    const std::int64_t gone = root("Gone");
    save(keep, MAY_1_2107, 12340, "R U");
    save(gone, MAY_1_2107, 5000, "F2");
    // Deletes the session row directly, so its log stays behind as an orphan. Such a log can no
    // longer be seen in the tree, and it must not keep the same solve from being imported again.
    sql().exec("DELETE FROM ta_sessions WHERE name = 'Gone'");
    (void)gone;

    EXPECT_TRUE(db.check_duplicate_ta_log("R U", 12340));
    EXPECT_FALSE(db.check_duplicate_ta_log("R U", 12341));
    // The scramble is compared exactly: one trailing blank already makes it a different solve,
    // just as one millisecond does in the line above.
    EXPECT_FALSE(db.check_duplicate_ta_log("R U ", 12340));
    EXPECT_FALSE(db.check_duplicate_ta_log("F2", 5000));  // its session was deleted
}

TEST_F(ReplayStore, duplicate_check_leaves_the_callers_transaction_open) {
    root("Main");
    sql().exec("BEGIN");
    sql().exec("INSERT INTO ta_logs (session_id, scramble, time_ms) VALUES (1, 'D', 777)");
    // The caller's own uncommitted log counts, and its transaction goes on.
    EXPECT_TRUE(db.check_duplicate_ta_log("D", 777));
    // sqlite3_get_autocommit returns 0 while a transaction is open. A check that committed or
    // rolled back on its way out would make this 1, and the ROLLBACK below would then fail or have
    // nothing to undo.
    EXPECT_EQ(sqlite3_get_autocommit(sql().getHandle()), 0);
    sql().exec("ROLLBACK");
    EXPECT_FALSE(db.check_duplicate_ta_log("D", 777));
    EXPECT_THAT(rows("SELECT * FROM ta_logs"), IsEmpty());
}

TEST_F(ReplayStore, cleanup_removes_logs_of_missing_sessions_with_their_moves) {
    root("One");
    root("Two");
    const std::int64_t in_one = save(1, MAY_1_2107, 1000, "a", {{"R", 1}});
    // Session 3 does not exist, yet the save accepts it, which is how orphans can arise.
    const std::int64_t in_three = save(3, MAY_1_2107, 2000, "b", {{"U", 1}});
    // A log with no session id names no missing session, so the cleanup has to leave it alone.
    sql().exec("INSERT INTO ta_logs (session_id, time_ms) VALUES (NULL, 3000)");
    (void)in_three;

    std::string printed;
    int removed = -1;
    printed = printed_by([&] { removed = db.cleanup_orphan_ta_logs(); });
    // Counts logs only; the move row deleted along with the log is not added to the number.
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(printed, "[Cleanup] Removed 1 orphan ta_logs entries\n");
    EXPECT_THAT(rows("SELECT time_ms FROM ta_logs ORDER BY id"), ElementsAre("1000", "3000"));
    EXPECT_THAT(rows("SELECT log_id FROM ta_replay_data"), ElementsAre(std::to_string(in_one)));

    printed = printed_by([&] { removed = db.cleanup_orphan_ta_logs(); });
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(printed, "");
}

TEST_F(ReplayStore, cleanup_without_sessions_removes_every_log_that_names_one) {
    // No session exists at all here, so both saved logs are orphans. An empty session table must
    // not be taken as "nothing to compare with" and end the cleanup early.
    save(1, MAY_1_2107, 1000);
    save(2, MAY_1_2107, 2000);
    sql().exec("INSERT INTO ta_logs (session_id, time_ms) VALUES (NULL, 3000)");
    int removed = -1;
    EXPECT_EQ(printed_by([&] { removed = db.cleanup_orphan_ta_logs(); }),
              "[Cleanup] Removed 2 orphan ta_logs entries\n");
    EXPECT_EQ(removed, 2);
    EXPECT_THAT(rows("SELECT time_ms FROM ta_logs"), ElementsAre("3000"));
}

TEST_F(ReplayStore, cleanup_failure_prints_and_returns_zero) {
    save(1, MAY_1_2107, 1000);
    // Makes the cleanup's own query fail. Unlike the other calls on the store it does not throw:
    // the error is printed, 0 is returned and the logs stay, so 0 alone does not prove that there
    // were no orphans.
    sql().exec("DROP TABLE ta_sessions");
    int removed = -1;
    const std::string printed = printed_by([&] { removed = db.cleanup_orphan_ta_logs(); });
    EXPECT_EQ(removed, 0);
    EXPECT_THAT(printed, testing::StartsWith("[Cleanup] Error: "));
    EXPECT_THAT(printed, testing::HasSubstr("ta_sessions"));
    EXPECT_THAT(rows("SELECT time_ms FROM ta_logs"), ElementsAre("1000"));
}

TEST_F(ReplayStore, database_errors_reach_the_caller_as_db_error) {
    sql().exec("DROP TABLE ta_sessions");
    EXPECT_THROW(db.get_ta_sessions_all(), DbError);
    EXPECT_THROW(db.create_ta_session("x"), DbError);
    EXPECT_THROW(db.get_or_create_session("x"), DbError);
    // Fails as well although it asks about a log, because a duplicate counts only while its
    // session exists and the check therefore needs ta_sessions.
    EXPECT_THROW(db.check_duplicate_ta_log("R", 1), DbError);
}

TEST_F(ReplayStore, children_and_the_splits_of_a_session_set) {
    const std::int64_t a = root("A");
    db.create_ta_session("A1", a);
    db.create_ta_session("A2", a);
    const std::int64_t b = root("B");
    const std::int64_t a1 = *db.get_session_by_name("A1", a);
    const std::int64_t a2 = *db.get_session_by_name("A2", a);
    // Children come back in id order, and the parent itself is not among them; a caller that wants
    // the whole set has to add it, as the splits read below does.
    EXPECT_THAT(db.time_attack().get_child_session_ids(a), ElementsAre(a1, a2));
    EXPECT_THAT(db.time_attack().get_child_session_ids(b), IsEmpty());

    save(a, MAY_1_2107, 11000, "R", {}, {{"Cross", 2000}});
    db.save_time_attack(a2, MAY_1_2107, 12000, "U", 0, {}, {}, 3);
    db.save_time_attack(a1, MAY_1_2107, 13000, "F", 0, {{"Cross", 1000}}, {}, 4);  // another size
    save(b, MAY_1_2107, 14000);                                                      // another session
    sql().exec("UPDATE ta_logs SET splits = 'not json' WHERE time_ms = 12000");

    // Stored texts come back as they are, damaged ones included, in log order.
    EXPECT_THAT(db.time_attack().get_ta_log_splits({a2, a, a1}, 3),
                ElementsAre(TimeAttackSplitsRow{R"([{"stage": "Cross", "time": 2000}])", 11000},
                            TimeAttackSplitsRow{"not json", 12000}));
    EXPECT_THAT(db.time_attack().get_ta_log_splits({a1}, 4), ElementsAre(TimeAttackSplitsRow{R"([{"stage": "Cross", "time": 1000}])", 13000}));
    // An empty set of sessions selects no logs; it does not mean "no filter".
    EXPECT_THAT(db.time_attack().get_ta_log_splits({}, 3), IsEmpty());
    // Far more sessions than one statement may bind.
    std::vector<std::int64_t> many(2000, 999999);
    // The one real session stands last, behind 2000 ids that match nothing, so its log is found
    // only if the list is worked through to the end. Its splits are the stored "[]", which still
    // counts as a row.
    many.push_back(b);
    EXPECT_EQ(db.time_attack().get_ta_log_splits(many, 3).size(), 1u);
}

}  // namespace
}  // namespace korvane
