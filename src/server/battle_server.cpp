#include "server/battle_server.h"

#include "core/clock.h"
#include "server/console_repeats.h"

#include <QRandomGenerator>
#include <QThread>

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace korvane {

namespace {

constexpr int TICK_MS = 20;
// One slice of a connection's work: what one read takes from the socket, and the packets
// handed on before the others get their turn.
constexpr qint64 READ_CHUNK = 65536;
constexpr int PACKETS_PER_SLICE = 64;
constexpr int CLOSE_WAIT_MS = 5000;
// Logins and registrations waiting for their hash; beyond it the server answers "busy".
constexpr int PASSWORD_QUEUE = 512;
// Of them, one address's (a club behind one router logging in at once fits).
constexpr int PASSWORD_QUEUE_PER_ADDRESS = 40;
// A random-state scramble takes milliseconds once the tables are built; two threads keep
// one slow search from holding up every other room's.
constexpr int SCRAMBLE_THREADS = 2;
// Lines up to this length are parsed at once on this thread (a few microseconds); longer
// ones go to a worker.
constexpr std::size_t INLINE_PARSE_BYTES = 4096;
// Parsed lines past this length are destroyed on a worker too.
constexpr std::size_t DISPOSE_BYTES = 65536;
// A connection stops being read while this much of it waits for its parse.
constexpr std::size_t MAX_WAITING_LINE_BYTES = 256u * 1024u;
constexpr std::size_t MAX_WAITING_LINES = 256;
constexpr std::int64_t SWEEP_MS = 1000;
// A connection refused at the door is held this long before it is reset, so that a client
// that reconnects at once is slowed to its own number of sockets a second; at most so many
// per address and in all (each is a descriptor, nothing more).
constexpr std::int64_t REFUSED_HOLD_MS = 1000;
constexpr std::size_t REFUSED_HELD_PER_ADDRESS = 16;
constexpr std::size_t REFUSED_HELD_IN_ALL = 1024;
// The kernel's queue of connections not yet taken: room for a second of a flood's
// connects while the loop is busy elsewhere (the kernel caps it at somaxconn).
constexpr int LISTEN_BACKLOG = 4096;
// Connections taken off the queue in one turn of the event loop, before the others' bytes
// (a login among them) are read again.
constexpr int ACCEPTS_PER_TURN = 64;
// Addresses told apart in the console line about refusals; the rest are only counted.
constexpr std::size_t REFUSAL_ADDRESSES = 1024;
// Freed memory goes back to the system once this much has been let go.
constexpr std::size_t TRIM_BYTES = 4u * 1024u * 1024u;

// Requests whose answers grow with the account or the server: they wait while the
// connection or its address has sent more than its share.
bool large_answer(std::string_view type) {
    return type == OnlineMsgType::FRIEND_LIST || type == OnlineMsgType::FRIEND_ADD ||
           type == OnlineMsgType::FRIEND_REMOVE || type == OnlineMsgType::ROOM_LIST;
}

// Requests whose bytes go to every member of a room (its new state, the sender's settings,
// the settings a joiner is owed): the core charges them to the sender's and its address's
// budgets, and they wait while those are spent, as large answers do. Not to the budget of
// all, which keeps friend lists from filling the thread: one room's churn must not hold up
// everybody's lists.
bool room_request(std::string_view type) {
    return type == OnlineMsgType::ROOM_JOIN || type == OnlineMsgType::ROOM_LEAVE ||
           type == OnlineMsgType::PLAYER_SETTINGS || type == OnlineMsgType::SEAT_TAKE ||
           type == OnlineMsgType::SEAT_LEAVE || type == OnlineMsgType::READY || type == OnlineMsgType::UNREADY;
}

// Ends the connection with a reset: what still waits in the kernel for a peer that does
// not read is thrown away at once, rather than held (with a close behind it that the peer
// never sees) until the kernel gives up on it.
void reset(QTcpSocket* socket) {
    const linger now{1, 0};
    if (socket->socketDescriptor() >= 0)
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    socket->abort();
}

}  // namespace

std::string address_group(const QHostAddress& a) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    if (ok) return QHostAddress(v4).toString().toStdString();
    const Q_IPV6ADDR v6 = a.toIPv6Address();
    std::string out = "v6:";
    static constexpr char HEX[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        out += HEX[v6[i] >> 4];
        out += HEX[v6[i] & 0xF];
    }
    return out;
}

