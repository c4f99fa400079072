// The statements behind the reads that touch only a slice of the timer file
// (a period, the newest solves, the largest id, a few ids, the cache rows, a
// page of the solve log) must reach their rows through an index and cost what
// they touch. Each operation runs against a file of 5,000 solves while the
// connection records every statement it runs, with its values bound and the
// virtual machine steps it took. The plan SQLite gives each statement must not
// walk the whole `solves` table or one of its indexes from end to end, and no
// statement may take as many steps as the file has solves: a period read that
// walks every solve of its size passes the plan check (its plan is a SEARCH on
// the size) but not the step count. Without ANALYZE statistics the plans do
// not depend on the data, so a small file shows the plans of a large one.
#include "storage/database_manager.h"

#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "storage/solve_log_store.h"
#include "storage/solve_store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Every statement the connection ran, with its values written in, and the
// virtual machine steps of that run.
class StatementRecorder {
public:
    struct Run {
        std::string sql;
        int steps = 0;
    };

    explicit StatementRecorder(SQLite::Database& db) : _db(db.getHandle()) {
        sqlite3_trace_v2(_db, SQLITE_TRACE_PROFILE, &StatementRecorder::on_trace, this);
    }
    ~StatementRecorder() { sqlite3_trace_v2(_db, 0, nullptr, nullptr); }
    StatementRecorder(const StatementRecorder&) = delete;
    StatementRecorder& operator=(const StatementRecorder&) = delete;

    const std::vector<Run>& runs() const { return _runs; }

private:
    // Called as each run of a statement ends; the step count restarts for the next run.
    static int on_trace(unsigned, void* self, void* p, void*) {
        auto* stmt = static_cast<sqlite3_stmt*>(p);
        char* sql = sqlite3_expanded_sql(stmt);
        const int steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
        if (sql) static_cast<StatementRecorder*>(self)->_runs.push_back({sql, steps});
        sqlite3_free(sql);
        return 0;
    }

    sqlite3* _db;
    std::vector<Run> _runs;
};

// The plan lines of a statement that read `solves` from one end to the other:
// "SCAN solves" with or without an index. A SEARCH line reads a range.
std::vector<std::string> whole_table_reads(SQLite::Database& db, const std::string& sql) {
    std::vector<std::string> out;
    SQLite::Statement plan(db, "EXPLAIN QUERY PLAN " + sql);
    while (plan.executeStep()) {
        const std::string detail = plan.getColumn(3).getString();
        if (detail.rfind("SCAN solves", 0) == 0) out.push_back(detail);
    }
    return out;
}

class SolveQueryPlanTest : public testing::Test {
protected:
    static constexpr int ROWS = 5000;

    void SetUp() override {
        std::vector<BulkSolveRow> rows;
        for (int i = 0; i < ROWS; ++i) {
            BulkSolveRow r;
            r.timestamp = 1000.0 + i * 60.0;
            r.time_ms = 9000 + (i * 37) % 5000;
            r.penalty = i % 17 == 0 ? 1 : (i % 23 == 0 ? 2 : 0);
            r.scramble = "R U F" + std::to_string(i % 7);
            r.session_name = i % 3 ? "Main" : "Other";
            r.cube_size = i % 5 ? 3 : 4;
            rows.push_back(r);
        }
        ASSERT_EQ(db.bulk_insert_solves(rows), ROWS);
        db.save_cached_stat("Main", 3, "best_ao5", 10000, db.get_max_solve_id("Main", 3));
    }

    test::TempDataDir dir;
    DatabaseManager db{dir.file("plans.db"), "timer"};
};

// An hour (60 solves) in the middle of the file.
constexpr double PERIOD_START = 1000.0 + 2500 * 60.0;
constexpr double PERIOD_END = PERIOD_START + 3600.0;

struct PlanCase {
    const char* name;
    std::function<void(DatabaseManager&)> run;
};

