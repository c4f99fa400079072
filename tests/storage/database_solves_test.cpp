#include "storage/database_manager.h"

#include "core/db_error.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "storage/solve_store.h"
#include "storage/wal_checkpointer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {
namespace {

using test::printed_by;

using testing::ElementsAre;
using testing::IsEmpty;

class SolveStore : public testing::Test {
protected:
    std::int64_t add(std::int64_t time_ms, Penalty penalty = Penalty::NONE, const std::string& session = "Main",
                     CubeSizeCode size = 3, double timestamp = 1000.0) {
        SolveData s;
        s.timestamp = timestamp;
        s.time_ms = time_ms;
        s.scramble = "R U";
        s.penalty = penalty;
        s.session_name = session;
        s.cube_size = size;
        return db.add_solve(s);
    }
    static std::vector<std::int64_t> ids(const std::vector<SolveData>& solves) {
        std::vector<std::int64_t> out;
        for (const auto& s : solves) out.push_back(*s.id);
        return out;
    }
    // Every cache row as "session/size".
    std::vector<std::string> cache_filters() {
        return test::rows(*test::gui_connection(db),
                          "SELECT session_name || '/' || cube_size FROM stats_cache ORDER BY session_name, cube_size");
    }
    void fill_cache(const std::vector<std::pair<std::string, CubeSizeCode>>& filters) {
        for (const auto& [session, size] : filters) db.save_cached_stat(session, size, "best_ao5", 1, 1);
    }
    // A trigger that makes the named statement on the table fail.
    void make_fail(const std::string& table, const std::string& event) {
        test::make_fail(*test::gui_connection(db), table, event);
    }

    test::TempDataDir dir;
    DatabaseManager db{QString(), "timer"};
};

// A period of a filter, for the tables of period reads below.
struct PeriodCase {
    const char* name;
    std::string session;
    CubeSizeCode size;
    double start;
    double end;
};

TEST_F(SolveStore, stored_solve_reads_back_with_every_field) {
    SolveData s;
    s.timestamp = 1700000000.25;
    s.time_ms = 9876;
    s.scramble = "R U R' U'";
    s.penalty = Penalty::PLUS_2;
    s.session_name = "練習";
    s.cube_size = -2;
    EXPECT_EQ(db.add_solve(s), 1);
    test::gui_connection(db)->exec("INSERT INTO solves (timestamp, time_ms, penalty, cube_size) VALUES (5, 6, 7, NULL)");
    const auto all = db.get_all_solves();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, 1);
    EXPECT_EQ(all[0].timestamp, 1700000000.25);
    EXPECT_EQ(all[0].time_ms, 9876);
    EXPECT_EQ(all[0].scramble, "R U R' U'");
    EXPECT_EQ(all[0].penalty, Penalty::PLUS_2);
    EXPECT_EQ(all[0].session_name, "練習");
    EXPECT_EQ(all[0].cube_size, -2);
    EXPECT_EQ(all[0].display_text(), "11.876+");
    // Unknown penalty codes read as NONE, a null size as 3.
    EXPECT_EQ(all[1].penalty, Penalty::NONE);
    EXPECT_EQ(all[1].cube_size, 3);
}

TEST_F(SolveStore, streaming_read_hands_over_the_same_fields_as_the_full_read) {
    SolveData s;
    s.timestamp = 1700000000.25;
    s.time_ms = 9876;
    s.scramble = "R U R' U' (ü)";
    s.penalty = Penalty::DNF;
    s.session_name = "練習";
    s.cube_size = -2;
    db.add_solve(s);
    test::gui_connection(db)->exec(
        "INSERT INTO solves (timestamp, time_ms, penalty, scramble, session_name, cube_size) "
        "VALUES (5, 6, 7, NULL, NULL, NULL)");
    add(1234, Penalty::PLUS_2, "Main", 7, 2000.5);
    const auto all = db.get_all_solves();
    std::vector<SolveData> streamed;
    db.solves().for_each_solve([&](const SolveRowView& r) {
        SolveData d;
        d.id = r.id;
        d.timestamp = r.timestamp;
        d.time_ms = r.time_ms;
        d.scramble = std::string(r.scramble);
        d.penalty = static_cast<Penalty>(r.penalty);
        d.session_name = std::string(r.session_name);
        d.cube_size = r.cube_size;
        streamed.push_back(d);
    });
    EXPECT_EQ(streamed, all);
    ASSERT_EQ(streamed.size(), 3u);
    // Null texts read as empty, an unknown penalty as NONE, a null size as 3.
    EXPECT_EQ(streamed[1].scramble, "");
    EXPECT_EQ(streamed[1].session_name, "");
    EXPECT_EQ(streamed[1].penalty, Penalty::NONE);
    EXPECT_EQ(streamed[1].cube_size, 3);
}

// The streaming read's rows as (id, time) pairs, in the order they came.
std::vector<std::pair<std::int64_t, std::int64_t>> streamed_ids_and_times(korvane::SolveStore& store) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    store.for_each_solve([&](const SolveRowView& r) { out.emplace_back(r.id, r.time_ms); });
    return out;
}

// Stores a solve of each id (time: the id modulo a prime) in one transaction;
// returns the (id, time) pairs in id order.
std::vector<std::pair<std::int64_t, std::int64_t>> put_ids(DatabaseManager& db, const std::vector<std::int64_t>& ids) {
    SQLite::Database& gui = *test::gui_connection(db);
    std::vector<std::pair<std::int64_t, std::int64_t>> stored;
    gui.exec("BEGIN");
    for (std::int64_t id : ids) {
        const std::int64_t time = id % 1000003;
        gui.exec("INSERT INTO solves (id, timestamp, time_ms, penalty, scramble, session_name, cube_size) VALUES (" +
                 std::to_string(id) + ", 1, " + std::to_string(time) + ", 0, 'R U', 'Main', 3)");
        stored.emplace_back(id, time);
    }
    gui.exec("COMMIT");
    std::sort(stored.begin(), stored.end());
    return stored;
}

std::vector<std::int64_t> id_run(std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> out;
    for (std::int64_t id = first; id <= last; ++id) out.push_back(id);
    return out;
}

TEST_F(SolveStore, streaming_read_keeps_id_order_across_far_apart_ids_and_many_rows) {
    // The read comes in parts of 32,768 ids from the first (larger where the
    // ids spread over billions): ids on both sides of the part boundaries, and
    // more rows than one handed-over batch holds.
    const std::vector<std::vector<std::int64_t>> cases = {
        {32768, 32769, 32770, 65536, 65537, 65538, 98305, 1000000},
        {5000000001, 1220704, 1220705, 1220706, 2441409, 2441410},
    };
    for (const std::vector<std::int64_t>& far : cases) {
        SCOPED_TRACE(far.front());
        db.delete_all_solves();
        std::vector<std::int64_t> ids = id_run(1, 5000);
        ids.insert(ids.end(), far.begin(), far.end());
        ids.erase(std::unique((std::sort(ids.begin(), ids.end()), ids.begin()), ids.end()), ids.end());
        const auto stored = put_ids(db, ids);
        EXPECT_EQ(streamed_ids_and_times(db.solves()), stored);
    }
}

