#include "timer/tavrel_logic.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/cube_sizes.h"
#include "puzzle/scramble_generator.h"
#include "storage/database_manager.h"
#include "timer/cube_colors.h"
#include "timer/countdown_rules.h"
#include "timer/stackmat_thread.h"
#include "timer/timer_text.h"

#include <algorithm>
#include <exception>

namespace korvane {

namespace {

bool is_special_puzzle(const std::string& puzzle_type) { return SPECIAL_PUZZLE_SIZES.count(puzzle_type) > 0; }

bool is_supported_size(int size) {
    return std::find(SUPPORTED_CUBE_SIZES.begin(), SUPPORTED_CUBE_SIZES.end(), size) != SUPPORTED_CUBE_SIZES.end();
}

}  // namespace

TavrelLogic::TavrelLogic(DatabaseManager& db, QObject* parent) : TavrelLogic(db, Options{}, parent) {}

TavrelLogic::TavrelLogic(DatabaseManager& db_handle, Options options, QObject* parent)
    : QObject(parent),
      db(db_handle),
      _clock(options.clock ? *options.clock : system_clock()),
      _scramble_thread(options.scramble_worker ? std::move(options.scramble_worker)
                                               : std::make_unique<ResidentScrambleWorker>()),
      _stackmat_thread(options.stackmat ? std::move(options.stackmat) : std::make_unique<StackmatThread>()),
      _cube_colors(std::move(options.cube_colors)),
      _store_solve(std::move(options.store_solve)),
      _cube_size(DEFAULT_CUBE_SIZE) {
    if (!_store_solve) _store_solve = [this](const SolveData& solve) { return db.add_solve(solve); };
    if (!_cube_colors) {
        // Copied here on the GUI thread: the worker never reads the settings itself.
        _cube_colors = [] { return settings_cube_colors(); };
    }
    connect(_scramble_thread.get(), &ScrambleWorker::scramble_ready, this, &TavrelLogic::_on_scramble_ready);
    connect(_scramble_thread.get(), &ScrambleWorker::error_occurred, this, &TavrelLogic::_on_scramble_error);
    _scramble_thread->start();

    _timer.setInterval(TICK_INTERVAL_MS);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &TavrelLogic::_on_tick);

    connect(_stackmat_thread.get(), &StackmatInput::data_received, this, &TavrelLogic::_on_stackmat_data);
}

TavrelLogic::~TavrelLogic() {
    _timer.stop();
    _stackmat_thread->stop_listening();
    // Both workers are joined by their own destructors before their members go.
    _scramble_thread->stop();
}

// ---- keys and tick

void TavrelLogic::on_key_press() {
    if (_mode != TimerMode::NO_INSPECTION && _mode != TimerMode::WCA_INSPECTION) return;
    if ((_state == TimerState::IDLE || _state == TimerState::FINISHED) && _current_scramble.empty()) return;
    const std::int64_t now = _clock.now_ms();

    if (_mode == TimerMode::NO_INSPECTION) {
        switch (_state) {
        case TimerState::IDLE:
        case TimerState::FINISHED:
            _hold_start_time = now;
            _set_state(TimerState::HOLDING);
            _emit_time(ZERO_TEXT);
            _timer.start();
            break;
        case TimerState::RUNNING: _finish_solve(); break;
        default: break;
        }
        return;
    }

    switch (_state) {
    case TimerState::INSPECTION:
        _hold_start_time = now;
        _set_state(TimerState::HOLDING);  // the tick keeps running the countdown
        break;
    case TimerState::RUNNING: _finish_solve(); break;
    case TimerState::FINISHED: _set_state(TimerState::IDLE); break;  // the label keeps the last time
    default: break;
    }
}

bool TavrelLogic::stop_running_solve(std::optional<std::int64_t> at_ms) {
    if (_state != TimerState::RUNNING) return false;
    if (_mode != TimerMode::NO_INSPECTION && _mode != TimerMode::WCA_INSPECTION) return false;
    std::optional<std::int64_t> end;
    if (at_ms) end = std::clamp(*at_ms, _start_time, _clock.now_ms());
    _finish_solve(std::nullopt, end);
    return true;
}

