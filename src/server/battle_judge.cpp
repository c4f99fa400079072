#include "server/battle_judge.h"
#include "server/packet_text.h"

#include "protocol/online_payloads.h"
#include "server/battle_ranking.h"
#include "server/console_repeats.h"
#include "server/solve_timing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// Moves relayed as sent: a token of the puzzles' notations, printable ASCII without blanks.
constexpr std::size_t MAX_MOVE_CHARS = 16;
// Battle times sent by a client are milliseconds since t0 on its own clock; anything
// beyond a day either way is nonsense and is replaced by the server's own reading.
constexpr std::int64_t MAX_BATTLE_OFFSET_MS = 86'400'000;
// How long after the countdown a battle waits for its scramble before it takes random
// moves: an engine still building its tables right after the start may take this long.
constexpr std::int64_t SCRAMBLE_WAIT_MS = 5000;
// Told to a finisher whose turns came too fast to have been sent as they were made.
constexpr const char* HELD_BACK_NOTICE =
    "Your turns reached the server faster than a person can turn, so your time counts from the start of the "
    "inspection.";

bool relayable_move(const std::string& move) {
    if (move.empty() || move.size() > MAX_MOVE_CHARS) return false;
    return std::all_of(move.begin(), move.end(), [](char ch) { return ch > 0x20 && ch < 0x7F && ch != '"'; });
}


// Whether a number of the payload, when present, lies within the protocol's whole numbers:
// a signed 64-bit integer whose magnitude is one too (so not -2^63), or a finite value
// below 2^63 either way. Values of other types are no numbers and pass.
bool within_protocol_range(const OnlinePayload& p, std::string_view key) {
    const auto it = p.find(key);
    if (it == p.end()) return true;
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (it->is_number_integer()) return it->get<std::int64_t>() != std::numeric_limits<std::int64_t>::min();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        return std::isfinite(v) && std::fabs(v) < 9.2e18;
    }
    return true;
}

// |t| > limit without taking |t|, which is undefined for the lowest int64.
bool offset_beyond(std::int64_t t, std::int64_t limit) { return t < -limit || t > limit; }

}  // namespace

BattleJudge::BattleJudge(std::string room_id, int cube_size, const ServerLimits& limits, const Clock& clock,
                         const LoopStallMeter& stalls, std::mt19937_64& rng, Hooks hooks)
    : _room_id(std::move(room_id)), _cube_size(cube_size), _limits(limits), _clock(clock), _stalls(stalls), _rng(rng),
      _hooks(std::move(hooks)) {}

bool BattleJudge::running() const {
    return _phase == RoomState::COUNTDOWN || _phase == RoomState::INSPECTION || _phase == RoomState::SOLVING;
}

bool BattleJudge::competing(ConnectionId conn) const {
    return running() &&
           std::any_of(_competitors.begin(), _competitors.end(), [&](const Competitor& k) { return k.conn == conn; });
}

BattleJudge::Competitor* BattleJudge::_competitor(ConnectionId conn) {
    const auto it = std::find_if(_competitors.begin(), _competitors.end(), [&](const Competitor& k) { return k.conn == conn; });
    return it == _competitors.end() ? nullptr : &*it;
}

void BattleJudge::_broadcast(std::string_view type, const OnlinePayload& payload, ConnectionId except) {
    _hooks.broadcast(OnlinePacket::build(type, payload, _room_id), except);
}

std::int64_t BattleJudge::_battle_now() const {
    return static_cast<std::int64_t>(std::llround(_clock.wall_seconds() * 1000.0)) - _t0_wall_ms;
}

std::int64_t BattleJudge::_served_since(std::int64_t since_ms) const {
    const std::int64_t now = _clock.now_ms();
    return now - since_ms - _stalls.stalled_between(since_ms, now);
}

void BattleJudge::start(const std::vector<Entrant>& entrants) {
    _phase = RoomState::COUNTDOWN;
    _countdown_ms = _clock.now_ms();
    _t0_wall_ms = static_cast<std::int64_t>(std::llround(_clock.wall_seconds() * 1000.0));
    _scramble.clear();
    _competitors.clear();
    ++_battle;
    _next_scramble.reset();
    if (_hooks.ask_scramble)
        _hooks.ask_scramble(_cube_size, _battle);
    else
        _next_scramble = random_move_battle_scramble(_cube_size, _rng);
    Json players = Json::array();
    for (const Entrant& e : entrants) {
        Competitor k;
        k.conn = e.conn;
        k.name = e.name;
        players.push_back(k.name);
        _competitors.push_back(std::move(k));
    }
    _broadcast(OnlineMsgType::BATTLE_COUNTDOWN, Json{{"t0", _t0_wall_ms}, {"players", players}});
    _hooks.phase_changed();
}

