#pragma once

#include "core/clock.h"
#include "protocol/online_codes.h"
#include "protocol/online_packet.h"
#include "storage/account_store.h"
#include "server/battle_judge.h"
#include "server/battle_scrambler.h"
#include "server/change_allowance.h"
#include "server/chat_desk.h"
#include "server/friend_updates.h"
#include "server/guess_throttle.h"
#include "server/lobby_broadcast.h"
#include "server/loop_stall_meter.h"
#include "server/matchmaking_queue.h"
#include "server/password_allowance.h"
#include "server/password_work.h"
#include "server/rate_budget.h"
#include "server/registration_gate.h"
#include "server/room_table.h"
#include "server/server_config.h"
#include "server/token_bucket.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvane {

// Where the server's packets go: implemented by the socket layer, and by tests.
class ServerOutbox {
public:
    virtual ~ServerOutbox() = default;
    // Queues one whole packet for the connection; nothing when it is gone.
    virtual void send(ConnectionId id, const std::string& bytes) = 0;
    // Bytes sent to others that the connection caused (its step in a room, which every
    // member hears of): they count in its budget of answers, as if it had asked for them.
    virtual void charge(ConnectionId payer, std::size_t bytes) {
        (void)payer;
        (void)bytes;
    }
    // Closes the connection once what was queued has been written. The socket layer
    // reports the end with connection_closed() later, never from inside this call.
    virtual void close(ConnectionId id) = 0;
    // The connection's login was refused and nothing of it is pending: it is where it was
    // before it sent one, and gives way to newcomers like a connection that never did.
    virtual void login_refused(ConnectionId) {}
};

// The battle server: connections and sessions, accounts, the lobby, friends and random
// matches, with chat (ChatDesk), the rooms (RoomTable) and each room's battles
// (BattleJudge) kept by parts of their own that it builds and wires together. It
// never touches a socket: the socket layer feeds it lines and connection events and calls
// tick() a few times a second; it answers through the outbox. Time comes from the clock
// and every random draw from its own seeded generator, so tests drive it step by step.
//
// Every client input is checked here: the sender of every relayed packet is the sender's
// own login, whatever the packet says; texts have length limits; a malformed or
// unexpected packet gets an ERROR and changes nothing. One thread only.
class BattleServerCore : private ChatDesk::Host, private RoomTable::Host {
public:
    // Password hashing goes to `work`, battle scrambles to `scrambler`; their answers must
    // arrive on this object's thread. Without a scrambler, scrambles are random moves made
    // at once.
    BattleServerCore(ServerLimits limits, ServerSecrets secrets, AccountStore& accounts, PasswordWork& work,
                     ServerOutbox& out, const Clock& clock, std::uint64_t seed, BattleScrambler* scrambler = nullptr);

    // `address` is the peer's address, shared by all its connections: password guesses are
    // counted per address. Empty when unknown: the connection counts as an address of its own.
    void connection_opened(ConnectionId id, std::string address = {});
    // One line without its newline, as the line reader cut it.
    void line_received(ConnectionId id, std::string_view line);
    // The same for a line the socket layer has already parsed (nothing: it was no packet),
    // so that the cost of parsing falls outside this thread.
    void packet_received(ConnectionId id, const std::optional<ReceivedPacket>& packet);
    bool logged_in(ConnectionId id) const;
    // A line was longer than the limit and has been dropped unread.
    void line_too_long(ConnectionId id);
    // The connection has gone (closed by either side); forgets it.
    void connection_closed(ConnectionId id);
    // Timers: countdowns, inspection and solve limits, matchmaking, idle connections, and
    // the coalesced lobby, room list and friend list updates, a bounded slice of them a call.
    void tick();
    // The event loop is turning now. The socket layer calls it before it hands on anything,
    // so that a stretch in which the server did not run (a stopped process, a blocked loop)
    // is known before the packets that waited through it are judged: battle timing leaves
    // such stretches out, since the server cannot tell when those packets were sent.
    void observe_loop();

    // The most friend lists one tick() builds, and the milliseconds it spends on them; the
    // rest go at later calls, so that the thread answers others between them.
    static constexpr std::size_t MAX_FRIEND_LISTS_PER_TICK = 64;
    static constexpr std::int64_t FRIEND_WORK_MS_PER_TICK = 8;
    // Users whose followers one tick() looks up.
    static constexpr std::size_t MAX_FRIEND_SUBJECTS_PER_TICK = 16;
    // Bytes of lobby lists one tick() sends in all (at least one list).
    static constexpr std::size_t MAX_LOBBY_BYTES_PER_TICK = 1024 * 1024;

