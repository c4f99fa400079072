#include "protocol/online_packet.h"

#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"
#include "support/test_clock.h"

#include "core/json_line.h"
#include "core/translation_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace korvane {
namespace {

using nlohmann::ordered_json;

// "あやか" spelled as its UTF-8 bytes, so that the expected lines below are byte strings.
#define AYAKA "\xE3\x81\x82\xE3\x82\x84\xE3\x81\x8B"

TEST(OnlinePacket, ping_without_payload_or_room_is_the_canonical_line) {
    const std::string bytes = OnlinePacket::build(OnlineMsgType::PING);
    EXPECT_EQ(bytes, std::string(R"({"type": "PING", "room_id": null, "payload": {}})") + '\x0A');
    EXPECT_EQ(OnlinePacket::build(OnlineMsgType::PING, ordered_json::object()), bytes);
}

// SHA-256 test vectors: "abc" from FIPS 180-2 appendix B.1, the others from sha256sum.
TEST(OnlinePacket, password_digest_is_lower_case_sha256_of_the_utf8_bytes) {
    const struct {
        const char* password;
        const char* digest;
    } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"hunter2", "f52fbd32b2b3b86ff88ef6c490628285f482af15ddcb29541f94bcf526a3f6c7"},
        {"\xE3\x83\x91\xE3\x82\xB9\xE3\x83\xAF\xE3\x83\xBC\xE3\x83\x89",  // パスワード
         "d8b076148c939d9d2d6eb60458969c486794a4c0fcf0632be58fa5bf6d15aafa"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(OnlinePacket::_hash_password(c.password), c.digest);
    }
}

TEST(OnlinePacket, login_of_a_fixture_user_byte_for_byte) {
    const std::string expected =
        "{\"type\": \"LOGIN\", \"room_id\": null, \"payload\": {"
        "\"player_name\": \"" AYAKA "\", "
        "\"user_id\": \"ayaka01\", "
        "\"password\": \"f52fbd32b2b3b86ff88ef6c490628285f482af15ddcb29541f94bcf526a3f6c7\", "
        "\"password_hashed\": true, "
        "\"stealth\": false, "
        "\"protocol_version\": 1, "
        "\"app_version\": \"6.1.1\"}}\n";
    EXPECT_EQ(OnlinePacket::build_login(AYAKA, "ayaka01", "hunter2"), expected);
}

