// The solve log's pages, row lookups and id lookups against a plain ORDER BY of
// the same filter: every page of the anchored reads must list what SQLite's own
// sort lists, under every column, direction, filter and anchor spacing.
#include "storage/solve_log_store.h"

#include "core/db_error.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include <sqlite3.h>

namespace korvane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The sort keys as the log is meant to list them, written out again here as
// the oracle's ORDER BY.
const char* const EXPECTED_KEYS[SOLVE_COLUMN_COUNT] = {
    "id",
    "timestamp",
    "CASE WHEN penalty = 2 THEN 999999999 WHEN penalty = 1 THEN time_ms + 2000 ELSE time_ms END",
    "penalty",
    "cube_size",
    "scramble",
    "session_name",
};

struct FilterCase {
    const char* name;
    SolveLogFilter filter;
    const char* where;  // the same filter as SQL, for the oracle
};

const std::vector<FilterCase>& filter_cases() {
    static const std::vector<FilterCase> cases = {
        {"none", {}, ""},
        {"size_0_is_all_sizes", {std::nullopt, 0, std::nullopt, std::nullopt}, ""},
        {"empty_session_is_all", {std::string(), std::nullopt, std::nullopt, std::nullopt}, ""},
        {"cube_3", {std::nullopt, 3, std::nullopt, std::nullopt}, " WHERE cube_size = 3"},
        {"square1", {std::nullopt, -1, std::nullopt, std::nullopt}, " WHERE cube_size = -1"},
        {"session_A", {std::string("A"), std::nullopt, std::nullopt, std::nullopt}, " WHERE session_name = 'A'"},
        {"session_B_cube_3", {std::string("B"), 3, std::nullopt, std::nullopt},
         " WHERE session_name = 'B' AND cube_size = 3"},
        {"period", {std::nullopt, std::nullopt, 1300.0, 2200.5}, " WHERE timestamp >= 1300 AND timestamp <= 2200.5"},
        {"open_bounds", {std::nullopt, std::nullopt, 0.0, INFINITY}, ""},
        {"session_and_period", {std::string("A"), std::nullopt, 1100.0, std::nullopt},
         " WHERE session_name = 'A' AND timestamp >= 1100"},
        // Few enough rows that they are read and sorted rather than picked
        // out of a walk along the key's index.
        {"short_period", {std::nullopt, std::nullopt, 1000.0, 1090.0}, " WHERE timestamp >= 1000 AND timestamp <= 1090"},
        {"session_b_cube_4", {std::string("b"), 4, std::nullopt, std::nullopt},
         " WHERE session_name = 'b' AND cube_size = 4"},
        {"nothing_matches", {std::string("nobody"), std::nullopt, std::nullopt, std::nullopt},
         " WHERE session_name = 'nobody'"},
    };
    return cases;
}

// 2,000 solves full of ties and NULLs: few distinct penalties, sizes, sessions
// and scrambles, repeated timestamps that do not follow the ids, final times
// that meet across penalties (10.000 OK and 8.000 +2), and a few NULL columns.
class SolveLogFixture : public testing::Test {
protected:
    static constexpr int ROWS = 2000;