    std::size_t connection_count() const { return _conns.size(); }
    std::size_t session_count() const { return _by_user.size(); }
    std::size_t room_count() const { return _rooms.size(); }
    std::size_t queued_matches() const { return _queue.size(); }
    // The counts of failed password tries.
    const GuessThrottle& guesses() const { return _guesses; }

    // The texts of the refusals that the client shows (the English column of its own
    // table where it has one).
    static std::string text(std::string_view key);

private:
    struct Conn {
        ConnectionId id = 0;
        std::string address;
        std::int64_t opened_ms = 0;
        std::int64_t last_seen_ms = 0;
        TokenBucket packets;
        int dropped_in_row = 0;
        std::int64_t last_rate_error_ms = -1'000'000;
        int failed_logins = 0;
        bool closing = false;
        bool auth_pending = false;  // a password is being checked or hashed for it
        // Counts the connection's password requests: work for an older one is not wanted.
        std::uint64_t auth_serial = 0;
        bool logged_in = false;
        std::string user_id;
        std::string name;
        bool stealth = false;
        std::uint64_t login_seq = 0;
        // Friend lists it was sent at once for its own requests and changes (see
        // _answer_friend_list()).
        RateBudget asked_lists;
    };
    using Payload = OnlinePayload;
    using Json = nlohmann::ordered_json;

    // The packet rate of the connection: false when this packet is dropped.
    bool _admit(Conn& c);
    void _dispatch(Conn& c, const std::optional<ReceivedPacket>& packet);
    void _handle(Conn& c, const ReceivedPacket& p);
    // `held_since`: when a login held back by the tries of others at its address was first
    // asked (-1: it is new).
    void _handle_login(Conn& c, const Payload& p, std::int64_t held_since = -1);
    // A failed try: counted against the connection, which is closed after a few.
    void _login_failed(Conn& c, const std::string& reason);
    // A refusal that says nothing of the password (busy, held, over an allowance).
    void _login_refused(Conn& c, const std::string& reason);
    // Password work for the connection's current request, served in turn with other
    // addresses' and dropped unrun when the connection or the request is gone by then.
    PasswordTask _task(Conn& c, std::function<void()> dropped);
    // The allowances of successful logins and password changes: a refusal text with the
    // time to wait, or empty when one was taken for the account and the address.
    std::string _take_login_allowance(const Conn& c, const std::string& user_key);
    std::string _take_change_allowance(const Conn& c);
    void _give_back_login(const std::string& address, const std::string& user_key);
    void _complete_login(Conn& c, const std::string& user_id, bool stealth);
    // Runs the rest of a request once its password work is done, when the connection is
    // still there; a failure becomes an ERROR as in line_received().
    void _continue(ConnectionId id, const std::function<void(Conn&)>& rest);
    // Answers a guessed secret at `due_ms`, from tick(), or at once when that is now: the
    // thread never waits. `run` gets the connection, or nullptr when it has gone meanwhile.
    void _later(std::int64_t due_ms, ConnectionId id, std::function<void(Conn*)> run);
    void _run_due();
    // The keys under which this connection's guesses of one kind of secret are counted.
    std::vector<std::string> _guessers(const Conn& c, std::string_view kind) const;
    struct LoginTry {
        ConnectionId id = 0;
        std::string address;
        std::uint64_t server_ticket = 0;
        std::uint64_t account_ticket = 0;
        std::string server_password;
        std::string user_id;
        // Empty for a password that was no digest: a failed try, not hashed, and nothing
        // taken of the allowances.
        std::string secret;
        bool stealth = false;
    };
    void _check_login(const LoginTry& t);
    void _handle_register(Conn& c, const Payload& p);
    ChatDesk::Speaker _speaker(const Conn& c);
    void chat_send(ConnectionId id, const std::string& bytes) override;
    void chat_refuse(ConnectionId id, const std::string& message) override;
    void chat_send_to_all(const std::string& bytes, ConnectionId except) override;
    void chat_send_to_room(ConnectionId member, const std::string& bytes) override;
    std::optional<ChatDesk::Speaker> chat_online(std::string_view display_name) override;
    void chat_remove_from_room(ConnectionId id) override;
    void chat_check_admin_password(ConnectionId id, std::string given,
                                   std::function<void(ChatDesk::SecretCheck)> done) override;
    void _handle_update_profile(Conn& c, const Payload& p);
    void _handle_stealth(Conn& c, const Payload& p);
    void _handle_change_password(Conn& c, const Payload& p);
    void _handle_delete_account(Conn& c, const Payload& p);
    // Checks a session's own account password (to change it, to delete the account), counted
    // and slowed as a login's guesses are; `rest` then runs as in _continue().
    // `given_up` runs instead when the password is not checked (refused, held, busy, gone).
    void _verify_own_password(Conn& c, std::string secret, std::string record, std::function<void(Conn&, bool)> rest,
                              std::function<void()> given_up = {});
    void _handle_friend_add(Conn& c, const Payload& p);
    void _handle_friend_remove(Conn& c, const Payload& p);
    void _handle_room_create(Conn& c, const Payload& p);
    void _handle_room_join(Conn& c, const ReceivedPacket& p);
    void _join_room(Conn& c, std::uint64_t room, bool spectator);
    void _handle_matchmaking_join(Conn& c, const Payload& p);
    void _handle_matchmaking_cancel(Conn& c);