TEST(OnlinePacket, client_builders_write_the_catalogue_payloads) {
    test::TestClock clock(0, 1'700'000'000.123);
    const struct {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"login: no user id, no password, stealth, server password",
         OnlinePacket::build_login("Ayaka", "", "", true, "srv pass"),
         R"({"type": "LOGIN", "room_id": null, "payload": {"player_name": "Ayaka", "user_id": "Ayaka", )"
         R"("password": "", "password_hashed": true, "stealth": true, "protocol_version": 1, )"
         R"("app_version": "6.1.1", "server_password": "srv pass"}})"},
        {"register, empty display name is the user id", OnlinePacket::build_register("ayaka01", "abc", ""),
         R"({"type": "REGISTER", "room_id": null, "payload": {"user_id": "ayaka01", )"
         R"("password": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", )"
         R"("password_hashed": true, "display_name": "ayaka01", "protocol_version": 1, "app_version": "6.1.1"}})"},
        {"register with a display name", OnlinePacket::build_register("ayaka01", "", AYAKA),
         "{\"type\": \"REGISTER\", \"room_id\": null, \"payload\": {\"user_id\": \"ayaka01\", \"password\": \"\", "
         "\"password_hashed\": true, \"display_name\": \"" AYAKA "\", \"protocol_version\": 1, \"app_version\": \"6.1.1\"}}"},
        {"update profile", OnlinePacket::build_update_profile(AYAKA),
         "{\"type\": \"UPDATE_PROFILE\", \"room_id\": null, \"payload\": {\"display_name\": \"" AYAKA "\"}}"},
        {"stealth toggle", OnlinePacket::build_stealth_toggle(true),
         R"({"type": "STEALTH_TOGGLE", "room_id": null, "payload": {"stealth": true}})"},
        {"friend add", OnlinePacket::build_friend_add("bob"),
         R"({"type": "FRIEND_ADD", "room_id": null, "payload": {"friend_user_id": "bob"}})"},
        {"friend remove", OnlinePacket::build_friend_remove("bob"),
         R"({"type": "FRIEND_REMOVE", "room_id": null, "payload": {"friend_user_id": "bob"}})"},
        {"change password", OnlinePacket::build_change_password("hunter2", "abc"),
         R"({"type": "CHANGE_PASSWORD", "room_id": null, "payload": {)"
         R"("old_password": "f52fbd32b2b3b86ff88ef6c490628285f482af15ddcb29541f94bcf526a3f6c7", )"
         R"("new_password": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "password_hashed": true}})"},
        {"delete account", OnlinePacket::build_delete_account("abc"),
         R"({"type": "DELETE_ACCOUNT", "room_id": null, "payload": {)"
         R"("password": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "password_hashed": true}})"},
        {"lobby chat in Japanese, no sender", OnlinePacket::build_chat("JP", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF", std::nullopt, std::nullopt, clock),
         "{\"type\": \"CHAT\", \"room_id\": null, \"payload\": {\"channel\": \"JP\", "
         "\"message\": \"\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\", \"player_name\": null, "
         "\"timestamp\": 1700000000123}}"},
        {"direct message", OnlinePacket::build_chat("DM", "hi \"you\"\nthere", "me", "bob", clock),
         R"({"type": "CHAT", "room_id": null, "payload": {"channel": "DM", "message": "hi \"you\"\nthere", )"
         R"("player_name": "me", "timestamp": 1700000000123, "target": "bob"}})"},
        {"empty target left out", OnlinePacket::build_chat("Room", "gg", "me", "", clock),
         R"({"type": "CHAT", "room_id": null, "payload": {"channel": "Room", "message": "gg", )"
         R"("player_name": "me", "timestamp": 1700000000123}})"},
        {"room create defaults", OnlinePacket::build_room_create("Room 1"),
         R"({"type": "ROOM_CREATE", "room_id": null, "payload": {"room_name": "Room 1", "password": null, )"
         R"("max_players": 4, "cube_size": 3, "comment": "", "allow_spectators": true}})"},
        {"room create", OnlinePacket::build_room_create("Sq1", "pw", 2, -1, "fast only", false),
         R"({"type": "ROOM_CREATE", "room_id": null, "payload": {"room_name": "Sq1", "password": "pw", )"
         R"("max_players": 2, "cube_size": -1, "comment": "fast only", "allow_spectators": false}})"},
        {"room join defaults", OnlinePacket::build_room_join("r-17"),
         R"({"type": "ROOM_JOIN", "room_id": "r-17", "payload": {"password": null, "role": 0}})"},
        {"room join as spectator", OnlinePacket::build_room_join("r-17", "pw", PlayerRole::SPECTATOR),
         R"({"type": "ROOM_JOIN", "room_id": "r-17", "payload": {"password": "pw", "role": 1}})"},
        {"move without solve start", OnlinePacket::build_move("R'", 1234, "r-17"),
         R"({"type": "MOVE", "room_id": "r-17", "payload": {"action": "R'", "timestamp": 1234}})"},
        {"move that starts the solve, 64-bit time",
         OnlinePacket::build_move("U", 5'000'000'000LL, "r-17", 4'999'999'000LL),
         R"({"type": "MOVE", "room_id": "r-17", "payload": {"action": "U", "timestamp": 5000000000, )"
         R"("solve_start_timestamp": 4999999000}})"},
        {"ready", OnlinePacket::build_ready("r-17"),
         R"({"type": "READY", "room_id": "r-17", "payload": {}})"},
        {"unready", OnlinePacket::build_ready("r-17", false),
         R"({"type": "UNREADY", "room_id": "r-17", "payload": {}})"},
        {"matchmaking without an average keeps the fraction",
         OnlinePacket::build(OnlineMsgType::MATCHMAKING_JOIN, MatchmakingJoin{}.to_payload()),
         R"({"type": "MATCHMAKING_JOIN", "room_id": null, "payload": {"cube_size": 3, "avg_time_ms": 0.0}})"},
        {"matchmaking with a whole average, stages and mutual",
         OnlinePacket::build(OnlineMsgType::MATCHMAKING_JOIN,
                             MatchmakingJoin{4, 45000.0, std::vector<MatchmakingStage>{{20, 10, std::nullopt, std::nullopt}, {-1, -1, 30.5, 60.0}}, true}.to_payload()),
         R"({"type": "MATCHMAKING_JOIN", "room_id": null, "payload": {"cube_size": 4, "avg_time_ms": 45000.0, )"
         R"("stages": [{"until_sec": 20, "tolerance_pct": 10}, {"until_sec": -1, "tolerance_pct": -1, )"
         R"("manual_min": 30.5, "manual_max": 60.0}], "require_mutual": true}})"},
        {"finish", OnlinePacket::build(OnlineMsgType::FINISH, FinishReport{14250, 57, 19250}.to_payload(), "r-17"),
         R"({"type": "FINISH", "room_id": "r-17", "payload": {"time_ms": 14250, "move_count": 57, "local_timestamp": 19250}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes, c.expected + "\n");
    }
}

TEST(OnlinePacket, parse_accepts_packets_and_fills_defaults) {
    const struct {
        const char* name;
        std::string line;
        const char* type;
        std::optional<std::string> room_id;
        const char* payload;
    } cases[] = {
        {"full packet", R"({"type": "CHAT", "room_id": "r1", "payload": {"message": "hi"}})", "CHAT", "r1",
         R"({"message":"hi"})"},
        {"no payload reads as {}", R"({"type": "PONG", "room_id": null})", "PONG", std::nullopt, "{}"},
        {"no room id reads as null", R"({"type": "ROOM_LIST", "payload": {"rooms": []}})", "ROOM_LIST",
         std::nullopt, R"({"rooms":[]})"},
        {"room id that is no text reads as null", R"({"type": "ROOM_UPDATE", "room_id": 7, "payload": {}})",
         "ROOM_UPDATE", std::nullopt, "{}"},
        {"carriage return before the newline", "{\"type\": \"PING\"}\r", "PING", std::nullopt, "{}"},
        {"surrounding white space, ideographic space too",
         "\xE3\x80\x80 \t{\"type\": \"PING\"}\x0B\x0C \xE3\x80\x80", "PING", std::nullopt, "{}"},
        {"compact form, other key order", R"({"payload":{},"type":"LOGOUT","room_id":null})", "LOGOUT",
         std::nullopt, "{}"},
        {"unknown type is still a packet", R"({"type": "login"})", "login", std::nullopt, "{}"},
        {"invalid utf-8 reads as U+FFFD",
         "{\"type\": \"CHAT\", \"payload\": {\"message\": \"a\xFF" "b\xE3\x81" "c\xED\xA0\x80" "d\"}}", "CHAT",
         std::nullopt,
         "{\"message\":\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "d\"}"},
        {"japanese text unchanged",
         "{\"type\": \"CHAT\", \"payload\": {\"message\": \"" AYAKA "\"}}", "CHAT", std::nullopt,
         "{\"message\":\"" AYAKA "\"}"},
        {"nesting at the limit",
         std::string(R"({"type": "X", "payload": {"a": )") + std::string(OnlinePacket::MAX_NESTING - 2, '[') +
             std::string(OnlinePacket::MAX_NESTING - 2, ']') + "}}",
         "X", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto packet = OnlinePacket::parse(c.line);
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->type, c.type);
        EXPECT_EQ(packet->room_id, c.room_id);
        EXPECT_TRUE(packet->payload.is_object());
        if (c.payload) {
            EXPECT_EQ(packet->payload.dump(), c.payload);
        }
    }
}

TEST(OnlinePacket, parse_drops_lines_that_are_no_packet) {
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"empty", ""},
        {"only white space", " \r\t"},
        {"not json", "hello server"},
        {"truncated json", R"({"type": "PING", "payload": {)"},
        {"json array", R"(["PING", null, {}])"},
        {"json text", R"("PING")"},
        {"object without type", R"({"room_id": null, "payload": {}})"},
        {"type that is no text", R"({"type": 5, "payload": {}})"},
        {"type null", R"({"type": null})"},
        {"payload that is a list", R"({"type": "CHAT", "payload": ["hi"]})"},
        {"payload that is a text", R"({"type": "CHAT", "payload": "hi"})"},
        {"payload null", R"({"type": "CHAT", "payload": null})"},
        {"two objects on one line", R"({"type": "PING"} {"type": "PING"})"},
        {"nested past the limit",
         std::string(R"({"type": "X", "payload": {"a": )") + std::string(OnlinePacket::MAX_NESTING - 1, '[') +
             std::string(OnlinePacket::MAX_NESTING - 1, ']') + "}}"},
        {"nested a million deep", std::string(R"({"type": "X", "payload": {"a": )") + std::string(1'000'000, '[') +
                                      std::string(1'000'000, ']') + "}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(OnlinePacket::parse(c.line).has_value());
    }
}

