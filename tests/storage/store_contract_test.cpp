// What every store promises its callers: a database failure arrives as
// DbError, and the times it stamps come from the clock it was given.
#include "storage/battle_replay_store.h"
#include "storage/graphic_solve_store.h"
#include "storage/schema_ladder.h"
#include "storage/solve_csv_store.h"
#include "storage/solve_store.h"
#include "storage/time_attack_store.h"

#include "core/db_error.h"
#include "storage/database_manager.h"
#include "storage/gzip.h"
#include "storage/sql_probe.h"
#include "storage/wal_checkpointer.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using test::printed_by;
using testing::HasSubstr;

// Every table in one file, with the stores built on the handle's connections.
class StoreContract : public testing::Test {
protected:
    SQLite::Database& sql() { return *test::gui_connection(db); }
    std::int64_t last_id(const std::string& table) {
        return sql().execAndGet("SELECT MAX(id) FROM " + table).getInt64();
    }
    std::int64_t count(const std::string& table) {
        return sql().execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
    }
    SolveData solve(std::int64_t time_ms) {
        SolveData s;
        s.timestamp = 1000.0;
        s.time_ms = time_ms;
        s.scramble = "R U";
        return s;
    }

    test::TempDataDir dir;
    test::TestClock clock{1'000'000, 1'712'345'678.25};
    DatabaseManager db{QString(), "all", clock};
    SchemaFacts facts;
    korvane::SolveStore solves{db.connection_pool(), db.wal_checkpointer(), clock, facts};
    korvane::SolveCsvStore csv{db.connection_pool(), db.wal_checkpointer(), clock};
    TimeAttackStore time_attack{db.connection_pool(), facts};
    GraphicSolveStore graphic{db.connection_pool(), clock};
    BattleReplayStore battles{db.connection_pool(), clock};
};

TEST_F(StoreContract, a_failure_in_each_store_reaches_the_caller_as_db_error) {
    struct Case {
        const char* store;
        const char* fault;  // statement that breaks the store's table
        std::function<void()> op;
        const char* unchanged_table;  // still holds its one row afterwards
    };
    const std::vector<Case> cases = {
        {"solves", "CREATE TRIGGER refuse BEFORE UPDATE ON solves BEGIN SELECT RAISE(ABORT, 'boom'); END",
         [this] { solves.update_penalty(last_id("solves"), Penalty::DNF); }, "solves"},
        {"csv", "CREATE TRIGGER refuse BEFORE INSERT ON solves BEGIN SELECT RAISE(ABORT, 'boom'); END",
         [this] {
             dir.write_file("in.csv", "Time\n12.34\n");
             csv.import_from_csv(dir.file("in.csv"), "Imported");
         },
         "solves"},
        {"time_attack", "CREATE TRIGGER refuse BEFORE INSERT ON ta_replay_data BEGIN SELECT RAISE(ABORT, 'boom'); END",
         [this] {
             time_attack.save_time_attack(last_id("ta_sessions"), 1.0, 1000, "R", 0, {}, {{"R", 10}}, 3, std::nullopt);
         },
         "ta_logs"},
        {"graphic_solves",
         "CREATE TRIGGER refuse BEFORE INSERT ON graphic_solves BEGIN SELECT RAISE(ABORT, 'boom'); END",
         [this] { graphic.bulk_insert_graphic_solves({BulkGraphicSolveRow{}, BulkGraphicSolveRow{}}); },
         "graphic_solves"},
        {"battle_replays",
         "CREATE TRIGGER refuse BEFORE DELETE ON online_battle_replays BEGIN SELECT RAISE(ABORT, 'boom'); END",
         [this] { battles.delete_battle_replay(last_id("online_battle_replays")); }, "online_battle_replays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        for (const char* table : {"solves", "ta_logs", "ta_replay_data", "graphic_solves", "online_battle_replays"})
            sql().exec(std::string("DELETE FROM ") + table);
        sql().exec("DROP TRIGGER IF EXISTS refuse");
        db.add_solve(solve(5000));
        db.create_ta_session("Main");
        db.save_time_attack(last_id("ta_sessions"), 1.0, 2000, "U", 0, {}, {});
        db.add_graphic_solve(3000);
        db.save_battle_replay(StoredBattleReplay{1.0, "Room", "R", 3, 2, gzip_compress("{}")});
        sql().exec(c.fault);

        std::string error;
        testing::internal::CaptureStdout();
        try {
            c.op();
        } catch (const DbError& e) {
            error = e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a DbError: " << e.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the caller decides what to print
        EXPECT_THAT(error, HasSubstr("boom"));
        EXPECT_EQ(count(c.unchanged_table), 1);
    }
}

// The front hands on the failures of every operation that does not report its
// own, as DbError and without a console line.
TEST_F(StoreContract, front_operations_without_a_line_throw_db_error) {
    for (const char* table : {"solves", "stats_cache", "ta_sessions", "ta_logs"})
        sql().exec(std::string("DROP TABLE ") + table);
    struct Case {
        const char* name;
        std::function<void(DatabaseManager&)> op;
    };
    const std::vector<Case> cases = {
        {"add_solve", [this](DatabaseManager& d) { d.add_solve(solve(1)); }},
        {"update_penalty", [](DatabaseManager& d) { d.update_penalty(1, Penalty::DNF); }},
        {"rename_session_solves", [](DatabaseManager& d) { d.solves().rename_session_solves("A", "B"); }},
        {"get_all_solves", [](DatabaseManager& d) { d.get_all_solves(); }},
        {"get_basic_stats_sql", [](DatabaseManager& d) { d.get_basic_stats_sql(); }},
        {"get_max_solve_id", [](DatabaseManager& d) { d.get_max_solve_id(); }},
        {"get_cached_stat", [](DatabaseManager& d) { d.get_cached_stat("", 0, "best_ao5"); }},
        {"save_cached_stat", [](DatabaseManager& d) { d.save_cached_stat("", 0, "best_ao5", 1, 1); }},
        {"invalidate_cache", [](DatabaseManager& d) { d.invalidate_cache(); }},
        {"export_to_csv", [this](DatabaseManager& d) { d.export_to_csv(dir.file("out.csv")); }},
        {"get_ta_sessions_all", [](DatabaseManager& d) { d.get_ta_sessions_all(); }},
        {"save_time_attack", [](DatabaseManager& d) { d.save_time_attack(1, 1.0, 1, "R", 0, {}, {}); }},
        {"get_ta_logs_in_session_extended", [](DatabaseManager& d) { d.get_ta_logs_in_session_extended(1); }},
        {"check_duplicate_ta_log", [](DatabaseManager& d) { d.check_duplicate_ta_log("R", 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printed_by([&] { EXPECT_THROW(c.op(db), DbError); }), "");
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("out.csv")));
}

TEST_F(StoreContract, stamped_times_come_from_the_handles_clock) {
    clock.set_wall(1'600'000'000.5);
    struct Case {
        const char* name;
        std::function<void(DatabaseManager&)> op;
        const char* stamp;  // query of the stamped value
    };
    const std::vector<Case> cases = {
        {"cache_row", [](DatabaseManager& d) { d.save_cached_stat("Main", 3, "best_ao5", 9000, 4); },
         "SELECT updated_at FROM stats_cache"},
        {"graphic_solve", [](DatabaseManager& d) { d.add_graphic_solve(12000); }, "SELECT timestamp FROM graphic_solves"},
        {"battle_without_date",
         [](DatabaseManager& d) { d.save_battle_replay(StoredBattleReplay{0.0, "Room", "R", 3, 2, gzip_compress("{}")}); },
         "SELECT battle_date FROM online_battle_replays"},
        {"csv_row_without_date",
         [this](DatabaseManager& d) {
             dir.write_file("in.csv", "Time\n12.34\n");
             ASSERT_EQ(d.import_from_csv(dir.file("in.csv"), "Imported"), 1);
         },
         "SELECT timestamp FROM solves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.op(db);
        EXPECT_EQ(sql().execAndGet(c.stamp).getDouble(), 1'600'000'000.5);
    }
}

}  // namespace
}  // namespace korvane
