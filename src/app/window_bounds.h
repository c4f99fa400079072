#pragma once

#include <QRect>
#include <QSize>

namespace korvane {

// Largest window edge taken from the settings file when no screen tells the real limit.
inline constexpr int MAX_WINDOW_EDGE = 8192;

// The size the main window opens at: the stored size, no smaller than `minimum` and no
// larger than the screen's `available` area (the minimum wins on a smaller screen). An
// invalid `available` (no screen) bounds each edge by MAX_WINDOW_EDGE instead. A size taken
// from the file unbounded could ask for a backing store of gigabytes.
QSize bounded_window_size(QSize stored, QSize minimum, QRect available);

}  // namespace korvane
