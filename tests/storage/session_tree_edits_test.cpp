// The session tree's edits of the replay file: swaps, deletes and size-group edits,
// each whole or not at all.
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

// The logs() query subtracts this same number, written out in its SQL, so the two must change
// together. Saved dates then print as small offsets: DAY + 4 shows as 4.
constexpr double DAY = 1714597620.0;

// Each test gets a new fixture, and with it newly created sessions and logs, so the literal ids in
// the tests follow from the order of the calls in the constructor. Edits go through
// db.time_attack(), while the checks read the tables directly as text rows with columns joined by
// "|" and a missing value printed as NULL. Log 2 starts as "2|1|2|-2": session 1, offset 2, size
// -2.
class SessionTreeEdits : public testing::Test {
protected:
    // Sessions: 1 "A" (root), 2 "B" (root), 3 "A child" under 1, 4 "B child" under 2.
    // Logs (id: session, date, size): 1: 1 d+1 3x3, 2: 1 d+2 Skewb, 3: 2 d+3 3x3,
    // 4: 3 d+4 3x3, 5: 1 d+5 NULL size; logs 1..4 have move rows.
    SessionTreeEdits() {
        db.create_ta_session("A");
        db.create_ta_session("B");
        // The parents are given by id, so "A" and "B" must already exist as 1 and 2.
        db.create_ta_session("A child", 1);
        db.create_ta_session("B child", 2);
        const std::vector<ReplayMove> moves = {{"R", 0}};
        db.save_time_attack(1, DAY + 1, 1000, "R", 0, {}, moves, 3);
        db.save_time_attack(1, DAY + 2, 2000, "R", 0, {}, moves, -2);
        db.save_time_attack(2, DAY + 3, 3000, "R", 0, {}, moves, 3);
        db.save_time_attack(3, DAY + 4, 4000, "R", 0, {}, moves, 3);
        // The empty move list leaves this log without a row in ta_replay_data, which is why
        // blobs() starts as 1 to 4.
        db.save_time_attack(1, DAY + 5, 5000, "R", 0, {}, {}, 3);
        // The size is cleared with plain SQL after a save with 3, to get a row that has no size at
        // all.
        sql().exec("UPDATE ta_logs SET cube_size = NULL WHERE id = 5");
    }
    SQLite::Database& sql() { return *test::gui_connection(db); }
    std::vector<std::string> rows(const std::string& query) { return test::rows(sql(), query); }
    std::vector<std::string> sessions() { return rows("SELECT id, name, parent_id FROM ta_sessions ORDER BY id"); }
    std::vector<std::string> logs() { return rows("SELECT id, session_id, CAST(date - 1714597620 AS INT), cube_size FROM ta_logs ORDER BY id"); }
    std::vector<std::string> blobs() { return rows("SELECT log_id FROM ta_replay_data ORDER BY log_id"); }

    // Declared before db, so the directory exists before the database opens and is removed only
    // after it closes.
    test::TempDataDir dir;
    DatabaseManager db{QString(), "replay"};
};

TEST_F(SessionTreeEdits, two_logs_exchange_their_dates) {
    db.time_attack().swap_ta_log_dates(1, 2);
    EXPECT_THAT(logs(), ElementsAre("1|1|2|3", "2|1|1|-2", "3|2|3|3", "4|3|4|3", "5|1|5|NULL"));
}

TEST_F(SessionTreeEdits, two_sessions_exchange_names_logs_and_children_but_keep_their_ids) {
    db.time_attack().swap_ta_sessions(1, 2);
    // The children follow the content: "A" now has id 2, so "A child" moves from parent 1 to
    // parent 2.
    EXPECT_THAT(sessions(), ElementsAre("1|B|NULL", "2|A|NULL", "3|A child|2", "4|B child|1"));
    // Log 4 stays put because it belongs to session 3, whose own id is not part of the swap.
    EXPECT_THAT(logs(), ElementsAre("1|2|1|3", "2|2|2|-2", "3|1|3|3", "4|3|4|3", "5|2|5|NULL"));
    EXPECT_THAT(rows("SELECT COUNT(*) FROM ta_logs WHERE session_id = -1"), ElementsAre("0"));
}

