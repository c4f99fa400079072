#pragma once

#include "puzzle/nxn_cube_model.h"

#include <QWidget>

#include <string>

class QBoxLayout;
class QCheckBox;
class QSplitter;

namespace korvane {

class Cube3DCanvas;
class Puzzle3DCanvas;

// The Timer tab's right-hand column: a preview of the scrambled puzzle (the cube view, or
// the view of Square-1, Skewb and Pyraminx) with room above it, and the "Show Cube" and
// "Rev Scramble" boxes. Closed ("Show Cube" off), only the boxes are left, one above the
// other; the tab gives the width to its other columns.
class PreviewColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* CUBE_SPLITTER_KEY = "cube_v_splitter";

    explicit PreviewColumn(QWidget* parent = nullptr);

    // "Show Cube" is on.
    bool is_open() const;
    // The view for the puzzle, at its size or its default angles.
    void set_puzzle(const std::string& type, int size);
    // Drawn at once while open, else when the column opens.
    void show_scramble(const std::string& scramble, bool placeholder, const StickerState& stickers);
    // Both views start solved in the current colours and piece gap.
    void reset_views();
    // Visibility, direction and width limit of the column for "Show Cube".
    void shape();
    // The width of the closed column.
    int closed_width() const;

    Cube3DCanvas* cube_canvas() const { return _cube_canvas; }
    Puzzle3DCanvas* puzzle_canvas() const { return _puzzle_canvas; }

signals:
    // Emitted between the views' change and the preview's catching up.
    void show_cube_toggled(bool open);
    void reverse_toggled(bool on);

private:
    void _on_show_cube_toggled(bool on);
    void _update_preview();
    void _update_visibility();
    bool _is_special() const { return _puzzle_type != "cube"; }

    QSplitter* _cube_v_splitter = nullptr;
    Cube3DCanvas* _cube_canvas = nullptr;
    Puzzle3DCanvas* _puzzle_canvas = nullptr;
    QBoxLayout* _boxes = nullptr;
    QCheckBox* _chk_show_cube = nullptr;
    QCheckBox* _chk_rev_scramble = nullptr;

    std::string _puzzle_type = "cube";
    std::string _scramble;
    bool _placeholder = true;
    StickerState _stickers;
};

}  // namespace korvane
