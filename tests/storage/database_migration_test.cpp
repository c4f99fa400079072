/*
 * Checks how DatabaseManager brings older files up to date when it opens them. The tests write a
 * file with an earlier schema through make_file, open a handle of the matching kind inside
 * printed_by to catch what it prints, and read columns, rows and indexes back. Order matters: the
 * data folder must exist before the file is written, and the old file must be complete before the
 * first handle opens, because opening is what migrates. Two fixtures hold the old files that
 * several tests share: replay logs with plain-text moves, and algorithms still stored in the
 * replay file.
 */
#include "storage/database_manager.h"

#include "core/data_paths.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::printed_by;

using test::describe_columns;
using test::rows;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;


// Runs the statements on the file in order, through a plain SQLite connection, so no migration
// interferes. A statement that fails throws and ends the test. The connection closes on return,
// before a DatabaseManager opens the file. On a file that exists already the statements add to
// what is there, which one of the AlgTableMove tests uses to replace a table.
void make_file(const QString& path, const std::vector<std::string>& statements) {
    SQLite::Database db = test::open_raw(path);
    for (const std::string& s : statements) db.exec(s);
}

// Covers a timer file from before cube sizes: solves lacks cube_size, stats_cache lacks
// best_start_id, and some indexes are no longer wanted. The second solve leaves out penalty and
// session_name, so it takes the old table's own defaults.
TEST(DatabaseMigration, old_timer_file_gets_its_added_columns) {
    test::TempDataDir dir;
    QDir().mkpath(dir.data_dir());
    make_file(DB_FILENAME_TIMER(),
              {"CREATE TABLE solves (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp REAL NOT NULL, "
               "time_ms INTEGER NOT NULL, penalty INTEGER DEFAULT 0, scramble TEXT, session_name TEXT DEFAULT 'Main')",
               "INSERT INTO solves (timestamp, time_ms, penalty, scramble, session_name) VALUES (10, 9876, 1, 'R U', 'A')",
               "INSERT INTO solves (timestamp, time_ms) VALUES (11, 5000)",
               "CREATE INDEX idx_id_desc ON solves(id DESC)",
               // The sort indexes of the versions before; the log lists those sorts in memory now.
               "CREATE INDEX idx_solves_final_time ON solves((CASE WHEN penalty = 2 THEN 999999999 WHEN penalty = 1 "
               "THEN time_ms + 2000 ELSE time_ms END))",
               "CREATE INDEX idx_solves_penalty ON solves(penalty)",
               "CREATE TABLE stats_cache (id INTEGER PRIMARY KEY AUTOINCREMENT, session_name TEXT NOT NULL, "
               "cube_size INTEGER NOT NULL, stat_key TEXT NOT NULL, stat_value INTEGER, last_solve_id INTEGER NOT NULL, "
               "updated_at REAL NOT NULL, UNIQUE(session_name, cube_size, stat_key))",
               "INSERT INTO stats_cache (session_name, cube_size, stat_key, stat_value, last_solve_id, updated_at) "
               "VALUES ('', 0, 'best_ao5', 1234, 2, 1.0)"});

    // This handle does the migration and is gone when the lambda returns. The checks below use a
    // second handle, so they see what was stored in the file and not just the state of the first.
    const std::string out = printed_by([] { DatabaseManager timer(QString(), "timer"); });
    EXPECT_THAT(out, IsEmpty());

    DatabaseManager timer(QString(), "timer");
    SQLite::Database& db = *test::gui_connection(timer);
    // SQLite appends an added column at the end of the table, so looking at the last column is
    // enough to find it.
    EXPECT_EQ(describe_columns(db, "solves").back(), "cube_size INTEGER DEFAULT 3");
    EXPECT_EQ(describe_columns(db, "stats_cache").back(), "best_start_id INTEGER");
    // Old rows get the column default: both solves become size 3 with nothing else changed. In row
    // 2 the 0 and Main are the defaults of the old table.
    EXPECT_THAT(rows(db, "SELECT id, time_ms, penalty, session_name, cube_size FROM solves ORDER BY id"),
                ElementsAre("1|9876|1|A|3", "2|5000|0|Main|3"));
    // The cached value survives the migration. Its start id has no default and reads NULL, because
    // the old file never recorded it.
    EXPECT_THAT(rows(db, "SELECT stat_value, best_start_id FROM stats_cache"), ElementsAre("1234|NULL"));
    // The four of the schema and the two of a period under a size (or a
    // session and a size); the old index on the id alone and the old sort
    // indexes are gone.
    EXPECT_THAT(test::describe_indexes(db, "solves"),
                testing::UnorderedElementsAre(
                    "idx_cube_size(cube_size)", "idx_cube_timestamp(cube_size, timestamp)",
                    "idx_session(session_name)", "idx_session_cube(session_name, cube_size)",
                    "idx_session_cube_timestamp(session_name, cube_size, timestamp)", "idx_timestamp(timestamp)"));
}

