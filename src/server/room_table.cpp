/*
 * Keeps rooms as member lists, each beside a judge that runs its battles, and an index from
 * connection to room key by which a member's packets find their room. Joining, leaving, taking a
 * seat and getting ready change the lists first and then send out the whole room state. Player
 * settings take a slower path: a packet is published under a growing serial, and a receiver's
 * record of serials shows what it still lacks. Rooms with settings waiting or owed stand in a due
 * set, which tick() works off under a byte limit.
 */
#include "server/room_table.h"

#include "protocol/online_payloads.h"
#include "server/battle_server_core.h"
#include "server/password_hasher.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// A player's settings: colours and key maps of six puzzle sizes, a few hundred values.
constexpr std::size_t MAX_SETTINGS_VALUES = 4096;

// The values of a payload, counted up to a limit: reading a payload into records costs
// its number of values (keyed ones worse), so a handler looks at the count first.
std::size_t settings_values(const OnlinePayload& v, std::size_t limit) {
    // The value itself counts as one, and each child gets only what is left of the limit, so the
    // result is never above limit + 1 and the recursion goes no deeper than that. An array of five
    // numbers with limit 2 counts 1, 2, 3 and stops: 3 means too many, not the true count.
    std::size_t n = 1;
    if (v.is_structured())
        for (const auto& child : v) {
            if (n > limit) break;
            n += settings_values(child, limit - std::min(limit, n));
        }
    return n;
}

std::string room_full_text() { return BattleServerCore::text("online_room_full"); }

// The sweep walks every pace there is, so tick() does it once a second and not at each call.
constexpr std::int64_t PACE_SWEEP_MS = 1000;

}  // namespace

// Limits, clock, meter, random generator and host are kept by reference and must outlive the
// table. A scramble request holds this table's address too, so none may be answered after the
// table is gone.
RoomTable::RoomTable(const ServerLimits& limits, const Clock& clock, const LoopStallMeter& stalls, std::mt19937_64& rng,
                     BattleScrambler* scrambler, Host& host)
    : _limits(limits), _clock(clock), _stalls(stalls), _rng(rng), _scrambler(scrambler), _host(host) {}

std::uint64_t RoomTable::find(std::string_view id) const {
    // The whole text has to be a number: "12x", "-1", an empty text and one too large for 64 bits
    // all give 0. Leading zeros pass, so "007" finds room 7.
    std::uint64_t key = 0;
    const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), key);
    if (ec != std::errc() || end != id.data() + id.size() || key == 0) return 0;
    return _rooms.count(key) ? key : 0;
}

std::uint64_t RoomTable::room_of(ConnectionId conn) const {
    const auto it = _room_of.find(conn);
    return it == _room_of.end() ? 0 : it->second;
}

const std::string& RoomTable::id(std::uint64_t key) const { return _rooms.at(key).id; }

const std::string& RoomTable::name(std::uint64_t key) const { return _rooms.at(key).spec.name; }

bool RoomTable::has_password(std::uint64_t key) const { return !_rooms.at(key).spec.password_digest.empty(); }

bool RoomTable::password_matches(std::uint64_t key, const std::string& digest) const {
    return PasswordHasher::constant_time_equals(digest, _rooms.at(key).spec.password_digest);
}

bool RoomTable::competing(ConnectionId conn) const {
    // Room keys start at 1, so the 0 that room_of() gives for no room finds nothing here.
    const auto it = _rooms.find(room_of(conn));
    return it != _rooms.end() && it->second.judge->competing(conn);
}

BattleJudge& RoomTable::judge(std::uint64_t key) { return *_rooms.at(key).judge; }

// Null when the connection is in no room. The handlers of members' packets dereference the result
// at once, so they may be called only for a connection that has entered one.
RoomTable::Room* RoomTable::_room(ConnectionId conn) {
    const auto it = _rooms.find(room_of(conn));
    return it == _rooms.end() ? nullptr : &it->second;
}