    static void SetUpTestSuite() {
        dir = new test::TempDataDir();
        db = new DatabaseManager(dir->file("log.db"), "timer");
        SQLite::Database& sql = *test::gui_connection(*db);
        std::mt19937 rng(7);
        const char* sessions[] = {"'A'", "'B'", "'b'", "''", "NULL", "'B'"};
        const char* scrambles[] = {"'R U'", "'R U2'", "''", "NULL", "'F'", "'R U'", "'D'"};
        const char* penalties[] = {"0", "0", "0", "1", "2", "NULL", "0"};
        const char* cubes[] = {"3", "3", "3", "3", "2", "-1", "NULL", "4"};
        const int times[] = {10000, 8000, 12345, 9999, 10000, 8000};
        SQLite::Transaction tx(sql);
        for (int i = 0; i < ROWS; ++i) {
            const double ts = 1000.0 + static_cast<double>(rng() % 1500) + (rng() % 3 == 0 ? 0.5 : 0.0);
            sql.exec("INSERT INTO solves (timestamp, time_ms, penalty, scramble, session_name, cube_size) VALUES (" +
                     std::to_string(ts) + ", " + std::to_string(times[rng() % 6]) + ", " + penalties[rng() % 7] +
                     ", " + scrambles[rng() % 7] + ", " + sessions[rng() % 6] + ", " + cubes[rng() % 8] + ")");
        }
        // A gap in the ids, as deletions leave.
        sql.exec("DELETE FROM solves WHERE id BETWEEN 500 AND 560");
        tx.commit();
    }
    static void TearDownTestSuite() {
        delete db;
        delete dir;
        db = nullptr;
        dir = nullptr;
    }

    // The ids of the filter in the order a plain ORDER BY gives.
    static std::vector<std::int64_t> expected_ids(const char* where, const SolveLogOrder& order) {
        const std::string key = EXPECTED_KEYS[static_cast<int>(order.column)];
        const std::string sql = "SELECT id FROM solves" + std::string(where) + " ORDER BY " + key +
                                (order.descending ? " DESC" : " ASC") + ", id DESC";
        std::vector<std::int64_t> out;
        for (const std::string& r : test::rows(*test::gui_connection(*db), sql)) out.push_back(std::stoll(r));
        return out;
    }

    static test::TempDataDir* dir;
    static DatabaseManager* db;
};

test::TempDataDir* SolveLogFixture::dir = nullptr;
DatabaseManager* SolveLogFixture::db = nullptr;

std::vector<std::int64_t> ids_of(const std::vector<SolveData>& page) {
    std::vector<std::int64_t> out;
    for (const SolveData& s : page) out.push_back(*s.id);
    return out;
}

struct TuningCase {
    const char* name;
    SolveLogStore::Tuning tuning;
};

void PrintTo(const TuningCase& c, std::ostream* os) { *os << c.name; }

class SolveLogOrders : public SolveLogFixture, public testing::WithParamInterface<TuningCase> {};