// On a large file the index work of the ladder waits for start_deferred_index_work (the
// program's window is up first); reads meanwhile give the same rows, and the work then
// leaves the indexes a small file gets at once. A handle destroyed while it runs stops it
// quietly, and the next open finds what is left.
TEST(DatabaseMigration, a_large_old_timer_file_gets_its_indexes_after_the_start) {
    test::TempDataDir dir;
    QDir().mkpath(dir.data_dir());
    // The recursive query yields x from 1 to 120000, and into an empty table the ids follow x. The
    // timestamp is 1000000 + x, multiples of 3 go to session A and the others to Main, and even x
    // get size 3, odd x size 4. The counts expected below follow from these rules. The table
    // already has its cube_size column, so only the indexes are out of date.
    make_file(DB_FILENAME_TIMER(),
              {"CREATE TABLE solves (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp REAL NOT NULL, "
               "time_ms INTEGER NOT NULL, penalty INTEGER DEFAULT 0, scramble TEXT, session_name TEXT DEFAULT 'Main', "
               "cube_size INTEGER DEFAULT 3)",
               "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 120000) "
               "INSERT INTO solves (timestamp, time_ms, penalty, scramble, session_name, cube_size) "
               "SELECT 1000000 + x, 1000 + x % 7919, x % 50 = 0, 'R U', CASE x % 3 WHEN 0 THEN 'A' ELSE 'Main' END, "
               "3 + x % 2 FROM n",
               "CREATE INDEX idx_session ON solves(session_name)", "CREATE INDEX idx_cube_size ON solves(cube_size)",
               "CREATE INDEX idx_timestamp ON solves(timestamp)",
               "CREATE INDEX idx_session_cube ON solves(session_name, cube_size)",
               "CREATE INDEX idx_id_desc ON solves(id DESC)", "CREATE INDEX idx_solves_penalty ON solves(penalty)"});
    // Exactly the indexes created above. A handle that has not started the deferred work must
    // leave this set untouched.
    const std::vector<std::string> old_indexes = {"idx_cube_size(cube_size)", "idx_id_desc(id DESC)",
                                                  "idx_session(session_name)", "idx_session_cube(session_name, cube_size)",
                                                  "idx_solves_penalty(penalty)", "idx_timestamp(timestamp)"};
    // Compared with the old set, the ones on id and penalty are gone and two that end in the
    // timestamp are new. The other four stay.
    const std::vector<std::string> new_indexes = {
        "idx_cube_size(cube_size)", "idx_cube_timestamp(cube_size, timestamp)", "idx_session(session_name)",
        "idx_session_cube(session_name, cube_size)", "idx_session_cube_timestamp(session_name, cube_size, timestamp)",
        "idx_timestamp(timestamp)"};
    // Four queries that filter by session, size and period in different combinations. They run
    // before and after the index work, so a result that depended on an index being present would
    // show.
    auto reads = [](DatabaseManager& timer) {
        return std::vector<std::int64_t>{timer.get_total_count("Main", 3, 1'010'000.0, 1'050'000.0),
                                         timer.get_total_count("A", 4, 1'000'000.0, 1'100'000.0),
                                         timer.get_total_count("", 3, 1'030'000.0, NO_END_TIME),
                                         timer.get_max_solve_id("A", 3)};
    };
    // First: x from 10000 to 50000, both ends included, has 20001 even values, less 6667 multiples
    // of 6 that belong to A, so 13334. Second: of the 33333 multiples of 3 up to 100000, 16667 are
    // odd. Third: the empty session name covers all sessions, and 30000 to 120000 holds 45001 even
    // values. Last: 120000 is the largest multiple of 6.
    const std::vector<std::int64_t> expected = {13334, 16667, 45001, 120000};
    {
        // Destroyed at once: the work stops without a line and leaves a sound file.
        const std::string out = printed_by([&] {
            DatabaseManager timer(QString(), "timer");
            EXPECT_TRUE(timer.has_deferred_index_work());
            // Opening alone must change no index of a large file; that is left to the call below.
            EXPECT_THAT(test::describe_indexes(*test::gui_connection(timer), "solves"),
                        testing::UnorderedElementsAreArray(old_indexes));
            // The lambda ends right after this call, so the destructor meets work that has only
            // just begun.
            timer.start_deferred_index_work();
        });
        EXPECT_THAT(out, IsEmpty());
    }
    std::string out = printed_by([&] {
        DatabaseManager timer(QString(), "timer");
        SQLite::Database& db = *test::gui_connection(timer);
        // The previous handle was destroyed in the middle of its index work, so the file is
        // checked for consistency before anything else is read from it.
        EXPECT_EQ(rows(db, "PRAGMA quick_check"), std::vector<std::string>{"ok"});
        EXPECT_EQ(reads(timer), expected);
        // The interrupted run must have left work to do, otherwise the start and the wait below
        // would prove nothing. A failed ASSERT leaves only this lambda; the test goes on after
        // printed_by.
        ASSERT_TRUE(timer.has_deferred_index_work());
        timer.start_deferred_index_work();
        // The work goes on after start returns, so the indexes can be compared only once this wait
        // is over.
        timer.wait_for_deferred_index_work();
        EXPECT_THAT(test::describe_indexes(db, "solves"), testing::UnorderedElementsAreArray(new_indexes));
        EXPECT_EQ(reads(timer), expected);
    });
    EXPECT_THAT(out, IsEmpty());
    // A third open shows that finished work is recognised from the file itself, not from anything
    // the previous handle remembered.
    DatabaseManager again(QString(), "timer");
    EXPECT_FALSE(again.has_deferred_index_work());
}

