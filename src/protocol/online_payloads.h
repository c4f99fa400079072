#pragma once

#include "core/matchmaking_stage.h"
#include "core/ordered_map.h"
#include "protocol/online_packet.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// ---- Typed reads of a received payload. Every key is optional to the reader: a key that
// is missing, or that holds a value of another JSON type, reads as the fallback.

// A text value.
std::string payload_text(const OnlinePayload& payload, std::string_view key,
                         std::string fallback = {});
// A whole number in 64 bits. A number with a fraction, or one outside the range, is no
// whole number; 1500.0 is 1500.
std::int64_t payload_int(const OnlinePayload& payload, std::string_view key,
                         std::int64_t fallback = 0);
// A whole number that fits an int.
int payload_int32(const OnlinePayload& payload, std::string_view key, int fallback = 0);
// Any finite number.
double payload_number(const OnlinePayload& payload, std::string_view key, double fallback = 0.0);
// JSON true or false.
bool payload_bool(const OnlinePayload& payload, std::string_view key, bool fallback = false);
// A list of texts; entries that are not texts are left out.
std::vector<std::string> payload_text_list(const OnlinePayload& payload, std::string_view key);
// An object of text values, keys in the received (sorted) order; other values left out.
OrderedMap<std::string, std::string> payload_text_map(const OnlinePayload& payload,
                                                      std::string_view key);

// ---- Payload layouts. Each reads a payload with the catalogue's defaults (from_payload)
// and writes it with the keys in catalogue order (to_payload), which is what the client
// sends and what a test server answers with. Defaults that are translated texts read the
// translation table, so call those readers on the GUI thread.

// An element of ROOM_LIST `rooms`.
struct RoomListEntry {
    std::string room_id;
    std::string room_name;
    bool has_password = false;
    std::string comment;
    int cube_size = 3;
    int player_count = 0;
    int max_players = 4;
    int spectator_count = 0;
    bool allow_spectators = true;
    int state = 0;  // a RoomState code; any other value shows as "?"

    static RoomListEntry from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const RoomListEntry&, const RoomListEntry&) = default;
};

// ROOM_LIST.
struct RoomList {
    std::vector<RoomListEntry> rooms;

    static RoomList from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const RoomList&, const RoomList&) = default;
};

// ROOM_UPDATE (the room's id travels in the envelope).
struct RoomInfo {
    std::string room_name;
    int cube_size = 3;
    std::vector<std::string> players;
    std::vector<std::string> spectators;
    std::vector<std::string> seated_list;
    std::vector<std::string> ready_list;
    std::string host_name;
    bool can_force_start = false;
    bool allow_spectators = true;

    static RoomInfo from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const RoomInfo&, const RoomInfo&) = default;
};

// CHAT as received (the client builds its own with OnlinePacket::build_chat).
struct ChatMessage {
    std::string channel = "Global";
    std::string message;
    std::string player_name = "???";
    std::int64_t timestamp = 0;  // epoch milliseconds; 0 for no time
    std::string target;          // direct messages only; written only when not empty

    static ChatMessage from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

// An element of BATTLE_RESULT `results`, in rank order.
struct BattleResult {
    int rank = 99;
    std::string player = "?";
    std::string status;  // "WIN", "LOSE", "DRAW" or "DNF"
    bool dnf = false;
    std::int64_t time_ms = 0;
    int move_count = 0;

    static BattleResult from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const BattleResult&, const BattleResult&) = default;
};

// BATTLE_RESULT. replay_data is the server's merged record of the battle, kept as the
// object it came in; nothing when absent or not an object.
struct BattleResults {
    std::vector<BattleResult> results;
    std::optional<OnlinePayload> replay_data;

    static BattleResults from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const BattleResults&, const BattleResults&) = default;
};

// An element of FRIEND_LIST `friends`.
struct FriendEntry {
    std::string user_id;
    std::string display_name;  // the user id when absent
    bool online = false;
    std::string status = "offline";  // "lobby", "in_room", "battling" or "offline"
    std::string room_name;

    static FriendEntry from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const FriendEntry&, const FriendEntry&) = default;
};

// FRIEND_LIST.
struct FriendList {
    std::vector<FriendEntry> friends;

    static FriendList from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const FriendList&, const FriendList&) = default;
};

// LOBBY_STATE.
struct LobbyState {
    std::vector<std::string> online_users;
    OrderedMap<std::string, std::string> online_user_details;  // display name -> account id
    int online_count = 0;  // the length of online_users when absent

    static LobbyState from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const LobbyState&, const LobbyState&) = default;
};

// PLAYER_SETTINGS, sent and received. Key map sizes travel as decimal texts "2".."7";
// a received size key that is not such a text is left out.
struct PlayerSettings {
    std::string player_name;
    FaceColorMap cube_colors;
    KeyMapsBySize key_maps_by_size;
    KeyMap shift_key_map;

