// The aggregates of a whole filter are kept between reads and brought up to
// date from the solves stored since; after every kind of change of the stored
// solves they must equal a fresh read. The fresh read is the same filter with
// a period that holds every solve: a period's aggregates are never kept.
#include "storage/connection_pool.h"
#include "storage/database_manager.h"
#include "storage/solve_aggregates.h"
#include "storage/solve_bulk_run.h"

#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "storage/solve_store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

void PrintTo(const BasicStats& s, std::ostream* os) {
    auto opt = [](const auto& v) { return v ? testing::PrintToString(*v) : std::string("-"); };
    *os << "{total " << s.total << ", dnf " << s.dnf_count << ", best " << opt(s.best) << " #" << opt(s.best_id)
        << ", worst " << opt(s.worst) << " #" << opt(s.worst_id) << ", median " << opt(s.median) << ", mean "
        << opt(s.mean) << ", stddev " << opt(s.stddev) << ", max id " << s.max_id << "}";
}

namespace {

struct Filter {
    const char* session;
    CubeSizeCode size;
};
// As many filters as the handle keeps sets for, so that every read after the
// first brings a kept set up to date.
constexpr Filter FILTERS[] = {{"", 0}, {"Main", 3}};

// Stores a solve a second after the one before it; `added` counts them.
std::int64_t add_next_solve(DatabaseManager& db, int& added, std::int64_t time_ms, Penalty penalty,
                            const std::string& session, CubeSizeCode size) {
    SolveData s;
    s.timestamp = 1000.0 + static_cast<double>(++added);
    s.time_ms = time_ms;
    s.penalty = penalty;
    s.session_name = session;
    s.cube_size = size;
    return db.add_solve(s);
}

class SolveAggregatesTest : public testing::Test {
protected:
    std::int64_t add(std::int64_t time_ms, Penalty penalty = Penalty::NONE, const std::string& session = "Main",
                     CubeSizeCode size = 3) {
        return add_next_solve(db, _added, time_ms, penalty, session, size);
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

// ---- The aggregates kept in the file, for a handle (a new process) without a set

// The median and deviation of many times, against a plain sort of them: the
// times are sorted by their digits past a few thousand, over narrow and wide
// spreads, negative ones, and a second batch merged into the first.
TEST(FilterAggregatesOfManyTimes, median_and_deviation_are_those_of_a_plain_sort) {
    struct Case {
        const char* name;
        std::int64_t low;
        std::uint64_t spread;
        std::size_t first_batch;
        std::size_t second_batch;
    };
    const Case cases[] = {
        {"one_digit_of_spread", 9000, 1500, 6000, 0},
        {"minutes_of_spread", 5000, 600000, 20000, 0},
        {"wide_and_negative", -4'000'000'000'000LL, 8'000'000'000'000ULL, 9000, 0},
        {"all_equal", 12345, 1, 5000, 0},
        {"second_batch_merged", 7000, 90000, 5000, 7000},
        {"small_second_batch", 7000, 90000, 8000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t state = 88172645463325252ULL;
        auto next = [&] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        FilterAggregates set;
        std::vector<std::int64_t> finals;
        std::int64_t id = 0;
        auto add_batch = [&](std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::int64_t time = c.low + static_cast<std::int64_t>(next() % c.spread);
                const int penalty = next() % 50 == 0 ? 2 : (next() % 20 == 0 ? 1 : 0);
                set.add(++id, time, penalty);
                if (penalty != 2) finals.push_back(time + (penalty == 1 ? 2000 : 0));
            }
        };
        add_batch(c.first_batch);
        if (c.second_batch) {
            set.stats();
            add_batch(c.second_batch);
        }
        const BasicStats got = set.stats();
        std::sort(finals.begin(), finals.end());
        ASSERT_EQ(got.total, id);
        ASSERT_TRUE(got.median);
        EXPECT_EQ(*got.median, finals[static_cast<std::size_t>(id / 2)]);
        EXPECT_EQ(got.best, finals.front());
        EXPECT_EQ(got.worst, finals.back());
        // The deviation sums in the sorted order, so it is the same to the bit.
        long double sum = 0;
        for (const std::int64_t f : finals) sum += f;
        const long double mean = sum / static_cast<long double>(finals.size());
        long double squares = 0;
        for (const std::int64_t f : finals) squares += (f - mean) * (f - mean);
        const long double variance = squares / static_cast<long double>(finals.size());
        if (variance > 0) {
            ASSERT_TRUE(got.stddev);
            EXPECT_EQ(*got.stddev, static_cast<double>(std::sqrt(variance)));
        } else {
            EXPECT_FALSE(got.stddev);
        }
    }
}

TEST(StoredAggregates, the_stored_form_gives_back_every_field_bit_for_bit) {
    auto bits = [](std::optional<double> d) -> std::optional<std::uint64_t> {
        if (!d) return std::nullopt;
        return std::bit_cast<std::uint64_t>(*d);
    };
    const double third = 40000.0 / 3.0;  // every bit of the fraction in use
    struct Case {
        const char* name;
        BasicStats stats;
    };
    const Case cases[] = {
        {"no solves", {}},
        {"only DNFs", {3, {}, {}, {}, {}, {}, 3, 9, {}, {}}},
        {"one solve", {1, 7000, 7000, 7000.0, 7000, {}, 0, 4, 4, 4}},
        {"a whole-millisecond mean", {4, 1000, 4000, 2500.0, 3000, 1118.033988749895, 0, 12, 2, 12}},
        {"fractions with every bit, ids past 2^53",
         {std::int64_t{1} << 40, -5, std::numeric_limits<std::int64_t>::max(), third, 13333, std::nextafter(third, 0.0), 17,
          (std::int64_t{1} << 53) + 1, (std::int64_t{1} << 53) + 3, (std::int64_t{1} << 53) + 7}},
        {"a deviation too small to print", {2, 1, 1, 1.0, 1, std::numeric_limits<double>::denorm_min(), 0, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<BasicStats> back = basic_stats_from_stored(stored_basic_stats(c.stats), c.stats.max_id);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.stats);
        // == on doubles would let a -0.0 pass for a 0.0.
        EXPECT_EQ(bits(back->mean), bits(c.stats.mean));
        EXPECT_EQ(bits(back->stddev), bits(c.stats.stddev));
    }
    // The largest id is the row's own.
    EXPECT_EQ(basic_stats_from_stored(stored_basic_stats(cases[2].stats), 99)->max_id, 99);
}

TEST(StoredAggregates, a_value_of_another_form_is_not_taken) {
    const std::string good = stored_basic_stats({1, 7000, 7000, 7000.0, 7000, {}, 0, 4, 4, 4});
    std::string other_format = good;
    other_format[0] = 2;
    std::string unknown_field = good;
    unknown_field[1] = static_cast<char>(unknown_field[1] | 0x80);
    for (const std::string& value : {std::string(), good.substr(0, good.size() - 1), good + '\0', other_format,
                                     unknown_field, std::string("1234")}) {
        SCOPED_TRACE(testing::PrintToString(value));
        EXPECT_FALSE(basic_stats_from_stored(value, 4).has_value());
    }
}

// A file with solves in two sessions and two sizes; the newest solve is Main's
// 3x3x3 one, so that an edit of older solves leaves every filter's largest id
// as it was and only the removal of a row can keep its aggregates from being
// taken.
// The virtual machine steps of the aggregate reads that a connection runs while it lives.
class AggregateReadSteps {
public:
    explicit AggregateReadSteps(SQLite::Database& db) : _db(db.getHandle()) {
        sqlite3_trace_v2(_db, SQLITE_TRACE_PROFILE, &AggregateReadSteps::on_trace, this);
    }
    ~AggregateReadSteps() { sqlite3_trace_v2(_db, 0, nullptr, nullptr); }
    AggregateReadSteps(const AggregateReadSteps&) = delete;
    AggregateReadSteps& operator=(const AggregateReadSteps&) = delete;
    int steps() const { return _steps; }

private:
    static int on_trace(unsigned, void* self, void* p, void*) {
        auto* stmt = static_cast<sqlite3_stmt*>(p);
        const std::string sql = sqlite3_sql(stmt);
        const int steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
        if (sql.find("SELECT id, time_ms, penalty FROM solves") != std::string::npos)
            static_cast<AggregateReadSteps*>(self)->_steps += steps;
        return 0;
    }
    sqlite3* _db;
    int _steps = 0;
};

class StoredAggregatesTest : public testing::Test {
protected:
    // All sessions and sizes, one session, one size, one session and size.
    static constexpr Filter STORED_FILTERS[] = {{"", 0}, {"Main", 0}, {"", 3}, {"Main", 3}};
    static constexpr int SOLVES = 40;

    void SetUp() override { fill(); }

    void fill() {
        ids.clear();
        for (int i = 0; i < SOLVES - 1; ++i) {
            const int p = (i * 7) % 11;
            ids.push_back(add(9000 + (i * 613) % 5000 + _round * 17, p == 0 ? Penalty::DNF : p == 1 ? Penalty::PLUS_2 : Penalty::NONE,
                              i % 3 ? "Main" : "Other", i % 4 ? 3 : 2));
        }
        ids.push_back(add(12000 + _round, Penalty::NONE, "Main", 3));
    }

    std::int64_t add(std::int64_t time_ms, Penalty penalty, const std::string& session, CubeSizeCode size) {
        return add_next_solve(db, _added, time_ms, penalty, session, size);
    }

    // The aggregates from every solve: a period's are never kept or stored.
    static BasicStats full_read(DatabaseManager& handle, const Filter& f) {
        return handle.get_basic_stats_sql(f.session, f.size, 1e-9, INFINITY);
    }
    static BasicStats whole(DatabaseManager& handle, const Filter& f) {
        return handle.get_basic_stats_sql(f.session, f.size);
    }
    // The whole filter's aggregates with the steps their read took on the handle's connection.
    static std::pair<BasicStats, int> whole_counting_steps(DatabaseManager& handle, const Filter& f) {
        AggregateReadSteps reads(test::thread_connection(handle));
        BasicStats stats = whole(handle, f);
        return {stats, reads.steps()};
    }

    // Puts `value` in place of the filter's stored aggregates, keeping their largest id.
    void plant(const Filter& f, const BasicStats& value) {
        SQLite::Statement q(test::thread_connection(db),
                            "UPDATE stats_cache SET stat_value = ? WHERE session_name = ? AND cube_size = ? AND "
                            "stat_key = 'basic_stats'");
        const std::string stored = stored_basic_stats(value);
        q.bind(1, stored.data(), static_cast<int>(stored.size()));
        q.bind(2, f.session);
        q.bind(3, f.size);
        ASSERT_EQ(q.exec(), 1) << "no stored row for session '" << f.session << "' size " << f.size;
    }

    // Recognisably not the aggregates of any solves of the file.
    static BasicStats planted(std::int64_t max_id) { return {777777, 1, 2, 3.5, 4, 5.5, 6, max_id, 7, 8}; }

    test::TempDataDir dir;
    QString path = dir.file("timer.db");
    DatabaseManager db{path, "timer"};
    std::vector<std::int64_t> ids;
    int _added = 0;
    int _round = 0;
};

TEST_F(StoredAggregatesTest, a_new_handle_on_an_unchanged_file_takes_them_without_reading_the_solves) {
    std::vector<BasicStats> first;
    for (const Filter& f : STORED_FILTERS) first.push_back(whole(db, f));
    {
        DatabaseManager fresh(path, "timer");
        for (std::size_t i = 0; i < std::size(STORED_FILTERS); ++i) {
            SCOPED_TRACE(STORED_FILTERS[i].session + std::string("/") + std::to_string(STORED_FILTERS[i].size));
            EXPECT_EQ(whole(fresh, STORED_FILTERS[i]), first[i]);
            EXPECT_EQ(whole(fresh, STORED_FILTERS[i]), full_read(fresh, STORED_FILTERS[i]));
        }
    }
    // What the new handle returns is the stored row, not a read of the solves.
    for (std::size_t i = 0; i < std::size(STORED_FILTERS); ++i) plant(STORED_FILTERS[i], planted(first[i].max_id));
    DatabaseManager fresh(path, "timer");
    for (std::size_t i = 0; i < std::size(STORED_FILTERS); ++i) EXPECT_EQ(whole(fresh, STORED_FILTERS[i]), planted(first[i].max_id));
    // A handle with a set of its own goes by the set.
    EXPECT_EQ(whole(db, STORED_FILTERS[3]), first[3]);
}

TEST_F(StoredAggregatesTest, a_solve_added_after_the_row_is_read_with_all_the_others_and_stored_again) {
    const Filter main3 = STORED_FILTERS[3];
    whole(db, main3);
    plant(main3, planted(ids.back()));
    const std::int64_t added = add(3000, Penalty::NONE, "Main", 3);
    DatabaseManager fresh(path, "timer");
    const BasicStats after = whole(fresh, main3);
    EXPECT_EQ(after, full_read(fresh, main3));
    EXPECT_EQ(after.max_id, added);
    EXPECT_EQ(after.best, 3000);
    // The new result is what the next new handle takes.
    plant(main3, planted(added));
    DatabaseManager next(path, "timer");
    EXPECT_EQ(whole(next, main3), planted(added));
}

TEST_F(StoredAggregatesTest, a_new_handle_that_kept_them_reads_only_the_solves_after_them) {
    const Filter main3 = STORED_FILTERS[3];
    whole(db, main3);
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        DatabaseManager fresh(path, "timer");
        const BasicStats from_row = whole(fresh, main3);
        if (keep) fresh.solves().keep_aggregates_of(main3.session, main3.size, {});
        add(2500, Penalty::NONE, "Main", 3);
        const auto [after, steps] = whole_counting_steps(fresh, main3);
        EXPECT_EQ(after, full_read(fresh, main3));
        EXPECT_EQ(after.total, from_row.total + 1);
        // A read of every solve of the filter takes several steps per solve.
        if (keep)
            EXPECT_LT(steps, SOLVES);
        else
            EXPECT_GT(steps, SOLVES);
    }
}

TEST_F(StoredAggregatesTest, a_keep_given_up_halfway_keeps_nothing) {
    // A request that comes while the keep still chooses how to read (fewer
    // solves than one poll of the abort check while reading rows) is answered
    // as soon as one that comes while the rows arrive: neither keeps a set, and
    // the next read after a new solve reads every solve again.
    const Filter main3 = STORED_FILTERS[3];
    for (const int extra : {0, 9000}) {
        SCOPED_TRACE(extra);
        if (extra > 0) {
            std::vector<BulkSolveRow> rows;
            for (int i = 0; i < extra; ++i)
                rows.push_back({3000.0 + i, 9000 + i % 500, i % 40 == 0 ? 2 : 0, "R", "Main", 3});
            ASSERT_EQ(db.bulk_insert_solves(rows), extra);
        }
        whole(db, main3);
        DatabaseManager fresh(path, "timer");
        whole(fresh, main3);  // from the file's row: the handle keeps no set
        EXPECT_THROW(fresh.solves().keep_aggregates_of(main3.session, main3.size, [] { return true; }), ReadAborted);
        add(2500, Penalty::NONE, "Main", 3);
        const auto [after, steps] = whole_counting_steps(fresh, main3);
        EXPECT_EQ(after, full_read(fresh, main3));
        EXPECT_GT(steps, SOLVES);
    }
}

// Every edit that can leave a filter's largest id alone removes the stored
// aggregates of the filters it changes. Each filter's row is planted with
// values no read could give, so that a row an edit forgot shows; a filter
// whose aggregates the edit did not change may keep its row. The row a new
// handle then stores must equal a full read for the handle after it.
TEST_F(StoredAggregatesTest, no_edit_leaves_a_row_that_a_new_handle_would_take_stale) {
    auto main_csv = [&] {
        dir.write_file("in.csv", "No.;Time;Comment;Scramble;Date;P.\r\n1;8.123;[Main][3x3];R U;2024-01-01 10:00:00;\r\n"
                                 "2;9.456+;[Main][3x3];F;2024-01-01 10:01:00;+2\r\n");
        return dir.file("in.csv");
    };
    struct Edit {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Edit> edits = {
        {"a penalty", [&] { db.update_penalty(ids[5], Penalty::DNF); }},
        {"a penalty removed", [&] { db.update_penalty(ids[19], Penalty::NONE); }},
        {"a changed time", [&] { db.solves().update_time(ids[5], 1500); }},
        {"an old solve deleted", [&] { ASSERT_TRUE(db.delete_solve(ids[2])); }},
        {"the newest solve deleted", [&] { ASSERT_TRUE(db.delete_solve(ids.back())); }},
        {"old solves deleted together", [&] { ASSERT_TRUE(db.bulk_delete_solves({ids[1], ids[5], ids[10]})); }},
        {"penalties of many", [&] { db.solves().bulk_update_penalty({ids[1], ids[2], ids[7]}, Penalty::PLUS_2); }},
        {"solves merged into another session", [&] { db.solves().bulk_update_session({ids[0], ids[3], ids[6]}, "Main"); }},
        {"solves moved out of a session", [&] { db.solves().bulk_update_session({ids[1], ids[2]}, "Other"); }},
        {"a session renamed onto another (a merge)", [&] { db.solves().rename_session_solves("Other", "Main"); }},
        {"a session renamed away", [&] { db.solves().rename_session_solves("Main", "Renamed"); }},
        {"a session removed", [&] { ASSERT_TRUE(db.delete_session_solves_and_reindex("Other")); }},
        {"a deletion through another handle on the file",
         [&] {
             DatabaseManager other(path, "timer");
             ASSERT_TRUE(other.bulk_delete_solves({ids[7], ids[8]}));
         }},
        {"everything deleted and as many solves stored again (the same ids)",
         [&] {
             ASSERT_TRUE(db.delete_all_solves());
             ++_round;
             fill();
         }},
        {"an import into a session", [&] { EXPECT_EQ(db.import_from_csv(main_csv(), "Main"), 2); }},
        {"a bulk insert", [&] { ASSERT_EQ(db.bulk_insert_solves({{5000.0, 4000, 0, "R", "Other", 3}}), 1); }},
        {"a new solve", [&] { add(4000, Penalty::PLUS_2, "Main", 2); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        // A new file for each edit.
        db.delete_all_solves();
        _round = 0;
        fill();
        std::vector<BasicStats> before;
        for (const Filter& f : STORED_FILTERS) {
            before.push_back(whole(db, f));
            plant(f, planted(before.back().max_id));
        }
        e.run();
        bool any_changed = false;
        {
            DatabaseManager fresh(path, "timer");
            for (std::size_t i = 0; i < std::size(STORED_FILTERS); ++i) {
                const Filter& f = STORED_FILTERS[i];
                SCOPED_TRACE(std::string("session '") + f.session + "' size " + std::to_string(f.size));
                const BasicStats full = full_read(fresh, f);
                if (full == before[i]) continue;
                any_changed = true;
                // The count of every solve is taken from the same row while it is current.
                if (std::string(f.session).empty() && f.size == 0) {
                    EXPECT_EQ(fresh.get_solve_count(), full.total);
                }
                EXPECT_EQ(whole(fresh, f), full);
            }
        }
        EXPECT_TRUE(any_changed) << "the edit changed no filter: it shows nothing";
        DatabaseManager next(path, "timer");
        for (std::size_t i = 0; i < std::size(STORED_FILTERS); ++i) {
            const Filter& f = STORED_FILTERS[i];
            SCOPED_TRACE(std::string("next handle, session '") + f.session + "' size " + std::to_string(f.size));
            const BasicStats full = full_read(next, f);
            if (full != before[i]) {
                EXPECT_EQ(whole(next, f), full);
            }
        }
    }
}

TEST_F(StoredAggregatesTest, clearing_the_cache_clears_them) {
    struct Clear {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Clear> clears = {
        {"everything", [&] { ASSERT_TRUE(db.clear_stats_cache()); }},
        {"the filters of a session", [&] { ASSERT_TRUE(db.clear_stats_cache("Main")); }},
        {"the filters of a size", [&] { ASSERT_TRUE(db.clear_stats_cache("", 3)); }},
        {"invalidated everywhere", [&] { db.invalidate_cache(); }},
    };
    const Filter main3 = STORED_FILTERS[3];
    for (const Clear& c : clears) {
        SCOPED_TRACE(c.name);
        whole(db, main3);
        plant(main3, planted(ids.back()));
        c.run();
        DatabaseManager fresh(path, "timer");
        EXPECT_EQ(whole(fresh, main3), full_read(fresh, main3));
    }
}

// A read that an edit overtakes (the edit begins or ends while the read is
// under way) keeps its result out of the file: it may hold the solves as they
// were before the edit, and the edit leaves the largest id as it was.
TEST_F(StoredAggregatesTest, a_read_overtaken_by_an_edit_stores_nothing) {
    const Filter main3 = STORED_FILTERS[3];
    std::vector<BulkSolveRow> rows;  // more than one poll of the abort check: the edit comes mid-read
    for (int i = 0; i < 9000; ++i) rows.push_back({5000.0 + i, 9000 + i % 700, i % 50 == 0 ? 2 : 0, "R", "Main", 3});
    struct Case {
        const char* name;
        bool catch_up;  // the handle has a set, brought up to date by the read
        Penalty penalty;  // of two old Main 3x3x3 solves, set mid-read
    };
    for (const Case c : {Case{"a read of every solve", false, Penalty::DNF},
                         Case{"a kept set catching up", true, Penalty::PLUS_2}}) {
        SCOPED_TRACE(c.name);
        DatabaseManager reader(path, "timer");
        if (c.catch_up) whole(reader, main3);
        ASSERT_EQ(db.bulk_insert_solves(rows), 9000);
        const std::int64_t newest = db.get_max_solve_id("Main", 3);
        bool edited = false;
        // Once the read of the rows is stepping, holding its snapshot (its abort check
        // is also polled before, while it chooses a plan).
        sqlite3* const reading = test::thread_connection(reader).getHandle();
        const auto mid_read = [reading] {
            for (sqlite3_stmt* q = sqlite3_next_stmt(reading, nullptr); q; q = sqlite3_next_stmt(reading, q))
                if (sqlite3_stmt_busy(q) && std::string_view(sqlite3_sql(q)).find("SELECT id, time_ms, penalty") == 0)
                    return true;
            return false;
        };
        const auto edit_mid_read = [&] {
            if (!edited && mid_read()) {
                edited = true;
                // Through another handle on the file, while the read holds its own snapshot.
                db.update_penalty(ids[1], c.penalty);
                db.update_penalty(ids[5], c.penalty);
            }
            return false;
        };
        const BasicStats overtaken = reader.get_basic_stats_sql("Main", 3, 0, INFINITY, edit_mid_read);
        ASSERT_TRUE(edited);
        EXPECT_EQ(overtaken.max_id, newest);
        DatabaseManager fresh(path, "timer");
        const BasicStats full = full_read(fresh, main3);
        EXPECT_NE(full, overtaken);
        EXPECT_EQ(whole(fresh, main3), full);
    }
}

// Another connection writing (a bulk import holds the file for its whole run)
// is not waited for: the aggregates come back at once, and a later read
// stores them.
TEST_F(StoredAggregatesTest, a_file_another_connection_is_writing_is_not_waited_for) {
    const Filter main3 = STORED_FILTERS[3];
    auto stored_rows = [&] {
        return test::thread_connection(db)
            .execAndGet("SELECT COUNT(*) FROM stats_cache WHERE stat_key = 'basic_stats'")
            .getInt();
    };
    DatabaseManager importer(path, "timer");
    SQLite::Database& writer = test::thread_connection(importer);
    writer.exec("BEGIN IMMEDIATE");
    const auto start = std::chrono::steady_clock::now();
    const BasicStats stats = whole(db, main3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(BUSY_TIMEOUT_MS / 2));
    EXPECT_EQ(stats, full_read(db, main3));
    EXPECT_EQ(stored_rows(), 0);
    writer.exec("ROLLBACK");
    EXPECT_EQ(whole(db, main3), stats);
    EXPECT_EQ(stored_rows(), 1);
}

}  // namespace
}  // namespace korvane