// For every column, direction and filter: the pages at and around every kind
// of anchor boundary, the ids at scattered rows, and the rows of scattered ids
// (some outside the filter, some not stored) all agree with the plain sort.
TEST_P(SolveLogOrders, pages_ids_and_rows_agree_with_a_plain_sort) {
    SolveLogStore store(db->connection_pool(), GetParam().tuning);
    std::mt19937 rng(11);
    std::set<SolveLogPlan> plans;
    for (const FilterCase& f : filter_cases()) {
        for (int column = 0; column < SOLVE_COLUMN_COUNT; ++column) {
            for (const bool descending : {true, false}) {
                const SolveLogOrder order{static_cast<SolveColumn>(column), descending};
                SCOPED_TRACE(std::string(f.name) + " column " + std::to_string(column) +
                             (descending ? " desc" : " asc"));
                const std::vector<std::int64_t> expected = expected_ids(f.where, order);
                const auto n = static_cast<std::int64_t>(expected.size());
                const SolveLogIndex index = store.index(f.filter, order);
                ASSERT_EQ(index.count, n);
                plans.insert(index.plan);

                // The whole list in pages of 100, as the view reads it.
                std::vector<std::int64_t> listed;
                for (std::int64_t first = 0; first < n; first += 100) {
                    const auto page = ids_of(store.page(index, first, 100));
                    listed.insert(listed.end(), page.begin(), page.end());
                }
                ASSERT_EQ(listed, expected);

                // Pages that start and end just around anchors, and at the end.
                std::vector<std::int64_t> starts = {0, n - 1, n - 2, std::max<std::int64_t>(0, n - 100)};
                const std::int64_t step = index.stride * std::max<std::int64_t>(7, n / index.stride / 25);
                for (std::int64_t k = index.stride; k < n; k += step)
                    for (const std::int64_t d : {-1, 0, 1}) starts.push_back(k + d);
                for (const std::int64_t first : starts) {
                    if (first < 0 || first >= n) continue;
                    const std::int64_t len = 1 + static_cast<std::int64_t>(rng() % 120);
                    const std::int64_t end = std::min(n, first + len);
                    const std::vector<std::int64_t> want(expected.begin() + first, expected.begin() + end);
                    ASSERT_EQ(ids_of(store.page(index, first, len)), want) << "first " << first << " len " << len;
                }
                EXPECT_THAT(store.page(index, n, 10), IsEmpty());

                // Ids at scattered rows (with repeats and rows past the end).
                std::vector<std::int64_t> rows = {n + 3, -1};
                std::vector<std::int64_t> want_ids;
                std::set<std::int64_t> picked;
                for (int i = 0; i < 25 && n > 0; ++i) picked.insert(static_cast<std::int64_t>(rng() % n));
                for (const std::int64_t r : picked) {
                    rows.push_back(r);
                    rows.push_back(r);
                    want_ids.push_back(expected[static_cast<std::size_t>(r)]);
                }
                EXPECT_EQ(store.ids_at_rows(index, rows), want_ids);

                // Rows of scattered ids, and of a run of neighbours in the list.
                std::vector<std::int64_t> ids = {0, 99999, 530};  // never stored, or deleted
                std::vector<SolveLogRow> want_rows;
                std::set<std::int64_t> rows_picked = picked;
                if (n > 40)
                    for (std::int64_t r = n / 2; r < n / 2 + 30; ++r) rows_picked.insert(r);
                for (const std::int64_t r : rows_picked) {
                    ids.push_back(expected[static_cast<std::size_t>(r)]);
                    want_rows.push_back({r, expected[static_cast<std::size_t>(r)]});
                }
                for (std::int64_t id = 1; id < 40; ++id)
                    if (std::find(expected.begin(), expected.end(), id) == expected.end()) ids.push_back(id);
                EXPECT_EQ(store.find_rows(index, ids), want_rows);
            }
        }
    }
    // The fixture reaches both ways of reading a stretch.
    EXPECT_EQ(plans, (std::set<SolveLogPlan>{SolveLogPlan::KEY_RANGE, SolveLogPlan::ID_LIST}));
}

