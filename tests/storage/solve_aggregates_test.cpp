// The aggregates of a whole filter are kept between reads and brought up to
// date from the solves stored since; after every kind of change of the stored
// solves they must equal a fresh read. The fresh read is the same filter with
// a period that holds every solve: a period's aggregates are never kept.
#include "storage/database_manager.h"
#include "storage/solve_bulk_run.h"

#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "storage/solve_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace korvane {
namespace {

struct Filter {
    const char* session;
    CubeSizeCode size;
};
// As many filters as the handle keeps sets for, so that every read after the
// first brings a kept set up to date.
constexpr Filter FILTERS[] = {{"", 0}, {"Main", 3}};

class SolveAggregatesTest : public testing::Test {
protected:
    std::int64_t add(std::int64_t time_ms, Penalty penalty = Penalty::NONE, const std::string& session = "Main",
                     CubeSizeCode size = 3) {
        SolveData s;
        s.timestamp = 1000.0 + static_cast<double>(++_added);
        s.time_ms = time_ms;
        s.penalty = penalty;
        s.session_name = session;
        s.cube_size = size;
        return db.add_solve(s);
    }

    void expect_fresh(const char* step) {
        for (const Filter& f : FILTERS) {
            SCOPED_TRACE(std::string(step) + " / session '" + f.session + "' size " + std::to_string(f.size));
            const BasicStats kept = db.get_basic_stats_sql(f.session, f.size);
            const BasicStats fresh = db.get_basic_stats_sql(f.session, f.size, 1e-9, INFINITY);
            EXPECT_EQ(kept.total, fresh.total);
            EXPECT_EQ(kept.best, fresh.best);
            EXPECT_EQ(kept.best_id, fresh.best_id);
            EXPECT_EQ(kept.worst, fresh.worst);
            EXPECT_EQ(kept.worst_id, fresh.worst_id);
            EXPECT_EQ(kept.median, fresh.median);
            EXPECT_EQ(kept.dnf_count, fresh.dnf_count);
            EXPECT_EQ(kept.max_id, fresh.max_id);
            ASSERT_EQ(kept.mean.has_value(), fresh.mean.has_value());
            if (kept.mean) {
                EXPECT_DOUBLE_EQ(*kept.mean, *fresh.mean);
            }
            ASSERT_EQ(kept.stddev.has_value(), fresh.stddev.has_value());
            if (kept.stddev) {
                EXPECT_DOUBLE_EQ(*kept.stddev, *fresh.stddev);
            }
        }
    }

    test::TempDataDir dir;
    DatabaseManager db{dir.file("timer.db"), "timer"};
    int _added = 0;
};

TEST_F(SolveAggregatesTest, kept_aggregates_follow_every_change_of_the_solves) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 30; ++i)
        ids.push_back(add(10000 + (i * 733) % 4000, i % 9 == 0 ? Penalty::PLUS_2 : Penalty::NONE,
                          i % 4 ? "Main" : "Other", i % 5 ? 3 : 2));
    expect_fresh("first read");

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"nothing changed", [] {}},
        {"a new best", [&] { ids.push_back(add(5000)); }},
        {"a new solve equal to the best (the older id stays)", [&] { ids.push_back(add(5000)); }},
        {"a new DNF", [&] { ids.push_back(add(7000, Penalty::DNF)); }},
        {"a new worst in another session and size", [&] { ids.push_back(add(90000, Penalty::NONE, "Other", 2)); }},
        {"a bulk insert",
         [&] {
             std::vector<BulkSolveRow> rows;
             for (int i = 0; i < 25; ++i)
                 rows.push_back({2000.0 + i, 8000 + i * 111, i % 6 == 0 ? 2 : 0, "R", i % 2 ? "Main" : "Other", 3});
             ASSERT_EQ(db.bulk_insert_solves(rows), 25);
         }},
        {"a penalty on an old solve", [&] { db.update_penalty(ids[3], Penalty::DNF); }},
        {"a changed time of an old solve", [&] { db.solves().update_time(ids[5], 1234); }},
        {"the best deleted", [&] { ASSERT_TRUE(db.delete_solve(ids[30])); }},
        {"old solves deleted together", [&] { ASSERT_TRUE(db.bulk_delete_solves({ids[1], ids[2], ids[7]})); }},
        {"penalties of many", [&] { db.solves().bulk_update_penalty({ids[8], ids[9], ids[10]}, Penalty::PLUS_2); }},
        {"solves moved to another session", [&] { db.solves().bulk_update_session({ids[11], ids[12]}, "Other"); }},
        {"a session renamed", [&] { db.solves().rename_session_solves("Other", "Main"); }},
        {"a deletion through another handle on the file",
         [&] {
             DatabaseManager other(dir.file("timer.db"), "timer");
             ASSERT_TRUE(other.bulk_delete_solves({ids[13], ids[14]}));
         }},
        {"a session deleted", [&] { ASSERT_TRUE(db.delete_session_solves_and_reindex("Main")); }},
        {"everything deleted, then new solves with the old ids",
         [&] {
             ASSERT_TRUE(db.delete_all_solves());
             add(20000);
             add(11000, Penalty::DNF);
             add(15000, Penalty::NONE, "Main", 2);
         }},
    };
    for (const Step& s : steps) {
        s.change();
        expect_fresh(s.name);
    }
}

// A read cut short while it brings a kept set up to date leaves a set that
// the next read completes.
TEST_F(SolveAggregatesTest, an_aborted_read_leaves_nothing_half_counted) {
    for (int i = 0; i < 20; ++i) add(10000 + i);
    db.get_basic_stats_sql("Main", 3);
    std::vector<BulkSolveRow> rows;  // more than one poll of the abort check apart
    for (int i = 0; i < 9000; ++i) rows.push_back({3000.0 + i, 9000 + i % 500, i % 40 == 0 ? 2 : 0, "R", "Main", 3});
    ASSERT_EQ(db.bulk_insert_solves(rows), 9000);
    EXPECT_THROW(db.get_basic_stats_sql("Main", 3, 0, INFINITY, [] { return true; }), ReadAborted);
    expect_fresh("after the aborted read");
}

// A bulk run keeps a transaction open over its batches, and a read through
// its connection sees the rows not yet committed. When the run is rolled back
// those rows go, and their ids are given again to the next solves: a set kept
// from that read would count rows that never were.
TEST_F(SolveAggregatesTest, rows_of_a_transaction_later_rolled_back_are_never_kept) {
    for (int i = 0; i < 5; ++i) add(10000 + i);
    test::thread_connection(db).exec(
        "CREATE TRIGGER refuse_999 BEFORE INSERT ON solves WHEN NEW.timestamp = 999 "
        "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END");
    {
        auto run = db.begin_bulk_solve_run(0);
        std::vector<BulkSolveRow> batch;
        for (int i = 0; i < 10; ++i) batch.push_back({5000.0 + i, 3000, 0, "R", "Main", 3});
        ASSERT_EQ(run->insert(batch), 10);
        EXPECT_EQ(db.get_basic_stats_sql("Main", 3).total, 15);  // the pending rows are seen
        EXPECT_EQ(run->insert({{999.0, 4000, 0, "R", "Main", 3}}), 0);
        EXPECT_EQ(run->pending_rows(), 0);  // the whole transaction went
    }
    add(20000);  // takes the id of the first rolled-back row
    expect_fresh("after the rollback");
    EXPECT_EQ(db.get_basic_stats_sql("Main", 3).total, 6);
}

}  // namespace
}  // namespace korvane