    static PlayerSettings from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const PlayerSettings&, const PlayerSettings&) = default;
};

// LOGIN_OK.
struct LoginOk {
    std::string player_name;   // when not empty, the client's current name
    std::string display_name;  // when not empty, the account's display name
    bool is_stealth = false;

    static LoginOk from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const LoginOk&, const LoginOk&) = default;
};

// The messages that carry one reason or message text, each with its own default.
struct LoginFail {
    std::string reason = "Unknown";
    static LoginFail from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const LoginFail&, const LoginFail&) = default;
};

struct RegisterFail {
    std::string reason = "Unknown";
    static RegisterFail from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const RegisterFail&, const RegisterFail&) = default;
};

struct RoomKick {
    std::string reason = "Kicked from room";
    static RoomKick from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const RoomKick&, const RoomKick&) = default;
};

// The default reason is the translated "Aborted": read it on the GUI thread.
struct BattleAbort {
    std::string reason;
    static BattleAbort from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const BattleAbort&, const BattleAbort&) = default;
};

struct ErrorMessage {
    std::string message = "Unknown error";
    static ErrorMessage from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const ErrorMessage&, const ErrorMessage&) = default;
};

// An empty message withdraws the announcement.
struct Announcement {
    std::string message;
    static Announcement from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const Announcement&, const Announcement&) = default;
};

// BATTLE_COUNTDOWN. t0 is the battle's time zero in epoch milliseconds on the server's
// clock; it may come with a fraction and is rounded to the millisecond.
struct BattleCountdown {
    std::int64_t t0 = 0;
    std::vector<std::string> players;

    static BattleCountdown from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const BattleCountdown&, const BattleCountdown&) = default;
};

// BATTLE_INSPECTION.
struct BattleInspection {
    std::string scramble;
    std::string scramble_source = "Simple Random Move";

    static BattleInspection from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const BattleInspection&, const BattleInspection&) = default;
};

// Another player's MOVE; times are milliseconds since t0.
struct MoveEvent {
    std::string player_name;
    std::string action;
    std::int64_t timestamp = 0;

    static MoveEvent from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const MoveEvent&, const MoveEvent&) = default;
};

// SOLVE_START and DNF from the server: who, and when since t0.
struct PlayerTimeEvent {
    std::string player_name;
    std::int64_t timestamp = 0;

    static PlayerTimeEvent from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const PlayerTimeEvent&, const PlayerTimeEvent&) = default;
};

// FINISH from the server.
struct FinishEvent {
    std::string player_name;
    std::int64_t time_ms = 0;
    std::int64_t timestamp = 0;

    static FinishEvent from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const FinishEvent&, const FinishEvent&) = default;
};

// FINISH as the client sends it.
struct FinishReport {
    std::int64_t time_ms = 0;  // 2000 added for an inspection +2
    int move_count = 0;
    std::int64_t local_timestamp = 0;

    static FinishReport from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const FinishReport&, const FinishReport&) = default;
};

// MATCHMAKING_JOIN as the client sends it. avg_time_ms is always written with a fraction;
// stages only when given, require_mutual only when true.
struct MatchmakingJoin {
    int cube_size = 3;
    double avg_time_ms = 0.0;
    std::optional<std::vector<MatchmakingStage>> stages;
    bool require_mutual = false;

    static MatchmakingJoin from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const MatchmakingJoin&, const MatchmakingJoin&) = default;
};

struct AdminStatus {
    bool is_admin = false;
    static AdminStatus from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const AdminStatus&, const AdminStatus&) = default;
};

// MATCHMAKING_FOUND: the match's room travels in the payload.
struct MatchmakingFound {
    std::string room_id;
    static MatchmakingFound from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const MatchmakingFound&, const MatchmakingFound&) = default;
};

struct MatchmakingStatus {
    std::string status;  // "queued", "cancelled" or "timeout"
    int queue_count = 0;
    static MatchmakingStatus from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const MatchmakingStatus&, const MatchmakingStatus&) = default;
};

struct UpdateProfileOk {
    std::string display_name;
    static UpdateProfileOk from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const UpdateProfileOk&, const UpdateProfileOk&) = default;
};

struct StealthStatus {
    bool stealth = false;
    static StealthStatus from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const StealthStatus&, const StealthStatus&) = default;
};

// FRIEND_NOTIFICATION; only the event "login" is acted on.
struct FriendNotification {
    std::string event;
    std::string display_name;
    static FriendNotification from_payload(const OnlinePayload& p);
    nlohmann::ordered_json to_payload() const;
    friend bool operator==(const FriendNotification&, const FriendNotification&) = default;
};

}  // namespace korvane