void TavrelLogic::on_key_release(std::optional<std::int64_t> at_ms) {
    const std::int64_t at = at_ms ? std::min(*at_ms, _clock.now_ms()) : _clock.now_ms();
    // A release that reaches us late may come after a tick turned the hold READY; it
    // counts as the hold it ended, which was too short.
    if (_state == TimerState::READY && at - _hold_start_time < hold_duration_ms) _state = TimerState::HOLDING;
    if (_mode == TimerMode::NO_INSPECTION) {
        switch (_state) {
        case TimerState::HOLDING:
            _timer.stop();
            _set_state(TimerState::IDLE);
            _emit_time(ZERO_TEXT);
            break;
        case TimerState::READY: _start_solve(at); break;
        default: break;
        }
        return;
    }
    if (_mode != TimerMode::WCA_INSPECTION) return;

    switch (_state) {
    case TimerState::IDLE:
        if (_current_scramble.empty()) return;
        _inspection_start_time = at;
        _current_penalty = Penalty::NONE;
        _set_state(TimerState::INSPECTION);
        _timer.start();
        break;
    case TimerState::HOLDING: _set_state(TimerState::INSPECTION); break;
    case TimerState::READY: _start_solve(at); break;
    default: break;
    }
}

void TavrelLogic::_on_tick() {
    const std::int64_t now = _clock.now_ms();
    if (_state == TimerState::RUNNING) {
        _emit_time(format_timer_time(now - _start_time));
        return;
    }
    if (_mode != TimerMode::NO_INSPECTION && _mode != TimerMode::WCA_INSPECTION) return;

    if (_state == TimerState::HOLDING && now - _hold_start_time >= hold_duration_ms) _set_state(TimerState::READY);
    if (_mode == TimerMode::WCA_INSPECTION &&
        (_state == TimerState::INSPECTION || _state == TimerState::HOLDING || _state == TimerState::READY)) {
        _countdown_step(now);
    }
}

void TavrelLogic::_countdown_step(std::int64_t now) {
    const std::int64_t elapsed = now - _inspection_start_time;
    _current_penalty = inspection_penalty(elapsed);
    _emit_time(inspection_text(elapsed));
    // While the key is held the level stands, so the warning colour does not flicker.
    if (_current_penalty == Penalty::NONE && _state == TimerState::INSPECTION) {
        emit inspection_warning(inspection_warning_level(elapsed));
    }
}

void TavrelLogic::_start_solve(std::optional<std::int64_t> at_ms) {
    const std::int64_t now = at_ms ? *at_ms : _clock.now_ms();
    // The last tick may lie up to 10 ms back: a start just past 15 s or 17 s
    // must still get its penalty.
    if (_mode == TimerMode::WCA_INSPECTION) _current_penalty = inspection_penalty(now - _inspection_start_time);
    _state = TimerState::RUNNING;
    _start_time = now;
    emit inspection_warning(0);
    emit state_changed(static_cast<int>(_state));
    _timer.start();
}

void TavrelLogic::_finish_solve(std::optional<std::int64_t> stored_ms, std::optional<std::int64_t> end_ms) {
    _state = TimerState::FINISHED;
    const std::int64_t end = end_ms ? *end_ms : _clock.now_ms();
    const double timestamp = _clock.wall_seconds();
    _timer.stop();

    const std::int64_t elapsed = stored_ms ? *stored_ms : end - _start_time;
    _emit_time(format_timer_time(elapsed));
    emit state_changed(static_cast<int>(_state));

    SolveData solve;
    solve.timestamp = timestamp;
    solve.time_ms = elapsed;
    solve.scramble = _current_scramble;
    solve.penalty = _mode == TimerMode::WCA_INSPECTION ? _current_penalty : Penalty::NONE;
    solve.session_name = current_session_name;
    solve.cube_size = _stored_size();
    if (store_solve(solve)) emit solve_finished(solve);

    generate_new_scramble();
}

