#pragma once

#include "view3d/puzzle_geometry.h"

#include <vector>

class QPainter;

namespace korvane {

// Fills each polygon in its colour, in list order (farthest first, so nearer faces
// cover farther ones): stickers with a black outline of width 1.0 and round caps
// and joins, dark faces without an outline. Turns antialiasing on; draws no
// background.
void paint_puzzle_draw_list(QPainter& painter, const std::vector<PuzzleDrawFace>& faces);

}  // namespace korvane
