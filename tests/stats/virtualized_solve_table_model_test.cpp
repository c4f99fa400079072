/*
 * These tests check the table model behind the solve log against a real database file in a
 * temporary directory. Each test inserts solves through the fixture, builds a model over the same
 * database, and then reads cells, rows, ids or selections back through the model's public calls.
 * The model counts its rows when it is built and keeps a bounded cache of the rows it reads, so a
 * change made in the database shows only after refresh(). Several tests build two models, or
 * recompute the expected order in memory, and compare whole listings instead of fixed values.
 */
#include "stats/virtualized_solve_table_model.h"

#include "core/db_error.h"
#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "storage/solve_store.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace korvane {
namespace {

using test::printed_by;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The constructor body runs after dir and db exist, and the destructor body runs before they go,
// so the settings instance is set up and cleared while the temporary directory is still there.
class SolveLogModelTest : public testing::Test {
protected:
    // The two colours differ from each other, so a cell's foreground tells which penalty it was
    // painted for.
    SolveLogModelTest() {
        SettingsManager& s = SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"));
        s.dnf_color = "#112233";
        s.plus2_color = "#445566";
    }
    ~SolveLogModelTest() override { SettingsManager::clear_instance_for_tests(); }

    // Returns the new solve's id. Calls that leave the timestamp at its default store equal dates,
    // so tests that depend on the date pass their own.
    std::int64_t add(std::int64_t time_ms, Penalty penalty = Penalty::NONE, CubeSizeCode size = 3,
                     const std::string& session = "Main", double timestamp = 1'700'000'000.0,
                     const std::string& scramble = "R U") {
        SolveData s;
        s.timestamp = timestamp;
        s.time_ms = time_ms;
        s.penalty = penalty;
        s.cube_size = size;
        s.session_name = session;
        s.scramble = scramble;
        return db.add_solve(s);
    }

    // `n` solves full of ties: four sessions, five sizes, a few scrambles, the
    // three penalties, final times that meet across penalties, and timestamps
    // that do not follow the ids.
    void fill(int n) {
        // The fixed seed gives the same solves on every run. An added, removed or reordered draw
        // changes all the rows after it.
        std::mt19937 rng(5);
        const char* sessions[] = {"Main", "B", "a", "Main"};
        // Size 3 stands twice among the five, so about two solves in five pass a size 3 filter.
        const CubeSizeCode sizes[] = {3, 3, 2, -1, 4};
        const char* scrambles[] = {"R U", "F2", "R U", "D L'"};
        // A +2 adds 2000 ms, so 8000 with a +2 ends at 10000, the same final time as a plain
        // 10000. That makes ties which a sort on the raw time would miss.
        const std::int64_t times[] = {10000, 8000, 12345, 9999};
        std::vector<BulkSolveRow> rows(static_cast<std::size_t>(n));
        for (BulkSolveRow& r : rows) {
            // Whole seconds from 0 to 2999 past the base. With 6000 rows, some dates must repeat.
            r.timestamp = 1'700'000'000.0 + static_cast<double>(rng() % 3000);
            r.time_ms = times[rng() % 4];
            // About one solve in five gets a penalty, code 1 or 2. The second draw happens only
            // for those rows.
            r.penalty = static_cast<int>(rng() % 5 == 0 ? 1 + rng() % 2 : 0);
            r.scramble = scrambles[rng() % 4];
            r.session_name = sessions[rng() % 4];
            r.cube_size = sizes[rng() % 5];
        }
        // ASSERT_EQ can stand only in a function returning void, which is why fill() hands nothing
        // back.
        ASSERT_EQ(db.bulk_insert_solves(rows), n);
    }

    // A missing cell and an empty text both come out as an empty string here, so checks for
    // missing cells call data() and isValid() directly.
    static QString text(const QAbstractItemModel& m, int row, int column) {
        return m.data(m.index(row, column)).toString();
    }
    // Reads every row in the model's current order. value() throws on a row without a solve, so a
    // gap fails the test instead of shortening the list.
    static std::vector<SolveData> listed(VirtualizedSolveTableModel& m) {
        std::vector<SolveData> out;
        for (int r = 0; r < m.rowCount(); ++r) out.push_back(m.get_solve_at_index(m.index(r, 0)).value());
        return out;
    }