// Covers a replay file whose ta_logs has notation_mode but none of the three columns that follow
// it in the newer table.
TEST(DatabaseMigration, old_replay_file_gets_the_log_name_columns_when_it_opens) {
    test::TempDataDir dir;
    QDir().mkpath(dir.data_dir());
    make_file(DB_FILENAME_REPLAY(),
              {"CREATE TABLE ta_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER, date REAL, "
               "time_ms INTEGER, scramble TEXT, penalty INTEGER DEFAULT 0, splits TEXT, cube_size INTEGER DEFAULT 3, "
               "notation_mode TEXT)",
               "INSERT INTO ta_logs (session_id, time_ms, scramble) VALUES (1, 5000, 'R')"});

    const std::string out = printed_by([] { DatabaseManager replay(QString(), "replay"); });
    EXPECT_THAT(out, IsEmpty());

    // Opened without a DatabaseManager, so what is read is what the single open above left in the
    // file.
    SQLite::Database db = test::open_raw(DB_FILENAME_REPLAY());
    const auto columns = describe_columns(db, "ta_logs");
    // Four columns are compared although three were added: notation_mode in front of them shows
    // that the new ones went to the end in this order and that the existing one was not added
    // again.
    EXPECT_THAT(std::vector<std::string>(columns.end() - 4, columns.end()),
                ElementsAre("notation_mode TEXT", "source TEXT DEFAULT 'manual'", "cuber_name TEXT",
                            "competition TEXT"));
    // The old row takes the default 'manual' as its source; the two columns without a default read
    // NULL.
    EXPECT_THAT(rows(db, "SELECT id, time_ms, source, cuber_name, competition FROM ta_logs"),
                ElementsAre("1|5000|manual|NULL|NULL"));
    EXPECT_THAT(test::describe_indexes(db, "ta_logs"), testing::Contains("idx_ta_logs_session(session_id, date)"));
}