TEST(OnlinePacket, brackets_inside_texts_do_not_count_as_nesting) {
    const std::string deep_text(1000, '[');
    const auto packet =
        OnlinePacket::parse(R"({"type": "CHAT", "payload": {"message": ")" + deep_text + R"(\"[{"}})");
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(payload_text(packet->payload, "message"), deep_text + "\"[{");
}

TEST(OnlinePacket, lines_with_more_values_than_the_bound_are_no_packet) {
    std::string empty_objects = R"({"type": "PING", "payload": {"a": [{})";
    for (int i = 1; i < 1'390'000; ++i) empty_objects += ",{}";
    empty_objects += "]}}";
    // Player settings at their 16 KiB limit, as dense as they can be.
    std::string dense_settings = R"({"type": "PLAYER_SETTINGS", "payload": {"a": [0)";
    while (dense_settings.size() < 16 * 1024 - 4) dense_settings += ",0";
    dense_settings += "]}}";
    const struct {
        const char* name;
        std::string line;
        std::size_t max_values;
        bool packet;
    } cases[] = {
        // Six values: the envelope, its type, the payload, the list and its two numbers.
        {"at the bound", R"({"type": "X", "payload": {"a": [1, 2]}})", 6, true},
        {"one past the bound", R"({"type": "X", "payload": {"a": [1, 2]}})", 5, false},
        {"commas and brackets inside a text do not count",
         R"({"type": "X", "payload": {"a": "[{,,,}]\",[{"}})", 4, true},
        {"1.39 million empty objects in under 4 MiB", empty_objects, OnlinePacket::MAX_VALUES, false},
        {"the densest player settings", dense_settings, OnlinePacket::MAX_VALUES, true},
        {"invalid utf-8 before a quote does not hide it",
         "{\"type\": \"X\", \"payload\": {\"a\": \"\xC2\", \"b\": [1, 2, 3]}}", 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OnlinePacket::parse(c.line, c.max_values).has_value(), c.packet);
    }
}

