#pragma once

// The rules of the stage-time editor, without widgets: the work data built
// from a stored log's splits and moves, the values typed into the splits
// table, the information line and table texts, the split and move times a
// save produces, and the quick lap edit of one split outside the editor.

#include "storage/move_codec.h"
#include "storage/replay_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

inline constexpr std::string_view STAGE_F2L_ALL = "F2L All";
inline constexpr std::string_view STAGE_F2L_4 = "F2L #4";
inline constexpr std::string_view STAGE_ALL_ROW = "ALL";

struct StageEditEntry {
    std::string stage;
    std::int64_t duration = 0;  // the stage's own lap, from the end of the one before
    bool locked = false;
    bool is_relative = false;  // typed as "+lap" rather than as a cumulative time
    std::int64_t original_time = 0;
    int move_count = 0;  // moves that are not rotations
    std::vector<std::size_t> move_indices;
    friend bool operator==(const StageEditEntry&, const StageEditEntry&) = default;
};

// A number as the editor reads it: the whole text (blanks around it allowed)
// must be one finite decimal number.
std::optional<double> parse_editor_number(std::string_view text);

// Seconds to milliseconds, rounded to the nearest millisecond (4.109 s gives
// 4109 ms, where a truncation would give 4108).
std::int64_t editor_seconds_to_ms(double seconds);

// The splits in time order; equal times keep their stored order.
std::vector<StageSplit> splits_in_time_order(const std::vector<StageSplit>& splits);

struct StageEditInfoLine {
    std::string text;
    std::string style;
};

struct StageEditRowTexts {
    std::string stage;
    std::string time_text;
    std::string tps_text;
};

struct StageEditTableTexts {
    std::vector<StageEditRowTexts> rows;  // one per entry, in entry order
    std::optional<std::string> f2l_all_time_text;
    std::string all_time_text;
    std::string all_tps_text;
};

// What a save asks to write, or why it refuses.
struct StageEditSaveResult {
    bool ok = false;
    std::string error;             // set when !ok
    bool changed = false;          // false: nothing was edited, nothing to write
    std::vector<StageSplit> splits;
    std::vector<ReplayMove> moves;
    std::int64_t final_time = 0;   // the total to store with them
};

class StageTimeEditorModel {
public:
    // `stored_total` is the log's total as loaded (the controller's final display time).
    StageTimeEditorModel(std::vector<StageSplit> splits, std::vector<ReplayMove> moves, std::int64_t stored_total);

    const std::vector<StageEditEntry>& entries() const { return _entries; }
    bool has_work_data() const { return !_entries.empty(); }
    std::optional<std::int64_t> total_override() const { return _total_override; }
    std::int64_t target() const { return _total_override.value_or(_stored_total); }
    // True once a typed value or a lock change touched the work data.
    bool edited() const { return _edited; }

    // The first entry with that stage name.
    std::optional<std::size_t> entry_index(std::string_view stage) const;

    // Each returns false, changing nothing, when the text is not taken.
    bool apply_time_text(std::size_t index, std::string_view text);
    bool apply_tps_text(std::size_t index, std::string_view text);
    bool apply_total_text(std::string_view text);
    void set_locked(std::size_t index, bool locked);
    // The Move Edit switch: every entry becomes locked.
    void lock_all();

    StageEditInfoLine info_line() const;
    StageEditTableTexts table_texts() const;

    // The splits and moves to write. `move_edit` leaves the move times as
    // they are in `moves` (edited one by one), else they are spread evenly
    // inside their stages.
    StageEditSaveResult save(const std::vector<ReplayMove>& moves, bool move_edit) const;

private:
    struct Sums {
        std::int64_t absolute = 0;  // locked, not relative
        std::int64_t relative = 0;  // locked, relative
        int unlocked = 0;
        int relative_count = 0;
    };
    Sums _sums() const;
    void _assign_moves();
    std::int64_t _duration_before(std::size_t index) const;

    std::vector<StageSplit> _splits;
    std::vector<ReplayMove> _moves;
    std::int64_t _stored_total = 0;
    std::vector<StageEditEntry> _entries;
    std::optional<std::int64_t> _total_override;
    bool _edited = false;
};

// The last move with a time of 0 or more ends the solve: it takes `final_time`.
void set_last_solve_move_time(std::vector<ReplayMove>& moves, std::int64_t final_time);

// A new total without stages: every solve move scaled by new/old (truncated),
// the last one set to the new total exactly. Nothing unless both are above 0.
void scale_moves_to_total(std::vector<ReplayMove>& moves, std::int64_t old_total, std::int64_t new_total);

// The quick lap edit of one split, by its row in the time-ordered table.
struct QuickLapBounds {
    std::int64_t min_ms = 0;
    std::int64_t max_ms = 0;
};
// The dialog's range: from the split before it to the split after it in time
// order (0 and 9999.99 s at the ends), so the edit never reorders the stages.
// "F2L All" is no neighbour and is not edited itself (nothing): it follows "F2L #4".
std::optional<QuickLapBounds> quick_lap_bounds(const std::vector<StageSplit>& splits, std::size_t row);

struct QuickLapResult {
    std::vector<StageSplit> splits;
    std::vector<ReplayMove> moves;
    std::int64_t final_time = 0;
};
// `row` indexes the time-ordered splits; `unlocked_rows` says, per row, whether
// its Lock box is cleared. Returns nothing when the row is out of range.
std::optional<QuickLapResult> apply_quick_lap_edit(const std::vector<StageSplit>& splits,
                                                   const std::vector<ReplayMove>& moves, std::size_t row,
                                                   std::int64_t new_ms, std::int64_t stored_total,
                                                   const std::vector<bool>& unlocked_rows);

}  // namespace korvane
