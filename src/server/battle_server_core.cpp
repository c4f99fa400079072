/*
 * Runs the sessions of an online battle service: it takes packets by connection, limits their
 * rate, checks passwords and tracks who is logged in, while rooms, chat, accounts and hashing sit
 * behind helper objects. A packet passes _admit, _dispatch and _handle to its handler, and
 * refusals go back as packets. Password checks leave that path: a throttle ticket sets a due time,
 * _later parks the check, and the worker's callback looks the connection up again by id. tick()
 * drives parked work, rooms, matches, timeouts and batched lists, so it has to be called
 * regularly.
 */
#include "server/battle_server_core.h"

#include "core/translation_manager.h"
#include "protocol/online_payloads.h"
#include "server/console_repeats.h"
#include "server/packet_text.h"
#include "server/password_hasher.h"
#include "storage/account_names.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// Timeouts are looked at in this sweep too, so a connection can outlive its limit by about a
// second.
constexpr std::int64_t SWEEP_INTERVAL_MS = 1000;
// Bounds the names in one lobby packet; the count sent beside them still covers the visible users
// beyond it.
constexpr std::size_t MAX_LISTED_USERS = 1000;
constexpr std::size_t MAX_STAGES = 20;

bool has_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char ch) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and so count
        // as below 0x20: a name with an accented letter in UTF-8 would be refused as holding a
        // control character.
        const auto u = static_cast<unsigned char>(ch);
        return u < 0x20 || u == 0x7F;
    });
}

// A name or id: no control characters, no blanks at either end, 1..max characters.
bool valid_name(const std::string& text, std::size_t min_chars, std::size_t max_chars) {
    // The lower bound comes from the caller: 3 for a user id, 1 for a display name. Comparing with
    // the trimmed text refuses blanks at the ends but lets inner ones pass, so user ids need a
    // further test.
    const std::size_t n = code_points(text);
    return n >= min_chars && n <= max_chars && !has_control(text) && trimmed(text) == text;
}

// The digest comes back as 32 raw bytes, not as hex. It may hold zero bytes, so it must be handled
// by its length and not as a C string.
std::string sha256(std::string_view text) {
    return QCryptographicHash::hash(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                    QCryptographicHash::Sha256)
        .toStdString();
}

// Secrets are compared by their digests, so that not even their lengths show in the time.
bool secret_matches(std::string_view given, std::string_view expected) {
    return PasswordHasher::constant_time_equals(sha256(given), sha256(expected));
}

// Takes 2 to 7 and the codes -1, -2 and -3; 0, 1 and 8 are refused. Room creation and matchmaking
// both ask here, so a value added to it is accepted in both.
bool valid_cube_size(int size) { return (size >= 2 && size <= 7) || size == -1 || size == -2 || size == -3; }


// The NFC form of a name from a packet. Text far longer than any name is left as it is (the
// length check refuses it), so that a line of megabytes costs no normalisation.
std::string name_nfc(const std::string& text) { return text.size() > 1024 ? text : nfc_name(text); }

}  // namespace

// A key that the English table lacks is returned as it is, so a missing entry reaches the player
// as, say, "online_name_taken" and does not stop the answer from being sent.
std::string BattleServerCore::text(std::string_view key) {
    if (const char* t = TranslationManager::lookup("en", key)) return t;
    return std::string(key);
}

// Several helpers read _limits while they are built, and members are initialised in the order the
// class declares them, so _limits has to stay declared ahead of those. The lobby states and the
// room lists are handed the same _list_pacing. The room table and the chat get *this before it is
// finished: they may keep the reference but must not call back from their constructors.
BattleServerCore::BattleServerCore(ServerLimits limits, ServerSecrets secrets, AccountStore& accounts,
                                   PasswordWork& work, ServerOutbox& out, const Clock& clock, std::uint64_t seed,
                                   BattleScrambler* scrambler)
    : _limits(limits), _secrets(std::move(secrets)), _accounts(accounts), _work(work), _out(out), _clock(clock), _rng(seed),
      _registrations(_limits, accounts),
      _lobby_states(_limits.lobby_flush_ms, _limits.lobby_list_bytes_per_second, clock.now_ms(), &_list_pacing),
      _room_lists(_limits.lobby_flush_ms, _limits.lobby_list_bytes_per_second, clock.now_ms(), &_list_pacing),
      _friend_updates(_limits.friend_list_interval_ms),
      _changes(_limits.profile_changes_per_minute, _limits.profile_change_burst),
      _account_logins(_limits.account_logins_per_minute, _limits.account_login_burst),
      _account_password_changes(_limits.account_password_changes_per_minute, _limits.account_password_change_burst),
      _address_logins(_limits.address_logins_per_minute, _limits.address_login_burst),
      _rooms(_limits, clock, _stalls, _rng, scrambler, *this),
      _chat(_limits, !_secrets.admin_password.empty(), *this) {
    // Of the server's own iterations, as the records of new accounts; its secret matters
    // not, since a login of an unknown id fails whatever it matches.
    _dummy_record = PasswordHasher::make_record(std::to_string(_rng()), _limits.hash_iterations);
    // Counting from now puts the first sweep a full interval after the start.
    _last_sweep_ms = _now();
}

// Wall time for chat, rounded to whole milliseconds: 12.3456 s becomes 12346. Due times and idle
// limits are measured with _now() instead, and the two must not be mixed.
std::int64_t BattleServerCore::_wall_ms() const {
    return static_cast<std::int64_t>(std::llround(_clock.wall_seconds() * 1000.0));
}

// ---- Connections

void BattleServerCore::connection_opened(ConnectionId id, std::string address) {
    Conn c;
    c.id = id;
    // Login budgets and guess counts are keyed by address. A connection without one gets a key of
    // its own, such as "#17", so that unrelated peers do not share one budget.
    c.address = address.empty() ? "#" + std::to_string(id) : std::move(address);
    c.opened_ms = c.last_seen_ms = _now();
    c.asked_lists = RateBudget(_limits.asked_friend_lists_per_second, _limits.asked_friend_list_burst);
    // Clears what chat may still hold under this id from an earlier use of it.
    _chat.forget(id);
    _conns[id] = std::move(c);
}

// The session ends while the Conn still exists, because _end_session reads its names from it; the
// erase comes last and leaves c dangling. A connection that _drop already ended also comes through
// here, with logged_in false by then. Password work still under way for the id finds no Conn
// afterwards and settles its tickets without an answer.
void BattleServerCore::connection_closed(ConnectionId id) {
    Conn* c = _conn(id);
    if (!c) return;
    _end_session(*c);
    _chat.forget(id);
    _conns.erase(id);
}

void BattleServerCore::line_too_long(ConnectionId id) {
    Conn* c = _conn(id);
    if (!c || c->closing) return;
    _error(id, "Line too long; it was dropped.");
}

void BattleServerCore::line_received(ConnectionId id, std::string_view line) {
    Conn* cp = _conn(id);
    // The allowance is taken before the line is parsed, so that packets over the limit cost no
    // parsing.
    if (!cp || cp->closing || !_admit(*cp)) return;
    _dispatch(*cp, OnlinePacket::parse(line));
}

// The same path for packets parsed by the caller. An empty optional stands for one that could not
// be parsed; it uses up allowance like a good one before it is answered as malformed.
void BattleServerCore::packet_received(ConnectionId id, const std::optional<ReceivedPacket>& packet) {
    Conn* cp = _conn(id);
    if (!cp || cp->closing || !_admit(*cp)) return;
    _dispatch(*cp, packet);
}

bool BattleServerCore::logged_in(ConnectionId id) const {
    const auto it = _conns.find(id);
    return it != _conns.end() && it->second.logged_in;
}

// Takes one packet from the connection's budget and says whether it may be handled. Drops are
// counted in a row and one admitted packet clears the count: with max_dropped_packets at 100, the
// 101st drop in a row closes the connection. Dropped packets still count as a sign of life for the
// idle timeout.
bool BattleServerCore::_admit(Conn& c) {
    const ConnectionId id = c.id;
    const std::int64_t now = _now();
    c.last_seen_ms = now;
    if (!c.packets.take(_limits.messages_per_second, _limits.message_burst, now)) {
        if (++c.dropped_in_row > _limits.max_dropped_packets) {
            server_console("[Server] Closing connection " + std::to_string(id) + ": packet flood",
                           {"connection closed for a packet flood", "connections closed for a packet flood"});
            _drop(c);
            return false;
        }
        // At most one such error a second, or a flood of packets would be met by an equal flood of
        // answers.
        if (now - c.last_rate_error_ms >= 1000) {
            c.last_rate_error_ms = now;
            _error(id, "Too many packets; some were dropped.");
        }
        return false;
    }
    c.dropped_in_row = 0;
    return true;
}

// Exceptions from handlers end here, so a failed request costs an error answer and not the
// connection. auth_pending is not reset on this way out: code that can throw after setting it has
// to clear it first, as _check_login does, or later requests would be told that one is in
// progress.
void BattleServerCore::_dispatch(Conn& c, const std::optional<ReceivedPacket>& packet) {
    const ConnectionId id = c.id;
    if (!packet) {
        _error(id, "Malformed packet.");
        return;
    }
    try {
        _handle(c, *packet);
    } catch (const AccountStoreError& e) {
        server_console(std::string("[Server] Account store error: ") + e.what());
        _error(id, "Server error; please try again later.");
    } catch (const std::exception& e) {
        server_console(std::string("[Server] Error handling ") + packet->type + ": " + e.what());
        _error(id, "Server error.");
    }
}

