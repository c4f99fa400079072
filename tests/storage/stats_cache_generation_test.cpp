// The statistics thread's side of the timer store: compact reads that stop on
// request, and the generation that keeps a run from caching a stale best average.
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "storage/stats_cache_guard.h"
#include "support/temp_dir.h"
#include "storage/solve_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace korvane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class StatsCacheGeneration : public testing::Test {
protected:
    std::int64_t add(std::int64_t time_ms, Penalty penalty = Penalty::NONE, const std::string& session = "Main",
                     CubeSizeCode size = 3, double timestamp = 1000.0) {
        SolveData s;
        s.timestamp = timestamp;
        s.time_ms = time_ms;
        s.penalty = penalty;
        s.session_name = session;
        s.cube_size = size;
        return db.add_solve(s);
    }
    std::vector<std::string> cache_rows() {
        return test::rows(*test::gui_connection(db),
                          "SELECT session_name, cube_size, stat_key, stat_value, last_solve_id FROM stats_cache "
                          "ORDER BY session_name, cube_size, stat_key");
    }

    test::TempDataDir dir;
    DatabaseManager db{QString(), "timer"};
};

TEST_F(StatsCacheGeneration, time_rows_carry_id_raw_time_and_penalty_in_id_order) {
    add(1000, Penalty::NONE, "Main", 3, 100);
    add(2000, Penalty::PLUS_2, "Main", 3, 200);
    add(3000, Penalty::NONE, "Other", 3, 300);
    add(4000, Penalty::DNF, "Main", 3, 400);
    add(5000, Penalty::NONE, "Main", 4, 500);

    EXPECT_EQ(db.solves().get_solve_times("Main", 3),
              (std::vector<SolveGraphRow>{{1, 1000, 0}, {2, 2000, 1}, {4, 4000, 2}}));
    EXPECT_EQ(db.solves().get_solve_times("", 3, 150, 350), (std::vector<SolveGraphRow>{{2, 2000, 1}, {3, 3000, 0}}));
    EXPECT_EQ(db.solves().get_recent_solve_times(2, "Main", 3), (std::vector<SolveGraphRow>{{2, 2000, 1}, {4, 4000, 2}}));
    EXPECT_EQ(db.solves().get_recent_solve_times(10, "", 0).size(), 5u);
    EXPECT_THAT(db.solves().get_recent_solve_times(0, "", 0), IsEmpty());

    std::vector<std::int64_t> ids;
    for (const SolveData& s : db.solves().get_solves_by_ids({5, 2, 99, 2})) ids.push_back(*s.id);
    EXPECT_THAT(ids, ElementsAre(2, 5));
    EXPECT_THAT(db.solves().get_solves_by_ids({}), IsEmpty());
}

TEST_F(StatsCacheGeneration, period_reads_hold_exactly_the_solves_inside_it) {
    // Ids and times out of step (an import of older solves): solve 2 lies
    // between 1 and 3 by id but before the period.
    add(1000, Penalty::NONE, "Main", 3, 500);
    add(2000, Penalty::NONE, "Main", 3, 100);
    add(3000, Penalty::PLUS_2, "Main", 3, 300);
    add(4000, Penalty::NONE, "Main", 3, 900);

    EXPECT_EQ(db.solves().get_solve_times("Main", 3, 200, 600), (std::vector<SolveGraphRow>{{1, 1000, 0}, {3, 3000, 1}}));
    EXPECT_EQ(db.solves().get_solve_times("", 0, 200), (std::vector<SolveGraphRow>{{1, 1000, 0}, {3, 3000, 1}, {4, 4000, 0}}));
    EXPECT_EQ(db.solves().get_solve_times("", 0, 0, 300), (std::vector<SolveGraphRow>{{2, 2000, 0}, {3, 3000, 1}}));
    EXPECT_THAT(db.solves().get_solve_times("", 0, 1000, 2000), IsEmpty());
    std::vector<std::int64_t> newest;
    for (const SolveData& s : db.get_recent_solves_for_time_range(1, "Main", 3, 200, 600)) newest.push_back(*s.id);
    EXPECT_THAT(newest, ElementsAre(3));
    newest.clear();
    for (const SolveData& s : db.get_recent_solves_for_time_range(2, "", 0, 0, 300)) newest.push_back(*s.id);
    EXPECT_THAT(newest, ElementsAre(2, 3));
    const BasicStats everywhere = db.get_basic_stats_sql("", 0, 200, 600);
    EXPECT_EQ(everywhere.total, 2);
    EXPECT_EQ(everywhere.max_id, 3);
    EXPECT_EQ(db.get_basic_stats_sql("", 0, 1000, 2000).total, 0);
    const BasicStats stats = db.get_basic_stats_sql("Main", 3, 200, 600);
    EXPECT_EQ(stats.total, 2);
    EXPECT_EQ(stats.best, 1000);
    EXPECT_EQ(stats.worst, 5000);
    EXPECT_EQ(stats.max_id, 3);
    EXPECT_EQ(db.get_basic_stats_sql("Main", 3, 1000, 2000).total, 0);
}

