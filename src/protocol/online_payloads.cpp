#include "protocol/online_payloads.h"

#include "core/translation_manager.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

using nlohmann::ordered_json;

const OnlinePayload* find_key(const OnlinePayload& payload, std::string_view key) {
    if (!payload.is_object()) return nullptr;
    const auto it = payload.find(key);
    return it == payload.end() ? nullptr : &*it;
}

std::optional<std::int64_t> as_int(const OnlinePayload& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 2^63 is the first double outside the range.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

ordered_json text_list(const std::vector<std::string>& items) {
    ordered_json out = ordered_json::array();
    for (const auto& s : items) out.push_back(s);
    return out;
}

ordered_json text_map(const OrderedMap<std::string, std::string>& map) {
    ordered_json out = ordered_json::object();
    for (const auto& [k, v] : map) out[k] = v;
    return out;
}

OrderedMap<std::string, std::string> read_text_map(const OnlinePayload* value) {
    OrderedMap<std::string, std::string> out;
    if (!value || !value->is_object()) return out;
    for (auto it = value->begin(); it != value->end(); ++it)
        if (it->is_string()) out.insert_or_assign(it.key(), it->get<std::string>());
    return out;
}

// Objects of a list key, read one by one; entries that are not objects are left out.
template <typename T>
std::vector<T> object_list(const OnlinePayload& payload, std::string_view key) {
    std::vector<T> out;
    const OnlinePayload* list = find_key(payload, key);
    if (!list || !list->is_array()) return out;
    for (const auto& item : *list)
        if (item.is_object()) out.push_back(T::from_payload(item));
    return out;
}

template <typename T>
ordered_json payload_list(const std::vector<T>& items) {
    ordered_json out = ordered_json::array();
    for (const auto& item : items) out.push_back(item.to_payload());
    return out;
}

}  // namespace

