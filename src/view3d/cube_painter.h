#pragma once

#include "view3d/cube_geometry.h"

#include <QColor>

#include <string_view>
#include <vector>

class QPainter;

namespace korvane {

// A sticker colour text as a QColor: "#RRGGBB" directly, anything else through
// QColor's own parser (an unreadable text gives an invalid colour).
QColor sticker_color(std::string_view text);

// Fills each polygon in its slot's colour of state with a 1-pixel black outline,
// in list order (the list comes farthest first, so nearer stickers cover farther
// ones). Turns antialiasing on; draws no background.
void paint_draw_list(QPainter& painter, const std::vector<DrawPolygon>& polygons,
                     const StickerState& state);

}  // namespace korvane