    // dir must stay declared before db: db's initialiser asks it for a path, and members are
    // destroyed in reverse, so the database goes before its directory.
    test::TempDataDir dir;
    DatabaseManager db{dir.file("timer.db"), "timer"};
};

// The first timestamp ends in .75 and is still shown as 22:13:21: the fraction is cut, not rounded
// up. The expected dates are the timestamps in UTC.
TEST_F(SolveLogModelTest, cells_show_each_solve_newest_first) {
    add(12345, Penalty::NONE, 3, "Main", 1'700'000'001.75, "R U F");
    add(9000, Penalty::PLUS_2, -1, "S2", 1'700'000'002.0, "/ (1,0)");
    add(7000, Penalty::DNF, -2, "S3", 1'700'000'003.0, "R L");
    VirtualizedSolveTableModel m(db);
    // The tester listens to the model's signals and checks the item model rules on its own; in
    // Fatal mode a broken rule ends the whole test program.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m.rowCount(), 3);
    ASSERT_EQ(m.columnCount(), 7);
    EXPECT_EQ(m.headers(), (QStringList{"#", "Date", "Time", "Status", "Cube", "Scramble", "Session"}));
    for (int c = 0; c < 7; ++c) EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), m.headers()[c]);
    EXPECT_FALSE(m.headerData(0, Qt::Vertical).isValid());

    // The solves were added oldest first, so they appear in reverse, numbered 3 to 1. The +2 row
    // stores 9000 ms and shows 9000 + 2000 as 11.000+, while the DNF row shows no time at all.
    const std::vector<std::vector<const char*>> rows = {
        {"3", "2023-11-14 22:13:23", "DNF", "DNF", "Skewb", "R L", "S3"},
        {"2", "2023-11-14 22:13:22", "11.000+", "+2", "Square-1", "/ (1,0)", "S2"},
        {"1", "2023-11-14 22:13:21", "12.345", "OK", "3x3", "R U F", "Main"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 7; ++c) EXPECT_EQ(text(m, r, c), rows[r][c]) << r << "," << c;

    // Row 0 is the DNF and row 1 the +2. The checks use the Time and # columns, so the colour is
    // not tied to the Status cell. A solve without a penalty gives no colour and leaves the choice
    // to the view.
    EXPECT_EQ(m.data(m.index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor("#112233"));
    EXPECT_EQ(m.data(m.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor("#445566"));
    EXPECT_FALSE(m.data(m.index(2, 0), Qt::ForegroundRole).isValid());
    EXPECT_EQ(m.data(m.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(m.data(m.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    // The flags must be exactly these two, so cells can be selected but not edited, dragged or
    // checked.
    EXPECT_EQ(m.flags(m.index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);

    // A row beyond the count shows nothing and has no solve.
    EXPECT_FALSE(m.index(3, 0).isValid());
    EXPECT_FALSE(m.data(m.index(3, 0)).isValid());
    EXPECT_FALSE(m.get_solve_at_index(m.index(3, 0)));
    // Any column of a row leads to its solve; row 2 holds the oldest one.
    EXPECT_EQ(m.get_solve_at_index(m.index(2, 4))->time_ms, 12345);
}

TEST_F(SolveLogModelTest, visible_columns_keep_the_fixed_order_and_sort_maps_through_them) {
    fill(50);
    // The list only chooses which columns are visible: the unknown name is dropped, and # comes
    // before Time although it was given second.
    VirtualizedSolveTableModel m(db, QStringList{"Time", "#", "Nonsense"});
    EXPECT_EQ(m.headers(), (QStringList{"#", "Time"}));
    // sort() takes a visible position, while sort_column() answers with the place in the full set
    // of seven. Visible column 1 is Time here, which is column 2 of the full set.
    m.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(m.sort_column(), static_cast<int>(SolveColumn::TIME));
    EXPECT_EQ(m.sort_order(), Qt::AscendingOrder);
    // A column beyond the visible ones means "#".
    m.sort(5, Qt::AscendingOrder);
    EXPECT_EQ(m.sort_column(), static_cast<int>(SolveColumn::NUMBER));
}

// "#" counts the list's positions from its oldest end: count - row when the
// order is descending, row + 1 when ascending, whatever the sorted column.
TEST_F(SolveLogModelTest, number_column_follows_the_direction_not_the_id) {
    // The fastest solve is added second and the slowest first, so numbers taken from the ids would
    // differ from the expected ones: the 1.000 row must show 1.
    add(3000);
    add(1000);
    add(2000);
    VirtualizedSolveTableModel m(db);
    m.sort(2, Qt::AscendingOrder);  // Time: 1.000, 2.000, 3.000
    EXPECT_EQ(text(m, 0, 2), "1.000");
    EXPECT_EQ(text(m, 0, 0), "1");
    EXPECT_EQ(text(m, 2, 0), "3");
    m.sort(2, Qt::DescendingOrder);
    EXPECT_EQ(text(m, 0, 2), "3.000");
    EXPECT_EQ(text(m, 0, 0), "3");
    EXPECT_EQ(text(m, 2, 0), "1");
}

// One set of filters and the number of rows it must leave. An empty optional means that filter is
// not given.
struct FilterCountCase {
    const char* name;
    std::optional<std::string> session;
    std::optional<CubeSizeCode> size;
    std::optional<double> start;
    std::optional<double> end;
    int count;
};

TEST_F(SolveLogModelTest, filters_choose_the_rows_counted) {
    add(1000, Penalty::NONE, 3, "Main", 100.0);
    add(1000, Penalty::NONE, -1, "Main", 200.0);
    add(1000, Penalty::NONE, -1, "Other", 300.0);
    add(1000, Penalty::NONE, 4, "Other", 400.0);
    // The period from 200 to 300 has a solve exactly on each bound and must count both; leaving
    // out either end would give 1. Size 0 counts like no size filter, whereas -1 is a real size
    // and must not be taken for one.
    const FilterCountCase cases[] = {
        {"no_filter", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 4},
        {"size_0_is_all", std::nullopt, 0, std::nullopt, std::nullopt, 4},
        {"square1_only", std::nullopt, -1, std::nullopt, std::nullopt, 2},
        {"session", std::string("Other"), std::nullopt, std::nullopt, std::nullopt, 2},
        {"session_and_size", std::string("Other"), -1, std::nullopt, std::nullopt, 1},
        {"period_inclusive", std::nullopt, std::nullopt, 200.0, 300.0, 2},
        {"open_start_and_end", std::nullopt, std::nullopt, 0.0, INFINITY, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualizedSolveTableModel m(db, std::nullopt, c.session, c.size, c.start, c.end);
        EXPECT_EQ(m.rowCount(), c.count);
    }
}

// For every column and direction, under no filter and under one: the rows are
// listed by the column's key (ties newest first), and find_rows_by_ids puts
// every solve on the row where the model shows it.
TEST_F(SolveLogModelTest, sort_and_find_agree_for_every_column_and_direction) {
    // 1500 rows are well beyond the 400 the cache may hold, so listing them makes the model drop
    // and load rows along the way.
    fill(1500);
    // The key of each column as the log sorts by it; for Time a DNF sorts after every time.
    auto key = [](const SolveData& s, SolveColumn c) -> std::tuple<std::int64_t, double, std::string> {
        // Each case fills one slot of the tuple and keeps the others constant, so comparing two
        // tuples compares just that column. Text compares by character code: "B", then "Main",
        // then "a", so a sort that ignores case would fail.
        switch (c) {
        case SolveColumn::NUMBER: return {*s.id, 0, ""};
        case SolveColumn::DATE: return {0, s.timestamp, ""};
        case SolveColumn::TIME: return {s.final_time_ms().value_or(999999999), 0, ""};
        case SolveColumn::STATUS: return {static_cast<int>(s.penalty), 0, ""};
        case SolveColumn::CUBE: return {s.cube_size, 0, ""};
        case SolveColumn::SCRAMBLE: return {0, 0, s.scramble};
        case SolveColumn::SESSION: return {0, 0, s.session_name};
        }
        return {};
    };
    for (const std::optional<CubeSizeCode> size : {std::optional<CubeSizeCode>(), std::optional<CubeSizeCode>(3)}) {
        VirtualizedSolveTableModel m(db, std::nullopt, std::nullopt, size);
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
        for (int column = 0; column < 7; ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                SCOPED_TRACE(std::to_string(column) + (order == Qt::AscendingOrder ? " asc" : " desc") +
                             (size ? " size 3" : ""));
                m.sort(column, order);
                const std::vector<SolveData> rows = listed(m);
                ASSERT_EQ(rows.size(), static_cast<std::size_t>(m.rowCount()));
                const auto c = static_cast<SolveColumn>(column);
                std::vector<std::int64_t> ids;
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    ids.push_back(*rows[i].id);
                    if (i == 0) continue;
                    const auto a = key(rows[i - 1], c);
                    const auto b = key(rows[i], c);
                    // Ties go by falling id in both directions; turning the sort round must not
                    // turn the ties round.
                    if (a == b) {
                        ASSERT_GT(*rows[i - 1].id, *rows[i].id) << "equal keys newest first, row " << i;
                    } else {
                        // The keys differ here, so a < b being false means a > b. Checking each
                        // neighbouring pair is enough to prove the order of the whole list.
                        ASSERT_EQ(a < b, order == Qt::AscendingOrder) << "row " << i;
                    }
                }
                std::vector<std::pair<int, std::int64_t>> expected;
                for (std::size_t i = 0; i < ids.size(); ++i) expected.emplace_back(static_cast<int>(i), ids[i]);
                // The ids go in shuffled, so the row order of the answer must come from the model
                // and not from the order of the request.
                std::vector<std::int64_t> shuffled = ids;
                std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(column));
                EXPECT_EQ(m.find_rows_by_ids(shuffled), expected);
            }
        }
    }
}

TEST_F(SolveLogModelTest, time_ascending_puts_plus_two_by_its_final_time_and_dnfs_last) {
    const std::int64_t dnf_fast = add(1000, Penalty::DNF);
    const std::int64_t ok_11 = add(11000);
    const std::int64_t plus2_10 = add(9500, Penalty::PLUS_2);  // 11.500
    const std::int64_t ok_12 = add(12000);
    const std::int64_t dnf_slow = add(50000, Penalty::DNF);
    VirtualizedSolveTableModel m(db);
    m.sort(2, Qt::AscendingOrder);
    std::vector<std::int64_t> ids;
    for (const SolveData& s : listed(m)) ids.push_back(*s.id);
    // The final times are 11.000, 11.500 and 12.000. A sort on raw times would put the +2 solve
    // first with its 9500. The two DNFs tie, so the one added later comes first although its raw
    // time is longer.
    EXPECT_THAT(ids, ElementsAre(ok_11, plus2_10, ok_12, dnf_slow, dnf_fast));
    EXPECT_EQ(text(m, 1, 2), "11.500+");
    EXPECT_THAT(m.find_rows_by_ids({dnf_fast, plus2_10}),
                ElementsAre(std::pair<int, std::int64_t>{1, plus2_10}, std::pair<int, std::int64_t>{4, dnf_fast}));
}

TEST_F(SolveLogModelTest, ids_at_rows_read_the_file_in_row_order) {
    fill(6000);
    VirtualizedSolveTableModel m(db);
    m.sort(3, Qt::AscendingOrder);  // Status: thousands of equal penalties
    // Rows 7000 and -1 lie outside the list and are skipped. The two ids left come back in row
    // order, so row 0 leads although 5000 was asked for first.
    const std::vector<std::int64_t> ids = m.get_ids_at_rows({5000, 0, 7000, -1});
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], m.get_solve_at_index(m.index(0, 0))->id);
    EXPECT_EQ(ids[1], m.get_solve_at_index(m.index(5000, 0))->id);
    EXPECT_THAT(m.get_ids_at_rows({}), IsEmpty());
}

// Scrolling through 6,000 rows, and jumping about: the cache never holds more
// than 400 rows, and every row asked for is there to show.
TEST_F(SolveLogModelTest, row_cache_stays_within_400_rows) {
    fill(6000);
    VirtualizedSolveTableModel m(db);
    std::size_t most = 0;
    // The cache size is sampled after every read, so growth past the limit shows even if a later
    // read cuts the cache again.
    auto show = [&](int row) {
        ASSERT_TRUE(m.data(m.index(row, 2)).isValid()) << row;
        most = std::max(most, m.cached_row_count());
    };
    // Steps of 7 and 13 scroll down and back up, then random jumps break the pattern, so rows that
    // were dropped have to be loaded again.
    for (int r = 0; r < 6000; r += 7) show(r);
    for (int r = 5999; r >= 0; r -= 13) show(r);
    std::mt19937 rng(3);
    for (int i = 0; i < 300; ++i) show(static_cast<int>(rng() % 6000));
    EXPECT_LE(most, 400u);
    EXPECT_GE(most, 300u);  // the cache does fill up before it is cut

    // A preload keeps what it loaded, up to 400 rows, at the start of the range.
    m._fetch_range(2000, 1000);
    // The request covers rows 2000 to 2999, but only 2000 to 2399 can stay. With at most 400 rows
    // held and these 400 all present, nothing else is left in the cache.
    EXPECT_LE(m.cached_row_count(), 400u);
    for (int r = 2000; r < 2400; ++r) ASSERT_TRUE(m.is_cached(r)) << r;
    // A request of 50 rows fits whole, and the limit must hold again after it.
    m._fetch_range(5900, 50);
    for (int r = 5900; r < 5950; ++r) ASSERT_TRUE(m.is_cached(r)) << r;
    EXPECT_LE(m.cached_row_count(), 400u);
}

// Found solves are selected as whole rows in one call; a view's selection
// reads back as the rows it covers, which get_ids_at_rows turns into ids.
TEST_F(SolveLogModelTest, selection_of_rows_joins_runs_into_whole_row_ranges) {
    fill(50);
    VirtualizedSolveTableModel m(db, QStringList{"#", "Time", "Session"});
    struct Case {
        const char* name;
        std::vector<int> rows;
        std::vector<std::pair<int, int>> ranges;  // (top, bottom)
    };
    // For example, 5, 3, 9, 4, 9, 10, 0 becomes 0, 3, 4, 5, 9, 10 once sorted and without the
    // repeat, which gives the runs 0 to 0, 3 to 5 and 9 to 10. With 50 rows, 49 is the last valid
    // one.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one_row", {7}, {{7, 7}}},
        {"runs_out_of_order_with_repeats", {5, 3, 9, 4, 9, 10, 0}, {{0, 0}, {3, 5}, {9, 10}}},
        {"rows_outside_the_list_left_out", {-1, 48, 49, 50, 51}, {{48, 49}}},
        {"every_row", [] {
             // The rows run from 49 down to 0, so one single range comes out only if the order of
             // the input does not matter.
             std::vector<int> all(50);
             for (int i = 0; i < 50; ++i) all[static_cast<std::size_t>(i)] = 49 - i;
             return all;
         }(),
         {{0, 49}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QItemSelection selection = m.selection_of_rows(c.rows);
        std::vector<std::pair<int, int>> ranges;
        // Three columns are visible, so a whole row spans columns 0 to 2. The ranges are also
        // expected from top to bottom.
        for (const QItemSelectionRange& r : selection) {
            EXPECT_EQ(r.left(), 0);
            EXPECT_EQ(r.right(), 2);
            ranges.emplace_back(r.top(), r.bottom());
        }
        EXPECT_EQ(ranges, c.ranges);

        QItemSelectionModel view_selection(&m);
        view_selection.select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        std::vector<int> expected_rows;
        for (const auto& [top, bottom] : c.ranges)
            for (int r = top; r <= bottom; ++r) expected_rows.push_back(r);
        std::vector<int> selected_rows;
        for (const QModelIndex& i : view_selection.selectedRows()) selected_rows.push_back(i.row());
        // selectedRows() is sorted before comparing because its order is not part of the check;
        // rows_of_selection() below must give ascending rows by itself.
        std::sort(selected_rows.begin(), selected_rows.end());
        EXPECT_EQ(selected_rows, expected_rows);
        EXPECT_EQ(VirtualizedSolveTableModel::rows_of_selection(view_selection.selection()), expected_rows);
    }
    // Overlapping ranges from separate clicks count each row once.
    QItemSelection overlapping;
    // The first range covers rows 2 to 6 in full, the second rows 4 to 8 in column 1 only. Rows 4
    // to 6 count once, and rows 7 and 8 count although just one of their cells is selected.
    overlapping.append(QItemSelectionRange(m.index(2, 0), m.index(6, 2)));
    overlapping.append(QItemSelectionRange(m.index(4, 1), m.index(8, 1)));
    EXPECT_EQ(VirtualizedSolveTableModel::rows_of_selection(overlapping), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(SolveLogModelTest, refresh_counts_again_after_deletions_and_empties_the_cache) {
    fill(300);
    VirtualizedSolveTableModel m(db);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m.rowCount(), 300);
    // The ids must be read before the deletion, while rows 0 to 9 still have solves behind them.
    const std::vector<std::int64_t> doomed = m.get_ids_at_rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Reading the last row also loads rows near it, among them 280, which lies far from the first
    // rows that the tester reads. That makes 280 a good witness for the emptied cache.
    ASSERT_TRUE(m.data(m.index(299, 0)).isValid());
    ASSERT_TRUE(m.is_cached(280));
    ASSERT_TRUE(db.bulk_delete_solves(doomed));
    EXPECT_EQ(m.rowCount(), 300);  // until the refresh

    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    m.refresh();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(m.rowCount(), 290);
    // Emptied: the tester reads the first rows again after the reset, nothing else.
    EXPECT_FALSE(m.is_cached(280));
    EXPECT_TRUE(m.find_rows_by_ids(doomed).empty());
    EXPECT_TRUE(m.data(m.index(289, 2)).isValid());
}

TEST_F(SolveLogModelTest, a_period_holding_every_solve_lists_them_and_keeps_its_bounds_for_later_reads) {
    fill(300);  // timestamps 1,700,000,000 to 1,700,002,999
    const double start = 1'700'000'000.0;
    const double end = 1'700'003'000.0;
    for (int sort_column : {0, 2}) {
        SCOPED_TRACE(sort_column);
        // Both models are limited to size 3 and differ only in the period, which spans every
        // timestamp fill() can make, so their listings must be equal.
        VirtualizedSolveTableModel whole(db, std::nullopt, std::nullopt, 3);
        VirtualizedSolveTableModel period(db, std::nullopt, std::nullopt, 3, start, end);
        whole.sort(sort_column, Qt::AscendingOrder);
        period.sort(sort_column, Qt::AscendingOrder);
        ASSERT_GT(period.rowCount(), 0);
        EXPECT_EQ(listed(period), listed(whole));
    }
    // A solve after the period's end: the whole size lists it, the period does not.
    VirtualizedSolveTableModel period(db, std::nullopt, std::nullopt, 3, start, end);
    const int before = period.rowCount();
    // This solve lies 60 seconds past the end. A model that dropped its bounds because the period
    // once held everything would now list it after refresh(), find it by id, or count it after the
    // next sort.
    const std::int64_t late = add(7000, Penalty::NONE, 3, "Main", end + 60.0);
    period.refresh();
    EXPECT_EQ(period.rowCount(), before);
    EXPECT_TRUE(period.find_rows_by_ids({late}).empty());
    period.sort(2, Qt::DescendingOrder);
    EXPECT_EQ(period.rowCount(), before);
}

// A log over the ids a statistics run has just read lists, sorts and finds
// what a log that reads them itself does: under a period that is part of the
// size, one that holds all of it, and no period.
TEST_F(SolveLogModelTest, a_log_over_ids_just_read_lists_what_a_read_lists) {
    fill(600);  // timestamps 1,700,000,000 to 1,700,002,999
    struct Case {
        const char* name;
        std::optional<double> start;
        std::optional<double> end;
    };
    const Case cases[] = {{"part_of_the_size", 1'700'000'500.0, 1'700'001'700.0},
                          {"holds_the_whole_size", 1'700'000'000.0, 1'700'003'000.0},
                          {"no_period", std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> ids;
        for (const SolveGraphRow& r :
             db.solves().get_solve_times("", 3, c.start.value_or(0.0), c.end.value_or(NO_END_TIME)))
            ids.push_back(r.id);
        VirtualizedSolveTableModel read(db, std::nullopt, std::nullopt, 3, c.start, c.end);
        VirtualizedSolveTableModel known(db, std::nullopt, 3, c.start, c.end, ids);
        // Two empty lists would compare equal and prove nothing, so each case must have rows.
        ASSERT_GT(known.rowCount(), 0);
        EXPECT_EQ(known.rowCount(), read.rowCount());
        EXPECT_EQ(listed(known), listed(read));
        const std::vector<std::int64_t> sought = {ids.front(), ids[ids.size() / 2], ids.back()};
        EXPECT_EQ(known.find_rows_by_ids(sought), read.find_rows_by_ids(sought));
        // A new order makes both models read again, which shows that the one given its ids still
        // keeps to the same solves afterwards.
        known.sort(2, Qt::AscendingOrder);
        read.sort(2, Qt::AscendingOrder);
        EXPECT_EQ(listed(known), listed(read));
    }
}

TEST_F(SolveLogModelTest, sort_resets_only_when_the_order_changes) {
    fill(100);
    VirtualizedSolveTableModel m(db);
    // One read puts rows in the cache, so the test can see whether a sort keeps or drops them.
    m.data(m.index(0, 0));
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    // A new model already sorts by # descending, so this call changes nothing: no reset, and the
    // cached rows stay.
    m.sort(0, Qt::DescendingOrder);  // the first order
    EXPECT_EQ(reset.count(), 0);
    EXPECT_GT(m.cached_row_count(), 0u);
    m.sort(4, Qt::DescendingOrder);
    EXPECT_EQ(reset.count(), 1);
    // No tester is attached in this test, since its reads after the reset would fill the cache
    // again.
    EXPECT_EQ(m.cached_row_count(), 0u);
    EXPECT_EQ(m.rowCount(), 100);
}

// A view's calls never let a storage failure out: data() shows nothing and
// prints one line however many cells ask; sort() keeps the order it had. The
// Stats tab's own calls hand the failure on.
TEST_F(SolveLogModelTest, storage_failures_reach_explicit_callers_only) {
    fill(20);
    VirtualizedSolveTableModel m(db);
    // The table goes after the model has counted its 20 rows and before any cell is read, so every
    // later read has to reach the database and fail.
    test::gui_connection(db)->exec("DROP TABLE solves");
    const std::string out = printed_by([&] {
        for (int r = 0; r < 20; ++r) EXPECT_FALSE(m.data(m.index(r, 2)).isValid());
    });
    EXPECT_THAT(out, HasSubstr("[Solve Log] Error: "));
    // The first and last match being the same place means the line was printed once for 20 failed
    // cells. The check before it rules out that both searches found nothing.
    EXPECT_EQ(out.find("[Solve Log]"), out.rfind("[Solve Log]")) << out;

    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    EXPECT_THAT(printed_by([&] { m.sort(2, Qt::AscendingOrder); }), HasSubstr("[Solve Log] Error: "));
    // The failed sort prints a line of its own but sends no reset, and the old sort column stays
    // in force.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(m.sort_column(), 0);

    EXPECT_THROW(m._fetch_range(0, 10), DbError);
    EXPECT_THROW(m.get_solve_at_index(m.index(0, 0)), DbError);
    EXPECT_THROW(m.get_ids_at_rows({0}), DbError);
    EXPECT_THROW(m.find_rows_by_ids({1}), DbError);
    EXPECT_THROW(m.refresh(), DbError);
    // A refresh that fails leaves the previous count in place.
    EXPECT_EQ(m.rowCount(), 20);
    // Building a model already reads the database, so the constructor throws too. The braces
    // matter: with parentheses the statement would declare a variable named db.
    EXPECT_THROW(VirtualizedSolveTableModel{db}, DbError);
}

}  // namespace
}  // namespace korvane
