// A puzzle page of the Settings tab (Cube, Square-1, Skewb or Pyraminx): face colours,
// default view angles, key-map reset, turn speed and piece gap; the Cube page adds its
// two live previews, Square-1 its rotation offset, Skewb its notation, and the special
// puzzles a notation help.
#pragma once

#include "tools/settings_page.h"

#include <map>
#include <string>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace korvane {

class Cube3DCanvas;

class PuzzleSettingsPage : public SettingsPage {
    Q_OBJECT
public:
    // puzzle_type: "cube", "square1", "skewb" or "pyraminx".
    explicit PuzzleSettingsPage(const std::string& puzzle_type, QWidget* parent = nullptr);

    // The Settings tab's refresh, in its two steps around the theme: the Cube page's
    // colour buttons and the Cube, Square-1 and Skewb turn speeds; then the Cube page's
    // colour preview, angles and orientation preview and the Square-1 and Skewb angles.
    void refresh_colors_and_speed();
    void refresh_previews_and_angles();

private:
    QWidget* _color_group();
    QWidget* _preview_group();
    QWidget* _view_angle_group();
    QWidget* _keymap_group();
    QWidget* _move_speed_group();
    QWidget* _gap_group();
    QWidget* _sq1_rotation_group();
    QWidget* _skewb_notation_group();
    QWidget* _notation_help_group();

    void _pick_color(const std::string& face);
    void _reset_colors();
    void _on_speed_changed(double seconds);
    void _on_gap_changed(double gap);
    void _on_angle_changed(bool x_axis, double degrees);
    void _reset_orientation();
    void _on_sq1_rotation_changed(const QString& text);
    void _on_skewb_notation_changed(int id, bool checked);
    void _reset_keymap();
    // Repaints the colour buttons from the store.
    void _repaint_color_buttons();
    // Remakes the colour preview's stickers (current cube gap) and colours, then repaints.
    void _refresh_preview();
    bool _is_cube() const { return _type == "cube"; }

    const std::string _type;
    std::map<std::string, QPushButton*> _color_buttons;
    QDoubleSpinBox* _spin_move_speed = nullptr;
    QDoubleSpinBox* _spin_rot_x = nullptr;
    QDoubleSpinBox* _spin_rot_y = nullptr;
    QRadioButton* _radio_skewb_sarah = nullptr;
    // The Cube page's two live views: the colours and gap, and the default angles.
    Cube3DCanvas* _preview_canvas = nullptr;
    Cube3DCanvas* _orientation_preview = nullptr;
};

}  // namespace korvane