// Runs inside a key handler or a queued slot, where no exception may pass: a storage
// failure keeps the solve in memory instead of losing it.
bool TavrelLogic::store_solve(SolveData& solve) {
    if (!_unsaved_solves.empty()) retry_unsaved_solves();
    if (_unsaved_solves.empty()) {
        try {
            solve.id = _store_solve(solve);
            return true;
        } catch (const std::exception& e) {
            _last_store_error = QString::fromUtf8(e.what());
            console_line(std::string("Logic Solve Error: ") + e.what());
        }
    }
    // Behind a solve that is still kept, this one waits too: stored now it would come
    // before the older one.
    solve.id.reset();
    _unsaved_solves.push_back(solve);
    emit solve_not_stored(solve, _last_store_error);
    return false;
}

int TavrelLogic::retry_unsaved_solves() {
    int stored = 0;
    while (!_unsaved_solves.empty()) {
        SolveData solve = _unsaved_solves.front();
        try {
            solve.id = _store_solve(solve);
        } catch (const std::exception& e) {
            _last_store_error = QString::fromUtf8(e.what());
            console_line(std::string("Logic Solve Error: ") + e.what());
            break;
        }
        _unsaved_solves.erase(_unsaved_solves.begin());
        ++stored;
        emit solve_finished(solve);
    }
    return stored;
}

CubeSizeCode TavrelLogic::_stored_size() const {
    const auto it = SPECIAL_PUZZLE_SIZES.find(_current_puzzle_type);
    return it != SPECIAL_PUZZLE_SIZES.end() ? it->second : _cube_size;
}

void TavrelLogic::_set_state(TimerState state) {
    _state = state;
    emit state_changed(static_cast<int>(state));
}

void TavrelLogic::_emit_time(const std::string& text) { emit time_updated(QString::fromStdString(text)); }

// ---- mode and Stackmat

void TavrelLogic::set_mode(TimerMode mode) {
    _mode = mode;
    if (mode == TimerMode::STACKMAT) {
        _stackmat_thread->start_listening();
    } else {
        _stackmat_thread->stop_listening();
    }
    // In IDLE the tick has nothing to do; stopping it only saves the wake-ups.
    _timer.stop();
    _set_state(TimerState::IDLE);
    _emit_time(ZERO_TEXT);
    emit inspection_warning(0);
}

void TavrelLogic::_on_stackmat_data(qint64 time_ms, bool running, bool green_light) {
    if (_mode != TimerMode::STACKMAT) return;
    if (running) {
        if (_state != TimerState::RUNNING) _start_solve();
        _emit_time(format_timer_time(time_ms));
        return;
    }
    if (_state == TimerState::RUNNING) {
        // The Stackmat's own time is the official one; our clock only saw the
        // frames, which lag the timer's pads.
        _finish_solve(time_ms);
        _emit_time(format_timer_time(time_ms));
    }
    if (time_ms == 0 && green_light && _state != TimerState::READY) {
        _set_state(TimerState::READY);
        _emit_time(ZERO_TEXT);
    }
}

// ---- scrambles

bool TavrelLogic::_is_special() const { return is_special_puzzle(_current_puzzle_type); }

void TavrelLogic::_request_cube() { _scramble_thread->request(_cube_size, _cube_colors()); }

void TavrelLogic::_show(std::string scramble, std::string type_key, StickerState stickers) {
    _current_scramble = std::move(scramble);
    _current_scramble_type = std::move(type_key);
    _current_sticker_state = std::move(stickers);
    emit scramble_generated(_current_scramble, _current_scramble_type, _current_sticker_state);
}

void TavrelLogic::_show_placeholder() {
    // The placeholder is only shown: an empty current scramble is what keeps
    // presses out and what a solve would store.
    _current_scramble.clear();
    _current_scramble_type.clear();
    _current_sticker_state.clear();
    emit scramble_generated(PLACEHOLDER_SCRAMBLE, PLACEHOLDER_TYPE, {});
}

