/*
 * Turns the fields of a timer solve into table text: the headers, the puzzle name, the date and
 * the cell alignment. The functions are independent and keep no state beyond the header list,
 * which is built on first call and returned by reference.
 */
#include "core/solve_columns.h"

#include <QDateTime>

#include <cmath>

namespace korvane {

// The order must match the values of SolveColumn, since those index this list.
const QStringList& solve_column_headers() {
    static const QStringList headers{"#", "Date", "Time", "Status", "Cube", "Scramble", "Session"};
    return headers;
}

QString cube_size_text(CubeSizeCode code) {
    switch (code) {
    case -1: return QStringLiteral("Square-1");
    case -2: return QStringLiteral("Skewb");
    case -3: return QStringLiteral("Pyraminx");
    // QString::arg replaces both %1 marks at once, so 3 gives "3x3". Codes other than the three
    // named ones get this form unchecked.
    default: return QStringLiteral("%1x%1").arg(code);
    }
}

QString solve_date_text(double timestamp) {
    // Floor, not a plain cast, keeps times before the epoch in the right second: -0.5 becomes -1,
    // where a cast would give 0.
    const auto seconds = static_cast<qint64>(std::floor(timestamp));
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Qt::Alignment solve_column_alignment(SolveColumn column) {
    if (column == SolveColumn::DATE || column == SolveColumn::SCRAMBLE || column == SolveColumn::SESSION)
        return Qt::AlignLeft | Qt::AlignVCenter;
    return Qt::AlignCenter;
}

}  // namespace korvane
