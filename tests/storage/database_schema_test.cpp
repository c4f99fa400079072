#include "storage/database_manager.h"

#include "core/data_paths.h"
#include "core/db_error.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::describe_columns;
using test::describe_indexes;
using testing::ElementsAre;
using testing::HasSubstr;

struct TableCase {
    const char* table;
    std::vector<std::string> columns;
    std::vector<std::string> indexes;
};

const std::vector<TableCase>& expected_tables() {
    static const std::vector<TableCase> tables = {
        {"solves",
         {"id INTEGER PK", "timestamp REAL NOT NULL", "time_ms INTEGER NOT NULL", "penalty INTEGER DEFAULT 0",
          "scramble TEXT", "session_name TEXT DEFAULT 'Main'", "cube_size INTEGER DEFAULT 3"},
         {"idx_cube_size(cube_size)", "idx_cube_timestamp(cube_size, timestamp)", "idx_session(session_name)",
          "idx_session_cube(session_name, cube_size)",
          "idx_session_cube_timestamp(session_name, cube_size, timestamp)", "idx_timestamp(timestamp)"}},
        {"stats_cache",
         {"id INTEGER PK", "session_name TEXT NOT NULL", "cube_size INTEGER NOT NULL", "stat_key TEXT NOT NULL",
          "stat_value INTEGER", "last_solve_id INTEGER NOT NULL", "updated_at REAL NOT NULL",
          "best_start_id INTEGER"},
         {"UNIQUE(session_name, cube_size, stat_key)",
          "idx_stats_cache_lookup(session_name, cube_size, stat_key)"}},
        {"ta_sessions", {"id INTEGER PK", "name TEXT NOT NULL", "parent_id INTEGER"}, {}},
        {"ta_logs",
         {"id INTEGER PK", "session_id INTEGER", "date REAL", "time_ms INTEGER", "scramble TEXT",
          "penalty INTEGER DEFAULT 0", "splits TEXT", "cube_size INTEGER DEFAULT 3", "notation_mode TEXT",
          "source TEXT DEFAULT 'manual'", "cuber_name TEXT", "competition TEXT"},
         {"idx_ta_logs_session(session_id, date)"}},
        {"ta_replay_data",
         {"id INTEGER PK", "log_id INTEGER NOT NULL", "moves_compressed BLOB"},
         {"UNIQUE(log_id)", "idx_replay_log_id(log_id)"}},
        {"online_battle_replays",
         {"id INTEGER PK", "battle_date REAL NOT NULL", "room_name TEXT", "scramble TEXT",
          "cube_size INTEGER DEFAULT 3", "player_count INTEGER DEFAULT 2", "winner_name TEXT",
          "replay_compressed BLOB", "results_json TEXT"},
         {"idx_battle_date(battle_date DESC)"}},
        {"graphic_solves",
         {"id INTEGER PK", "timestamp REAL NOT NULL", "time_ms INTEGER NOT NULL", "penalty INTEGER DEFAULT 0",
          "scramble TEXT", "session_name TEXT DEFAULT 'Graphic Mode'", "cube_size INTEGER DEFAULT 3",
          "source TEXT DEFAULT 'solo'"},
         {"idx_graphic_cube_size(cube_size)", "idx_graphic_session(session_name)", "idx_graphic_source(source)",
          "idx_graphic_timestamp(timestamp)"}},
        {"alg_database",
         {"id INTEGER PK", "cube_size TEXT NOT NULL", "method TEXT NOT NULL", "category TEXT NOT NULL",
          "name TEXT NOT NULL", "moves TEXT NOT NULL", "colors_json TEXT", "note TEXT DEFAULT ''",
          "sort_order INTEGER DEFAULT 0", "collection_name TEXT DEFAULT 'default'", "created_at REAL",
          "updated_at REAL"},
         {"UNIQUE(collection_name, cube_size, method, category, name, moves)",
          "idx_alg_category(cube_size, method, category)", "idx_alg_collection(collection_name)",
          "idx_alg_name(name)"}},
    };
    return tables;
}

const TableCase& table_case(const std::string& name) {
    for (const auto& t : expected_tables())
        if (t.table == name) return t;
    throw std::logic_error("no table " + name);
}

void expect_tables(SQLite::Database& db, const std::vector<std::string>& names) {
    std::vector<std::string> sorted = names;
    sorted.push_back("sqlite_sequence");
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> actual;
    SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (q.executeStep()) actual.push_back(q.getColumn(0).getString());
    EXPECT_EQ(actual, sorted);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const TableCase& t = table_case(name);
        EXPECT_EQ(describe_columns(db, name), t.columns);
        EXPECT_EQ(describe_indexes(db, name), t.indexes);
    }
}

std::string pragma_text(SQLite::Database& db, const char* pragma) {
    return db.execAndGet(std::string("PRAGMA ") + pragma).getString();
}

