// The battle record: its map form, its compressed form and the replay file of the storage.
#include "online/battle_replay_data.h"

#include "online/battle_replay_fixture.h"
#include "storage/battle_replay_summary.h"
#include "storage/database_manager.h"
#include "storage/gzip.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


namespace korvane {
namespace {

using nlohmann::ordered_json;
using testing::HasSubstr;
using testing::StartsWith;

template <typename F>
std::string printed_by(F&& body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

TEST(BattleReplayData, map_form_writes_every_field_in_order) {
    const ordered_json expected = ordered_json::parse(R"({
        "scramble": "R U R' U'", "cube_size": 3,
        "players": [
            {"id": "Alice", "name": "Alice", "color_scheme": {"U": "#FFFFFF", "F": "#00FF00"}},
            {"id": "さくら", "name": "さくら", "color_scheme": {}, "notation_mode": "sarah"}],
        "events": [
            {"t": 0, "type": "COUNTDOWN_START"},
            {"t": 3000, "type": "INSPECTION_START"},
            {"t": 4100, "type": "MOVE", "player": "さくら", "val": "y"},
            {"t": 5200, "type": "SOLVE_START", "player": "Alice"},
            {"t": 5200, "type": "MOVE", "player": "Alice", "val": "R"},
            {"t": 5350, "type": "MOVE", "player": "Alice", "val": "U'"},
            {"t": 9800, "type": "FINISH", "player": "Alice", "time": 6600},
            {"t": 20000, "type": "DNF", "player": "さくら"}],
        "room_name": "日本 Room/1", "battle_date": 1709987696.25, "mode": "online_battle"})");
    const ordered_json map = test::fixture_battle().to_dict();
    // ordered_json compares objects with their key order.
    EXPECT_EQ(map, expected);
    EXPECT_EQ(map.dump(), expected.dump());
}

TEST(BattleReplayData, empty_record_has_the_defaults) {
    EXPECT_EQ(BattleReplayData().to_dict().dump(),
              R"({"scramble":"","cube_size":3,"players":[],"events":[],"room_name":"","battle_date":0.0,)"
              R"("mode":"online_battle"})");
    EXPECT_EQ(BattleReplayData::from_dict(ordered_json::object()), BattleReplayData());
}

TEST(BattleReplayData, compressed_form_is_gzip_of_one_utf8_line_and_reads_back) {
    const BattleReplayData record = test::fixture_battle();
    const QByteArray stored = record.to_compressed();
    const std::optional<QByteArray> text = gzip_decompress(stored);
    ASSERT_TRUE(text);
    const std::string line = text->toStdString();
    EXPECT_THAT(line, StartsWith(R"({"scramble": "R U R' U'", "cube_size": 3, "players": [{"id": "Alice", )"));
    EXPECT_THAT(line, HasSubstr(R"("room_name": "日本 Room/1", "battle_date": 1709987696.25, "mode": "online_battle"})"));
    EXPECT_THAT(line, HasSubstr(R"({"t": 9800, "type": "FINISH", "player": "Alice", "time": 6600})"));
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find("\\u"), std::string::npos);

