#pragma once

#include "core/matchmaking_stage.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// What the lobby shows while a random-match request waits. The server decides who is
// matched; the client mirrors the schedule it sent (its custom stages, or the fixed
// default schedule) only to tell the user which opponents are acceptable now.

// The acceptable range after a wait: tolerance is a fraction of the average (0.2 for
// ±20 %), or -1 for any opponent. A manual stage gives its range in seconds instead (and
// the tolerance 0). next_stage tells when the range widens next and to what.
struct MatchToleranceDisplay {
    double tolerance = -1.0;
    std::optional<QString> next_stage;
    std::optional<std::pair<double, double>> manual_range;

    friend bool operator==(const MatchToleranceDisplay&, const MatchToleranceDisplay&) = default;
};

// The range after wait_sec seconds: from the stage list when it holds stages, else from
// the default schedule (±20 %, widening by 15 points every 10 s, any opponent from 50 s).
MatchToleranceDisplay calc_mm_tolerance_display(double wait_sec,
                                                const std::optional<std::vector<MatchmakingStage>>& stages);

// The whole status line: "Matching... (count) [s]" and the current range, with the
// average in milliseconds (0 for no data). Percentages are rounded to the nearest one.
QString matchmaking_status_text(double wait_sec, int queue_count, double avg_time_ms,
                                const std::optional<std::vector<MatchmakingStage>>& stages);

}  // namespace korvane
