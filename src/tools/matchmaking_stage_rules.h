#pragma once

#include "core/matchmaking_stage.h"

#include <QString>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane {

// The rules of the random-match stage editor on the online settings page, apart from its
// widgets: what a row shows for a stored stage, what it stores back, what Add, Remove and
// the presets make of the list, and the two lines of text under the editor.

// The editor's limits: the number of rows Add stops at, and the ranges of the row's boxes.
inline constexpr int MM_MAX_STAGE_ROWS = 10;
inline constexpr int MM_UNTIL_MIN = 5;
inline constexpr int MM_UNTIL_MAX = 300;
inline constexpr int MM_TOLERANCE_MIN = 1;
inline constexpr int MM_TOLERANCE_MAX = 500;
inline constexpr double MM_MANUAL_MIN = 0.0;
inline constexpr double MM_MANUAL_MAX = 999.0;

// What one row's boxes hold. A final row has no until box; its until_sec is not used.
struct MmStageRowValues {
    int until_sec = 20;
    int tolerance_pct = 30;
    bool all = false;
    bool manual = false;
    double manual_min = 0.0;
    double manual_max = 0.0;

    friend bool operator==(const MmStageRowValues&, const MmStageRowValues&) = default;
};

// The stage without an end: until_sec -1.
bool mm_is_final(const MatchmakingStage& stage);
// A stage with a fixed window: either bound above 0. Readers then ignore tolerance_pct.
bool mm_is_manual(const MatchmakingStage& stage);

// What a row shows for a stored stage, clamped to the ranges of its boxes: "ALL" for a
// negative tolerance (the tolerance box then shows 50), "Manual:" for a manual stage, the
// tolerance at least 1.
MmStageRowValues mm_row_values(const MatchmakingStage& stage);
// What a row stores: the until value (-1 for the final row); -1 and no window with "ALL";
// the tolerance and the window with "Manual:"; else the tolerance alone. "ALL" wins while
// both boxes are checked.
MatchmakingStage mm_stage_from_row(const MmStageRowValues& row, bool final_row);

// The list after Add, or nothing when the editor already shows MM_MAX_STAGE_ROWS rows or
// more. Before a final last stage a stage 10 s after the timed stage before it (20 s when
// there is none) at ±30 % goes in; without a final stage {30 s, ±30 %} is appended. The
// until value is not clamped here: the row's box does it when the rows are rebuilt.
std::optional<std::vector<MatchmakingStage>> mm_stages_after_add(std::vector<MatchmakingStage> stages,
                                                                 int row_count);
// The list after Remove: the last timed stage in list order is taken off. Nothing when at
// most one timed stage is left, so the final stage and one timed stage always stay.
std::optional<std::vector<MatchmakingStage>> mm_stages_after_remove(std::vector<MatchmakingStage> stages);

// The stages of a preset ("default", "strict", "relaxed"); nothing for another name.
std::optional<std::vector<MatchmakingStage>> mm_preset_stages(std::string_view name);

// The preview line: the fixed default ladder in the default mode; in the custom mode the
// timed stages by until_sec and then the final stage, with the seconds they accept around
// reference_ms (the 3x3x3 average, 0 for none). Empty for an empty custom list.
QString mm_preview_text(bool custom_mode, const std::vector<MatchmakingStage>& stages, double reference_ms);

// The reference line from the average (ms) of every CubeSizeCode: the NxNxN sizes, then
// Square-1, Skewb and Pyraminx. average_ms answers nothing when a read fails; the line is
// then empty.
QString mm_ref_time_text(const std::function<std::optional<double>(int cube_size)>& average_ms);

}  // namespace korvane
