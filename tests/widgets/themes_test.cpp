#include "widgets/themes.h"

#include <QColor>

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(Themes, names_map_to_kinds_and_palettes) {
    struct Case {
        const char* name;
        ThemeKind kind;
        QColor window;
        QColor text;
    };
    const Case cases[] = {
        {"dark", ThemeKind::DARK, QColor(30, 30, 30), Qt::white},
        {"light", ThemeKind::LIGHT, QColor(245, 245, 245), Qt::black},
        {"ocean_blue", ThemeKind::COLORED, QColor(QStringLiteral("#263850")), QColor(QStringLiteral("#e0ecf8"))},
        {"forest_green", ThemeKind::COLORED, QColor(QStringLiteral("#283828")), QColor(QStringLiteral("#e0f0e2"))},
        {"midnight_purple", ThemeKind::COLORED, QColor(QStringLiteral("#302840")), QColor(QStringLiteral("#ece0f8"))},
        {"sepia", ThemeKind::DARK, QColor(30, 30, 30), Qt::white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(theme_kind(c.name), c.kind);
        const QPalette p = theme_palette(c.name);
        EXPECT_EQ(p.color(QPalette::Window), c.window);
        EXPECT_EQ(p.color(QPalette::Text), c.text);
        EXPECT_EQ(p.color(QPalette::HighlightedText), QColor(Qt::white));
        // Hint text of empty fields stays readable on the base colour.
        EXPECT_GT(std::abs(p.color(QPalette::PlaceholderText).lightness() - p.color(QPalette::Base).lightness()), 60);
    }
    EXPECT_TRUE(theme_colors("dark").empty());
    EXPECT_EQ(theme_colors("forest_green").at("list_hover"), QStringLiteral("#3e6840"));
}

TEST(Themes, tab_styles_of_coloured_themes) {
    const auto& c = theme_colors("ocean_blue");
    const QString main = main_tabs_style(c);
    const QString sub = sub_tabs_style(c);
    EXPECT_TRUE(main.contains(QStringLiteral("padding: 6px 12px;")));
    EXPECT_TRUE(main.contains(QStringLiteral("margin-right: 2px;")));
    EXPECT_TRUE(main.contains(QStringLiteral("QTabBar::tab:selected { background-color: #223248; color: #e0ecf8;"
                                             " border-bottom: 1px solid #223248; }")));
    EXPECT_TRUE(sub.contains(QStringLiteral("padding: 4px 10px;")));
    EXPECT_TRUE(sub.contains(QStringLiteral("margin-right: 1px;")));
    EXPECT_TRUE(sub.contains(QStringLiteral("QTabBar::tab:selected { background-color: #223248; color: #e0ecf8; }")));
    EXPECT_FALSE(main.contains(QLatin1Char('%')));
}

TEST(Themes, table_and_list_styles_keep_cell_colours) {
    for (ThemeKind kind : {ThemeKind::DARK, ThemeKind::LIGHT}) {
        const QString table = table_style(kind);
        EXPECT_TRUE(table.contains(QStringLiteral("QTableView::item:selected { background-color: #0078d7; color: white; }")));
        EXPECT_FALSE(table.contains(QStringLiteral("QTableView::item {")));
    }
    EXPECT_TRUE(table_style(ThemeKind::COLORED, theme_colors("midnight_purple")).contains(QStringLiteral("#a880d8")));
    EXPECT_TRUE(list_style(ThemeKind::LIGHT).contains(QStringLiteral("#e0e0f0")));
    EXPECT_TRUE(list_style(ThemeKind::DARK).contains(QStringLiteral("#444466")));
}

TEST(Themes, a_named_theme_carries_its_kind_and_colour_table) {
    const Theme purple = Theme::named("midnight_purple");
    EXPECT_EQ(purple.kind, ThemeKind::COLORED);
    EXPECT_EQ(purple.color("scramble_color"), QStringLiteral("#dcc8f0"));
    EXPECT_EQ(purple.colors, theme_colors("midnight_purple"));
    for (const char* name : {"dark", "light", "sepia"}) {
        SCOPED_TRACE(name);
        const Theme theme = Theme::named(name);
        EXPECT_EQ(theme.kind, theme_kind(name));
        EXPECT_TRUE(theme.colors.empty());
        EXPECT_THROW(theme.color("text"), std::out_of_range);
    }
}

}  // namespace
}  // namespace korvane
