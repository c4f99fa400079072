/*
 * Holds the small calculations of a battle: sorting out move words, choosing what an inspection
 * second shows, writing times as text and keeping the battle time. The functions keep no state;
 * BattleClock holds only an anchor and a pointer to its clock, which must outlive it.
 */
#include "online/battle_flow_rules.h"

#include "core/clock.h"
#include <cmath>

namespace korvane {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` has to be in lower case already, as only `text` is lowered.
bool equals_lower(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != word[i]) return false;
    return true;
}

}  // namespace

bool is_rotation_move(std::string_view move) {
    while (!move.empty() && (move.back() == '\'' || move.back() == '2')) move.remove_suffix(1);
    // "2" alone is stripped to nothing and "Rw" keeps two letters; neither is a rotation.
    if (move.size() != 1) return false;
    const char c = lower(move.front());
    return c == 'x' || c == 'y' || c == 'z';
}

bool is_ignored_battle_key_action(std::string_view move) {
    return equals_lower(move, "scr") || equals_lower(move, "scr'") || equals_lower(move, "reset") ||
           equals_lower(move, "none");
}

InspectionDisplay inspection_display(int remaining) {
    InspectionDisplay d;
    if (remaining > 0) {
        d.text = QString::number(remaining);
        d.color = remaining >= 9 ? QStringLiteral("#FFAA00")
                  : remaining >= 4 ? QStringLiteral("#FF8800")
                                   : QStringLiteral("#FF3333");
        return d;
    }
    d.color = QStringLiteral("#FF3333");
    if (remaining > -2) {
        d.text = QStringLiteral("+2");
        // 0 and -1 both show "+2", but the flag is set only at 0, so the penalty is reported once.
        d.plus_two = remaining == 0;
        return d;
    }
    d.text = QStringLiteral("DNF");
    d.runs_out = remaining == -2;
    return d;
}

QString battle_seconds_text(std::int64_t time_ms) {
    // Magnitude in unsigned arithmetic: -INT64_MIN does not fit a signed value.
    const bool negative = time_ms < 0;
    // -1500 gives magnitude 1500 and the text "-1.500"; 65 gives "0.065", thanks to the zero
    // padding.
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(time_ms) : static_cast<std::uint64_t>(time_ms);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 1000)
        .arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

BattleClock::BattleClock(const Clock& clock, double t0_ms)
    : _clock(&clock), _t_at_anchor(clock.wall_seconds() * 1000.0 - t0_ms), _anchor_ms(clock.now_ms()) {
    // A t0 that is infinite or not a number would spoil every later time, so counting starts from
    // 0 instead.
    if (!std::isfinite(_t_at_anchor)) _t_at_anchor = 0.0;
}

std::int64_t BattleClock::now_t() const {
    if (!_clock) return 0;
    // Anchored at 250 ms after t0, a call 3000 ms later on the monotonic clock gives 3250.
    const double t = _t_at_anchor + static_cast<double>(_clock->now_ms() - _anchor_ms);
    // A server t0 far off the local clock must not overflow the cast.
    constexpr double LIMIT = 9.0e18;
    // 9.0e18 lies just below the largest 64-bit value, about 9.22e18, so the cast stays defined.
    if (t >= LIMIT) return static_cast<std::int64_t>(LIMIT);
    if (t <= -LIMIT) return -static_cast<std::int64_t>(LIMIT);
    return static_cast<std::int64_t>(std::trunc(t));
}

}  // namespace korvane
