#pragma once

#include "core/ordered_map.h"
#include "protocol/online_payloads.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The rules of the battle screen that need no widget: who competes in a room, in which
// colour and under which number, what the players list says, when the panels must be
// rebuilt, and how a move is written into a history or found on a keyboard.

// Where the battle screen stands. Only IDLE lets room updates rebuild the panels and
// enables the room buttons; the battle flow moves through the others.
enum class BattlePhase { IDLE, COUNTDOWN, INSPECTION, SOLVING };

// "idle", "countdown", "inspection" or "solving".
std::string_view battle_phase_name(BattlePhase phase);

// A room may announce any number of seated players, but the screen shows at most this
// many panels (with their time frames and keyboards): each panel holds a 3D view and
// timers, and beyond eight they are too small to follow anyway.
inline constexpr int BATTLE_MAX_PANELS = 8;

// One competitor: a name from the room's players that also holds a seat.
struct Competitor {
    std::string name;
    int index = 0;  // 0-based position among the competitors
    QString color;  // "#RRGGBB"
    bool is_me = false;

    // The 1-based number shown when names are hidden.
    int number() const { return index + 1; }
};

// The colour of the competitor at a position: PLAYER_COLORS, repeating every four.
QString competitor_color(int index);
// "Player {n}".
QString hidden_player_name(int number);

// The room's players, in their order, that also stand in seated_list; every one of them
// (the players list names them all). The panels take the first BATTLE_MAX_PANELS.
std::vector<Competitor> room_competitors(const RoomInfo& room, const std::string& my_name);
// The competitors that get a panel.
std::vector<Competitor> panel_competitors(const RoomInfo& room, const std::string& my_name);

bool holds_seat(const RoomInfo& room, const std::string& name);
bool is_ready(const RoomInfo& room, const std::string& name);

// The name shown for a competitor: for anyone but the user "Player {n}" when names are
// hidden. Plain text.
QString competitor_label(const Competitor& competitor, bool hide_names);

// The rich-text players list: the competitors with their ready marks, the host's crown
// and their colours, then the members without a seat and the spectators. Every name is
// HTML-escaped.
QString players_list_html(const RoomInfo& room, const std::string& my_name, bool hide_names);

// Whether a room update must rebuild the panels: the competitors that would get a panel
// differ (as a set) from those of the last build, or the set of players differs from the
// players of the last build.
bool panels_need_rebuild(const RoomInfo& room, const std::string& my_name,
                         const std::vector<std::string>& built_competitors,
                         const std::vector<std::string>& last_players);

// A move history entry: the seconds with three decimals, "s: " and the move ("12.345s: R'").
// Built with integer arithmetic; a negative time keeps its sign.
QString history_entry_text(std::string_view move, std::int64_t time_ms);

// The key that shows a move: the first key of key_map (in its order) mapped to it, else
// the first such key of shift_key_map, else nothing.
std::optional<std::string> key_for_move(const KeyMap& key_map, const KeyMap& shift_key_map,
                                        std::string_view move);

// The key map of another player for the room's puzzle: the entry of key_maps_by_size under
// the room's size code; nothing when there is none or it is empty (the keyboard then keeps
// showing the user's own maps).
std::optional<KeyMap> remote_key_map_for_room(const PlayerSettings& settings, int cube_size);

}  // namespace korvane