// Null for an id that has gone. A connection that is closing is still found, so callers that go on
// to work with it test closing themselves. Work that waits keeps the id and looks it up again
// here, not the pointer.
BattleServerCore::Conn* BattleServerCore::_conn(ConnectionId id) {
    const auto it = _conns.find(id);
    return it == _conns.end() ? nullptr : &it->second;
}

// The second half of a password job, run when the worker has answered. If the connection has gone
// or is closing, rest does not run at all, so whatever must happen regardless, such as settling a
// ticket, belongs before this call. auth_pending is cleared ahead of rest, which may then set it
// again for another job.
void BattleServerCore::_continue(ConnectionId id, const std::function<void(Conn&)>& rest) {
    Conn* c = _conn(id);
    if (!c || c->closing) return;
    c->auth_pending = false;
    try {
        rest(*c);
    } catch (const AccountStoreError& e) {
        server_console(std::string("[Server] Account store error: ") + e.what());
        _error(id, "Server error; please try again later.");
    } catch (const std::exception& e) {
        server_console(std::string("[Server] Error: ") + e.what());
        _error(id, "Server error.");
    }
}

// Work that is already due runs at once, before this returns, so callers have to set auth_pending
// beforehand and finish with their own state first. run gets null when the connection has gone or
// is closing; it is called even then, because it may hold a ticket that has to be settled.
void BattleServerCore::_later(std::int64_t due_ms, ConnectionId id, std::function<void(Conn*)> run) {
    if (due_ms > _now()) {
        _later_queue.emplace(due_ms, Later{id, std::move(run)});
        return;
    }
    Conn* c = _conn(id);
    run(c && !c->closing ? c : nullptr);
}

// Runs the parked work in order of its due times. The time is read once, so a held login that
// parks itself again 50 ms ahead waits for a later tick and does not keep this loop going.
void BattleServerCore::_run_due() {
    const std::int64_t now = _now();
    while (!_later_queue.empty() && _later_queue.begin()->first <= now) {
        // Moved out and erased before it runs, since the work may itself add to the queue.
        Later later = std::move(_later_queue.begin()->second);
        _later_queue.erase(_later_queue.begin());
        Conn* c = _conn(later.id);
        try {
            later.run(c && !c->closing ? c : nullptr);
        } catch (const AccountStoreError& e) {
            server_console(std::string("[Server] Account store error: ") + e.what());
            _error(later.id, "Server error; please try again later.");
        } catch (const std::exception& e) {
            server_console(std::string("[Server] Error: ") + e.what());
            _error(later.id, "Server error.");
        }
    }
}

// The keys under which the throttle counts a guesser: the address, and the user as well once
// logged in. The kind comes first, as in "room/user:cube7", so that the keys for room passwords
// differ from those for logins.
std::vector<std::string> BattleServerCore::_guessers(const Conn& c, std::string_view kind) const {
    std::vector<std::string> keys{std::string(kind) + "/address:" + c.address};
    if (c.logged_in) keys.push_back(std::string(kind) + "/user:" + fold_case(c.user_id));
    return keys;
}

// Brings a typed name into the form that _by_name is keyed by: normalised first, then folded.
// Hidden users are found too; the caller has to look at their stealth flag.
BattleServerCore::Conn* BattleServerCore::_online(std::string_view display_name) {
    const auto it = _by_name.find(fold_case(name_nfc(std::string(display_name))));
    return it == _by_name.end() ? nullptr : _conn(it->second);
}

// Once closing is set nothing more goes out, so a last answer must be sent before _drop.
void BattleServerCore::_send_bytes(ConnectionId id, const std::string& bytes) {
    const Conn* c = _conn(id);
    if (!c || c->closing) return;
    _out.send(id, bytes);
}

void BattleServerCore::_send(ConnectionId id, std::string_view type, const Json& payload,
                             const std::optional<std::string>& room_id) {
    _send_bytes(id, OnlinePacket::build(type, payload, room_id));
}

void BattleServerCore::_error(ConnectionId id, const std::string& message) {
    _send(id, OnlineMsgType::ERROR, Json{{"message", message}});
}

// Ends the session and asks the outbox to close, but leaves the Conn in _conns until
// connection_closed, so that a caller's reference stays usable afterwards. The session ends before
// closing is set, so packets that leaving the room may send to this connection still go out. A
// second call does nothing.
void BattleServerCore::_drop(Conn& c) {
    if (c.closing) return;
    _end_session(c);
    c.closing = true;
    _out.close(c.id);
}

// Undoes what login, matchmaking and rooms recorded for the connection. The queue and the room are
// left before the login test, so they are cleared whatever the login state.
void BattleServerCore::_end_session(Conn& c) {
    _queue.remove(c.id);
    if (_rooms.room_of(c.id)) _rooms.leave(c.id);
    if (!c.logged_in) return;
    // The index entries go only if they still name this connection; another session may hold the
    // same key by now, and it must stay reachable.
    const auto u = _by_user.find(fold_case(c.user_id));
    if (u != _by_user.end() && u->second == c.id) _by_user.erase(u);
    const auto n = _by_name.find(fold_case(c.name));
    if (n != _by_name.end() && n->second == c.id) _by_name.erase(n);
    c.logged_in = false;
    // A hidden user was not in the lobby list, so its going changes nothing there.
    if (!c.stealth) _lobby_dirty = true;
    _friend_updates.forget(c.id);
    _lobby_states.forget(c.id);
    _room_lists.forget(c.id);
    // Hidden was offline to the followers already.
    if (!c.stealth) _friend_changed(c, false);
}

// ---- Dispatch

void BattleServerCore::_handle(Conn& c, const ReceivedPacket& p) {
    // The order of these tests is the access rule: PING, LOGIN, REGISTER and LOGOUT work without a
    // session, and what follows the logged_in test needs one. A new type has to go on the right
    // side of that line. The room packets come last because they share one check of the room.
    const std::string_view type = p.type;
    if (type == OnlineMsgType::PING) return _send(c.id, OnlineMsgType::PONG);
    if (type == OnlineMsgType::LOGIN) return _handle_login(c, p.payload);
    if (type == OnlineMsgType::REGISTER) return _handle_register(c, p.payload);
    // Logging out closes the connection; there is no way back to an open one without a session.
    if (type == OnlineMsgType::LOGOUT) return _drop(c);
    if (!c.logged_in) return _error(c.id, "Please log in first.");

    if (type == OnlineMsgType::CHAT) return _chat.handle(_speaker(c), p.payload, _now(), _wall_ms());
    if (type == OnlineMsgType::ROOM_LIST) return _send_room_list(c);
    if (type == OnlineMsgType::ROOM_CREATE) return _handle_room_create(c, p.payload);
    if (type == OnlineMsgType::ROOM_JOIN) return _handle_room_join(c, p);
    if (type == OnlineMsgType::UPDATE_PROFILE) return _handle_update_profile(c, p.payload);
    if (type == OnlineMsgType::STEALTH_TOGGLE) return _handle_stealth(c, p.payload);
    if (type == OnlineMsgType::CHANGE_PASSWORD) return _handle_change_password(c, p.payload);
    if (type == OnlineMsgType::DELETE_ACCOUNT) return _handle_delete_account(c, p.payload);
    if (type == OnlineMsgType::FRIEND_ADD) return _handle_friend_add(c, p.payload);
    if (type == OnlineMsgType::FRIEND_REMOVE) return _handle_friend_remove(c, p.payload);
    if (type == OnlineMsgType::FRIEND_LIST) return _answer_friend_list(c);
    if (type == OnlineMsgType::MATCHMAKING_JOIN) return _handle_matchmaking_join(c, p.payload);
    if (type == OnlineMsgType::MATCHMAKING_CANCEL) return _handle_matchmaking_cancel(c);

    // Room packets: the envelope names the room the client believes it is in; one for
    // another room is a leftover of an earlier room and is dropped.
    const bool room_type = type == OnlineMsgType::ROOM_LEAVE || type == OnlineMsgType::READY ||
                           type == OnlineMsgType::UNREADY || type == OnlineMsgType::SEAT_TAKE ||
                           type == OnlineMsgType::SEAT_LEAVE || type == OnlineMsgType::FORCE_START ||
                           type == OnlineMsgType::PLAYER_SETTINGS || type == OnlineMsgType::MOVE ||
                           type == OnlineMsgType::FINISH || type == OnlineMsgType::DNF;
    if (!room_type) return _error(c.id, "Unknown message type.");
    const std::uint64_t room = _rooms.room_of(c.id);
    // Room number 0 means that the connection is in no room. A packet that names no room is taken
    // for the room it is in.
    if (!room || (p.room_id && *p.room_id != _rooms.id(room))) {
        // A client can have sent these before it learned that its room was over, so they are
        // dropped without an answer. The others, such as READY or SEAT_TAKE, get an error.
        if (type == OnlineMsgType::ROOM_LEAVE || type == OnlineMsgType::MOVE || type == OnlineMsgType::FINISH ||
            type == OnlineMsgType::DNF || type == OnlineMsgType::PLAYER_SETTINGS)
            return;
        return _error(c.id, "You are not in that room.");
    }
    if (type == OnlineMsgType::ROOM_LEAVE) return _rooms.leave(c.id);
    if (type == OnlineMsgType::DNF) return _rooms.judge(room).give_up(c.id);
    // The calls below return the reason when they refuse and an empty text when they accept, so
    // one line can answer for them. The last else stands for FINISH: a type added to room_type
    // without a branch of its own would be judged as a finish.
    std::string refusal;
    if (type == OnlineMsgType::READY) refusal = _rooms.ready(c.id, true);
    else if (type == OnlineMsgType::UNREADY) refusal = _rooms.ready(c.id, false);
    else if (type == OnlineMsgType::SEAT_TAKE) refusal = _rooms.seat(c.id, true);
    else if (type == OnlineMsgType::SEAT_LEAVE) refusal = _rooms.seat(c.id, false);
    else if (type == OnlineMsgType::FORCE_START) refusal = _rooms.force_start(c.id);
    else if (type == OnlineMsgType::PLAYER_SETTINGS) refusal = _rooms.player_settings(c.id, p.payload);
    else if (type == OnlineMsgType::MOVE) refusal = _rooms.judge(room).move(c.id, p.payload);
    else refusal = _rooms.judge(room).finish(c.id, p.payload);
    if (!refusal.empty()) _error(c.id, refusal);
}

