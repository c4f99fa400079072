#pragma once

#include "core/codes.h"

#include <QString>
#include <QStringList>
#include <Qt>

namespace korvane {

// The columns of every table of timer solves (the session tabs and the Stats
// tab's log), in display order. The integers index solve_column_headers().
enum class SolveColumn { NUMBER = 0, DATE = 1, TIME = 2, STATUS = 3, CUBE = 4, SCRAMBLE = 5, SESSION = 6 };
inline constexpr int SOLVE_COLUMN_COUNT = 7;

// "#", "Date", "Time", "Status", "Cube", "Scramble", "Session".
const QStringList& solve_column_headers();
// "Square-1", "Skewb", "Pyraminx" for -1, -2, -3, else "NxN".
QString cube_size_text(CubeSizeCode code);
// Local time of a stored timestamp as "yyyy-MM-dd HH:mm:ss".
QString solve_date_text(double timestamp);
// Date, Scramble and Session read left and centred vertically; the rest centred.
Qt::Alignment solve_column_alignment(SolveColumn column);

}  // namespace korvane