TEST_F(SolveStore, streaming_read_of_an_empty_file_visits_nothing_and_of_ids_below_one_each) {
    EXPECT_THAT(streamed_ids_and_times(db.solves()), IsEmpty());
    // Ids that this program never gives, which a file written elsewhere may hold.
    const auto stored = put_ids(db, {-40000, -1, 0});
    EXPECT_EQ(streamed_ids_and_times(db.solves()), stored);
    // The two ends of the 64-bit ids.
    db.delete_all_solves();
    const auto far = put_ids(db, {std::numeric_limits<std::int64_t>::min() + 1, -7, 3, 9,
                                  std::numeric_limits<std::int64_t>::max() - 1,
                                  std::numeric_limits<std::int64_t>::max()});
    EXPECT_EQ(streamed_ids_and_times(db.solves()), far);
}

TEST_F(SolveStore, a_visitor_that_throws_ends_the_streaming_read) {
    put_ids(db, id_run(1, 5000));
    int seen = 0;
    EXPECT_THROW(db.solves().for_each_solve([&](const SolveRowView&) {
        if (++seen == 3000) throw std::runtime_error("enough");
    }),
                 std::runtime_error);
    EXPECT_EQ(seen, 3000);
    // The handle reads on as before.
    EXPECT_EQ(streamed_ids_and_times(db.solves()).size(), 5000u);
}

TEST_F(SolveStore, streaming_read_inside_an_open_transaction_sees_its_rows) {
    add(1000);
    SQLite::Database& gui = *test::gui_connection(db);
    gui.exec("BEGIN");
    gui.exec("INSERT INTO solves (timestamp, time_ms, penalty, scramble, session_name, cube_size) "
             "VALUES (2, 2000, 0, 'R', 'Main', 3)");
    const auto rows = streamed_ids_and_times(db.solves());
    gui.exec("ROLLBACK");
    EXPECT_THAT(rows, ElementsAre(std::pair<std::int64_t, std::int64_t>{1, 1000},
                                  std::pair<std::int64_t, std::int64_t>{2, 2000}));
}

TEST_F(SolveStore, more_solves_than_counts_rows_not_ids) {
    EXPECT_FALSE(db.solves().holds_more_solves_than(0));
    put_ids(db, {1, 2, 40});
    const std::pair<std::int64_t, bool> cases[] = {{-1, true}, {0, true}, {2, true}, {3, false}, {39, false}};
    for (const auto& [n, more] : cases) EXPECT_EQ(db.solves().holds_more_solves_than(n), more) << n;
}

