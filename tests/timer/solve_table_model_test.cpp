/*
 * Runs a table model over a small set of solves and checks the cells, headers, colours, alignments
 * and change signals it produces. The solves live in a shared row store, and a model gets that
 * store plus a list of record numbers saying which solves it shows and in what order. Changes
 * therefore go to the store first, and the model is then told through refresh_all or
 * append_record. Penalty colours come from the settings singleton, which the fixture replaces for
 * the length of a test.
 */
#include "timer/solve_table_model.h"

#include "core/settings_manager.h"
#include "support/temp_dir.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::TempDataDir;

// Scramble and session name carry the id, so a cell's text tells which solve it came from.
SolveData make_solve(std::int64_t id, std::int64_t time_ms, Penalty penalty = Penalty::NONE,
                     CubeSizeCode size = 3) {
    SolveData s;
    s.id = id;
    // The .75 shows that the date text cuts off fractions: id 1 gives ...001.75, expected as
    // 22:13:21, where rounding would give 22:13:22.
    s.timestamp = 1'700'000'000.75 + static_cast<double>(id);  // 2023-11-14 22:13:20 UTC + id s
    s.time_ms = time_ms;
    s.penalty = penalty;
    s.cube_size = size;
    s.scramble = "R U F" + std::to_string(id);
    s.session_name = "S" + std::to_string(id);
    return s;
}

// Record numbers follow the order of the vector: the first solve given is record 0, whatever its
// id.
SolveRowsPtr rows_of(const std::vector<SolveData>& solves) {
    auto rows = std::make_shared<SolveRows>();
    for (const SolveData& s : solves) rows->append(s);
    return rows;
}

class SolveTableModelTest : public testing::Test {
protected:
    SolveTableModelTest() {
        // dir is a member, so it exists before this body runs, and the destructor body clears the
        // singleton before dir is destroyed. Keep that order, because the settings path lies
        // inside dir.
        SettingsManager& s = SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"));
        // Differs from the default #FF5555, so a test can tell the configured colour from the
        // fallback.
        s.dnf_color = "#112233";
        s.plus2_color = "#445566";
    }
    ~SolveTableModelTest() override { SettingsManager::clear_instance_for_tests(); }

    static QString text(const QAbstractItemModel& m, int row, int column) {
        return m.data(m.index(row, column)).toString();
    }

    TempDataDir dir;
    // Records 0, 1, 2: ids 1, 2, 3.
    SolveRowsPtr three =
        rows_of({make_solve(1, 12345), make_solve(2, 9000, Penalty::PLUS_2), make_solve(3, 7000, Penalty::DNF)});
    // Kept apart from the store: a model can show fewer records than the store holds.
    std::vector<std::uint32_t> all{0, 1, 2};
};

TEST_F(SolveTableModelTest, all_columns_show_each_solve_newest_first) {
    SolveTableModel m(three, all, std::nullopt, false);
    // Watches the model's signals and structure from here on and aborts the run on a breach of the
    // Qt model contract.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m.columnCount(), 7);
    ASSERT_EQ(m.rowCount(), 3);
    // The +2 solve is stored as 9000 ms and shown with its two seconds added, 11.000+. The DNF's
    // 7000 ms does not appear; its time cell reads DNF.
    struct Row { const char* number; const char* date; const char* time; const char* status; };
    // Row 0 is the newest solve, numbered by its position in the list.
    const Row rows[] = {{"3", "2023-11-14 22:13:23", "DNF", "DNF"},
                        {"2", "2023-11-14 22:13:22", "11.000+", "+2"},
                        {"1", "2023-11-14 22:13:21", "12.345", "OK"}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(text(m, r, 0), rows[r].number);
        EXPECT_EQ(text(m, r, 1), rows[r].date);
        EXPECT_EQ(text(m, r, 2), rows[r].time);
        EXPECT_EQ(text(m, r, 3), rows[r].status);
    }
    EXPECT_EQ(text(m, 0, 4), "3x3");
    EXPECT_EQ(text(m, 0, 5), "R U F3");
    EXPECT_EQ(text(m, 0, 6), "S3");
    EXPECT_EQ(m.get_solve_at_index(m.index(0, 2)).record, 2u);
    // The result refers to the shared store itself, compared here by pointer, and not to a copy of
    // the solve.
    EXPECT_EQ(m.get_solve_at_index(m.index(0, 2)).rows, three);
    EXPECT_EQ(m.get_solve_at_index(m.index(2, 0)).id(), 1);
    EXPECT_FALSE(m.get_solve_at_index(QModelIndex()));
}