void TavrelLogic::_clear_buffer() {
    _buffered_scramble.reset();
    _buffered_type.clear();
    _buffered_state.clear();
}

void TavrelLogic::_special_from_scratch() {
    // The puzzle's own engine is worth the wait: the placeholder stays until its tables are
    // built, rather than a random-move scramble standing in for it.
    if (!_engine_wait.ready_or_wait(_current_puzzle_type, _cube_size, [this] { _special_from_scratch(); })) {
        _show_placeholder();
        return;
    }
    GeneratedScramble first = ScrambleGenerator::generate_with_type(std::nullopt, _cube_size, _current_puzzle_type);
    _show(std::move(first.text), std::move(first.type_key), {});
    _waiting_for_immediate = false;
    GeneratedScramble next = ScrambleGenerator::generate_with_type(std::nullopt, _cube_size, _current_puzzle_type);
    _buffered_scramble = std::move(next.text);
    _buffered_type = std::move(next.type_key);
    _buffered_state.clear();
}

void TavrelLogic::generate_new_scramble() {
    if (_is_special()) {
        if (!_buffered_scramble) {
            _clear_buffer();
            _current_scramble.clear();
            _waiting_for_immediate = true;
            _special_from_scratch();
            return;
        }
        std::string scramble = std::move(*_buffered_scramble);
        std::string type_key = std::move(_buffered_type);
        _clear_buffer();
        _show(std::move(scramble), std::move(type_key), {});
        // An engine chosen since the buffer was filled may still be building: the next press
        // then waits for it from scratch.
        if (!ScrambleGenerator::engine_ready(_current_puzzle_type, _cube_size)) return;
        GeneratedScramble next =
            ScrambleGenerator::generate_with_type(std::nullopt, _cube_size, _current_puzzle_type);
        _buffered_scramble = std::move(next.text);
        _buffered_type = std::move(next.type_key);
        _buffered_state.clear();
        return;
    }

    if (_buffered_scramble) {
        std::string scramble = std::move(*_buffered_scramble);
        std::string type_key = std::move(_buffered_type);
        StickerState stickers = std::move(_buffered_state);
        _clear_buffer();
        _show(std::move(scramble), std::move(type_key), std::move(stickers));
        _waiting_for_immediate = false;
    } else {
        _waiting_for_immediate = true;
        _show_placeholder();
    }
    _request_cube();
}

void TavrelLogic::set_cube_size(int size) {
    if (!is_supported_size(size)) return;
    _engine_wait.cancel();
    _cube_size = size;
    _current_puzzle_type = "cube";
    _clear_buffer();
    _waiting_for_immediate = true;
    _show_placeholder();
    _request_cube();
}

void TavrelLogic::set_puzzle_type(const std::string& puzzle_type) {
    if (puzzle_type != "cube" && !is_special_puzzle(puzzle_type)) return;
    _engine_wait.cancel();
    _current_puzzle_type = puzzle_type;
    _clear_buffer();
    _current_scramble.clear();
    _waiting_for_immediate = true;
    if (_is_special()) {
        _special_from_scratch();
    } else {
        _show_placeholder();
        _request_cube();
    }
}

void TavrelLogic::_on_scramble_ready(const std::string& scramble, const std::string& type_key,
                                     const StickerState& stickers) {
    if (_is_special()) return;
    if (stickers.size() != static_cast<std::size_t>(6 * _cube_size * _cube_size)) {
        // A result for a size chosen before: ask for the current one.
        _request_cube();
        return;
    }
    if (_waiting_for_immediate) {
        _show(scramble, type_key, stickers);
        _waiting_for_immediate = false;
        _request_cube();  // fills the buffer
        return;
    }
    _buffered_scramble = scramble;
    _buffered_type = type_key;
    _buffered_state = stickers;
}

void TavrelLogic::_on_scramble_error(const std::string& message) {
    console_line("Logic Scramble Error: " + message);
}

}  // namespace korvane
