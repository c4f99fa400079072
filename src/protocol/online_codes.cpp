#include "protocol/online_codes.h"

#include "core/translation_manager.h"

#include <algorithm>

namespace korvane {

const std::array<std::string_view, 51>& OnlineMsgType::all() {
    static const std::array<std::string_view, 51> types = {
        LOGIN, LOGIN_OK, LOGIN_FAIL, LOGOUT, PING, PONG, LOBBY_STATE, ROOM_LIST, ROOM_CREATE,
        ROOM_JOIN, ROOM_LEAVE, ROOM_UPDATE, ROOM_KICK, CHAT, READY, UNREADY, SEAT_TAKE, SEAT_LEAVE,
        FORCE_START, BATTLE_COUNTDOWN, BATTLE_INSPECTION, BATTLE_START, BATTLE_ABORT, MOVE,
        SOLVE_START, FINISH, DNF, BATTLE_RESULT, ERROR, PLAYER_SETTINGS, ANNOUNCEMENT, ADMIN_STATUS,
        MATCHMAKING_JOIN, MATCHMAKING_CANCEL, MATCHMAKING_FOUND, MATCHMAKING_STATUS, REGISTER,
        REGISTER_OK, REGISTER_FAIL, UPDATE_PROFILE, UPDATE_PROFILE_OK, STEALTH_TOGGLE,
        STEALTH_STATUS, FRIEND_ADD, FRIEND_REMOVE, FRIEND_LIST, FRIEND_NOTIFICATION,
        CHANGE_PASSWORD, CHANGE_PASSWORD_OK, DELETE_ACCOUNT, DELETE_ACCOUNT_OK,
    };
    return types;
}

bool OnlineMsgType::is_known(std::string_view type) {
    const auto& types = all();
    return std::find(types.begin(), types.end(), type) != types.end();
}

QString room_state_label(long long code) {
    switch (code) {
        case static_cast<long long>(RoomState::WAITING): return korvane::tr("online_room_waiting");
        case static_cast<long long>(RoomState::COUNTDOWN): return korvane::tr("online_room_countdown");
        case static_cast<long long>(RoomState::INSPECTION): return korvane::tr("online_room_inspection");
        case static_cast<long long>(RoomState::SOLVING): return korvane::tr("online_room_solving");
        case static_cast<long long>(RoomState::RESULT): return korvane::tr("online_room_result");
        default: return QStringLiteral("?");
    }
}

}  // namespace korvane
