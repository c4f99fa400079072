#include "view3d/cube_painter.h"

#include <QPainter>
#include <QPen>
#include <QPoint>

#include <array>

namespace korvane {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

QColor sticker_color(std::string_view text) {
    // The stored form is always #RRGGBB; reading it by hand keeps the repaint of
    // a 7x7x7 (294 colours) clear of QColor's general parser.
    if (text.size() == 7 && text[0] == '#') {
        int rgb[3];
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            const int hi = hex_value(text[1 + 2 * i]);
            const int lo = hex_value(text[2 + 2 * i]);
            ok = hi >= 0 && lo >= 0;
            rgb[i] = hi * 16 + lo;
        }
        if (ok) return QColor(rgb[0], rgb[1], rgb[2]);
    }
    return QColor::fromString(QAnyStringView(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
}

void paint_draw_list(QPainter& painter, const std::vector<DrawPolygon>& polygons,
                     const StickerState& state) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Cosmetic: with no painter transform it draws the same 1-pixel line, through the
    // raster engine's fast stroker instead of a stroked path (about half the repaint).
    QPen outline(Qt::black, 1);
    outline.setCosmetic(true);
    painter.setPen(outline);
    std::array<QPoint, 4> pts;
    for (const DrawPolygon& poly : polygons) {
        if (poly.slot < 0 || static_cast<std::size_t>(poly.slot) >= state.size()) continue;
        for (std::size_t k = 0; k < 4; ++k) pts[k] = QPoint(poly.points[k][0], poly.points[k][1]);
        painter.setBrush(sticker_color(state[static_cast<std::size_t>(poly.slot)]));
        painter.drawPolygon(pts.data(), static_cast<int>(pts.size()));
    }
}

}  // namespace korvane
