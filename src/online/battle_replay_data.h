#pragma once

#include "core/codes.h"
#include "core/ordered_map.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {

class DatabaseManager;

// A battle record that cannot be read: not gzip, not JSON, or a field of the
// wrong type. The text says which, without quoting the input.
class BattleReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One competitor of a battle.
struct BattleReplayPlayer {
    std::string id;    // the player's name (the battle screen uses the name as the id)
    std::string name;  // the name shown
    FaceColorMap color_scheme;  // written always, empty unless given
    std::string notation_mode;  // "sarah" or "wca"; written only when not empty

    friend bool operator==(const BattleReplayPlayer&, const BattleReplayPlayer&) = default;
};

// One event of the timeline.
struct BattleReplayEvent {
    std::int64_t t = 0;   // milliseconds since the countdown start
    std::string type;     // COUNTDOWN_START, INSPECTION_START, SOLVE_START, MOVE, FINISH, DNF
    std::string player;   // empty for events of the whole battle; written only when not empty
    std::optional<std::string> val;    // MOVE: the move token
    std::optional<std::int64_t> time;  // FINISH: the solve time, a +2 included

    friend bool operator==(const BattleReplayEvent&, const BattleReplayEvent&) = default;
};

// The merged timeline of one online battle: every competitor's actions on one
// clock, in milliseconds since the countdown start, with the scramble, the
// puzzle, the players, the room and the date.
//
// Three forms: the map form (to_dict / from_dict), its compressed form that the
// replay file of the storage keeps (gzip of the one-line UTF-8 JSON of the map
// form), and the exported file (battle_replay_file.h).
class BattleReplayData {
public:
    // A record holds at most this many events: the readers refuse more, so a
    // hostile server or file cannot make one that fills the memory, and
    // add_event stops there so that every record the program stores reads back.
    static constexpr std::size_t MAX_EVENTS = 100'000;
    // Rooms seat a handful of players and a colour scheme has one entry per face;
    // the readers refuse far more, and add_player keeps within both.
    static constexpr std::size_t MAX_PLAYERS = 64;
    static constexpr std::size_t MAX_COLOR_SCHEME_ENTRIES = 64;
    // Decompressed size above which from_compressed refuses a stored form.
    static constexpr std::size_t MAX_TEXT_BYTES = 32u * 1024u * 1024u;

    std::string scramble;
    CubeSizeCode cube_size = 3;
    std::vector<BattleReplayPlayer> players;  // in the order of the countdown's player list
    std::vector<BattleReplayEvent> events;
    std::string room_name;
    double battle_date = 0.0;  // epoch seconds at the countdown; 0.0 = not given

    // Appends {t, type}, then player when not empty, then val and time when given.
    // Returns false, and records nothing, once the record holds MAX_EVENTS events.
    bool add_event(std::int64_t t_ms, const std::string& event_type, const std::string& player_id = {},
                   std::optional<std::string> val = std::nullopt,
                   std::optional<std::int64_t> time = std::nullopt);
    // An absent colour scheme is written as an empty map; a scheme keeps its first
    // MAX_COLOR_SCHEME_ENTRIES entries. Returns false, and adds nothing, once the
    // record holds MAX_PLAYERS players.
    bool add_player(const std::string& player_id, const std::string& player_name,
                    const std::optional<FaceColorMap>& color_scheme = std::nullopt,
                    const std::string& notation_mode = {});
    // Stable sort by t: events of the same time keep their recorded order.
    void sort_events();

    // {scramble, cube_size, players, events, room_name, battle_date, mode}, mode
    // always "online_battle".
    nlohmann::ordered_json to_dict() const;
    // Missing keys and nulls take the defaults; mode and unknown keys are ignored.
    // Throws BattleReplayError for a value of the wrong type, a cube size that is
    // no size code, or more events, players or colour entries than the caps.
    static BattleReplayData from_dict(const nlohmann::ordered_json& map);

    QByteArray to_compressed() const;
    // Throws BattleReplayError when the bytes are not a gzip stream of a JSON
    // object of at most MAX_TEXT_BYTES, or when from_dict refuses the object.
    static BattleReplayData from_compressed(const QByteArray& stored);

    friend bool operator==(const BattleReplayData&, const BattleReplayData&) = default;
};

// ---- The record in the replay file of the storage (DatabaseManager front).

// Stores the record with its result list (a JSON list of BattleResult objects);
// a stored battle of the same date, room and scramble is not stored again, and
// its id is returned (an undated one is known by its record); *added says whether a row
// was added. -1 after the store printed "Error saving battle replay: {e}".
std::int64_t store_battle_replay(DatabaseManager& db, const BattleReplayData& record,
                                 const std::optional<nlohmann::ordered_json>& results = std::nullopt,
                                 bool* added = nullptr);
// The stored record, or nothing: no such row, an empty value, or a value that
// cannot be read ("Error loading battle replay: {e}" on the console).
std::optional<BattleReplayData> load_stored_battle_replay(DatabaseManager& db, std::int64_t replay_id);

}  // namespace korvane