void expect_connection_settings(SQLite::Database& db) {
    EXPECT_EQ(pragma_text(db, "journal_mode"), "wal");
    EXPECT_EQ(pragma_text(db, "synchronous"), "1");  // NORMAL
    EXPECT_EQ(pragma_text(db, "busy_timeout"), "5000");
    EXPECT_EQ(pragma_text(db, "foreign_keys"), "0");
}

TEST(DatabaseSchema, fresh_folder_gives_three_files_with_their_tables) {
    test::TempDataDir dir;
    DatabaseManager timer(QString(), "timer");
    DatabaseManager replay(QString(), "replay");
    DatabaseManager algdb(QString(), "algdb");

    EXPECT_EQ(timer.DB_FILENAME(), DB_FILENAME_TIMER());
    EXPECT_EQ(replay.DB_FILENAME(), DB_FILENAME_REPLAY());
    EXPECT_EQ(algdb.DB_FILENAME(), DB_FILENAME_ALGDB());
    EXPECT_THAT(QDir(dir.data_dir()).entryList({"*.db"}, QDir::Files, QDir::Name),
                ElementsAre("algorithm_db.db", "replay_data.db", "timer_solves.db"));

    expect_tables(*test::gui_connection(timer), {"solves", "stats_cache"});
    expect_tables(*test::gui_connection(replay),
                  {"ta_sessions", "ta_logs", "ta_replay_data", "online_battle_replays", "graphic_solves"});
    expect_tables(*test::gui_connection(algdb), {"alg_database"});
    for (DatabaseManager* m : {&timer, &replay, &algdb}) {
        SCOPED_TRACE(m->db_type());
        expect_connection_settings(*test::gui_connection(*m));
    }
}

TEST(DatabaseSchema, all_handle_holds_every_table_in_the_timer_file) {
    test::TempDataDir dir;
    DatabaseManager all;
    EXPECT_EQ(all.db_type(), "all");
    EXPECT_EQ(all.DB_FILENAME(), DB_FILENAME_TIMER());
    expect_tables(*test::gui_connection(all), {"solves", "stats_cache", "ta_sessions", "ta_logs", "ta_replay_data",
                                      "online_battle_replays", "graphic_solves", "alg_database"});
    EXPECT_FALSE(QFileInfo::exists(DB_FILENAME_REPLAY()));
    EXPECT_FALSE(QFileInfo::exists(DB_FILENAME_ALGDB()));
}

TEST(DatabaseSchema, file_name_replaces_the_default_file) {
    test::TempDataDir dir;
    const QString path = dir.file("elsewhere/custom.db");
    DatabaseManager custom(path, "replay");
    EXPECT_EQ(custom.DB_FILENAME(), path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(DB_FILENAME_REPLAY()));
    EXPECT_TRUE(column_exists(*test::gui_connection(custom), "ta_logs", "scramble"));
}

TEST(DatabaseSchema, reopening_changes_nothing) {
    test::TempDataDir dir;
    {
        DatabaseManager all;
        test::gui_connection(all)->exec("INSERT INTO solves (timestamp, time_ms) VALUES (1.5, 1234)");
    }
    DatabaseManager again;
    expect_tables(*test::gui_connection(again), {"solves", "stats_cache", "ta_sessions", "ta_logs", "ta_replay_data",
                                        "online_battle_replays", "graphic_solves", "alg_database"});
    EXPECT_THAT(test::rows(*test::gui_connection(again), "SELECT id, time_ms, penalty, session_name, cube_size FROM solves"),
                ElementsAre("1|1234|0|Main|3"));
}

TEST(DatabaseSchema, unopenable_file_throws_with_its_path) {
    test::TempDataDir dir;
    const QString folder_as_file = dir.file("data/not_a_file.db");
    QDir().mkpath(folder_as_file);
    const QString garbage = dir.file("data/garbage.db");
    dir.write_file("data/garbage.db", QByteArray(4096, 'x'));
    for (const QString& path : {folder_as_file, garbage}) {
        SCOPED_TRACE(path.toStdString());
        try {
            DatabaseManager bad(path, "timer");
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_THAT(e.what(), HasSubstr(path.toStdString()));
        }
    }
    EXPECT_THROW(DatabaseManager(dir.file("x.db"), "other"), DbError);
}

TEST(DatabaseSchema, close_and_reopen_on_the_gui_thread) {
    test::TempDataDir dir;
    DatabaseManager timer(QString(), "timer");
    SQLite::Database& first = test::thread_connection(timer);
    EXPECT_EQ(&first, test::gui_connection(timer));
    timer.close();
    EXPECT_EQ(test::gui_connection(timer), nullptr);
    SQLite::Database& reopened = test::thread_connection(timer);
    EXPECT_EQ(&reopened, test::gui_connection(timer));
    expect_connection_settings(reopened);
    reopened.exec("INSERT INTO solves (timestamp, time_ms) VALUES (1, 2)");
    EXPECT_EQ(reopened.execAndGet("SELECT COUNT(*) FROM solves").getInt(), 1);
}

}  // namespace
}  // namespace korvane
