/*
 * Works out from the seconds waited which opponents a match request accepts now, and words that
 * for the status line. A non-empty stage list is searched for the stage the wait falls in;
 * otherwise a fixed tolerance widens in steps. Both paths fill the same display value, from which
 * the status text picks a manual range, a percentage around the average or any opponent. Nothing
 * is stored between calls.
 */
#include "online/matchmaking_display.h"

#include "core/translation_manager.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Whole percent of a tolerance, to the nearest: 0.29 is 28.999... in binary and shows 29.
long long whole_percent(double tolerance) { return std::llround(tolerance * 100.0); }

QString step_text(int seconds_left, const QString& target) {
    return QStringLiteral("%1s").arg(seconds_left) + QString::fromUtf8("→") + target;
}

// One positive bound is enough, and a missing one counts as 0: with only a maximum of 20 the range
// is 0 to 20 seconds. Callers test this before the percentage.
bool is_manual(const MatchmakingStage& s) {
    return s.manual_min.value_or(0.0) > 0.0 || s.manual_max.value_or(0.0) > 0.0;
}

// The range of one stage: its manual range, any opponent, or its percentage.
MatchToleranceDisplay stage_range(const MatchmakingStage& s) {
    MatchToleranceDisplay d;
    if (is_manual(s)) {
        d.tolerance = 0.0;
        d.manual_range = std::make_pair(s.manual_min.value_or(0.0), s.manual_max.value_or(0.0));
    } else if (s.tolerance_pct < 0) {
        d.tolerance = -1.0;
    } else {
        d.tolerance = static_cast<double>(s.tolerance_pct) / 100.0;
    }
    return d;
}

QString stage_target(const MatchmakingStage& s) {
    if (is_manual(s))
        return QStringLiteral("%1~%2s")
            .arg(std::llround(s.manual_min.value_or(0.0)))
            .arg(std::llround(s.manual_max.value_or(0.0)));
    if (s.tolerance_pct >= 0) return QString::fromUtf8("±%1%").arg(s.tolerance_pct);
    return QStringLiteral("ALL");
}

MatchToleranceDisplay default_schedule(double w) {
    MatchToleranceDisplay d;
    if (w >= 50.0) return d;  // any opponent, nothing further
    if (w < 10.0) {
        d.tolerance = 0.20;
        d.next_stage = step_text(static_cast<int>(10.0 - w), QString::fromUtf8("±35%"));
        return d;
    }
    // The number of widenings so far. At w = 12 it is 1: tolerance 0.35, boundary 20, next 0.50,
    // which reads "8s→±50%".
    const int steps = static_cast<int>((w - 10.0) / 10.0) + 1;
    d.tolerance = 0.20 + 0.15 * steps;
    const double boundary = 10.0 + 10.0 * steps;
    if (boundary >= 50.0) {
        // Within the last second before 50 the truncated rest is 0, and no next stage is
        // announced.
        const int r = static_cast<int>(50.0 - w);
        if (r != 0) d.next_stage = step_text(r, QStringLiteral("ALL"));
    } else {
        const double next = 0.20 + 0.15 * (steps + 1);
        d.next_stage = step_text(static_cast<int>(boundary - w), QString::fromUtf8("±%1%").arg(whole_percent(next)));
    }
    return d;
}

MatchToleranceDisplay custom_schedule(double w, const std::vector<MatchmakingStage>& stages) {
    std::vector<MatchmakingStage> timed;
    for (const MatchmakingStage& s : stages)
        if (s.until_sec > 0) timed.push_back(s);
    std::stable_sort(timed.begin(), timed.end(),
                     [](const MatchmakingStage& a, const MatchmakingStage& b) { return a.until_sec < b.until_sec; });
    // Only -1 marks the final stage; an end of 0 or another negative value is in neither group and
    // has no effect.
    const auto final_it =
        std::find_if(stages.begin(), stages.end(), [](const MatchmakingStage& s) { return s.until_sec == -1; });
    const MatchmakingStage* final_stage = final_it != stages.end() ? &*final_it : nullptr;

    for (std::size_t i = 0; i < timed.size(); ++i) {
        const MatchmakingStage& current = timed[i];
        // The end itself is excluded: with ends at 10 and 30, a wait of 10 already belongs to the
        // second stage, with 20 s left.
        if (!(w < static_cast<double>(current.until_sec))) continue;
        MatchToleranceDisplay d = stage_range(current);
        const MatchmakingStage* following = i + 1 < timed.size() ? &timed[i + 1] : final_stage;
        if (following)
            d.next_stage = step_text(static_cast<int>(static_cast<double>(current.until_sec) - w), stage_target(*following));
        return d;
    }
    if (final_stage) return stage_range(*final_stage);
    // Past the last timed stage with no final one, the default value means any opponent.
    return {};
}

QString seconds_text(double seconds, int decimals) { return QString::number(seconds, 'f', decimals); }

}  // namespace

MatchToleranceDisplay calc_mm_tolerance_display(double wait_sec,
                                                const std::optional<std::vector<MatchmakingStage>>& stages) {
    // A non-empty list without a usable stage does not fall back to the default schedule; it gives
    // any opponent.
    if (stages && !stages->empty()) return custom_schedule(wait_sec, *stages);
    return default_schedule(wait_sec);
}

QString matchmaking_status_text(double wait_sec, int queue_count, double avg_time_ms,
                                const std::optional<std::vector<MatchmakingStage>>& stages) {
    const MatchToleranceDisplay d = calc_mm_tolerance_display(wait_sec, stages);
    const QString range = korvane::tr("online_match_range");
    QString text = QStringLiteral("%1 (%2) [%3s]")
                       .arg(korvane::tr("online_matching"))
                       .arg(queue_count)
                       .arg(static_cast<long long>(std::max(0.0, wait_sec)));
    const auto next_part = [&] {
        return d.next_stage ? QStringLiteral("  [%1: %2]").arg(korvane::tr("online_match_next_stage"), *d.next_stage)
                            : QString();
    };
    if (d.manual_range) {
        text += QStringLiteral("  |  %1: %2s ~ %3s (Manual)")
                    .arg(range, seconds_text(d.manual_range->first, 1), seconds_text(d.manual_range->second, 1));
        return text + next_part();
    }
    if (avg_time_ms > 0.0) {
        const double avg = avg_time_ms / 1000.0;
        // Has to precede the formula below, where a tolerance of -1 would give twice the average
        // down to 0.
        if (d.tolerance < 0.0)
            return text + QString::fromUtf8("  |  %1: %2s → ALL").arg(range, seconds_text(avg, 2));
        // An average of 20000 ms at tolerance 0.35 gives 13.00s ~ 27.00s (±35%).
        text += QString::fromUtf8("  |  %1: %2s ~ %3s (±%4%)")
                    .arg(range, seconds_text(avg * (1.0 - d.tolerance), 2), seconds_text(avg * (1.0 + d.tolerance), 2))
                    .arg(whole_percent(d.tolerance));
        return text + next_part();
    }
    // A percentage of an unknown average gives no seconds, so ALL stands here whatever the
    // tolerance.
    return text + QStringLiteral("  |  %1: ALL (%2)").arg(range, korvane::tr("online_match_no_data"));
}

}  // namespace korvane
