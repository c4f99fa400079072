#include "storage/solve_bulk_run.h"

#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

using test::printed_by;

class SolveBulkRunTest : public testing::Test {
protected:
    // n rows of the session, timestamps from `first` on.
    static std::vector<BulkSolveRow> batch(int n, double first, const std::string& session = "Main") {
        std::vector<BulkSolveRow> rows;
        for (int i = 0; i < n; ++i) rows.push_back({first + i, 1000 + i, 0, "R U", session, 3});
        return rows;
    }
    // What a second connection, i.e. another process after a crash, finds committed.
    std::int64_t committed_in_file() {
        SQLite::Database other = test::open_raw(db.DB_FILENAME());
        return other.execAndGet("SELECT count(*) FROM solves").getInt64();
    }
    // Name and CREATE statement of each index of the table, as a connection
    // finds them: `other` reads the committed file (what a crash leaves).
    std::vector<std::string> indexes(bool other = false) {
        const std::string sql =
            "SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'solves' ORDER BY name";
        if (!other) return test::rows(test::thread_connection(db), sql);
        SQLite::Database raw = test::open_raw(db.DB_FILENAME());
        return test::rows(raw, sql);
    }
    std::string integrity() {
        return test::rows(test::thread_connection(db), "PRAGMA integrity_check").at(0);
    }
    std::vector<std::string> sessions_by_id() {
        return test::rows(test::thread_connection(db),
                          "SELECT session_name || ':' || count(*) FROM solves GROUP BY session_name ORDER BY min(id)");
    }

    test::TempDataDir dir;
    DatabaseManager db{QString(), "timer"};
    const std::vector<std::string> indexes_at_start = indexes();
};

TEST_F(SolveBulkRunTest, the_table_starts_with_its_secondary_indexes) {
    // The cases below compare against this list: it must hold them all.
    std::vector<std::string> names;
    for (const std::string& d : indexes_at_start) names.push_back(d.substr(0, d.find(':')));
    EXPECT_EQ(names, (std::vector<std::string>{"idx_cube_size", "idx_cube_timestamp", "idx_session",
                                               "idx_session_cube", "idx_session_cube_timestamp", "idx_timestamp"}));
}

TEST_F(SolveBulkRunTest, batches_of_any_length_are_written_exactly_in_list_order) {
    // Rows go in statements of a hundred: batch lengths around that size
    // and a batch ending in a short statement, with and without the indexes
    // held back.
    for (const std::int64_t expected : {0, 1000}) {
        SCOPED_TRACE(expected);
        ASSERT_TRUE(db.delete_all_solves());
        std::vector<BulkSolveRow> sent;
        {
            auto run = db.begin_bulk_solve_run(expected);
            EXPECT_EQ(run->rebuilds_indexes(), expected > 0);
            for (const int n : {1, 99, 100, 101, 250, 7}) {
                std::vector<BulkSolveRow> rows;
                for (int i = 0; i < n; ++i) {
                    const int k = static_cast<int>(sent.size() + rows.size());
                    std::string scramble;
                    if (k % 5) scramble = std::string("R U ").append(std::to_string(k));
                    std::string session = std::string("S").append(std::to_string(k % 4));
                    rows.push_back({1.5 * k, 900 + 7 * k, k % 3, scramble, session, 2 + k % 6});
                }
                ASSERT_EQ(run->insert(rows), n);
                sent.insert(sent.end(), rows.begin(), rows.end());
            }
            ASSERT_TRUE(run->commit());
            EXPECT_EQ(run->committed_rows(), static_cast<std::int64_t>(sent.size()));
        }
        const std::vector<SolveData> stored = db.get_all_solves();
        ASSERT_EQ(stored.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(stored[i].id, std::optional<std::int64_t>(static_cast<std::int64_t>(i + 1)));
            EXPECT_EQ(stored[i].timestamp, sent[i].timestamp);
            EXPECT_EQ(stored[i].time_ms, sent[i].time_ms);
            EXPECT_EQ(static_cast<int>(stored[i].penalty), sent[i].penalty);
            EXPECT_EQ(stored[i].scramble, sent[i].scramble);
            EXPECT_EQ(stored[i].session_name, sent[i].session_name);
            EXPECT_EQ(stored[i].cube_size, sent[i].cube_size);
        }
        EXPECT_EQ(indexes(), indexes_at_start);
        EXPECT_EQ(integrity(), "ok");
    }
}

TEST_F(SolveBulkRunTest, indexes_are_held_back_only_for_a_run_at_least_as_big_as_the_table) {
    ASSERT_EQ(db.bulk_insert_solves(batch(500, 0)), 500);
    EXPECT_FALSE(db.begin_bulk_solve_run(0)->rebuilds_indexes());
    EXPECT_FALSE(db.begin_bulk_solve_run(499)->rebuilds_indexes());
    EXPECT_TRUE(db.begin_bulk_solve_run(500)->rebuilds_indexes());
}

