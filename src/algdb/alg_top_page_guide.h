// The algorithm tab's top page: a notation guide for every puzzle of the
// database and a short guide to its methods, as one rich-text page. Qt's rich
// text shows no inline SVG, so the small diagrams are painted here and carried
// in the page as PNG data.
#pragma once

#include <QImage>
#include <QString>

namespace korvane {

enum class GuideDiagram { CUBE, PYRAMINX, SQUARE1, SKEWB };

// One diagram, painted at its own size (cube 220 x 170, Pyraminx 200 x 140,
// Square-1 180 x 100, Skewb 200 x 120) on a transparent ground.
QImage guide_diagram(GuideDiagram kind, bool dark);

// The whole guide in the colours of the dark or the light theme.
QString build_top_page_html(bool dark);
// The colour the guide is shown on in the dark or the light theme: its text and row
// colours are chosen against it, not against the window's.
QString top_page_background(bool dark);

}  // namespace korvane