// The connection must be a member of r, as the search result is not compared with the end. The
// reference points into the vector and is void once somebody enters or leaves.
RoomTable::Member& RoomTable::_member(Room& r, ConnectionId conn) {
    return *std::find_if(r.members.begin(), r.members.end(), [&](const Member& m) { return m.conn == conn; });
}

int RoomTable::_seated(const Room& r) const {
    return static_cast<int>(std::count_if(r.members.begin(), r.members.end(), [](const Member& m) { return m.seated; }));
}

int RoomTable::_seatless(const Room& r) const { return static_cast<int>(r.members.size()) - _seated(r); }

std::uint64_t RoomTable::open(const Spec& spec, ConnectionId host) {
    // Keys only count up and are not used again, so a late scramble for a closed room cannot reach
    // a newer one.
    const std::uint64_t key = ++_serial;
    Room& r = _rooms[key];
    r.key = key;
    r.id = std::to_string(key);
    r.spec = spec;
    r.host = host;
    BattleJudge::Hooks hooks;
    // Capturing r is sound because std::map never moves its nodes, and the judge holding these
    // hooks is owned by that same room. Another container for the rooms would break this.
    hooks.broadcast = [this, &r](const std::string& bytes, ConnectionId except) { broadcast(r.key, bytes, except); };
    hooks.phase_changed = [this] { _host.rooms_changed(); };
    hooks.ended = [this, &r] {
        // Back to the room: seats stay, readiness is asked again.
        for (Member& m : r.members) m.ready = false;
        update(r.key);
    };
    if (_scrambler)
        hooks.ask_scramble = [this, key](int size, std::uint64_t battle) {
            // The request can outlast the room, so it carries the key and looks the room up on
            // arrival, where a captured reference would dangle.
            _scrambler->request(size, [this, key, battle](BattleScramble s) { _scramble_arrived(key, battle, std::move(s)); });
        };
    r.judge = std::make_unique<BattleJudge>(r.id, spec.cube_size, _limits, _clock, _stalls, _rng, std::move(hooks));
    _host.rooms_changed();
    return key;
}

void RoomTable::_scramble_arrived(std::uint64_t key, std::uint64_t battle, BattleScramble scramble) {
    // A room that closed while its scramble was being made.
    const auto it = _rooms.find(key);
    if (it != _rooms.end()) it->second.judge->scramble_arrived(battle, std::move(scramble));
}

std::string RoomTable::may_join(std::uint64_t key, bool spectator) const {
    const Room& r = _rooms.at(key);
    // A player who finds a free seat during a battle gets past both spectator rules, even in a
    // room that allows no watching, and is then held only to the cap on members without a seat.
    const bool seat_free = _seated(r) < r.spec.max_players;
    if (spectator && !r.spec.allow_spectators) return BattleServerCore::text("online_no_spectators");
    if (!spectator && seat_free && !r.judge->running()) return {};
    // Without a seat: watching, or (a battle on) waiting for the free seat it leaves.
    if (!spectator && !r.spec.allow_spectators && !seat_free) return room_full_text();
    if (_seatless(r) >= _limits.max_spectators) return room_full_text();
    return {};
}

void RoomTable::enter(ConnectionId conn, std::uint64_t key, bool spectator) {
    Room& r = _rooms.at(key);
    Member m;
    m.conn = conn;
    m.spectator = spectator;
    // Settings with a serial up to this one were made before the member came, and
    // _relay_settings() charges those to the newcomer instead of their sender.
    m.joined_serial = _settings_serial;
    // The seat is decided here afresh, by the same conditions may_join() looks at; whoever fails
    // them still enters, without a seat.
    if (!spectator && !r.judge->running() && _seated(r) < r.spec.max_players) {
        m.seated = true;
        m.seat_seq = r.next_seat++;
    }
    r.members.push_back(m);
    _room_of[conn] = key;
    update(key, conn);
    // The colours and key maps the seated ones sent before this member came.
    _settings_due.insert(key);
    // An entry has a byte allowance of its own, apart from tick()'s. If anything is still owed
    // after it, the room stays in the due set for later ticks.
    std::size_t bytes = MAX_SETTINGS_BYTES_PER_TICK;
    if (!_relay_settings(r, _clock.now_ms(), bytes)) _settings_due.erase(key);
    _host.rooms_changed();
}

