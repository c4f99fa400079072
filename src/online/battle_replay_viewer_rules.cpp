/*
 * Turns the values of a stored battle into display texts and converts between speeds, clock times
 * and slider positions. The functions hold no state, so the widgets can call them in any order.
 * Step, slider and seek conversions go through double and cut off the fraction, so a clock turned
 * into a slider position and back can come out slightly earlier.
 */
#include "online/battle_replay_viewer_rules.h"

#include "core/solve_columns.h"
#include "online/battle_flow_rules.h"
#include "online/skewb_wire_notation.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace korvane {

double replay_speed_of_index(int index) {
    // QComboBox reports -1 when no entry is current. The check has to precede the cast, which
    // would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<int>(REPLAY_SPEEDS.size())) return 1.0;
    return REPLAY_SPEEDS[static_cast<std::size_t>(index)];
}

// Every factor in REPLAY_SPEEDS gives a whole step, such as 24 ms at 1.5x. A speed below 1/16
// would give 0 and the clock would stand still.
std::int64_t replay_tick_step_ms(double speed) { return static_cast<std::int64_t>(REPLAY_TICK_MS * speed); }

QString replay_player_name(const BattleReplayPlayer& player) {
    if (!player.name.empty()) return QString::fromStdString(player.name);
    if (!player.id.empty()) return QString::fromStdString(player.id);
    return QStringLiteral("?");
}

// Looks at every event, so their order does not matter here.
std::int64_t replay_max_time_ms(const std::vector<BattleReplayEvent>& events) {
    std::int64_t out = 0;
    for (const BattleReplayEvent& e : events) out = std::max(out, e.t);
    return out;
}

QString replay_date_text(double battle_date) {
    const auto seconds = static_cast<qint64>(std::floor(battle_date));
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString replay_puzzle_text(CubeSizeCode cube_size) { return cube_size_text(cube_size); }

QString replay_results_text(const nlohmann::ordered_json& results) {
    if (!results.is_array()) return {};
    QStringList parts;
    // A missing field or one of the wrong type keeps its default, so an entry that is no object
    // reads as player "?" with a time of 0.
    for (const auto& entry : results) {
        QString player = QStringLiteral("?");
        bool dnf = false;
        std::int64_t time_ms = 0;
        if (entry.is_object()) {
            const auto p = entry.find("player");
            if (p != entry.end() && p->is_string()) player = QString::fromStdString(p->get<std::string>());
            const auto d = entry.find("dnf");
            if (d != entry.end() && d->is_boolean()) dnf = d->get<bool>();
            // Whole numbers are taken as they are, others are rounded: 12345.6 becomes 12346 ms. A
            // DNF below hides the time in either case.
            const auto t = entry.find("time_ms");
            if (t != entry.end() && t->is_number_integer()) time_ms = t->get<std::int64_t>();
            else if (t != entry.end() && t->is_number()) time_ms = std::llround(t->get<double>());
        }
        parts << (dnf ? player + QStringLiteral(": DNF")
                      : player + QStringLiteral(": ") + replay_seconds_text(time_ms) + QStringLiteral("s"));
    }
    return parts.join(QStringLiteral(", "));
}

QString replay_info_text(const BattleReplayData& record, std::string_view skewb_notation) {
    // Only cube_size -2 has its scramble rewritten; the others are shown as stored.
    const std::string scramble =
        record.cube_size == -2 ? skewb_scramble_in_notation(record.scramble, skewb_notation) : record.scramble;
    return QString::fromStdString(record.room_name) + QStringLiteral(" | ") + replay_puzzle_text(record.cube_size) +
           QStringLiteral(" | Scramble: ") + QString::fromStdString(scramble);
}

QString replay_seconds_text(std::int64_t ms) { return battle_seconds_text(ms); }

QString replay_clock_text(std::int64_t clock_ms, std::int64_t max_ms) {
    return replay_seconds_text(clock_ms) + QStringLiteral(" / ") + replay_seconds_text(max_ms);
}

int replay_slider_value(std::int64_t clock_ms, std::int64_t max_ms) {
    // Avoids a division by 0. For the rest, 5000 of 20000 ms gives position 250.
    if (max_ms <= 0) return 0;
    return static_cast<int>(static_cast<double>(clock_ms) / static_cast<double>(max_ms) * REPLAY_SLIDER_MAX);
}

std::int64_t replay_seek_target(int slider_value, std::int64_t max_ms) {
    // The cast makes this a floating-point division; in integers 250 / 1000 would be 0. With a
    // length of 60000 ms, one slider position is worth 60 ms.
    return static_cast<std::int64_t>(static_cast<double>(slider_value) / REPLAY_SLIDER_MAX *
                                     static_cast<double>(max_ms));
}

}  // namespace korvane