std::string payload_text(const OnlinePayload& payload, std::string_view key, std::string fallback) {
    const OnlinePayload* v = find_key(payload, key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

std::int64_t payload_int(const OnlinePayload& payload, std::string_view key, std::int64_t fallback) {
    const OnlinePayload* v = find_key(payload, key);
    if (!v) return fallback;
    return as_int(*v).value_or(fallback);
}

int payload_int32(const OnlinePayload& payload, std::string_view key, int fallback) {
    const OnlinePayload* v = find_key(payload, key);
    if (!v) return fallback;
    const auto value = as_int(*v);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(*value);
}

double payload_number(const OnlinePayload& payload, std::string_view key, double fallback) {
    const OnlinePayload* v = find_key(payload, key);
    if (!v || !v->is_number()) return fallback;
    const double d = v->get<double>();
    return std::isfinite(d) ? d : fallback;
}

bool payload_bool(const OnlinePayload& payload, std::string_view key, bool fallback) {
    const OnlinePayload* v = find_key(payload, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::vector<std::string> payload_text_list(const OnlinePayload& payload, std::string_view key) {
    std::vector<std::string> out;
    const OnlinePayload* v = find_key(payload, key);
    if (!v || !v->is_array()) return out;
    for (const auto& item : *v)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

OrderedMap<std::string, std::string> payload_text_map(const OnlinePayload& payload,
                                                      std::string_view key) {
    return read_text_map(find_key(payload, key));
}

// ---- RoomListEntry

RoomListEntry RoomListEntry::from_payload(const OnlinePayload& p) {
    RoomListEntry e;
    e.room_id = payload_text(p, "room_id");
    e.room_name = payload_text(p, "room_name");
    e.has_password = payload_bool(p, "has_password", false);
    e.comment = payload_text(p, "comment");
    e.cube_size = payload_int32(p, "cube_size", 3);
    e.player_count = payload_int32(p, "player_count", 0);
    e.max_players = payload_int32(p, "max_players", 4);
    e.spectator_count = payload_int32(p, "spectator_count", 0);
    e.allow_spectators = payload_bool(p, "allow_spectators", true);
    e.state = payload_int32(p, "state", 0);
    return e;
}

ordered_json RoomListEntry::to_payload() const {
    ordered_json j = ordered_json::object();
    j["room_id"] = room_id;
    j["room_name"] = room_name;
    j["has_password"] = has_password;
    j["comment"] = comment;
    j["cube_size"] = cube_size;
    j["player_count"] = player_count;
    j["max_players"] = max_players;
    j["spectator_count"] = spectator_count;
    j["allow_spectators"] = allow_spectators;
    j["state"] = state;
    return j;
}

RoomList RoomList::from_payload(const OnlinePayload& p) {
    return {object_list<RoomListEntry>(p, "rooms")};
}

ordered_json RoomList::to_payload() const { return ordered_json{{"rooms", payload_list(rooms)}}; }

// ---- RoomInfo

RoomInfo RoomInfo::from_payload(const OnlinePayload& p) {
    RoomInfo r;
    r.room_name = payload_text(p, "room_name");
    r.cube_size = payload_int32(p, "cube_size", 3);
    r.players = payload_text_list(p, "players");
    r.spectators = payload_text_list(p, "spectators");
    r.seated_list = payload_text_list(p, "seated_list");
    r.ready_list = payload_text_list(p, "ready_list");
    r.host_name = payload_text(p, "host_name");
    r.can_force_start = payload_bool(p, "can_force_start", false);
    r.allow_spectators = payload_bool(p, "allow_spectators", true);
    return r;
}

ordered_json RoomInfo::to_payload() const {
    ordered_json j = ordered_json::object();
    j["room_name"] = room_name;
    j["cube_size"] = cube_size;
    j["players"] = text_list(players);
    j["spectators"] = text_list(spectators);
    j["seated_list"] = text_list(seated_list);
    j["ready_list"] = text_list(ready_list);
    j["host_name"] = host_name;
    j["can_force_start"] = can_force_start;
    j["allow_spectators"] = allow_spectators;
    return j;
}

// ---- ChatMessage

ChatMessage ChatMessage::from_payload(const OnlinePayload& p) {
    ChatMessage m;
    m.channel = payload_text(p, "channel", "Global");
    m.message = payload_text(p, "message");
    m.player_name = payload_text(p, "player_name", "???");
    m.timestamp = payload_int(p, "timestamp", 0);
    m.target = payload_text(p, "target");
    return m;
}

ordered_json ChatMessage::to_payload() const {
    ordered_json j = ordered_json::object();
    j["channel"] = channel;
    j["message"] = message;
    j["player_name"] = player_name;
    j["timestamp"] = timestamp;
    if (!target.empty()) j["target"] = target;
    return j;
}

// ---- BattleResult(s)

BattleResult BattleResult::from_payload(const OnlinePayload& p) {
    BattleResult r;
    r.rank = payload_int32(p, "rank", 99);
    r.player = payload_text(p, "player", "?");
    r.status = payload_text(p, "status");
    r.dnf = payload_bool(p, "dnf", false);
    r.time_ms = payload_int(p, "time_ms", 0);
    r.move_count = payload_int32(p, "move_count", 0);
    return r;
}

ordered_json BattleResult::to_payload() const {
    ordered_json j = ordered_json::object();
    j["rank"] = rank;
    j["player"] = player;
    j["status"] = status;
    j["dnf"] = dnf;
    j["time_ms"] = time_ms;
    j["move_count"] = move_count;
    return j;
}

BattleResults BattleResults::from_payload(const OnlinePayload& p) {
    BattleResults r;
    r.results = object_list<BattleResult>(p, "results");
    const OnlinePayload* replay = find_key(p, "replay_data");
    if (replay && replay->is_object()) r.replay_data = *replay;
    return r;
}

ordered_json BattleResults::to_payload() const {
    ordered_json j = ordered_json::object();
    j["results"] = payload_list(results);
    if (replay_data) j["replay_data"] = ordered_json(*replay_data);
    return j;
}

// ---- Friends and lobby

FriendEntry FriendEntry::from_payload(const OnlinePayload& p) {
    FriendEntry f;
    f.user_id = payload_text(p, "user_id");
    f.display_name = payload_text(p, "display_name", f.user_id);
    f.online = payload_bool(p, "online", false);
    f.status = payload_text(p, "status", "offline");
    f.room_name = payload_text(p, "room_name");
    return f;
}

ordered_json FriendEntry::to_payload() const {
    ordered_json j = ordered_json::object();
    j["user_id"] = user_id;
    j["display_name"] = display_name;
    j["online"] = online;
    j["status"] = status;
    j["room_name"] = room_name;
    return j;
}

FriendList FriendList::from_payload(const OnlinePayload& p) {
    return {object_list<FriendEntry>(p, "friends")};
}

ordered_json FriendList::to_payload() const {
    return ordered_json{{"friends", payload_list(friends)}};
}

LobbyState LobbyState::from_payload(const OnlinePayload& p) {
    LobbyState s;
    s.online_users = payload_text_list(p, "online_users");
    s.online_user_details = payload_text_map(p, "online_user_details");
    const auto fallback = static_cast<int>(std::min<std::size_t>(
        s.online_users.size(), static_cast<std::size_t>(std::numeric_limits<int>::max())));
    s.online_count = payload_int32(p, "online_count", fallback);
    return s;
}

ordered_json LobbyState::to_payload() const {
    ordered_json j = ordered_json::object();
    j["online_users"] = text_list(online_users);
    j["online_user_details"] = text_map(online_user_details);
    j["online_count"] = online_count;
    return j;
}

// ---- PlayerSettings

PlayerSettings PlayerSettings::from_payload(const OnlinePayload& p) {
    PlayerSettings s;
    s.player_name = payload_text(p, "player_name");
    s.cube_colors = payload_text_map(p, "cube_colors");
    const OnlinePayload* maps = find_key(p, "key_maps_by_size");
    if (maps && maps->is_object()) {
        for (auto it = maps->begin(); it != maps->end(); ++it) {
            const std::string& key = it.key();
            int size = 0;
            const auto [end, err] = std::from_chars(key.data(), key.data() + key.size(), size);
            if (err != std::errc() || end != key.data() + key.size() || !it->is_object()) continue;
            s.key_maps_by_size.insert_or_assign(size, read_text_map(&*it));
        }
    }
    s.shift_key_map = payload_text_map(p, "shift_key_map");
    return s;
}

ordered_json PlayerSettings::to_payload() const {
    ordered_json j = ordered_json::object();
    j["player_name"] = player_name;
    j["cube_colors"] = text_map(cube_colors);
    ordered_json maps = ordered_json::object();
    for (const auto& [size, map] : key_maps_by_size) maps[std::to_string(size)] = text_map(map);
    j["key_maps_by_size"] = maps;
    j["shift_key_map"] = text_map(shift_key_map);
    return j;
}

// ---- Login and account notices

LoginOk LoginOk::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "player_name"), payload_text(p, "display_name"),
            payload_bool(p, "is_stealth", false)};
}

ordered_json LoginOk::to_payload() const {
    ordered_json j = ordered_json::object();
    j["player_name"] = player_name;
    j["display_name"] = display_name;
    j["is_stealth"] = is_stealth;
    return j;
}

LoginFail LoginFail::from_payload(const OnlinePayload& p) { return {payload_text(p, "reason", "Unknown")}; }
ordered_json LoginFail::to_payload() const { return ordered_json{{"reason", reason}}; }

RegisterFail RegisterFail::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "reason", "Unknown")};
}
ordered_json RegisterFail::to_payload() const { return ordered_json{{"reason", reason}}; }

