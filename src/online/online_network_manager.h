#pragma once

#include "core/clock_fwd.h"
#include "core/matchmaking_stage.h"
#include "online/chat_line.h"
#include "online/online_connection.h"
#include "protocol/online_packet.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

Q_DECLARE_METATYPE(korvane::OnlinePayload)

namespace korvane {

struct IncomingEvent;

// The process's one client of the battle server. One plain TCP connection at a time
// (an OnlineConnection with its connect, receive and ping threads), no reconnect logic and
// no queue: what is sent while no connection stands is dropped.
//
// Every operation is called on the object's own (GUI) thread and returns at once; a send
// blocks only while the kernel cannot take the packet, at most the send time-out, after
// which the connection ends. Everything the connection's threads report is queued to this
// thread and raised here, so every signal reaches its slots on the GUI thread, and the
// state it updates (player_name, the current room) is changed just before the signal, so
// a slot sees it already changed. A connection's events are dropped once a newer
// connection was started, and its packets once its disconnected() was raised.
//
// What comes in waits in one bounded queue (IncomingEventQueue) and is raised in small
// batches, one batch per turn of the event loop: a lobby state, the room list or a room
// update still waiting is replaced by a newer one of its type, everything else keeps its
// order, and a server that sends more than the limits allow loses its connection (one
// console line, then disconnected()) rather than growing the memory or holding the window.
class OnlineNetworkManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool is_connected READ is_connected)
    Q_PROPERTY(QString player_name READ player_name)

public:
    explicit OnlineNetworkManager(QObject* parent = nullptr);
    OnlineNetworkManager(OnlineTimings timings, QObject* parent = nullptr);
    // Ends a standing connection without a LOGOUT and without signals, then waits for its
    // threads, bounded by the timings' join wait.
    ~OnlineNetworkManager() override;

    // On from the TCP connect until the connection ends (before any login).
    bool is_connected() const;
    // The user's current name on the server; survives a disconnect.
    QString player_name() const { return _player_name; }
    // The room the user is in; empty for none.
    QString current_room_id() const { return _current_room_id; }
    const OnlineTimings& timings() const { return _timings; }

    // Nothing while connected. Otherwise starts a connection (replacing an attempt still in
    // progress): PING, then LOGIN. connected() or connection_failed(text) follows.
    void connect_to_server(const QString& host, int port, const QString& player_name,
                           const QString& user_id = {}, const QString& password = {},
                           bool stealth = false, const QString& server_password = {});
    // Nothing while not connected. Otherwise LOGOUT (a failure of that write is ignored),
    // ends the connection and raises disconnected() once, before returning.
    void disconnect_from_server();
    // Abandons a connection whose connected() has not been raised yet, whether its TCP
    // connect is still under way or has just succeeded: it is closed without a LOGOUT and
    // reports nothing more (no connected(), connection_failed() or disconnected()).
    // Nothing otherwise; an announced connection is ended with disconnect_from_server().
    void abort_connect();

    // ---- Sends; dropped silently while not connected. "Room" sends go out only while a
    // room is current, with its id in the envelope.
    // SENT when the packet was written; NOT_CONNECTED when no connection stands or the
    // write failed (the connection then ends).
    ChatSent send_chat(const QString& channel, const QString& message,
                       const std::optional<QString>& target = std::nullopt);
    // A line the user typed: as send_chat, but TOO_FAST, with nothing sent, when it would
    // go faster than the server takes lines (see ChatPace; commands are not paced).
    ChatSent send_typed_chat(const QString& channel, const QString& message,
                             const std::optional<QString>& target = std::nullopt);
    void send_create_room(const QString& room_name, const QString& password = {},
                          int max_players = ONLINE_MAX_ROOM_PLAYERS, int cube_size = 3,
                          const QString& comment = {}, bool allow_spectators = true);
    void send_join_room(const QString& room_id, const QString& password = {},
                        bool as_spectator = false);
    void send_leave_room();  // room; the current room is cleared afterwards
    void send_ready(bool is_ready = true);  // room
    void send_seat_take();                  // room
    void send_seat_leave();                 // room
    void send_force_start();                // room
    void send_move(const QString& move_notation, std::int64_t timestamp_ms,
                   std::int64_t solve_start_timestamp_ms = 0);  // room
    void send_finish(std::int64_t time_ms, int move_count, std::int64_t local_timestamp_ms = 0);  // room
    void send_dnf();  // room
    void request_room_list();
    void send_matchmaking_join(int cube_size = 3, double avg_time_ms = 0.0,
                               const std::optional<std::vector<MatchmakingStage>>& stages = std::nullopt,
                               bool require_mutual = false);
    void send_matchmaking_cancel();
    // The name becomes player_name at once, before any reply.
    void send_update_profile(const QString& display_name);
    void send_stealth_toggle(bool stealth);
    void send_friend_add(const QString& friend_user_id);
    void send_friend_remove(const QString& friend_user_id);
    void send_request_friend_list();
    void send_change_password(const QString& old_password, const QString& new_password);
    void send_delete_account(const QString& password);
    // room; the user's colours and key maps as the settings hold them now.
    void send_player_settings();
    // A PING whose answer says that the server has handled everything sent before it: its
    // number, which caught_up() reaches when that answer arrives. Nothing when it was not
    // written (no connection).
    std::optional<std::uint64_t> send_marker();

