#include "online/online_network_manager.h"
#include "online/server_reason_text.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/settings_manager.h"
#include "online/incoming_event_queue.h"
#include "online/visible_server_text.h"
#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace korvane {

namespace {

std::string manager_utf8(const QString& text) { return text.toStdString(); }
// Texts of the server that the widgets show (reasons, errors). Names and ids that go back
// to the server, or are compared with what it sends, stay as they were sent.
QString manager_qtext(const std::string& text) { return visible_server_text(text); }
QString manager_id(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The door from the connection threads into the manager's thread: one bounded queue
// (IncomingEventQueue) under a mutex, and at most one queued call waiting to wake the
// manager. The manager takes the events one at a time, in a bounded batch per wake, and
// wakes itself again when some are left, so that a flooding server never keeps the event
// loop from painting, timing or taking input for long. Events are taken one by one from
// the front: the order holds even when a slot runs a nested event loop (a modal dialog)
// which delivers the next wake. Detached when the manager goes; until then posting happens
// under the mutex, so the manager cannot be destroyed halfway through a post.
struct OnlineNetworkManager::Poster {
    std::mutex mutex;
    OnlineNetworkManager* target = nullptr;
    IncomingEventQueue queue;
    bool wake_pending = false;

    explicit Poster(IncomingEventQueue::Limits limits) : queue(limits) {}

    // Under the mutex.
    void wake_locked() {
        if (!target || wake_pending || queue.empty()) return;
        wake_pending = true;
        QMetaObject::invokeMethod(target, "_on_events_posted", Qt::QueuedConnection);
    }
    void post(IncomingEvent event) {
        std::lock_guard lock(mutex);
        if (!target) return;
        queue.push_connection_event(std::move(event));
        wake_locked();
    }
    // False when the queue is full: the connection is to end.
    bool post_packet(std::uint64_t serial, ReceivedPacket packet, std::size_t line_bytes) {
        std::lock_guard lock(mutex);
        if (!target) return true;
        const auto pushed = queue.push_packet(serial, std::move(packet), line_bytes);
        wake_locked();
        return pushed != IncomingEventQueue::Push::OVERFLOW;
    }
    // A wake is being served: a later post wakes again.
    void begin_delivery() {
        std::lock_guard lock(mutex);
        wake_pending = false;
    }
    std::optional<IncomingEvent> take() {
        std::lock_guard lock(mutex);
        return queue.take();
    }
    void wake_again() {
        std::lock_guard lock(mutex);
        wake_locked();
    }
    void detach() {
        std::lock_guard lock(mutex);
        target = nullptr;
        queue.clear();
    }
};

// The events of one connection, tagged with its serial number.
class OnlineNetworkManager::Relay final : public OnlineConnection::Events {
public:
    Relay(std::shared_ptr<Poster> poster, std::uint64_t serial) : _poster(std::move(poster)), _serial(serial) {}

    void on_connected() override { _poster->post(event(IncomingEvent::Kind::CONNECTED)); }
    void on_connect_failed(const std::string& why) override {
        IncomingEvent e = event(IncomingEvent::Kind::CONNECT_FAILED);
        e.text = why;
        _poster->post(std::move(e));
    }
    bool on_packet(ReceivedPacket packet, std::size_t line_bytes) override {
        if (_poster->post_packet(_serial, std::move(packet), line_bytes)) return true;
        _overflowed = true;  // the receive thread alone calls this and on_ended after it
        return false;
    }
    void on_ended() override {
        IncomingEvent e = event(IncomingEvent::Kind::ENDED);
        e.overflowed = _overflowed.load();
        _poster->post(std::move(e));
    }

private:
    IncomingEvent event(IncomingEvent::Kind kind) const {
        IncomingEvent e;
        e.kind = kind;
        e.serial = _serial;
        return e;
    }

    std::shared_ptr<Poster> _poster;
    std::uint64_t _serial;
    std::atomic<bool> _overflowed{false};
};

OnlineNetworkManager::OnlineNetworkManager(QObject* parent) : OnlineNetworkManager(OnlineTimings{}, parent) {}

OnlineNetworkManager::OnlineNetworkManager(OnlineTimings timings, QObject* parent)
    : QObject(parent),
      _timings(timings),
      _clock(&system_clock()),
      _poster(std::make_shared<Poster>(IncomingEventQueue::Limits{timings.max_waiting_events, timings.max_waiting_bytes})) {
    _poster->target = this;
}

OnlineNetworkManager::~OnlineNetworkManager() {
    _poster->detach();
    if (_connection) _connection->stop();
    for (auto& old : _retired) old->stop();
    if (_connection) _connection->join(_timings.join_wait_ms);
    for (auto& old : _retired) old->join(_timings.join_wait_ms);
    // The OnlineConnection destructors let go of any thread that is still blocked.
}

bool OnlineNetworkManager::is_connected() const { return _connection && _connection->connected(); }

void OnlineNetworkManager::connect_to_server(const QString& host, int port, const QString& player_name,
                                             const QString& user_id, const QString& password, bool stealth,
                                             const QString& server_password) {
    if (is_connected()) return;
    // An earlier connection that failed but whose disconnected() has not been delivered yet
    // gets it now, so every connected() is followed by exactly one disconnected().
    if (_link == Link::OPEN) _end_link();
    if (_connection) _retire_current(_timings.join_wait_ms);
    _reap(0);

    _player_name = player_name;
    _current_room_id.clear();
    _chat_pace.reset();
    _pongs_received = 0;
    _marker_awaited = 0;
    ++_serial;
    _link = Link::CONNECTING;
    _connection = std::make_unique<OnlineConnection>(std::make_shared<Relay>(_poster, _serial), _timings);
    // Built here so the password itself never reaches another thread.
    std::string login = OnlinePacket::build_login(manager_utf8(player_name), manager_utf8(user_id), manager_utf8(password), stealth,
                                                  manager_utf8(server_password));
    _connection->start(manager_utf8(host.trimmed()), port, std::move(login));
}

void OnlineNetworkManager::disconnect_from_server() {
    if (!is_connected()) return;
    _connection->send(OnlinePacket::build(OnlineMsgType::LOGOUT), _timings.logout_timeout_ms,
                      /*fail_on_error=*/false);
    if (!_connection->close()) return;  // a failure ended it first; its disconnected() is on its way
    _retire_current(_timings.join_wait_ms);
    _end_link();
}

void OnlineNetworkManager::abort_connect() {
    if (_link != Link::CONNECTING) return;
    _link = Link::NONE;
    // Stopping wakes the connect thread's wait; only a name lookup that does not return
    // keeps it longer, and then it is left to end on its own.
    _retire_current(_timings.join_wait_ms);
}

void OnlineNetworkManager::_end_link() {
    _link = Link::ENDED;
    _current_room_id.clear();
    Q_EMIT disconnected();
}

void OnlineNetworkManager::_retire_current(int wait_ms) {
    if (!_connection) return;
    _connection->stop();
    if (!_connection->join(wait_ms)) {
        console_line(std::string_view("[Online] A connection thread is still busy; it is left to end on its own"));
        _retired.push_back(std::move(_connection));
    }
    _connection.reset();
}

void OnlineNetworkManager::_reap(int wait_ms) {
    for (auto it = _retired.begin(); it != _retired.end();) {
        if ((*it)->join(wait_ms)) {
            it = _retired.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- events of the connection threads, on this thread

void OnlineNetworkManager::_on_events_posted() {
    _poster->begin_delivery();
    const std::int64_t start = _clock->now_ms();
    for (int n = 0; n < _timings.delivery_batch_events; ++n) {
        std::optional<IncomingEvent> event = _poster->take();
        if (!event) return;
        _deliver(*event);
        if (_clock->now_ms() - start >= _timings.delivery_slice_ms) break;
    }
    // Left for the next turn of the event loop, after what waits there already.
    _poster->wake_again();
}

void OnlineNetworkManager::_deliver(const IncomingEvent& event) {
    switch (event.kind) {
    case IncomingEvent::Kind::CONNECTED: _on_connection_connected(event.serial); break;
    case IncomingEvent::Kind::CONNECT_FAILED: _on_connection_failed(event.serial, manager_qtext(event.text)); break;
    case IncomingEvent::Kind::PACKET: _on_connection_packet(event.serial, event.packet); break;
    case IncomingEvent::Kind::ENDED:
        if (event.overflowed && event.serial == _serial && _link == Link::OPEN)
            console_line(std::string_view("[Online] The server sent more than the client can take in; the connection was dropped"));
        _on_connection_ended(event.serial);
        break;
    }
}

void OnlineNetworkManager::_on_connection_connected(std::uint64_t serial) {
    if (serial != _serial || _link != Link::CONNECTING) return;
    _link = Link::OPEN;
    Q_EMIT connected();
}

void OnlineNetworkManager::_on_connection_failed(std::uint64_t serial, const QString& why) {
    if (serial != _serial || _link != Link::CONNECTING) return;
    _link = Link::NONE;
    _retire_current(_timings.join_wait_ms);
    Q_EMIT connection_failed(why);
}

void OnlineNetworkManager::_on_connection_packet(std::uint64_t serial, const ReceivedPacket& packet) {
    if (serial != _serial || _link != Link::OPEN) return;
    try {
        _dispatch(packet);
    } catch (const std::exception& e) {
        console_line(std::string("[Online] Could not handle a ") + packet.type + " packet: " + e.what());
    } catch (...) {
        console_line(std::string_view("[Online] Could not handle a " + packet.type + " packet"));
    }
}

void OnlineNetworkManager::_on_connection_ended(std::uint64_t serial) {
    if (serial != _serial || _link != Link::OPEN) return;
    // Its threads are ending (the socket is shut down); join them now rather than at the
    // next connect.
    _retire_current(_timings.join_wait_ms);
    _end_link();
}

void OnlineNetworkManager::_dispatch(const ReceivedPacket& packet) {
    using Handler = std::function<void(OnlineNetworkManager&, const ReceivedPacket&)>;
    const auto plain = [](void (OnlineNetworkManager::*signal)(const OnlinePayload&)) -> Handler {
        return [signal](OnlineNetworkManager& m, const ReceivedPacket& p) { Q_EMIT(m.*signal)(p.payload); };
    };
    static const std::unordered_map<std::string_view, Handler> handlers = {
        {OnlineMsgType::LOGIN_OK,
         [](OnlineNetworkManager& m, const ReceivedPacket& p) {
             const std::string name = payload_text(p.payload, "player_name");
             if (!name.empty()) m._player_name = manager_id(name);
             Q_EMIT m.login_ok(p.payload);
         }},
        {OnlineMsgType::LOGIN_FAIL,
         [](OnlineNetworkManager& m, const ReceivedPacket& p) {
             Q_EMIT m.login_failed(localised_server_reason(LoginFail::from_payload(p.payload).reason));
         }},
        {OnlineMsgType::ROOM_LIST,
         [](OnlineNetworkManager& m, const ReceivedPacket& p) {
             const auto rooms = p.payload.find("rooms");
             Q_EMIT m.room_list_updated(rooms != p.payload.end() && rooms->is_array() ? *rooms
                                                                                      : OnlinePayload::array());
         }},
        {OnlineMsgType::ROOM_UPDATE,
         [](OnlineNetworkManager& m, const ReceivedPacket& p) {
             if (p.room_id && !p.room_id->empty()) m._current_room_id = manager_id(*p.room_id);
             Q_EMIT m.room_updated(p.payload);
         }},
        {OnlineMsgType::CHAT, plain(&OnlineNetworkManager::chat_received)},
        {OnlineMsgType::BATTLE_COUNTDOWN, plain(&OnlineNetworkManager::battle_countdown)},
        {OnlineMsgType::BATTLE_INSPECTION, plain(&OnlineNetworkManager::battle_inspection)},
        {OnlineMsgType::BATTLE_START, plain(&OnlineNetworkManager::battle_start)},
        {OnlineMsgType::BATTLE_ABORT, plain(&OnlineNetworkManager::battle_abort)},
        {OnlineMsgType::MOVE, plain(&OnlineNetworkManager::move_received)},
        {OnlineMsgType::SOLVE_START, plain(&OnlineNetworkManager::solve_started)},
        {OnlineMsgType::FINISH, plain(&OnlineNetworkManager::player_finished)},
        {OnlineMsgType::DNF, plain(&OnlineNetworkManager::player_dnf)},
        {OnlineMsgType::BATTLE_RESULT, plain(&OnlineNetworkManager::battle_result)},
        {OnlineMsgType::ROOM_KICK,
         [](OnlineNetworkManager& m, const ReceivedPacket& p) {
             m._current_room_id.clear();
             Q_EMIT m.kicked(p.payload);
         }},
        {OnlineMsgType::ERROR,
         [](OnlineNetworkManager& m, const ReceivedPacket& p) {
             Q_EMIT m.error_received(localised_server_reason(ErrorMessage::from_payload(p.payload).message));
         }},
        {OnlineMsgType::PLAYER_SETTINGS, plain(&OnlineNetworkManager::player_settings_received)},
        {OnlineMsgType::ANNOUNCEMENT, plain(&OnlineNetworkManager::announcement_received)},
        {OnlineMsgType::ADMIN_STATUS, plain(&OnlineNetworkManager::admin_status_received)},
        {OnlineMsgType::MATCHMAKING_FOUND,
         [](OnlineNetworkManager& m, const ReceivedPacket& p) {
             m._current_room_id = manager_id(payload_text(p.payload, "room_id"));
             Q_EMIT m.matchmaking_found(p.payload);
         }},
        {OnlineMsgType::MATCHMAKING_STATUS, plain(&OnlineNetworkManager::matchmaking_status)},
        {OnlineMsgType::LOBBY_STATE, plain(&OnlineNetworkManager::lobby_state_received)},
        {OnlineMsgType::REGISTER_OK, plain(&OnlineNetworkManager::register_ok)},
        {OnlineMsgType::REGISTER_FAIL,
         [](OnlineNetworkManager& m, const ReceivedPacket& p) {
             Q_EMIT m.register_failed(localised_server_reason(RegisterFail::from_payload(p.payload).reason));
         }},
        {OnlineMsgType::UPDATE_PROFILE_OK,
         [](OnlineNetworkManager& m, const ReceivedPacket& p) {
             const std::string name = payload_text(p.payload, "display_name");
             if (!name.empty()) m._player_name = manager_id(name);
             Q_EMIT m.update_profile_ok(p.payload);
         }},
        {OnlineMsgType::STEALTH_STATUS, plain(&OnlineNetworkManager::stealth_status)},
        {OnlineMsgType::FRIEND_LIST, plain(&OnlineNetworkManager::friend_list_received)},
        {OnlineMsgType::FRIEND_NOTIFICATION, plain(&OnlineNetworkManager::friend_notification)},
        {OnlineMsgType::CHANGE_PASSWORD_OK, plain(&OnlineNetworkManager::change_password_ok)},
        {OnlineMsgType::DELETE_ACCOUNT_OK, plain(&OnlineNetworkManager::delete_account_ok)},
    };
    if (packet.type == OnlineMsgType::PONG) {
        // Only an answer somebody waits for is raised; the keep-alive's raise nothing.
        if (++_pongs_received <= _marker_awaited) Q_EMIT caught_up(_pongs_received);
        return;
    }
    // Every type not above raises nothing.
    const auto it = handlers.find(packet.type);
    if (it != handlers.end()) it->second(*this, packet);
}

// ---- sends

std::optional<std::uint64_t> OnlineNetworkManager::send_marker() {
    if (!is_connected()) return std::nullopt;
    const std::optional<std::uint64_t> marker = _connection->send_ping(_timings.send_timeout_ms);
    if (marker) _marker_awaited = std::max(_marker_awaited, *marker);
    return marker;
}

bool OnlineNetworkManager::_send_packet(const std::string& bytes) {
    if (!is_connected()) return false;
    return _connection->send(bytes, _timings.send_timeout_ms, /*fail_on_error=*/true);
}

std::optional<std::string> OnlineNetworkManager::_room() const {
    if (_current_room_id.isEmpty()) return std::nullopt;
    return manager_utf8(_current_room_id);
}

void OnlineNetworkManager::_send_room(std::string_view msg_type) {
    if (const auto room = _room()) _send_packet(OnlinePacket::build(msg_type, std::nullopt, *room));
}

ChatSent OnlineNetworkManager::send_chat(const QString& channel, const QString& message,
                                         const std::optional<QString>& target) {
    std::optional<std::string> to;
    if (target) to = manager_utf8(*target);
    const std::string bytes =
        OnlinePacket::build_chat(manager_utf8(channel), manager_utf8(message), manager_utf8(_player_name), to);
    return _send_packet(bytes) ? ChatSent::SENT : ChatSent::NOT_CONNECTED;
}

ChatSent OnlineNetworkManager::send_typed_chat(const QString& channel, const QString& message,
                                               const std::optional<QString>& target) {
    if (!is_connected()) return ChatSent::NOT_CONNECTED;
    if (!message.trimmed().startsWith(QLatin1Char('/')) && !_chat_pace.take(_clock->now_ms())) return ChatSent::TOO_FAST;
    return send_chat(channel, message, target);
}

void OnlineNetworkManager::send_create_room(const QString& room_name, const QString& password, int max_players,
                                            int cube_size, const QString& comment, bool allow_spectators) {
    _send_packet(OnlinePacket::build_room_create(manager_utf8(room_name), manager_utf8(password), max_players, cube_size,
                                                 manager_utf8(comment), allow_spectators));
}

void OnlineNetworkManager::send_join_room(const QString& room_id, const QString& password, bool as_spectator) {
    _send_packet(OnlinePacket::build_room_join(manager_utf8(room_id), manager_utf8(password),
                                               as_spectator ? PlayerRole::SPECTATOR : PlayerRole::PLAYER));
}

void OnlineNetworkManager::send_leave_room() {
    if (!_room()) return;
    _send_room(OnlineMsgType::ROOM_LEAVE);
    _current_room_id.clear();
}

void OnlineNetworkManager::send_ready(bool is_ready) {
    if (const auto room = _room()) _send_packet(OnlinePacket::build_ready(*room, is_ready));
}

void OnlineNetworkManager::send_seat_take() { _send_room(OnlineMsgType::SEAT_TAKE); }
void OnlineNetworkManager::send_seat_leave() { _send_room(OnlineMsgType::SEAT_LEAVE); }
void OnlineNetworkManager::send_force_start() { _send_room(OnlineMsgType::FORCE_START); }
void OnlineNetworkManager::send_dnf() { _send_room(OnlineMsgType::DNF); }

void OnlineNetworkManager::send_move(const QString& move_notation, std::int64_t timestamp_ms,
                                     std::int64_t solve_start_timestamp_ms) {
    if (const auto room = _room())
        _send_packet(OnlinePacket::build_move(manager_utf8(move_notation), timestamp_ms, *room, solve_start_timestamp_ms));
}

void OnlineNetworkManager::send_finish(std::int64_t time_ms, int move_count, std::int64_t local_timestamp_ms) {
    if (const auto room = _room())
        _send_packet(OnlinePacket::build(OnlineMsgType::FINISH,
                                         FinishReport{time_ms, move_count, local_timestamp_ms}.to_payload(), *room));
}

void OnlineNetworkManager::request_room_list() { _send_packet(OnlinePacket::build(OnlineMsgType::ROOM_LIST)); }

void OnlineNetworkManager::send_matchmaking_join(int cube_size, double avg_time_ms,
                                                 const std::optional<std::vector<MatchmakingStage>>& stages,
                                                 bool require_mutual) {
    _send_packet(OnlinePacket::build(OnlineMsgType::MATCHMAKING_JOIN,
                                     MatchmakingJoin{cube_size, avg_time_ms, stages, require_mutual}.to_payload()));
}

void OnlineNetworkManager::send_matchmaking_cancel() {
    _send_packet(OnlinePacket::build(OnlineMsgType::MATCHMAKING_CANCEL));
}

void OnlineNetworkManager::send_update_profile(const QString& display_name) {
    _send_packet(OnlinePacket::build_update_profile(manager_utf8(display_name)));
    _player_name = display_name;
}

void OnlineNetworkManager::send_stealth_toggle(bool stealth) {
    _send_packet(OnlinePacket::build_stealth_toggle(stealth));
}

void OnlineNetworkManager::send_friend_add(const QString& friend_user_id) {
    _send_packet(OnlinePacket::build_friend_add(manager_utf8(friend_user_id)));
}

void OnlineNetworkManager::send_friend_remove(const QString& friend_user_id) {
    _send_packet(OnlinePacket::build_friend_remove(manager_utf8(friend_user_id)));
}

void OnlineNetworkManager::send_request_friend_list() {
    _send_packet(OnlinePacket::build(OnlineMsgType::FRIEND_LIST));
}

void OnlineNetworkManager::send_change_password(const QString& old_password, const QString& new_password) {
    _send_packet(OnlinePacket::build_change_password(manager_utf8(old_password), manager_utf8(new_password)));
}

void OnlineNetworkManager::send_delete_account(const QString& password) {
    _send_packet(OnlinePacket::build_delete_account(manager_utf8(password)));
}

void OnlineNetworkManager::send_player_settings() {
    const auto room = _room();
    if (!room || !is_connected()) return;
    const SettingsManager& settings = SettingsManager::instance();
    PlayerSettings s;
    s.player_name = manager_utf8(_player_name);
    s.cube_colors = settings.cube_colors;
    s.key_maps_by_size = settings.key_maps_by_size;
    s.shift_key_map = settings.shift_key_map;
    _send_packet(OnlinePacket::build(OnlineMsgType::PLAYER_SETTINGS, s.to_payload(), *room));
}

}  // namespace korvane