// ---- Accounts

namespace {
constexpr const char* BUSY = "The server is busy; please try again in a moment.";
constexpr const char* ADDRESS_BUSY = "Too many new accounts from your address just now; please wait a moment and try again.";
constexpr const char* HIDDEN_CHARACTERS = "Names may not hold control characters or invisible characters.";
constexpr const char* HIDDEN_IN_ROOM_NAME = "Room names may not hold control characters or invisible characters.";
constexpr const char* HIDDEN_IN_COMMENT = "Comments may not hold control characters or invisible characters.";
// A login held back by the tries of others at its address is asked again this often, and
// answered "busy" after this long.
constexpr std::int64_t HELD_LOGIN_RETRY_MS = 50;
constexpr std::int64_t HELD_LOGIN_MAX_MS = 10000;
// The client gives up on a login after 15 s (connecting included): a login that would be
// answered later than this is refused at once, unchecked, with the time to wait, rather
// than left to end in a bare "Connection Failed".
constexpr std::int64_t MAX_LOGIN_ANSWER_WAIT_MS = 5000;

// Fills the wait into the translated text. It is rounded up, so 1200 ms reads as 2 and the player
// is not asked back too early. The 9 is the length of "{seconds}"; a text without that placeholder
// is sent unchanged.
std::string login_slowed_text(std::int64_t wait_ms) {
    std::string t = BattleServerCore::text("online_login_slowed");
    const std::string seconds = std::to_string((wait_ms + 999) / 1000);
    const std::size_t at = t.find("{seconds}");
    if (at != std::string::npos) t.replace(at, 9, seconds);
    return t;
}
}

// Goes from cheap to costly: form checks, a look at the names in use, the gate for new accounts,
// then the slow hash on the worker and the storing in its callback. Except when a request is
// already under way, a refusal also drops the connection.
void BattleServerCore::_handle_register(Conn& c, const Payload& p) {
    // Registration has a connection of its own: one answer, then the server closes it.
    const auto fail = [this](Conn& conn, const std::string& reason) {
        _send(conn.id, OnlineMsgType::REGISTER_FAIL, Json{{"reason", reason}});
        _drop(conn);
    };
    if (c.logged_in) return fail(c, "Log out before registering a new account.");
    // An error and not fail(): fail would drop the connection and the registration under way with
    // it.
    if (c.auth_pending) return _error(c.id, "A request is already in progress.");
    const std::string user_id = name_nfc(payload_text(p, "user_id"));
    std::string display_name = name_nfc(trimmed(payload_text(p, "display_name")));
    // Done before the checks, so a user id that stands in for the display name has to pass the
    // display name's rules too.
    if (display_name.empty()) display_name = user_id;
    // When no version can be read from the packet it counts as the current one; just a client that
    // states another is refused.
    if (payload_whole(p, "protocol_version").value_or(ONLINE_PROTOCOL_VERSION) != ONLINE_PROTOCOL_VERSION)
        return fail(c, "Unsupported protocol version.");
    // valid_name lets inner blanks pass, so they are looked for separately.
    if (!valid_name(user_id, 3, static_cast<std::size_t>(_limits.max_name_chars)) ||
        user_id.find(' ') != std::string::npos)
        return fail(c, "User ID must be 3 to " + std::to_string(_limits.max_name_chars) +
                           " characters without blanks.");
    if (!valid_name(display_name, 1, static_cast<std::size_t>(_limits.max_name_chars)))
        return fail(c, "Display name must be 1 to " + std::to_string(_limits.max_name_chars) + " characters.");
    if (has_hidden_characters(user_id) || has_hidden_characters(display_name))
        return fail(c, HIDDEN_CHARACTERS);
    const std::string password = payload_text(p, "password");
    const bool hashed = payload_bool(p, "password_hashed", false);
    const auto secret = PasswordHasher::normalise(password, hashed);
    if (!secret || !PasswordHasher::long_enough(password, hashed)) return fail(c, "Password must be at least 4 characters");
    // Checked before the slow hash, and again when storing (another may have come first).
    if (_accounts.find_look_alike_user(user_id)) return fail(c, "This user ID is already taken.");
    if (_accounts.find_look_alike_name(display_name)) return fail(c, text("online_name_taken"));
    // Asked after the checks above, so that a mistyped name or a short password uses up none of
    // the address's allowance.
    switch (_registrations.admit(c.address, _now(), _clock.wall_seconds())) {
        case RegistrationGate::Verdict::ADMITTED: break;
        case RegistrationGate::Verdict::SERVER_BUSY: return fail(c, BUSY);
        case RegistrationGate::Verdict::ADDRESS_BUSY: return fail(c, ADDRESS_BUSY);
        case RegistrationGate::Verdict::DAILY_CAP:
            return fail(c, "No more new accounts from your address today (at most " +
                               std::to_string(_limits.max_accounts_per_address_per_day) +
                               " a day); please try again tomorrow.");
    }
    // From here on the admission must be ended with finished(), or the gate would go on counting
    // it as under way. The worker's callback, the task's dropped function and the branch for a
    // full queue do so.
    c.auth_pending = true;
    // The callbacks run after this call has returned, when the Conn may be gone, so they hold
    // copies of the id and the address and no reference to c.
    const ConnectionId id = c.id;
    const std::string address = c.address;
    PasswordTask task = _task(c, [this, address] { _registrations.finished(address); });
    const bool queued = _work.make_record(std::move(task), *secret, _limits.hash_iterations, [this, id, address, user_id,
                                                                                               display_name, fail](std::string record) {
        // Before anything else: the address's admission ends even when its connection has gone.
        _registrations.finished(address);
        // Storing happens inside _continue, so a registration whose connection has gone meanwhile
        // makes no account.
        _continue(id, [&](Conn& conn) {
            const Account account{user_id, display_name, std::move(record)};
            switch (_accounts.add(account, _registrations.registration(address, _clock.wall_seconds()))) {
                case AccountStore::AddResult::USER_EXISTS: return fail(conn, "This user ID is already taken.");
                case AccountStore::AddResult::NAME_TAKEN: return fail(conn, text("online_name_taken"));
                case AccountStore::AddResult::ADDED: break;
            }
            server_console("[Server] Registered account " + user_id, {"account registered", "accounts registered"});
            _send(conn.id, OnlineMsgType::REGISTER_OK);
            _drop(conn);
        });
    });
    if (!queued) {
        _registrations.finished(c.address);
        c.auth_pending = false;
        fail(c, BUSY);
    }
}

// For tries that count against the connection: with max_failed_logins at 5, the fifth failure
// closes it. A completed login sets the count back to 0.
void BattleServerCore::_login_failed(Conn& c, const std::string& reason) {
    _send(c.id, OnlineMsgType::LOGIN_FAIL, Json{{"reason", reason}});
    if (++c.failed_logins >= _limits.max_failed_logins) _drop(c);
    else _out.login_refused(c.id);
}

// For refusals that are no verdict on the password, such as a busy server or a used-up allowance:
// the count of failures stays as it is.
void BattleServerCore::_login_refused(Conn& c, const std::string& reason) {
    _send(c.id, OnlineMsgType::LOGIN_FAIL, Json{{"reason", reason}});
    _out.login_refused(c.id);
}

// Packs a password job with a test of whether its answer is still wanted: the connection is there,
// not closing, and has started no later task. A password change makes two in turn, say serials 4
// and 5, and the second makes the first stale. So make a task just before handing it over. dropped
// is for giving back what the job holds if it is not done.
PasswordTask BattleServerCore::_task(Conn& c, std::function<void()> dropped) {
    const std::uint64_t serial = ++c.auth_serial;
    const ConnectionId id = c.id;
    return PasswordTask{c.address,
                        [this, id, serial] {
                            const Conn* k = _conn(id);
                            return k && !k->closing && k->auth_serial == serial;
                        },
                        std::move(dropped)};
}

