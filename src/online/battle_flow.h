#pragma once

#include "core/clock.h"
#include "online/battle_flow_rules.h"
#include "online/battle_replay_data.h"
#include "online/battle_room.h"
#include "online/interval_timer.h"
#include "online/online_network_manager.h"
#include "protocol/online_payloads.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The battle of one room as a state machine, without pixels: the countdown's seconds, the
// inspection's with its +2 and its DNF, the user's own solve from the first turn to the
// solved state, DNFs, aborts and the recording of the battle from its countdown until the
// result. It follows the server's battle messages and sends the user's moves, finish and
// DNF through the network client; the screen shows what its signals say. The clock and
// the two timers (the seconds of the countdown and inspection; the running time) are
// injected so that tests step them.
class BattleFlow : public QObject {
    Q_OBJECT
public:
    explicit BattleFlow(OnlineNetworkManager* network, QObject* parent = nullptr);
    ~BattleFlow() override;

    // Replaces the clock and the timers; call between battles.
    void set_timing(const Clock& clock, std::unique_ptr<IntervalTimer> countdown_timer,
                    std::unique_ptr<IntervalTimer> solve_timer);
    const Clock& clock() const { return *_clock; }
    // Whether the own puzzle is solved once every turn made so far is drawn.
    void set_solved_check(std::function<bool()> solved) { _solved = std::move(solved); }

    // A new room for the user `my_name`: idle, no timer running, no result taken yet.
    void enter_room(const RoomInfo& room, const std::string& my_name);
    // The room as a later update gives it.
    void set_room(const RoomInfo& room) { _room_info = room; }
    // The user left the room: idle, no timer running.
    void leave();
    // Idle after a battle ended (result or abort): nobody solving, the timers stopped.
    void end_battle();
    // The connection to the server ended: the battle cannot go on. Idle, the clock
    // stopped, and the recording dropped, so nothing of this battle is stored as if it
    // had been played to its end.
    void connection_lost();

    // The user's own move: timed, checked for the solved state, sent and recorded.
    // Nothing outside inspection and solving.
    void local_move(const QString& move);
    // The user's DNF during inspection or solving, before the own finish; false (nothing
    // done) at any other time.
    bool declare_dnf();
    // Whether the user may still give up: seated, in inspection or solving, neither
    // finished nor given up yet.
    bool can_give_up() const;

    // What the result of the current battle takes: the recording and the scramble, whether
    // the user gave up (the seat goes later), and whether a result of this battle was
    // already taken (the server may send one more than once).
    struct Result {
        std::optional<BattleReplayData> recording;
        std::string scramble;
        bool gave_up = false;
        bool repeated = false;
    };
    Result take_result();

    BattlePhase phase() const { return _phase; }
    int countdown_remaining() const { return _countdown_remaining; }
    int inspection_remaining() const { return _inspection_remaining; }
    // 0 none, 2 for a solve started after 15 s of inspection, -1 once it ran out.
    int inspection_penalty() const { return _inspection_penalty; }
    bool is_solving() const { return _is_solving; }
    bool dnf_sent() const { return _dnf_sent; }
    // The own solve reached the solved state in this battle.
    bool own_finished() const { return _own_finished; }
    int move_count() const { return _move_count; }
    const std::string& current_scramble() const { return _current_scramble; }
    // The recording of the current battle, from its countdown until the result.
    const std::optional<BattleReplayData>& battle_replay() const { return _battle_replay; }
    bool auto_leave_seat_after_result() const { return _auto_leave_seat_after_result; }
    const IntervalTimer& countdown_timer() const { return *_countdown_timer; }
    const IntervalTimer& solve_timer() const { return *_solve_timer; }

signals:
    void countdown_started();
    // The countdown's seconds still to go (not sent for 0).
    void countdown_second(int remaining);
    void inspection_started(const QString& scramble, const QString& scramble_source);
    // The own time during inspection: the seconds left, "+2" or "DNF", and their colour.
    void inspection_shown(const QString& text, const QString& color);
    // The inspection ran out: the user's DNF (sent when seated).
    void inspection_ran_out();
    // The server started the solving phase.
    void solving_started();
    // The user's first turn started the own solve.
    void own_solve_started();
    // The own running time, with the +2 when it applies.
    void own_time_running(std::int64_t time_ms);
    void own_solved(std::int64_t time_ms);
    void own_move_made(const QString& move, std::int64_t battle_time);
    void aborted(const QString& reason);
    // Another competitor's messages, checked; the user's own relayed ones are left out
    // where they were shown already.
    void remote_move(const QString& player_name, const QString& move, std::int64_t battle_time);
    void remote_solve_started(const QString& player_name);
    void remote_finished(const QString& player_name, std::int64_t time_ms);
    void remote_dnf(const QString& player_name);

private:
    void _on_battle_countdown(const OnlinePayload& payload);
    void _on_battle_inspection(const OnlinePayload& payload);
    void _on_battle_start(const OnlinePayload& payload);
    void _on_battle_abort(const OnlinePayload& payload);
    void _on_move_received(const OnlinePayload& payload);
    void _on_solve_started(const OnlinePayload& payload);
    void _on_player_finished(const OnlinePayload& payload);
    void _on_player_dnf(const OnlinePayload& payload);
    void _on_countdown_tick();
    void _update_solve_time();
    // The user's own DNF: sent and recorded.
    void _give_dnf();
    void _stop_timers();
    bool _is_own_echo(const std::string& player_name) const;

    OnlineNetworkManager* _network;
    const Clock* _clock = &system_clock();
    std::unique_ptr<IntervalTimer> _countdown_timer;
    std::unique_ptr<IntervalTimer> _solve_timer;
    std::function<bool()> _solved;
    RoomInfo _room_info;
    std::string _my_name;

    BattlePhase _phase = BattlePhase::IDLE;
    BattleClock _battle_clock;
    int _countdown_remaining = 0;
    int _inspection_remaining = 0;
    int _inspection_penalty = 0;
    bool _is_solving = false;
    std::int64_t _solve_start_time = 0;  // monotonic milliseconds
    std::int64_t _solve_start_t = 0;     // battle time of the solve start
    bool _dnf_sent = false;
    bool _own_finished = false;
    int _move_count = 0;
    std::string _current_scramble;
    std::optional<BattleReplayData> _battle_replay;
    bool _auto_leave_seat_after_result = false;
    // A result of the current battle was handled; a repeated one stores nothing. A
    // countdown or another room starts afresh.
    bool _battle_result_taken = false;
};

}  // namespace korvane
