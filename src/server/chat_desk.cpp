/*
 * Turns a chat payload into packets sent through the host, or into a refusal to the speaker.
 * handle() trims the text and gives what starts with a slash to _command(); other text passes the
 * length, hidden character and rate checks before the channel decides who receives it. The entry
 * in _speakers holds a connection's message bucket, wrong password count and admin flag, so admin
 * rights last until /logout or forget(). A password verdict comes back through a callback that
 * writes to the same entry.
 */
#include "server/chat_desk.h"

#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"
#include "server/battle_server_core.h"
#include "server/console_repeats.h"
#include "server/guess_throttle.h"
#include "server/packet_text.h"
#include "storage/account_names.h"

#include <QString>

#include <algorithm>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* HIDDEN_IN_CHAT_MESSAGE = "Messages may not hold control characters or invisible characters.";
constexpr const char* HIDDEN_IN_CHAT_ANNOUNCEMENT = "Announcements may not hold control characters or invisible characters.";

}  // namespace

// The limits and the host are kept by reference, so both must outlive the desk.
ChatDesk::ChatDesk(const ServerLimits& limits, bool admin_login, Host& host)
    : _limits(limits), _admin_login(admin_login), _host(host) {}

void ChatDesk::handle(const Speaker& from, const OnlinePayload& p, std::int64_t now_ms, std::int64_t wall_ms) {
    const std::string channel = payload_text(p, "channel", std::string(ChatChannel::GLOBAL));
    const std::string message = payload_text(p, "message");
    const std::string body = trimmed(message);
    if (body.empty()) return;
    // Commands leave before the checks below: they take nothing from the message bucket, and
    // /announce makes its own length and hidden character checks.
    if (body.front() == '/') return _command(from, body, wall_ms);
    // Counted in code points, not bytes, and on the untrimmed text, so blanks at the ends count
    // towards the limit.
    if (code_points(message) > static_cast<std::size_t>(_limits.max_chat_chars))
        return _host.chat_refuse(from.id, "Message too long (at most " + std::to_string(_limits.max_chat_chars) + " characters).");
    // Others' screens show it: nothing in it may start a line or turn the text around it.
    if (has_hidden_text_characters(body)) return _host.chat_refuse(from.id, HIDDEN_IN_CHAT_MESSAGE);
    // Taken after the text checks but before the channel is looked at: a message that is too long
    // costs nothing, one to an offline user or an unknown channel does.
    if (!_speakers[from.id].messages.take(1.0, 5.0, now_ms))
        return _host.chat_refuse(from.id, "You are sending messages too fast.");

    Json out = Json::object();
    out["channel"] = channel;
    out["message"] = body;
    out["player_name"] = from.name;
    out["timestamp"] = wall_ms;
    if (channel == ChatChannel::DM) {
        const std::string target = payload_text(p, "target");
        const std::optional<Speaker> t = target.empty() ? std::nullopt : _host.chat_online(target);
        // A stealth user is offline to everybody else, here as in the lobby and friend lists.
        if (!t || t->id == from.id || t->stealth)
            return _host.chat_refuse(from.id, (target.empty() ? std::string("Nobody") : target) + " is not online.");
        out["target"] = t->name;
        return _host.chat_send(t->id, OnlinePacket::build(OnlineMsgType::CHAT, out));
    }
    if (channel == ChatChannel::ROOM) {
        if (from.room_id.empty()) return _host.chat_refuse(from.id, "You are not in a room.");
        return _host.chat_send_to_room(from.id, OnlinePacket::build(OnlineMsgType::CHAT, out, from.room_id));
    }
    // Direct and room messages have returned by now. A listed channel other than those two goes to
    // every logged-in connection but the sender.
    if (std::find(ChatChannel::ALL_CHANNELS.begin(), ChatChannel::ALL_CHANNELS.end(), channel) ==
        ChatChannel::ALL_CHANNELS.end())
        return _host.chat_refuse(from.id, "Unknown chat channel.");
    _host.chat_send_to_all(OnlinePacket::build(OnlineMsgType::CHAT, out), from.id);
}

// Only tells the client; the right that commands check is the admin flag in _speakers.
void ChatDesk::_admin_status(ConnectionId id, bool admin) {
    _host.chat_send(id, OnlinePacket::build(OnlineMsgType::ADMIN_STATUS, Json{{"is_admin", admin}}));
}