RoomKick RoomKick::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "reason", "Kicked from room")};
}
ordered_json RoomKick::to_payload() const { return ordered_json{{"reason", reason}}; }

BattleAbort BattleAbort::from_payload(const OnlinePayload& p) {
    const OnlinePayload* v = find_key(p, "reason");
    if (v && v->is_string()) return {v->get<std::string>()};
    return {korvane::tr("online_aborted").toStdString()};
}
ordered_json BattleAbort::to_payload() const { return ordered_json{{"reason", reason}}; }

ErrorMessage ErrorMessage::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "message", "Unknown error")};
}
ordered_json ErrorMessage::to_payload() const { return ordered_json{{"message", message}}; }

Announcement Announcement::from_payload(const OnlinePayload& p) { return {payload_text(p, "message")}; }
ordered_json Announcement::to_payload() const { return ordered_json{{"message", message}}; }

AdminStatus AdminStatus::from_payload(const OnlinePayload& p) { return {payload_bool(p, "is_admin", false)}; }
ordered_json AdminStatus::to_payload() const { return ordered_json{{"is_admin", is_admin}}; }

UpdateProfileOk UpdateProfileOk::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "display_name")};
}
ordered_json UpdateProfileOk::to_payload() const { return ordered_json{{"display_name", display_name}}; }

StealthStatus StealthStatus::from_payload(const OnlinePayload& p) { return {payload_bool(p, "stealth", false)}; }
ordered_json StealthStatus::to_payload() const { return ordered_json{{"stealth", stealth}}; }

