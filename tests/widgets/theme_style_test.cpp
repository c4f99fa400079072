#include "widgets/theme_style.h"

#include "widgets/themes.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

TEST(ThemeStyle, colour_emoji_are_told_from_text_the_palette_draws) {
    struct Case {
        const char* text;
        bool emoji;
    };
    const Case cases[] = {
        {"🔄", true},                   // beyond the basic plane, a surrogate pair
        {"🎲 ランダムマッチ", true},     // leading emoji, then text
        {"⏹ 停止", true},               // media symbols
        {"✏ 編集", true},               // dingbats
        {"⬆ Up", true},                // arrows of the emoji font
        {"+ Add Algorithm", false},
        {"手順を追加", false},
        {"|< Start", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ThemeStyle::has_colour_emoji(QString::fromUtf8(c.text)), c.emoji);
    }
}

double luminance(const QColor& c) {
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// An unticked box drawn on each theme's window colour has an outline of at least 3:1 all
// round: Fusion's own is a shade darker than the window.
TEST(ThemeStyle, an_unticked_box_and_ring_stand_out_on_every_theme) {
    ThemeStyle style;
    for (const char* theme : {"dark", "light", "ocean_blue", "forest_green", "midnight_purple"}) {
        for (const auto element : {QStyle::PE_IndicatorCheckBox, QStyle::PE_IndicatorRadioButton}) {
            SCOPED_TRACE(testing::Message() << theme << (element == QStyle::PE_IndicatorCheckBox ? " box" : " ring"));
            const QPalette palette = theme_palette(theme);
            const QColor window = palette.color(QPalette::Window);
            QPixmap pixmap(16, 16);
            pixmap.fill(window);
            QStyleOptionButton option;
            option.rect = QRect(1, 1, 14, 14);
            option.palette = palette;
            option.state = QStyle::State_Enabled | QStyle::State_Off;
            {
                QPainter painter(&pixmap);
                style.drawPrimitive(element, &option, &painter);
            }
            const QImage image = pixmap.toImage();
            // The middle row crosses the outline twice, the middle column too.
            int strong = 0;
            for (int i = 0; i < 16; ++i)
                for (const QColor& c : {image.pixelColor(i, 8), image.pixelColor(8, i)}) {
                    const double a = luminance(c), b = luminance(window);
                    if ((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) >= 3.0) ++strong;
                }
            EXPECT_GE(strong, 4);
        }
    }
}

}  // namespace
}  // namespace korvane