TEST_F(SolveBulkRunTest, held_back_indexes_stay_in_the_committed_file_and_are_rebuilt_at_the_commit) {
    ASSERT_EQ(db.bulk_insert_solves(batch(40, 0, "Old")), 40);
    auto run = db.begin_bulk_solve_run(300);
    ASSERT_TRUE(run->rebuilds_indexes());
    ASSERT_EQ(run->insert(batch(150, 40, "A")), 150);
    ASSERT_EQ(run->insert(batch(150, 190, "B")), 150);
    // Inside the open transaction they are gone; the file as a crash would
    // leave it still has them, with the earlier rows only.
    EXPECT_TRUE(indexes().empty());
    EXPECT_EQ(indexes(true), indexes_at_start);
    EXPECT_EQ(committed_in_file(), 40);
    // One can be built ahead of the commit, which builds the rest.
    const int to_build = static_cast<int>(indexes_at_start.size());
    EXPECT_EQ(run->indexes_to_build(), to_build);
    ASSERT_TRUE(run->build_next_index());
    EXPECT_EQ(run->indexes_to_build(), to_build - 1);
    EXPECT_EQ(indexes().size(), 1u);
    ASSERT_TRUE(run->commit());
    EXPECT_EQ(run->indexes_to_build(), 0);
    EXPECT_EQ(indexes(), indexes_at_start);
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(sessions_by_id(), (std::vector<std::string>{"Old:40", "A:150", "B:150"}));
    // The session index answers for the new rows.
    EXPECT_EQ(test::rows(test::thread_connection(db),
                         "SELECT count(*) FROM solves INDEXED BY idx_session WHERE session_name = 'B'"),
              std::vector<std::string>{"150"});
    // A later batch of the same run holds them back again until its commit.
    ASSERT_EQ(run->insert(batch(10, 340, "C")), 10);
    EXPECT_EQ(indexes(true), indexes_at_start);
    ASSERT_TRUE(run->commit());
    EXPECT_EQ(indexes(), indexes_at_start);
    EXPECT_EQ(committed_in_file(), 350);
}

TEST_F(SolveBulkRunTest, a_failing_run_never_leaves_the_table_without_its_indexes) {
    SQLite::Database& c = test::thread_connection(db);
    {
        // The transaction ends in the middle of a batch: the rollback brings
        // the indexes back, the next batch holds them back again.
        c.exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON solves WHEN NEW.session_name = 'Bad' "
               "BEGIN SELECT RAISE(ROLLBACK, 'gone'); END");
        auto run = db.begin_bulk_solve_run(1000);
        ASSERT_EQ(run->insert(batch(100, 0, "A")), 100);
        (void)printed_by([&] { EXPECT_EQ(run->insert(batch(150, 100, "Bad")), 0); });
        EXPECT_EQ(indexes(), indexes_at_start);
        ASSERT_EQ(run->insert(batch(120, 300, "C")), 120);
        EXPECT_TRUE(indexes().empty());
        ASSERT_TRUE(run->commit());
        EXPECT_EQ(indexes(), indexes_at_start);
        EXPECT_EQ(sessions_by_id(), (std::vector<std::string>{"C:120"}));
        c.exec("DROP TRIGGER refuse_bad");
    }
    {
        // Every batch refused, then the run closes: nothing pending to commit,
        // and the transaction that held the indexes back is undone.
        test::make_fail(c, "solves", "INSERT");
        {
            auto run = db.begin_bulk_solve_run(1000);
            (void)printed_by([&] { EXPECT_EQ(run->insert(batch(100, 500)), 0); });
            EXPECT_TRUE(indexes().empty());
        }
        EXPECT_EQ(indexes(), indexes_at_start);
        c.exec("DROP TRIGGER fail_solves_INSERT");
    }
    {
        // The rebuild itself fails (the file may not grow): the commit rolls
        // everything back, the indexes with it, and says so.
        auto run = db.begin_bulk_solve_run(1000);
        // More rows than the pages the dropped indexes gave back can index.
        ASSERT_EQ(run->insert(batch(3000, 600, "D")), 3000);
        const std::int64_t max_pages = c.execAndGet("PRAGMA max_page_count").getInt64();
        c.exec("PRAGMA max_page_count=" + std::to_string(c.execAndGet("PRAGMA page_count").getInt64()));
        const std::string printed = printed_by([&] { EXPECT_FALSE(run->commit()); });
        c.exec("PRAGMA max_page_count=" + std::to_string(max_pages));
        EXPECT_NE(printed.find("Bulk Insert Error: "), std::string::npos) << printed;
        EXPECT_EQ(run->pending_rows(), 0);
        EXPECT_EQ(run->committed_rows(), 0);
        EXPECT_EQ(indexes(), indexes_at_start);
        EXPECT_EQ(sessions_by_id(), (std::vector<std::string>{"C:120"}));
    }
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(db.bulk_insert_solves(batch(5, 1000)), 5);
}

