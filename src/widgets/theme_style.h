#pragma once

#include <QColor>
#include <QProxyStyle>

namespace korvane {

// The application style: Fusion, except that the box of a check box and the ring of a
// radio button get an outline halfway between the text and the window colour. Fusion
// outlines them a shade darker than the window and fills them with the base colour,
// which on the dark backgrounds leaves an unticked box all but invisible. And the label of
// a disabled button whose text holds a colour emoji is drawn translucent: the emoji font
// brings its own colours, which the disabled palette cannot dim.
class ThemeStyle : public QProxyStyle {
    Q_OBJECT
public:
    ThemeStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // Whether text holds a character that the emoji font draws in colours of its own.
    static bool has_colour_emoji(const QString& text);
    // The outline of an indicator drawn on a palette with these window and text colours.
    static QColor indicator_outline(const QColor& window, const QColor& window_text);
};

// Makes a ThemeStyle the application style unless it is already; the application
// must exist.
void install_theme_style();

}  // namespace korvane
