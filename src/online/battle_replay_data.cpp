#include "online/battle_replay_data.h"

#include "core/bounded_json.h"
#include "core/console.h"
#include "core/cube_sizes.h"
#include "core/json_line.h"
#include "storage/database_manager.h"
#include "storage/gzip.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvane {

namespace {

using nlohmann::ordered_json;

// The value under key, or nothing when the key is missing or null: both take the default.
const ordered_json* field(const ordered_json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    return &*it;
}

// "a string", "an object"...
std::string kind_of(const ordered_json& v) {
    return std::string(v.is_array() || v.is_object() ? "an " : "a ") + v.type_name();
}

[[noreturn]] void wrong_type(const std::string& where, const char* key, const ordered_json& v,
                             const char* wanted) {
    throw BattleReplayError(where + key + " is " + kind_of(v) + ", not " + wanted);
}

std::string text_field(const ordered_json& map, const char* key, const std::string& where) {
    const ordered_json* v = field(map, key);
    if (!v) return {};
    if (!v->is_string()) wrong_type(where, key, *v, "a text");
    return v->get<std::string>();
}

// A whole number of milliseconds; a value with a fraction is rounded to the nearest.
std::optional<std::int64_t> whole_field(const ordered_json& map, const char* key, const std::string& where) {
    const ordered_json* v = field(map, key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        if (v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            throw BattleReplayError(where + key + " is out of range");
        return static_cast<std::int64_t>(v->get<std::uint64_t>());
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // 2^63 is the first double outside the range.
        if (!std::isfinite(d) || std::fabs(d) >= 9223372036854775808.0)
            throw BattleReplayError(where + key + " is out of range");
        return std::llround(d);
    }
    wrong_type(where, key, *v, "a number");
}

// "event 3" for the third event.
std::string counted(const char* what, std::size_t index) {
    return std::string(what) + " " + std::to_string(index + 1);
}

BattleReplayPlayer player_from(const ordered_json& map, std::size_t index) {
    if (!map.is_object()) throw BattleReplayError(counted("player", index) + " is " + kind_of(map) + ", not an object");
    const std::string where = counted("player", index) + ": ";
    BattleReplayPlayer p;
    p.id = text_field(map, "id", where);
    p.name = text_field(map, "name", where);
    if (const ordered_json* scheme = field(map, "color_scheme")) {
        if (!scheme->is_object()) wrong_type(where, "color_scheme", *scheme, "an object");
        if (scheme->size() > BattleReplayData::MAX_COLOR_SCHEME_ENTRIES)
            throw BattleReplayError(where + "color_scheme has more than " +
                                    std::to_string(BattleReplayData::MAX_COLOR_SCHEME_ENTRIES) + " entries");
        for (auto it = scheme->begin(); it != scheme->end(); ++it) {
            if (!it->is_string()) wrong_type(where + "color_scheme ", it.key().c_str(), *it, "a text");
            p.color_scheme.insert_or_assign(it.key(), it->get<std::string>());
        }
    }
    p.notation_mode = text_field(map, "notation_mode", where);
    return p;
}

BattleReplayEvent event_from(const ordered_json& map, std::size_t index) {
    if (!map.is_object()) throw BattleReplayError(counted("event", index) + " is " + kind_of(map) + ", not an object");
    const std::string where = counted("event", index) + ": ";
    BattleReplayEvent e;
    e.t = whole_field(map, "t", where).value_or(0);
    e.type = text_field(map, "type", where);
    e.player = text_field(map, "player", where);
    if (const ordered_json* val = field(map, "val")) {
        if (!val->is_string()) wrong_type(where, "val", *val, "a text");
        e.val = val->get<std::string>();
    }
    e.time = whole_field(map, "time", where);
    return e;
}

const ordered_json* list_field(const ordered_json& map, const char* key) {
    const ordered_json* v = field(map, key);
    if (v && !v->is_array()) wrong_type("", key, *v, "a list");
    return v;
}

}  // namespace

bool BattleReplayData::add_event(std::int64_t t_ms, const std::string& event_type, const std::string& player_id,
                                 std::optional<std::string> val, std::optional<std::int64_t> time) {
    if (events.size() >= MAX_EVENTS) return false;
    events.push_back(BattleReplayEvent{t_ms, event_type, player_id, std::move(val), time});
    return true;
}

bool BattleReplayData::add_player(const std::string& player_id, const std::string& player_name,
                                  const std::optional<FaceColorMap>& color_scheme, const std::string& notation_mode) {
    if (players.size() >= MAX_PLAYERS) return false;
    BattleReplayPlayer p{player_id, player_name, {}, notation_mode};
    if (color_scheme) {
        for (const auto& [face, colour] : *color_scheme) {
            if (p.color_scheme.size() == MAX_COLOR_SCHEME_ENTRIES) break;
            p.color_scheme.insert_or_assign(face, colour);
        }
    }
    players.push_back(std::move(p));
    return true;
}

void BattleReplayData::sort_events() {
    std::stable_sort(events.begin(), events.end(),
                     [](const BattleReplayEvent& a, const BattleReplayEvent& b) { return a.t < b.t; });
}

ordered_json BattleReplayData::to_dict() const {
    ordered_json list_of_players = ordered_json::array();
    for (const BattleReplayPlayer& p : players) {
        ordered_json scheme = ordered_json::object();
        for (const auto& [face, colour] : p.color_scheme) scheme[face] = colour;
        ordered_json j = ordered_json::object();
        j["id"] = p.id;
        j["name"] = p.name;
        j["color_scheme"] = std::move(scheme);
        if (!p.notation_mode.empty()) j["notation_mode"] = p.notation_mode;
        list_of_players.push_back(std::move(j));
    }
    ordered_json list_of_events = ordered_json::array();
    for (const BattleReplayEvent& e : events) {
        ordered_json j = ordered_json::object();
        j["t"] = e.t;
        j["type"] = e.type;
        if (!e.player.empty()) j["player"] = e.player;
        if (e.val) j["val"] = *e.val;
        if (e.time) j["time"] = *e.time;
        list_of_events.push_back(std::move(j));
    }
    ordered_json map = ordered_json::object();
    map["scramble"] = scramble;
    map["cube_size"] = cube_size;
    map["players"] = std::move(list_of_players);
    map["events"] = std::move(list_of_events);
    map["room_name"] = room_name;
    map["battle_date"] = std::isfinite(battle_date) ? battle_date : 0.0;
    map["mode"] = "online_battle";
    return map;
}

BattleReplayData BattleReplayData::from_dict(const ordered_json& map) {
    if (!map.is_object())
        throw BattleReplayError("the replay is " + kind_of(map) + ", not an object");
    BattleReplayData r;
    r.scramble = text_field(map, "scramble", "");
    if (const auto size = whole_field(map, "cube_size", "")) {
        if (!is_valid_cube_size_code(*size))
            throw BattleReplayError("cube_size " + std::to_string(*size) + " is no puzzle size");
        r.cube_size = static_cast<CubeSizeCode>(*size);
    }
    if (const ordered_json* players = list_field(map, "players")) {
        if (players->size() > MAX_PLAYERS)
            throw BattleReplayError("more than " + std::to_string(MAX_PLAYERS) + " players");
        r.players.reserve(players->size());
        for (std::size_t i = 0; i < players->size(); ++i) r.players.push_back(player_from((*players)[i], i));
    }
    if (const ordered_json* events = list_field(map, "events")) {
        if (events->size() > MAX_EVENTS)
            throw BattleReplayError("more than " + std::to_string(MAX_EVENTS) + " events");
        r.events.reserve(events->size());
        for (std::size_t i = 0; i < events->size(); ++i) r.events.push_back(event_from((*events)[i], i));
    }
    r.room_name = text_field(map, "room_name", "");
    if (const ordered_json* date = field(map, "battle_date")) {
        if (!date->is_number()) wrong_type("", "battle_date", *date, "a number");
        r.battle_date = date->get<double>();
        if (!std::isfinite(r.battle_date)) throw BattleReplayError("battle_date is out of range");
    }
    return r;
}

QByteArray BattleReplayData::to_compressed() const {
    return gzip_compress(QByteArray::fromStdString(json_line(to_dict(), JsonText::UTF8)));
}

BattleReplayData BattleReplayData::from_compressed(const QByteArray& stored) {
    const std::optional<QByteArray> text = gzip_decompress(stored, MAX_TEXT_BYTES);
    if (!text)
        throw BattleReplayError("the stored replay is not a gzip stream of at most " +
                                std::to_string(MAX_TEXT_BYTES / (1024 * 1024)) + " MiB");
    JsonReadResult json = read_bounded_json(std::string_view(text->constData(), static_cast<std::size_t>(text->size())));
    if (!json.value) throw BattleReplayError("the stored replay: " + json.error);
    return from_dict(*json.value);
}

std::int64_t store_battle_replay(DatabaseManager& db, const BattleReplayData& record,
                                 const std::optional<ordered_json>& results, bool* added) {
    StoredBattleReplay stored;
    stored.battle_date = record.battle_date;
    stored.room_name = record.room_name;
    stored.scramble = record.scramble;
    stored.cube_size = record.cube_size;
    stored.player_count = static_cast<int>(std::min<std::size_t>(record.players.size(), INT32_MAX));
    stored.replay_compressed = record.to_compressed();
    return db.save_battle_replay(stored, results, added);
}

std::optional<BattleReplayData> load_stored_battle_replay(DatabaseManager& db, std::int64_t replay_id) {
    const std::optional<ordered_json> map = db.load_battle_replay(replay_id);
    if (!map) return std::nullopt;
    try {
        return BattleReplayData::from_dict(*map);
    } catch (const BattleReplayError& e) {
        console_line(std::string("Error loading battle replay: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace korvane
