#pragma once

#include <QPalette>
#include <QString>

#include <map>
#include <string>

namespace korvane {

enum class ThemeKind { DARK, LIGHT, COLORED };

// The kind of a stored theme name; names the program does not know are dark.
ThemeKind theme_kind(const std::string& theme_name);

// The colour table of a coloured theme ("ocean_blue", "forest_green", "midnight_purple");
// empty for any other name.
const std::map<std::string, QString>& theme_colors(const std::string& theme_name);

// The application palette of a theme.
QPalette theme_palette(const std::string& theme_name);

// A theme as the tabs apply it: its kind and, for a coloured theme, its colour table.
struct Theme {
    ThemeKind kind = ThemeKind::DARK;
    std::map<std::string, QString> colors;

    // The theme stored under theme_name; names the program does not know are dark.
    static Theme named(const std::string& theme_name);
    // A colour of the coloured table; throws std::out_of_range for another theme.
    const QString& color(const std::string& key) const { return colors.at(key); }
};

// Style sheets of the themed widgets.
QString table_style(ThemeKind kind, const std::map<std::string, QString>& colors = {});
QString list_style(ThemeKind kind, const std::map<std::string, QString>& colors = {});
QString main_tabs_style(const std::map<std::string, QString>& colors);
QString sub_tabs_style(const std::map<std::string, QString>& colors);

}  // namespace korvane
