#pragma once

#include "algdb/case_playback.h"
#include "puzzle/rigid_puzzle_model.h"
#include "storage/algorithm_records.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace korvane {

class Cube3DCanvas;
class Puzzle3DCanvas;
class PuzzleView;

// The algorithm tab's preview of one case: the cube view or the puzzle view,
// five playback buttons and the label of the algorithm shown. It puts the view
// into a case's start state and plays the algorithm on it, one animated move
// at a time, from its two timers: the playback tick and the 16 ms animation frame.
class CasePlaybackPanel : public QWidget {
    Q_OBJECT
public:
    explicit CasePlaybackPanel(QWidget* parent = nullptr);

    // The size key and category that start states and moves are read for.
    void set_selection(const QString& size, const QString& category);
    // The canvas choice for a category: the puzzle view at its default angles
    // for the special puzzles, the cube view of the key's order otherwise.
    void show_category(const QString& size, const QString& category);
    // Hides the views, the label and the buttons (the top page shows instead).
    void hide_case_view();
    // Shows the label and the buttons; the canvas choice shows a view.
    void show_case_view();
    void set_label(const QString& text);

    // Shows a record: the label, its start state and its moves as the history.
    void show_record(const AlgRecord& record, const QString& label_name);
    // Empties the history and the playback list and forgets the record played.
    void clear_history();
    // Stops the playback timer; a move being animated completes on its own.
    void stop_playback();
    // Ends a running animation at once with its move applied; its callback is dropped.
    void finish_current_animation();

    // Seconds per move, and the playback timer's interval that follows from it.
    void set_anim_speed(double seconds);
    double anim_speed() const { return _anim_speed; }
    // The move text every cube start state begins with.
    void set_orientation_offset(const std::string& offset) { _orientation_offset = offset; }
    const std::string& orientation_offset() const { return _orientation_offset; }

    // The start state of alg (the solved puzzle, masked by the category on
    // cubes, with the inverse of its moves applied) on the view of the size.
    void set_start_state(const AlgRecord& alg);
    // Applies the orientation offset to the cube view's model while the size
    // is a cube; moves that fail are skipped.
    void apply_orientation_offset();
    // The inverse of a move list, read as moves of the size.
    std::vector<std::string> reverse_moves(const std::vector<std::string>& moves) const;
    RigidPuzzleModel::NotationMode notation_mode() const;
    // The puzzle view while the size is special and that view is visible (so
    // never while the tab is hidden), the cube view otherwise.
    PuzzleView* active_view() const;

    // What the timers drive: one playback tick (dropped while a move turns)
    // and one animation frame.
    void playback_tick();
    void animation_frame();
    // History jump: the start state with moves 0 to row applied at once.
    void jump_to_row(int row);

    const std::optional<AlgRecord>& current_record() const { return _current_alg; }
    const std::vector<std::string>& replay_moves() const { return _replay.moves(); }
    int replay_index() const { return static_cast<int>(_replay.index()); }
    const std::optional<std::string>& pending_move() const { return _anim.pending_move(); }
    // Whether a move is being animated now.
    bool animating() const;

signals:
    // The history rows of the algorithm now in the playback list.
    void history_loaded(const QStringList& rows);
    // The history row to show as current; -1 for none.
    void history_row_changed(int row);

private:
    void _add_button(QPushButton*& field, const char* name, const QString& text, QBoxLayout* row);
    void _apply_move_to_model(const std::string& move);
    void _apply_move_animated(const std::string& move, std::function<void()> callback = {});
    void _show_replay_start_state();
    bool _special() const;
    void _on_reset();
    void _on_prev();
    void _on_play();
    void _on_next();
    void _on_last();

    Cube3DCanvas* _canvas = nullptr;
    Puzzle3DCanvas* _puzzle_canvas = nullptr;
    QPushButton* _btn_reset = nullptr;
    QPushButton* _btn_prev = nullptr;
    QPushButton* _btn_play = nullptr;
    QPushButton* _btn_next = nullptr;
    QPushButton* _btn_last = nullptr;
    QLabel* _lbl_current_alg = nullptr;
    QTimer* _replay_timer = nullptr;
    QTimer* _anim_timer = nullptr;

    QString _size;
    QString _category;
    std::optional<AlgRecord> _current_alg;
    double _anim_speed = 0.5;
    std::string _orientation_offset;
    // The playback list (the moves of the shown record, one history row each)
    // and how many of them the view has received since the start state.
    playback::MoveList _replay;
    // The move being animated (with the rest of a Skewb shorthand queued
    // behind it) and what runs once all of it is applied.
    playback::MoveAnimation _anim;
    std::function<void()> _anim_callback;
};

}  // namespace korvane
