#pragma once

#include "core/clock.h"
#include "core/codes.h"
#include "graphic/stage_split_recorder.h"
#include "puzzle/nxn_cube_model.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The timed solve of the Graphic Mode tab as a state machine, without widgets: a
// scramble arms it, rotations before the clock are inspection, the first other move
// starts the clock, the stage analysis is lapped while it runs, and the finish ends
// it and schedules the next solve. It also holds one cube scramble in reserve. Every
// time comes from the injected monotonic clock, so a wall-clock change never moves
// a solve's time.
class TimedSolveSession : public QObject {
    Q_OBJECT

public:
    static constexpr int TICK_MS = 15;
    static constexpr int NEXT_SOLVE_DELAY_MS = 500;

    // What a move of a timed solve was.
    enum class Step { IGNORED, INSPECTION, FIRST_MOVE, MOVE };
    struct MoveStep {
        Step step = Step::IGNORED;
        std::int64_t ms = 0;  // the move's time on the solve's clock
    };

    explicit TimedSolveSession(const Clock& clock, QObject* parent = nullptr);

    TimeAttackState state() const { return _state; }
    // The clock of a running solve ticks (ticked) until it ends.
    bool ticking() const { return _tick.isActive(); }
    bool next_solve_pending() const { return _next_solve.isActive(); }
    int next_solve_delay_ms() const { return _next_solve.interval(); }
    std::int64_t elapsed_ms() const { return _clock.now_ms() - _start_time; }

    // Ends the solve without storing it: the clock stops, the state is IDLE and a
    // pending solved check is dropped.
    void abandon();
    // Also the next solve set up by a finish does not come.
    void cancel_next_solve() { _next_solve.stop(); }
    // A new scramble is on the puzzle: the solve waits for its first move.
    void arm();
    // Forgets the laps and a pending solved check.
    void reset_laps();

    // A Square-1, Skewb or Pyraminx move is about to animate: its solved test waits
    // for the end of the animation and then takes the time it was entered.
    void note_animated_move(bool timed);
    // The time a special puzzle's solved test takes once its animation ends.
    std::int64_t animated_check_time() const { return _pending_check_time_ms.value_or(elapsed_ms()); }
    // A move of a timed solve: inspection while armed, the clock's start on the first
    // other move, a timed move while running, else nothing.
    MoveStep enter_move(const std::string& move, bool special_puzzle);
    // The laps the stage status completes at ms.
    std::vector<StageSplit> record_laps(const StageStatus& status, std::int64_t ms);
    const std::set<std::string>& done_stages() const { return _laps.done_stages(); }
    int f2l_completed_count() const { return _laps.f2l_completed_count(); }
    // After a finish (stored or not) the next solve follows after the delay.
    void schedule_next_solve() { _next_solve.start(); }

    // The cube scramble held in reserve with its sticker state, and whether the next
    // one to arrive starts a solve at once.
    void buffer_scramble(const std::string& scramble, const StickerState& stickers);
    std::optional<std::pair<std::string, StickerState>> take_buffered_scramble();
    void drop_buffered_scramble();
    const std::optional<std::string>& buffered_scramble() const { return _buffered_scramble; }
    bool waiting_for_immediate() const { return _waiting_for_immediate; }
    void set_waiting_for_immediate(bool waiting) { _waiting_for_immediate = waiting; }

signals:
    // Every tick of the running clock (and after it stopped, until the timer ends).
    void ticked();
    // The delay after a finish is over: the next solve is to be set up.
    void next_solve_due();

private:
    const Clock& _clock;
    TimeAttackState _state = TimeAttackState::IDLE;
    // The clock start of the running solve, in milliseconds of the monotonic clock.
    std::int64_t _start_time = 0;
    std::optional<std::int64_t> _pending_check_time_ms;
    StageSplitRecorder _laps;
    QTimer _tick;
    QTimer _next_solve;
    std::optional<std::string> _buffered_scramble;
    std::optional<StickerState> _buffered_state;
    bool _waiting_for_immediate = false;
};

}  // namespace korvane
