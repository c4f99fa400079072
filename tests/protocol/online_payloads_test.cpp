#include "protocol/online_payloads.h"

#include "core/json_line.h"
#include "core/translation_manager.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using nlohmann::ordered_json;

OnlinePayload payload(const char* text) { return OnlinePayload::parse(text); }

template <typename T>
std::string reread(const char* text) {
    return json_line(T::from_payload(payload(text)).to_payload(), JsonText::UTF8);
}

struct LayoutCase {
    const char* name;
    std::function<std::string(const char*)> read;
    const char* input;
    const char* expected;
};

// What a reader makes of an empty payload and of one whose every key holds a value of
// the wrong JSON type: the catalogue's defaults in both cases.
TEST(OnlinePayloads, absent_and_wrong_typed_keys_read_as_the_defaults) {
    TranslationManager::set_language("en");
    const LayoutCase cases[] = {
        {"room list entry", reread<RoomListEntry>, "{}",
         R"({"room_id": "", "room_name": "", "has_password": false, "comment": "", "cube_size": 3, "player_count": 0, "max_players": 4, "spectator_count": 0, "allow_spectators": true, "state": 0})"},
        {"room list entry, wrong types", reread<RoomListEntry>,
         R"({"room_id": 1, "room_name": null, "has_password": 1, "comment": [], "cube_size": "4", "player_count": true, "max_players": 2.5, "spectator_count": {}, "allow_spectators": "no", "state": "3"})",
         R"({"room_id": "", "room_name": "", "has_password": false, "comment": "", "cube_size": 3, "player_count": 0, "max_players": 4, "spectator_count": 0, "allow_spectators": true, "state": 0})"},
        {"room list", reread<RoomList>, R"({"rooms": {"room_id": "r1"}})", R"({"rooms": []})"},
        {"room list skips entries that are no object", reread<RoomList>, R"({"rooms": [1, "r", {"room_id": "r1"}]})",
         R"({"rooms": [{"room_id": "r1", "room_name": "", "has_password": false, "comment": "", "cube_size": 3, "player_count": 0, "max_players": 4, "spectator_count": 0, "allow_spectators": true, "state": 0}]})"},
        {"room info", reread<RoomInfo>, "{}",
         R"({"room_name": "", "cube_size": 3, "players": [], "spectators": [], "seated_list": [], "ready_list": [], "host_name": "", "can_force_start": false, "allow_spectators": true})"},
        {"room info, names that are no text are left out", reread<RoomInfo>,
         R"({"players": ["a", 2, null, "b"], "spectators": "s", "seated_list": [["a"]], "can_force_start": "yes"})",
         R"({"room_name": "", "cube_size": 3, "players": ["a", "b"], "spectators": [], "seated_list": [], "ready_list": [], "host_name": "", "can_force_start": false, "allow_spectators": true})"},
        {"chat message", reread<ChatMessage>, "{}",
         R"({"channel": "Global", "message": "", "player_name": "???", "timestamp": 0})"},
        {"chat message, null sender", reread<ChatMessage>, R"({"player_name": null, "timestamp": "12"})",
         R"({"channel": "Global", "message": "", "player_name": "???", "timestamp": 0})"},
        {"battle result", reread<BattleResult>, "{}",
         R"({"rank": 99, "player": "?", "status": "", "dnf": false, "time_ms": 0, "move_count": 0})"},
        {"battle results, replay that is no object", reread<BattleResults>, R"({"replay_data": "x"})",
         R"({"results": []})"},
        {"friend entry: display name defaults to the user id", reread<FriendEntry>, R"({"user_id": "bob01"})",
         R"({"user_id": "bob01", "display_name": "bob01", "online": false, "status": "offline", "room_name": ""})"},
        {"friend list", reread<FriendList>, "{}", R"({"friends": []})"},
        {"lobby state: count defaults to the number of users", reread<LobbyState>,
         R"({"online_users": ["a", "b"], "online_user_details": {"a": "a1", "b": 7}})",
         R"({"online_users": ["a", "b"], "online_user_details": {"a": "a1"}, "online_count": 2})"},
        {"lobby state", reread<LobbyState>, "{}", R"({"online_users": [], "online_user_details": {}, "online_count": 0})"},
        {"player settings: size keys that are no decimal text are left out", reread<PlayerSettings>,
         R"({"player_name": "bob", "cube_colors": {"U": "#FFFFFF", "F": 1}, "key_maps_by_size": {"3": {"J": "U", "K": 5}, "x": {"J": "U"}, "4a": {}, "5": "map"}, "shift_key_map": []})",
         R"({"player_name": "bob", "cube_colors": {"U": "#FFFFFF"}, "key_maps_by_size": {"3": {"J": "U"}}, "shift_key_map": {}})"},
        {"login ok", reread<LoginOk>, R"({"is_stealth": 1})", R"({"player_name": "", "display_name": "", "is_stealth": false})"},
        {"login fail", reread<LoginFail>, R"({"reason": null})", R"({"reason": "Unknown"})"},
        {"register fail", reread<RegisterFail>, "{}", R"({"reason": "Unknown"})"},
        {"room kick", reread<RoomKick>, "{}", R"({"reason": "Kicked from room"})"},
        {"battle abort: the translated default", reread<BattleAbort>, "{}", R"({"reason": "Aborted"})"},
        {"battle abort: an empty reason stays empty", reread<BattleAbort>, R"({"reason": ""})", R"({"reason": ""})"},
        {"error", reread<ErrorMessage>, R"({"message": 404})", R"({"message": "Unknown error"})"},
        {"announcement", reread<Announcement>, "{}", R"({"message": ""})"},
        {"admin status", reread<AdminStatus>, R"({"is_admin": "true"})", R"({"is_admin": false})"},
        {"matchmaking found", reread<MatchmakingFound>, "{}", R"({"room_id": ""})"},
        {"matchmaking status", reread<MatchmakingStatus>, "{}", R"({"status": "", "queue_count": 0})"},
        {"update profile ok", reread<UpdateProfileOk>, "{}", R"({"display_name": ""})"},
        {"stealth status", reread<StealthStatus>, "{}", R"({"stealth": false})"},
        {"friend notification", reread<FriendNotification>, "{}", R"({"event": "", "display_name": ""})"},
        {"countdown", reread<BattleCountdown>, "{}", R"({"t0": 0, "players": []})"},
        {"countdown: t0 with a fraction rounds to the millisecond", reread<BattleCountdown>,
         R"({"t0": 1700000000123.6})", R"({"t0": 1700000000124, "players": []})"},
        {"countdown: t0 that is no number", reread<BattleCountdown>, R"({"t0": "1700000000123"})",
         R"({"t0": 0, "players": []})"},
        {"inspection", reread<BattleInspection>, "{}", R"({"scramble": "", "scramble_source": "Simple Random Move"})"},
        {"move", reread<MoveEvent>, "{}", R"({"player_name": "", "action": "", "timestamp": 0})"},
        {"solve start / dnf", reread<PlayerTimeEvent>, "{}", R"({"player_name": "", "timestamp": 0})"},
        {"finish", reread<FinishEvent>, R"({"time_ms": -0.5})", R"({"player_name": "", "time_ms": 0, "timestamp": 0})"},
        {"matchmaking join", reread<MatchmakingJoin>, R"({"avg_time_ms": "fast"})", R"({"cube_size": 3, "avg_time_ms": 0.0})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(c.input), c.expected);
    }
    TranslationManager::set_language("ja");
    EXPECT_EQ(BattleAbort::from_payload(payload("{}")).reason, "中断");
}

TEST(OnlinePayloads, whole_numbers_are_64_bit_and_exact) {
    const struct {
        const char* json;
        std::int64_t expected;
    } cases[] = {
        {R"({"v": 1700000000123})", 1700000000123LL},
        {R"({"v": -2000})", -2000},
        {R"({"v": 9223372036854775807})", INT64_MAX},
        {R"({"v": -9223372036854775808})", INT64_MIN},
        {R"({"v": 9223372036854775808})", -1},   // beyond int64: the fallback
        {R"({"v": 18446744073709551615})", -1},
        {R"({"v": 1500.0})", 1500},              // a whole number written with a fraction
        {R"({"v": 1500.5})", -1},
        {R"({"v": 1e300})", -1},
        {R"({"v": true})", -1},
        {R"({"v": "15"})", -1},
        {R"({"w": 15})", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(payload_int(payload(c.json), "v", -1), c.expected);
    }
    EXPECT_EQ(payload_int32(payload(R"({"v": 3000000000})"), "v", 7), 7);
    EXPECT_EQ(payload_int32(payload(R"({"v": -3})"), "v", 7), -3);
    EXPECT_EQ(payload_int(payload("[1]"), "v", 9), 9);  // not an object at all
}

TEST(OnlinePayloads, player_settings_go_out_with_decimal_size_keys_in_stored_order) {
    PlayerSettings s;
    s.player_name = "Ayaka";
    s.cube_colors = FaceColorMap{{"U", "#FFFFFF"}, {"L", "#FFA500"}};
    s.key_maps_by_size = KeyMapsBySize{{2, KeyMap{{"J", "U"}}}, {7, KeyMap{{";", "y"}}}};
    s.shift_key_map = KeyMap{{"I", "r"}, {"K", "r'"}};
    EXPECT_EQ(json_line(s.to_payload(), JsonText::UTF8),
              R"({"player_name": "Ayaka", "cube_colors": {"U": "#FFFFFF", "L": "#FFA500"}, )"
              R"("key_maps_by_size": {"2": {"J": "U"}, "7": {";": "y"}}, "shift_key_map": {"I": "r", "K": "r'"}})");
    EXPECT_EQ(PlayerSettings::from_payload(OnlinePayload(s.to_payload())), s);
}

}  // namespace
}  // namespace korvane
