#include "widgets/themes.h"

#include <QColor>

namespace korvane {

ThemeKind theme_kind(const std::string& name) {
    if (name == "light") return ThemeKind::LIGHT;
    if (name == "ocean_blue" || name == "forest_green" || name == "midnight_purple") return ThemeKind::COLORED;
    return ThemeKind::DARK;
}

const std::map<std::string, QString>& theme_colors(const std::string& name) {
    using Table = std::map<std::string, QString>;
    auto table = [](std::initializer_list<const char*> v) {
        static const char* keys[] = {"window",   "base",     "text",      "button",     "highlight",
                                     "dim_text", "border",   "panel_bg",  "tab_bg",     "tab_fg",
                                     "tab_sel_bg", "tab_sel_fg", "tab_hover", "table_bg", "table_grid",
                                     "header_bg", "scramble_color", "timer_color", "stats_bg", "list_hover"};
        Table t;
        std::size_t i = 0;
        for (const char* value : v) t[keys[i++]] = QString::fromLatin1(value);
        return t;
    };
    static const Table ocean = table({"#263850", "#223248", "#e0ecf8", "#3a5575", "#6ab0e8", "#90b0d0", "#4a6888",
                                      "#223248", "#3a5575", "#c0d8f0", "#223248", "#e0ecf8", "#4a6888", "#223248",
                                      "#4a6888", "#3a5575", "#c8ddf5", "#e0ecf8", "#263850", "#3d5e80"});
    static const Table forest = table({"#283828", "#243424", "#e0f0e2", "#3a5a3c", "#68c070", "#90b894", "#4a6a4c",
                                       "#243424", "#3a5a3c", "#c0dcc4", "#243424", "#e0f0e2", "#4a6a4c", "#243424",
                                       "#4a6a4c", "#3a5a3c", "#c8e8cc", "#e0f0e2", "#283828", "#3e6840"});
    static const Table midnight = table({"#302840", "#2a2438", "#ece0f8", "#4e3d68", "#a880d8", "#b098c8", "#5e4a7a",
                                         "#2a2438", "#4e3d68", "#d4c0e8", "#2a2438", "#ece0f8", "#5e4a7a", "#2a2438",
                                         "#5e4a7a", "#4e3d68", "#dcc8f0", "#ece0f8", "#302840", "#5a4278"});
    static const Table none;
    if (name == "ocean_blue") return ocean;
    if (name == "forest_green") return forest;
    if (name == "midnight_purple") return midnight;
    return none;
}

Theme Theme::named(const std::string& name) { return Theme{theme_kind(name), theme_colors(name)}; }

QPalette theme_palette(const std::string& name) {
    QPalette p;
    const ThemeKind kind = theme_kind(name);
    if (kind == ThemeKind::LIGHT) {
        p.setColor(QPalette::Window, QColor(245, 245, 245));
        p.setColor(QPalette::WindowText, Qt::black);
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::AlternateBase, QColor(240, 240, 240));
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::Button, QColor(220, 220, 220));
        p.setColor(QPalette::ButtonText, Qt::black);
    } else if (kind == ThemeKind::COLORED) {
        const auto& c = theme_colors(name);
        p.setColor(QPalette::Window, QColor(c.at("window")));
        p.setColor(QPalette::WindowText, QColor(c.at("text")));
        p.setColor(QPalette::Base, QColor(c.at("base")));
        p.setColor(QPalette::AlternateBase, QColor(c.at("window")));
        p.setColor(QPalette::Text, QColor(c.at("text")));
        p.setColor(QPalette::Button, QColor(c.at("button")));
        p.setColor(QPalette::ButtonText, QColor(c.at("text")));
        p.setColor(QPalette::Highlight, QColor(c.at("highlight")));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::PlaceholderText, QColor(c.at("dim_text")));
        return p;
    } else {
        p.setColor(QPalette::Window, QColor(30, 30, 30));
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, QColor(15, 15, 15));
        p.setColor(QPalette::AlternateBase, QColor(30, 30, 30));
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, QColor(50, 50, 50));
        p.setColor(QPalette::ButtonText, Qt::white);
    }
    p.setColor(QPalette::Highlight, QColor(0, 120, 215));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Qt derives the hint text of empty fields from the default palette, which is unreadable
    // on the dark base.
    p.setColor(QPalette::PlaceholderText, kind == ThemeKind::LIGHT ? QColor(128, 128, 128) : QColor(140, 140, 140));
    return p;
}

