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
    std::size_t n = 1;
    if (v.is_structured())
        for (const auto& child : v) {
            if (n > limit) break;
            n += settings_values(child, limit - std::min(limit, n));
        }
    return n;
}

std::string room_full_text() { return BattleServerCore::text("online_room_full"); }

}  // namespace

RoomTable::RoomTable(const ServerLimits& limits, const Clock& clock, const LoopStallMeter& stalls, std::mt19937_64& rng,
                     BattleScrambler* scrambler, Host& host)
    : _limits(limits), _clock(clock), _stalls(stalls), _rng(rng), _scrambler(scrambler), _host(host) {}

std::uint64_t RoomTable::find(std::string_view id) const {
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
    const auto it = _rooms.find(room_of(conn));
    return it != _rooms.end() && it->second.judge->competing(conn);
}

BattleJudge& RoomTable::judge(std::uint64_t key) { return *_rooms.at(key).judge; }

RoomTable::Room* RoomTable::_room(ConnectionId conn) {
    const auto it = _rooms.find(room_of(conn));
    return it == _rooms.end() ? nullptr : &it->second;
}

RoomTable::Member& RoomTable::_member(Room& r, ConnectionId conn) {
    return *std::find_if(r.members.begin(), r.members.end(), [&](const Member& m) { return m.conn == conn; });
}

int RoomTable::_players(const Room& r) const {
    return static_cast<int>(std::count_if(r.members.begin(), r.members.end(), [](const Member& m) { return !m.spectator; }));
}

int RoomTable::_seated(const Room& r) const {
    return static_cast<int>(std::count_if(r.members.begin(), r.members.end(), [](const Member& m) { return m.seated; }));
}

std::uint64_t RoomTable::open(const Spec& spec, ConnectionId host) {
    const std::uint64_t key = ++_serial;
    Room& r = _rooms[key];
    r.key = key;
    r.id = std::to_string(key);
    r.spec = spec;
    r.host = host;
    BattleJudge::Hooks hooks;
    hooks.broadcast = [this, &r](const std::string& bytes, ConnectionId except) { broadcast(r.key, bytes, except); };
    hooks.phase_changed = [this] { _host.rooms_changed(); };
    hooks.ended = [this, &r] {
        // Back to the room: seats stay, readiness is asked again.
        for (Member& m : r.members) m.ready = false;
        update(r.key);
    };
    if (_scrambler)
        hooks.ask_scramble = [this, key](int size, std::uint64_t battle) {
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
    if (spectator) {
        if (!r.spec.allow_spectators) return BattleServerCore::text("online_no_spectators");
        if (static_cast<int>(r.members.size()) - _players(r) >= _limits.max_spectators) return room_full_text();
    } else if (_players(r) >= r.spec.max_players) {
        return room_full_text();
    }
    return {};
}

void RoomTable::enter(ConnectionId conn, std::uint64_t key, bool spectator) {
    Room& r = _rooms.at(key);
    Member m;
    m.conn = conn;
    m.spectator = spectator;
    if (!spectator && !r.judge->running() && _seated(r) < r.spec.max_players) {
        m.seated = true;
        m.seat_seq = r.next_seat++;
    }
    r.members.push_back(m);
    _room_of[conn] = key;
    update(key);
    // The colours and key maps the others sent before this member came.
    for (const Member& other : r.members)
        if (other.conn != conn && !other.settings.empty()) _host.room_send(conn, other.settings);
    _host.rooms_changed();
}

void RoomTable::leave(ConnectionId conn) {
    const auto it = _rooms.find(room_of(conn));
    _room_of.erase(conn);
    if (it == _rooms.end()) return;
    Room& r = it->second;
    r.judge->leave(conn);
    r.members.erase(std::remove_if(r.members.begin(), r.members.end(), [&](const Member& m) { return m.conn == conn; }),
                    r.members.end());
    _host.rooms_changed();
    if (r.members.empty()) {
        _rooms.erase(it);
        return;
    }
    if (r.host == conn) {
        const auto next = std::find_if(r.members.begin(), r.members.end(), [](const Member& m) { return !m.spectator; });
        r.host = (next != r.members.end() ? *next : r.members.front()).conn;
    }
    update(r.key);
    r.judge->settle();
}

OnlinePayload RoomTable::_info(const Room& r) const {
    RoomInfo info;
    info.room_name = r.spec.name;
    info.cube_size = r.spec.cube_size;
    std::vector<const Member*> seated;
    for (const Member& m : r.members) {
        const std::string* name = _host.room_member_name(m.conn);
        if (!name) continue;
        (m.spectator ? info.spectators : info.players).push_back(*name);
        if (m.seated) seated.push_back(&m);
    }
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
        e.player_count = _players(r);
        e.max_players = r.spec.max_players;
        e.spectator_count = static_cast<int>(r.members.size()) - e.player_count;
        e.allow_spectators = r.spec.allow_spectators;
        e.state = static_cast<int>(r.judge->phase());
        list.rooms.push_back(std::move(e));
    }
    return list.to_payload();
}

