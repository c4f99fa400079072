#pragma once

// Holds MatchmakingStage too, for the readers of the settings that want both.
#include "core/matchmaking_stage.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One row of the user's statistics list (setting custom_stats_items). Keys that the stored
// object lacks stay absent, so a list read and written back is unchanged.
struct CustomStatsItem {
    std::string type;  // "count", "mean", "mo", "ao", "stddev", "worst", "separator"; "" if missing
    std::optional<std::string> label;
    std::optional<long long> n;
    std::optional<bool> show_best;
    std::optional<bool> dnf_in_mo;

    long long n_or_zero() const { return n.value_or(0); }
    bool best() const { return show_best.value_or(false); }
    bool dnf_counts() const { return dnf_in_mo.value_or(true); }
    // The caption, "?" where the item has none.
    std::string label_or_unknown() const { return label.value_or("?"); }

    friend bool operator==(const CustomStatsItem&, const CustomStatsItem&) = default;

    // Reads one stored object; values of the wrong type, and whole numbers out of range,
    // read as absent.
    static CustomStatsItem from_json(const nlohmann::ordered_json& j);
    nlohmann::ordered_json to_json() const;
};

std::vector<CustomStatsItem> custom_stats_items_from_json(const nlohmann::ordered_json& list);
nlohmann::ordered_json custom_stats_items_to_json(const std::vector<CustomStatsItem>& items);

// The 18 default items, in order.
std::vector<CustomStatsItem> default_custom_stats_items();

}  // namespace korvane