namespace {
// Rounds up to whole seconds, so that a wait of 1 ms reads as 1 s and not as 0 s.
std::string try_again_text(const char* what, std::int64_t wait_ms) {
    return std::string(what) + "; please try again in " + std::to_string((wait_ms + 999) / 1000) + " s.";
}
std::string address_key(const std::string& address) { return "address:" + address; }
std::string account_key(const std::string& user_key) { return "account:" + user_key; }
}  // namespace

// Returns an empty text when the login may go on, else the refusal. Both waits are asked before
// either budget is charged; otherwise a login refused for its account would still have cost its
// address.
std::string BattleServerCore::_take_login_allowance(const Conn& c, const std::string& user_key) {
    const std::int64_t now = _now();
    if (const std::int64_t wait = _address_logins.wait_ms(address_key(c.address), now))
        return try_again_text("Too many logins from your address just now", wait);
    if (const std::int64_t wait = _account_logins.wait_ms(account_key(user_key), now))
        return try_again_text("Too many logins of this account just now", wait);
    _address_logins.take(address_key(c.address), now);
    _account_logins.take(account_key(user_key), now);
    return {};
}

// Returns what _take_login_allowance charged. Logins that were not checked or had a wrong password
// get it back, since wrong guesses are counted by the throttle; a login that succeeds keeps its
// charge.
void BattleServerCore::_give_back_login(const std::string& address, const std::string& user_key) {
    _address_logins.give_back(address_key(address), _now());
    _account_logins.give_back(account_key(user_key), _now());
}

// The address part draws on the same budget as logins, so logins and password changes from one
// address use each other's allowance. As with logins, nothing is charged until both have been
// asked.
std::string BattleServerCore::_take_change_allowance(const Conn& c) {
    const std::int64_t now = _now();
    const std::string user = account_key(fold_case(c.user_id));
    if (const std::int64_t wait = _account_password_changes.wait_ms(user, now))
        return try_again_text("Too many password changes just now", wait);
    if (const std::int64_t wait = _address_logins.wait_ms(address_key(c.address), now))
        return try_again_text("Too many password changes from your address just now", wait);
    _account_password_changes.take(user, now);
    _address_logins.take(address_key(c.address), now);
    return {};
}

// Collects what a login needs before its password may be looked at: a server ticket if there is a
// server password, an account ticket, and the allowance for a hash. Then it parks _check_login for
// the due time. A negative held_since marks a new login; a held one returns here with the time it
// was first held, so its limit counts from the start.
void BattleServerCore::_handle_login(Conn& c, const Payload& p, std::int64_t held_since) {
    if (c.logged_in) return _error(c.id, "Already logged in.");
    if (c.auth_pending) return _error(c.id, "A request is already in progress.");
    if (payload_whole(p, "protocol_version").value_or(ONLINE_PROTOCOL_VERSION) != ONLINE_PROTOCOL_VERSION)
        return _login_failed(c, "Unsupported protocol version.");
    std::string user_id = payload_text(p, "user_id");
    if (user_id.empty()) user_id = payload_text(p, "player_name");
    // A wide bound before normalising, as a name typed in decomposed form has more code points
    // than its stored form: with a limit of 20, up to 80 pass here.
    if (user_id.empty() || code_points(user_id) > static_cast<std::size_t>(_limits.max_name_chars) * 4)
        return _login_failed(c, "Unknown user ID.");
    user_id = name_nfc(user_id);
    // Before the account is looked up, so that a known and an unknown id answer alike. A
    // password that is no digest is a wrong one: it waits for the guess throttle and counts
    // as a failure, only without the hash.
    const auto secret = PasswordHasher::normalise(payload_text(p, "password"), payload_bool(p, "password_hashed", false));
    // The server password and the account's are guessed together: one wait for both.
    const std::int64_t now = _now();
    // Many people behind one address logging in at once: the logins beyond the free tries
    // wait for those before them to be answered, and are not refused as guesses.
    const auto held = [&] {
        // A login first held at 1000 is tried again about every 50 ms and refused from 11000 on.
        // It is refused and not failed, because its password was not looked at.
        if (held_since >= 0 && now - held_since >= HELD_LOGIN_MAX_MS) return _login_refused(c, BUSY);
        c.auth_pending = true;
        // The retry starts from the top with a copy of the payload. auth_pending is cleared first,
        // or _handle_login would refuse it as a second request. No ticket is held while waiting,
        // so there is nothing to settle if the connection goes.
        _later(now + HELD_LOGIN_RETRY_MS, c.id, [this, p, since = held_since >= 0 ? held_since : now](Conn* conn) {
            if (!conn) return;
            conn->auth_pending = false;
            _handle_login(*conn, p, since);
        });
    };
    // Stays 0 when the server has no password of its own, and later code reads 0 as no ticket.
    std::uint64_t server_ticket = 0;
    std::int64_t due = now;
    if (!_secrets.server_password.empty()) {
        const GuessThrottle::Ticket t =
            _guesses.admit("server", _guessers(c, "server"), now, now + MAX_LOGIN_ANSWER_WAIT_MS);
        if (t.too_late) return _login_failed(c, login_slowed_text(t.due_ms - now));
        if (t.held) return held();
        if (!t.admitted) return _login_failed(c, TOO_MANY_WRONG_PASSWORDS);
        server_ticket = t.id;
        due = std::max(due, t.due_ms);
    }
    // The guess count and the budget go by the folded id, so that spellings which fold alike share
    // them.
    const std::string user_key = fold_case(user_id);
    const GuessThrottle::Ticket t =
        _guesses.admit("account:" + user_key, _guessers(c, "login"), now, now + MAX_LOGIN_ANSWER_WAIT_MS);
    if (!t.admitted) {
        // The second argument of settle says whether the guess was wrong. The server password has
        // not been compared yet, so its ticket is closed without counting against anybody.
        if (server_ticket) _guesses.settle(server_ticket, false, now);
        if (t.too_late) return _login_failed(c, login_slowed_text(t.due_ms - now));
        if (t.held) return held();
        return _login_failed(c, TOO_MANY_WRONG_PASSWORDS);
    }
    // An empty secret means the password was no digest. Such a login will cost no hash, so it
    // takes no allowance, and _check_login returns none for it.
    if (secret) {
        const std::string refusal = _take_login_allowance(c, user_key);
        if (!refusal.empty()) {
            if (server_ticket) _guesses.settle(server_ticket, false, now);
            _guesses.settle(t.id, false, now);
            return _login_refused(c, refusal);
        }
    }
    // Both throttles have to be satisfied, so the later of the two times counts: due at 3000 for
    // the server and 4500 for the account means 4500.
    due = std::max(due, t.due_ms);
    c.auth_pending = true;
    // Holds copies of what the check needs, since the packet is gone by the time it runs. An empty
    // secret in it tells _check_login that the password was no digest.
    LoginTry attempt{c.id, c.address, server_ticket, t.id, payload_text(p, "server_password"),
                     user_id, secret.value_or(std::string()), payload_bool(p, "stealth", false)};
    // The Conn passed in is ignored on purpose: _check_login has to run even when it is null, to
    // settle the two tickets.
    _later(due, c.id, [this, attempt = std::move(attempt)](Conn*) { _check_login(attempt); });
}

// Checks the server password first and the account's only if that one was right. The tickets and
// the allowance taken by _handle_login are in its hands now, so a new way out of here has to
// settle the one and return the other.
void BattleServerCore::_check_login(const LoginTry& a) {
    const std::int64_t now = _now();
    const std::string user_key = fold_case(a.user_id);
    const bool hashed = !a.secret.empty();
    // Not checked: nothing counts, and the allowances get theirs back.
    const auto given_up = [this, a, user_key, hashed](std::uint64_t account_ticket) {
        _guesses.settle(account_ticket, false, _now());
        if (hashed) _give_back_login(a.address, user_key);
    };
    Conn* c = _conn(a.id);
    if (!c || c->closing) {
        // Nobody hears the answer: the try is given up, unchecked.
        _guesses.settle(a.server_ticket, false, now);
        return given_up(a.account_ticket);
    }
    // Settled at once, whatever becomes of the account's password: from here on the server
    // password's verdict is final.
    if (a.server_ticket) {
        const bool ok = secret_matches(a.server_password, _secrets.server_password);
        _guesses.settle(a.server_ticket, !ok, now);
        if (!ok) {
            given_up(a.account_ticket);
            c->auth_pending = false;
            return _login_failed(*c, "Wrong server password.");
        }
    }
    // Counts as a wrong guess without a hash. The id has not been looked up yet, so the answer is
    // the same whether or not it exists.
    if (!hashed) {
        _guesses.settle(a.account_ticket, true, now);
        c->auth_pending = false;
        return _login_failed(*c, text("online_wrong_password"));
    }
    std::optional<Account> account;
    // A failing store leaves through _dispatch or _run_due, which know nothing of the ticket, the
    // allowance or auth_pending, so these are put right before the error goes on.
    try {
        account = _accounts.find(a.user_id);
    } catch (...) {
        given_up(a.account_ticket);
        c->auth_pending = false;
        throw;
    }
    // An unknown id is checked against a record of the same cost as an account's.
    const bool exists = account.has_value();
    // Just the id is kept over the hash. The account can change meanwhile, and _complete_login
    // reads it afresh.
    const std::string found = exists ? account->user_id : std::string();
    const std::uint64_t ticket = a.account_ticket;
    PasswordTask task = _task(*c, [given_up, ticket] { given_up(ticket); });
    const bool queued = _work.verify(std::move(task), a.secret, exists ? account->password_record : _dummy_record,
                                     [this, a, user_key, exists, found](bool matched) {
        // Both are needed: for an unknown id the match was made against the dummy record, and it
        // must not log anybody in.
        const bool ok = matched && exists;
        // Stands before _continue, so that the guess is counted even if the connection closed
        // while the worker was busy.
        _guesses.settle(a.account_ticket, !ok, _now());
        if (!ok) _give_back_login(a.address, user_key);
        _continue(a.id, [&](Conn& conn) {
            if (!ok) return _login_failed(conn, exists ? text("online_wrong_password") : "Unknown user ID.");
            _complete_login(conn, found, a.stealth);
        });
    });
    if (!queued) {
        given_up(a.account_ticket);
        c->auth_pending = false;
        _login_refused(*c, BUSY);
    }
}

