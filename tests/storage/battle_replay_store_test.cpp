// Stored online battles in the replay file.
#include "storage/battle_replay_summary.h"
#include "storage/database_manager.h"

#include "core/clock.h"
#include "storage/gzip.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::printed_by;

using nlohmann::ordered_json;
using testing::ElementsAre;
using testing::IsEmpty;

// Builds the map that battle() compresses into the stored replay and that the load test expects
// back. Its cube_size is 3 while the row's own column gets 4, so a test that reads 4 from a list
// or summary shows the value came from the column and not from the replay.
ordered_json replay_map(const std::string& room) {
    return ordered_json{{"scramble", "R U"}, {"cube_size", 3},       {"players", ordered_json::array()},
                        {"events", ordered_json::array()}, {"room_name", room}, {"battle_date", 0.0},
                        {"mode", "online_battle"}};
}

// Only the date, room and scramble can be chosen, because these three decide whether two battles
// count as the same one. A date of 0.0 stands for an undated battle.
StoredBattleReplay battle(double date, const std::string& room = "Room 1", const std::string& scramble = "R U") {
    StoredBattleReplay r;
    r.battle_date = date;
    r.room_name = room;
    r.scramble = scramble;
    r.cube_size = 4;
    r.player_count = 2;
    // Loading has to undo both steps, gunzip and then JSON parse. The battle_date inside the map
    // stays 0.0 whatever date the row gets.
    r.replay_compressed = gzip_compress(QByteArray::fromStdString(replay_map(room).dump()));
    return r;
}

// The rank goes in before the player, and ordered_json keeps that order, which the literal
// results_json text in the first test depends on.
ordered_json result(int rank, const std::string& player) { return ordered_json{{"rank", rank}, {"player", player}}; }

// GoogleTest builds a new fixture for each test, so the table starts empty and the first saved id
// is 1. Members are built in order and destroyed in reverse, so dir exists before db opens and is
// still there while db closes.
class BattleReplays : public testing::Test {
protected:
    // Reads the table with plain SQL, past the manager's own read methods. Each row comes back as
    // one string with its columns joined by '|'.
    std::vector<std::string> rows(const std::string& query) { return test::rows(*test::gui_connection(db), query); }

    test::TempDataDir dir;
    DatabaseManager db{QString(), "replay"};
};

TEST_F(BattleReplays, saved_battle_keeps_its_fields_and_results_as_utf8_json) {
    // The winner is placed second, so taking the first entry would wrongly give Bob. The non-ASCII
    // name also goes through both winner_name and results_json.
    const ordered_json results = ordered_json::array({result(2, "Bob"), result(1, "Ümit 😀")});
    const std::int64_t id = db.save_battle_replay(battle(1700000000.5, "Café"), results);
    EXPECT_EQ(id, 1);
    EXPECT_THAT(rows("SELECT battle_date, room_name, scramble, cube_size, player_count, winner_name, results_json "
                     "FROM online_battle_replays"),
                ElementsAre("1700000000.5|Café|R U|4|2|Ümit 😀|"
                            "[{\"rank\": 2, \"player\": \"Bob\"}, {\"rank\": 1, \"player\": \"Ümit 😀\"}]"));

    const auto list = db.get_battle_replay_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, id);
    EXPECT_EQ(list[0].battle_date, 1700000000.5);
    EXPECT_EQ(list[0].room_name, "Café");
    EXPECT_EQ(list[0].cube_size, 4);
    EXPECT_EQ(list[0].player_count, 2);
    EXPECT_EQ(list[0].results, results);  // handed back unchanged, key order included
    EXPECT_EQ(db.load_battle_replay(id), replay_map("Café"));
}

TEST_F(BattleReplays, winner_is_the_player_of_the_first_rank_one) {
    struct Case {
        const char* name;
        std::optional<ordered_json> results;
        const char* winner;
        // A null pointer means that the stored text is not checked for this case.
        const char* stored_results;
    };
    // Rank one is compared as a number: 1.0 wins, the text "1" does not. Without a rank one the
    // winner is an empty string, and a missing list is stored like an empty one, as "[]".
    const Case cases[] = {
        {"no list", std::nullopt, "", "[]"},
        {"empty list", ordered_json::array(), "", "[]"},
        {"no rank one", ordered_json::array({result(2, "A"), result(3, "B")}), "", nullptr},
        {"first of two rank ones", ordered_json::array({result(2, "A"), result(1, "B"), result(1, "C")}), "B", nullptr},
        {"rank as a float", ordered_json::array({ordered_json{{"rank", 1.0}, {"player", "D"}}}), "D", nullptr},
        {"rank as text is no rank", ordered_json::array({ordered_json{{"rank", "1"}, {"player", "E"}}}), "", nullptr},
    };
    double date = 1000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Room and scramble are the same in every case, so the date must move on, from 1001.0 to
        // 1006.0. With an equal date the save would hand back the earlier row and its winner.
        const std::int64_t id = db.save_battle_replay(battle(++date), c.results);
        ASSERT_GT(id, 0);
        SQLite::Statement q(*test::gui_connection(db), "SELECT winner_name, results_json FROM online_battle_replays WHERE id = ?");
        q.bind(1, id);
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getString(), c.winner);
        if (c.stored_results) {
            EXPECT_EQ(q.getColumn(1).getString(), c.stored_results);
        }
    }
}