TEST_F(StatsCacheGeneration, aggregates_name_the_earliest_best_and_worst_solve) {
    add(9000, Penalty::NONE, "Main", 3, 100);
    add(7000, Penalty::PLUS_2, "Main", 3, 200);  // 9000 as well
    add(5000, Penalty::DNF, "Main", 3, 300);
    add(12000, Penalty::NONE, "Main", 3, 400);
    add(12000, Penalty::NONE, "Main", 3, 500);
    add(8000, Penalty::NONE, "Other", 3, 600);
    const BasicStats all = db.get_basic_stats_sql("Main", 3);
    EXPECT_EQ(all.best, 9000);
    EXPECT_EQ(all.best_id, 1);
    EXPECT_EQ(all.worst_id, 4);
    // Inside a period only its own solves count.
    const BasicStats later = db.get_basic_stats_sql("Main", 3, 150, 450);
    EXPECT_EQ(later.best_id, 2);
    EXPECT_EQ(later.worst_id, 4);
    EXPECT_EQ(db.get_basic_stats_sql("Main", 3, 290, 310).best_id, std::nullopt);  // only the DNF
    EXPECT_EQ(db.get_basic_stats_sql("", 0).best_id, 6);
}

TEST_F(StatsCacheGeneration, long_reads_stop_when_their_abort_check_says_so) {
    std::vector<BulkSolveRow> rows(10000);
    ASSERT_EQ(db.bulk_insert_solves(rows), 10000);
    int polls = 0;
    const ReadAbortCheck stop_at_second = [&] { return ++polls >= 2; };
    EXPECT_THROW(db.solves().get_solve_times("", 0, 0, NO_END_TIME, stop_at_second), ReadAborted);
    polls = 0;
    EXPECT_THROW(db.solves().get_recent_solve_times(10000, "", 0, stop_at_second), ReadAborted);
    polls = 0;
    EXPECT_THROW(db.get_basic_stats_sql("", 0, 0, NO_END_TIME, stop_at_second), ReadAborted);
    // An abort is a DbError too, for callers that handle only those.
    polls = 0;
    EXPECT_THROW(db.solves().get_solve_times("", 0, 0, NO_END_TIME, stop_at_second), DbError);

    const ReadAbortCheck never = [] { return false; };
    EXPECT_EQ(db.solves().get_solve_times("", 0, 0, NO_END_TIME, never).size(), 10000u);
    EXPECT_EQ(db.get_basic_stats_sql("", 0, 0, NO_END_TIME, never).total, 10000);
}