// A "#" index made from the ids a caller has read is the index the store
// makes by its own read: the same count, stride, anchors and last row, so every
// page, row and id lookup answers the same. Other orders are made by a read.
TEST_P(SolveLogOrders, index_of_known_ids_is_the_index_of_a_read) {
    SolveLogStore store(db->connection_pool(), GetParam().tuning);
    for (const FilterCase& f : filter_cases()) {
        std::vector<std::int64_t> ascending = expected_ids(f.where, {SolveColumn::NUMBER, false});
        for (const SolveLogOrder order : {SolveLogOrder{SolveColumn::NUMBER, true}, SolveLogOrder{SolveColumn::NUMBER, false},
                                          SolveLogOrder{SolveColumn::TIME, true}}) {
            SCOPED_TRACE(std::string(f.name) + " column " + std::to_string(static_cast<int>(order.column)) +
                         (order.descending ? " desc" : " asc"));
            const SolveLogIndex read = store.index(f.filter, order);
            const SolveLogIndex known = store.index_of_ids(f.filter, order, ascending);
            EXPECT_EQ(known.filter, read.filter);
            EXPECT_EQ(known.order, read.order);
            EXPECT_EQ(known.plan, read.plan);
            EXPECT_EQ(known.count, read.count);
            EXPECT_EQ(known.stride, read.stride);
            ASSERT_EQ(known.anchors.size(), read.anchors.size());
            for (std::size_t i = 0; i < read.anchors.size(); ++i) {
                EXPECT_EQ(known.anchors[i].id, read.anchors[i].id) << i;
                EXPECT_EQ(known.anchors[i].key, read.anchors[i].key) << i;
            }
            EXPECT_EQ(known.last.id, read.last.id);
            EXPECT_EQ(known.last.key, read.last.key);
            EXPECT_EQ(known.ids, read.ids);
            const std::vector<std::int64_t> expected = expected_ids(f.where, order);
            std::vector<std::int64_t> listed;
            for (std::int64_t first = 0; first < known.count; first += 100) {
                const auto page = ids_of(store.page(known, first, 100));
                listed.insert(listed.end(), page.begin(), page.end());
            }
            EXPECT_EQ(listed, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, SolveLogOrders,
                         testing::Values(TuningCase{"every_row_an_anchor", {1, 100000}},
                                         TuningCase{"stride_8", {8, 100000}},
                                         TuningCase{"stride_doubling_past_16_anchors", {3, 16}},
                                         TuningCase{"time_read_in_three_parts", {8, 100000, 3, 1}},
                                         TuningCase{"default", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SolveLogFixture, anchors_thin_out_by_doubling_the_stride) {
    SolveLogStore store(db->connection_pool(), {3, 16});
    const SolveLogIndex index = store.index({}, {});
    // 1,939 rows: stride 3 doubles until at most 16 anchors remain.
    EXPECT_EQ(index.count, ROWS - 61);
    EXPECT_EQ(index.stride, 192);
    EXPECT_EQ(index.anchors.size(), 11u);
    const std::vector<std::int64_t> expected = expected_ids("", {});
    for (std::size_t i = 0; i < index.anchors.size(); ++i)
        EXPECT_EQ(index.anchors[i].id, expected[i * 192]) << i;
}

TEST_F(SolveLogFixture, plan_walks_a_key_index_only_where_it_lists_the_whole_order) {
    SolveLogStore store(db->connection_pool(), {8, 100000});
    struct Case {
        SolveLogFilter filter;
        SolveLogOrder order;
        SolveLogPlan plan;
    };
    const Case cases[] = {
        {{}, {SolveColumn::DATE, false}, SolveLogPlan::KEY_RANGE},
        {{}, {SolveColumn::CUBE, true}, SolveLogPlan::KEY_RANGE},
        // No index on the scramble, the final time or the status.
        {{}, {SolveColumn::SCRAMBLE, false}, SolveLogPlan::ID_LIST},
        {{}, {SolveColumn::TIME, false}, SolveLogPlan::ID_LIST},
        {{}, {SolveColumn::STATUS, true}, SolveLogPlan::ID_LIST},
        {{std::string("A"), std::nullopt, std::nullopt, std::nullopt}, {SolveColumn::NUMBER, true},
         SolveLogPlan::KEY_RANGE},  // the filter's index ends in the id
        {{std::nullopt, 3, std::nullopt, std::nullopt}, {SolveColumn::NUMBER, false}, SolveLogPlan::KEY_RANGE},
        // Under a filter the key's index would visit the rows of the whole file.
        {{std::string("A"), std::nullopt, std::nullopt, std::nullopt}, {SolveColumn::TIME, true},
         SolveLogPlan::ID_LIST},
        {{std::nullopt, 3, std::nullopt, std::nullopt}, {SolveColumn::STATUS, true}, SolveLogPlan::ID_LIST},
        {{std::nullopt, std::nullopt, 2000.0, 2001.0}, {SolveColumn::DATE, true}, SolveLogPlan::ID_LIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.order.column));
        EXPECT_EQ(store.index(c.filter, c.order).plan, c.plan);
    }
}

// More distinct values than the list places by bucket or rank: final times,
// and texts that share their first eight, sixteen or twenty-four bytes or
// more, a prefix of another, bytes above 0x7f (compared unsigned, as SQLite
// does), empty texts and NULLs, in both directions.
TEST(SolveLogStore, many_distinct_texts_list_as_a_plain_sort_does) {
    test::TempDataDir dir;
    DatabaseManager db(dir.file("t.db"), "timer");
    SQLite::Database& sql = *test::gui_connection(db);
    std::mt19937 rng(3);
    const char* stems[] = {"R U R' U' ", "R U R' U'", "R U R' U' F", "\xc3\xa9 R", "D2 ", "L2 R2 U2 D2 F2 B2 ",
                           "L2 R2 U2 D2 F2 B2 L2 R2 U2 D2 "};
    {
        SQLite::Transaction tx(sql);
        SQLite::Statement insert(sql, "INSERT INTO solves (timestamp, time_ms, scramble, cube_size) VALUES (?, ?, ?, 3)");
        for (int i = 0; i < 6000; ++i) {
            insert.bind(1, 1000.0 + i);
            insert.bind(2, 9000 + static_cast<int>(rng() % 20000));  // over 4,096 distinct, with ties
            const int pick = static_cast<int>(rng() % 9);
            if (pick == 7) {
                insert.bind(3);  // NULL
            } else {
                std::string text = pick == 6 ? std::string() : stems[pick == 8 ? 6 : pick];
                text += std::to_string(rng() % 5000);
                if (pick == 3) text = "\xc3\xa9" + text;
                if (pick == 8 && i % 10 == 0) text.resize(24);  // the long stem's first 24 bytes alone
                insert.bind(3, text);
            }
            insert.exec();
            insert.reset();
        }
        tx.commit();
    }
    for (const SolveLogFilter& filter : {SolveLogFilter{}, SolveLogFilter{std::nullopt, 3, std::nullopt, std::nullopt}}) {
        for (const SolveColumn column : {SolveColumn::SCRAMBLE, SolveColumn::TIME})
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(std::string(filter.cube_size ? "size 3" : "all") + " column " +
                         std::to_string(static_cast<int>(column)) + (descending ? " desc" : " asc"));
            std::vector<std::int64_t> expected;
            for (const std::string& r :
                 test::rows(sql, std::string("SELECT id FROM solves ORDER BY ") + EXPECTED_KEYS[static_cast<int>(column)] +
                                     (descending ? " DESC" : " ASC") + ", id DESC"))
                expected.push_back(std::stoll(r));
            const SolveLogIndex index = db.solve_log().index(filter, {column, descending});
            std::vector<std::int64_t> listed;
            for (std::int64_t first = 0; first < index.count; first += 100) {
                const auto page = ids_of(db.solve_log().page(index, first, 100));
                listed.insert(listed.end(), page.begin(), page.end());
            }
            EXPECT_EQ(listed, expected);
        }
    }
}

// Final times with many distinct values, every penalty (a DNF's key far
// above the times), ties across penalties, keys at both ends of the 64-bit
// range, and keys of other types among integers: each direction lists as
// SQLite's own sort does.
TEST(SolveLogStore, many_distinct_final_times_list_as_a_plain_sort_does) {
    test::TempDataDir dir;
    DatabaseManager db(dir.file("t.db"), "timer");
    SQLite::Database& sql = *test::gui_connection(db);
    std::mt19937 rng(11);
    {
        SQLite::Transaction tx(sql);
        SQLite::Statement insert(sql, "INSERT INTO solves (timestamp, time_ms, penalty, cube_size) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < 7000; ++i) {
            insert.bind(1, 1000.0 + i);
            std::int64_t time = 1000 + static_cast<int>(rng() % 30000);
            if (i == 100) time = std::numeric_limits<std::int64_t>::min() + 7;
            if (i == 200) time = std::numeric_limits<std::int64_t>::max() - 5000;
            if (i == 300) time = -250;
            insert.bind(2, time);
            const unsigned pick = rng() % 20;
            if (pick == 0)
                insert.bind(3);  // NULL counts as no penalty
            else
                insert.bind(3, pick < 3 ? 2 : (pick < 6 ? 1 : 0));
            // The 5x5 solves' keys change type partway through the list: a
            // real and a text after integers and NULL penalties.
            if (i == 1000) insert.bind(2, 12.5);
            if (i == 2008) {
                insert.bind(2, "abc");
                insert.bind(3, 0);
            }
            insert.bind(4, i % 9 == 0 ? 4 : (i % 9 == 1 ? 5 : 3));
            insert.exec();
            insert.reset();
        }
        tx.commit();
    }
    struct Case {
        const char* name;
        SolveLogFilter filter;
        const char* where;
    };
    const Case cases[] = {
        {"all", {}, ""},
        {"size_3", {std::nullopt, 3, std::nullopt, std::nullopt}, " WHERE cube_size = 3"},
        {"size_5_mixed_types", {std::nullopt, 5, std::nullopt, std::nullopt}, " WHERE cube_size = 5"},
    };
    for (const Case& c : cases)
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (descending ? " desc" : " asc"));
            std::vector<std::int64_t> expected;
            for (const std::string& r :
                 test::rows(sql, std::string("SELECT id FROM solves") + c.where + " ORDER BY " +
                                     EXPECTED_KEYS[static_cast<int>(SolveColumn::TIME)] +
                                     (descending ? " DESC" : " ASC") + ", id DESC"))
                expected.push_back(std::stoll(r));
            // Read in one part and in three at once (the file spans 7,000 ids).
            for (const SolveLogStore::Tuning tuning : {SolveLogStore::Tuning{}, SolveLogStore::Tuning{32, 65536, 3, 1}}) {
                SCOPED_TRACE(tuning.parts);
                SolveLogStore store(db.connection_pool(), tuning);
                const SolveLogIndex index = store.index(c.filter, {SolveColumn::TIME, descending});
                std::vector<std::int64_t> listed;
                for (std::int64_t first = 0; first < index.count; first += 500) {
                    const auto page = ids_of(store.page(index, first, 500));
                    listed.insert(listed.end(), page.begin(), page.end());
                }
                EXPECT_EQ(listed, expected);
            }
        }
}

TEST(SolveLogStore, rows_read_with_empty_texts_for_null_and_size_3_for_a_missing_size) {
    test::TempDataDir dir;
    DatabaseManager db(dir.file("t.db"), "timer");
    test::gui_connection(db)->exec(
        "INSERT INTO solves (timestamp, time_ms, penalty, scramble, session_name, cube_size) VALUES "
        "(1700000000.5, 12345, 1, NULL, NULL, NULL), (1700000001.25, 999, 2, 'R U', 'Main', -2)");
    const SolveLogIndex index = db.solve_log().index({}, {SolveColumn::NUMBER, false});
    const std::vector<SolveData> page = db.solve_log().page(index, 0, 10);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].id, 1);
    EXPECT_DOUBLE_EQ(page[0].timestamp, 1700000000.5);
    EXPECT_EQ(page[0].time_ms, 12345);
    EXPECT_EQ(page[0].penalty, Penalty::PLUS_2);
    EXPECT_EQ(page[0].scramble, "");
    EXPECT_EQ(page[0].session_name, "");
    EXPECT_EQ(page[0].cube_size, 3);
    EXPECT_EQ(page[1].penalty, Penalty::DNF);
    EXPECT_EQ(page[1].scramble, "R U");
    EXPECT_EQ(page[1].session_name, "Main");
    EXPECT_EQ(page[1].cube_size, -2);
}