TEST_F(BattleReplays, same_date_room_and_scramble_is_stored_once) {
    bool added = false;
    const std::int64_t first = db.save_battle_replay(battle(5000.0), ordered_json::array({result(1, "A")}), &added);
    EXPECT_TRUE(added);
    // The results are not part of what makes a battle the same: the second save returns the first
    // id and leaves winner A in place instead of writing B.
    EXPECT_EQ(db.save_battle_replay(battle(5000.0), ordered_json::array({result(1, "B")}), &added), first);
    EXPECT_FALSE(added);
    EXPECT_THAT(rows("SELECT id, winner_name FROM online_battle_replays"), ElementsAre("1|A"));

    // Each of these saves changes just one of room, scramble and date, and each gets a new row.
    // Half a second is enough to tell two dates apart.
    EXPECT_EQ(db.save_battle_replay(battle(5000.0, "Room 2")), 2);
    EXPECT_EQ(db.save_battle_replay(battle(5000.0, "Room 1", "F2")), 3);
    EXPECT_EQ(db.save_battle_replay(battle(5000.5)), 4);
}

TEST_F(BattleReplays, undated_battle_takes_the_time_of_saving_and_the_same_one_is_stored_once) {
    const double before = system_clock().wall_seconds();
    const std::int64_t first = db.save_battle_replay(battle(0.0));
    // Let the wall clock move on (microseconds, not seconds).
    const double saved_first = db.get_battle_replay_list().at(0).battle_date;
    // Spins until the clock has passed the first saved date. A repeat save that merely compared
    // the current time with that date could then no longer match, so finding the first row must
    // rest on something else.
    while (system_clock().wall_seconds() <= saved_first) {
    }
    // Another undated battle; the first one again finds its row, whatever the clock says.
    const std::int64_t second = db.save_battle_replay(battle(0.0, "Room 1", "F2"));
    // Starts as true so that the check below proves the save wrote false.
    bool added = true;
    EXPECT_EQ(db.save_battle_replay(battle(0.0), std::nullopt, &added), first);
    EXPECT_FALSE(added);
    const double after = system_clock().wall_seconds();

    EXPECT_NE(first, second);
    const auto list = db.get_battle_replay_list();
    ASSERT_EQ(list.size(), 2u);
    for (const auto& s : list) {
        EXPECT_GE(s.battle_date, before);
        EXPECT_LE(s.battle_date, after);
    }
}

TEST_F(BattleReplays, list_gives_the_latest_battles_first_up_to_the_limit) {
    // Saved neither in rising nor in falling date order, so the expected C, B, A can come only
    // from sorting by date, not from the ids.
    db.save_battle_replay(battle(2000.0, "B"));
    db.save_battle_replay(battle(3000.0, "C"));
    db.save_battle_replay(battle(1000.0, "A"));
    auto rooms = [&](int limit) {
        std::vector<std::string> out;
        for (const auto& s : db.get_battle_replay_list(limit)) out.push_back(s.room_name);
        return out;
    };
    EXPECT_THAT(rooms(2), ElementsAre("C", "B"));
    EXPECT_THAT(rooms(50), ElementsAre("C", "B", "A"));
    // A limit of zero means no rows, not an unlimited list.
    EXPECT_THAT(rooms(0), IsEmpty());
}

TEST_F(BattleReplays, list_reads_missing_or_damaged_results_as_empty) {
    db.save_battle_replay(battle(1.0, "null"));
    db.save_battle_replay(battle(2.0, "empty"));
    db.save_battle_replay(battle(3.0, "damaged"));
    // A save without results writes "[]", so these three states have to be put into the table by
    // SQL. The room name picks the row to change.
    test::gui_connection(db)->exec("UPDATE online_battle_replays SET results_json = NULL WHERE room_name = 'null'");
    test::gui_connection(db)->exec("UPDATE online_battle_replays SET results_json = '' WHERE room_name = 'empty'");
    test::gui_connection(db)->exec("UPDATE online_battle_replays SET results_json = '[{' WHERE room_name = 'damaged'");
    const auto list = db.get_battle_replay_list();
    ASSERT_EQ(list.size(), 3u);
    for (const auto& s : list) {
        SCOPED_TRACE(s.room_name);
        EXPECT_EQ(s.results, ordered_json::array());
    }
}

// A missing row and a row with an empty replay are both ordinary absences, so nothing is printed,
// unlike for a replay that is there but cannot be read.
TEST_F(BattleReplays, load_is_absent_without_a_stored_replay) {
    StoredBattleReplay empty = battle(1.0);
    empty.replay_compressed.clear();
    const std::int64_t id = db.save_battle_replay(empty);
    std::optional<ordered_json> missing, blank;
    EXPECT_EQ(printed_by([&] {
                  missing = db.load_battle_replay(99);
                  blank = db.load_battle_replay(id);
              }),
              "");
    EXPECT_EQ(missing, std::nullopt);
    EXPECT_EQ(blank, std::nullopt);
}

