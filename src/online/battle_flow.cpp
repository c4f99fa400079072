/*
 * Drives one battle by turning server messages, timer ticks and the user's moves into phase
 * changes, signals for the screen, messages to the server and entries of a recording. A countdown
 * message resets the per-battle state, sets the battle clock and opens the recording; the
 * inspection message brings the scramble, and the user's first real turn starts the solve. Own
 * moves are sent and recorded as they are made, so their relayed copies are kept out of the
 * recording, while other players' events are recorded as they arrive. take_result hands the
 * recording out once, and the next countdown begins a new one.
 */
#include "online/battle_flow.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/cube_sizes.h"
#include "core/online_constants.h"
#include "core/settings_manager.h"
#include "online/battle_result_rules.h"
#include "online/move_token_rules.h"
#include "online/skewb_wire_notation.h"

#include <exception>
#include <utility>

namespace korvane {

namespace {

constexpr int COUNTDOWN_PERIOD_MS = 1000;
constexpr int INSPECTION_DISPLAY_PERIOD_MS = 100;
constexpr int SOLVE_DISPLAY_PERIOD_MS = 16;

QString flow_qtext(const std::string& text) { return QString::fromStdString(text); }
std::string flow_utf8(const QString& text) { return text.toStdString(); }

}  // namespace

BattleFlow::BattleFlow(OnlineNetworkManager* network, QObject* parent) : QObject(parent), _network(network) {
    // Comes before the connections, so that every handler can use the clock and both timers
    // without a null check.
    set_timing(system_clock(), std::make_unique<QtIntervalTimer>(), std::make_unique<QtIntervalTimer>());
    connect(_network, &OnlineNetworkManager::battle_countdown, this, &BattleFlow::_on_battle_countdown);
    connect(_network, &OnlineNetworkManager::battle_inspection, this, &BattleFlow::_on_battle_inspection);
    connect(_network, &OnlineNetworkManager::battle_start, this, &BattleFlow::_on_battle_start);
    connect(_network, &OnlineNetworkManager::battle_abort, this, &BattleFlow::_on_battle_abort);
    connect(_network, &OnlineNetworkManager::move_received, this, &BattleFlow::_on_move_received);
    connect(_network, &OnlineNetworkManager::solve_started, this, &BattleFlow::_on_solve_started);
    connect(_network, &OnlineNetworkManager::player_finished, this, &BattleFlow::_on_player_finished);
    connect(_network, &OnlineNetworkManager::player_dnf, this, &BattleFlow::_on_player_dnf);
}

BattleFlow::~BattleFlow() { _stop_timers(); }

void BattleFlow::set_timing(const Clock& clock, std::unique_ptr<IntervalTimer> countdown_timer,
                            std::unique_ptr<IntervalTimer> solve_timer) {
    // The old timers must not fire into this object once they are replaced. The clock is kept by
    // address and has to outlive its use here; a battle clock made earlier goes on reading the old
    // one until the next countdown.
    _stop_timers();
    _clock = &clock;
    _countdown_timer = std::move(countdown_timer);
    _solve_timer = std::move(solve_timer);
    _countdown_timer->set_callback([this] { _on_countdown_tick(); });
    _solve_timer->set_callback([this] { _update_solve_time(); });
}

void BattleFlow::_stop_timers() {
    // The pointers are still null when the constructor calls set_timing for the first time.
    if (_countdown_timer) _countdown_timer->stop();
    if (_solve_timer) _solve_timer->stop();
}

void BattleFlow::enter_room(const RoomInfo& room, const std::string& my_name) {
    _room_info = room;
    _my_name = my_name;
    _phase = BattlePhase::IDLE;
    _stop_timers();
    _is_solving = false;
    _battle_result_taken = false;
}

void BattleFlow::leave() {
    _stop_timers();
    _phase = BattlePhase::IDLE;
}

void BattleFlow::end_battle() {
    _phase = BattlePhase::IDLE;
    _is_solving = false;
    _dnf_sent = false;
    _own_finished = false;
    // The recording, the scramble and the give-up flag are left alone, so take_result can still
    // collect them after the battle has been ended.
    _stop_timers();
}

void BattleFlow::connection_lost() {
    end_battle();
    _auto_leave_seat_after_result = false;
    // After this, take_result gives no recording, gave_up false and repeated true.
    _battle_replay.reset();
    // Whatever still claims to be this battle's result stores nothing.
    _battle_result_taken = true;
}

bool BattleFlow::can_give_up() const {
    return (_phase == BattlePhase::INSPECTION || _phase == BattlePhase::SOLVING) && !_dnf_sent && !_own_finished &&
           holds_seat(_room_info, _my_name);
}

// The server names the user in what it relays as it names anyone.
bool BattleFlow::_is_own_echo(const std::string& player_name) const {
    // An empty name matches nobody, not even while _my_name is still empty.
    return !player_name.empty() && player_name == _my_name;
}

// ---- countdown and inspection

void BattleFlow::_on_battle_countdown(const OnlinePayload& payload) {
    const BattleCountdown countdown = BattleCountdown::from_payload(payload);
    _phase = BattlePhase::COUNTDOWN;
    _current_scramble.clear();
    // Anchored once per battle; the times of the user's own moves, start and DNF come from this
    // clock and therefore count from the server's t0.
    _battle_clock = BattleClock(*_clock, static_cast<double>(countdown.t0));
    // Counts 3, 2, 1, 0 with one tick a second: countdown_second goes out for 2 and 1, and at 0
    // the timer stops. The phase stays COUNTDOWN until the server's inspection message arrives.
    _countdown_remaining = BATTLE_COUNTDOWN_SECONDS;
    _inspection_penalty = 0;
    _stop_timers();
    _is_solving = false;
    _dnf_sent = false;
    _own_finished = false;
    _auto_leave_seat_after_result = false;
    _battle_result_taken = false;
    _move_count = 0;
    // Slots already see the flags of the new battle, but battle_replay() changes only further
    // down.
    Q_EMIT countdown_started();

    BattleReplayData replay;
    replay.cube_size = _room_info.cube_size;
    replay.room_name = _room_info.room_name;
    replay.battle_date = _clock->wall_seconds();
    const bool skewb = _room_info.cube_size == SPECIAL_PUZZLE_SIZES.at("skewb");
    // The user's moves are recorded as typed, the others' as they arrive: in the wire
    // notation. Each entry says which, so that every player's cube replays alike.
    const std::string& notation = SettingsManager::instance().skewb_notation_mode;
    const std::string wire(SKEWB_WIRE_NOTATION);
    for (const std::string& name : countdown.players)
        replay.add_player(name, name, std::nullopt, !skewb ? "" : name == _my_name ? notation : wire);
    replay.add_event(0, "COUNTDOWN_START");
    // Replaces a recording that nobody took.
    _battle_replay = std::move(replay);

    _countdown_timer->start(COUNTDOWN_PERIOD_MS);
}

void BattleFlow::_on_battle_inspection(const OnlinePayload& payload) {
    const BattleInspection inspection = BattleInspection::from_payload(payload);
    _phase = BattlePhase::INSPECTION;
    _inspection_penalty = 0;
    _current_scramble = inspection.scramble;
    Q_EMIT inspection_started(flow_qtext(_current_scramble), flow_qtext(inspection.scramble_source));

    if (_battle_replay) {
        _battle_replay->scramble = _current_scramble;
        // Recorded at the fixed end of the countdown and not at the message's arrival, so network
        // delay does not shift it in the recording.
        _battle_replay->add_event(ONLINE_COUNTDOWN_MS, "INSPECTION_START");
    }
    _inspection_remaining = BATTLE_INSPECTION_SECONDS;
    // The same timer that counted the countdown now counts the inspection; _on_countdown_tick
    // tells the two apart by the phase.
    _countdown_timer->start(COUNTDOWN_PERIOD_MS);
    // Until the solve starts, _update_solve_time returns at once; local_move then starts this
    // timer again with the shorter period.
    _solve_timer->start(INSPECTION_DISPLAY_PERIOD_MS);
}

void BattleFlow::_on_countdown_tick() {
    if (_phase == BattlePhase::COUNTDOWN) {
        --_countdown_remaining;
        if (_countdown_remaining > 0)
            Q_EMIT countdown_second(_countdown_remaining);
        else
            _countdown_timer->stop();
        return;
    }
    // A tick that finds the battle past its inspection has nothing left to count.
    if (_phase != BattlePhase::INSPECTION) {
        _countdown_timer->stop();
        return;
    }
    // From 15, the 15th tick reaches 0 and sets the +2, the 16th gives -1 and changes nothing
    // more, and the 17th gives -2, which ends the inspection as a DNF.
    --_inspection_remaining;
    const InspectionDisplay display = inspection_display(_inspection_remaining);
    Q_EMIT inspection_shown(display.text, display.color);
    if (display.plus_two) _inspection_penalty = 2;
    if (!display.runs_out) return;

    _inspection_penalty = -1;
    _stop_timers();
    _is_solving = false;
    // Set before the signal, and for a user without a seat too: can_give_up is then false in the
    // slots, and a later battle start cannot put the user into solving.
    _dnf_sent = true;
    _phase = BattlePhase::IDLE;
    Q_EMIT inspection_ran_out();
    // Only a seated user has a DNF to send. The give-up flag is not set, so running out of time,
    // unlike declare_dnf, does not ask for the seat to be left.
    if (holds_seat(_room_info, _my_name)) _give_dnf();
}

void BattleFlow::_give_dnf() {
    // Both callers set _dnf_sent beforehand. The DNF is recorded here with the local battle time,
    // and _on_player_dnf skips the relayed copy.
    _network->send_dnf();
    if (_battle_replay) _battle_replay->add_event(_battle_clock.now_t(), "DNF", _my_name);
}

void BattleFlow::_on_battle_start(const OnlinePayload&) {
    // Whoever ran out of inspection or gave up is never put back into solving; during
    // inspection the solve starts with the user's own first move.
    if (_dnf_sent || _phase == BattlePhase::INSPECTION) return;
    // Only the phase changes; _is_solving and the timers stay as they are.
    _phase = BattlePhase::SOLVING;
    Q_EMIT solving_started();
}

void BattleFlow::_on_battle_abort(const OnlinePayload& payload) {
    const BattleAbort abort = BattleAbort::from_payload(payload);
    // end_battle keeps this flag for a result, but an aborted battle must not cost the user the
    // seat. The signal comes last, so its slots find the battle idle.
    _auto_leave_seat_after_result = false;
    end_battle();
    Q_EMIT aborted(flow_qtext(abort.reason));
}

// ---- the own solve

void BattleFlow::local_move(const QString& move_text) {
    if (_phase != BattlePhase::INSPECTION && _phase != BattlePhase::SOLVING) return;
    const std::string move = flow_utf8(move_text);
    const bool rotation = is_rotation_move(move);

    bool starts_solve = false;
    // A rotation during inspection is sent and recorded like other moves but leaves the inspection
    // running.
    if (!_is_solving && _phase == BattlePhase::INSPECTION && !rotation) {
        starts_solve = true;
        _is_solving = true;
        // Two starts are kept: the monotonic one measures the solve's length, the battle time goes
        // to the server and into the recording.
        _solve_start_time = _clock->now_ms();
        _solve_start_t = _battle_clock.now_t();
        _solve_timer->start(SOLVE_DISPLAY_PERIOD_MS);
        _phase = BattlePhase::SOLVING;
        Q_EMIT own_solve_started();
        // No further inspection tick may add the +2 or a DNF once the solve runs; a penalty
        // reached before stays in _inspection_penalty.
        _countdown_timer->stop();
        if (_battle_replay) _battle_replay->add_event(_solve_start_t, "SOLVE_START", _my_name);
    }

    std::optional<std::int64_t> solve_time;
    if (_is_solving && !rotation) {
        bool solved = false;
        try {
            // The check has to take this move into account already, since own_move_made goes out
            // only further down. Without a check set, nothing counts as solved.
            solved = _solved && _solved();
        } catch (const std::exception& e) {
            // A move the model refuses cannot solve it; the move is still sent.
            console_line(std::string("[Online] Solved check failed: ") + e.what());
        }
        if (solved) {
            std::int64_t ms = _clock->now_ms() - _solve_start_time;
            // A solve of 12345 ms begun after the +2 is reported as 14345 ms; the same sum goes to
            // the signal, the server and the recording.
            if (_inspection_penalty == 2) ms += BATTLE_PLUS_TWO_MS;
            solve_time = ms;
            _solve_timer->stop();
            _is_solving = false;
            // From here on declare_dnf and can_give_up refuse. The phase stays SOLVING, so later
            // moves are still sent.
            _own_finished = true;
            Q_EMIT own_solved(ms);
        }
    }

    // Rotations count as well, and so does the solving move itself, because the count goes up
    // before send_finish.
    ++_move_count;
    std::int64_t t = _battle_clock.now_t();
    // Skewb moves are translated from the user's notation for the server, while the signal and the
    // recording keep the text as typed.
    const QString sent = _room_info.cube_size == SPECIAL_PUZZLE_SIZES.at("skewb")
                             ? flow_qtext(skewb_move_in_notation(move, SettingsManager::instance().skewb_notation_mode,
                                                                 SKEWB_WIRE_NOTATION))
                             : move_text;
    // A start at 18250 with the move read at 18250 too is sent as move 18251 with start 18250. The
    // raised t is also the one shown and recorded.
    if (starts_solve) {
        // The server orders a solve's first move after its start, even in the same millisecond.
        if (t <= _solve_start_t) t = _solve_start_t + 1;
        _network->send_move(sent, t, _solve_start_t);
    } else {
        _network->send_move(sent, t);
    }
    // Sent after the move that solved the puzzle and with the same t, so the finish never goes out
    // ahead of its last move.
    if (solve_time) _network->send_finish(*solve_time, _move_count, t);

    Q_EMIT own_move_made(move_text, t);
    if (_battle_replay) {
        _battle_replay->add_event(t, "MOVE", _my_name, move);
        if (solve_time) _battle_replay->add_event(t, "FINISH", _my_name, std::nullopt, *solve_time);
    }
}

void BattleFlow::_update_solve_time() {
    if (!_is_solving) return;
    std::int64_t ms = _clock->now_ms() - _solve_start_time;
    // The running time includes the +2 just as the final time does, so the display does not jump
    // by two seconds at the finish.
    if (_inspection_penalty == 2) ms += BATTLE_PLUS_TWO_MS;
    Q_EMIT own_time_running(ms);
}

bool BattleFlow::declare_dnf() {
    if (_phase != BattlePhase::INSPECTION && _phase != BattlePhase::SOLVING) return false;
    // A finished solve stands: the server keeps the finish, so a DNF shown now would be false.
    if (_own_finished) return false;
    _is_solving = false;
    _dnf_sent = true;
    _stop_timers();
    _give_dnf();
    // Handed out by take_result as gave_up; it waits for the result because the seat is still
    // needed until then.
    _auto_leave_seat_after_result = true;
    return true;
}

BattleFlow::Result BattleFlow::take_result() {
    Result result;
    // Each exchange empties what it hands out: a second call for the same battle returns no
    // recording, gave_up false and repeated true, with the scramble unchanged.
    result.recording = std::exchange(_battle_replay, std::nullopt);
    result.scramble = _current_scramble;
    result.gave_up = std::exchange(_auto_leave_seat_after_result, false);
    result.repeated = std::exchange(_battle_result_taken, true);
    return result;
}

// ---- the other competitors

void BattleFlow::_on_move_received(const OnlinePayload& payload) {
    const MoveEvent event = MoveEvent::from_payload(payload);
    // The user's own moves were shown, sent and recorded at the key press; a relayed copy
    // would list and record each of them twice.
    if (_is_own_echo(event.player_name)) return;
    // Checked before anything turns, lists or records it: the views' models read what
    // they can of any text, so "R99" would turn as R and then be stored and exported.
    if (!is_puzzle_move_token(_room_info.cube_size, event.action)) {
        console_line("[Online] Move " + console_quote(event.action) + " of " + console_quote(event.player_name) +
                     " dropped: not a move of this puzzle");
        return;
    }
    Q_EMIT remote_move(flow_qtext(event.player_name), flow_qtext(event.action), event.timestamp);
    if (_battle_replay) _battle_replay->add_event(event.timestamp, "MOVE", event.player_name, event.action);
}

void BattleFlow::_on_solve_started(const OnlinePayload& payload) {
    const PlayerTimeEvent event = PlayerTimeEvent::from_payload(payload);
    // Emitted for the user's own relayed start too; only the recording leaves that one out. The
    // finish and the DNF below work the same way.
    Q_EMIT remote_solve_started(flow_qtext(event.player_name));
    // The user's own start was recorded at the move that made it.
    if (_battle_replay && !_is_own_echo(event.player_name))
        _battle_replay->add_event(event.timestamp, "SOLVE_START", event.player_name);
}

void BattleFlow::_on_player_finished(const OnlinePayload& payload) {
    const FinishEvent event = FinishEvent::from_payload(payload);
    // Checked before the signal, so an impossible time reaches neither the screen nor the
    // recording.
    if (!is_possible_solve_time(event.time_ms)) {
        console_line("[Online] Finish of " + console_quote(event.player_name) + " with a time of " +
                     std::to_string(event.time_ms) + " ms dropped: not a solve's time");
        return;
    }
    Q_EMIT remote_finished(flow_qtext(event.player_name), event.time_ms);
    // The user's own finish was recorded with the move that solved the puzzle.
    if (_battle_replay && !_is_own_echo(event.player_name))
        _battle_replay->add_event(event.timestamp, "FINISH", event.player_name, std::nullopt, event.time_ms);
}

void BattleFlow::_on_player_dnf(const OnlinePayload& payload) {
    const PlayerTimeEvent event = PlayerTimeEvent::from_payload(payload);
    Q_EMIT remote_dnf(flow_qtext(event.player_name));
    // The user's own DNF was recorded when it was given.
    if (_battle_replay && !_is_own_echo(event.player_name))
        _battle_replay->add_event(event.timestamp, "DNF", event.player_name);
}

}  // namespace korvane