// Turns a checked connection into a session: it ends an older one of the same account, fills both
// indexes and sends the starting lists. LOGIN_OK goes ahead of these, so the client knows that it
// is in before the lists arrive.
void BattleServerCore::_complete_login(Conn& c, const std::string& user_id, bool stealth) {
    // The account may have gone (or been renamed) while its password was checked.
    const std::optional<Account> account = _accounts.find(user_id);
    if (!account) return _login_failed(c, "Unknown user ID.");
    // A second login of the same account takes over: the older connection may be one
    // whose peer vanished without closing it.
    if (const auto old = _by_user.find(fold_case(account->user_id)); old != _by_user.end()) {
        // The drop erases the index entry behind old, so old must not be read after it. It is done
        // before the new entries are written below.
        if (Conn* prev = _conn(old->second)) {
            _error(prev->id, "Logged in from another place.");
            _drop(*prev);
        }
    }
    c.logged_in = true;
    c.user_id = account->user_id;
    c.name = account->display_name;
    c.stealth = stealth;
    // Grows with the logins, which lets the lobby list show users in the order they came.
    c.login_seq = ++_login_serial;
    c.failed_logins = 0;
    _by_user[fold_case(c.user_id)] = c.id;
    _by_name[fold_case(c.name)] = c.id;
    _send(c.id, OnlineMsgType::LOGIN_OK,
          Json{{"player_name", c.name}, {"display_name", c.name}, {"is_stealth", c.stealth}});
    if (!_chat.announcement().empty()) _send(c.id, OnlineMsgType::ANNOUNCEMENT, Json{{"message", _chat.announcement()}});
    _send_room_list(c);
    _send_friend_list(c);
    // Set for a hidden login as well: the others see no new name, but the newcomer is among those
    // the next flush sends the lobby state to.
    _lobby_dirty = true;
    if (!c.stealth) _friend_changed(c, true);
}

void BattleServerCore::_handle_update_profile(Conn& c, const Payload& p) {
    const std::string name = name_nfc(trimmed(payload_text(p, "display_name")));
    if (!valid_name(name, 1, static_cast<std::size_t>(_limits.max_name_chars)))
        return _error(c.id, "Display name must be 1 to " + std::to_string(_limits.max_name_chars) + " characters.");
    if (has_hidden_characters(name)) return _error(c.id, HIDDEN_CHARACTERS);
    if (_rooms.room_of(c.id)) return _error(c.id, "Leave the room before changing your display name.");
    // An unchanged name is confirmed without touching the store or the budget for changes.
    if (name == c.name) return _send(c.id, OnlineMsgType::UPDATE_PROFILE_OK, Json{{"display_name", c.name}});
    // Charged once the store has taken the name: a name refused as taken costs nothing.
    if (!_may_change(c)) return;
    if (!_accounts.set_display_name(c.user_id, name)) return _error(c.id, text("online_name_taken"));
    _changes.take(fold_case(c.user_id), _now());
    // The old key goes before the new one is set. With a change of case alone, "cube" to "Cube",
    // both fold to one key, and the other order would erase the fresh entry and make the player
    // impossible to find by name.
    const auto n = _by_name.find(fold_case(c.name));
    if (n != _by_name.end() && n->second == c.id) _by_name.erase(n);
    c.name = name;
    _by_name[fold_case(c.name)] = c.id;
    if (!c.stealth) _lobby_dirty = true;
    _send(c.id, OnlineMsgType::UPDATE_PROFILE_OK, Json{{"display_name", c.name}});
    // With login false the followers get a new list but no greeting.
    _friend_changed(c, false);
}

void BattleServerCore::_handle_stealth(Conn& c, const Payload& p) {
    // A packet without the field asks for the opposite of the present state, so it works as a
    // toggle.
    const bool stealth = payload_bool(p, "stealth", !c.stealth);
    // A refusal still says what is in force, so that the client's button shows it.
    if (stealth != c.stealth && _take_change(c)) {
        c.stealth = stealth;
        _lobby_dirty = true;
        // Hidden is offline to the friends too.
        _friend_changed(c, false);
    }
    _send(c.id, OnlineMsgType::STEALTH_STATUS, Json{{"stealth", c.stealth}});
}

// Two jobs in turn: the old password is verified, then a record of the new one is made and stored.
// The allowance is taken once for both, after the checks that cost no hash, and is returned if the
// change is refused or cannot be queued.
void BattleServerCore::_handle_change_password(Conn& c, const Payload& p) {
    if (c.auth_pending) return _error(c.id, "A request is already in progress.");
    const bool hashed = payload_bool(p, "password_hashed", false);
    const auto old_secret = PasswordHasher::normalise(payload_text(p, "old_password"), hashed);
    const auto new_secret = PasswordHasher::normalise(payload_text(p, "new_password"), hashed);
    const std::optional<Account> account = _accounts.find(c.user_id);
    if (!account) return _error(c.id, "Unknown user ID.");
    if (!old_secret) return _error(c.id, text("online_wrong_password"));
    if (!new_secret || !PasswordHasher::long_enough(payload_text(p, "new_password"), hashed))
        return _error(c.id, "New password must be at least 4 characters");
    const std::string refusal = _take_change_allowance(c);
    if (!refusal.empty()) return _error(c.id, refusal);
    // Copies for the callbacks, which run when the packet and perhaps the Conn are gone.
    const std::string user = c.user_id;
    const std::string fresh = *new_secret;
    // A change that is not made gives back what it took: wrong passwords are the guess
    // throttle's to count.
    const auto give_back = [this, user_key = account_key(fold_case(c.user_id)), address = address_key(c.address)] {
        _account_password_changes.give_back(user_key, _now());
        _address_logins.give_back(address, _now());
    };
    _verify_own_password(c, *old_secret, account->password_record, [this, user, fresh, give_back](Conn& conn, bool ok) {
        if (!ok) {
            give_back();
            return _error(conn.id, text("online_wrong_password"));
        }
        // _continue cleared the flag before calling this, so it is set again for the second job;
        // otherwise another password request could start beside it.
        conn.auth_pending = true;
        const ConnectionId id = conn.id;
        const bool again = _work.make_record(_task(conn, give_back), fresh, _limits.hash_iterations, [this, id, user](std::string record) {
            _continue(id, [&](Conn& done) {
                // Reached just while the connection is open. If it closes during the hash, the old
                // password stays in force.
                _accounts.set_password_record(user, record);
                _send(done.id, OnlineMsgType::CHANGE_PASSWORD_OK);
            });
        });
        if (!again) {
            give_back();
            conn.auth_pending = false;
            _error(conn.id, BUSY);
        }
    }, give_back);
}

// Asks for the password again although the session is logged in, through the same throttle as a
// login.
void BattleServerCore::_handle_delete_account(Conn& c, const Payload& p) {
    if (c.auth_pending) return _error(c.id, "A request is already in progress.");
    const auto secret = PasswordHasher::normalise(payload_text(p, "password"), payload_bool(p, "password_hashed", false));
    const std::optional<Account> account = _accounts.find(c.user_id);
    if (!account) return _error(c.id, "Unknown user ID.");
    if (!secret) return _error(c.id, text("online_wrong_password"));
    _verify_own_password(c, *secret, account->password_record, [this](Conn& conn, bool ok) {
        if (!ok) return _error(conn.id, text("online_wrong_password"));
        // Taken first: the removal takes the friend entries naming the account with it.
        const std::vector<std::string> followers = _accounts.followers_of(conn.user_id);
        _accounts.remove(conn.user_id);
        server_console("[Server] Deleted account " + conn.user_id, {"account deleted", "accounts deleted"});
        // Must come before _drop, after which nothing more is sent to this connection.
        _send(conn.id, OnlineMsgType::DELETE_ACCOUNT_OK);
        // The session belonged to the account: it ends with it.
        const ConnectionId gone = conn.id;
        _drop(conn);
        // The drop has noted a change as well, but its followers would be read from the store at
        // the next flush, when their entries are gone with the account. So those saved above are
        // marked directly.
        _mark_friend_lists(followers, gone);
    });
}