void ChatDesk::_command(const Speaker& from, const std::string& message, std::int64_t wall_ms) {
    const std::size_t blank = message.find(' ');
    // Without a blank, substr() takes the whole message, so a bare "/help" works too. Only the
    // command word is lower-cased: "/Kick Ann" gives "/kick" and "Ann", as the rest may be a name
    // or a password where case matters.
    const std::string word = QString::fromStdString(message.substr(0, blank)).toLower().toStdString();
    const std::string rest = blank == std::string::npos ? std::string() : trimmed(message.substr(blank + 1));
    Rights& rights = _speakers[from.id];
    if (word == "/login") {
        // The password is never echoed, logged or kept.
        if (!_admin_login) {
            _admin_status(from.id, false);
            return _host.chat_refuse(from.id, "Administrator login is not enabled on this server.");
        }
        // Only a WRONG verdict raises this count, and a successful login does not set it back.
        // With a limit of 3, a fourth try after three wrong ones is refused without asking the
        // host.
        if (rights.admin_attempts >= _limits.max_admin_attempts)
            return _host.chat_refuse(from.id, "Too many administrator login attempts.");
        // Copied, because the callback may run after this call has returned. For the same reason
        // it finds the entry again by id rather than keep the rights reference, which forget()
        // would leave dangling. It also holds this, so the desk must outlive a running check.
        const ConnectionId id = from.id;
        _host.chat_check_admin_password(id, rest, [this, id, user_id = from.user_id](SecretCheck verdict) {
            switch (verdict) {
            case SecretCheck::PENDING:
                // No status is sent here, since the check already running brings its own verdict.
                return _host.chat_refuse(id, "A request is already in progress.");
            case SecretCheck::THROTTLED:
                _admin_status(id, false);
                return _host.chat_refuse(id, TOO_MANY_WRONG_PASSWORDS);
            case SecretCheck::WRONG:
                ++_speakers[id].admin_attempts;
                _admin_status(id, false);
                return _host.chat_refuse(id, BattleServerCore::text("online_wrong_password"));
            case SecretCheck::MATCHED:
                _speakers[id].admin = true;
                server_console("[Server] Administrator login: " + user_id, {"administrator login", "administrator logins"});
                return _admin_status(id, true);
            }
        });
        return;
    }
    if (word == "/logout") {
        rights.admin = false;
        return _admin_status(from.id, false);
    }
    if (word == "/help") {
        // The program sends /login's password from its admin login window, never from the
        // chat line, so the help names no password after it.
        std::string help = "Commands: /login (the password goes in the admin login window), /logout";
        if (rights.admin) help += ", /announce [text], /kick <name>";
        return _host.chat_send(
            from.id, OnlinePacket::build(OnlineMsgType::CHAT, Json{{"channel", ChatChannel::SYSTEM}, {"message", help},
                                                                   {"player_name", "Server"}, {"timestamp", wall_ms}}));
    }
    if (word == "/announce" || word == "/kick") {
        // One test covers both commands; another administrator command must come after it to be
        // covered too.
        if (!rights.admin) return _host.chat_refuse(from.id, "Administrator rights are needed for " + word + ".");
        if (word == "/announce") {
            if (code_points(rest) > static_cast<std::size_t>(_limits.max_chat_chars))
                return _host.chat_refuse(from.id, "Announcement too long.");
            if (has_hidden_text_characters(rest)) return _host.chat_refuse(from.id, HIDDEN_IN_CHAT_ANNOUNCEMENT);
            // A bare "/announce" stores an empty text, which takes the announcement away for later
            // logins. The packet still goes out, and the 0 means the administrator gets it as
            // well.
            _announcement = rest;
            return _host.chat_send_to_all(OnlinePacket::build(OnlineMsgType::ANNOUNCEMENT, Json{{"message", rest}}), 0);
        }
        // Unlike a direct message, this does not treat stealth users as offline, so they can be
        // removed as well.
        const std::optional<Speaker> t = _host.chat_online(rest);
        if (!t || !t->in_room) return _host.chat_refuse(from.id, rest + " is in no room.");
        // Sent before the removal, so that the user is told the reason and the packet names the
        // room it is still in.
        _host.chat_send(t->id, OnlinePacket::build(OnlineMsgType::ROOM_KICK,
                                                   Json{{"reason", "Removed from the room by an administrator."}}, t->room_id));
        return _host.chat_remove_from_room(t->id);
    }
    _host.chat_refuse(from.id, "Unknown command: " + word.substr(0, 32));
}

}  // namespace korvane