void RoomTable::leave(ConnectionId conn) {
    // The room has to be looked up before the next line erases the index entry that leads to it.
    const auto it = _rooms.find(room_of(conn));
    _room_of.erase(conn);
    if (it == _rooms.end()) return;
    Room& r = it->second;
    r.judge->leave(conn);
    r.members.erase(std::remove_if(r.members.begin(), r.members.end(), [&](const Member& m) { return m.conn == conn; }),
                    r.members.end());
    // Without this the others' records would grow with every connection that comes and goes.
    for (Member& m : r.members)
        std::erase_if(m.has_settings, [&](const auto& h) { return h.first == conn; });
    _host.rooms_changed();
    if (r.members.empty()) {
        _settings_due.erase(r.key);
        // This destroys the judge and r with it, so nothing below may run for an emptied room.
        _rooms.erase(it);
        return;
    }
    if (r.host == conn) {
        // Members stand in order of entry, so the longest present who is not a spectator becomes
        // host, seated or not. With watcher A, then players B and C, it is B; with watchers alone,
        // the first of them.
        const auto next = std::find_if(r.members.begin(), r.members.end(), [](const Member& m) { return !m.spectator; });
        r.host = (next != r.members.end() ? *next : r.members.front()).conn;
    }
    update(r.key, conn);
    // Last, because the judge's hooks lead back into this table, which by now has its members and
    // host in order.
    r.judge->settle();
}

OnlinePayload RoomTable::_info(const Room& r) const {
    RoomInfo info;
    info.room_name = r.spec.name;
    info.cube_size = r.spec.cube_size;
    std::vector<const Member*> seated;
    for (const Member& m : r.members) {
        // A member whose connection is gone has no name and is left out. Only named ones reach the
        // seated list, which is why the second lookup below can be dereferenced unchecked.
        const std::string* name = _host.room_member_name(m.conn);
        if (!name) continue;
        (m.spectator ? info.spectators : info.players).push_back(*name);
        if (m.seated) seated.push_back(&m);
    }
    // Order of taking seats, not of entering: with A on seat number 1 and B on 2, A standing up
    // and sitting down again gets 3, and the list reads B, A.
    std::stable_sort(seated.begin(), seated.end(), [](const auto* a, const auto* b) { return a->seat_seq < b->seat_seq; });
    for (const Member* m : seated) {
        const std::string& name = *_host.room_member_name(m->conn);
        info.seated_list.push_back(name);
        if (m->ready) info.ready_list.push_back(name);
    }
    if (const std::string* host = _host.room_member_name(r.host)) info.host_name = *host;
    info.can_force_start = r.judge->phase() == RoomState::WAITING && seated.size() >= 2;
    info.allow_spectators = r.spec.allow_spectators;
    return info.to_payload();
}

OnlinePayload RoomTable::list() const {
    RoomList list;
    for (const auto& [key, r] : _rooms) {
        RoomListEntry e;
        e.room_id = r.id;
        e.room_name = r.spec.name;
        e.has_password = !r.spec.password_digest.empty();
        e.comment = r.spec.comment;
        e.cube_size = r.spec.cube_size;
        e.player_count = _seated(r);
        e.max_players = r.spec.max_players;
        // Counts everybody without a seat, players waiting for one included, whereas the
        // spectators in _info() are only those who came to watch.
        e.spectator_count = _seatless(r);
        e.allow_spectators = r.spec.allow_spectators;
        e.state = static_cast<int>(r.judge->phase());
        list.rooms.push_back(std::move(e));
    }
    return list.to_payload();
}

void RoomTable::broadcast(std::uint64_t key, const std::string& bytes, ConnectionId except) {
    // The member list is walked while sending, so room_send() must not lead back into enter() or
    // leave().
    for (const Member& m : _rooms.at(key).members)
        if (m.conn != except) _host.room_send(m.conn, bytes);
}

