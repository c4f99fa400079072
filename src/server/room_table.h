#pragma once

#include "core/clock.h"
#include "protocol/online_packet.h"
#include "server/battle_judge.h"
#include "server/battle_scrambler.h"
#include "server/loop_stall_meter.h"
#include "server/rate_budget.h"
#include "server/server_config.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvane {

// The server's rooms: who is in which, seats and their order, readiness, spectators, the
// host and who follows a host that leaves, the players' settings and who has been sent
// them, and the room information and list that clients show. Each room has a BattleJudge
// for its battles; the table starts them (the host's word, a full room all ready, a
// matched room's timer) and takes the room back when they end. Connections are the
// server's: the table asks its host for their names and sends through it. One thread only.
//
// Seats are what a room's size counts: a member without one (a spectator, a player who
// left a seat or found them all taken) counts against the spectator cap. The settings of
// seated members (their colours and key maps, which the others' battle views use) go to
// the other members coalesced: one member's at most once per settings interval, the
// latest of those sent meanwhile, and each receiver is sent others' settings no faster
// than its own byte rate, so that what a joiner is owed comes in over time.
class RoomTable {
public:
    class Host {
    public:
        virtual ~Host() = default;
        virtual void room_send(ConnectionId id, const std::string& bytes) = 0;
        // Bytes sent to members that the connection caused (the room's new state after its
        // step, its settings, the others' settings it was owed on entering): they count in
        // its budget of answers.
        virtual void room_charge(ConnectionId payer, std::size_t bytes) = 0;
        // The display name of a connection that is still there; nullptr when it is gone.
        virtual const std::string* room_member_name(ConnectionId id) const = 0;
        // The room list changed: the lobbies get it again.
        virtual void rooms_changed() = 0;
    };
    struct Spec {
        std::string name;
        std::string password_digest;  // SHA-256 of the password; empty for none
        std::string comment;
        int max_players = 2;
        int cube_size = 3;
        bool allow_spectators = true;
    };

    // Without a scrambler, scrambles are random moves made at once.
    RoomTable(const ServerLimits& limits, const Clock& clock, const LoopStallMeter& stalls, std::mt19937_64& rng,
              BattleScrambler* scrambler, Host& host);

    std::size_t size() const { return _rooms.size(); }
    // The room of a client's room id; 0 when there is none.
    std::uint64_t find(std::string_view id) const;
    // The room the connection is in; 0 for none.
    std::uint64_t room_of(ConnectionId conn) const;
    bool contains(std::uint64_t key) const { return _rooms.count(key) != 0; }
    // Of a room that exists.
    const std::string& id(std::uint64_t key) const;
    const std::string& name(std::uint64_t key) const;
    bool has_password(std::uint64_t key) const;
    bool password_matches(std::uint64_t key, const std::string& digest) const;
    // Whether the connection competes in the running battle of its room.
    bool competing(ConnectionId conn) const;
    BattleJudge& judge(std::uint64_t key);

    // A new room with `host` as its host, who still has to enter it.
    std::uint64_t open(const Spec& spec, ConnectionId host);
    // The refusal of a join, or an empty text when there is room. A player finds a free
    // seat, or else a place without one when the room may be watched.
    std::string may_join(std::uint64_t key, bool spectator) const;
    // Puts the connection in the room, in a free seat unless it watches or none is free
    // now; it must be in no room. Sends the room's new state; the others' settings follow.
    void enter(ConnectionId conn, std::uint64_t key, bool spectator);
    // Takes the connection out of its room (a DNF in a running battle); the last one out
    // closes the room.
    void leave(ConnectionId conn);
    // Sends the room's state to everybody in it; `payer` caused it.
    void update(std::uint64_t key, ConnectionId payer = 0);
    void broadcast(std::uint64_t key, const std::string& bytes, ConnectionId except = 0);
    // A matched room: everybody ready, its battle starting by itself at `at_ms`.
    void start_at(std::uint64_t key, std::int64_t at_ms);

    // A member's packets. Each returns the refusal to tell it, or an empty text.
    std::string seat(ConnectionId conn, bool take);
    std::string ready(ConnectionId conn, bool ready);
    std::string force_start(ConnectionId conn);
    std::string player_settings(ConnectionId conn, const OnlinePayload& p);

    // The timers: matched rooms' starts, every judge's, and the settings that are due.
    void tick(std::int64_t now_ms);
    // Bytes of settings one tick() sends in all (at least one packet); the rest go at later
    // calls, the rooms taking turns.
    static constexpr std::size_t MAX_SETTINGS_BYTES_PER_TICK = 256 * 1024;
    OnlinePayload list() const;

private:
    struct Member {
        ConnectionId conn = 0;
        bool spectator = false;
        bool seated = false;
        bool ready = false;
        std::uint64_t seat_seq = 0;
        std::string settings;               // its PLAYER_SETTINGS packet as the others get it
        std::uint64_t settings_serial = 0;  // when it was made; 0 for none
        // The latest that came within the settings interval of the one before.
        std::optional<OnlinePayload> waiting_settings;
        std::uint64_t joined_serial = 0;  // the settings serial when it entered
        // The serial of each other member's settings that it has been sent.
        std::vector<std::pair<ConnectionId, std::uint64_t>> has_settings;
    };
    struct Room {
        std::uint64_t key = 0;
        std::string id;
        Spec spec;
        ConnectionId host = 0;
        std::vector<Member> members;
        std::uint64_t next_seat = 1;
        std::int64_t auto_start_at = 0;  // a matched room's countdown; 0 for none
        std::unique_ptr<BattleJudge> judge;
    };

    Room* _room(ConnectionId conn);
    Member& _member(Room& r, ConnectionId conn);
    int _seated(const Room& r) const;
    // Members without a seat: they count against the spectator cap.
    int _seatless(const Room& r) const;
    OnlinePayload _info(const Room& r) const;
    void _maybe_auto_start(Room& r);
    void _start_countdown(Room& r);
    void _scramble_arrived(std::uint64_t key, std::uint64_t battle, BattleScramble scramble);
    // What a connection has been sent and may send of settings, kept across rooms so that
    // leaving and joining again starts nothing afresh.
    struct SettingsPace {
        RateBudget incoming;
        std::int64_t next_publish_ms = 0;
        std::size_t last_bytes = 0;  // of the settings packet it made last
    };
    SettingsPace& _pace(ConnectionId conn);
    // Makes the member's settings the ones that go out; a refusal, or an empty text.
    std::string _publish(Room& r, Member& m, const OnlinePayload& p, std::int64_t now_ms);
    // Publishes what waits and is due, and sends receivers the settings they lack as far
    // as their rates and `bytes_left` allow; false when nothing is left to do.
    bool _relay_settings(Room& r, std::int64_t now_ms, std::size_t& bytes_left);
    void _relay_due(std::int64_t now_ms);
    void _forget_rested_paces(std::int64_t now_ms);

    const ServerLimits& _limits;
    const Clock& _clock;
    const LoopStallMeter& _stalls;
    std::mt19937_64& _rng;
    BattleScrambler* _scrambler;
    Host& _host;
    std::map<std::uint64_t, Room> _rooms;
    std::unordered_map<ConnectionId, std::uint64_t> _room_of;
    std::uint64_t _serial = 0;
    std::uint64_t _settings_serial = 0;
    std::unordered_map<ConnectionId, SettingsPace> _paces;
    std::set<std::uint64_t> _settings_due;  // rooms with settings waiting or owed
    std::uint64_t _settings_turn = 0;       // the room served last: the next tick begins after it
    std::int64_t _last_pace_sweep_ms = 0;
};

}  // namespace korvane
