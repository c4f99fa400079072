#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace korvane {

// One step of the custom matchmaking schedule.
struct MatchmakingStage {
    long long until_sec = -1;      // -1 for the last step
    long long tolerance_pct = -1;  // -1 for any opponent
    std::optional<double> manual_min;  // seconds
    std::optional<double> manual_max;

    friend bool operator==(const MatchmakingStage&, const MatchmakingStage&) = default;
    static MatchmakingStage from_json(const nlohmann::ordered_json& j);
    nlohmann::ordered_json to_json() const;
};

// The three default stages.
std::vector<MatchmakingStage> default_matchmaking_stages();

}  // namespace korvane