TEST_F(SolveTableModelTest, ascending_order_keeps_list_order) {
    SolveTableModel m(three, all, std::nullopt, true);
    // A number is the position in the list, so it is row + 1 here, but row count - row with the
    // newest first.
    EXPECT_EQ(text(m, 0, 0), "1");
    EXPECT_EQ(text(m, 0, 2), "12.345");
    EXPECT_EQ(m.get_solve_at_index(m.index(2, 0)).record, 2u);
}

TEST_F(SolveTableModelTest, visible_columns_follow_the_fixed_order_and_headers) {
    // Requested names act as a set: their order is ignored and an unknown name is dropped without
    // an error.
    SolveTableModel m(three, all, QStringList{"Scramble", "Time", "#", "Nonsense"}, false);
    EXPECT_EQ(m.headers(), (QStringList{"#", "Time", "Scramble"}));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), m.headers()[c]);
    EXPECT_FALSE(m.headerData(0, Qt::Vertical).isValid());
    // Column indexes count visible columns, so 2 is the scramble here but the time when all seven
    // are shown.
    EXPECT_EQ(text(m, 0, 2), "R U F3");

    SolveTableModel session(three, all, SolveTableModel::SESSION_HEADERS(), false);
    EXPECT_EQ(session.headers(), (QStringList{"#", "Date", "Time", "Status", "Scramble"}));
}

TEST_F(SolveTableModelTest, penalty_rows_take_the_setting_colours_on_every_cell) {
    SolveTableModel m(three, all, std::nullopt, false);
    for (int c = 0; c < m.columnCount(); ++c) {
        EXPECT_EQ(m.data(m.index(0, c), Qt::ForegroundRole).value<QColor>(), QColor("#112233"));
        EXPECT_EQ(m.data(m.index(1, c), Qt::ForegroundRole).value<QColor>(), QColor("#445566"));
        // A solve without a penalty gives an invalid variant, which leaves the text colour to the
        // view.
        EXPECT_FALSE(m.data(m.index(2, c), Qt::ForegroundRole).isValid());
    }
    // A changed penalty shows as soon as the view repaints.
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    // Writing to the store does not notify the model, hence refresh_all, which must announce the
    // whole table in one signal. Record 0 is row 2 here, and its 12345 ms become 14.345+.
    three->set_penalty(0, Penalty::PLUS_2);
    m.refresh_all();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(text(m, 2, 2), "14.345+");
    EXPECT_EQ(m.data(m.index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor("#445566"));
}

TEST_F(SolveTableModelTest, unreadable_colour_settings_fall_back_to_defaults) {
    SettingsManager::instance().dnf_color = "not a colour";
    SolveTableModel m(three, all, std::nullopt, false);
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor("#FF5555"));
}