    void _send(ConnectionId id, std::string_view type, const Json& payload = Json::object(),
               const std::optional<std::string>& room_id = std::nullopt);
    void _send_bytes(ConnectionId id, const std::string& bytes);
    void _error(ConnectionId id, const std::string& message);
    void _drop(Conn& c);
    // Logs the session out: leaves its room and the queue, updates the lobby and friends.
    void _end_session(Conn& c);
    Conn* _conn(ConnectionId id);
    Conn* _online(std::string_view display_name);
    // Puts the connection in a room; it leaves the matchmaking queue.
    void _enter_room(const Conn& c, std::uint64_t room, bool spectator);
    void room_send(ConnectionId id, const std::string& bytes) override;
    void room_charge(ConnectionId payer, std::size_t bytes) override;
    const std::string* room_member_name(ConnectionId id) const override;
    void rooms_changed() override;
    // The friends' entries of one pass, by folded user id: a much-followed user's entry is
    // built once for all its followers.
    using FriendEntries = std::unordered_map<std::string, Json>;
    Json _friend_list(const std::string& user_id, FriendEntries* cache = nullptr);
    // Answers with the room list, which then counts as the connection's latest.
    void _send_room_list(const Conn& c);
    // Answers with the connection's friend list, which then counts as its latest.
    void _send_friend_list(const Conn& c);
    // The list a user asked for or changed: at once within a person's pace (a few at once,
    // then one a second); past it the request is noted and the tick sends the newest list
    // when its interval has passed, so that a flood of requests costs one list a second.
    void _answer_friend_list(Conn& c);
    // The user's name or visibility changed: its online followers get fresh lists later.
    void _friend_changed(const Conn& c, bool login);
    // These accounts' lists are out of date (their friend's account went): marks those
    // that are logged in.
    void _mark_friend_lists(const std::vector<std::string>& user_ids, ConnectionId except);
    // From tick(): finds followers of changed users and sends the lists that are due.
    void _flush_friend_updates();
    void _flush_lobby_lists();
    // A hiding or a rename; false (and the refusal sent) past the user's allowance.
    bool _take_change(const Conn& c);
    // The same check without taking: for a change that the store may still refuse.
    bool _may_change(const Conn& c);
    bool _change_answer(const Conn& c, std::int64_t wait_ms);
    void _match_found(const MatchmakingQueue::Entry& a, const MatchmakingQueue::Entry& b);
    void _queue_status(int cube_size);

    std::int64_t _now() const { return _clock.now_ms(); }
    std::int64_t _wall_ms() const;

    ServerLimits _limits;
    ServerSecrets _secrets;
    AccountStore& _accounts;
    PasswordWork& _work;
    ServerOutbox& _out;
    const Clock& _clock;
    std::mt19937_64 _rng;

    std::unordered_map<ConnectionId, Conn> _conns;
    std::unordered_map<std::string, ConnectionId> _by_user;  // folded user id
    std::unordered_map<std::string, ConnectionId> _by_name;  // folded display name
    MatchmakingQueue _queue;
    RegistrationGate _registrations;
    GuessThrottle _guesses;
    // A stall is a gap of over 250 ms between two turns of a loop that ticks every 20 ms;
    // kept for as long as a battle can last.
    LoopStallMeter _stalls{20, 250, 15LL * 60 * 1000};
    // Checked for a login with an unknown user id, so that it takes as long as a wrong password.
    std::string _dummy_record;
    struct Later {
        ConnectionId id = 0;
        std::function<void(Conn*)> run;
    };
    std::multimap<std::int64_t, Later> _later_queue;
    std::uint64_t _login_serial = 0;
    bool _lobby_dirty = false;
    bool _rooms_dirty = false;
    // The lobby state and the room list go to the same people: one pace for the two.
    ListPacing _list_pacing;
    LobbyBroadcast _lobby_states;
    LobbyBroadcast _room_lists;
    FriendUpdates _friend_updates;
    ChangeAllowance _changes;
    PasswordAllowance _account_logins;
    PasswordAllowance _account_password_changes;
    PasswordAllowance _address_logins;  // logins and password changes
    std::int64_t _last_sweep_ms = 0;
    RoomTable _rooms;
    ChatDesk _chat;
};

}  // namespace korvane