TEST_F(SolveQueryPlanTest, slice_reads_use_an_index_and_cost_what_they_touch) {
    // The log indexes are made before the recording: making one lists its
    // whole filter. What is recorded is what scrolling and finding cost.
    const SolveLogIndex cube3_by_number =
        db.solve_log().index({std::nullopt, 3, std::nullopt, std::nullopt}, {SolveColumn::NUMBER, true});
    const SolveLogIndex cube3_by_time =
        db.solve_log().index({std::nullopt, 3, std::nullopt, std::nullopt}, {SolveColumn::TIME, false});
    const SolveLogIndex all_by_time = db.solve_log().index({}, {SolveColumn::TIME, true});
    const SolveLogIndex all_by_scramble = db.solve_log().index({}, {SolveColumn::SCRAMBLE, false});
    const SolveLogFilter main3_period{std::string("Main"), 3, PERIOD_START, PERIOD_END};
    // The aggregates of a whole filter are read whole once; later reads catch up.
    // The handle keeps sets for two filters: the first two here are left with
    // their rows in the file only, as a new handle finds them.
    db.get_basic_stats_sql("", 0);
    db.get_basic_stats_sql("Main", 0);
    db.get_basic_stats_sql("", 3);
    db.get_basic_stats_sql("Main", 3);
    const std::int64_t middle = ROWS / 2;

    const std::vector<PlanCase> cases = {
        {"largest_id_of_a_size", [](DatabaseManager& d) { d.get_max_solve_id("", 3); }},
        {"largest_id_of_a_session_and_size", [](DatabaseManager& d) { d.get_max_solve_id("Main", 3); }},
        {"cache_row", [](DatabaseManager& d) { d.get_cached_stat("Main", 3, "best_ao5"); }},
        {"newest_of_a_size", [](DatabaseManager& d) { d.get_recent_solves_limited(50, "", 3); }},
        {"newest_of_a_session_and_size", [](DatabaseManager& d) { d.get_recent_solves_limited(50, "Main", 3); }},
        {"newest_of_a_session", [](DatabaseManager& d) { d.get_recent_solves_limited(50, "Other"); }},
        {"newest_times_of_a_session_and_size", [](DatabaseManager& d) { d.solves().get_recent_solve_times(50, "Main", 3); }},
        {"newest_times_after_an_id", [](DatabaseManager& d) {
             d.solves().get_recent_solve_times_after(10000, ROWS - 20, 50, "Main", 3);
         }},
        {"solves_by_ids", [](DatabaseManager& d) { d.solves().get_solves_by_ids({5, 17, 300}); }},
        {"solves_from_an_id", [](DatabaseManager& d) { d.get_solves_by_id_range(40, 12, "Main", 3); }},
        {"aggregates_of_a_size_read_before", [](DatabaseManager& d) { d.get_basic_stats_sql("", 3); }},
        {"aggregates_of_every_solve_from_the_file", [](DatabaseManager& d) { d.get_basic_stats_sql("", 0); }},
        {"aggregates_of_a_session_from_the_file", [](DatabaseManager& d) { d.get_basic_stats_sql("Main", 0); }},
        {"aggregates_of_a_session_and_size_after_a_new_solve",
         [](DatabaseManager& d) {
             SolveData s;
             s.timestamp = 1e6;
             s.time_ms = 8000;
             d.add_solve(s);
             d.get_basic_stats_sql("Main", 3);
         }},
        {"aggregates_of_a_period_and_size",
         [](DatabaseManager& d) { d.get_basic_stats_sql("", 3, PERIOD_START, PERIOD_END); }},
        {"aggregates_of_a_period_session_and_size",
         [](DatabaseManager& d) { d.get_basic_stats_sql("Main", 3, PERIOD_START, PERIOD_END); }},
        {"aggregates_of_a_period", [](DatabaseManager& d) { d.get_basic_stats_sql("", 0, PERIOD_START, PERIOD_END); }},
        {"count_of_a_period_and_size", [](DatabaseManager& d) { d.get_total_count("", 3, PERIOD_START, PERIOD_END); }},
        {"count_of_a_period_session_and_size",
         [](DatabaseManager& d) { d.get_total_count("Main", 3, PERIOD_START, PERIOD_END); }},
        {"times_of_a_period_and_size", [](DatabaseManager& d) { d.solves().get_solve_times("", 3, PERIOD_START, PERIOD_END); }},
        {"times_and_aggregates_of_a_period_and_size",
         [](DatabaseManager& d) { d.solves().get_solve_times_with_stats("", 3, PERIOD_START, PERIOD_END); }},
        {"newest_of_a_period_and_size",
         [](DatabaseManager& d) { d.get_recent_solves_for_time_range(1000, "", 3, PERIOD_START, PERIOD_END); }},
        {"newest_of_a_period_session_and_size",
         [](DatabaseManager& d) { d.get_recent_solves_for_time_range(1000, "Main", 3, PERIOD_START, PERIOD_END); }},
        {"graph_of_a_period_and_size",
         [](DatabaseManager& d) { d.get_solves_for_graph_filtered("", 3, PERIOD_START, PERIOD_END); }},
        {"period_holding_a_size",
         [](DatabaseManager& d) { d.solves().period_holds_every_solve("", 3, 1.0, 1e12); }},
        {"period_holding_a_session_and_size",
         [](DatabaseManager& d) { d.solves().period_holds_every_solve("Main", 3, 1.0, 1e12); }},
        {"period_holding_every_size", [](DatabaseManager& d) { d.solves().period_holds_every_solve("", 0, 1.0, 1e12); }},
        {"session_names", [](DatabaseManager& d) { d.get_session_names(); }},
        // Its rows come from threads of its own; this thread only finds the ends of the ids.
        {"read_of_every_solve_on_the_calling_thread",
         [](DatabaseManager& d) { d.solves().for_each_solve([](const SolveRowView&) {}); }},
        {"log_of_a_period_session_and_size",
         [&](DatabaseManager& d) {
             const SolveLogIndex index = d.solve_log().index(main3_period, {SolveColumn::NUMBER, true});
             d.solve_log().page(index, 0, 100);
         }},
        {"log_pages_of_a_size_by_number",
         [&](DatabaseManager& d) {
             d.solve_log().page(cube3_by_number, middle, 100);
             d.solve_log().ids_at_rows(cube3_by_number, {middle, middle + 20});
             d.solve_log().find_rows(cube3_by_number, {middle, middle + 7});
         }},
        {"log_pages_of_a_size_by_time",
         [&](DatabaseManager& d) {
             d.solve_log().page(cube3_by_time, middle, 100);
             d.solve_log().find_rows(cube3_by_time, {middle, middle + 7});
         }},
        {"log_pages_by_time",
         [&](DatabaseManager& d) {
             d.solve_log().page(all_by_time, middle, 100);
             d.solve_log().find_rows(all_by_time, {middle, middle + 7});
         }},
        {"log_pages_by_scramble", [&](DatabaseManager& d) { d.solve_log().page(all_by_scramble, middle, 100); }},
    };
    SQLite::Database& connection = test::thread_connection(db);
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StatementRecorder::Run> runs;
        {
            StatementRecorder recorder(connection);
            c.run(db);
            runs = recorder.runs();
        }
        for (const StatementRecorder::Run& r : runs) {
            if (r.sql.find("solves") == std::string::npos) continue;
            EXPECT_TRUE(whole_table_reads(connection, r.sql).empty()) << r.sql;
            EXPECT_LT(r.steps, ROWS) << r.sql;
        }
    }
}

}  // namespace
}  // namespace korvane