// A replay file whose logs keep their moves as text in ta_logs. The five rows cover the cases the
// migration has to tell apart: a list of objects with a negative time, a list of pairs, text that
// does not parse, NULL and an empty string. Ids run from 1 to 5 in that order, and the tests refer
// to the rows by them.
class LegacyMovesMigration : public testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(dir.data_dir());
        make_file(DB_FILENAME_REPLAY(),
                  {"CREATE TABLE ta_sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, parent_id INTEGER)",
                   "CREATE TABLE ta_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER, date REAL, "
                   "time_ms INTEGER, scramble TEXT, penalty INTEGER DEFAULT 0, splits TEXT, moves TEXT)",
                   "CREATE TABLE ta_replay_data (id INTEGER PRIMARY KEY AUTOINCREMENT, log_id INTEGER NOT NULL UNIQUE, "
                   "moves_compressed BLOB)",
                   "INSERT INTO ta_logs (session_id, moves) VALUES "
                   "(1, '[{\"move\": \"R\", \"time\": -500}, {\"move\": \"(1,0)\", \"time\": 1200}]')",
                   "INSERT INTO ta_logs (session_id, moves) VALUES (1, '[[\"U\", 100]]')",
                   "INSERT INTO ta_logs (session_id, moves) VALUES (1, 'not json')",
                   "INSERT INTO ta_logs (session_id, moves) VALUES (1, NULL)",
                   "INSERT INTO ta_logs (session_id, moves) VALUES (1, '')",
                   // Log 2 already has a row: the migration replaces it.
                   "INSERT INTO ta_replay_data (log_id, moves_compressed) VALUES (2, x'00')"});
    }
    test::TempDataDir dir;
};

// Only logs 1 and 2 hold moves that parse. They move to ta_replay_data in compressed form, and the
// text in ta_logs is cleared.
TEST_F(LegacyMovesMigration, compresses_parsable_texts_and_keeps_the_others) {
    const std::string out = printed_by([] { DatabaseManager replay(QString(), "replay"); });
    // The number counts converted logs only: the unparsable text, the NULL and the empty string do
    // not add to it.
    EXPECT_EQ(out, "Migrated 2 replay data entries to compressed format.\n");

    DatabaseManager replay(QString(), "replay");
    SQLite::Database& db = *test::gui_connection(replay);
    // A converted text becomes NULL, while a text that could not be read stays as it was, so no
    // data is lost. The empty string of log 5 also stays empty and does not turn into NULL.
    EXPECT_THAT(rows(db, "SELECT id, moves FROM ta_logs ORDER BY id"),
                ElementsAre("1|NULL", "2|NULL", "3|not json", "4|NULL", "5|"));
    // Log 1 is compared with fixed bytes, which catches a change of the stored format even if
    // encoder and decoder change together. Log 2 is compared with the current encoder, and the
    // placeholder row it had before must be gone.
    EXPECT_THAT(rows(db, "SELECT log_id, hex(moves_compressed) FROM ta_replay_data ORDER BY log_id"),
                ElementsAre("1|1F8B080000000000020363E4F9F7FFFF7F560D431D03CD0D2C0C0C000453C7F810000000",
                            "2|" + encode_moves(std::vector<ReplayMove>{{"U", 100}}).toHex().toUpper().toStdString()));
    SQLite::Statement blob(db, "SELECT moves_compressed FROM ta_replay_data WHERE log_id = 2");
    ASSERT_TRUE(blob.executeStep());
    // The length has to be passed because compressed data may contain zero bytes. QByteArray
    // copies the bytes, so it does not depend on the statement, whose blob pointer is valid only
    // until the next step or reset.
    const QByteArray stored(static_cast<const char*>(blob.getColumn(0).getBlob()), blob.getColumn(0).getBytes());
    EXPECT_EQ(DatabaseManager::_decode_moves(stored), (std::vector<ReplayMove>{{"U", 100}}));
    // The old column stays, the added ones follow it.
    const auto columns = describe_columns(db, "ta_logs");
    // Six columns from the end: the old moves column, then the five that this older table lacked.
    EXPECT_THAT(std::vector<std::string>(columns.end() - 6, columns.end()),
                ElementsAre("moves TEXT", "cube_size INTEGER DEFAULT 3", "notation_mode TEXT",
                            "source TEXT DEFAULT 'manual'", "cuber_name TEXT", "competition TEXT"));
}

// Converted logs have NULL moves after the first start, so the second has nothing left to convert
// and reports 0. Log 3 is still there as unparsable text and is again not counted. This open also
// names the file explicitly instead of passing an empty path.
TEST_F(LegacyMovesMigration, next_start_finds_nothing_to_do) {
    { DatabaseManager first(QString(), "replay"); }
    const std::string out = printed_by([] { DatabaseManager all(DB_FILENAME_REPLAY(), "replay"); });
    EXPECT_EQ(out, "Migrated 0 replay data entries to compressed format.\n");
}