void RoomTable::broadcast(std::uint64_t key, const std::string& bytes, ConnectionId except) {
    for (const Member& m : _rooms.at(key).members)
        if (m.conn != except) _host.room_send(m.conn, bytes);
}

void RoomTable::update(std::uint64_t key) {
    const Room& r = _rooms.at(key);
    broadcast(key, OnlinePacket::build(OnlineMsgType::ROOM_UPDATE, _info(r), r.id));
}

void RoomTable::start_at(std::uint64_t key, std::int64_t at_ms) {
    Room& r = _rooms.at(key);
    for (Member& m : r.members) m.ready = true;
    update(key);
    r.auto_start_at = at_ms;
}

std::string RoomTable::seat(ConnectionId conn, bool take) {
    Room& r = *_room(conn);
    Member& m = _member(r, conn);
    if (r.judge->running()) return "Seats do not change during a battle.";
    if (take) {
        if (m.seated) {
            update(r.key);
            return {};
        }
        if (m.spectator && _players(r) >= r.spec.max_players) return room_full_text();
        if (_seated(r) >= r.spec.max_players) return room_full_text();
        m.spectator = false;
        m.seated = true;
        m.seat_seq = r.next_seat++;
    } else {
        m.seated = false;
        m.ready = false;
    }
    update(r.key);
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
    update(r.key);
    _maybe_auto_start(r);
    return {};
}

std::string RoomTable::force_start(ConnectionId conn) {
    Room& r = *_room(conn);
    if (r.host != conn) return "Only the host can start the battle.";
    if (r.judge->running()) return {};
    if (_seated(r) < 2) return "At least two seated players are needed to start.";
    _start_countdown(r);
    return {};
}

void RoomTable::_maybe_auto_start(Room& r) {
    if (r.judge->running()) return;
    const int seated = _seated(r);
    const bool all_ready = std::all_of(r.members.begin(), r.members.end(), [](const Member& m) { return !m.seated || m.ready; });
    // Every seat taken and everyone ready; with free seats the host decides.
    if (seated >= 2 && seated == r.spec.max_players && all_ready) _start_countdown(r);
}

void RoomTable::_start_countdown(Room& r) {
    r.auto_start_at = 0;
    std::vector<const Member*> seated;
    for (const Member& m : r.members)
        if (m.seated) seated.push_back(&m);
    std::stable_sort(seated.begin(), seated.end(), [](const auto* a, const auto* b) { return a->seat_seq < b->seat_seq; });
    std::vector<BattleJudge::Entrant> entrants;
    for (const Member* m : seated) {
        const std::string* name = _host.room_member_name(m->conn);
        if (!name) throw std::out_of_range("a seated member has no connection");
        entrants.push_back({m->conn, *name});
    }
    for (Member& m : r.members) m.ready = false;
    r.judge->start(entrants);
}

std::string RoomTable::player_settings(ConnectionId conn, const std::string& name, const OnlinePayload& p) {
    Room& r = *_room(conn);
    if (settings_values(p, MAX_SETTINGS_VALUES) > MAX_SETTINGS_VALUES) return "Player settings too large.";
    PlayerSettings s = PlayerSettings::from_payload(p);
    s.player_name = name;
    std::string bytes = OnlinePacket::build(OnlineMsgType::PLAYER_SETTINGS, s.to_payload(), r.id);
    if (bytes.size() > _limits.max_player_settings_bytes) return "Player settings too large.";
    broadcast(r.key, bytes, conn);
    _member(r, conn).settings = std::move(bytes);
    return {};
}

void RoomTable::tick(std::int64_t now_ms) {
    std::vector<std::uint64_t> keys;
    for (const auto& [key, r] : _rooms) keys.push_back(key);
    for (const std::uint64_t key : keys) {
        const auto it = _rooms.find(key);
        if (it == _rooms.end()) continue;
        Room& r = it->second;
        if (r.auto_start_at && now_ms >= r.auto_start_at && r.judge->phase() == RoomState::WAITING) {
            r.auto_start_at = 0;
            if (_seated(r) >= 2) _start_countdown(r);
        }
        r.judge->tick();
    }
}

}  // namespace korvane