TEST_F(SolveStore, a_period_holds_every_solve_only_when_the_filter_s_first_and_last_lie_in_it) {
    add(1000, Penalty::NONE, "Main", 3, 100.0);
    add(1000, Penalty::NONE, "Main", 3, 200.0);
    add(1000, Penalty::NONE, "Other", 3, 300.0);
    add(1000, Penalty::NONE, "Main", 4, 50.0);
    struct Case {
        std::string session;
        CubeSizeCode size;
        double start, end;
        bool holds;
    };
    const Case cases[] = {
        {"", 3, 100, 300, true},        {"", 3, 101, 300, false},      {"", 3, 100, 299.5, false},
        {"", 3, 0, NO_END_TIME, true},  {"", 3, 0, 250, false},        {"Main", 3, 100, 200, true},
        {"Main", 3, 150, NO_END_TIME, false}, {"", 0, 50, 300, true},   {"", 0, 60, 300, false},
        {"Nobody", 3, 0, 1e9, false},   {"Main", 0, 0, 1e9, false},    {"", 5, 0, 1e9, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.solves().period_holds_every_solve(c.session, c.size, c.start, c.end), c.holds)
            << c.session << "/" << c.size << " " << c.start << ".." << c.end;
}

TEST_F(SolveStore, a_graph_of_a_period_holding_every_solve_is_the_filter_s_graph) {
    for (int i = 0; i < 40; ++i) add(1000 + i * 7 % 13, Penalty::NONE, i % 3 ? "Main" : "B", 3, 100.0 + i);
    for (int rate : {1, 3}) {
        SCOPED_TRACE(rate);
        const auto whole = db.get_solves_for_graph_filtered("", 3, 0, NO_END_TIME, rate);
        EXPECT_EQ(db.get_solves_for_graph_filtered("", 3, 100.0, 139.0, rate), whole);
        EXPECT_EQ(db.get_solves_for_graph_filtered("", 3, 50.0, NO_END_TIME, rate), whole);
        const auto without_first = db.get_solves_for_graph_filtered("", 3, 101.0, 139.0, rate);
        EXPECT_NE(without_first, whole);
        EXPECT_EQ(db.get_solves_for_graph_filtered("", 3, 101.0, 139.0, 1).size(), 39u);
    }
}

struct StatsCase {
    const char* name;
    std::vector<std::pair<std::int64_t, Penalty>> solves;
    BasicStats expected;
};

class BasicStatsTest : public SolveStore, public testing::WithParamInterface<StatsCase> {};

TEST_P(BasicStatsTest, aggregates) {
    for (const auto& [t, p] : GetParam().solves) add(t, p);
    const BasicStats s = db.get_basic_stats_sql();
    const BasicStats& e = GetParam().expected;
    EXPECT_EQ(s.total, e.total);
    EXPECT_EQ(s.best, e.best);
    EXPECT_EQ(s.worst, e.worst);
    EXPECT_EQ(s.median, e.median);
    EXPECT_EQ(s.dnf_count, e.dnf_count);
    EXPECT_EQ(s.max_id, e.max_id);
    EXPECT_EQ(s.best_id, e.best_id);
    EXPECT_EQ(s.worst_id, e.worst_id);
    ASSERT_EQ(s.mean.has_value(), e.mean.has_value());
    if (e.mean) {
        EXPECT_DOUBLE_EQ(*s.mean, *e.mean);
    }
    ASSERT_EQ(s.stddev.has_value(), e.stddev.has_value());
    if (e.stddev) {
        EXPECT_NEAR(*s.stddev, *e.stddev, 1e-9);
    }
}

constexpr Penalty PENALTY_NONE = Penalty::NONE;
constexpr Penalty PENALTY_P2 = Penalty::PLUS_2;
constexpr Penalty PENALTY_DNF = Penalty::DNF;

INSTANTIATE_TEST_SUITE_P(
    Stats, BasicStatsTest,
    testing::ValuesIn(std::vector<StatsCase>{
        {"none", {}, {0, {}, {}, {}, {}, {}, 0, 0, {}, {}}},
        {"ok_plus2_dnf", {{10000, PENALTY_NONE}, {12000, PENALTY_P2}, {0, PENALTY_DNF}}, {3, 10000, 14000, 12000.0, 14000, 2000.0, 1, 3, 1, 2}},
        {"median_past_the_times", {{1000, PENALTY_NONE}, {3000, PENALTY_NONE}, {1, PENALTY_DNF}, {2, PENALTY_DNF}, {3, PENALTY_DNF}},
         {5, 1000, 3000, 2000.0, {}, 1000.0, 3, 5, 1, 2}},
        {"one_solve_no_stddev", {{5000, PENALTY_NONE}}, {1, 5000, 5000, 5000.0, 5000, {}, 0, 1, 1, 1}},
        {"equal_times_no_stddev", {{4000, PENALTY_NONE}, {4000, PENALTY_NONE}}, {2, 4000, 4000, 4000.0, 4000, {}, 0, 2, 1, 1}},
        {"even_count_takes_upper_middle", {{4000, PENALTY_NONE}, {1000, PENALTY_NONE}, {3000, PENALTY_NONE}, {2000, PENALTY_NONE}},
         {4, 1000, 4000, 2500.0, 3000, 1118.0339887498948, 0, 4, 2, 1}},
        {"all_dnf", {{1, PENALTY_DNF}, {2, PENALTY_DNF}}, {2, {}, {}, {}, {}, {}, 2, 2, {}, {}}},
        {"zero_mean_no_stddev", {{0, PENALTY_NONE}, {0, PENALTY_NONE}}, {2, 0, 0, 0.0, 0, {}, 0, 2, 1, 1}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SolveStore, filters_select_session_size_and_time) {
    add(1000, PENALTY_NONE, "A", 3, 100);   // 1
    add(2000, PENALTY_NONE, "A", 4, 200);   // 2
    add(3000, PENALTY_NONE, "B", 3, 300);   // 3
    add(4000, PENALTY_DNF, "B", -1, 400); // 4
    add(5000, PENALTY_NONE, "A", 3, 500);   // 5
    struct Case {
        const char* name;
        std::string session;
        CubeSizeCode size;
        double start, end;
        std::int64_t total, max_id;
    };
    const Case cases[] = {
        {"everything", "", 0, 0, NO_END_TIME, 5, 5},
        {"session", "A", 0, 0, NO_END_TIME, 3, 5},
        {"size", "", 3, 0, NO_END_TIME, 3, 5},
        {"negative_size", "", -1, 0, NO_END_TIME, 1, 4},
        {"session_and_size", "B", 3, 0, NO_END_TIME, 1, 3},
        {"start_inclusive", "", 0, 300, NO_END_TIME, 3, 5},
        {"end_inclusive", "", 0, 0, 300, 3, 3},
        {"window", "A", 3, 100, 400, 1, 1},
        {"no_match", "C", 0, 0, NO_END_TIME, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db.get_total_count(c.session, c.size, c.start, c.end), c.total);
        EXPECT_EQ(db.get_basic_stats_sql(c.session, c.size, c.start, c.end).max_id, c.max_id);
        EXPECT_EQ(static_cast<std::int64_t>(db.get_solves_for_time_range(c.session, c.size, c.start, c.end).size()),
                  c.total);
        EXPECT_EQ(db.get_solves_for_graph_filtered(c.session, c.size, c.start, c.end).size(),
                  static_cast<std::size_t>(c.total));
    }
    EXPECT_EQ(db.get_max_solve_id("A", 4), 2);
    EXPECT_EQ(db.get_max_solve_id("", -1), 4);
    EXPECT_EQ(db.get_max_solve_id("Z", 0), 0);
}

TEST_F(SolveStore, newest_reads_return_id_order) {
    for (int i = 1; i <= 12; ++i) add(i * 100, PENALTY_NONE, i % 2 ? "A" : "B", 3, i * 10.0);
    EXPECT_THAT(ids(db.get_all_solves_lightweight(3)), ElementsAre(10, 11, 12));
    EXPECT_EQ(db.get_all_solves_lightweight().size(), 12u);
    EXPECT_THAT(ids(db.get_recent_solves_limited(3, "A")), ElementsAre(7, 9, 11));
    EXPECT_THAT(ids(db.get_recent_solves_limited(6, "A", 3)), ElementsAre(1, 3, 5, 7, 9, 11));
    EXPECT_THAT(ids(db.get_recent_solves_limited(50, "A")), ElementsAre(1, 3, 5, 7, 9, 11));  // fewer than asked
    EXPECT_THAT(ids(db.get_recent_solves_limited(2, "", 3)), ElementsAre(11, 12));
    EXPECT_THAT(ids(db.get_recent_solves_limited(3, "Z")), IsEmpty());
    EXPECT_THAT(ids(db.get_solves_for_sliding_window(1, "B", 3, 2)), ElementsAre(10, 12));
    EXPECT_THAT(ids(db.get_recent_solves_for_time_range(2, "", 0, 30, 80)), ElementsAre(7, 8));
    EXPECT_THAT(ids(db.get_solves_for_time_range("A", 3, 30, 80)), ElementsAre(3, 5, 7));
    EXPECT_THAT(ids(db.get_all_solves_for_full_scan("B")), ElementsAre(2, 4, 6, 8, 10, 12));
    EXPECT_THAT(ids(db.get_solves_by_id_range(5, 3, "A")), ElementsAre(5, 7, 9));
    EXPECT_THAT(ids(db.get_solves_by_id_range(12, 3)), ElementsAre(12));
    EXPECT_THAT(ids(db.get_recent_solves_limited(0)), IsEmpty());
}

TEST_F(SolveStore, solve_by_time_takes_the_lowest_id) {
    add(9000, PENALTY_DNF);         // 1: a PENALTY_DNF never matches
    add(8000, PENALTY_P2);          // 2: final 10000
    add(10000, PENALTY_NONE);         // 3
    add(10000, PENALTY_NONE, "B");    // 4
    add(10000, PENALTY_NONE);         // 5
    for (bool worst : {false, true}) {
        SCOPED_TRACE(worst);
        EXPECT_EQ(db.get_solve_by_time(10000, "", 0, worst)->id, 2);
        EXPECT_EQ(db.get_solve_by_time(10000, "Main", 3, worst)->id, 2);
        EXPECT_EQ(db.get_solve_by_time(10000, "B", 0, worst)->id, 4);
        EXPECT_FALSE(db.get_solve_by_time(9000, "", 0, worst).has_value());
        EXPECT_FALSE(db.get_solve_by_time(8000, "", 0, worst).has_value());
    }
}

TEST_F(SolveStore, graph_rows_are_raw_and_sampled_by_position) {
    std::vector<BulkSolveRow> rows(250);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = {1.0 * i, 1000 + static_cast<std::int64_t>(i),
                                                             static_cast<int>(i % 3), "", "Main", 3};
    ASSERT_EQ(db.bulk_insert_solves(rows), 250);
    EXPECT_THAT(db.get_solves_for_graph_filtered("", 0, 0, NO_END_TIME, 100),
                ElementsAre(SolveGraphRow{100, 1099, 0}, SolveGraphRow{200, 1199, 1}));
    EXPECT_EQ(db.get_solves_for_graph_filtered().size(), 250u);
    EXPECT_EQ(db.get_solves_for_graph_filtered().front(), (SolveGraphRow{1, 1000, 0}));
    EXPECT_EQ(db.get_solve_count(), 250);
}

// Without a filter the positions come from the ids alone: with gaps left by
// deletions, at the first and last id, they must give the sample that the
// read of every row gives (a period around every solve takes that read).
TEST_F(SolveStore, graph_sample_of_the_whole_file_counts_positions_across_deleted_ids) {
    std::vector<BulkSolveRow> rows(300);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {100.0 + static_cast<double>(i), 1000 + static_cast<std::int64_t>(i), static_cast<int>(i % 3), "",
                   i % 2 ? "B" : "A", i % 4 ? 3 : 4};
    ASSERT_EQ(db.bulk_insert_solves(rows), 300);
    std::vector<std::int64_t> gone = {1, 2, 64, 65, 66, 300};
    for (std::int64_t id = 120; id < 190; ++id) gone.push_back(id);
    ASSERT_TRUE(db.bulk_delete_solves(gone));
    for (const int rate : {2, 7, 64, 500}) {
        SCOPED_TRACE(rate);
        const std::vector<SolveGraphRow> by_bits = db.get_solves_for_graph_filtered("", 0, 0, NO_END_TIME, rate);
        EXPECT_EQ(by_bits, db.get_solves_for_graph_filtered("", 0, 1.0, NO_END_TIME, rate));
        EXPECT_EQ(by_bits.size(), static_cast<std::size_t>(224 / rate));
    }
    EXPECT_EQ(db.get_solves_for_graph_filtered("", 0, 0, NO_END_TIME, 7).front().id, 9);
}

TEST_F(SolveStore, graph_sample_counts_positions_within_the_filter) {
    // Two sessions taking turns: "A" holds the odd ids only, so a sample by
    // id divisibility would find none of its solves at an even rate.
    std::vector<BulkSolveRow> rows(60);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {100.0 + static_cast<double>(i), 1000 + static_cast<std::int64_t>(i), 0, "", i % 2 ? "B" : "A", 3};
    ASSERT_EQ(db.bulk_insert_solves(rows), 60);
    struct Case {
        const char* name;
        std::string session;
        double start, end;
        int rate;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {"session_rate_2", "A", 0, NO_END_TIME, 2, {3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59}},
        {"session_rate_10", "A", 0, NO_END_TIME, 10, {19, 39, 59}},
        // The period over all sessions counts from its own first solve (id 11).
        {"period_rate_4", "", 110, 129, 4, {14, 18, 22, 26, 30}},
        {"rate_above_count", "B", 0, NO_END_TIME, 31, {}},
        {"rate_1_keeps_all", "B", 150, NO_END_TIME, 1, {52, 54, 56, 58, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> got;
        for (const SolveGraphRow& r : db.get_solves_for_graph_filtered(c.session, 3, c.start, c.end, c.rate))
            got.push_back(r.id);
        EXPECT_EQ(got, c.ids);
    }
}

TEST_F(SolveStore, a_filter_holding_most_of_the_file_reads_the_same_rows_by_a_table_scan) {
    // 3x3 holds 90 % of the file and "A" 70 %: their reads scan the table.
    // 4x4 and "B" are read through their indexes. The same filter with a
    // period around every solve is read over the period's id range: by the
    // scan where a size holds most of the file, else by an index (a session
    // without a size always), and every plan must give the same rows.
    std::vector<BulkSolveRow> rows(200);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {100.0 + static_cast<double>(i), 5000 + static_cast<std::int64_t>((i * 7919) % 3001),
                   static_cast<int>(i % 11 == 0 ? 2 : (i % 13 == 0 ? 1 : 0)), "R", i % 10 < 7 ? "A" : "B",
                   i % 10 == 9 ? 4 : 3};
    ASSERT_EQ(db.bulk_insert_solves(rows), 200);
    std::vector<std::string> statements;
    sqlite3_trace_v2(
        test::gui_connection(db)->getHandle(), SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* stmt, void*) {
            static_cast<std::vector<std::string>*>(out)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
            return 0;
        },
        &statements);
    auto scanned = [&] {
        const bool any = std::any_of(statements.begin(), statements.end(), [](const std::string& sql) {
            return sql.find("+cube_size") != std::string::npos || sql.find("+session_name") != std::string::npos;
        });
        statements.clear();
        return any;
    };
    struct Case {
        const char* name;
        std::string session;
        CubeSizeCode size;
        bool scan;
        bool period_scan;
        std::int64_t total;
    };
    const Case cases[] = {
        {"size_most", "", 3, true, true, 180},         {"size_few", "", 4, false, false, 20},
        {"session_most", "A", 0, true, false, 140},    {"session_few", "B", 0, false, false, 60},
        {"session_and_size", "A", 3, true, true, 140}, {"other_session_and_size", "B", 3, false, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statements.clear();
        const BasicStats plain = db.get_basic_stats_sql(c.session, c.size);
        const std::vector<SolveGraphRow> times = db.solves().get_solve_times(c.session, c.size);
        const std::vector<SolveGraphRow> sample = db.get_solves_for_graph_filtered(c.session, c.size, 0, NO_END_TIME, 7);
        EXPECT_EQ(scanned(), c.scan);
        const BasicStats indexed = db.get_basic_stats_sql(c.session, c.size, 1.0, NO_END_TIME);
        EXPECT_EQ(db.solves().get_solve_times(c.session, c.size, 1.0, NO_END_TIME), times);
        EXPECT_EQ(db.get_solves_for_graph_filtered(c.session, c.size, 1.0, NO_END_TIME, 7), sample);
        const SolveTimesWithStats one_read = db.solves().get_solve_times_with_stats(c.session, c.size, 1.0, NO_END_TIME);
        EXPECT_EQ(scanned(), c.period_scan);
        EXPECT_EQ(one_read.rows, times);
        EXPECT_EQ(one_read.stats, plain);
        EXPECT_EQ(plain, indexed);
        EXPECT_EQ(plain.total, c.total);
        EXPECT_EQ(static_cast<std::int64_t>(times.size()), c.total);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end(),
                                   [](const SolveGraphRow& a, const SolveGraphRow& b) { return a.id < b.id; }));
        EXPECT_EQ(sample.size(), static_cast<std::size_t>(c.total / 7));
    }
    sqlite3_trace_v2(test::gui_connection(db)->getHandle(), 0, nullptr, nullptr);
}

TEST_F(SolveStore, a_period_read_gives_the_rows_and_aggregates_of_its_solves_only) {
    // 3x3 holds 90 % of the file, so its periods are read by the table scan;
    // 4x4 and a session through their indexes. Ten solves in the middle are
    // dated earlier than their neighbours, so the id range of a period holds
    // solves outside it.
    std::vector<BulkSolveRow> rows(200);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double ts = i >= 100 && i < 110 ? 10.0 + static_cast<double>(i) : 100.0 + static_cast<double>(i);
        rows[i] = {ts, 5000 + static_cast<std::int64_t>((i * 7919) % 3001),
                   static_cast<int>(i % 11 == 0 ? 2 : (i % 13 == 0 ? 1 : 0)), "R", i % 10 < 7 ? "A" : "B",
                   i % 10 == 9 ? 4 : 3};
    }
    ASSERT_EQ(db.bulk_insert_solves(rows), 200);
    const PeriodCase cases[] = {
        {"size_most", "", 3, 150.0, 230.0},     {"size_few", "", 4, 150.0, 230.0},
        {"session_and_size", "A", 3, 120.0, 210.0}, {"session", "B", 0, 150.0, 230.0},
        {"open_end", "", 3, 260.0, NO_END_TIME},    {"empty", "", 3, 1000.0, 2000.0},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SolveGraphRow> expected;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const BulkSolveRow& r = rows[i];
            if ((!c.session.empty() && r.session_name != c.session) || (c.size != 0 && r.cube_size != c.size)) continue;
            if (r.timestamp < c.start || r.timestamp > c.end) continue;
            expected.push_back({static_cast<std::int64_t>(i + 1), r.time_ms, r.penalty});
        }
        const SolveTimesWithStats read = db.solves().get_solve_times_with_stats(c.session, c.size, c.start, c.end);
        EXPECT_EQ(read.rows, expected);
        EXPECT_EQ(read.stats, db.get_basic_stats_sql(c.session, c.size, c.start, c.end));
        EXPECT_EQ(read.stats.total, static_cast<std::int64_t>(expected.size()));
        EXPECT_EQ(db.solves().get_solve_times(c.session, c.size, c.start, c.end), expected);
    }
}

// A long period is read in parts at once (its id bounds in stretches of time,
// then its rows in stretches of ids), each on a thread of its own: the rows are
// those of one read, in id order, however the parts fall. The timestamps wander
// against the ids and the ids have a gap.
TEST_F(SolveStore, a_period_read_in_parts_gives_the_rows_of_one_read) {
    std::vector<BulkSolveRow> rows(3000);
    std::uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double ts = 1000.0 + static_cast<double>(i) + static_cast<double>(next() % 400) - 200.0;
        rows[i] = {ts, 5000 + static_cast<std::int64_t>(next() % 3001), static_cast<int>(next() % 9 == 0 ? 2 : next() % 2),
                   "R", next() % 4 == 0 ? "B" : "A", next() % 10 == 0 ? 4 : 3};
    }
    // The first and last few solves are dated in the middle: a period's
    // smallest and largest ids lie in neither end of its time.
    for (std::size_t i = 0; i < 5; ++i) {
        rows[i] = {2400.0 + static_cast<double>(i), 7000, 0, "R", "A", 3};
        rows[rows.size() - 1 - i] = {1800.0 + static_cast<double>(i), 7000, 0, "R", "A", 3};
    }
    ASSERT_EQ(db.bulk_insert_solves(rows), 3000);
    test::gui_connection(db)->exec("DELETE FROM solves WHERE id BETWEEN 1200 AND 1500");
    const PeriodCase cases[] = {
        {"size_most", "", 3, 1500.0, 3300.0},          {"size_few", "", 4, 1200.0, 3900.0},
        {"session_and_size", "A", 3, 1100.5, 2600.0},  {"every_size", "", 0, 1300.0, 3100.0},
        {"open_end", "", 3, 2000.0, NO_END_TIME},      {"open_start", "B", 3, 0.0, 2500.0},
        {"across_the_gap_only", "", 3, 2260.0, 2270.0}, {"empty", "", 3, 9000.0, 9100.0},
    };
    const ::korvane::SolveStore::PartedReads tunings[] = {{4, 1}, {3, 1}, {7, 1}};
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SolveGraphRow> expected;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const BulkSolveRow& r = rows[i];
            const auto id = static_cast<std::int64_t>(i + 1);
            if (id >= 1200 && id <= 1500) continue;
            if ((!c.session.empty() && r.session_name != c.session) || (c.size != 0 && r.cube_size != c.size)) continue;
            if ((c.start > 0 && r.timestamp < c.start) || r.timestamp > c.end) continue;
            expected.push_back({id, r.time_ms, r.penalty});
        }
        db.solves().set_parted_reads({1, std::numeric_limits<std::int64_t>::max()});
        const std::vector<SolveGraphRow> one_read = db.solves().get_solve_times(c.session, c.size, c.start, c.end);
        EXPECT_EQ(one_read, expected);
        for (const auto& t : tunings) {
            SCOPED_TRACE(t.parts);
            db.solves().set_parted_reads(t);
            EXPECT_EQ(db.solves().get_solve_times(c.session, c.size, c.start, c.end), expected);
        }
    }
}