QString table_style(ThemeKind kind, const std::map<std::string, QString>& c) {
    QString bg, fg, grid, header_bg;
    QString selected = QStringLiteral("#0078d7");
    switch (kind) {
    case ThemeKind::LIGHT:
        bg = QStringLiteral("white"), fg = QStringLiteral("black"), grid = QStringLiteral("#ccc"),
        header_bg = QStringLiteral("#f0f0f0");
        break;
    case ThemeKind::COLORED:
        bg = c.at("table_bg"), fg = c.at("text"), grid = c.at("table_grid"), header_bg = c.at("header_bg");
        selected = c.at("highlight");
        break;
    case ThemeKind::DARK:
        bg = QStringLiteral("#1e1e1e"), fg = QStringLiteral("white"), grid = QStringLiteral("#444"),
        header_bg = QStringLiteral("#333");
        break;
    }
    return QStringLiteral("QTableView { background-color: %1; color: %2; gridline-color: %3; }"
                          " QTableView::item:selected { background-color: %4; color: white; }"
                          " QHeaderView::section { background-color: %5; color: %2; border: 1px solid %3; }")
        .arg(bg, fg, grid, selected, header_bg);
}

QString list_style(ThemeKind kind, const std::map<std::string, QString>& c) {
    switch (kind) {
    case ThemeKind::LIGHT:
        return QStringLiteral("QListWidget { font-size: 11px; background-color: #ffffff; color: #333; }"
                              " QListWidget::item { padding: 2px 4px; }"
                              " QListWidget::item:hover { background-color: #e0e0f0; }");
    case ThemeKind::COLORED:
        return QStringLiteral("QListWidget { font-size: 11px; background-color: %1; color: %2; }"
                              " QListWidget::item { padding: 2px 4px; }"
                              " QListWidget::item:hover { background-color: %3; }")
            .arg(c.at("panel_bg"), c.at("text"), c.at("list_hover"));
    case ThemeKind::DARK:
        break;
    }
    return QStringLiteral("QListWidget { font-size: 11px; } QListWidget::item { padding: 2px 4px; }"
                          " QListWidget::item:hover { background-color: #444466; }");
}

namespace {

QString tabs_style(const std::map<std::string, QString>& c, const char* padding, int right_margin,
                   bool selected_bottom_border) {
    const QString selected_bottom =
        selected_bottom_border ? QStringLiteral(" border-bottom: 1px solid %1;").arg(c.at("tab_sel_bg")) : QString();
    return QStringLiteral("QTabWidget::pane { border: 1px solid %1; background-color: %2; }"
                          " QTabBar::tab { background-color: %3; color: %4; padding: %8; border: 1px solid %1;"
                          " border-bottom: none; margin-right: %9px; }"
                          " QTabBar::tab:selected { background-color: %5; color: %6;%10 }"
                          " QTabBar::tab:hover { background-color: %7; }")
        .arg(c.at("border"), c.at("panel_bg"), c.at("tab_bg"), c.at("tab_fg"), c.at("tab_sel_bg"),
             c.at("tab_sel_fg"), c.at("tab_hover"), QString::fromLatin1(padding))
        .arg(right_margin)
        .arg(selected_bottom);
}

}  // namespace

QString main_tabs_style(const std::map<std::string, QString>& c) { return tabs_style(c, "6px 12px", 2, true); }

QString sub_tabs_style(const std::map<std::string, QString>& c) { return tabs_style(c, "4px 10px", 1, false); }

}  // namespace korvane