BattleServer::BattleServer(ServerConfig config, ServerSecrets secrets, AccountStore& accounts,
                           const Clock& clock, QObject* parent)
    : QObject(parent),
      _config(std::move(config)),
      _clock(clock),
      _accept_gate(_config.limits.connections_per_second_per_address, _config.limits.connection_burst_per_address),
      _refused(REFUSED_HOLD_MS, REFUSED_HELD_PER_ADDRESS, REFUSED_HELD_IN_ALL),
      _password_work(std::max(1, QThread::idealThreadCount() / 2), PASSWORD_QUEUE, PASSWORD_QUEUE_PER_ADDRESS),
      _scrambler(SCRAMBLE_THREADS),
      _all_answers(_config.limits.all_answer_bytes_per_second, _config.limits.all_answer_burst_bytes) {
    _core = std::make_unique<BattleServerCore>(_config.limits, std::move(secrets), accounts, _password_work,
                                               static_cast<ServerOutbox&>(*this), clock,
                                               QRandomGenerator::system()->generate64(), &_scrambler);
    _parse_pool = std::make_unique<PacketParsePool>(std::clamp(QThread::idealThreadCount() / 4, 1, 4),
                                                    [this](PacketParsePool::Result r) {
        auto shared = std::make_shared<PacketParsePool::Result>(std::move(r));
        QMetaObject::invokeMethod(this, [this, shared] { _on_parsed(std::move(*shared)); }, Qt::QueuedConnection);
    });
    connect(&_tick, &QTimer::timeout, this, &BattleServer::_on_tick);
}

BattleServer::~BattleServer() {
    _parse_pool.reset();
    _tick.stop();
    _door_notifier.reset();
    _quiet_notifier.reset();
    _door.close();
    for (auto& [id, client] : _clients)
        if (client->socket) {
            client->socket->disconnect(this);
            client->socket->abort();
            delete client->socket.data();
        }
}

std::int64_t BattleServer::_now() const { return _clock.now_ms(); }

void BattleServer::_log(const std::string& line) { server_console(line); }

bool BattleServer::listen() {
    if (!_door.listen(_config.bind_address, _config.port, LISTEN_BACKLOG)) return false;
    _door_notifier = std::make_unique<QSocketNotifier>(_door.descriptor(), QSocketNotifier::Read);
    connect(_door_notifier.get(), &QSocketNotifier::activated, this, &BattleServer::_on_door);
    _quiet_notifier = std::make_unique<QSocketNotifier>(_quiet.descriptor(), QSocketNotifier::Read);
    connect(_quiet_notifier.get(), &QSocketNotifier::activated, this, &BattleServer::_on_quiet_ready);
    _tick.start(TICK_MS);
    return true;
}

void BattleServer::_on_door() {
    _core->observe_loop();
    // What is left waits for the next turn: the notifier fires again while the queue holds any.
    for (int i = 0; i < ACCEPTS_PER_TURN; ++i) {
        const std::optional<ListeningSocket::Accepted> accepted = _door.accept();
        if (!accepted) break;
        _take(*accepted);
    }
}

