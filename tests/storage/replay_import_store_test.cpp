// Storing one replay import: its sessions found or created by path, duplicates
// skipped, and the whole import in one transaction.
#include "storage/database_manager.h"

#include "core/db_error.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "storage/time_attack_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::ElementsAre;

TimeAttackImportRow row(std::vector<std::string> path, std::string scramble, std::int64_t ms) {
    TimeAttackImportRow r;
    r.session_names = std::move(path);
    r.session_id = 1;
    r.date = 1773174600.0;
    r.time_ms = ms;
    r.scramble = std::move(scramble);
    r.moves = {{"y", -1}, {"R", 0}, {"U", ms}};
    r.splits = {{"cross", ms / 2}};
    r.cuber_name = "Cuber - x";
    return r;
}

class ReplayImportStore : public testing::Test {
protected:
    ReplayImportStore() {
        db.create_ta_session("Current");          // 1
        db.create_ta_session("Club");             // 2, already there
        db.save_time_attack(1, 1.0, 5000, "F", 0, {}, {}, 3);  // log 1
    }
    SQLite::Database& sql() { return *test::gui_connection(db); }
    std::vector<std::string> rows(const std::string& query) { return test::rows(sql(), query); }
    std::vector<std::string> sessions() { return rows("SELECT id, name, parent_id FROM ta_sessions ORDER BY id"); }
    std::vector<std::string> logs() {
        return rows("SELECT id, session_id, time_ms, scramble, cuber_name, source FROM ta_logs ORDER BY id");
    }

    test::TempDataDir dir;
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
};

TEST_F(ReplayImportStore, paths_reuse_and_create_sessions_and_duplicates_are_skipped) {
    std::vector<TimeAttackImportRow> rows_in = {
        row({"Club", "2024"}, "R U", 9590),  // Club exists, 2024 is created under it
        row({"Club", "2024"}, "R", 7000),    // the same folders again: not created twice
        row({}, "U", 1234),                  // straight into session 1
        row({"Solo"}, "F", 5000),            // a duplicate of log 1: skipped, Solo still created
        row({"Club"}, "R U", 9590),          // a duplicate of the first row of this import
        row({"2024"}, "D", 1000),            // a root named like a sub-session: a new root
    };
    const auto ids = db.time_attack().import_ta_logs(rows_in);
    EXPECT_THAT(ids, ElementsAre(2, 3, 4, std::nullopt, std::nullopt, 5));
    EXPECT_THAT(sessions(), ElementsAre("1|Current|NULL", "2|Club|NULL", "3|2024|2", "4|Solo|NULL", "5|2024|NULL"));
    EXPECT_THAT(logs(), ElementsAre("1|1|5000|F|[1970-01-01 00:00]|manual", "2|3|9590|R U|Cuber - x|imported",
                                    "3|3|7000|R|Cuber - x|imported", "4|1|1234|U|Cuber - x|imported",
                                    "5|5|1000|D|Cuber - x|imported"));
    const auto details = db.get_ta_log_details_extended(2);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->moves, (std::vector<ReplayMove>{{"y", -1}, {"R", 0}, {"U", 9590}}));
    EXPECT_EQ(details->splits, (std::vector<StageSplit>{{"cross", 4795}}));
    EXPECT_EQ(details->notation_mode, std::nullopt);

    // The same import again stores nothing and creates no session.
    EXPECT_THAT(db.time_attack().import_ta_logs(rows_in), ElementsAre(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt));
    EXPECT_EQ(sessions().size(), 5u);
    EXPECT_EQ(logs().size(), 5u);
}

TEST_F(ReplayImportStore, a_failure_in_the_middle_stores_nothing_of_the_import) {
    const auto sessions_before = sessions();
    const auto logs_before = logs();
    // The third row's log cannot be written; the first two and their new sessions go too.
    sql().exec("CREATE TRIGGER no_boom BEFORE INSERT ON ta_logs WHEN NEW.scramble = 'boom' "
               "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(db.time_attack().import_ta_logs({row({"New", "Sub"}, "R", 1000), row({}, "U", 2000), row({"Other"}, "boom", 3000)}),
                 DbError);
    EXPECT_EQ(sessions(), sessions_before);
    EXPECT_EQ(logs(), logs_before);
    EXPECT_THAT(rows("SELECT COUNT(*) FROM ta_replay_data"), ElementsAre("0"));

    // A move time the stored form cannot hold fails before anything is written.
    TimeAttackImportRow too_long = row({"New"}, "R", 1000);
    too_long.moves.push_back({"U", std::int64_t{1} << 40});
    EXPECT_THROW(db.time_attack().import_ta_logs({row({"Fine"}, "B", 10), too_long}), DbError);
    EXPECT_EQ(sessions(), sessions_before);

    // The handle is usable afterwards: the next import commits.
    sql().exec("DROP TRIGGER no_boom");
    EXPECT_THAT(db.time_attack().import_ta_logs({row({"New"}, "boom", 3000)}), ElementsAre(2));
}

}  // namespace
}  // namespace korvane