TEST(OnlinePacket, outgoing_text_never_breaks_the_line) {
    // A newline is escaped, and invalid UTF-8 of our own is written as U+FFFD, so the
    // packet stays one line of valid UTF-8.
    const std::string bytes = OnlinePacket::build_chat("Global", "line1\nline2\r\xFF", "me", std::nullopt);
    EXPECT_EQ(bytes.find('\n'), bytes.size() - 1);
    const auto back = OnlinePacket::parse(bytes.substr(0, bytes.size() - 1));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(payload_text(back->payload, "message"), "line1\nline2\r\xEF\xBF\xBD");
}

// One packet of every message type: the bytes built, then read back. For the types with a
// payload layout, reading the payload into its layout and writing it again gives the same
// text, so every key is read and written under its name and in catalogue order. Payload
// objects the server sends are written with sorted keys where the order is the server's
// own, since a received object keeps no order.
struct RoundTripCase {
    const char* type;
    std::optional<std::string> room_id;
    const char* payload;  // as written on the line
    std::function<ordered_json(const OnlinePayload&)> reread;
};

template <typename T>
std::function<ordered_json(const OnlinePayload&)> via() {
    return [](const OnlinePayload& p) { return T::from_payload(p).to_payload(); };
}

std::vector<RoundTripCase> round_trip_cases() {
    return {
        {"LOGIN", std::nullopt,
         R"({"player_name": "Ayaka", "user_id": "ayaka01", "password": "f52fbd32b2b3b86ff88ef6c490628285f482af15ddcb29541f94bcf526a3f6c7", "password_hashed": true, "stealth": false, "protocol_version": 1, "app_version": "6.1.1"})",
         nullptr},
        {"LOGIN_OK", std::nullopt, R"({"player_name": "Ayaka", "display_name": "Ayaka A.", "is_stealth": true})", via<LoginOk>()},
        {"LOGIN_FAIL", std::nullopt, R"({"reason": "Wrong password"})", via<LoginFail>()},
        {"LOGOUT", std::nullopt, "{}", nullptr},
        {"PING", std::nullopt, "{}", nullptr},
        {"PONG", std::nullopt, "{}", nullptr},
        {"LOBBY_STATE", std::nullopt,
         "{\"online_users\": [\"" AYAKA "\", \"bob\"], \"online_user_details\": {\"bob\": \"bob01\", \"" AYAKA "\": \"ayaka01\"}, \"online_count\": 3}",
         via<LobbyState>()},
        {"ROOM_LIST", std::nullopt,
         R"({"rooms": [{"room_id": "r1", "room_name": "Speed", "has_password": true, "comment": "sub-10", "cube_size": 3, "player_count": 2, "max_players": 4, "spectator_count": 1, "allow_spectators": false, "state": 3}, {"room_id": "r2", "room_name": "Skewb", "has_password": false, "comment": "", "cube_size": -2, "player_count": 0, "max_players": 2, "spectator_count": 0, "allow_spectators": true, "state": 0}]})",
         via<RoomList>()},
        {"ROOM_CREATE", std::nullopt,
         R"({"room_name": "Speed", "password": "", "max_players": 4, "cube_size": 3, "comment": "", "allow_spectators": true})", nullptr},
        {"ROOM_JOIN", "r1", R"({"password": "", "role": 0})", nullptr},
        {"ROOM_LEAVE", "r1", "{}", nullptr},
        {"ROOM_UPDATE", "r1",
         R"({"room_name": "Speed", "cube_size": 4, "players": ["a", "b", "c"], "spectators": ["s"], "seated_list": ["a", "b"], "ready_list": ["b"], "host_name": "a", "can_force_start": true, "allow_spectators": false})",
         via<RoomInfo>()},
        {"ROOM_KICK", "r1", R"({"reason": "Bye"})", via<RoomKick>()},
        {"CHAT", std::nullopt, R"({"channel": "Global", "message": "hi", "player_name": null, "timestamp": 1700000000123})", nullptr},
        {"CHAT", std::nullopt, R"({"channel": "DM", "message": "hi", "player_name": "bob", "timestamp": 1700000000123, "target": "Ayaka"})",
         via<ChatMessage>()},
        {"READY", "r1", "{}", nullptr},
        {"UNREADY", "r1", "{}", nullptr},
        {"SEAT_TAKE", "r1", "{}", nullptr},
        {"SEAT_LEAVE", "r1", "{}", nullptr},
        {"FORCE_START", "r1", "{}", nullptr},
        {"BATTLE_COUNTDOWN", "r1", R"({"t0": 1700000000123, "players": ["a", "b"]})", via<BattleCountdown>()},
        {"BATTLE_INSPECTION", "r1", R"({"scramble": "R U R' U'", "scramble_source": "random_state"})", via<BattleInspection>()},
        {"BATTLE_START", "r1", "{}", nullptr},
        {"BATTLE_ABORT", "r1", R"({"reason": "Host left"})", via<BattleAbort>()},
        {"MOVE", "r1", R"({"action": "R", "timestamp": 15100, "solve_start_timestamp": 15100})", nullptr},
        {"MOVE", "r1", R"({"player_name": "bob", "action": "U'", "timestamp": 16250})", via<MoveEvent>()},
        {"SOLVE_START", "r1", R"({"player_name": "bob", "timestamp": 15100})", via<PlayerTimeEvent>()},
        {"FINISH", "r1", R"({"time_ms": 14250, "move_count": 57, "local_timestamp": 29350})", via<FinishReport>()},
        {"FINISH", "r1", R"({"player_name": "bob", "time_ms": 12000, "timestamp": 27100})", via<FinishEvent>()},
        {"DNF", "r1", "{}", nullptr},
        {"DNF", "r1", R"({"player_name": "bob", "timestamp": 32000})", via<PlayerTimeEvent>()},
        {"BATTLE_RESULT", "r1",
         R"({"results": [{"rank": 1, "player": "bob", "status": "WIN", "dnf": false, "time_ms": 12000, "move_count": 50}, {"rank": 2, "player": "Ayaka", "status": "DNF", "dnf": true, "time_ms": 0, "move_count": 12}], "replay_data": {"cube_size": 3, "players": ["bob", "Ayaka"], "scramble": "R U"}})",
         via<BattleResults>()},
        {"ERROR", std::nullopt, R"({"message": "Room is full"})", via<ErrorMessage>()},
        {"PLAYER_SETTINGS", "r1",
         R"({"player_name": "bob", "cube_colors": {"B": "#0000FF", "D": "#FFFF00", "F": "#00FF00", "L": "#FFA500", "R": "#FF0000", "U": "#FFFFFF"}, "key_maps_by_size": {"2": {"J": "U"}, "3": {"F": "U'", "J": "U"}}, "shift_key_map": {"I": "r"}})",
         via<PlayerSettings>()},
        {"ANNOUNCEMENT", std::nullopt, R"({"message": "Maintenance at 22:00"})", via<Announcement>()},
        {"ADMIN_STATUS", std::nullopt, R"({"is_admin": true})", via<AdminStatus>()},
        {"MATCHMAKING_JOIN", std::nullopt, R"({"cube_size": 3, "avg_time_ms": 15234.5, "stages": [{"until_sec": 20, "tolerance_pct": 10}], "require_mutual": true})",
         via<MatchmakingJoin>()},
        {"MATCHMAKING_CANCEL", std::nullopt, "{}", nullptr},
        {"MATCHMAKING_FOUND", std::nullopt, R"({"room_id": "r9"})", via<MatchmakingFound>()},
        {"MATCHMAKING_STATUS", std::nullopt, R"({"status": "queued", "queue_count": 5})", via<MatchmakingStatus>()},
        {"REGISTER", std::nullopt,
         R"({"user_id": "ayaka01", "password": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "password_hashed": true, "display_name": "Ayaka", "protocol_version": 1, "app_version": "6.1.1"})",
         nullptr},
        {"REGISTER_OK", std::nullopt, "{}", nullptr},
        {"REGISTER_FAIL", std::nullopt, R"({"reason": "User ID taken"})", via<RegisterFail>()},
        {"UPDATE_PROFILE", std::nullopt, R"({"display_name": "Ayaka"})", nullptr},
        {"UPDATE_PROFILE_OK", std::nullopt, R"({"display_name": "Ayaka"})", via<UpdateProfileOk>()},
        {"STEALTH_TOGGLE", std::nullopt, R"({"stealth": true})", nullptr},
        {"STEALTH_STATUS", std::nullopt, R"({"stealth": true})", via<StealthStatus>()},
        {"FRIEND_ADD", std::nullopt, R"({"friend_user_id": "bob01"})", nullptr},
        {"FRIEND_REMOVE", std::nullopt, R"({"friend_user_id": "bob01"})", nullptr},
        {"FRIEND_LIST", std::nullopt, "{}", nullptr},
        {"FRIEND_LIST", std::nullopt,
         R"({"friends": [{"user_id": "bob01", "display_name": "bob", "online": true, "status": "in_room", "room_name": "Speed"}]})",
         via<FriendList>()},
        {"FRIEND_NOTIFICATION", std::nullopt, R"({"event": "login", "display_name": "bob"})", via<FriendNotification>()},
        {"CHANGE_PASSWORD", std::nullopt,
         R"({"old_password": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "new_password": "f52fbd32b2b3b86ff88ef6c490628285f482af15ddcb29541f94bcf526a3f6c7", "password_hashed": true})",
         nullptr},
        {"CHANGE_PASSWORD_OK", std::nullopt, "{}", nullptr},
        {"DELETE_ACCOUNT", std::nullopt, R"({"password": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "password_hashed": true})", nullptr},
        {"DELETE_ACCOUNT_OK", std::nullopt, "{}", nullptr},
    };
}

TEST(OnlinePacket, every_message_type_round_trips) {
    std::set<std::string> covered;
    for (const auto& c : round_trip_cases()) {
        SCOPED_TRACE(std::string(c.type) + " " + c.payload);
        covered.insert(c.type);
        const ordered_json payload = ordered_json::parse(c.payload);
        const std::string bytes = OnlinePacket::build(c.type, payload, c.room_id);

        const std::string room_text = c.room_id ? "\"" + *c.room_id + "\"" : "null";
        EXPECT_EQ(bytes, std::string("{\"type\": \"") + c.type + "\", \"room_id\": " + room_text +
                             ", \"payload\": " + c.payload + "}\n");

        const auto back = OnlinePacket::parse(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->type, c.type);
        EXPECT_EQ(back->room_id, c.room_id);
        EXPECT_EQ(back->payload, OnlinePayload(payload));
        if (c.reread) {
            EXPECT_EQ(json_line(c.reread(back->payload), JsonText::UTF8), c.payload);
        }
    }
    for (const auto type : OnlineMsgType::all()) EXPECT_TRUE(covered.count(std::string(type))) << type;
}

TEST(OnlineCodes, message_types_are_their_own_names) {
    std::set<std::string_view> seen;
    for (const auto type : OnlineMsgType::all()) {
        EXPECT_TRUE(seen.insert(type).second) << "twice: " << type;
        for (const char ch : type) EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || ch == '_') << type;
        EXPECT_TRUE(OnlineMsgType::is_known(type));
    }
    EXPECT_FALSE(OnlineMsgType::is_known("login"));
    EXPECT_FALSE(OnlineMsgType::is_known("System"));
}

TEST(OnlineCodes, room_state_labels_in_english_and_unknown_codes) {
    const std::string previous = TranslationManager::current_lang();
    TranslationManager::set_language("en");
    const struct {
        long long code;
        const char* label;
    } cases[] = {{0, "Waiting"}, {1, "Countdown"}, {2, "Inspection"}, {3, "Solving"},
                 {4, "Result"},  {5, "?"},         {-1, "?"}};
    for (const auto& c : cases) EXPECT_EQ(room_state_label(c.code), QString::fromUtf8(c.label)) << c.code;
    TranslationManager::set_language("ja");
    EXPECT_EQ(room_state_label(3), QStringLiteral("ソルブ中"));
    TranslationManager::set_language(previous);
}

}  // namespace
}  // namespace korvane