void RoomTable::update(std::uint64_t key, ConnectionId payer) {
    const Room& r = _rooms.at(key);
    const std::string bytes = OnlinePacket::build(OnlineMsgType::ROOM_UPDATE, _info(r), r.id);
    // The payer is charged for all copies, its own too: a state of 600 bytes in a room of five
    // costs it 3000.
    if (payer) _host.room_charge(payer, bytes.size() * r.members.size());
    broadcast(key, bytes);
}

void RoomTable::start_at(std::uint64_t key, std::int64_t at_ms) {
    Room& r = _rooms.at(key);
    // Readiness is set directly, without _maybe_auto_start(), so a full room does not start at
    // once but waits for tick() to reach the time set below.
    for (Member& m : r.members) m.ready = true;
    update(key);
    r.auto_start_at = at_ms;
}

std::string RoomTable::seat(ConnectionId conn, bool take) {
    Room& r = *_room(conn);
    Member& m = _member(r, conn);
    if (r.judge->running()) return "Seats do not change during a battle.";
    if (take) {
        // Asking again for a seat already held only sends the state; seat number and readiness
        // stay.
        if (m.seated) {
            update(r.key, conn);
            return {};
        }
        if (_seated(r) >= r.spec.max_players) return room_full_text();
        m.spectator = false;
        m.seated = true;
        m.seat_seq = r.next_seat++;
        // Its settings, kept while it watched, now matter to the others.
        if (!m.settings.empty()) _settings_due.insert(r.key);
    } else {
        // The spectator flag stays off, so the member is still listed among the players and its
        // settings are kept for when it sits down again.
        m.seated = false;
        m.ready = false;
    }
    update(r.key, conn);
    _host.rooms_changed();
    _maybe_auto_start(r);
    return {};
}

std::string RoomTable::ready(ConnectionId conn, bool ready) {
    Room& r = *_room(conn);
    Member& m = _member(r, conn);
    if (!m.seated) return "Take a seat first.";
    if (r.judge->running()) return {};
    m.ready = ready;
    update(r.key, conn);
    _maybe_auto_start(r);
    return {};
}

std::string RoomTable::force_start(ConnectionId conn) {
    Room& r = *_room(conn);
    if (r.host != conn) return "Only the host can start the battle.";
    if (r.judge->running()) return {};
    // Readiness is not asked for here: the host can start with free seats and with players who are
    // not ready.
    if (_seated(r) < 2) return "At least two seated players are needed to start.";
    _start_countdown(r);
    return {};
}

void RoomTable::_maybe_auto_start(Room& r) {
    if (r.judge->running()) return;
    const int seated = _seated(r);
    // Members without a seat pass as ready, so a watcher never holds up the start.
    const bool all_ready = std::all_of(r.members.begin(), r.members.end(), [](const Member& m) { return !m.seated || m.ready; });
    // Every seat taken and everyone ready; with free seats the host decides.
    if (seated >= 2 && seated == r.spec.max_players && all_ready) _start_countdown(r);
}

void RoomTable::_start_countdown(Room& r) {
    // Cleared however the battle starts, or a matched room's timer would start a second one when
    // the room is waiting again.
    r.auto_start_at = 0;
    std::vector<const Member*> seated;
    for (const Member& m : r.members)
        if (m.seated) seated.push_back(&m);
    std::stable_sort(seated.begin(), seated.end(), [](const auto* a, const auto* b) { return a->seat_seq < b->seat_seq; });
    std::vector<BattleJudge::Entrant> entrants;
    for (const Member* m : seated) {
        const std::string* name = _host.room_member_name(m->conn);
        // Thrown before readiness is cleared or the judge is started, so no battle begins with an
        // entrant missing.
        if (!name) throw std::out_of_range("a seated member has no connection");
        entrants.push_back({m->conn, *name});
    }
    for (Member& m : r.members) m.ready = false;
    r.judge->start(entrants);
}