// Checks the password of a logged-in user for a password change or a deletion. rest gets the
// verdict, right or wrong, if the connection is still open. given_up is called when no verdict
// came about, so that the caller can return an allowance; after a wrong password that is left to
// rest.
void BattleServerCore::_verify_own_password(Conn& c, std::string secret, std::string record,
                                            std::function<void(Conn&, bool)> rest, std::function<void()> given_up) {
    // Deletion passes no given_up, and calling an empty std::function would throw.
    const auto give_up = [given_up] {
        if (given_up) given_up();
    };
    // The same key and guessers as a login, so wrong passwords given here and at login add up in
    // one count.
    const GuessThrottle::Ticket t = _guesses.admit("account:" + fold_case(c.user_id), _guessers(c, "login"), _now());
    if (!t.admitted) {
        give_up();
        // Held only behind the right passwords of others at the address being checked: not
        // a wrong password, and asked again in a moment.
        if (t.held) return _error(c.id, "Too many password checks from your address just now; please try again in 1 s.");
        return _error(c.id, TOO_MANY_WRONG_PASSWORDS);
    }
    c.auth_pending = true;
    const ConnectionId id = c.id;
    _later(t.due_ms, id, [this, id, ticket = t.id, secret = std::move(secret), record = std::move(record),
                          rest = std::move(rest), give_up](Conn* conn) {
        if (!conn) {
            _guesses.settle(ticket, false, _now());
            return give_up();
        }
        PasswordTask task = _task(*conn, [this, ticket, give_up] {
            _guesses.settle(ticket, false, _now());
            give_up();
        });
        const bool queued = _work.verify(std::move(task), secret, record, [this, id, ticket, rest](bool ok) {
            // The ticket is settled whether or not the connection still exists; just the answer
            // depends on that.
            _guesses.settle(ticket, !ok, _now());
            _continue(id, [&](Conn& done) { rest(done, ok); });
        });
        if (!queued) {
            _guesses.settle(ticket, false, _now());
            give_up();
            conn->auth_pending = false;
            _error(id, BUSY);
        }
    });
}

// ---- Friends

BattleServerCore::Json BattleServerCore::_friend_list(const std::string& user_id, FriendEntries* cache) {
    // Builds the list from the store's entries and the live sessions. With a cache, an entry
    // already built for another receiver is reused. That works because an entry depends on the
    // friend alone and not on who reads it; anything specific to the reader must not be put into
    // it.
    Json list = Json::array();
    for (const FriendAccount& a : _accounts.friend_accounts(user_id)) {
        const std::string key = fold_case(a.user_id);
        if (cache) {
            if (const auto hit = cache->find(key); hit != cache->end()) {
                list.push_back(hit->second);
                continue;
            }
        }
        Json e = Json::object();
        e["user_id"] = a.user_id;
        e["display_name"] = a.display_name;
        const auto it = _by_user.find(key);
        const Conn* f = it == _by_user.end() ? nullptr : _conn(it->second);
        // A hidden friend counts as offline and skips the block below, so neither its status nor
        // its room name gives it away.
        const bool online = f && f->logged_in && !f->stealth;
        e["online"] = online;
        std::string status = "offline";
        std::string room_name;
        if (online) {
            status = "lobby";
            // In the lobby unless a room is found; there, competing decides between "battling" and
            // "in_room".
            if (const std::uint64_t r = _rooms.room_of(f->id)) {
                room_name = _rooms.name(r);
                status = _rooms.competing(f->id) ? "battling" : "in_room";
            }
        }
        e["status"] = status;
        e["room_name"] = room_name;
        if (cache) cache->emplace(key, e);
        list.push_back(std::move(e));
    }
    return Json{{"friends", list}};
}

// Sends the room list at once, at login or on request, and reports its size to _room_lists so that
// the paced sending knows of it.
void BattleServerCore::_send_room_list(const Conn& c) {
    const std::string bytes = OnlinePacket::build(OnlineMsgType::ROOM_LIST, _rooms.list());
    _room_lists.sent(c.id, bytes.size(), _now());
    _send_bytes(c.id, bytes);
}

void BattleServerCore::_send_friend_list(const Conn& c) {
    _send(c.id, OnlineMsgType::FRIEND_LIST, _friend_list(c.user_id));
    _friend_updates.sent(c.id, _now());
}

// A request beyond the budget is not refused: the receiver is marked and gets its list from
// _flush_friend_updates. Adding and removing friends answer this way too, so a quick run of them
// does not build a list for each.
void BattleServerCore::_answer_friend_list(Conn& c) {
    const std::int64_t now = _now();
    if (c.asked_lists.overdrawn(now)) return _friend_updates.mark(c.id, {}, now);
    c.asked_lists.charge(1.0, now);
    _send_friend_list(c);
}

// Notes the change and no more. Who follows the user is found out at the next flush, and login
// decides whether they also get a greeting.
void BattleServerCore::_friend_changed(const Conn& c, bool login) {
    _friend_updates.subject_changed(fold_case(c.user_id), login);
}

// For followers whose ids are known already. Those not online are passed over, as they get a list
// when they log in.
void BattleServerCore::_mark_friend_lists(const std::vector<std::string>& user_ids, ConnectionId except) {
    for (const std::string& id : user_ids) {
        const auto it = _by_user.find(fold_case(id));
        if (it == _by_user.end() || it->second == except) continue;
        const Conn* f = _conn(it->second);
        if (f && f->logged_in && !f->closing) _friend_updates.mark(f->id, {}, _now());
    }
}

// This one charges the budget, while _may_change below merely asks. A caller that can still fail
// after asking uses the second and charges when it has succeeded, as the change of display name
// does. Both name and stealth changes draw on this budget.
bool BattleServerCore::_take_change(const Conn& c) { return _change_answer(c, _changes.take(fold_case(c.user_id), _now())); }

bool BattleServerCore::_may_change(const Conn& c) { return _change_answer(c, _changes.wait_ms(fold_case(c.user_id), _now())); }

// A wait of 0 means allowed; otherwise the client is told the time, rounded up to whole seconds.
bool BattleServerCore::_change_answer(const Conn& c, std::int64_t wait_ms) {
    if (wait_ms == 0) return true;
    _error(c.id, "Too many changes; try again in " + std::to_string((wait_ms + 999) / 1000) + " s.");
    return false;
}

// Works in two steps: changed users are turned into marks on their online followers, then lists
// are sent to receivers that are due. Both steps are bounded by a count and the second by time as
// well, so that a busy moment does not hold up the tick; what is left waits for a later one.
void BattleServerCore::_flush_friend_updates() {
    const std::int64_t start = _now();
    try {
        // Who follows the users that changed. Their lists are built when they go, so a
        // user who changes many times before then costs each follower one list.
        for (const FriendUpdates::Subject& s : _friend_updates.take_subjects(MAX_FRIEND_SUBJECTS_PER_TICK)) {
            for (const std::string& id : _accounts.followers_of(s.user_key)) {
                const std::string key = fold_case(id);
                if (key == s.user_key) continue;
                const auto it = _by_user.find(key);
                const Conn* f = it == _by_user.end() ? nullptr : _conn(it->second);
                // The key goes along just for a login, where it later becomes a greeting; for
                // other changes an empty text marks the list alone.
                if (f && f->logged_in && !f->closing) _friend_updates.mark(f->id, s.login ? s.user_key : std::string(), start);
            }
        }
        // Lives for this flush alone, because online states and rooms change between ticks. Within
        // it, a friend shared by many receivers is worked out once.
        FriendEntries entries;
        for (std::size_t lists = 0; lists < MAX_FRIEND_LISTS_PER_TICK && _now() - start < FRIEND_WORK_MS_PER_TICK; ++lists) {
            std::optional<FriendUpdates::Due> due = _friend_updates.next_due(_now());
            if (!due) break;
            const Conn* f = _conn(due->receiver);
            // The receiver may have left since it was marked. It is forgotten, so that it does not
            // come up as due again.
            if (!f || !f->logged_in || f->closing) {
                _friend_updates.forget(due->receiver);
                continue;
            }
            // The login notes of friends still online and visible: the client greets them
            // and asks for the list itself.
            for (const std::string& key : due->logins) {
                const auto it = _by_user.find(key);
                const Conn* friend_conn = it == _by_user.end() ? nullptr : _conn(it->second);
                if (friend_conn && friend_conn->logged_in && !friend_conn->stealth)
                    _send(f->id, OnlineMsgType::FRIEND_NOTIFICATION, Json{{"event", "login"}, {"display_name", friend_conn->name}});
            }
            _send(f->id, OnlineMsgType::FRIEND_LIST, _friend_list(f->user_id, &entries));
            _friend_updates.sent(f->id, _now());
        }
    } catch (const AccountStoreError& e) {
        // Caught here because tick() calls this outside _dispatch and there is no request to
        // answer; the error is just logged.
        server_console(std::string("[Server] Account store error: ") + e.what());
    }
}

void BattleServerCore::_handle_friend_add(Conn& c, const Payload& p) {
    // In the form the account was stored in, as at login: a decomposed "cafe\u0301" finds "caf\u00e9".
    const std::string id = name_nfc(trimmed(payload_text(p, "friend_user_id")));
    if (id.empty() || code_points(id) > static_cast<std::size_t>(_limits.max_name_chars))
        return _error(c.id, "User ID not found.");
    // Compared in folded form, so that writing one's own id in other letter case is caught too.
    if (fold_case(id) == fold_case(c.user_id)) return _error(c.id, "You cannot add yourself as a friend.");
    if (!_accounts.find(id)) return _error(c.id, "User ID not found.");
    // With max_friends at 100, a user with 100 entries is refused and one with 99 may add another.
    if (_accounts.friend_count(c.user_id) >= _limits.max_friends) return _error(c.id, "Your friend list is full.");
    if (!_accounts.add_friend(c.user_id, id)) return _error(c.id, "Already in your friend list.");
    _answer_friend_list(c);
}