    EXPECT_EQ(BattleReplayData::from_compressed(stored), record);
}

TEST(BattleReplayData, sort_is_stable_for_equal_times) {
    BattleReplayData r;
    r.add_event(500, "MOVE", "B", std::string("R"));
    r.add_event(100, "MOVE", "A", std::string("U"));
    r.add_event(500, "MOVE", "A", std::string("F"));
    r.add_event(0, "COUNTDOWN_START");
    r.add_event(500, "FINISH", "B", std::nullopt, 400);
    r.sort_events();
    std::vector<std::string> order;
    for (const auto& e : r.events) order.push_back(std::to_string(e.t) + e.player + e.val.value_or("-"));
    EXPECT_THAT(order, testing::ElementsAre("0-", "100AU", "500BR", "500AF", "500B-"));
}

TEST(BattleReplayData, add_event_stops_at_the_cap) {
    BattleReplayData r;
    for (std::size_t i = 0; i < BattleReplayData::MAX_EVENTS; ++i)
        ASSERT_TRUE(r.add_event(static_cast<std::int64_t>(i), "MOVE", "A", std::string("R")));
    EXPECT_FALSE(r.add_event(0, "FINISH", "A", std::nullopt, 1));
    EXPECT_EQ(r.events.size(), BattleReplayData::MAX_EVENTS);
    // A full record still reads back: what the program stores, it can load.
    EXPECT_EQ(BattleReplayData::from_compressed(r.to_compressed()).events.size(), BattleReplayData::MAX_EVENTS);
}

TEST(BattleReplayData, add_player_keeps_within_the_caps) {
    BattleReplayData r;
    FaceColorMap huge;
    for (int i = 0; i < 100; ++i) huge.insert_or_assign("k" + std::to_string(i), "#123456");
    ASSERT_TRUE(r.add_player("A", "A", huge));
    ASSERT_EQ(r.players[0].color_scheme.size(), BattleReplayData::MAX_COLOR_SCHEME_ENTRIES);
    EXPECT_EQ(r.players[0].color_scheme.begin()->first, "k0");
    for (std::size_t i = 1; i < BattleReplayData::MAX_PLAYERS; ++i) ASSERT_TRUE(r.add_player("P", "P"));
    EXPECT_FALSE(r.add_player("late", "late"));
    EXPECT_EQ(r.players.size(), BattleReplayData::MAX_PLAYERS);
    EXPECT_EQ(BattleReplayData::from_compressed(r.to_compressed()), r);
}

TEST(BattleReplayData, reading_takes_defaults_and_ignores_the_rest) {
    const BattleReplayData r = BattleReplayData::from_dict(ordered_json::parse(R"({
        "mode": "something else", "extra": [1, 2], "room_name": null, "cube_size": 4.0,
        "players": [{"id": "A", "rating": 1500}, {}],
        "events": [{"type": "MOVE", "player": "A", "val": "R", "t": 1200.6, "seq": 9},
                   {"t": 7, "player": null, "time": 1e3}, {}]})"));
    BattleReplayData expected;
    expected.cube_size = 4;
    expected.players = {{"A", "", {}, ""}, {}};
    expected.events = {{1201, "MOVE", "A", "R", std::nullopt}, {7, "", "", std::nullopt, 1000}, {}};
    EXPECT_EQ(r, expected);
}

TEST(BattleReplayData, reading_refuses_wrong_types_with_a_clear_text) {
    std::string scheme_too_big = R"({"players": [{"color_scheme": {)";
    for (int i = 0; i <= 64; ++i) scheme_too_big += (i ? ", " : "") + std::string("\"k") + std::to_string(i) + "\": \"#000000\"";
    scheme_too_big += "}}]}";
    std::string too_many_players = R"({"players": [{})";
    for (int i = 0; i < 64; ++i) too_many_players += ", {}";
    too_many_players += "]}";
    struct Case {
        const char* name;
        std::string map;
        const char* error;
    };
    const Case cases[] = {
        {"too many players", too_many_players, "more than 64 players"},
        {"not an object", "[1]", "the replay is an array, not an object"},
        {"scramble", R"({"scramble": 5})", "scramble is a number, not a text"},
        {"cube size text", R"({"cube_size": "3"})", "cube_size is a string, not a number"},
        {"cube size no code", R"({"cube_size": 9})", "cube_size 9 is no puzzle size"},
        {"cube size huge", R"({"cube_size": 1e300})", "cube_size is out of range"},
        {"players", R"({"players": {"id": "A"}})", "players is an object, not a list"},
        {"player", R"({"players": ["A"]})", "player 1 is a string, not an object"},
        {"player name", R"({"players": [{}, {"name": ["A"]}]})", "player 2: name is an array, not a text"},
        {"colour", R"({"players": [{"color_scheme": {"U": 1}}]})", "player 1: color_scheme U is a number, not a text"},
        {"colour scheme", R"({"players": [{"color_scheme": []}]})", "player 1: color_scheme is an array, not an object"},
        {"colour scheme too big", scheme_too_big, "player 1: color_scheme has more than 64 entries"},
        {"events", R"({"events": "MOVE"})", "events is a string, not a list"},
        {"event", R"({"events": [{"t": 1}, 2]})", "event 2 is a number, not an object"},
        {"event time", R"({"events": [{"t": "1"}]})", "event 1: t is a string, not a number"},
        {"event time range", R"({"events": [{"t": 18446744073709551615}]})", "event 1: t is out of range"},
        {"move", R"({"events": [{"val": 5}]})", "event 1: val is a number, not a text"},
        {"finish", R"({"events": [{"time": true}]})", "event 1: time is a boolean, not a number"},
        {"date", R"({"battle_date": "today"})", "battle_date is a string, not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            BattleReplayData::from_dict(ordered_json::parse(c.map));
            ADD_FAILURE() << "accepted";
        } catch (const BattleReplayError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(BattleReplayData, reading_refuses_more_events_than_the_cap) {
    ordered_json map = ordered_json::object();
    map["events"] = ordered_json::array();
    for (std::size_t i = 0; i <= BattleReplayData::MAX_EVENTS; ++i) map["events"].push_back(ordered_json::object());
    EXPECT_THROW(
        {
            try {
                BattleReplayData::from_dict(map);
            } catch (const BattleReplayError& e) {
                EXPECT_STREQ(e.what(), "more than 100000 events");
                throw;
            }
        },
        BattleReplayError);
}

TEST(BattleReplayData, compressed_form_that_cannot_be_read_is_refused) {
    struct Case {
        const char* name;
        QByteArray stored;
        const char* error;
    };
    const Case cases[] = {
        {"not gzip", QByteArray("{\"events\": []}"), "the stored replay is not a gzip stream of at most 32 MiB"},
        {"cut stream", gzip_compress("{\"scramble\": \"R\"}").left(12), "the stored replay is not a gzip stream of at most 32 MiB"},
        {"too large", gzip_compress(QByteArray(BattleReplayData::MAX_TEXT_BYTES + 1, ' ')),
         "the stored replay is not a gzip stream of at most 32 MiB"},
        {"not json", gzip_compress("{\"scramble\": "), "the stored replay: not valid JSON at line 1, column 13"},
        {"not a map", gzip_compress("[1, 2]"), "the replay is an array, not an object"},
        {"wrong type", gzip_compress("{\"events\": 1}"), "events is a number, not a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            BattleReplayData::from_compressed(c.stored);
            ADD_FAILURE() << "accepted";
        } catch (const BattleReplayError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

class StoredBattleReplays : public testing::Test {
protected:
    test::TempDataDir dir;
    DatabaseManager db{QString(), "replay"};
};

TEST_F(StoredBattleReplays, stored_record_loads_back_with_its_row_fields) {
    const BattleReplayData record = test::fixture_battle();
    const std::int64_t id = store_battle_replay(db, record, test::fixture_results());
    ASSERT_GT(id, 0);
    EXPECT_EQ(load_stored_battle_replay(db, id), record);

    const auto summary = db.get_battle_replay_summary(id);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->battle_date, record.battle_date);
    EXPECT_EQ(summary->room_name, record.room_name);
    EXPECT_EQ(summary->scramble, record.scramble);
    EXPECT_EQ(summary->player_count, 2);
    EXPECT_EQ(summary->winner_name, "Alice");
    EXPECT_EQ(summary->results, test::fixture_results());

    // The same battle again: its id, and no second row.
    EXPECT_EQ(store_battle_replay(db, record), id);
    EXPECT_EQ(db.get_battle_replay_list().size(), 1u);
    EXPECT_EQ(load_stored_battle_replay(db, id + 1), std::nullopt);
}

TEST_F(StoredBattleReplays, stored_map_of_wrong_types_prints_and_gives_nothing) {
    StoredBattleReplay row;
    row.battle_date = 1.0;
    row.replay_compressed = gzip_compress(R"({"events": [{"t": "soon"}]})");
    const std::int64_t id = db.save_battle_replay(row);
    std::optional<BattleReplayData> loaded = BattleReplayData();
    EXPECT_EQ(printed_by([&] { loaded = load_stored_battle_replay(db, id); }),
              "Error loading battle replay: event 1: t is a string, not a number\n");
    EXPECT_EQ(loaded, std::nullopt);
}

}  // namespace
}  // namespace korvane
