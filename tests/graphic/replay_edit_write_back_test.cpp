// An edited move list written back into its stored log, and the undo that puts the
// log back as it was.
#include "graphic/replay_edit_write_back.h"

#include "core/db_error.h"
#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"
#include "storage/time_attack_store.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Moves = std::vector<ReplayMove>;

// Saves small move logs in a fresh database, writes an edited move list over one of them, and
// compares the stored details before and after. The write-back sets the final time to the largest
// split, or to the shown total when there are no splits, and stretches the last timed move to it.
// It hands back a backup that the store can use to undo the edit.
class ReplayEditWriteBackTest : public testing::Test {
protected:
    ReplayEditWriteBackTest() {
        db.create_ta_session("S");
        // The session has to be created first, as front() needs a non-empty list.
        session = db.get_ta_sessions_all().front().id;
    }

    std::int64_t save(std::int64_t total, const Moves& moves, const std::vector<StageSplit>& splits) {
        return db.save_time_attack(session, 1714566896.0, total, "R U", 0, splits, moves, 3, std::nullopt);
    }
    TimeAttackLogDetails details(std::int64_t id) { return db.get_ta_log_details(id).value(); }

    test::TempDataDir dir;
    // Declared after dir because its path comes from it; members are destroyed in reverse, so the
    // database goes before its directory.
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
    std::int64_t session = 0;
};

TEST_F(ReplayEditWriteBackTest, the_last_timed_move_ends_on_the_largest_split_and_undo_restores_the_log) {
    const Moves stored{{"y", -1000}, {"R", 0}, {"U", 1000}, {"F", 2000}};
    const std::vector<StageSplit> splits{{"Cross", 1000}, {"PLL", 2000}};
    const std::int64_t id = save(2000, stored, splits);
    const std::int64_t other = save(3000, {{"D", 0}, {"B", 3000}}, {});
    const TimeAttackLogDetails before = details(id);
    const TimeAttackLogDetails other_before = details(other);

    // A move added at the end with the last move's time, then an inspection move
    // after it: the added move (the last timed one) ends on the largest split.
    const Moves edited{{"y", -1000}, {"R", 0}, {"U", 1000}, {"F", 1800}, {"D", 1800}, {"x", -5}};
    // The shown total of 9999 must lose to the largest split, 2000. D moves from 1800 to 2000,
    // while F keeps 1800 and the inspection move x keeps -5.
    const std::optional<ReplayEditWrite> written = write_back_replay_edit(db, id, splits, edited, 9999);
    ASSERT_TRUE(written);
    const Moves expected{{"y", -1000}, {"R", 0}, {"U", 1000}, {"F", 1800}, {"D", 2000}, {"x", -5}};
    EXPECT_EQ(written->moves, expected);
    EXPECT_EQ(written->final_time, 2000);
    EXPECT_EQ(details(id).moves, expected);
    EXPECT_EQ(details(id).total_time, 2000);
    EXPECT_EQ(details(id).splits, splits);
    EXPECT_EQ(details(other), other_before);

    ASSERT_TRUE(db.time_attack().restore_ta_log_edit(written->backup));
    EXPECT_EQ(details(id), before);
    EXPECT_EQ(details(other), other_before);
}

TEST_F(ReplayEditWriteBackTest, without_splits_the_shown_total_is_the_final_time) {
    const std::int64_t id = save(3000, {{"R", 0}, {"U", 3000}}, {});
    const std::optional<ReplayEditWrite> written =
        write_back_replay_edit(db, id, {}, {{"R", 0}, {"U", 1500}, {"F", 1500}}, 3000);
    ASSERT_TRUE(written);
    EXPECT_EQ(details(id).moves, (Moves{{"R", 0}, {"U", 1500}, {"F", 3000}}));
    EXPECT_EQ(details(id).total_time, 3000);
    // The largest split counts, not the last one: 4000 wins although the list ends on 3000.
    EXPECT_EQ(replay_edit_final_time({{"OLL", 4000}, {"Cross", 1000}, {"PLL", 3000}}, 9999), 4000);
    EXPECT_EQ(replay_edit_final_time({}, 1234), 1234);
}

TEST_F(ReplayEditWriteBackTest, a_missing_log_or_a_failing_store_writes_nothing) {
    // No log has id 4242, so the answer is an empty optional and not an exception.
    EXPECT_FALSE(write_back_replay_edit(db, 4242, {}, {{"R", 0}}, 1000));

    const std::int64_t id = save(2000, {{"R", 0}, {"U", 2000}}, {{"Cross", 2000}});
    const TimeAttackLogDetails before = details(id);
    // Set up after the save and the first read, so that the write-back is what runs into the
    // failing UPDATE.
    test::make_fail(*test::gui_connection(db), "ta_replay_data", "UPDATE");
    EXPECT_THROW(write_back_replay_edit(db, id, {{"Cross", 1500}}, {{"R", 0}, {"F", 1000}}, 2000), DbError);
    EXPECT_EQ(details(id), before);
}

}  // namespace
}  // namespace korvane
