#pragma once

// The texts and numbers of the battle replay viewer, apart from its widgets:
// the list's cells, the players' names, the timeline's steps and the slider.
// Pure logic (Qt Core).

#include "core/codes.h"
#include "online/battle_replay_data.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvane {

// The speed list's factors, in the order of its entries "0.25x" .. "4.0x".
inline constexpr std::array<double, 6> REPLAY_SPEEDS = {0.25, 0.5, 1.0, 1.5, 2.0, 4.0};
inline constexpr int REPLAY_SPEED_DEFAULT_INDEX = 2;
inline constexpr int REPLAY_SLIDER_MAX = 1000;
inline constexpr int REPLAY_TICK_MS = 16;

// The factor of a speed list index; an index outside the list gives 1.0.
double replay_speed_of_index(int index);
// The fixed clock step of one tick: int(16 x speed) ms (4 ms at 0.25x, 64 ms at 4.0x).
std::int64_t replay_tick_step_ms(double speed);

// The player's name: `name`, else `id`, else "?".
QString replay_player_name(const BattleReplayPlayer& player);
// The largest event time, 0 without events.
std::int64_t replay_max_time_ms(const std::vector<BattleReplayEvent>& events);

// The list's cells: the date in local time ("yyyy-MM-dd HH:mm"), the puzzle
// ("Square-1", "Skewb", "Pyraminx", else "NxN") and the results joined by ", "
// ("{player}: DNF" or "{player}: {s}s"; "?" for a missing player). The results
// come from the server, so a malformed entry is read as far as it goes.
QString replay_date_text(double battle_date);
QString replay_puzzle_text(CubeSizeCode cube_size);
QString replay_results_text(const nlohmann::ordered_json& results);
// The information line of a loaded battle: "{room} | {puzzle} | Scramble: {scramble}".
// A Skewb scramble (written in WCA notation) is shown in skewb_notation, the viewer's.
QString replay_info_text(const BattleReplayData& record, std::string_view skewb_notation = "wca");

// Seconds with three decimals ("12.345"), by integer arithmetic.
QString replay_seconds_text(std::int64_t ms);
// "{clock} / {maximum}".
QString replay_clock_text(std::int64_t clock_ms, std::int64_t max_ms);
// The slider position of a clock: int(clock / max x 1000), 0 without a maximum.
int replay_slider_value(std::int64_t clock_ms, std::int64_t max_ms);
// The clock a slider position stands for: int(value / 1000 x max).
std::int64_t replay_seek_target(int slider_value, std::int64_t max_ms);

}  // namespace korvane