FriendNotification FriendNotification::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "event"), payload_text(p, "display_name")};
}
ordered_json FriendNotification::to_payload() const {
    ordered_json j = ordered_json::object();
    j["event"] = event;
    j["display_name"] = display_name;
    return j;
}

// ---- Battle flow

BattleCountdown BattleCountdown::from_payload(const OnlinePayload& p) {
    BattleCountdown c;
    const OnlinePayload* t0 = find_key(p, "t0");
    if (t0 && t0->is_number()) {
        const auto whole = as_int(*t0);
        if (whole) {
            c.t0 = *whole;
        } else {
            const double d = t0->get<double>();
            if (std::isfinite(d) && std::fabs(d) < 9.0e18) c.t0 = std::llround(d);
        }
    }
    c.players = payload_text_list(p, "players");
    return c;
}

ordered_json BattleCountdown::to_payload() const {
    ordered_json j = ordered_json::object();
    j["t0"] = t0;
    j["players"] = text_list(players);
    return j;
}

BattleInspection BattleInspection::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "scramble"), payload_text(p, "scramble_source", "Simple Random Move")};
}

ordered_json BattleInspection::to_payload() const {
    ordered_json j = ordered_json::object();
    j["scramble"] = scramble;
    j["scramble_source"] = scramble_source;
    return j;
}

MoveEvent MoveEvent::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "player_name"), payload_text(p, "action"), payload_int(p, "timestamp", 0)};
}

ordered_json MoveEvent::to_payload() const {
    ordered_json j = ordered_json::object();
    j["player_name"] = player_name;
    j["action"] = action;
    j["timestamp"] = timestamp;
    return j;
}

PlayerTimeEvent PlayerTimeEvent::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "player_name"), payload_int(p, "timestamp", 0)};
}

ordered_json PlayerTimeEvent::to_payload() const {
    ordered_json j = ordered_json::object();
    j["player_name"] = player_name;
    j["timestamp"] = timestamp;
    return j;
}

FinishEvent FinishEvent::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "player_name"), payload_int(p, "time_ms", 0), payload_int(p, "timestamp", 0)};
}

ordered_json FinishEvent::to_payload() const {
    ordered_json j = ordered_json::object();
    j["player_name"] = player_name;
    j["time_ms"] = time_ms;
    j["timestamp"] = timestamp;
    return j;
}

FinishReport FinishReport::from_payload(const OnlinePayload& p) {
    return {payload_int(p, "time_ms", 0), payload_int32(p, "move_count", 0),
            payload_int(p, "local_timestamp", 0)};
}

ordered_json FinishReport::to_payload() const {
    ordered_json j = ordered_json::object();
    j["time_ms"] = time_ms;
    j["move_count"] = move_count;
    j["local_timestamp"] = local_timestamp;
    return j;
}

MatchmakingJoin MatchmakingJoin::from_payload(const OnlinePayload& p) {
    MatchmakingJoin m;
    m.cube_size = payload_int32(p, "cube_size", 3);
    m.avg_time_ms = payload_number(p, "avg_time_ms", 0.0);
    const OnlinePayload* stages = find_key(p, "stages");
    if (stages && stages->is_array()) {
        m.stages.emplace();
        for (const auto& s : *stages)
            if (s.is_object()) m.stages->push_back(MatchmakingStage::from_json(ordered_json(s)));
    }
    m.require_mutual = payload_bool(p, "require_mutual", false);
    return m;
}

ordered_json MatchmakingJoin::to_payload() const {
    ordered_json j = ordered_json::object();
    j["cube_size"] = cube_size;
    // A double, so that the line carries a fraction even for a whole average ("0.0").
    j["avg_time_ms"] = std::isfinite(avg_time_ms) ? avg_time_ms : 0.0;
    if (stages) {
        ordered_json list = ordered_json::array();
        for (const auto& s : *stages) list.push_back(s.to_json());
        j["stages"] = list;
    }
    if (require_mutual) j["require_mutual"] = true;
    return j;
}

MatchmakingFound MatchmakingFound::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "room_id")};
}
ordered_json MatchmakingFound::to_payload() const { return ordered_json{{"room_id", room_id}}; }

MatchmakingStatus MatchmakingStatus::from_payload(const OnlinePayload& p) {
    return {payload_text(p, "status"), payload_int32(p, "queue_count", 0)};
}

ordered_json MatchmakingStatus::to_payload() const {
    ordered_json j = ordered_json::object();
    j["status"] = status;
    j["queue_count"] = queue_count;
    return j;
}

}  // namespace korvane