// The ids and the rows of a whole filter, read in one part or several, are
// those of one ordered read, and the rows' aggregates those of a read of their
// own; the graph's sample of the ids is the one the graph reads itself.
TEST_F(SolveStore, a_filter_s_ids_and_rows_in_parts_are_those_of_one_read_and_give_the_graph_s_sample) {
    std::vector<BulkSolveRow> rows(9000);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {1000.0 + static_cast<double>(i), 5000 + static_cast<std::int64_t>((i * 7919) % 3001),
                   static_cast<int>(i % 17 == 0 ? 2 : i % 5 == 0), "R", i % 4 == 0 ? "B" : "A", i % 10 == 0 ? 4 : 3};
    ASSERT_EQ(db.bulk_insert_solves(rows), 9000);
    test::gui_connection(db)->exec("DELETE FROM solves WHERE id BETWEEN 3000 AND 3500");
    struct Case {
        const char* name;
        std::string session;
        CubeSizeCode size;
    };
    const Case cases[] = {{"every_solve", "", 0}, {"size", "", 3},         {"few_of_a_size", "", 4},
                          {"session", "B", 0},    {"session_and_size", "A", 3}, {"nothing", "C", 3}};
    constexpr auto NEVER = std::numeric_limits<std::int64_t>::max();
    const ::korvane::SolveStore::PartedReads tunings[] = {{1, NEVER, NEVER}, {4, 1, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.solves().set_parted_reads(tunings[0]);
        const std::vector<SolveGraphRow> expected_rows = db.solves().get_solve_times(c.session, c.size);
        std::vector<std::int64_t> expected;
        for (const SolveGraphRow& r : expected_rows) expected.push_back(r.id);
        // A period around every solve: its aggregates are never kept, so these are read afresh.
        const BasicStats expected_stats = db.get_basic_stats_sql(c.session, c.size, 1.0, NO_END_TIME);
        for (const auto& t : tunings) {
            SCOPED_TRACE(t.parts);
            db.solves().set_parted_reads(t);
            EXPECT_EQ(db.solves().get_solve_times(c.session, c.size), expected_rows);
            const SolveTimesWithStats both = db.solves().get_solve_times_with_stats(c.session, c.size, 0, NO_END_TIME);
            EXPECT_EQ(both.rows, expected_rows);
            EXPECT_EQ(both.stats, expected_stats);
            EXPECT_EQ(db.solves().get_filter_ids(c.session, c.size), expected);
            for (const int rate : {1, 7, 1000}) {
                SCOPED_TRACE(rate);
                EXPECT_EQ(db.solves().get_graph_sample_of_ids(expected, rate),
                          db.get_solves_for_graph_filtered(c.session, c.size, 0, NO_END_TIME, rate));
            }
        }
    }
}

// A whole filter's aggregates from the read of its rows are kept as those of
// get_basic_stats_sql are: edits after that read are seen by the next one.
TEST_F(SolveStore, aggregates_kept_from_a_read_of_the_rows_follow_later_edits) {
    std::vector<BulkSolveRow> rows(300);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {1000.0 + static_cast<double>(i), 4000 + static_cast<std::int64_t>((i * 7919) % 5001),
                   static_cast<int>(i % 23 == 0 ? 2 : i % 7 == 0), "R", i % 3 == 0 ? "B" : "A", 3};
    ASSERT_EQ(db.bulk_insert_solves(rows), 300);
    db.solves().set_parted_reads({3, 1});
    const struct {
        const char* name;
        std::function<void()> edit;
    } edits[] = {
        {"a_new_slowest_solve", [&] { db.bulk_insert_solves({{5000.0, 99000, 0, "R", "A", 3}}); }},
        {"the_fastest_deleted",
         [&] {
             const BasicStats now = db.get_basic_stats_sql("A", 3, 1.0, NO_END_TIME);
             ASSERT_TRUE(now.best_id);
             db.bulk_delete_solves({*now.best_id});
         }},
        {"a_penalty_changed", [&] { db.update_penalty(2, Penalty::DNF); }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        const SolveTimesWithStats read = db.solves().get_solve_times_with_stats("A", 3, 0, NO_END_TIME);
        EXPECT_EQ(read.stats, db.get_basic_stats_sql("A", 3, 1.0, NO_END_TIME));
        e.edit();
        EXPECT_EQ(db.get_basic_stats_sql("A", 3, 0, NO_END_TIME), db.get_basic_stats_sql("A", 3, 1.0, NO_END_TIME));
    }
}

// An abort asked of the reading thread stops every part, and the read after it
// finds the store as before.
TEST_F(SolveStore, an_aborted_read_in_parts_stops_every_part) {
    // 10,000 rows a part: the reading thread's own part polls more than once.
    std::vector<BulkSolveRow> rows(40000);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = {1000.0 + static_cast<double>(i), 9000, 0, "R", "A", 3};
    ASSERT_EQ(db.bulk_insert_solves(rows), 40000);
    db.solves().set_parted_reads({4, 1});
    for (const int polls_before_abort : {0, 1}) {
        SCOPED_TRACE(polls_before_abort);
        int polls = 0;
        EXPECT_THROW(db.solves().get_solve_times("", 3, 1000.0, 50000.0, [&] { return polls++ >= polls_before_abort; }),
                     ReadAborted);
    }
    EXPECT_EQ(db.solves().get_solve_times("", 3, 1000.0, 50000.0).size(), 40000u);
    for (const int polls_before_abort : {0, 1}) {
        SCOPED_TRACE(polls_before_abort);
        int polls = 0;
        EXPECT_THROW(db.solves().get_filter_ids("", 3, [&] { return polls++ >= polls_before_abort; }), ReadAborted);
    }
    EXPECT_EQ(db.solves().get_filter_ids("", 3).size(), 40000u);
}

TEST_F(SolveStore, newest_times_after_an_id_end_with_the_older_solves_asked_for) {
    // Ids 1-20; the odd ones are session A's.
    for (int i = 1; i <= 20; ++i) add(1000 + i, Penalty::NONE, i % 2 == 1 ? "A" : "B");
    struct Case {
        const char* name;
        int limit;
        std::int64_t after_id;
        int older;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {"two_older", 100, 15, 2, {13, 15, 17, 19}},
        {"limit_first", 3, 15, 2, {15, 17, 19}},
        {"none_newer", 100, 19, 1, {19}},
        {"fewer_older_than_asked", 100, 4, 5, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> got;
        for (const SolveGraphRow& r : db.solves().get_recent_solve_times_after(c.limit, c.after_id, c.older, "A", 3)) {
            got.push_back(r.id);
            EXPECT_EQ(r.time_ms, 1000 + r.id);
        }
        EXPECT_EQ(got, c.ids);
    }
}

TEST_F(SolveStore, delete_all_restarts_ids_and_empties_the_cache) {
    add(1);
    add(2);
    fill_cache({{"", 0}, {"Main", 3}});
    EXPECT_TRUE(db.delete_all_solves());
    EXPECT_EQ(db.get_solve_count(), 0);
    EXPECT_THAT(cache_filters(), IsEmpty());
    EXPECT_EQ(add(3), 1);
}

const std::vector<std::pair<std::string, CubeSizeCode>> ALL_FILTERS = {
    {"", 0}, {"", 3}, {"", 4}, {"Main", 0}, {"Main", 3}, {"Main", 4}, {"Other", 0}, {"Other", 3}};

TEST_F(SolveStore, changes_remove_the_cache_rows_of_every_filter_holding_the_solve) {
    struct Case {
        const char* name;
        std::function<void(DatabaseManager&, std::int64_t)> change;
    };
    const std::vector<Case> cases = {
        {"delete_solve", [](DatabaseManager& d, std::int64_t id) { EXPECT_TRUE(d.delete_solve(id)); }},
        {"bulk_delete", [](DatabaseManager& d, std::int64_t id) { EXPECT_TRUE(d.bulk_delete_solves({id, 99999})); }},
        {"update_solve_time", [](DatabaseManager& d, std::int64_t id) { d.solves().update_time(id, 500); }},
        {"bulk_update_penalty",
         [](DatabaseManager& d, std::int64_t id) { d.solves().bulk_update_penalty({id, 99999}, Penalty::DNF); }},
        {"update_penalty", [](DatabaseManager& d, std::int64_t id) { d.update_penalty(id, Penalty::DNF); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.delete_all_solves();
        const std::int64_t older = add(1000, PENALTY_NONE, "Main", 3);
        add(2000, PENALTY_NONE, "Main", 3);
        add(3000, PENALTY_NONE, "Other", 4);
        fill_cache(ALL_FILTERS);
        const std::int64_t max_before = db.get_max_solve_id("Main", 3);
        c.change(db, older);
        EXPECT_THAT(cache_filters(), ElementsAre("/4", "Main/4", "Other/0", "Other/3"));
        EXPECT_EQ(db.get_max_solve_id("Main", 3), max_before);
    }
    EXPECT_EQ(db.get_all_solves()[0].penalty, Penalty::DNF);
}

TEST_F(SolveStore, time_edit_writes_the_raw_time_and_keeps_the_penalty) {
    const std::int64_t plus2 = add(9000, PENALTY_P2);
    const std::int64_t other = add(7000);
    db.solves().update_time(plus2, 12345);
    db.solves().update_time(99999, 1);  // no such solve: nothing happens
    const auto solves = db.get_all_solves();
    ASSERT_EQ(solves.size(), 2u);
    EXPECT_EQ(solves[0].time_ms, 12345);
    EXPECT_EQ(solves[0].penalty, PENALTY_P2);
    EXPECT_EQ(solves[0].final_time_ms(), 14345);
    EXPECT_EQ(solves[1].time_ms, 7000);
    EXPECT_EQ(*solves[1].id, other);
}

TEST_F(SolveStore, session_change_moves_the_solves_and_drops_the_cache_of_both_sides) {
    const std::int64_t a = add(1000, PENALTY_NONE, "Main", 3);
    const std::int64_t b = add(2000, PENALTY_NONE, "Main", 4);
    add(3000, PENALTY_NONE, "Main", 3);
    add(4000, PENALTY_NONE, "Other", 2);
    add(5000, PENALTY_NONE, "Target", 5);
    fill_cache({{"Main", 3}, {"Main", 4}, {"Main", 0}, {"Other", 2}, {"Target", 3}, {"Target", 4}, {"Target", 5},
                {"Target", 0}, {"", 2}, {"", 3}, {"", 5}, {"", 0}});
    db.solves().bulk_update_session({b, a, a, 99999}, "Target");
    EXPECT_EQ(db.get_total_count("Main"), 1);
    EXPECT_EQ(db.get_total_count("Target", 3), 1);
    EXPECT_EQ(db.get_total_count("Target", 4), 1);
    // Rows of the filters the two solves left (Main 3, Main 4 and their
    // wider filters) and joined (Target 3, Target 4, Target overall) go;
    // filters that held neither stay.
    EXPECT_THAT(cache_filters(), ElementsAre("/2", "/5", "Other/2", "Target/5"));
    db.solves().bulk_update_session({}, "Nowhere");
    EXPECT_EQ(db.get_total_count("Nowhere"), 0);
}

TEST_F(SolveStore, bulk_edits_bind_in_chunks_inside_one_transaction) {
    // 100 values per statement: 1050 ids take eleven statements.
    sqlite3_limit(test::gui_connection(db)->getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, 100);
    std::vector<BulkSolveRow> rows;
    for (int i = 0; i < 1100; ++i) rows.push_back({1.0 * i, 1000 + i, 0, "", "A", 3});
    ASSERT_EQ(db.bulk_insert_solves(rows), 1100);
    std::vector<std::int64_t> ids;
    for (std::int64_t id = 1050; id >= 1; --id) ids.push_back(id);

    db.solves().bulk_update_penalty(ids, PENALTY_P2);
    db.solves().bulk_update_session(ids, "B");
    EXPECT_EQ(db.get_total_count("B", 3), 1050);
    EXPECT_EQ(db.get_basic_stats_sql("B", 3).best, 3000);
    EXPECT_EQ(db.get_basic_stats_sql("A", 3).best, 2050);

    // A row late in the list refuses the change: no earlier chunk keeps it.
    test::gui_connection(db)->exec(
        "CREATE TRIGGER refuse_late BEFORE UPDATE ON solves WHEN OLD.id = 1000 BEGIN SELECT RAISE(ABORT, 'boom'); END");
    EXPECT_THROW(db.solves().bulk_update_penalty(ids, PENALTY_DNF), DbError);
    EXPECT_THROW(db.solves().bulk_update_session(ids, "C"), DbError);
    EXPECT_EQ(db.get_total_count("B", 3), 1050);
    EXPECT_EQ(db.get_basic_stats_sql("B", 3).dnf_count, 0);
    EXPECT_EQ(sqlite3_get_autocommit(test::gui_connection(db)->getHandle()), 1);
}

TEST_F(SolveStore, bulk_delete_handles_long_lists_in_one_go) {
    std::vector<BulkSolveRow> rows;
    for (int i = 0; i < 2000; ++i) rows.push_back({1.0 * i, i, 0, "", i < 1000 ? "A" : "B", i % 2 ? 3 : 2});
    db.bulk_insert_solves(rows);
    fill_cache({{"A", 2}, {"B", 3}, {"C", 3}});
    std::vector<std::int64_t> victims;
    for (std::int64_t id = 1; id <= 1500; ++id) victims.push_back(id);
    db.bulk_delete_solves(victims);
    EXPECT_EQ(db.get_solve_count(), 500);
    EXPECT_EQ(db.get_all_solves().front().id, 1501);
    EXPECT_THAT(cache_filters(), ElementsAre("C/3"));
    db.bulk_delete_solves({});
    EXPECT_EQ(db.get_solve_count(), 500);
}

TEST_F(SolveStore, a_bad_row_late_in_a_bulk_insert_keeps_none_of_the_batch) {
    add(1000);
    fill_cache({{"Main", 3}});
    // A NaN timestamp is stored as NULL and breaks NOT NULL, in the third group of rows.
    std::vector<BulkSolveRow> rows(3000, BulkSolveRow{1.0, 1000, 0, "R", "Main", 3});
    rows[2500].timestamp = std::nan("");
    EXPECT_EQ(printed_by([&] { EXPECT_EQ(db.bulk_insert_solves(rows), 0); }),
              "Bulk Insert Error: NOT NULL constraint failed: solves.timestamp\n");
    EXPECT_EQ(db.get_solve_count(), 1);
    EXPECT_THAT(cache_filters(), ElementsAre("Main/3"));
    // The connection is back outside any transaction and the id sequence is unchanged.
    EXPECT_EQ(sqlite3_get_autocommit(test::gui_connection(db)->getHandle()), 1);
    EXPECT_EQ(add(2000), 2);
}

TEST_F(SolveStore, a_low_bound_value_limit_splits_inserts_and_deletes_without_losing_rows) {
    // 100 values per statement: 16 rows per insert and 100 ids per delete, so
    // both go through several full statements and a shorter last one.
    sqlite3_limit(test::gui_connection(db)->getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, 100);
    std::vector<BulkSolveRow> rows;
    for (int i = 0; i < 1050; ++i) rows.push_back({1.0 * i, 1000 + i, 0, "", i % 2 ? "A" : "B", 3});
    ASSERT_EQ(db.bulk_insert_solves(rows), 1050);
    const auto stored = db.get_all_solves();
    ASSERT_EQ(stored.size(), 1050u);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        ASSERT_EQ(stored[i].id, static_cast<std::int64_t>(i + 1));
        ASSERT_EQ(stored[i].time_ms, 1000 + static_cast<std::int64_t>(i));
    }
    fill_cache({{"A", 3}, {"B", 3}, {"C", 3}});
    // Every even id (session "A"), given twice and out of order.
    std::vector<std::int64_t> victims;
    for (std::int64_t id = 1050; id >= 2; id -= 2) victims.push_back(id);
    for (std::int64_t id = 2; id <= 1050; id += 2) victims.push_back(id);
    db.bulk_delete_solves(victims);
    EXPECT_EQ(db.get_solve_count(), 525);
    EXPECT_EQ(db.get_total_count("A", 3), 0);
    EXPECT_THAT(cache_filters(), ElementsAre("B/3", "C/3"));
}

TEST_F(SolveStore, session_delete_removes_its_rows_and_the_all_sessions_rows) {
    add(1, PENALTY_NONE, "Main");
    add(2, PENALTY_NONE, "Other");
    add(3, PENALTY_NONE, "Main", 4);
    fill_cache(ALL_FILTERS);
    EXPECT_TRUE(db.delete_session_solves_and_reindex("Main"));
    EXPECT_THAT(ids(db.get_all_solves()), ElementsAre(2));
    EXPECT_THAT(cache_filters(), ElementsAre("Other/0", "Other/3"));
    EXPECT_EQ(add(4), 4);  // ids are not renumbered
}

TEST_F(SolveStore, session_names_in_byte_order) {
    EXPECT_THAT(db.get_session_names(), IsEmpty());
    // A null name is no session; an empty one is.
    test::gui_connection(db)->exec("INSERT INTO solves (timestamp, time_ms, session_name) VALUES (5, 6, NULL)");
    EXPECT_THAT(db.get_session_names(), IsEmpty());
    for (const char* s : {"b", "Main", "a", "B", "Main", "_x", "", "b"}) add(1, PENALTY_NONE, s);
    EXPECT_THAT(db.get_session_names(), ElementsAre("", "B", "Main", "_x", "a", "b"));
}

TEST_F(SolveStore, cache_rows_save_update_and_read) {
    EXPECT_FALSE(db.get_cached_stat("Main", 3, "best_ao5").has_value());
    EXPECT_FALSE(db.has_full_scan_cache("Main", 3, "best_ao5"));
    db.save_cached_stat("Main", 3, "best_ao5", 12345, 10);
    EXPECT_EQ(db.get_cached_stat("Main", 3, "best_ao5"), (CachedStat{12345, 10, std::nullopt}));
    db.save_cached_stat("Main", 3, "best_ao5", std::nullopt, 11, 4);
    EXPECT_EQ(db.get_cached_stat("Main", 3, "best_ao5"), (CachedStat{std::nullopt, 11, 4}));
    EXPECT_EQ(db.get_cached_stat_start_id("Main", 3, "best_ao5"), 4);
    EXPECT_FALSE(db.get_cached_stat_start_id("Main", 3, "best_ao12").has_value());
    EXPECT_TRUE(db.has_full_scan_cache("Main", 3, "best_ao5"));
    EXPECT_FALSE(db.has_full_scan_cache("Main", 0, "best_ao5"));
    EXPECT_EQ(test::gui_connection(db)->execAndGet("SELECT COUNT(*) FROM stats_cache").getInt(), 1);
    EXPECT_GT(test::gui_connection(db)->execAndGet("SELECT updated_at FROM stats_cache").getDouble(), 1.6e9);
}

TEST_F(SolveStore, clear_treats_empty_as_any_and_invalidate_as_the_filter) {
    struct Case {
        const char* name;
        std::function<void(DatabaseManager&)> op;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases = {
        {"clear_all", [](DatabaseManager& d) { d.clear_stats_cache(); }, {}},
        {"clear_session", [](DatabaseManager& d) { d.clear_stats_cache("Main"); },
         {"/0", "/3", "/4", "Other/0", "Other/3"}},
        {"clear_size", [](DatabaseManager& d) { d.clear_stats_cache("", 3); }, {"/0", "/4", "Main/0", "Main/4", "Other/0"}},
        {"clear_both", [](DatabaseManager& d) { d.clear_stats_cache("Main", 3); },
         {"/0", "/3", "/4", "Main/0", "Main/4", "Other/0", "Other/3"}},
        {"invalidate_all_filter", [](DatabaseManager& d) { d.invalidate_cache(std::string(), 0); },
         {"/3", "/4", "Main/0", "Main/3", "Main/4", "Other/0", "Other/3"}},
        {"invalidate_empty_session", [](DatabaseManager& d) { d.invalidate_cache(std::string()); },
         {"Main/0", "Main/3", "Main/4", "Other/0", "Other/3"}},
        {"invalidate_size_zero", [](DatabaseManager& d) { d.invalidate_cache(std::nullopt, 0); },
         {"/3", "/4", "Main/3", "Main/4", "Other/3"}},
        {"invalidate_everything", [](DatabaseManager& d) { d.invalidate_cache(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.clear_stats_cache();
        fill_cache(ALL_FILTERS);
        c.op(db);
        EXPECT_EQ(cache_filters(), c.left);
    }
}

TEST_F(SolveStore, failures_print_their_line_and_change_nothing) {
    add(1000);
    add(2000, PENALTY_NONE, "Other");
    fill_cache(ALL_FILTERS);
    make_fail("solves", "DELETE");
    make_fail("solves", "INSERT");
    struct Case {
        const char* name;
        std::function<bool(DatabaseManager&)> op;  // whether the operation reported success
        const char* line;
    };
    const std::vector<Case> cases = {
        {"delete", [](DatabaseManager& d) { return d.delete_solve(1); }, "Delete Error: boom\n"},
        {"bulk_delete", [](DatabaseManager& d) { return d.bulk_delete_solves({1, 2}); }, "Bulk Delete Error: boom\n"},
        {"session", [](DatabaseManager& d) { return d.delete_session_solves_and_reindex("Main"); },
         "Delete Session Error: boom\n"},
        {"all", [](DatabaseManager& d) { return d.delete_all_solves(); }, "Delete All Solves Error: boom\n"},
        {"bulk_insert",
         [](DatabaseManager& d) {
             const int inserted = d.bulk_insert_solves({{1, 1, 0, "", "X", 3}});
             EXPECT_EQ(inserted, 0);
             return inserted != 0;
         },
         "Bulk Insert Error: boom\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printed_by([&] { EXPECT_FALSE(c.op(db)); }), c.line);
        EXPECT_EQ(db.get_solve_count(), 2);
        EXPECT_EQ(cache_filters().size(), ALL_FILTERS.size());
    }
    make_fail("stats_cache", "DELETE");
    EXPECT_EQ(printed_by([&] { EXPECT_FALSE(db.clear_stats_cache()); }), "Error clearing stats cache: boom\n");
    test::gui_connection(db)->exec("DROP TRIGGER fail_stats_cache_DELETE");
    test::gui_connection(db)->exec("DROP TABLE stats_cache");
    EXPECT_FALSE(db.has_full_scan_cache("Main", 3, "best_ao5"));
    EXPECT_THROW(db.get_cached_stat("Main", 3, "best_ao5"), DbError);
}

// A delete of many scattered ids reads the file through a memory map of its
// own: it must see the newest version of every page (some only in the log),
// leave the file sound and whole on a reopen, and end the map whatever happens.
TEST(SolveStoreLargeDelete, scattered_ids_leave_the_file_sound_and_the_map_ended) {
    struct Case {
        const char* name;
        bool checkpoint_first;  // false: the inserted pages are still in the log only
        bool fail;              // a trigger refuses the delete
    };
    const Case cases[] = {
        {"pages_in_the_file", true, false},
        {"pages_still_in_the_log", false, false},
        {"refused_delete", true, true},
    };
    constexpr int ROWS = 60000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDataDir dir;
        std::int64_t left = 0;
        QString file;
        {
            DatabaseManager db(QString(), "timer");
            file = db.DB_FILENAME();
            // Long scrambles, two sessions and sizes: the table and each index
            // span many more pages than the connection's cache holds, so the
            // delete writes some pages to the log before its commit.
            std::vector<BulkSolveRow> rows;
            for (int i = 0; i < ROWS; ++i)
                rows.push_back({1000.0 + i * 1.5, 9000 + i % 977, i % 50 == 0 ? 2 : 0,
                                "R U R' U' F2 D B' L2 U R2 F' D2 " + std::to_string(i), i % 3 ? "Main" : "B",
                                i % 7 ? 3 : 4});
            ASSERT_EQ(db.bulk_insert_solves(rows), ROWS);
            if (c.checkpoint_first) db.wal_checkpointer().wait_idle();
            SQLite::Database& conn = *test::gui_connection(db);
            if (c.fail) test::make_fail(conn, "solves", "DELETE");
            std::vector<std::int64_t> victims;
            for (std::int64_t id = ROWS; id >= 1; id -= 3) victims.push_back(id);  // not in id order
            victims.push_back(5);                                                 // a repeat
            victims.push_back(ROWS + 10);                                         // no such solve
            const std::string printed = printed_by([&] { EXPECT_EQ(db.bulk_delete_solves(victims), !c.fail); });
            EXPECT_EQ(printed, c.fail ? "Bulk Delete Error: boom\n" : "");
            EXPECT_EQ(conn.execAndGet("PRAGMA mmap_size").getInt64(), 0);
            const std::int64_t kept = c.fail ? ROWS : ROWS - ROWS / 3 - 1;  // ROWS, ROWS-3, ... and 5
            EXPECT_EQ(db.get_solve_count(), kept);
            // The survivors are exactly the ids not asked for.
            EXPECT_EQ(conn.execAndGet("SELECT count(*) FROM solves WHERE id % 3 = " + std::to_string(ROWS % 3) +
                                      " OR id = 5")
                          .getInt64(),
                      c.fail ? ROWS / 3 + 1 : 0);
            EXPECT_EQ(conn.execAndGet("PRAGMA integrity_check").getString(), "ok");
            db.wal_checkpointer().wait_idle();
            EXPECT_EQ(db.wal_checkpointer().frames_left_by_last(), 0);
            left = kept;
        }
        DatabaseManager reopened(file, "timer");
        EXPECT_EQ(reopened.get_solve_count(), left);
        EXPECT_EQ(test::gui_connection(reopened)->execAndGet("PRAGMA integrity_check").getString(), "ok");
        EXPECT_EQ(reopened.get_basic_stats_sql().total, left);
    }
}

TEST(SolveStoreOldCache, cache_without_start_id_column) {
    test::TempDataDir dir;
    const QString path = dir.file("old.db");
    {
        SQLite::Database raw = test::open_raw(path);
        raw.exec("CREATE TABLE stats_cache (id INTEGER PRIMARY KEY AUTOINCREMENT, session_name TEXT NOT NULL, "
                 "cube_size INTEGER NOT NULL, stat_key TEXT NOT NULL, stat_value INTEGER, last_solve_id INTEGER NOT "
                 "NULL, updated_at REAL NOT NULL, UNIQUE(session_name, cube_size, stat_key))");
    }
    // A handle of another type leaves the old table as it is.
    DatabaseManager other(path, "algdb");
    other.save_cached_stat("", 0, "best_mo3", 500, 7, 3);
    EXPECT_EQ(other.get_cached_stat("", 0, "best_mo3"), (CachedStat{500, 7, std::nullopt}));
    EXPECT_FALSE(other.get_cached_stat_start_id("", 0, "best_mo3").has_value());
}

}  // namespace
}  // namespace korvane
