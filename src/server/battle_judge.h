#pragma once

#include "core/clock.h"
#include "protocol/online_codes.h"
#include "protocol/online_packet.h"
#include "server/battle_puzzle.h"
#include "server/battle_scrambler.h"
#include "server/loop_stall_meter.h"
#include "server/server_config.h"
#include "server/solve_timing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace korvane {

using ConnectionId = std::uint64_t;

// The referee of one room's battles: who competes, the countdown, the inspection and solve
// limits, the moves each competitor makes on its own copy of the scramble, finishes, DNFs
// and the ranking at the end. It keeps the phase the room is in; the room keeps who is in
// it. Every time is judged on the server's monotonic clock with the loop's stalls left out;
// the wall clock only gives the battle's t0 that clients count from. One thread only.
class BattleJudge {
public:
    // What the judge asks of its room. Every hook is required but `ask_scramble`.
    struct Hooks {
        // To everybody in the room but `except` (0: nobody left out).
        std::function<void(const std::string& bytes, ConnectionId except)> broadcast;
        // The phase changed: the room lists show it.
        std::function<void()> phase_changed;
        // The results were sent and the judge is waiting again.
        std::function<void()> ended;
        // Asks for battle `battle`'s scramble, answered by scramble_arrived() later. Without
        // it the judge takes random moves at once.
        std::function<void(int cube_size, std::uint64_t battle)> ask_scramble;
    };
    struct Entrant {
        ConnectionId conn = 0;
        std::string name;
    };

    // `rng` gives the random moves of a scramble that did not come; the judge keeps it
    // by reference.
    BattleJudge(std::string room_id, int cube_size, const ServerLimits& limits, const Clock& clock,
                const LoopStallMeter& stalls, std::mt19937_64& rng, Hooks hooks);

    RoomState phase() const { return _phase; }
    // Counting down, inspecting or solving.
    bool running() const;
    // Whether `conn` competes in the running battle.
    bool competing(ConnectionId conn) const;

    // Starts the countdown for these competitors, in seat order.
    void start(const std::vector<Entrant>& entrants);
    // The scramble of battle `battle`; ignored unless that battle is still counting down.
    void scramble_arrived(std::uint64_t battle, BattleScramble scramble);
    // The timers: the inspection after the countdown, DNFs past the limits, the end.
    void tick();

    // A competitor's packets. Each returns the refusal (or, for a finish, the notice) to
    // tell the sender, or an empty text; a packet of somebody who does not compete, or out
    // of its phase, is dropped silently.
    std::string move(ConnectionId conn, const OnlinePayload& p);
    std::string finish(ConnectionId conn, const OnlinePayload& p);
    void give_up(ConnectionId conn);
    // The competitor left the room: a DNF when it had not finished. The room calls settle()
    // once it has told the others who is left.
    void leave(ConnectionId conn);
    // Ends the battle with its results when every competitor is done.
    void settle();

private:
    struct Competitor {
        ConnectionId conn = 0;  // 0 once gone
        std::string name;
        bool started = false;
        std::int64_t start_seen_ms = 0;  // when the server saw the solve's first turn
        std::int64_t penalty_ms = 0;     // the +2 of a late start, as the server judged it
        int solve_turns = 0;             // turns that are no rotation, from the first one on
        TurnPace pace;                   // how those turns arrived
        bool finished = false;
        bool dnf = false;
        std::int64_t time_ms = 0;
        int moves = 0;
        // The competitor's puzzle as its moves turned it, so that a finish
        // whose moves do not solve the scramble is not believed.
        std::unique_ptr<BattlePuzzle> puzzle;
        bool done() const { return finished || dnf; }
    };

    Competitor* _competitor(ConnectionId conn);
    void _broadcast(std::string_view type, const OnlinePayload& payload, ConnectionId except = 0);
    void _start_inspection();
    // Starts a competitor's solve at its first turn that is no rotation; false (and a DNF)
    // when its inspection had run out.
    bool _start_solve(Competitor& k, std::optional<std::int64_t> claimed_start, std::int64_t t);
    void _declare_dnf(Competitor& k, bool tell_self);
    // Milliseconds since t0 on the wall clock, as the clients count.
    std::int64_t _battle_now() const;
    // Milliseconds from `since_ms` to now that the server was running, its stalls left out.
    std::int64_t _served_since(std::int64_t since_ms) const;

    std::string _room_id;
    int _cube_size;
    const ServerLimits& _limits;
    const Clock& _clock;
    const LoopStallMeter& _stalls;
    std::mt19937_64& _rng;
    Hooks _hooks;

    RoomState _phase = RoomState::WAITING;
    std::int64_t _countdown_ms = 0;
    std::int64_t _inspection_ms = 0;
    std::int64_t _t0_wall_ms = 0;
    std::uint64_t _battle = 0;  // which battle a scramble's answer belongs to
    std::optional<BattleScramble> _next_scramble;  // arrived during the countdown
    std::string _scramble;
    std::vector<Competitor> _competitors;
};

}  // namespace korvane