void BattleJudge::scramble_arrived(std::uint64_t battle, BattleScramble scramble) {
    // A battle that ended while its scramble was being made.
    if (battle != _battle || _phase != RoomState::COUNTDOWN) return;
    _next_scramble = std::move(scramble);
    if (_clock.now_ms() - _countdown_ms >= ONLINE_COUNTDOWN_MS) _start_inspection();
}

void BattleJudge::_start_inspection() {
    _phase = RoomState::INSPECTION;
    _inspection_ms = _clock.now_ms();
    BattleScramble scramble = _next_scramble ? std::move(*_next_scramble) : random_move_battle_scramble(_cube_size, _rng);
    _next_scramble.reset();
    _scramble = std::move(scramble.text);
    BattleInspection inspection;
    inspection.scramble = _scramble;
    inspection.scramble_source = scramble.source;
    _broadcast(OnlineMsgType::BATTLE_INSPECTION, inspection.to_payload());
    for (Competitor& k : _competitors) k.puzzle = std::make_unique<BattlePuzzle>(_cube_size, _scramble);
    _hooks.phase_changed();
}

void BattleJudge::tick() {
    const std::int64_t now = _clock.now_ms();
    if (_phase == RoomState::COUNTDOWN && now - _countdown_ms >= ONLINE_COUNTDOWN_MS) {
        // The inspection waits for its scramble a while, then takes random moves.
        if (_next_scramble) {
            _start_inspection();
        } else if (now - _countdown_ms >= ONLINE_COUNTDOWN_MS + SCRAMBLE_WAIT_MS) {
            server_console("[Server] Room " + _room_id + ": the scramble was late; random moves instead",
                           {"room given random moves for a late scramble", "rooms given random moves for late scrambles"});
            _start_inspection();
        }
    }
    if (_phase != RoomState::INSPECTION && _phase != RoomState::SOLVING) return;
    const std::int64_t served = _served_since(_inspection_ms);
    for (Competitor& k : _competitors) {
        if (k.done()) continue;
        const bool inspection_over =
            !k.started && judge_inspection(served, _limits.network_slack_ms) == InspectionVerdict::DNF;
        const bool solve_over = served >= INSPECTION_MS + _limits.max_solve_ms;
        if (inspection_over || solve_over) _declare_dnf(k, true);
    }
    settle();
}

std::string BattleJudge::move(ConnectionId conn, const OnlinePayload& p) {
    Competitor* k = _competitor(conn);
    if (!k || (_phase != RoomState::INSPECTION && _phase != RoomState::SOLVING)) return {};
    if (k->dnf) return {};
    const std::string action = payload_text(p, "action");
    if (!relayable_move(action)) return "Malformed move.";
    if (!within_protocol_range(p, "timestamp") || !within_protocol_range(p, "solve_start_timestamp"))
        return "Malformed move.";
    if (k->moves >= _limits.max_moves_per_battle) return {};
    std::int64_t t = payload_whole(p, "timestamp").value_or(_battle_now());
    if (offset_beyond(t, MAX_BATTLE_OFFSET_MS)) t = _battle_now();
    ++k->moves;
    if (k->puzzle && !k->finished) k->puzzle->apply_move(action);
    const bool rotation = is_whole_puzzle_turn(action);
    if (!k->started && !rotation && !_start_solve(*k, payload_whole(p, "solve_start_timestamp"), t)) return {};
    if (!rotation && !k->finished) {
        ++k->solve_turns;
        k->pace.turn(_clock.now_ms());
    }
    _broadcast(OnlineMsgType::MOVE, Json{{"player_name", k->name}, {"action", action}, {"timestamp", t}}, conn);
    return {};
}