std::string RoomTable::player_settings(ConnectionId conn, const OnlinePayload& p) {
    Room& r = *_room(conn);
    if (settings_values(p, MAX_SETTINGS_VALUES) > MAX_SETTINGS_VALUES) return "Player settings too large.";
    Member& m = _member(r, conn);
    const std::int64_t now = _clock.now_ms();
    // This reference is used again after _publish() and _relay_settings(), which may add paces; an
    // unordered_map keeps references to its elements valid when it grows.
    SettingsPace& pace = _pace(conn);
    // Each one costs the sender what relaying it to everybody would, whether it goes out
    // now, later or never (a watcher's): a person's few fit its budget, a stream waits.
    const auto others = static_cast<double>(r.members.size() - 1);
    // With an interval of 1000 ms and a publication at 5000, packets at 5300 and 5600 both wait,
    // the second replacing the first, and one goes out from 6000 on.
    if (now < pace.next_publish_ms) {
        m.waiting_settings = p;
        _settings_due.insert(r.key);
        // The waiting packet has not been built, so the size of the last one built stands for it:
        // 2000 bytes and four others cost 8000.
        _host.room_charge(conn, static_cast<std::size_t>(static_cast<double>(pace.last_bytes) * others));
        return {};
    }
    // An older packet may still be waiting when its interval is over; left there, the relay below
    // would publish it over this newer one.
    m.waiting_settings.reset();
    const std::string refusal = _publish(r, m, p, now);
    _host.room_charge(conn, static_cast<std::size_t>(static_cast<double>(pace.last_bytes) * others));
    std::size_t left = MAX_SETTINGS_BYTES_PER_TICK;
    if (!_relay_settings(r, now, left)) _settings_due.erase(r.key);
    return refusal;
}

RoomTable::SettingsPace& RoomTable::_pace(ConnectionId conn) {
    const auto it = _paces.find(conn);
    if (it != _paces.end()) return it->second;
    SettingsPace& pace = _paces[conn];
    pace.incoming = RateBudget(_limits.settings_bytes_per_second, _limits.settings_burst_bytes);
    return pace;
}

std::string RoomTable::_publish(Room& r, Member& m, const OnlinePayload& p, std::int64_t now_ms) {
    // Built at most once an interval, so that a stream of them costs the thread little.
    SettingsPace& pace = _pace(m.conn);
    // Set before any return, so that a refused or unchanged packet uses up the interval too.
    pace.next_publish_ms = now_ms + _limits.settings_interval_ms;
    const std::string* name = _host.room_member_name(m.conn);
    if (!name) return {};
    PlayerSettings s = PlayerSettings::from_payload(p);
    // The server's name replaces whatever the payload claims, so nobody can send settings as
    // another player.
    s.player_name = *name;
    std::string bytes = OnlinePacket::build(OnlineMsgType::PLAYER_SETTINGS, s.to_payload(), r.id);
    pace.last_bytes = bytes.size();
    // The limit is on the packet as built for the others. After a refusal the earlier settings
    // stay in force, and the size noted above is still what the sender is charged.
    if (bytes.size() > _limits.max_player_settings_bytes) return "Player settings too large.";
    // The same again (the client sends them on taking a seat too) owes nobody anything.
    if (bytes == m.settings) return {};
    m.settings = std::move(bytes);
    m.settings_serial = ++_settings_serial;
    _settings_due.insert(r.key);
    return {};
}