TEST(SolveLogStore, empty_file_and_empty_requests_read_nothing) {
    test::TempDataDir dir;
    DatabaseManager db(dir.file("t.db"), "timer");
    const SolveLogIndex index = db.solve_log().index({}, {SolveColumn::TIME, true});
    EXPECT_EQ(index.count, 0);
    EXPECT_THAT(db.solve_log().page(index, 0, 100), IsEmpty());
    EXPECT_THAT(db.solve_log().ids_at_rows(index, {0, 1}), IsEmpty());
    EXPECT_THAT(db.solve_log().find_rows(index, {1}), IsEmpty());

    SolveData s;
    s.time_ms = 5000;
    const std::int64_t id = db.add_solve(s);
    const SolveLogIndex one = db.solve_log().index({}, {});
    EXPECT_THAT(db.solve_log().ids_at_rows(one, {}), IsEmpty());
    EXPECT_THAT(db.solve_log().find_rows(one, {}), IsEmpty());
    EXPECT_THAT(db.solve_log().find_rows(one, {id}), ElementsAre(SolveLogRow{0, id}));
}

// A session name is a bound value, never part of the statement.
TEST(SolveLogStore, filter_texts_are_bound_values) {
    test::TempDataDir dir;
    DatabaseManager db(dir.file("t.db"), "timer");
    SolveData s;
    s.session_name = "x' OR '1'='1";
    db.add_solve(s);
    s.session_name = "Main";
    db.add_solve(s);
    const SolveLogIndex index = db.solve_log().index({std::string("x' OR '1'='1"), std::nullopt, std::nullopt,
                                                    std::nullopt},
                                                   {SolveColumn::SESSION, false});
    ASSERT_EQ(index.count, 1);
    EXPECT_EQ(db.solve_log().page(index, 0, 10).at(0).session_name, "x' OR '1'='1");
}

