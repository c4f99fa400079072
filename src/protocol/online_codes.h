#pragma once

#include <QString>

#include <array>
#include <string_view>

namespace korvane {

// The message types of the battle protocol. Each value is its own name; the server
// compares them exactly, case included.
struct OnlineMsgType {
    OnlineMsgType() = delete;

    static constexpr std::string_view LOGIN = "LOGIN";
    static constexpr std::string_view LOGIN_OK = "LOGIN_OK";
    static constexpr std::string_view LOGIN_FAIL = "LOGIN_FAIL";
    static constexpr std::string_view LOGOUT = "LOGOUT";
    static constexpr std::string_view PING = "PING";
    static constexpr std::string_view PONG = "PONG";
    static constexpr std::string_view LOBBY_STATE = "LOBBY_STATE";
    static constexpr std::string_view ROOM_LIST = "ROOM_LIST";
    static constexpr std::string_view ROOM_CREATE = "ROOM_CREATE";
    static constexpr std::string_view ROOM_JOIN = "ROOM_JOIN";
    static constexpr std::string_view ROOM_LEAVE = "ROOM_LEAVE";
    static constexpr std::string_view ROOM_UPDATE = "ROOM_UPDATE";
    static constexpr std::string_view ROOM_KICK = "ROOM_KICK";
    static constexpr std::string_view CHAT = "CHAT";
    static constexpr std::string_view READY = "READY";
    static constexpr std::string_view UNREADY = "UNREADY";
    static constexpr std::string_view SEAT_TAKE = "SEAT_TAKE";
    static constexpr std::string_view SEAT_LEAVE = "SEAT_LEAVE";
    static constexpr std::string_view FORCE_START = "FORCE_START";
    static constexpr std::string_view BATTLE_COUNTDOWN = "BATTLE_COUNTDOWN";
    static constexpr std::string_view BATTLE_INSPECTION = "BATTLE_INSPECTION";
    static constexpr std::string_view BATTLE_START = "BATTLE_START";
    static constexpr std::string_view BATTLE_ABORT = "BATTLE_ABORT";
    static constexpr std::string_view MOVE = "MOVE";
    static constexpr std::string_view SOLVE_START = "SOLVE_START";
    static constexpr std::string_view FINISH = "FINISH";
    static constexpr std::string_view DNF = "DNF";
    static constexpr std::string_view BATTLE_RESULT = "BATTLE_RESULT";
    static constexpr std::string_view ERROR = "ERROR";
    static constexpr std::string_view PLAYER_SETTINGS = "PLAYER_SETTINGS";
    static constexpr std::string_view ANNOUNCEMENT = "ANNOUNCEMENT";
    static constexpr std::string_view ADMIN_STATUS = "ADMIN_STATUS";
    static constexpr std::string_view MATCHMAKING_JOIN = "MATCHMAKING_JOIN";
    static constexpr std::string_view MATCHMAKING_CANCEL = "MATCHMAKING_CANCEL";
    static constexpr std::string_view MATCHMAKING_FOUND = "MATCHMAKING_FOUND";
    static constexpr std::string_view MATCHMAKING_STATUS = "MATCHMAKING_STATUS";
    static constexpr std::string_view REGISTER = "REGISTER";
    static constexpr std::string_view REGISTER_OK = "REGISTER_OK";
    static constexpr std::string_view REGISTER_FAIL = "REGISTER_FAIL";
    static constexpr std::string_view UPDATE_PROFILE = "UPDATE_PROFILE";
    static constexpr std::string_view UPDATE_PROFILE_OK = "UPDATE_PROFILE_OK";
    static constexpr std::string_view STEALTH_TOGGLE = "STEALTH_TOGGLE";
    static constexpr std::string_view STEALTH_STATUS = "STEALTH_STATUS";
    static constexpr std::string_view FRIEND_ADD = "FRIEND_ADD";
    static constexpr std::string_view FRIEND_REMOVE = "FRIEND_REMOVE";
    static constexpr std::string_view FRIEND_LIST = "FRIEND_LIST";
    static constexpr std::string_view FRIEND_NOTIFICATION = "FRIEND_NOTIFICATION";
    static constexpr std::string_view CHANGE_PASSWORD = "CHANGE_PASSWORD";
    static constexpr std::string_view CHANGE_PASSWORD_OK = "CHANGE_PASSWORD_OK";
    static constexpr std::string_view DELETE_ACCOUNT = "DELETE_ACCOUNT";
    static constexpr std::string_view DELETE_ACCOUNT_OK = "DELETE_ACCOUNT_OK";

    // Every type above, in this order.
    static const std::array<std::string_view, 51>& all();
    // True for one of the names above (exact spelling).
    static bool is_known(std::string_view type);
};

// A room's state as the room list carries it (`state` of a room list entry).
enum class RoomState { WAITING = 0, COUNTDOWN = 1, INSPECTION = 2, SOLVING = 3, RESULT = 4 };

// The room list's label of a state code in the current language; "?" for a code outside
// the set. Reads the translation table: GUI thread.
QString room_state_label(long long code);

// Channels of a chat message. Incoming messages may also carry SYSTEM, which a user
// never writes to.
struct ChatChannel {
    ChatChannel() = delete;

    static constexpr std::string_view GLOBAL = "Global";
    static constexpr std::string_view JP = "JP";
    static constexpr std::string_view EN = "EN";
    static constexpr std::string_view ROOM = "Room";
    static constexpr std::string_view DM = "DM";
    static constexpr std::string_view SYSTEM = "System";

    // The public lobby channels, in button order.
    static constexpr std::array<std::string_view, 3> ALL_CHANNELS = {GLOBAL, JP, EN};
};

// The role asked for in ROOM_JOIN. The client joins as PLAYER or SPECTATOR.
enum class PlayerRole { PLAYER = 0, SPECTATOR = 1, HOST = 2 };

}  // namespace korvane