bool BattleJudge::_start_solve(Competitor& k, std::optional<std::int64_t> claimed_start, std::int64_t t) {
    // The solve starts with the first turn that is not a rotation, whatever the packet
    // says: a solve turned during inspection has started, with or without a claimed start.
    const std::int64_t now = _clock.now_ms();
    const InspectionVerdict verdict = judge_inspection(_served_since(_inspection_ms), _limits.network_slack_ms);
    if (verdict == InspectionVerdict::DNF) {
        _declare_dnf(k, true);
        settle();
        return false;
    }
    k.started = true;
    k.start_seen_ms = now;
    k.pace = TurnPace(now, _stalls.stalled_between(_inspection_ms, now));
    k.penalty_ms = verdict == InspectionVerdict::PLUS_TWO ? INSPECTION_PENALTY_MS : 0;
    // The others are shown the start on the mover's clock when it gave a sane one.
    const std::int64_t s = claimed_start && *claimed_start > 0 && *claimed_start <= t ? *claimed_start : t;
    _broadcast(OnlineMsgType::SOLVE_START, Json{{"player_name", k.name}, {"timestamp", s}}, k.conn);
    if (_phase == RoomState::INSPECTION) {
        _phase = RoomState::SOLVING;
        _broadcast(OnlineMsgType::BATTLE_START, Json::object());
        _hooks.phase_changed();
    }
    return true;
}

std::string BattleJudge::finish(ConnectionId conn, const OnlinePayload& p) {
    Competitor* k = _competitor(conn);
    if (!k || (_phase != RoomState::INSPECTION && _phase != RoomState::SOLVING) || k->done()) return {};
    if (!k->started) return "A finish without a solve start was ignored.";
    if (!k->puzzle || !k->puzzle->is_solved()) return "Your moves do not solve the scramble; the finish was not counted.";
    // The server's own clock ran from the first turn; a claim that undercuts it is not believed,
    // nor a solve faster than its turns can be made, nor the timing of turns held back.
    SeenSolve seen;
    seen.solve_ms = _served_since(k->start_seen_ms);
    seen.shown_ms = _served_since(_inspection_ms);
    seen.penalty_ms = k->penalty_ms;
    seen.turns = k->solve_turns;
    seen.lead_ms = k->pace.lead_ms();
    const std::int64_t time_ms = credited_solve_time(
        payload_whole(p, "time_ms"), seen, _limits.turn_lead_allowance_ms, _limits.network_slack_ms,
        static_cast<std::int64_t>(_limits.max_solve_ms) + INSPECTION_PENALTY_MS);
    std::string notice;
    if (held_back(seen, _limits.turn_lead_allowance_ms)) {
        server_console("[Server] Room " + _room_id + ": " + k->name + "'s turns arrived " + std::to_string(seen.lead_ms) +
                       " ms ahead of a person's pace; the solve was timed from the inspection's start");
        notice = HELD_BACK_NOTICE;
    }
    std::int64_t t = payload_whole(p, "local_timestamp").value_or(_battle_now());
    if (t <= 0 || offset_beyond(t, MAX_BATTLE_OFFSET_MS)) t = _battle_now();
    k->finished = true;
    k->time_ms = time_ms;
    _broadcast(OnlineMsgType::FINISH, Json{{"player_name", k->name}, {"time_ms", k->time_ms}, {"timestamp", t}}, conn);
    settle();
    return notice;
}

void BattleJudge::give_up(ConnectionId conn) {
    Competitor* k = _competitor(conn);
    if (!k || !running() || k->done()) return;
    _declare_dnf(*k, false);
    settle();
}

void BattleJudge::leave(ConnectionId conn) {
    Competitor* k = _competitor(conn);
    if (!k) return;
    if (!k->done()) _declare_dnf(*k, false);
    k->conn = 0;
}

void BattleJudge::_declare_dnf(Competitor& k, bool tell_self) {
    k.dnf = true;
    k.time_ms = k.started ? _clock.now_ms() - k.start_seen_ms : 0;
    _broadcast(OnlineMsgType::DNF, Json{{"player_name", k.name}, {"timestamp", _battle_now()}}, tell_self ? 0 : k.conn);
}

void BattleJudge::settle() {
    if (!running()) return;
    if (!std::all_of(_competitors.begin(), _competitors.end(), [](const Competitor& k) { return k.done(); })) return;
    std::vector<CompetitorOutcome> outcomes;
    for (const Competitor& k : _competitors) outcomes.push_back({k.name, k.finished, k.time_ms, k.moves});
    BattleResults results;
    results.results = rank_battle(outcomes);
    _phase = RoomState::RESULT;
    _broadcast(OnlineMsgType::BATTLE_RESULT, results.to_payload());
    _phase = RoomState::WAITING;
    _competitors.clear();
    _scramble.clear();
    _hooks.ended();
    _hooks.phase_changed();
}

}  // namespace korvane