// The algorithm table without a UNIQUE constraint, without collection_name and with every text
// column nullable. The two tests below therefore can store duplicates and a NULL name in it.
const char* const OLD_ALG_TABLE =
    "CREATE TABLE alg_database (id INTEGER PRIMARY KEY AUTOINCREMENT, cube_size TEXT, method TEXT, "
    "category TEXT, name TEXT, moves TEXT, colors_json TEXT, note TEXT DEFAULT '', sort_order INTEGER DEFAULT 0, "
    "created_at REAL, updated_at REAL)";
// Names the columns instead of using *, so the expected rows do not depend on where the migration
// places collection_name.
const char* const ALG_COLUMNS_READ =
    "SELECT id, cube_size, method, category, name, moves, colors_json, note, sort_order, collection_name, "
    "created_at, updated_at FROM alg_database ORDER BY id";

// SQLite cannot add a UNIQUE constraint to an existing table, so the rows have to move into a new
// one. Rows 1 and 3 agree in size, method, category, name and moves and differ only in the note;
// row 3 is the one dropped, and 'later copy' goes with it.
TEST(DatabaseMigration, unique_migration_keeps_the_lowest_id) {
    test::TempDataDir dir;
    QDir().mkpath(dir.data_dir());
    make_file(DB_FILENAME_ALGDB(),
              {OLD_ALG_TABLE,
               "INSERT INTO alg_database (cube_size, method, category, name, moves, colors_json, note, sort_order, "
               "created_at, updated_at) VALUES ('3x3', 'CFOP', 'OLL', 'OLL 1', 'R U R''', '[1]', 'n1', 4, 1.5, 2.5)",
               "INSERT INTO alg_database (cube_size, method, category, name, moves) VALUES "
               "('3x3', 'CFOP', 'PLL', 'T', 'R U')",
               "INSERT INTO alg_database (cube_size, method, category, name, moves, note) VALUES "
               "('3x3', 'CFOP', 'OLL', 'OLL 1', 'R U R''', 'later copy')"});

    const std::string out = printed_by([] { DatabaseManager algdb(QString(), "algdb"); });
    EXPECT_THAT(out, IsEmpty());

    DatabaseManager algdb(QString(), "algdb");
    SQLite::Database& db = *test::gui_connection(algdb);
    // The surviving rows keep their ids, notes, order and times, and both land in the collection
    // 'default'.
    EXPECT_THAT(rows(db, ALG_COLUMNS_READ), ElementsAre("1|3x3|CFOP|OLL|OLL 1|R U R'|[1]|n1|4|default|1.5|2.5",
                                                        "2|3x3|CFOP|PLL|T|R U|NULL||0|default|NULL|NULL"));
    EXPECT_THAT(db.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'alg_database'").getString(),
                HasSubstr("UNIQUE"));
    EXPECT_FALSE(table_exists(db, "alg_database_old"));
    EXPECT_EQ(test::describe_indexes(db, "alg_database").size(), 4u);
    // Repeats the key of row 2 without naming a collection. It is refused only because the new
    // table fills in 'default': SQLite treats NULLs as distinct in a UNIQUE constraint, so a NULL
    // collection would let the copy in.
    EXPECT_THROW(db.exec("INSERT INTO alg_database (cube_size, method, category, name, moves) VALUES "
                         "('3x3', 'CFOP', 'PLL', 'T', 'R U')"),
                 SQLite::Exception);
}

// The rebuild must take effect completely or not at all. Row 1 makes it fail, while rows 2 and 3
// are duplicates that a half-finished run could have reduced to one.
TEST(DatabaseMigration, failed_unique_migration_leaves_the_old_table) {
    test::TempDataDir dir;
    QDir().mkpath(dir.data_dir());
    // A null name cannot enter the new NOT NULL column, so the copy fails.
    make_file(DB_FILENAME_ALGDB(),
              {OLD_ALG_TABLE,
               "INSERT INTO alg_database (cube_size, method, category, name, moves) VALUES ('3x3', 'M', 'C', NULL, 'R')",
               "INSERT INTO alg_database (cube_size, method, category, name, moves) VALUES ('3x3', 'M', 'C', 'A', 'R')",
               "INSERT INTO alg_database (cube_size, method, category, name, moves) VALUES ('3x3', 'M', 'C', 'A', 'R')"});

    const std::string out = printed_by([] { DatabaseManager algdb(QString(), "algdb"); });
    // Only the prefix and the words NOT NULL are compared, because the rest of the message comes
    // from SQLite.
    EXPECT_THAT(out, testing::StartsWith("Alg UNIQUE constraint migration: "));
    EXPECT_THAT(out, HasSubstr("NOT NULL"));

    // A raw connection is used because another DatabaseManager would try the migration again
    // before the checks.
    SQLite::Database db = test::open_raw(DB_FILENAME_ALGDB());
    EXPECT_THAT(db.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'alg_database'").getString(),
                testing::Not(HasSubstr("UNIQUE")));
    EXPECT_FALSE(table_exists(db, "alg_database_old"));
    // All three rows are still there, duplicates included. They show 'default' because adding
    // collection_name is a separate step that outlives the failed rebuild.
    EXPECT_THAT(rows(db, "SELECT id, name, collection_name FROM alg_database ORDER BY id"),
                ElementsAre("1|NULL|default", "2|A|default", "3|A|default"));
}