void BattleServer::_take(const ListeningSocket::Accepted& accepted) {
    const std::string key = address_group(accepted.peer);
    const std::int64_t now = _now();
    if (!_accept_gate.admit(key, now)) {
        ++_refused_count;
        if (_refused_by_address.size() < REFUSAL_ADDRESSES || _refused_by_address.count(key)) ++_refused_by_address[key];
        _refused.refuse(accepted.descriptor, key, now);
        return;
    }
    if (!_make_room(key)) {
        // The answer fits any socket's buffer; the kernel sends it and the close after it,
        // so nothing is kept here for a peer that does not read.
        static const std::string full =
            OnlinePacket::build(OnlineMsgType::ERROR, nlohmann::ordered_json{{"message", "The server is full."}});
        ::send(accepted.descriptor, full.data(), full.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(accepted.descriptor);
        ++_full_count;
        return;
    }
    _quiet.add(accepted.descriptor, key, now);
}

void BattleServer::_on_quiet_ready() {
    _core->observe_loop();
    for (QuietConnections::Ready& r : _quiet.take_ready(ACCEPTS_PER_TURN)) _open_client(r.descriptor, r.address, r.opened_ms);
}

void BattleServer::_log_refusals() {
    if (const std::size_t shed = _door.take_shed())
        _log("[Server] Reset " + std::to_string(shed) + " new connections: the server is out of file descriptors");
    if (_quiet_evicted > 0) {
        _log("[Server] Closed " + std::to_string(_quiet_evicted) +
             " connections that had sent nothing: newcomers needed their places");
        _quiet_evicted = 0;
    }
    if (_quiet_late > 0) {
        _log("[Server] Closed " + std::to_string(_quiet_late) + " connections that sent no login in time");
        _quiet_late = 0;
    }
    if (_full_count > 0) {
        _log("[Server] Refused " + std::to_string(_full_count) + " new connections: the server is full");
        _full_count = 0;
    }
    if (_refused_count == 0) return;
    const auto most = std::max_element(_refused_by_address.begin(), _refused_by_address.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    std::string line = "[Server] Refused " + std::to_string(_refused_count) + " connections from " +
                       std::to_string(_refused_by_address.size()) +
                       (_refused_by_address.size() == 1 ? " address" : " addresses");
    if (most != _refused_by_address.end())
        line += " (" + std::to_string(most->second) + " from " + most->first + ")";
    _log(line + ": they open connections too fast");
    _refused_count = 0;
    _refused_by_address.clear();
}

void BattleServer::_open_client(int descriptor, const std::string& key, std::int64_t opened_ms) {
    const ServerLimits& l = _config.limits;
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        RefusedSockets::reset(descriptor);
        return;
    }
    Address& a = _addresses[key];
    if (a.connections++ == 0) {
        a.read = RateBudget(l.address_read_bytes_per_second, l.address_read_burst_bytes);
        a.parse = RateBudget(l.address_parse_ms_per_second, l.address_parse_burst_ms);
        a.answer = RateBudget(l.address_answer_bytes_per_second, l.address_answer_burst_bytes);
    }
    const ConnectionId id = _next_id++;
    auto client = std::make_unique<Client>();
    client->socket = socket;
    client->reader = PacketLineReader(std::min(l.max_line_bytes, l.max_line_bytes_before_login));
    client->address = socket->peerAddress();
    client->address_key = key;
    client->opened_ms = opened_ms;
    client->read = RateBudget(l.read_bytes_per_second, l.read_burst_bytes);
    client->parse = RateBudget(l.parse_ms_per_second, l.parse_burst_ms);
    client->answer = RateBudget(l.answer_bytes_per_second, l.answer_burst_bytes);
    // Qt takes no more from the kernel than this before it is read: a sender past its
    // budget fills its own buffers, not the server's.
    socket->setReadBufferSize(READ_CHUNK);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, [this, id] { _read(id); });
    // Marked at once, so that nothing more is written to a socket that is gone;
    // forgotten later, so that a client is never forgotten inside a call that uses it.
    connect(socket, &QTcpSocket::disconnected, this, [this, id] {
        _mark_gone(id);
        QMetaObject::invokeMethod(this, [this, id] { _gone(id); }, Qt::QueuedConnection);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError) {
        // A reset or a broken pipe: the socket is finished either way.
        _mark_gone(id);
        QMetaObject::invokeMethod(this, [this, id] { _gone(id); }, Qt::QueuedConnection);
    });
    client->unannounced_ms = opened_ms;
    _clients.emplace(id, std::move(client));
    _unannounced.insert({opened_ms, id});
    a.unannounced.insert({opened_ms, id});
    _core->connection_opened(id, key);
    // It has bytes waiting (a login, most likely): taken now rather than on the loop's next
    // turn, so that a tick in between cannot find it silent.
    socket->waitForReadyRead(0);
}

