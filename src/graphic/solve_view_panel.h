#pragma once

#include "core/codes.h"

#include <QString>
#include <QWidget>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace korvane {

class Cube3DCanvas;
class Puzzle3DCanvas;
class PuzzleView;
class VirtualKeyboardWidget;
struct Theme;

// The centre column of the Graphic Mode tab: the puzzle chooser, the scramble field
// with its reverse line, the cube and special-puzzle views, the status line, the clock,
// the Timer Mode box, the playback buttons and the on-screen keyboard. The panel shows
// what the tab hands it and reports clicks and choices by signals; what a solve or a
// replay does with them is the tab's. The views and the keyboard are handed out so
// the replay controller and the key handling can drive them.
class SolveViewPanel : public QWidget {
    Q_OBJECT

public:
    // cube_size is a supported cube size: the chooser starts on it and the views are built for it.
    SolveViewPanel(CubeSizeCode cube_size, bool dark, QWidget* parent = nullptr);

    Cube3DCanvas* cube_canvas() const { return _canvas; }
    Puzzle3DCanvas* special_canvas() const { return _puzzle_canvas; }
    VirtualKeyboardWidget* keyboard() const { return _keyboard; }
    // The vertical splitter between the views and the keyboard.
    QSplitter* splitter() const { return _center_splitter; }

    // One of the two views is in sight; the other is hidden.
    void show_cube_view();
    void show_special_view();
    bool special_view_shown() const;
    // The view in sight (the cube view unless the special one is shown).
    const PuzzleView* shown_view() const;
    // Puts the chooser on the entry of type (and, for a cube, size) without reporting it.
    void select_puzzle(const std::string& type, int size);

    QString scramble_text() const;
    void set_scramble_text(const QString& text);
    // The notation the scramble field is written in, beside it; empty hides it.
    void set_scramble_notation(const QString& text);
    QString scramble_notation() const;
    void set_reverse_text(const QString& text);
    QString status_text() const;
    void set_status(const QString& text);
    void set_clock_text(const QString& text);
    // "0.00" in the clock's resting colour.
    void reset_clock(bool dark);
    // A replay's time, in the colour of playback.
    void show_replay_clock(const QString& text, bool dark);
    bool timer_mode() const;
    // The Play button says Pause while a replay plays.
    void set_playing(bool playing);

    void update_ui_text(bool playing);
    void apply_theme(const Theme& theme);

signals:
    void puzzle_chosen(const std::string& type, int size);
    void apply_scramble_clicked();
    void timer_mode_toggled(bool checked);
    void first_clicked();
    void prev_clicked();
    void play_clicked();
    void next_clicked();
    void last_clicked();
    // Either view was turned by the mouse.
    void view_changed();

private:
    void _build(CubeSizeCode cube_size);
    void _on_puzzle_index_changed(int index);
    void _reset_keymap();

    QComboBox* _combo_puzzle = nullptr;
    QLineEdit* _input_scramble = nullptr;
    QPushButton* _btn_apply_scramble = nullptr;
    QLabel* _lbl_scramble_notation = nullptr;
    QCheckBox* _chk_show_rev = nullptr;
    QLabel* _lbl_rev_scramble = nullptr;
    Cube3DCanvas* _canvas = nullptr;
    Puzzle3DCanvas* _puzzle_canvas = nullptr;
    QLabel* _lbl_debug_status = nullptr;
    QLabel* _lbl_timer = nullptr;
    QLabel* _lbl_tps_mini = nullptr;
    QCheckBox* _chk_timer_mode = nullptr;
    QPushButton* _btn_first = nullptr;
    QPushButton* _btn_prev = nullptr;
    QPushButton* _btn_play = nullptr;
    QPushButton* _btn_next = nullptr;
    QPushButton* _btn_last = nullptr;
    VirtualKeyboardWidget* _keyboard = nullptr;
    QPushButton* _btn_reset_keymap = nullptr;
    QSplitter* _center_splitter = nullptr;
    bool _dark_at_build = true;
    // The clock's resting colour once a theme was applied (empty: plain white or black).
    QString _timer_rest_style;
};

}  // namespace korvane