TEST_F(SolveTableModelTest, alignment_by_column) {
    SolveTableModel m(three, all, std::nullopt, false);
    const Qt::Alignment centred = Qt::AlignCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment expected[] = {centred, left, centred, centred, centred, left, left};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(m.data(m.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>(), expected[c]) << c;
}

TEST_F(SolveTableModelTest, cube_texts) {
    // Positive codes are the edge length of a cube, while negative codes stand for puzzles with a
    // name of their own.
    const std::pair<int, const char*> cases[] = {
        {-1, "Square-1"}, {-2, "Skewb"}, {-3, "Pyraminx"}, {2, "2x2"}, {4, "4x4"}, {7, "7x7"}};
    for (const auto& [code, expected] : cases) EXPECT_EQ(SolveTableModel::cube_text(code), expected) << code;
}

TEST_F(SolveTableModelTest, append_and_remove_keep_rows_and_numbers_consistent) {
    SolveTableModel m(three, all, std::nullopt, false);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);

    // The store append must come first, because the model needs the record number it returns, here
    // 3.
    m.append_record(static_cast<std::uint32_t>(three->append(make_solve(4, 5000))));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);  // newest-first: the new solve is row 0
    EXPECT_EQ(text(m, 0, 0), "4");

    // Deleting the second-oldest closes up the numbers of the newer ones.
    EXPECT_TRUE(m.remove_record(1));
    ASSERT_EQ(removed.count(), 1);
    // Argument 1 of the signal is the first row affected. Records 0 to 3 sat in rows 3 to 0, so
    // record 1 was in row 2.
    EXPECT_EQ(removed[0][1].toInt(), 2);
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(text(m, 0, 0), "3");
    EXPECT_EQ(text(m, 0, 2), "5.000");
    EXPECT_EQ(text(m, 1, 0), "2");
    EXPECT_EQ(text(m, 1, 2), "DNF");

    // A record no longer shown is not removed twice.
    EXPECT_TRUE(m.remove_record(2));
    EXPECT_FALSE(m.remove_record(2));
    EXPECT_EQ(m.rowCount(), 2);

    // Removing records from m left the store alone: it still has four, and this model shows the
    // first three. The solve with id 9 becomes record 4 but gets number 4, the fourth in the list.
    // Once record 0 goes, record 1 leads, though m no longer shows it.
    SolveTableModel asc(three, all, std::nullopt, true);
    QAbstractItemModelTester asc_tester(&asc, QAbstractItemModelTester::FailureReportingMode::Fatal);
    asc.append_record(static_cast<std::uint32_t>(three->append(make_solve(9, 1000))));
    EXPECT_EQ(text(asc, 3, 0), "4");
    asc.remove_record(0);
    EXPECT_EQ(text(asc, 0, 2), "11.000+");
    EXPECT_EQ(text(asc, 0, 0), "1");
}

TEST_F(SolveTableModelTest, solve_values_copy_the_newest) {
    SolveTableModel m(three, all, std::nullopt, false);
    // Values come in list order, oldest first, even from a model that displays the newest first. A
    // count above the number of solves is cut to what there is.
    const auto last_two = m.solve_values(2);
    ASSERT_EQ(last_two.size(), 2u);
    EXPECT_EQ(last_two[0].id, 2);
    EXPECT_EQ(last_two[1].id, 3);
    EXPECT_EQ(m.solve_values().size(), 3u);
    EXPECT_EQ(m.solve_values(10).size(), 3u);
}

// The newest solves of one size, and how many of that size the model shows, without a
// copy of the rest; records the model does not show do not count.
TEST_F(SolveTableModelTest, newest_solves_of_a_size_and_their_count) {
    auto mixed = rows_of({make_solve(1, 1000, Penalty::NONE, 3), make_solve(2, 2000, Penalty::NONE, -2),
                          make_solve(3, 3000, Penalty::NONE, 3), make_solve(4, 4000, Penalty::NONE, 3),
                          make_solve(5, 5000, Penalty::NONE, -2), make_solve(6, 6000, Penalty::NONE, 3)});
    SolveTableModel m(mixed, {0, 1, 2, 3, 4}, std::nullopt, false);  // solve 6 is not shown
    // A last_n of 0 means no limit, as in one_size_all. total ignores last_n: one_size_newest
    // returns ids 3 and 4 but counts 3, since id 1 matches too, while id 6 is outside the shown
    // list.
    struct Case {
        const char* name;
        std::size_t last_n;
        std::optional<CubeSizeCode> size;
        std::vector<std::int64_t> ids;
        std::size_t total;
    };
    const Case cases[] = {
        {"every_size", 2, std::nullopt, {4, 5}, 5},
        {"one_size_newest", 2, 3, {3, 4}, 3},
        {"one_size_all", 0, 3, {1, 3, 4}, 3},
        {"more_than_there_are", 10, -2, {2, 5}, 2},
        {"a_size_not_shown", 5, 4, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SolveTableModel::NewestSolves newest = m.newest_solves(c.last_n, c.size);
        std::vector<std::int64_t> ids;
        for (const SolveData& s : newest.solves) ids.push_back(*s.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(newest.total, c.total);
    }
}

TEST_F(SolveTableModelTest, empty_model) {
    SolveTableModel m({}, std::nullopt, false);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(m.rowCount(), 0);
    // With no rows there is no valid index range to announce, so this must pass without upsetting
    // the tester.
    m.refresh_all();
    EXPECT_FALSE(m.remove_record(0));
    EXPECT_TRUE(m.solve_values().empty());
}

}  // namespace
}  // namespace korvane
