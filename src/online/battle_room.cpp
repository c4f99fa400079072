/*
 * Derives what the battle screen shows from a room snapshot, with free functions that keep no
 * state between calls. room_competitors picks the seated players and gives them their numbers and
 * colours; the panel list, the players list and the rebuild test start from its result, so a
 * competitor has the same number and colour in all three. The last functions format a move with
 * its time and look up keys in the key maps.
 */
#include "online/battle_room.h"

#include "core/constants.h"
#include "core/translation_manager.h"
#include "online/visible_server_text.h"

#include <algorithm>
#include <set>

namespace korvane {

namespace {

QString room_qtext(const std::string& text) { return QString::fromStdString(text); }

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Drops order and duplicates, so the comparisons in panels_need_rebuild look at membership alone.
std::set<std::string> as_set(const std::vector<std::string>& list) { return {list.begin(), list.end()}; }

// The crown brings its own trailing space, so callers can put the name straight after it, crowned
// or not.
QString crown(const RoomInfo& room, const std::string& name) {
    return name == room.host_name ? QString::fromUtf8("👑 ") : QString();
}

}  // namespace

std::string_view battle_phase_name(BattlePhase phase) {
    switch (phase) {
    case BattlePhase::IDLE: return "idle";
    case BattlePhase::COUNTDOWN: return "countdown";
    case BattlePhase::INSPECTION: return "inspection";
    case BattlePhase::SOLVING: return "solving";
    }
    // Reached by a value outside the enum, which a cast could produce; the switch itself covers
    // the four phases.
    return "idle";
}

QString competitor_color(int index) {
    const auto n = static_cast<int>(PLAYER_COLORS.size());
    // The double remainder keeps the position in range for a negative index too. With four
    // colours, 5 gives 1, and -1 gives -1 + 4 = 3. The palette must not be empty, as its size is
    // the divisor.
    return room_qtext(PLAYER_COLORS[static_cast<std::size_t>(((index % n) + n) % n)]);
}

QString hidden_player_name(int number) { return QStringLiteral("Player %1").arg(number); }

std::vector<Competitor> room_competitors(const RoomInfo& room, const std::string& my_name) {
    std::vector<Competitor> out;
    std::set<std::string> seen;
    for (const std::string& name : room.players) {
        // A name listed twice by the server would get two panels under one map key.
        if (!contains(room.seated_list, name) || !seen.insert(name).second) continue;
        Competitor c;
        c.name = name;
        // Taken before the push, so it is the competitor's own position in the result. Players
        // without a seat leave no gap: with A, B, C listed and B not seated, A gets 0 and C gets
        // 1.
        c.index = static_cast<int>(out.size());
        c.color = competitor_color(c.index);
        c.is_me = name == my_name;
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<Competitor> panel_competitors(const RoomInfo& room, const std::string& my_name) {
    std::vector<Competitor> all = room_competitors(room, my_name);
    // Cuts from the end after numbering, so the panels that remain keep the numbers and colours of
    // the full players list.
    if (all.size() > static_cast<std::size_t>(BATTLE_MAX_PANELS)) all.resize(BATTLE_MAX_PANELS);
    return all;
}

bool holds_seat(const RoomInfo& room, const std::string& name) { return contains(room.seated_list, name); }

bool is_ready(const RoomInfo& room, const std::string& name) { return contains(room.ready_list, name); }

QString competitor_label(const Competitor& competitor, bool hide_names) {
    if (hide_names && !competitor.is_me) return hidden_player_name(competitor.number());
    return visible_server_text(competitor.name);
}

QString players_list_html(const RoomInfo& room, const std::string& my_name, bool hide_names) {
    QString html = QStringLiteral("<b>%1</b><br>").arg(QString::fromUtf8("🎮 Competitors:"));
    for (const Competitor& c : room_competitors(room, my_name)) {
        html += is_ready(room, c.name) ? QString::fromUtf8("✅") : QString::fromUtf8("🪑");
        html += QLatin1Char(' ') + crown(room, c.name);
        // Both values go in with one arg call, so a "%1" inside a player's name is not taken for a
        // placeholder.
        html += QStringLiteral("<b><span style=\"color: %1;\">%2</span></b><br>")
                    .arg(c.color, competitor_label(c, hide_names).toHtmlEscaped());
    }

    // Seatless members come first and once each, followed by the spectators; the heading is left
    // out when both groups are empty.
    std::vector<std::string> watchers;
    for (const std::string& name : room.players)
        if (!holds_seat(room, name) && !contains(watchers, name)) watchers.push_back(name);
    for (const std::string& name : room.spectators) watchers.push_back(name);
    if (watchers.empty()) return html;

    html += QStringLiteral("<br><b>%1 %2 (%3):</b><br>")
                .arg(QString::fromUtf8("👁"), korvane::tr("online_spectators").toHtmlEscaped())
                .arg(static_cast<qulonglong>(watchers.size()));
    for (std::size_t i = 0; i < watchers.size(); ++i) {
        // A spectator who is also the host still gets the crown; names here are never hidden.
        html += QString::fromUtf8("👁 ") + crown(room, watchers[i]) + visible_server_text(watchers[i]).toHtmlEscaped() +
                QStringLiteral("<br>");
    }
    return html;
}

bool panels_need_rebuild(const RoomInfo& room, const std::string& my_name,
                         const std::vector<std::string>& built_competitors,
                         const std::vector<std::string>& last_players) {
    std::set<std::string> competitors;
    for (const Competitor& c : panel_competitors(room, my_name)) competitors.insert(c.name);
    // A new order of the same names is no reason to rebuild. If A and B were built, B and A
    // compare equal, but a seatless C joining the players changes the second set and gives true.
    return competitors != as_set(built_competitors) || as_set(room.players) != as_set(last_players);
}

QString history_entry_text(std::string_view move, std::int64_t time_ms) {
    const bool negative = time_ms < 0;
    // Unsigned, so that the most negative time has a magnitude too.
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(time_ms) : static_cast<std::uint64_t>(time_ms);
    // Padded to three digits, since the remainder loses its leading zeros: 12045 ms leaves 45,
    // which must read "045" to give 12.045.
    const QString millis = QStringLiteral("%1").arg(static_cast<qulonglong>(magnitude % 1000), 3, 10, QLatin1Char('0'));
    return QStringLiteral("%1%2.%3s: %4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(static_cast<qulonglong>(magnitude / 1000))
        .arg(millis, QString::fromUtf8(move.data(), static_cast<qsizetype>(move.size())));
}

std::optional<std::string> key_for_move(const KeyMap& key_map, const KeyMap& shift_key_map,
                                        std::string_view move) {
    // The maps lead from key to move, so the way back is a scan over the values. The plain keys
    // are tried before the shifted ones.
    for (const auto& [key, value] : key_map)
        if (value == move) return key;
    for (const auto& [key, value] : shift_key_map)
        if (value == move) return key;
    return std::nullopt;
}

std::optional<KeyMap> remote_key_map_for_room(const PlayerSettings& settings, int cube_size) {
    const KeyMap* map = settings.key_maps_by_size.get(cube_size);
    if (!map || map->empty()) return std::nullopt;
    // Returns a copy, so the result stays valid when the settings object is gone.
    return *map;
}

}  // namespace korvane