// Many ids take more bound values than one statement of this library allows:
// the lookups split and still number every row.
TEST(SolveLogStore, more_ids_than_one_statement_binds) {
    test::TempDataDir dir;
    DatabaseManager db(dir.file("t.db"), "timer");
    std::vector<BulkSolveRow> rows(3000);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].timestamp = 1000.0 + static_cast<double>(i);
        rows[i].time_ms = 5000 + static_cast<std::int64_t>((i * 7919) % 3000);
    }
    ASSERT_EQ(db.bulk_insert_solves(rows), 3000);
    SQLite::Database& sql = *test::gui_connection(db);
    const int old_limit = sqlite3_limit(sql.getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, 200);
    SolveLogStore store(db.connection_pool(), {4, 100000});
    // Anchored along the timestamps' index: finding a row reads the keys of its ids.
    const SolveLogIndex index = store.index({}, {SolveColumn::DATE, false});
    ASSERT_EQ(index.plan, SolveLogPlan::KEY_RANGE);
    std::vector<std::int64_t> every_third;
    for (std::int64_t id = 1; id <= 3000; id += 3) every_third.push_back(id);
    const std::vector<SolveLogRow> found = store.find_rows(index, every_third);
    sqlite3_limit(sql.getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, old_limit);
    ASSERT_EQ(found.size(), every_third.size());
    const std::vector<std::int64_t> all = store.ids_at_rows(index, [] {
        std::vector<std::int64_t> r(3000);
        for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::int64_t>(i);
        return r;
    }());
    for (const SolveLogRow& r : found) EXPECT_EQ(all.at(static_cast<std::size_t>(r.row)), r.id);
}

TEST(SolveLogStore, failures_reach_the_caller_as_db_error) {
    test::TempDataDir dir;
    DatabaseManager db(dir.file("t.db"), "timer");
    SolveData s;
    db.add_solve(s);
    const SolveLogIndex index = db.solve_log().index({}, {});
    test::gui_connection(db)->exec("DROP TABLE solves");
    EXPECT_THROW(db.solve_log().index({}, {}), DbError);
    EXPECT_THROW(db.solve_log().page(index, 0, 10), DbError);
    EXPECT_THROW(db.solve_log().ids_at_rows(index, {0}), DbError);
    EXPECT_THROW(db.solve_log().find_rows(index, {1}), DbError);
}

}  // namespace
}  // namespace korvane
