// Texts and input rules of the Stats tab's log edits, apart from the widgets.
#pragma once

#include "core/solve_data.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace korvane {

// Above this many rows the delete question warns that it takes a while.
inline constexpr std::int64_t LONG_DELETE_ROWS = 1000;
// The longest time Edit Time takes: one day.
inline constexpr std::int64_t MAX_EDIT_TIME_MS = 86'400'000;

// 1500 -> "1,500".
QString count_with_commas(std::int64_t count);

// "Delete {count} logs?", with the long-delete note and thousands separators above LONG_DELETE_ROWS.
QString delete_question_text(std::int64_t count);

// What Edit Time offers: the raw time in seconds with three decimals, without
// the +2 (the entry replaces the raw time, so OK on a +2 solve changes nothing).
QString edit_time_initial_text(const SolveData& solve);

// An Edit Time entry as a raw time in ms, rounded to the nearest ms; nothing
// for a text that is not a finite number of seconds above 0 and at most one day.
std::optional<std::int64_t> edit_time_entry_ms(const QString& text);

}  // namespace korvane