void BattleServerCore::_handle_friend_remove(Conn& c, const Payload& p) {
    const std::string sent = trimmed(payload_text(p, "friend_user_id"));
    const std::string id = name_nfc(sent);
    // An entry made before ids were normalised is keyed by the form it was typed in; the list
    // shows that form, so the client sends it back and it still goes.
    const bool removed =
        _accounts.remove_friend(c.user_id, id) || (id != sent && _accounts.remove_friend(c.user_id, sent));
    if (!removed) return _error(c.id, "Not in your friend list.");
    _answer_friend_list(c);
}

// ---- Chat

ChatDesk::Speaker BattleServerCore::_speaker(const Conn& c) {
    ChatDesk::Speaker s;
    s.id = c.id;
    s.user_id = c.user_id;
    s.name = c.name;
    s.stealth = c.stealth;
    // The room fields are set for a member of a room alone; others leave in_room at its default.
    if (const std::uint64_t r = _rooms.room_of(c.id)) {
        s.in_room = true;
        s.room_id = _rooms.id(r);
    }
    return s;
}

void BattleServerCore::chat_send(ConnectionId id, const std::string& bytes) { _send_bytes(id, bytes); }

void BattleServerCore::chat_refuse(ConnectionId id, const std::string& message) { _error(id, message); }

// Reaches logged-in users wherever they are, in a room or not and hidden or not, apart from the
// one excepted.
void BattleServerCore::chat_send_to_all(const std::string& bytes, ConnectionId except) {
    for (const auto& [id, other] : _conns)
        if (other.logged_in && id != except) _send_bytes(id, bytes);
}

void BattleServerCore::chat_send_to_room(ConnectionId member, const std::string& bytes) {
    if (const std::uint64_t r = _rooms.room_of(member)) _rooms.broadcast(r, bytes, member);
}

std::optional<ChatDesk::Speaker> BattleServerCore::chat_online(std::string_view display_name) {
    const Conn* c = _online(display_name);
    if (!c) return std::nullopt;
    return _speaker(*c);
}

void BattleServerCore::chat_remove_from_room(ConnectionId id) {
    if (_conn(id)) _rooms.leave(id);
}

// Passes the verdict on the admin password to done, which may run before this returns. done is not
// called if the connection goes during the wait. The caller must pass the id of a connection that
// exists, since the lookup below is used without a test.
void BattleServerCore::chat_check_admin_password(ConnectionId id, std::string given,
                                                 std::function<void(ChatDesk::SecretCheck)> done) {
    Conn& c = *_conn(id);
    if (c.auth_pending) return done(ChatDesk::SecretCheck::PENDING);
    const GuessThrottle::Ticket t = _guesses.admit("admin", _guessers(c, "admin"), _now());
    if (!t.admitted) return done(ChatDesk::SecretCheck::THROTTLED);
    c.auth_pending = true;
    _later(t.due_ms, id, [this, ticket = t.id, given = std::move(given), done = std::move(done)](Conn* conn) {
        if (!conn) return _guesses.settle(ticket, false, _now());
        const bool ok = secret_matches(given, _secrets.admin_password);
        _guesses.settle(ticket, !ok, _now());
        // Cleared before done, so that what done starts does not find a request still in progress.
        conn->auth_pending = false;
        done(ok ? ChatDesk::SecretCheck::MATCHED : ChatDesk::SecretCheck::WRONG);
    });
}

// ---- Rooms

void BattleServerCore::room_send(ConnectionId id, const std::string& bytes) { _send_bytes(id, bytes); }

void BattleServerCore::room_charge(ConnectionId payer, std::size_t bytes) {
    if (bytes) _out.charge(payer, bytes);
}

// The pointer leads into the Conn: it ends with the connection and its text changes with the
// display name, so it is for use at once and not for keeping.
const std::string* BattleServerCore::room_member_name(ConnectionId id) const {
    const auto it = _conns.find(id);
    return it == _conns.end() ? nullptr : &it->second.name;
}

// Merely sets a flag. Many changes between two ticks then lead to one call of changed() at the
// flush.
void BattleServerCore::rooms_changed() { _rooms_dirty = true; }

// Leaves the match queue first. Together with the refusal in _handle_matchmaking_join this keeps a
// player from being in a room and waiting for a match at once.
void BattleServerCore::_enter_room(const Conn& c, std::uint64_t room, bool spectator) {
    _queue.remove(c.id);
    _rooms.enter(c.id, room, spectator);
}

// The checks stand before the player leaves the queue or a room, so a refused request leaves
// things as they were.
void BattleServerCore::_handle_room_create(Conn& c, const Payload& p) {
    std::string name = trimmed(payload_text(p, "room_name"));
    // The default name is set before the length check, so a long display name can make it too long
    // as well.
    if (name.empty()) name = c.name + "'s Room";
    const std::string password = payload_text(p, "password");
    const int max_players = payload_int32(p, "max_players", ONLINE_MAX_ROOM_PLAYERS);
    const int cube_size = payload_int32(p, "cube_size", 3);
    const std::string comment = trimmed(payload_text(p, "comment"));
    if (code_points(name) > static_cast<std::size_t>(_limits.max_room_name_chars))
        return _error(c.id, "Room name must be at most " + std::to_string(_limits.max_room_name_chars) + " characters.");
    if (code_points(comment) > static_cast<std::size_t>(_limits.max_comment_chars))
        return _error(c.id, "Comment must be at most " + std::to_string(_limits.max_comment_chars) + " characters.");
    // Every lobby's room list shows both.
    if (has_hidden_text_characters(name)) return _error(c.id, HIDDEN_IN_ROOM_NAME);
    if (has_hidden_text_characters(comment)) return _error(c.id, HIDDEN_IN_COMMENT);
    if (password.size() > 256) return _error(c.id, "Room password too long.");
    if (max_players < 2 || max_players > ONLINE_MAX_ROOM_PLAYERS)
        return _error(c.id, "A room has 2 to " + std::to_string(ONLINE_MAX_ROOM_PLAYERS) + " seats.");
    if (!valid_cube_size(cube_size)) return _error(c.id, "Unknown puzzle.");
    if (static_cast<int>(_rooms.size()) >= _limits.max_rooms) return _error(c.id, "The server has too many rooms; try again later.");
    // remove() tells whether the player was waiting; just then is the client told that its search
    // has ended.
    if (_queue.remove(c.id)) _send(c.id, OnlineMsgType::MATCHMAKING_STATUS, Json{{"status", "cancelled"}, {"queue_count", 0}});
    if (_rooms.room_of(c.id)) _rooms.leave(c.id);
    RoomTable::Spec spec;
    spec.name = name;
    // No password gives an empty digest and not the digest of an empty text, so that an open room
    // can be told from a locked one. The room is given the digest, never the password itself.
    spec.password_digest = password.empty() ? std::string() : sha256(password);
    spec.comment = comment;
    spec.max_players = max_players;
    spec.cube_size = cube_size;
    spec.allow_spectators = payload_bool(p, "allow_spectators", true);
    const std::uint64_t room = _rooms.open(spec, c.id);
    server_console("[Server] Room " + _rooms.id(room) + " created by " + c.user_id, {"room created", "rooms created"});
    _enter_room(c, room, false);
}

void BattleServerCore::_handle_room_join(Conn& c, const ReceivedPacket& p) {
    const std::uint64_t room = p.room_id ? _rooms.find(*p.room_id) : 0;
    if (!room) return _error(c.id, "Room not found.");
    // Joining the room one is already in changes nothing; the client is sent its state again.
    if (_rooms.room_of(c.id) == room) return _rooms.update(room, c.id);
    const bool spectator = payload_int32(p.payload, "role", 0) == static_cast<int>(PlayerRole::SPECTATOR);
    if (!_rooms.has_password(room)) return _join_room(c, room, spectator);
    if (c.auth_pending) return _error(c.id, "A request is already in progress.");
    // Counted for the room and for the guesser, so a wrong room password does not use up tries
    // under the login keys.
    const GuessThrottle::Ticket t = _guesses.admit("room:" + _rooms.id(room), _guessers(c, "room"), _now());
    if (!t.admitted) return _error(c.id, TOO_MANY_WRONG_PASSWORDS);
    c.auth_pending = true;
    // The password is hashed now, so that the waiting closure holds no plain text. The room is
    // held by number, because it may close during the wait.
    _later(t.due_ms, c.id, [this, ticket = t.id, room, spectator, given = sha256(payload_text(p.payload, "password"))](Conn* conn) {
        if (!conn || !_rooms.contains(room)) {
            // Without a connection or a room there was nothing to compare, so the ticket is closed
            // without counting as a wrong guess.
            _guesses.settle(ticket, false, _now());
            if (!conn) return;
            conn->auth_pending = false;
            return _error(conn->id, "Room not found.");
        }
        const bool ok = _rooms.password_matches(room, given);
        _guesses.settle(ticket, !ok, _now());
        conn->auth_pending = false;
        if (!ok) return _error(conn->id, text("online_wrong_password"));
        // Other packets of this client are handled during the wait, so its room is looked up
        // again.
        if (_rooms.room_of(conn->id) == room) return _rooms.update(room, conn->id);
        _join_room(*conn, room, spectator);
    });
}