bool BattleServer::_make_room(const std::string& key) {
    const ServerLimits& l = _config.limits;
    // Those that have sent nothing give way first (the oldest of them), then those that have
    // sent no login.
    const auto known = _addresses.find(key);
    const std::size_t quiet_here = _quiet.count_of(key);
    const int at_address = (known == _addresses.end() ? 0 : known->second.connections) + static_cast<int>(quiet_here);
    if (at_address >= l.max_connections_per_address) {
        // Many users may share one address: its own oldest idle connection gives way.
        if (quiet_here > 0) {
            _quiet.reset_oldest(&key);
            ++_quiet_evicted;
        } else if (known != _addresses.end() && !known->second.unannounced.empty()) {
            _evict(known->second.unannounced.begin()->second);
        } else {
            return false;
        }
    }
    if (static_cast<int>(connection_count()) >= l.max_connections) {
        if (_quiet.reset_oldest()) {
            ++_quiet_evicted;
        } else if (!_unannounced.empty()) {
            _evict(_unannounced.begin()->second);
        } else {
            return false;
        }
    }
    return true;
}

void BattleServer::_evict(ConnectionId id) {
    const auto it = _clients.find(id);
    if (it == _clients.end()) return;
    _log("[Server] Closing connection " + std::to_string(id) + ": it had not logged in and a newcomer needs its place");
    if (QTcpSocket* socket = it->second->socket) {
        socket->disconnect(this);
        reset(socket);
    }
    _gone(id);
}

void BattleServer::_announce(Client& client, ConnectionId id) {
    if (client.announced) return;
    client.announced = true;
    _unannounced.erase({client.unannounced_ms, id});
    _address(client).unannounced.erase({client.unannounced_ms, id});
}

void BattleServer::login_refused(ConnectionId id) {
    const auto it = _clients.find(id);
    if (it == _clients.end()) return;
    Client& client = *it->second;
    if (!client.announced || client.closing || client.logged_in) return;
    client.announced = false;
    client.unannounced_ms = _now();
    _unannounced.insert({client.unannounced_ms, id});
    _address(client).unannounced.insert({client.unannounced_ms, id});
}

void BattleServer::_mark_gone(ConnectionId id) {
    const auto it = _clients.find(id);
    if (it != _clients.end()) it->second->gone = true;
}

void BattleServer::_close_late_logins() {
    const std::int64_t now = _now();
    _quiet_late += _quiet.reset_opened_by(now - _config.limits.login_deadline_ms);
    std::vector<ConnectionId> late;
    for (const auto& [since, id] : _unannounced) {
        const Client& c = *_clients.at(id);
        // Oldest first: the first one within its time ends the search.
        if (now - since < _config.limits.login_deadline_ms) break;
        if (!c.closing) late.push_back(id);
    }
    for (const ConnectionId id : late) _drop_client(id, "it sent no login in time");
}

void BattleServer::_continue_later(ConnectionId id) {
    const auto it = _clients.find(id);
    if (it == _clients.end() || it->second->continuing) return;
    it->second->continuing = true;
    // Queued: the event loop serves the other connections first.
    QMetaObject::invokeMethod(this, [this, id] { _continue(id); }, Qt::QueuedConnection);
}

void BattleServer::_continue(ConnectionId id) {
    const auto it = _clients.find(id);
    if (it == _clients.end()) return;
    it->second->continuing = false;
    _pump(id);
    _read(id);
}