bool RoomTable::_relay_settings(Room& r, std::int64_t now_ms, std::size_t& bytes_left) {
    bool owed = false;
    for (Member& m : r.members) {
        if (!m.waiting_settings) continue;
        if (now_ms < _pace(m.conn).next_publish_ms) {
            // True keeps the room in the due set, so that a later tick comes back to it.
            owed = true;
            continue;
        }
        const OnlinePayload p = std::move(*m.waiting_settings);
        m.waiting_settings.reset();
        const std::string refusal = _publish(r, m, p, now_ms);
        // No handler is waiting for this refusal, as the packet came in earlier, so it is sent as
        // a message of its own.
        if (!refusal.empty()) _host.room_send(m.conn, OnlinePacket::build(OnlineMsgType::ERROR, Json{{"message", refusal}}));
    }
    for (Member& to : r.members) {
        RateBudget& incoming = _pace(to.conn).incoming;
        for (const Member& from : r.members) {
            // Nobody shows a watcher's colours or keys: only a seat's settings go out.
            if (from.conn == to.conn || !from.seated || !from.settings_serial) continue;
            auto had = std::find_if(to.has_settings.begin(), to.has_settings.end(),
                                    [&](const auto& h) { return h.first == from.conn; });
            if (had != to.has_settings.end() && had->second >= from.settings_serial) continue;
            // Checked before sending and charged after, so a packet goes out whole or not at all:
            // with 1000 bytes left, one of 3000 is still sent and leaves 0.
            if (incoming.overdrawn(now_ms) || bytes_left == 0) {
                owed = true;
                continue;
            }
            // The sender paid for what it sent while the receiver was there; what the
            // receiver was owed on entering is its own doing.
            if (from.settings_serial <= to.joined_serial) _host.room_charge(to.conn, from.settings.size());
            _host.room_send(to.conn, from.settings);
            incoming.charge(static_cast<double>(from.settings.size()), now_ms);
            bytes_left -= std::min(bytes_left, from.settings.size());
            if (had == to.has_settings.end()) to.has_settings.emplace_back(from.conn, from.settings_serial);
            else had->second = from.settings_serial;
        }
    }
    return owed;
}

void RoomTable::_relay_due(std::int64_t now_ms) {
    if (_settings_due.empty()) return;
    std::size_t left = MAX_SETTINGS_BYTES_PER_TICK;
    // The rooms take turns, starting after the one served last when the bytes ran out.
    std::vector<std::uint64_t> order;
    // With rooms 3, 7 and 9 due and 7 served last, the order is 9, 3, 7. It is a copy because the
    // loop below erases from the set.
    for (auto it = _settings_due.upper_bound(_settings_turn); it != _settings_due.end(); ++it) order.push_back(*it);
    for (auto it = _settings_due.begin(); it != _settings_due.end() && *it <= _settings_turn; ++it) order.push_back(*it);
    for (const std::uint64_t key : order) {
        if (left == 0) break;
        const auto it = _rooms.find(key);
        if (it == _rooms.end() || !_relay_settings(it->second, now_ms, left)) _settings_due.erase(key);
        _settings_turn = key;
    }
}

void RoomTable::_forget_rested_paces(std::int64_t now_ms) {
    // A pace that is back where a fresh one starts is the same as none.
    for (auto it = _paces.begin(); it != _paces.end();) {
        SettingsPace& p = it->second;
        // All three must hold: an entry dropped sooner would give a connection that joins again a
        // full burst or an early publication.
        if (!room_of(it->first) && now_ms >= p.next_publish_ms && p.incoming.level(now_ms) >= _limits.settings_burst_bytes)
            it = _paces.erase(it);
        else
            ++it;
    }
}

void RoomTable::tick(std::int64_t now_ms) {
    // Keys are copied and looked up again because judges call out through hooks while this loop
    // runs, and a room may be gone by its turn.
    std::vector<std::uint64_t> keys;
    for (const auto& [key, r] : _rooms) keys.push_back(key);
    for (const std::uint64_t key : keys) {
        const auto it = _rooms.find(key);
        if (it == _rooms.end()) continue;
        Room& r = it->second;
        if (r.auto_start_at && now_ms >= r.auto_start_at && r.judge->phase() == RoomState::WAITING) {
            // Cleared before the seats are counted, so a matched room with fewer than two seated
            // loses its timer for good and is not tried again at each tick.
            r.auto_start_at = 0;
            if (_seated(r) >= 2) _start_countdown(r);
        }
        r.judge->tick();
    }
    _relay_due(now_ms);
    if (now_ms - _last_pace_sweep_ms >= PACE_SWEEP_MS) {
        _last_pace_sweep_ms = now_ms;
        _forget_rested_paces(now_ms);
    }
}

}  // namespace korvane
