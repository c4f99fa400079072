#pragma once

#include "core/ordered_map.h"
#include "view3d/keyboard_layout.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <set>
#include <string>

namespace korvane {

// The on-screen keyboard: 43 keys, each showing the move it is mapped to for the
// current puzzle and the move of Shift with it, the pressed keys lit. It is also the
// lookup through which key presses become moves or KeyAction words. A double-click on a
// key opens the editor of the user's key maps, Shift keys and SPACE/ENTER actions,
// which writes straight into the settings; a single click does nothing.
//
// The maps are read from the settings on every lookup and repaint, so an edit takes
// effect at once everywhere. It never takes the keyboard focus.
class VirtualKeyboardWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int MINIMUM_HEIGHT = 150;

    explicit VirtualKeyboardWidget(QWidget* parent = nullptr);

    // The puzzle whose maps are shown; size is taken for "cube" only. A type other than
    // "cube", "square1", "skewb" and "pyraminx", or a cube size outside 2..7, changes
    // nothing (the key maps hold nothing else).
    void set_puzzle_type(const std::string& puzzle_type, std::optional<int> size = std::nullopt);
    void set_cube_size(int size);
    const std::string& current_puzzle_type() const { return _puzzle_type; }
    int current_cube_size() const { return _cube_size; }

    // Shows these maps instead of the settings' (keys are upper-cased); an absent map
    // shows the settings' map again. The editor still edits the user's own maps.
    void set_custom_key_maps(std::optional<KeyMap> key_map, std::optional<KeyMap> shift_key_map);

    // The maps shown: the custom map when set, else the settings' map of the current
    // puzzle (cubes by size, Skewb by notation). The reference holds until the next
    // change of the settings' maps.
    const KeyMap& key_map() const;
    const KeyMap& shift_key_map() const;

    // Restores (and saves) the default maps of the current puzzle through the settings'
    // reset_key_map, then repaints.
    void reset_to_default();

    // Lights or unlights a key (any case).
    void set_active_key(const std::string& key, bool active);
    const std::set<std::string>& active_keys() const { return _active; }
    // The keyboard's own Shift state; also lights SHIFT.
    void set_shift_state(bool pressed);
    bool shift_pressed() const { return _shift_pressed; }

    bool is_shift_key(const std::string& key) const;
    std::optional<std::string> get_move_for_key(const std::string& key, bool with_shift) const;
    std::optional<std::string> get_action_for_special_key(const std::string& key) const;

    // The key rectangles of the last paint, for hit-testing.
    const std::vector<KeyRect>& key_rects() const { return _key_rects; }

    // Opens the editor for a key, as a double-click or a right-click on it does: SHIFT asks for the Shift
    // keys through the prompts; SPACE and ENTER open a KeyActionDialog, any other key a
    // KeyMappingDialog, both window-modal children of this widget, deleted when closed.
    // Their OK writes the settings, saves them and repaints every keyboard.
    void edit_key(const std::string& key);

    // The colours of one theme (setting dark_mode).
    struct Palette {
        QColor background, key, name, sub_text, shift_key, special_key, active_key, shift_move;
    };
    static Palette palette_for(bool dark_mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The settings note sends users to a right-click, so it opens the same editor.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _edit_key_at(const QPoint& position);
    void _edit_shift_keys();
    void _edit_special_key(const std::string& key);
    void _edit_mapping(const std::string& key);
    static void _repaint_all_keyboards();

    std::string _puzzle_type = "cube";
    int _cube_size = 3;
    std::set<std::string> _active;
    bool _shift_pressed = false;
    std::optional<KeyMap> _custom_key_map;
    std::optional<KeyMap> _custom_shift_key_map;
    std::vector<KeyRect> _key_rects;
};

}  // namespace korvane