signals:
    void connected();
    void disconnected();
    void connection_failed(const QString& text);
    void login_ok(const korvane::OnlinePayload& payload);
    void login_failed(const QString& reason);
    void room_list_updated(const korvane::OnlinePayload& rooms);
    void room_updated(const korvane::OnlinePayload& payload);
    void chat_received(const korvane::OnlinePayload& payload);
    void battle_countdown(const korvane::OnlinePayload& payload);
    void battle_inspection(const korvane::OnlinePayload& payload);
    void battle_start(const korvane::OnlinePayload& payload);
    void battle_abort(const korvane::OnlinePayload& payload);
    void move_received(const korvane::OnlinePayload& payload);
    void solve_started(const korvane::OnlinePayload& payload);
    void player_finished(const korvane::OnlinePayload& payload);
    void player_dnf(const korvane::OnlinePayload& payload);
    void battle_result(const korvane::OnlinePayload& payload);
    void kicked(const korvane::OnlinePayload& payload);
    void error_received(const QString& message);
    void player_settings_received(const korvane::OnlinePayload& payload);
    void announcement_received(const korvane::OnlinePayload& payload);
    void admin_status_received(const korvane::OnlinePayload& payload);
    void matchmaking_found(const korvane::OnlinePayload& payload);
    void matchmaking_status(const korvane::OnlinePayload& payload);
    void lobby_state_received(const korvane::OnlinePayload& payload);
    void register_ok(const korvane::OnlinePayload& payload);
    void register_failed(const QString& reason);
    void update_profile_ok(const korvane::OnlinePayload& payload);
    void stealth_status(const korvane::OnlinePayload& payload);
    void friend_list_received(const korvane::OnlinePayload& payload);
    void friend_notification(const korvane::OnlinePayload& payload);
    void change_password_ok(const korvane::OnlinePayload& payload);
    void delete_account_ok(const korvane::OnlinePayload& payload);
    // The server answered the PINGs of this connection up to number `marker`; raised for
    // each answer up to the last marker of send_marker(), and for no other PONG.
    void caught_up(std::uint64_t marker);

private Q_SLOTS:
    // Delivers the waiting events of the connection threads, a bounded batch per call.
    void _on_events_posted();

private:
    class Relay;
    struct Poster;
    // Where a connection stands as this thread has announced it.
    enum class Link { NONE, CONNECTING, OPEN, ENDED };

    bool _send_packet(const std::string& bytes);
    // The current room, or nothing (then a room send is dropped).
    std::optional<std::string> _room() const;
    void _send_room(std::string_view msg_type);

    void _deliver(const IncomingEvent& event);
    void _on_connection_connected(std::uint64_t serial);
    void _on_connection_failed(std::uint64_t serial, const QString& why);
    void _on_connection_packet(std::uint64_t serial, const ReceivedPacket& packet);
    void _on_connection_ended(std::uint64_t serial);
    void _dispatch(const ReceivedPacket& packet);
    // State of an ended connection cleared, disconnected() raised.
    void _end_link();
    // Drops connections whose threads have ended; waits at most wait_ms for them.
    void _reap(int wait_ms);
    // Retires the current connection (stopped) to the list of those being joined.
    void _retire_current(int wait_ms);

    OnlineTimings _timings;
    const Clock* _clock;
    std::shared_ptr<Poster> _poster;
    std::unique_ptr<OnlineConnection> _connection;
    std::vector<std::unique_ptr<OnlineConnection>> _retired;
    std::uint64_t _serial = 0;
    Link _link = Link::NONE;
    QString _player_name;
    QString _current_room_id;
    ChatPace _chat_pace;
    std::uint64_t _pongs_received = 0;  // of the current connection
    std::uint64_t _marker_awaited = 0;  // the last marker of send_marker()
};

}  // namespace korvane