void BattleServerCore::_join_room(Conn& c, std::uint64_t room, bool spectator) {
    // Asked before the player leaves the queue or its present room: a full or closed target must
    // not cost the place already held.
    const std::string refusal = _rooms.may_join(room, spectator);
    if (!refusal.empty()) return _error(c.id, refusal);
    if (_queue.remove(c.id)) _send(c.id, OnlineMsgType::MATCHMAKING_STATUS, Json{{"status", "cancelled"}, {"queue_count", 0}});
    if (_rooms.room_of(c.id)) _rooms.leave(c.id);
    _enter_room(c, room, spectator);
}

// ---- Battle

void BattleServerCore::observe_loop() { _stalls.observe(_now()); }

// ---- Matchmaking

void BattleServerCore::_handle_matchmaking_join(Conn& c, const Payload& p) {
    if (_rooms.room_of(c.id)) return _error(c.id, "Leave the room before asking for a random match.");
    // The raw array is measured before it is converted, so an oversized one costs no parsing; the
    // test further down holds for what the conversion made of it.
    if (const auto stages = p.find("stages"); stages != p.end() && stages->is_array() && stages->size() > MAX_STAGES)
        return _error(c.id, "Too many matchmaking stages.");
    const MatchmakingJoin join = MatchmakingJoin::from_payload(p);
    if (!valid_cube_size(join.cube_size)) return _error(c.id, "Unknown puzzle.");
    if (join.stages && join.stages->size() > MAX_STAGES) return _error(c.id, "Too many matchmaking stages.");
    MatchmakingQueue::Entry e;
    e.connection = c.id;
    e.cube_size = join.cube_size;
    // NaN, infinity, zero and negative times become 0.0, so the queue does not have to compare
    // with a value such as NaN, for which comparisons fail both ways.
    e.avg_time_ms = std::isfinite(join.avg_time_ms) && join.avg_time_ms > 0 ? join.avg_time_ms : 0.0;
    e.stages = join.stages;
    e.require_mutual = join.require_mutual;
    e.joined_ms = _now();
    _queue.add(std::move(e));
    // Those already waiting for this puzzle are told as well, since the newcomer changes their
    // count.
    _queue_status(join.cube_size);
}

// Answers "cancelled" even if the player was not waiting, so a repeated or late cancel ends in the
// same state.
void BattleServerCore::_handle_matchmaking_cancel(Conn& c) {
    _queue.remove(c.id);
    _send(c.id, OnlineMsgType::MATCHMAKING_STATUS, Json{{"status", "cancelled"}, {"queue_count", 0}});
}

void BattleServerCore::_queue_status(int cube_size) {
    const int count = _queue.count(cube_size);
    // Each player waiting for this puzzle learns the new queue length.
    for (const std::uint64_t id : _queue.connections(cube_size))
        _send(id, OnlineMsgType::MATCHMAKING_STATUS, Json{{"status", "queued"}, {"queue_count", count}});
}

// Opens a room for two for a pair taken from the queue. Both connections are looked up again, as
// the entries hold just their ids.
void BattleServerCore::_match_found(const MatchmakingQueue::Entry& a, const MatchmakingQueue::Entry& b) {
    Conn* ca = _conn(a.connection);
    Conn* cb = _conn(b.connection);
    if (!ca || !cb || !ca->logged_in || !cb->logged_in) return;
    if (static_cast<int>(_rooms.size()) >= _limits.max_rooms) {
        for (Conn* c : {ca, cb}) _error(c->id, "The server has too many rooms; try again later.");
        return;
    }
    RoomTable::Spec spec;
    spec.name = "Random Match";
    spec.comment = ca->name + " vs " + cb->name;
    spec.max_players = 2;
    spec.cube_size = a.cube_size;
    const std::uint64_t room = _rooms.open(spec, ca->id);
    for (Conn* c : {ca, cb}) {
        // Sent before the player enters, so that the client knows the room's id when the first
        // packets of that room reach it.
        _send(c->id, OnlineMsgType::MATCHMAKING_FOUND, Json{{"room_id", _rooms.id(room)}});
        _enter_room(*c, room, false);
    }
    // Set once both are in. With a delay of 3000 ms and the time at 10000, the start is put at
    // 13000.
    _rooms.start_at(room, _now() + _limits.match_start_delay_ms);
}

// ---- Timers

void BattleServerCore::tick() {
    // Parked work runs first and the time is read after it, as that work may have taken a while.
    // The lists are flushed at the end, so that changes made by this work, the rooms, the matches
    // and the sweep can go out in the same tick.
    _run_due();
    const std::int64_t now = _now();
    _rooms.tick(now);

    for (const auto& e : _queue.take_expired(now, _limits.match_timeout_ms))
        _send(e.connection, OnlineMsgType::MATCHMAKING_STATUS, Json{{"status", "timeout"}, {"queue_count", 0}});
    for (const auto& [a, b] : _queue.take_matches(now)) {
        _match_found(a, b);
        // The pair has left the queue, so those still waiting for this puzzle get the new count.
        _queue_status(a.cube_size);
    }

    if (now - _last_sweep_ms >= SWEEP_INTERVAL_MS) {
        _last_sweep_ms = now;
        _guesses.forget_quiet(now);
        _changes.forget_rested(now);
        _account_logins.forget_rested(now);
        _account_password_changes.forget_rested(now);
        _address_logins.forget_rested(now);
        // Collected first and dropped afterwards, because a drop reaches into rooms and the outbox
        // and could change _conns while it is being walked.
        std::vector<ConnectionId> stale;
        for (const auto& [id, c] : _conns) {
            if (c.closing) continue;
            // The first limit runs from the opening and packets do not extend it: with 30000 ms, a
            // connection opened at 5000 and never logged in goes at the first sweep from 35000 on,
            // however many pings it sent. The second runs from the last packet and holds for
            // logged-in users too.
            if ((!c.logged_in && now - c.opened_ms >= _limits.login_timeout_ms) ||
                now - c.last_seen_ms >= _limits.idle_timeout_ms)
                stale.push_back(id);
        }
        for (const ConnectionId id : stale) {
            server_console("[Server] Closing idle connection " + std::to_string(id), {"idle connection closed", "idle connections closed"});
            _drop(_conns.at(id));
        }
    }

    _flush_lobby_lists();
    _flush_friend_updates();
}

// Sends the lobby state to logged-in users and the room list to those of them who are in no room.
// The dirty flags are handed over and cleared first. Each kind may send up to
// MAX_LOBBY_BYTES_PER_TICK here, and pending() keeps the receivers from being gathered when there
// is nothing to send.
void BattleServerCore::_flush_lobby_lists() {
    const std::int64_t now = _now();
    if (_lobby_dirty) _lobby_states.changed();
    if (_rooms_dirty) _room_lists.changed();
    _lobby_dirty = _rooms_dirty = false;
    const auto send = [this](ConnectionId id, const std::string& bytes) { _send_bytes(id, bytes); };
    if (_lobby_states.pending()) {
        std::vector<ConnectionId> everybody;
        for (const auto& [id, c] : _conns)
            if (c.logged_in && !c.closing) everybody.push_back(id);
        // Handed over as a function, so flush decides when the packet is built, from the users as
        // they are then.
        const auto build = [this] {
            std::vector<const Conn*> visible;
            for (const auto& [id, c] : _conns)
                if (c.logged_in && !c.stealth) visible.push_back(&c);
            // _conns is not kept in login order, so it is made here. It also decides who is cut at
            // the limit: the latest logins are the ones left out.
            std::sort(visible.begin(), visible.end(), [](const Conn* a, const Conn* b) { return a->login_seq < b->login_seq; });
            LobbyState state;
            for (const Conn* c : visible) {
                if (state.online_users.size() >= MAX_LISTED_USERS) break;
                state.online_users.push_back(c->name);
                state.online_user_details.emplace(c->name, c->user_id);
            }
            // Counts the users beyond the limit too: with 1200 visible, 1000 names go out beside a
            // count of 1200.
            state.online_count = static_cast<int>(visible.size());
            return OnlinePacket::build(OnlineMsgType::LOBBY_STATE, state.to_payload());
        };
        _lobby_states.flush(now, everybody, build, send, MAX_LOBBY_BYTES_PER_TICK);
    }
    if (_room_lists.pending()) {
        // Members of a room are left out, since they do not have the lobby's room list in front of
        // them; the list for them is not lost, as it can be asked for with ROOM_LIST.
        std::vector<ConnectionId> lobby;
        for (const auto& [id, c] : _conns)
            if (c.logged_in && !c.closing && !_rooms.room_of(id)) lobby.push_back(id);
        _room_lists.flush(now, lobby, [this] { return OnlinePacket::build(OnlineMsgType::ROOM_LIST, _rooms.list()); }, send,
                          MAX_LOBBY_BYTES_PER_TICK);
    }
}

}  // namespace korvane