TEST_F(StatsCacheGeneration, every_edit_that_can_leave_a_row_stale_moves_it_on) {
    struct Case {
        const char* name;
        std::function<void(DatabaseManager&, std::int64_t)> edit;
    };
    const std::vector<Case> cases = {
        {"update_penalty", [](DatabaseManager& d, std::int64_t id) { d.update_penalty(id, Penalty::DNF); }},
        {"delete_solve", [](DatabaseManager& d, std::int64_t id) { EXPECT_TRUE(d.delete_solve(id)); }},
        {"bulk_delete", [](DatabaseManager& d, std::int64_t id) { EXPECT_TRUE(d.bulk_delete_solves({id})); }},
        {"update_solve_time", [](DatabaseManager& d, std::int64_t id) { d.solves().update_time(id, 1500); }},
        {"bulk_update_penalty", [](DatabaseManager& d, std::int64_t id) { d.solves().bulk_update_penalty({id}, Penalty::DNF); }},
        {"bulk_update_session", [](DatabaseManager& d, std::int64_t id) { d.solves().bulk_update_session({id}, "Moved"); }},
        {"rename", [](DatabaseManager& d, std::int64_t) { d.solves().rename_session_solves("Main", "Renamed"); }},
        {"merge", [](DatabaseManager& d, std::int64_t) { d.solves().rename_session_solves("Main", "Other"); }},
        {"delete_session", [](DatabaseManager& d, std::int64_t) { EXPECT_TRUE(d.delete_session_solves_and_reindex("Main")); }},
        {"delete_all", [](DatabaseManager& d, std::int64_t) { EXPECT_TRUE(d.delete_all_solves()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.delete_all_solves();
        const std::int64_t older = add(1000);
        add(2000, Penalty::NONE, "Other");
        const std::int64_t last = add(3000);

        // A run reads the generation before its solves; an edit follows.
        const std::uint64_t seen = db.solves().stats_cache_generation();
        c.edit(db, older);
        EXPECT_NE(db.solves().stats_cache_generation(), seen);
        EXPECT_FALSE(db.solves().save_cached_stat_if_unchanged(seen, "Main", 3, "best_mo3", 2000, last, older));
        EXPECT_THAT(cache_rows(), IsEmpty());

        // A run that began after the edit writes its rows.
        EXPECT_TRUE(db.solves().save_cached_stat_if_unchanged(db.solves().stats_cache_generation(), "Main", 3, "best_mo3", 2000, last));
        EXPECT_THAT(cache_rows(), ElementsAre("Main|3|best_mo3|2000|" + std::to_string(last)));
        db.clear_stats_cache();
    }
}

TEST_F(StatsCacheGeneration, inserts_and_reads_leave_it_alone) {
    const std::uint64_t seen = db.solves().stats_cache_generation();
    add(1000);
    db.bulk_insert_solves(std::vector<BulkSolveRow>(3));
    db.get_basic_stats_sql();
    db.save_cached_stat("Main", 3, "best_ao5", 1, 1);
    db.clear_stats_cache();
    EXPECT_EQ(db.solves().stats_cache_generation(), seen);
    // A failed edit still moves it on: nothing says what the run read.
    test::make_fail(*test::gui_connection(db), "solves", "UPDATE");
    EXPECT_THROW(db.update_penalty(1, Penalty::DNF), DbError);
    EXPECT_NE(db.solves().stats_cache_generation(), seen);
}

TEST_F(StatsCacheGeneration, handles_on_one_file_share_it) {
    DatabaseManager all(db.DB_FILENAME(), "all");
    DatabaseManager elsewhere(dir.file(QStringLiteral("other.db")), "timer");
    add(1000);
    const std::uint64_t seen = db.solves().stats_cache_generation();
    const std::uint64_t elsewhere_seen = elsewhere.solves().stats_cache_generation();
    EXPECT_TRUE(all.delete_solve(1));
    EXPECT_NE(db.solves().stats_cache_generation(), seen);
    EXPECT_FALSE(db.solves().save_cached_stat_if_unchanged(seen, "Main", 3, "best_mo3", 1, 1));
    EXPECT_EQ(elsewhere.solves().stats_cache_generation(), elsewhere_seen);
}

TEST(StatsCacheGuard, a_write_begun_during_an_edit_is_refused) {
    StatsCacheGuard guard;
    const std::uint64_t seen = guard.generation();
    bool wrote = true;
    std::thread worker;
    {
        StatsCacheGuard::EditScope edit(guard);
        // The run's write cannot slip in between the edit's commit and the
        // counter moving on: it waits for the whole scope.
        worker = std::thread([&] { wrote = guard.write_if_unchanged(seen, [] {}); });
    }
    worker.join();
    EXPECT_FALSE(wrote);
    EXPECT_TRUE(guard.write_if_unchanged(guard.generation(), [] {}));
}

}  // namespace
}  // namespace korvane