// A replay file that still holds the algorithm table, empty at first. It has NOT NULL columns but
// no UNIQUE constraint, so duplicates can be stored. Opening an algdb handle may move its rows to
// the algorithm file.
class AlgTableMove : public testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(dir.data_dir());
        make_file(DB_FILENAME_REPLAY(),
                  {"CREATE TABLE alg_database (id INTEGER PRIMARY KEY AUTOINCREMENT, cube_size TEXT NOT NULL, "
                   "method TEXT NOT NULL, category TEXT NOT NULL, name TEXT NOT NULL, moves TEXT NOT NULL, "
                   "colors_json TEXT, note TEXT DEFAULT '', sort_order INTEGER DEFAULT 0, created_at REAL, "
                   "updated_at REAL, collection_name TEXT DEFAULT 'default')"});
    }
    // Each string is a complete value list for the twelve columns named below and is pasted into
    // the statement, so texts need their own SQL quotes. Ids are given explicitly to let the tests
    // choose the order and leave gaps.
    void add_old_rows(const std::vector<std::string>& values) {
        SQLite::Database db = test::open_raw(DB_FILENAME_REPLAY());
        for (const auto& v : values)
            db.exec("INSERT INTO alg_database (id, cube_size, method, category, name, moves, colors_json, note, "
                    "sort_order, created_at, updated_at, collection_name) VALUES (" + v + ")");
    }
    test::TempDataDir dir;
};

TEST_F(AlgTableMove, copies_rows_then_drops_the_old_table) {
    // Row 3 has no collection and becomes 'default', which makes row 9 its duplicate. The ids are
    // given out of order to show which order the copy follows.
    add_old_rows({"7, 'skewb', 'M', 'C', 'B', 'R L', NULL, 'x', 2, 5.0, 6.0, 'mine'",
                  "3, '3x3', 'M', 'C', 'A', 'R', '{\"c\": 1}', '', 0, 1.0, 2.0, NULL",
                  "9, '3x3', 'M', 'C', 'A', 'R', NULL, 'dup', 0, 1.0, 2.0, 'default'"});
    const std::string out = printed_by([] { DatabaseManager algdb(QString(), "algdb"); });
    // The first number counts the rows found in the old table, 3, although only two arrive. A
    // skipped duplicate does not count as a failed copy, so the old table is removed.
    EXPECT_EQ(out,
              "[AlgDB Migration] Migrated 3 algorithms from replay_data.db to algorithm_db.db\n"
              "[AlgDB Migration] Removed alg_database table from replay_data.db\n");

    DatabaseManager algdb(QString(), "algdb");
    // The copy goes by old id and numbers the rows anew: 3 becomes 1 and 7 becomes 2. Row 9 is
    // dropped, and its note 'dup' does not replace that of row 3.
    EXPECT_THAT(rows(*test::gui_connection(algdb), ALG_COLUMNS_READ),
                ElementsAre("1|3x3|M|C|A|R|{\"c\": 1}||0|default|1.0|2.0", "2|skewb|M|C|B|R L|NULL|x|2|mine|5.0|6.0"));
    SQLite::Database old_db = test::open_raw(DB_FILENAME_REPLAY());
    EXPECT_FALSE(table_exists(old_db, "alg_database"));

    // Next start: the algorithm file has rows, nothing is printed.
    EXPECT_THAT(printed_by([] { DatabaseManager again(QString(), "algdb"); }), IsEmpty());
}

