#pragma once

#include "core/clock_fwd.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;

namespace korvane {

class Cube3DCanvas;
class Puzzle3DCanvas;
class PuzzleView;

// A read-only view of another player's puzzle: name, status, the 3D puzzle, time
// and a short hint naming the last move. Moves arrive one at a time and are drawn
// strictly in arrival order, each turn shortened while others wait behind it; a
// backlog of more than RemoteViewRules::CATCH_UP_WAITING moves is applied at once.
// The model changes only once a turn has been fully drawn, so picture and model
// always agree.
//
// The size code and colours come from other players. A size the views cannot show
// leaves the view without a puzzle and shows a notice in its place; a face colour that
// is not "#RRGGBB" is drawn in the user's own colour of that face.
class RemoteCubeWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int TICK_MS = 16;
    static constexpr int KEYBOARD_HINT_MS = 500;
    static constexpr int MIN_SIDE = 150;

    explicit RemoteCubeWidget(const QString& player_name = {}, int cube_size = 3, QWidget* parent = nullptr,
                              const Clock& clock = system_clock());
    ~RemoteCubeWidget() override;

    const QString& player_name() const { return _player_name; }
    int cube_size() const { return _cube_size; }
    bool is_special_puzzle() const { return _is_special_puzzle; }
    // False for a size code the views cannot show: the notice stands in its place.
    bool has_puzzle() const { return _canvas != nullptr; }
    // The puzzle drawn; null without a puzzle. Exactly one of the typed ones is set.
    PuzzleView* canvas() const { return _canvas; }
    Cube3DCanvas* cube_canvas() const { return _cube_canvas; }
    Puzzle3DCanvas* puzzle_canvas() const { return _puzzle_canvas; }

    void set_display_name(const QString& text);
    void set_status(const QString& text);
    QString status() const;
    // A negative time shows "DNF" in red, any other the seconds with three decimals in green.
    void set_time(std::int64_t time_ms);
    void clear_time();

    // Resets the model (a cube with the custom colours) and applies the scramble at
    // once. A Square-1 turns by "z" first when force_sq1_z_rotation is set. Queued
    // moves stay queued.
    void apply_scramble(std::string_view scramble, bool force_sq1_z_rotation = false);
    // Queues the move; an idle view starts drawing it at once. Blank moves are dropped.
    void apply_move(std::string_view move);
    // Drops the turn drawn and every queued move, resets the model (a cube with the
    // custom colours), clears the time and the status.
    void reset_cube();
    // The face colours of the player's cube, used from the next reset or scramble;
    // an empty map means the local colours. Special puzzles never use them. A face
    // colour that is not "#RRGGBB" is replaced by the local colour of that face.
    void set_custom_colors(const std::map<std::string, std::string>& colors);
    // The Skewb notation the moves are read in (the battle's wire notation, or a
    // recorded player's own); absent: the user's setting. Other puzzles ignore it.
    void set_move_notation(std::optional<std::string> notation) { _move_notation = std::move(notation); }
    const std::optional<std::string>& move_notation() const { return _move_notation; }
    const std::optional<std::map<std::string, std::string>>& custom_colors() const { return _custom_colors; }
    // Only while the setting online_show_keyboard is on: shows the move for
    // KEYBOARD_HINT_MS. Each call schedules its own clearing.
    void show_keyboard_hint(const QString& move);

    // For a player that drives the view by its recorded moves (the replay viewer):
    // stops the animation, dropping the turn drawn and every queued move; the model
    // keeps what it has.
    void stop_animation();
    // Applies the moves to the model at once, in order, without drawing turns.
    void apply_moves_now(const std::vector<std::string>& moves);

    const std::deque<std::string>& anim_queue() const { return _anim_queue; }
    const std::optional<std::string>& anim_current_move() const { return _anim_current_move; }
    // Seconds: the base turn time, and the time chosen for the current turn.
    double anim_duration() const { return _anim_duration; }
    double current_anim_duration() const { return _current_anim_duration; }
    bool anim_timer_active() const { return _anim_timer.isActive(); }

public slots:
    // One frame of the current turn (the timer calls it every TICK_MS).
    void _on_anim_tick();

private:
    void _init_ui();
    void _build_canvas();
    void _start_next_animation();
    void _reset_model();
    void _show_notice(const QString& text);
    void _apply_model_move(const std::string& move);

    QString _player_name;
    int _cube_size = 3;
    bool _is_special_puzzle = false;
    std::optional<std::map<std::string, std::string>> _custom_colors;
    std::optional<std::string> _move_notation;
    const Clock& _clock;

    PuzzleView* _canvas = nullptr;
    Cube3DCanvas* _cube_canvas = nullptr;
    Puzzle3DCanvas* _puzzle_canvas = nullptr;
    QLabel* _name_label = nullptr;
    QLabel* _status_label = nullptr;
    QLabel* _notice_label = nullptr;
    QLabel* _time_label = nullptr;
    QLabel* _keyboard_label = nullptr;

    std::deque<std::string> _anim_queue;
    std::optional<std::string> _anim_current_move;
    std::int64_t _anim_start_time = 0;  // monotonic milliseconds
    double _anim_duration = 0.08;
    double _current_anim_duration = 0.08;
    QTimer _anim_timer;
};

}  // namespace korvane