void BattleServer::_read(ConnectionId id) {
    const auto it = _clients.find(id);
    if (it == _clients.end() || !it->second->socket) return;
    _core->observe_loop();
    Client& client = *it->second;
    QTcpSocket* socket = client.socket;
    const ServerLimits& l = _config.limits;
    if (client.closing || socket->bytesAvailable() <= 0) return;
    const std::int64_t now = _now();
    Address& address = _address(client);
    if (client.read.overdrawn(now) || address.read.overdrawn(now) || client.lines_bytes >= MAX_WAITING_LINE_BYTES ||
        client.lines.size() >= MAX_WAITING_LINES) {
        // Read again from the tick, or once the waiting lines have gone on.
        _waiting.insert(id);
        return;
    }
    if (!client.logged_in && _core->logged_in(id)) {
        client.logged_in = true;
        client.reader.set_max_line_bytes(l.max_line_bytes);
    }
    char buffer[READ_CHUNK];
    const qint64 n = socket->read(buffer, sizeof buffer);
    if (n <= 0) return;
    client.read.charge(static_cast<double>(n), now);
    address.read.charge(static_cast<double>(n), now);
    const std::size_t pending_before = client.reader.pending_bytes();
    const std::size_t dropped_before = client.reader.dropped_lines();
    std::vector<std::string> lines = client.reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (client.reader.pending_bytes() > pending_before) client.line_grew_ms = now;
    for (std::string& line : lines) {
        client.lines_bytes += line.size();
        client.lines.push_back(std::move(line));
    }
    _account_held(client);
    if (client.held_bytes > 0 && (_held_bytes > l.max_held_bytes || address.held_bytes > l.max_address_held_bytes)) {
        _drop_client(id, "the server holds too many unfinished lines");
        return;
    }
    if (client.reader.dropped_lines() != dropped_before) _core->line_too_long(id);
    _pump(id);
    // The core may have closed this connection, or, through it, another. What is left
    // waits for its turn.
    const auto still = _clients.find(id);
    if (still != _clients.end() && !still->second->closing && still->second->socket &&
        still->second->socket->bytesAvailable() > 0)
        _continue_later(id);
}

void BattleServer::_pump(ConnectionId id) {
    for (int handed = 0;; ++handed) {
        const auto it = _clients.find(id);
        if (it == _clients.end()) return;
        Client& client = *it->second;
        if (client.closing || client.parsing) return;
        if (handed == PACKETS_PER_SLICE) {
            if (client.waiting_packet || !client.lines.empty()) _continue_later(id);
            return;
        }
        if (client.waiting_packet) {
            std::optional<ReceivedPacket> packet = std::move(client.waiting_packet);
            client.waiting_packet.reset();
            if (!_deliver(id, packet, 0)) return;
            continue;
        }
        if (client.lines.empty()) break;
        const std::int64_t now = _now();
        if (client.parse.overdrawn(now) || _address(client).parse.overdrawn(now)) {
            _waiting.insert(id);
            return;
        }
        std::string line = std::move(client.lines.front());
        client.lines.pop_front();
        client.lines_bytes -= line.size();
        if (line.size() > INLINE_PARSE_BYTES) {
            client.parsing = true;
            client.parsing_bytes = line.size();
            _account_held(client);
            _parse_pool->parse(id, std::move(line));
            return;
        }
        PacketParsePool::Result r = PacketParsePool::parse_now(id, line);
        _account_held(client);
        client.parse.charge(r.parse_ms, now);
        _address(client).parse.charge(r.parse_ms, now);
        if (!_deliver(id, r.packet, r.line_bytes)) return;
    }
    // Everything waiting went on: read what the socket holds.
    const auto it = _clients.find(id);
    if (it != _clients.end() && it->second->socket && it->second->socket->bytesAvailable() > 0) _continue_later(id);
}

