#pragma once

#include "core/codes.h"
#include "core/custom_stats_item.h"
#include "core/solve_data.h"

#include <QString>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// The puzzle of a size code as the panels name it: "3x3", "Square-1", "Skewb", "Pyraminx".
std::string cube_size_caption(CubeSizeCode code);

// What the Timer tab's statistics panel shows, taken from the current session tab and the settings.
struct TimerStatsPanelInput {
    // False without session tabs or without a model behind the current tab.
    bool has_tab = false;
    // The tab's solves, oldest first.
    std::span<const SolveData> solves;
    // When set, `solves` holds only solves that count (the Cumulative tab's size
    // alone) and may be just the newest of them; this is how many count in all.
    // Set only for a tab that shows solves (of any size).
    std::optional<std::size_t> counted_total;
    bool cumulative = false;
    std::string tab_name;
    // Only solves of this code count on the Cumulative tab.
    CubeSizeCode cumulative_size = 3;
    // At most this many of the latest solves are used; 0 or less uses all.
    int limit = 1000;
    std::vector<CustomStatsItem> items;
    bool dark_mode = true;
};

// The panel's rich text. Tab names and labels are the user's own text and are escaped.
QString build_timer_stats_html(const TimerStatsPanelInput& input);

}  // namespace korvane