TEST_F(SessionTreeEdits, a_failing_swap_rolls_back_and_parks_nothing_on_session_minus_one) {
    // The last step of the exchange (logs parked on -1 moving to session 2) fails.
    sql().exec("CREATE TRIGGER no_unpark BEFORE UPDATE OF session_id ON ta_logs WHEN OLD.session_id = -1 "
               "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const auto sessions_before = sessions();
    const auto logs_before = logs();
    // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so the
    // earlier steps vanish only if the swap rolls back as a whole.
    EXPECT_THROW(db.time_attack().swap_ta_sessions(1, 2), DbError);
    EXPECT_EQ(sessions(), sessions_before);
    EXPECT_EQ(logs(), logs_before);
    // A later start's orphan clean-up finds nothing to remove.
    EXPECT_EQ(db.cleanup_orphan_ta_logs(), 0);
    EXPECT_EQ(logs(), logs_before);
}

TEST_F(SessionTreeEdits, deleting_sessions_takes_their_logs_and_move_rows) {
    db.time_attack().delete_ta_sessions({3, 1});
    EXPECT_THAT(sessions(), ElementsAre("2|B|NULL", "4|B child|2"));
    // Logs 1, 2 and 5 go with session 1 and log 4 with session 3.
    EXPECT_THAT(logs(), ElementsAre("3|2|3|3"));
    EXPECT_THAT(blobs(), ElementsAre("3"));
}

TEST_F(SessionTreeEdits, a_failing_delete_leaves_everything) {
    // The trigger refuses session 1 only, so anything already deleted for session 3 has to come
    // back too.
    sql().exec("CREATE TRIGGER keep_a BEFORE DELETE ON ta_sessions WHEN OLD.id = 1 BEGIN SELECT RAISE(ABORT, 'locked'); END");
    const auto logs_before = logs();
    EXPECT_THROW(db.time_attack().delete_ta_sessions({3, 1}), DbError);
    EXPECT_EQ(logs(), logs_before);
    EXPECT_EQ(sessions().size(), 4u);
    EXPECT_THAT(blobs(), ElementsAre("1", "2", "3", "4"));
}

TEST_F(SessionTreeEdits, one_log_is_deleted_or_resized) {
    db.time_attack().delete_ta_log(2);
    db.time_attack().set_ta_log_cube_size(1, -3);
    EXPECT_THAT(logs(), ElementsAre("1|1|1|-3", "3|2|3|3", "4|3|4|3", "5|1|5|NULL"));
    EXPECT_THAT(blobs(), ElementsAre("1", "3", "4"));
}

TEST_F(SessionTreeEdits, size_group_edits_touch_only_that_sessions_logs_of_that_code) {
    // Session 1's 3x3x3 group is logs 1 and 5 (a missing size counts as 3x3x3).
    EXPECT_EQ(db.time_attack().count_ta_group_logs(1, 3), 2);
    EXPECT_EQ(db.time_attack().count_ta_group_logs(1, -2), 1);
    EXPECT_EQ(db.time_attack().count_ta_group_logs(1, 4), 0);

    EXPECT_EQ(db.time_attack().set_ta_group_cube_size(1, 3, 4), 2);
    // Log 5 gets an explicit 4 in place of its NULL, while log 3, also a 3x3 but in session 2,
    // keeps its size.
    EXPECT_THAT(logs(), ElementsAre("1|1|1|4", "2|1|2|-2", "3|2|3|3", "4|3|4|3", "5|1|5|4"));
    EXPECT_EQ(db.time_attack().move_ta_group_logs(1, 4, 2), 2);
    EXPECT_THAT(logs(), ElementsAre("1|2|1|4", "2|1|2|-2", "3|2|3|3", "4|3|4|3", "5|2|5|4"));
    // Session 2 now holds logs 1, 3 and 5; log 3 has size 3 and survives.
    EXPECT_EQ(db.time_attack().delete_ta_group_logs(2, 4), 2);
    EXPECT_THAT(logs(), ElementsAre("2|1|2|-2", "3|2|3|3", "4|3|4|3"));
    EXPECT_THAT(blobs(), ElementsAre("2", "3", "4"));
}

TEST_F(SessionTreeEdits, failures_are_db_errors) {
    sql().exec("DROP TABLE ta_replay_data");
    EXPECT_THROW(db.time_attack().delete_ta_log(1), DbError);
    EXPECT_THROW(db.time_attack().delete_ta_group_logs(1, 3), DbError);
    // With the move table gone both deletes fail, and no log may be lost on the way.
    EXPECT_EQ(logs().size(), 5u);
    sql().exec("DROP TABLE ta_logs");
    EXPECT_THROW(db.time_attack().count_ta_group_logs(1, 3), DbError);
    EXPECT_THROW(db.time_attack().swap_ta_log_dates(1, 2), DbError);
    EXPECT_THAT(sessions(), testing::SizeIs(4));
}

}  // namespace
}  // namespace korvane