TEST_F(SolveBulkRunTest, batches_stay_pending_until_the_commit_and_ids_follow_the_list) {
    auto run = db.begin_bulk_solve_run();
    EXPECT_EQ(run->insert(batch(300, 0, "A")), 300);
    EXPECT_EQ(run->insert(batch(200, 300, "B")), 200);
    EXPECT_EQ(run->pending_rows(), 500);
    EXPECT_EQ(run->pending_batches(), 2);
    EXPECT_EQ(committed_in_file(), 0);
    ASSERT_TRUE(run->commit());
    EXPECT_EQ(run->committed_rows(), 500);
    EXPECT_EQ(run->committed_batches(), 2);
    EXPECT_EQ(run->pending_rows(), 0);
    EXPECT_EQ(committed_in_file(), 500);
    EXPECT_EQ(test::rows(test::thread_connection(db), "SELECT min(id) || '-' || max(id) FROM solves WHERE session_name = 'B'"),
              std::vector<std::string>{"301-500"});
    EXPECT_TRUE(run->commit());  // nothing pending: nothing to do
    EXPECT_EQ(run->insert({}), 0);
    EXPECT_EQ(run->pending_batches(), 0);
}

TEST_F(SolveBulkRunTest, a_refused_batch_is_undone_alone_and_the_run_goes_on) {
    // The refused batch fails at its 51st row: its first fifty rows go too.
    test::thread_connection(db).exec(
        "CREATE TRIGGER refuse_bad BEFORE INSERT ON solves WHEN NEW.session_name = 'Bad' AND NEW.time_ms >= 1050 "
        "BEGIN SELECT RAISE(ABORT, 'boom'); END");
    auto run = db.begin_bulk_solve_run();
    ASSERT_EQ(run->insert(batch(100, 0, "A")), 100);
    std::string printed = printed_by([&] { EXPECT_EQ(run->insert(batch(100, 100, "Bad")), 0); });
    EXPECT_NE(printed.find("Bulk Insert Error: boom"), std::string::npos) << printed;
    EXPECT_EQ(run->pending_rows(), 100);
    EXPECT_EQ(run->pending_batches(), 1);
    ASSERT_EQ(run->insert(batch(100, 200, "C")), 100);
    ASSERT_TRUE(run->commit());
    EXPECT_EQ(run->committed_rows(), 200);
    EXPECT_EQ(sessions_by_id(), (std::vector<std::string>{"A:100", "C:100"}));
    EXPECT_EQ(committed_in_file(), 200);
}

TEST_F(SolveBulkRunTest, a_failure_that_ends_the_transaction_keeps_what_was_committed_before_it) {
    test::thread_connection(db).exec(
        "CREATE TRIGGER refuse_bad BEFORE INSERT ON solves WHEN NEW.session_name = 'Bad' "
        "BEGIN SELECT RAISE(ROLLBACK, 'gone'); END");
    auto run = db.begin_bulk_solve_run();
    ASSERT_EQ(run->insert(batch(100, 0, "A")), 100);
    ASSERT_TRUE(run->commit());
    ASSERT_EQ(run->insert(batch(100, 100, "B")), 100);
    // The rollback takes the pending batch B with it, never the committed A.
    const std::string printed = printed_by([&] { EXPECT_EQ(run->insert(batch(10, 200, "Bad")), 0); });
    EXPECT_NE(printed.find("Bulk Insert Error: gone"), std::string::npos) << printed;
    EXPECT_EQ(run->pending_rows(), 0);
    EXPECT_EQ(run->pending_batches(), 0);
    EXPECT_EQ(run->committed_rows(), 100);
    // The next batch opens a fresh transaction.
    ASSERT_EQ(run->insert(batch(50, 300, "C")), 50);
    ASSERT_TRUE(run->commit());
    EXPECT_EQ(run->committed_rows(), 150);
    EXPECT_EQ(run->committed_batches(), 2);
    EXPECT_EQ(sessions_by_id(), (std::vector<std::string>{"A:100", "C:50"}));
}

TEST_F(SolveBulkRunTest, closing_a_run_commits_the_rest_and_gives_the_connection_back_as_it_was) {
    SQLite::Database& c = test::thread_connection(db);
    const int autocheckpoint = c.execAndGet("PRAGMA wal_autocheckpoint").getInt();
    const int cache = c.execAndGet("PRAGMA cache_size").getInt();
    {
        auto run = db.begin_bulk_solve_run();
        EXPECT_EQ(c.execAndGet("PRAGMA wal_autocheckpoint").getInt(), 0);
        ASSERT_EQ(run->insert(batch(70, 0)), 70);
    }
    EXPECT_EQ(committed_in_file(), 70);
    EXPECT_EQ(c.execAndGet("PRAGMA wal_autocheckpoint").getInt(), autocheckpoint);
    EXPECT_EQ(c.execAndGet("PRAGMA cache_size").getInt(), cache);
    // The connection is out of the run's transaction: an ordinary write works.
    EXPECT_EQ(db.bulk_insert_solves(batch(5, 100)), 5);
    EXPECT_EQ(db.get_solve_count(), 75);
}

}  // namespace
}  // namespace korvane
