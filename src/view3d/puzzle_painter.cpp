#include "view3d/puzzle_painter.h"

#include "view3d/cube_painter.h"

#include <QPainter>
#include <QPen>
#include <QPointF>

namespace korvane {

void paint_puzzle_draw_list(QPainter& painter, const std::vector<PuzzleDrawFace>& faces) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPen outline(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    std::vector<QPointF> points;
    for (const PuzzleDrawFace& face : faces) {
        points.clear();
        for (const auto& p : face.points) points.emplace_back(p[0], p[1]);
        painter.setPen(face.dark ? QPen(Qt::NoPen) : outline);
        painter.setBrush(sticker_color(face.color));
        painter.drawPolygon(points.data(), static_cast<int>(points.size()));
    }
}

}  // namespace korvane
