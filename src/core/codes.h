#pragma once

namespace korvane {

// The integer cube-size code of every table, record, packet and file:
// 2..7 NxNxN, -1 Square-1, -2 Skewb, -3 Pyraminx; 0 means all sizes in filters.
using CubeSizeCode = int;

enum class TimerState { IDLE = 1, HOLDING = 2, INSPECTION = 3, READY = 4, RUNNING = 5, FINISHED = 6 };
enum class TimerMode { NO_INSPECTION = 0, WCA_INSPECTION = 1, STACKMAT = 2, MANUAL_INPUT = 3 };
enum class Penalty { NONE = 0, PLUS_2 = 1, DNF = 2 };
enum class TimeAttackState { IDLE = 1, SCRAMBLED = 2, RUNNING = 3 };

// Penalty codes of graphic-mode and online solves.
enum class GraphicPenalty { OK = 0, PLUS_2 = 2, DNF = -1 };

// "OK", "+2" or "DNF".
const char* penalty_text(Penalty penalty);
// The Penalty of a stored integer; unknown codes read as NONE.
Penalty penalty_from_int(long long code);

}  // namespace korvane
