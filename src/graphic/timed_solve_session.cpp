#include "graphic/timed_solve_session.h"

#include "graphic/timed_solve_rules.h"

namespace korvane {

TimedSolveSession::TimedSolveSession(const Clock& clock, QObject* parent) : QObject(parent), _clock(clock) {
    setObjectName(QStringLiteral("timed_solve_session"));
    _tick.setInterval(TICK_MS);
    connect(&_tick, &QTimer::timeout, this, &TimedSolveSession::ticked);
    _next_solve.setSingleShot(true);
    _next_solve.setInterval(NEXT_SOLVE_DELAY_MS);
    connect(&_next_solve, &QTimer::timeout, this, &TimedSolveSession::next_solve_due);
}

void TimedSolveSession::abandon() {
    _tick.stop();
    _state = TimeAttackState::IDLE;
    _pending_check_time_ms.reset();
}

void TimedSolveSession::arm() {
    _state = TimeAttackState::SCRAMBLED;
    _tick.stop();
    reset_laps();
}

void TimedSolveSession::reset_laps() {
    _laps.reset();
    _pending_check_time_ms.reset();
}

void TimedSolveSession::note_animated_move(bool timed) {
    _pending_check_time_ms.reset();
    if (_state == TimeAttackState::RUNNING && timed) _pending_check_time_ms = elapsed_ms();
}

TimedSolveSession::MoveStep TimedSolveSession::enter_move(const std::string& move, bool special_puzzle) {
    if (_state == TimeAttackState::SCRAMBLED) {
        if (is_inspection_move(move)) return {Step::INSPECTION, -1};
        _state = TimeAttackState::RUNNING;
        _start_time = _clock.now_ms();
        _tick.start();
        // The first turn is entered at 0; its animation may end the solve.
        if (special_puzzle) _pending_check_time_ms = 0;
        return {Step::FIRST_MOVE, 0};
    }
    if (_state == TimeAttackState::RUNNING) return {Step::MOVE, elapsed_ms()};
    return {};
}

std::vector<StageSplit> TimedSolveSession::record_laps(const StageStatus& status, std::int64_t ms) {
    return _laps.record(status, ms);
}

void TimedSolveSession::buffer_scramble(const std::string& scramble, const StickerState& stickers) {
    _buffered_scramble = scramble;
    _buffered_state = stickers;
}

std::optional<std::pair<std::string, StickerState>> TimedSolveSession::take_buffered_scramble() {
    if (!_buffered_scramble || !_buffered_state) return std::nullopt;
    std::pair<std::string, StickerState> taken{std::move(*_buffered_scramble), std::move(*_buffered_state)};
    drop_buffered_scramble();
    return taken;
}

void TimedSolveSession::drop_buffered_scramble() {
    _buffered_scramble.reset();
    _buffered_state.reset();
}

}  // namespace korvane