TEST_F(BattleReplays, unreadable_stored_replay_prints_and_is_absent) {
    struct Case {
        const char* name;
        QByteArray stored;
    };
    // Each case fails one stage later than the one before: unzipping, parsing, and finally the
    // check that the parsed value is a map, since [1, 2] is valid JSON.
    const Case cases[] = {
        {"not gzip", QByteArray("plain bytes")},
        {"not json", gzip_compress("{\"scramble\": ")},
        {"not a map", gzip_compress("[1, 2]")},
    };
    double date = 10.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredBattleReplay r = battle(++date);
        r.replay_compressed = c.stored;
        const std::int64_t id = db.save_battle_replay(r);
        // Starts with a value, so the nullopt below must come from the load.
        std::optional<ordered_json> loaded = ordered_json::object();
        const std::string printed = printed_by([&] { loaded = db.load_battle_replay(id); });
        EXPECT_EQ(loaded, std::nullopt);
        EXPECT_THAT(printed, testing::StartsWith("Error loading battle replay: "));
        // One newline means a single line of output per failure, whatever detail follows the
        // prefix.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    }
}

// The export looks a battle's results up by its id: an old battle is found
// however many newer ones the list would show first.
TEST_F(BattleReplays, summary_by_id_finds_any_stored_battle) {
    const std::int64_t oldest = db.save_battle_replay(battle(1.0, "Old"), ordered_json::array({result(1, "Ann")}));
    db.save_battle_replay(battle(2.0, "New"));
    // Confirms the setup: with a limit of one the list shows only the newer battle, so the lookup
    // below cannot be served from such a list.
    ASSERT_THAT(db.get_battle_replay_list(1), ElementsAre(testing::Field(&BattleReplaySummary::room_name, "New")));

    const std::optional<BattleReplaySummary> found = db.get_battle_replay_summary(oldest);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, oldest);
    EXPECT_EQ(found->battle_date, 1.0);
    EXPECT_EQ(found->room_name, "Old");
    EXPECT_EQ(found->cube_size, 4);
    EXPECT_EQ(found->player_count, 2);
    EXPECT_EQ(found->winner_name, "Ann");
    EXPECT_EQ(found->results, ordered_json::array({result(1, "Ann")}));

    std::optional<BattleReplaySummary> missing = BattleReplaySummary{};
    // An unknown id is silent; only a failing query prints, as the next test shows.
    EXPECT_EQ(printed_by([&] { missing = db.get_battle_replay_summary(oldest + 100); }), "");
    EXPECT_FALSE(missing);
}

TEST_F(BattleReplays, summary_by_id_failure_prints_and_is_absent) {
    const std::int64_t id = db.save_battle_replay(battle(1.0));
    // Dropping the table makes the query itself fail although the id was valid, which sets this
    // apart from a lookup that finds no row.
    test::gui_connection(db)->exec("DROP TABLE online_battle_replays");
    std::optional<BattleReplaySummary> found = BattleReplaySummary{};
    const std::string printed = printed_by([&] { found = db.get_battle_replay_summary(id); });
    EXPECT_FALSE(found);
    EXPECT_THAT(printed, testing::StartsWith("Error loading battle replay: "));
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

TEST_F(BattleReplays, delete_tells_whether_a_row_went) {
    const std::int64_t id = db.save_battle_replay(battle(1.0));
    EXPECT_TRUE(db.delete_battle_replay(id));
    // The row is already gone, so the second delete reports false without being an error.
    EXPECT_FALSE(db.delete_battle_replay(id));
    EXPECT_THAT(db.get_battle_replay_list(), IsEmpty());
}

TEST_F(BattleReplays, failures_print_and_give_neutral_values) {
    test::gui_connection(db)->exec("DROP TABLE online_battle_replays");
    // Each variable starts with a value other than the neutral one expected, so the checks show
    // that every call returned its own result instead of throwing.
    std::int64_t id = 0;
    std::optional<ordered_json> loaded = ordered_json::object();
    std::vector<BattleReplaySummary> list(1);
    bool deleted = true;
    const std::string printed = printed_by([&] {
        id = db.save_battle_replay(battle(1.0));
        loaded = db.load_battle_replay(1);
        list = db.get_battle_replay_list();
        deleted = db.delete_battle_replay(1);
    });
    EXPECT_EQ(id, -1);
    EXPECT_EQ(loaded, std::nullopt);
    EXPECT_THAT(list, IsEmpty());
    EXPECT_FALSE(deleted);
    // The lines follow the order of the calls, one for each, and the part after the prefix is
    // SQLite's own message.
    EXPECT_EQ(printed,
              "Error saving battle replay: no such table: online_battle_replays\n"
              "Error loading battle replay: no such table: online_battle_replays\n"
              "Error loading battle replay list: no such table: online_battle_replays\n"
              "Error deleting battle replay: no such table: online_battle_replays\n");
}

}  // namespace
}  // namespace korvane
