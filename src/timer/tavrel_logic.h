#pragma once

#include "core/clock_fwd.h"
#include "core/codes.h"
#include "core/solve_data.h"
#include "puzzle/nxn_cube_model.h"
#include "puzzle/scramble_engine_wait.h"
#include "timer/scramble_worker.h"
#include "timer/stackmat_input.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class DatabaseManager;

// The timer behind the Timer tab: turns presses and releases of the timer key
// (and Stackmat frames) into TimerStates, runs the WCA inspection with its
// penalties, stores each solve and keeps the next scramble ready one ahead.
// Lives on the GUI thread; its workers reach it through queued signals only.
class TavrelLogic : public QObject {
    Q_OBJECT
public:
    static constexpr int TICK_INTERVAL_MS = 10;
    static constexpr const char* PLACEHOLDER_SCRAMBLE = "Generating...";
    static constexpr const char* PLACEHOLDER_TYPE = "scramble_loading";
    static constexpr const char* ZERO_TEXT = "0.00";

    // Seams for tests; every empty field takes the program's own part.
    struct Options {
        const Clock* clock = nullptr;                  // system_clock()
        std::unique_ptr<ScrambleWorker> scramble_worker;  // the resident scramble thread
        std::unique_ptr<StackmatInput> stackmat;       // the Stackmat input
        std::function<ColorMap()> cube_colors;         // the settings' face colours
        // Stores one solve and returns its id; throws on failure. db.add_solve.
        std::function<std::int64_t(const SolveData&)> store_solve;
    };

    // Starts the scramble worker; requests no scramble yet.
    explicit TavrelLogic(DatabaseManager& db, QObject* parent = nullptr);
    TavrelLogic(DatabaseManager& db, Options options, QObject* parent = nullptr);
    ~TavrelLogic() override;

    // The timer key went down or up (Space only, never auto-repeats). `at_ms` is the
    // instant of a release on the logic's clock when it reaches the logic late: the key
    // filter holds a release back for a few milliseconds to tell it from an auto-repeat.
    void on_key_press();
    void on_key_release(std::optional<std::int64_t> at_ms = std::nullopt);
    // Ends a solve timed by the keyboard that is running now and stores it, as the timer key
    // would; false when no such solve runs. `at_ms` (on the logic's clock) is the instant
    // the solve ended when that lies before now, e.g. when the user asked to close and a
    // question was answered later; it never ends a solve before it started.
    bool stop_running_solve(std::optional<std::int64_t> at_ms = std::nullopt);
    const Clock& clock() const { return _clock; }

    void set_mode(TimerMode mode);
    // Sizes outside 2..7 are ignored.
    void set_cube_size(int size);
    // "cube", "square1", "skewb" or "pyraminx"; anything else is ignored.
    void set_puzzle_type(const std::string& puzzle_type);
    // Shows the next scramble and refills the buffer.
    void generate_new_scramble();

    // Stores a finished or typed solve and sets its id. Solves kept from earlier failures
    // are stored first, in order, so that the file keeps the order of solving. When the
    // solve cannot be stored it is kept in memory (with every later one until a store
    // succeeds again), solve_not_stored is emitted and the result is false. The console
    // line of the failure is printed as before.
    bool store_solve(SolveData& solve);
    // Stores the kept solves again, oldest first, up to the first failure; emits
    // solve_finished for each one stored and returns how many were.
    int retry_unsaved_solves();
    // The solves that could not be stored yet, oldest first.
    const std::vector<SolveData>& unsaved_solves() const { return _unsaved_solves; }
    // Why the last store failed; empty before the first failure.
    const QString& last_store_error() const { return _last_store_error; }

    // The 10 ms tick. Public so that tests can step time without an event loop.
    void _on_tick();

    TimerState state() const { return _state; }
    TimerMode mode() const { return _mode; }
    const std::string& current_scramble() const { return _current_scramble; }
    const std::string& current_scramble_type() const { return _current_scramble_type; }
    const StickerState& current_sticker_state() const { return _current_sticker_state; }
    int cube_size() const { return _cube_size; }
    const std::string& current_puzzle_type() const { return _current_puzzle_type; }
    Penalty current_penalty() const { return _current_penalty; }
    // The buffered scramble, if one is ready.
    const std::optional<std::string>& buffered_scramble() const { return _buffered_scramble; }
    bool waiting_for_immediate() const { return _waiting_for_immediate; }
    // True while a special-puzzle scramble waits for its engine's tables (the placeholder shows).
    bool waiting_for_engine() const { return _engine_wait.is_waiting(); }
    const QTimer& timer() const { return _timer; }

    ScrambleWorker& scramble_thread() { return *_scramble_thread; }
    StackmatInput& stackmat_thread() { return *_stackmat_thread; }

    DatabaseManager& db;
    // The session stored with each solve; written by the session tabs.
    std::string current_session_name = "Main";
    std::int64_t hold_duration_ms = 300;

signals:
    void time_updated(const QString& text);
    void state_changed(int state);
    void scramble_generated(const std::string& scramble, const std::string& type_key,
                            const korvane::StickerState& stickers);
    void solve_finished(const korvane::SolveData& solve);
    // A solve could not be stored and is kept in unsaved_solves(). Emitted inside the key
    // handler: a receiver that opens a dialog connects queued.
    void solve_not_stored(const korvane::SolveData& solve, const QString& reason);
    void inspection_warning(int level);

private:
    void _on_scramble_ready(const std::string& scramble, const std::string& type_key, const StickerState& stickers);
    void _on_scramble_error(const std::string& message);
    void _on_stackmat_data(qint64 time_ms, bool running, bool green_light);

    void _set_state(TimerState state);
    void _emit_time(const std::string& text);
    void _countdown_step(std::int64_t now);
    void _start_solve(std::optional<std::int64_t> at_ms = std::nullopt);
    // `stored_ms` replaces the measured time (Stackmat: the timer's own time); `end_ms` is
    // the instant the solve ended when not now.
    void _finish_solve(std::optional<std::int64_t> stored_ms = std::nullopt,
                       std::optional<std::int64_t> end_ms = std::nullopt);
    CubeSizeCode _stored_size() const;

    bool _is_special() const;
    void _request_cube();
    void _show(std::string scramble, std::string type_key, StickerState stickers);
    void _show_placeholder();
    void _clear_buffer();
    void _special_from_scratch();

    const Clock& _clock;
    std::unique_ptr<ScrambleWorker> _scramble_thread;
    std::unique_ptr<StackmatInput> _stackmat_thread;
    std::function<ColorMap()> _cube_colors;
    std::function<std::int64_t(const SolveData&)> _store_solve;
    std::vector<SolveData> _unsaved_solves;
    QString _last_store_error;

    TimerState _state = TimerState::IDLE;
    TimerMode _mode = TimerMode::WCA_INSPECTION;
    std::string _current_scramble;
    std::string _current_scramble_type;
    StickerState _current_sticker_state;
    int _cube_size;
    std::string _current_puzzle_type = "cube";
    std::optional<std::string> _buffered_scramble;
    std::string _buffered_type;
    StickerState _buffered_state;
    bool _waiting_for_immediate = false;
    // A special-puzzle scramble asked for before its engine was ready waits here.
    ScrambleEngineWait _engine_wait;

    // Monotonic milliseconds; the wall clock is read only for the stored timestamp.
    std::int64_t _start_time = 0;
    std::int64_t _hold_start_time = 0;
    std::int64_t _inspection_start_time = 0;
    Penalty _current_penalty = Penalty::NONE;
    QTimer _timer;
};

}  // namespace korvane
