// The moves cell: each run painted in its colour at its place from the left
// edge, the highlight under a selected cell, and default painting for cells
// whose runs are missing or broken.
#include "algdb/alg_color_delegate.h"

#include "algdb/move_colors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvane {
namespace {

constexpr QRgb BACKGROUND = 0xFF000000;  // black, so every colour below stands out
constexpr QRgb HIGHLIGHT = 0xFF102030;
constexpr QRgb PLAIN_TEXT = 0xFF0000FF;
constexpr int CELL_W = 600;
constexpr int CELL_H = 30;

class ColorCell : public testing::Test {
protected:
    // Paints the cell holding value (ALG_COLOR_RUNS_ROLE) and text into a picture.
    QImage paint(const QVariant& runs, const QString& text, bool selected = false) {
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), text, Qt::DisplayRole);
        model.setData(model.index(0, 0), runs, ALG_COLOR_RUNS_ROLE);
        QImage image(CELL_W, CELL_H, QImage::Format_ARGB32);
        image.fill(BACKGROUND);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, CELL_W, CELL_H);
        option.font = QApplication::font();
        option.palette.setColor(QPalette::Highlight, QColor::fromRgb(HIGHLIGHT));
        option.palette.setColor(QPalette::Text, QColor::fromRgb(PLAIN_TEXT));
        option.palette.setColor(QPalette::HighlightedText, QColor::fromRgb(PLAIN_TEXT));
        option.state = QStyle::State_Enabled;
        if (selected) option.state |= QStyle::State_Selected;
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        return image;
    }
    // Columns [from, to) of the picture that hold a pixel of exactly this colour.
    static bool has_color(const QImage& image, QRgb color, int from = 0, int to = CELL_W) {
        for (int x = std::max(0, from); x < std::min(to, image.width()); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) == color) return true;
        return false;
    }
    // The text is drawn at 10 points in the painter's font.
    static int advance(const QString& text) {
        QFont font = QApplication::font();
        font.setPointSize(10);
        return QFontMetrics(font).horizontalAdvance(text);
    }

    AlgColorDelegate delegate;
};

TEST_F(ColorCell, paints_each_run_in_its_colour_one_after_the_other_from_the_left) {
    const MoveColorRuns runs = {{"R ", "#FF0000"}, {"U ", "#00FF00"}, {"F' ", "#FFFF00"}};
    const QImage image = paint(move_color_runs_to_variant(runs), QStringLiteral("plain moves text"));
    int x = 4;
    const QRgb colors[] = {0xFFFF0000, 0xFF00FF00, 0xFFFFFF00};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const int w = advance(QString::fromStdString(runs[i].first));
        SCOPED_TRACE(runs[i].first);
        EXPECT_TRUE(has_color(image, colors[i], x, x + w));
        for (std::size_t j = 0; j < runs.size(); ++j)
            if (j != i) {
                EXPECT_FALSE(has_color(image, colors[j], x, x + w));
            }
        x += w;
    }
    EXPECT_FALSE(has_color(image, 0xFFFF0000, 0, 4));        // the runs start 4 pixels in
    EXPECT_FALSE(has_color(image, PLAIN_TEXT));              // the item's own text is not drawn
    EXPECT_FALSE(has_color(image, HIGHLIGHT));               // no background when not selected
}

TEST_F(ColorCell, a_selected_cell_lies_on_the_highlight) {
    const QImage image = paint(move_color_runs_to_variant({{"R ", "#FF0000"}}), QStringLiteral("R"), true);
    EXPECT_EQ(image.pixel(CELL_W - 2, 1), HIGHLIGHT);
    EXPECT_TRUE(has_color(image, 0xFFFF0000));
}

TEST_F(ColorCell, a_run_text_with_markup_is_painted_as_its_characters) {
    const QString hostile = QStringLiteral("<b>R</b> ");
    const QImage image = paint(move_color_runs_to_variant({{hostile.toStdString(), "#FF0000"}, {"U ", "#00FF00"}}),
                               QStringLiteral("R U"));
    // The second run starts after the whole text "<b>R</b> ", not after a bold "R".
    const int second = 4 + advance(hostile);
    EXPECT_TRUE(has_color(image, 0xFF00FF00, second, second + advance(QStringLiteral("U "))));
    EXPECT_FALSE(has_color(image, 0xFF00FF00, 0, second));
}

TEST_F(ColorCell, missing_or_broken_runs_paint_the_plain_moves_text) {
    struct Case {
        const char* name;
        QVariant runs;
    };
    const Case cases[] = {
        {"no value", QVariant()},
        {"an empty list", move_color_runs_to_variant({})},
        {"not a list", QVariant(QStringLiteral("#FF0000"))},
        {"a colour that is no #RRGGBB", move_color_runs_to_variant({{"R ", "#FF0000"}, {"U ", "green"}})},
        {"a run of one text", QVariant(QVariantList{QStringList{QStringLiteral("R ")}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = paint(c.runs, QStringLiteral("R U R' U'"));
        EXPECT_TRUE(has_color(image, PLAIN_TEXT));
        EXPECT_FALSE(has_color(image, 0xFFFF0000));
    }
}

}  // namespace
}  // namespace korvane