void BattleServer::_on_parsed(PacketParsePool::Result result) {
    _core->observe_loop();
    const auto it = _clients.find(result.connection);
    if (it == _clients.end()) {
        if (result.packet) _parse_pool->dispose(std::move(*result.packet));
        return;
    }
    Client& client = *it->second;
    client.parsing = false;
    client.parsing_bytes = 0;
    _account_held(client);
    const std::int64_t now = _now();
    client.parse.charge(result.parse_ms, now);
    _address(client).parse.charge(result.parse_ms, now);
    if (!_deliver(result.connection, result.packet, result.line_bytes)) {
        // Not taken (the connection is closing, or the packet waits, moved out): a large
        // value still goes to a worker to be destroyed.
        if (result.packet && result.line_bytes > DISPOSE_BYTES) _parse_pool->dispose(std::move(*result.packet));
        return;
    }
    _pump(result.connection);
}

bool BattleServer::_deliver(ConnectionId id, std::optional<ReceivedPacket>& packet, std::size_t line_bytes) {
    const auto it = _clients.find(id);
    if (it == _clients.end()) return false;
    Client& client = *it->second;
    if (client.closing) return false;
    const std::int64_t now = _now();
    const bool large = packet && large_answer(packet->type);
    const bool to_room = packet && room_request(packet->type);
    if ((large || to_room) &&
        (client.answer.overdrawn(now) || _address(client).answer.overdrawn(now) || (large && _all_answers.overdrawn(now)))) {
        client.waiting_packet = std::move(packet);
        _waiting.insert(id);
        return false;
    }
    if (packet && (packet->type == OnlineMsgType::LOGIN || packet->type == OnlineMsgType::REGISTER)) _announce(client, id);
    // The bytes a large answer makes are charged to the connection that asked for it.
    _answering = large ? id : 0;
    _core->packet_received(id, packet);
    _answering = 0;
    if (packet && line_bytes > DISPOSE_BYTES) _parse_pool->dispose(std::move(*packet));
    return _clients.find(id) != _clients.end();
}

void BattleServer::_account_held(Client& client) {
    const std::size_t now_held = client.reader.pending_bytes() + client.lines_bytes + client.parsing_bytes;
    Address& address = _address(client);
    _held_bytes = _held_bytes - client.held_bytes + now_held;
    address.held_bytes = address.held_bytes - client.held_bytes + now_held;
    if (now_held < client.held_bytes) _freed_since_trim += client.held_bytes - now_held;
    client.held_bytes = now_held;
}

void BattleServer::_release(Client& client) {
    client.reader.clear();
    client.lines.clear();
    client.lines_bytes = 0;
    client.waiting_packet.reset();
    _account_held(client);
}

void BattleServer::charge(ConnectionId payer, std::size_t bytes) {
    const auto it = _clients.find(payer);
    if (it == _clients.end()) return;
    const std::int64_t now = _now();
    it->second->answer.charge(static_cast<double>(bytes), now);
    _address(*it->second).answer.charge(static_cast<double>(bytes), now);
}