// Rows already in the algorithm file block the move: nothing is merged, nothing is printed and the
// old table keeps its row.
TEST_F(AlgTableMove, non_empty_algorithm_file_leaves_the_old_table) {
    add_old_rows({"1, '3x3', 'M', 'C', 'A', 'R', NULL, '', 0, 1.0, 2.0, 'default'"});
    make_file(DB_FILENAME_ALGDB(), {"CREATE TABLE alg_database (id INTEGER PRIMARY KEY AUTOINCREMENT, cube_size TEXT "
                                    "NOT NULL, method TEXT NOT NULL, category TEXT NOT NULL, name TEXT NOT NULL, moves "
                                    "TEXT NOT NULL, colors_json TEXT, note TEXT DEFAULT '', sort_order INTEGER DEFAULT "
                                    "0, collection_name TEXT DEFAULT 'default', created_at REAL, updated_at REAL, "
                                    "UNIQUE(collection_name, cube_size, method, category, name, moves))",
                                    "INSERT INTO alg_database (cube_size, method, category, name, moves) VALUES "
                                    "('2x2', 'X', 'Y', 'Z', 'U')"});
    EXPECT_THAT(printed_by([] { DatabaseManager algdb(QString(), "algdb"); }), IsEmpty());
    DatabaseManager algdb(QString(), "algdb");
    EXPECT_THAT(rows(*test::gui_connection(algdb), "SELECT name FROM alg_database"), ElementsAre("Z"));
    SQLite::Database old_db = test::open_raw(DB_FILENAME_REPLAY());
    EXPECT_THAT(rows(old_db, "SELECT name FROM alg_database"), ElementsAre("A"));
}

// Two cases in one file. With an empty old table the algdb handle moves nothing and leaves the
// table in place; the insert that follows depends on that. With a row in it, a handle for all
// tables still leaves it alone, although the algorithm file has been given no rows that could
// block a move.
TEST_F(AlgTableMove, empty_old_table_stays_and_all_handle_moves_nothing) {
    EXPECT_THAT(printed_by([] { DatabaseManager algdb(QString(), "algdb"); }), IsEmpty());
    add_old_rows({"1, '3x3', 'M', 'C', 'A', 'R', NULL, '', 0, 1.0, 2.0, 'default'"});
    EXPECT_THAT(printed_by([] { DatabaseManager all; }), IsEmpty());
    SQLite::Database old_db = test::open_raw(DB_FILENAME_REPLAY());
    EXPECT_THAT(rows(old_db, "SELECT name FROM alg_database"), ElementsAre("A"));
}

// One refused row must not stop the others, but it keeps the old table alive, so the row exists in
// at least one place.
TEST_F(AlgTableMove, keeps_the_old_table_when_a_row_cannot_be_copied) {
    // Drop NOT NULL in the old file so that it can hold a row the new table refuses.
    make_file(DB_FILENAME_REPLAY(), {"DROP TABLE alg_database",
                                     "CREATE TABLE alg_database (id INTEGER PRIMARY KEY AUTOINCREMENT, cube_size TEXT, "
                                     "method TEXT, category TEXT, name TEXT, moves TEXT)",
                                     "INSERT INTO alg_database (cube_size, method, category, name, moves) VALUES "
                                     "('3x3', 'M', 'C', NULL, 'R')",
                                     "INSERT INTO alg_database (cube_size, method, category, name, moves) VALUES "
                                     "('3x3', 'M', 'C', 'A', 'R')"});
    const std::string out = printed_by([] { DatabaseManager algdb(QString(), "algdb"); });
    // Both rows were found, so the first line says 2; the row with the NULL name is the 1 that
    // could not be copied.
    EXPECT_EQ(out,
              "[AlgDB Migration] Migrated 2 algorithms from replay_data.db to algorithm_db.db\n"
              "[AlgDB Migration] Kept alg_database in replay_data.db: 1 rows could not be copied\n");
    DatabaseManager algdb(QString(), "algdb");
    // The old table has no collection, note or order columns, so the copied row gets the defaults
    // of the new one.
    EXPECT_THAT(rows(*test::gui_connection(algdb), "SELECT name, collection_name, note, sort_order FROM alg_database"),
                ElementsAre("A|default||0"));
    SQLite::Database old_db = test::open_raw(DB_FILENAME_REPLAY());
    // The old table keeps both rows, including the one that was copied.
    EXPECT_EQ(old_db.execAndGet("SELECT COUNT(*) FROM alg_database").getInt(), 2);
}

}  // namespace
}  // namespace korvane