void BattleServer::send(ConnectionId id, const std::string& bytes) {
    const auto it = _clients.find(id);
    if (it == _clients.end() || !it->second->socket || it->second->closing || it->second->gone) return;
    Client& client = *it->second;
    // A peer that reset is finished before its end is reported: Qt would refuse (and
    // complain about) every write to it.
    if (client.socket->state() != QAbstractSocket::ConnectedState) return;
    if (id == _answering) {
        const std::int64_t now = _now();
        client.answer.charge(static_cast<double>(bytes.size()), now);
        _address(client).answer.charge(static_cast<double>(bytes.size()), now);
        _all_answers.charge(static_cast<double>(bytes.size()), now);
    }
    const auto over = [&] {
        return static_cast<std::size_t>(client.socket->bytesToWrite()) + bytes.size() > _config.limits.max_queued_bytes;
    };
    // What Qt still holds may only be waiting for this thread to hand it to the kernel:
    // the peer has not taken it only when the kernel will take no more.
    if (over()) {
        client.socket->flush();
        // The flush may have found the peer gone.
        if (client.gone || !client.socket || client.socket->state() != QAbstractSocket::ConnectedState) return;
    }
    if (over()) {
        // A client that does not read gets nothing more and is closed.
        _log("[Server] Closing connection " + std::to_string(id) + ": it does not read");
        client.closing = true;
        _release(client);
        QPointer<QTcpSocket> socket = client.socket;
        QMetaObject::invokeMethod(this, [socket] { if (socket) reset(socket); }, Qt::QueuedConnection);
        return;
    }
    client.socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void BattleServer::close(ConnectionId id) {
    const auto it = _clients.find(id);
    if (it == _clients.end() || !it->second->socket || it->second->closing) return;
    it->second->closing = true;
    _release(*it->second);
    QPointer<QTcpSocket> socket = it->second->socket;
    // Queued: disconnectFromHost() may emit disconnected() at once, inside the core's call.
    QMetaObject::invokeMethod(this, [socket] { if (socket) socket->disconnectFromHost(); }, Qt::QueuedConnection);
    // A peer that never reads what is left would hold the socket open for ever.
    QTimer::singleShot(CLOSE_WAIT_MS, this, [socket] { if (socket) reset(socket); });
}

void BattleServer::_drop_client(ConnectionId id, const std::string& why) {
    const auto it = _clients.find(id);
    if (it == _clients.end() || it->second->closing) return;
    _log("[Server] Closing connection " + std::to_string(id) + ": " + why);
    it->second->closing = true;
    _release(*it->second);
    QPointer<QTcpSocket> socket = it->second->socket;
    QMetaObject::invokeMethod(this, [socket] { if (socket) reset(socket); }, Qt::QueuedConnection);
}

void BattleServer::_gone(ConnectionId id) {
    const auto it = _clients.find(id);
    if (it == _clients.end()) return;
    std::unique_ptr<Client> client = std::move(it->second);
    _clients.erase(it);
    _waiting.erase(id);
    _unannounced.erase({client->unannounced_ms, id});
    _release(*client);
    // Its socket's buffers go with it.
    _freed_since_trim += static_cast<std::size_t>(READ_CHUNK);
    const auto a = _addresses.find(client->address_key);
    if (a != _addresses.end()) {
        a->second.unannounced.erase({client->unannounced_ms, id});
        if (--a->second.connections <= 0) _addresses.erase(a);
    }
    if (client->socket) {
        _freed_since_trim += static_cast<std::size_t>(std::max<qint64>(0, client->socket->bytesToWrite()));
        client->socket->disconnect(this);
        client->socket->deleteLater();
    }
    _core->connection_closed(id);
}

void BattleServer::_sweep() {
    const std::int64_t now = _now();
    _accept_gate.forget_rested(now);
    _log_refusals();
    std::vector<ConnectionId> stale;
    for (const auto& [id, client] : _clients)
        if (!client->closing && client->reader.pending_bytes() > 0 &&
            now - client->line_grew_ms >= _config.limits.partial_line_idle_ms)
            stale.push_back(id);
    for (const ConnectionId id : stale) _drop_client(id, "an unfinished line stopped growing");
    server_console_flush();
    if (_freed_since_trim >= TRIM_BYTES) {
        _freed_since_trim = 0;
        // The heap keeps what large lines left behind unless asked to give it back.
        malloc_trim(0);
    }
}

void BattleServer::_on_tick() {
    _core->observe_loop();
    _refused.close_due(_now());
    if (!_waiting.empty()) {
        std::vector<ConnectionId> ids(_waiting.begin(), _waiting.end());
        _waiting.clear();
        for (const ConnectionId id : ids) {
            _pump(id);
            _read(id);
        }
    }
    _close_late_logins();
    _core->tick();
    const std::int64_t now = _now();
    if (now - _last_sweep_ms >= SWEEP_MS) {
        _last_sweep_ms = now;
        _sweep();
    }
}

}  // namespace korvane
