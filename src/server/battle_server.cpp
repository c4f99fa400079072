#include "server/battle_server.h"

#include "core/console.h"

#include <QRandomGenerator>
#include <QThread>

namespace korvane {

namespace {

constexpr int TICK_MS = 20;
constexpr qint64 READ_CHUNK = 65536;
constexpr int CLOSE_WAIT_MS = 5000;
// Logins and registrations waiting for their hash; beyond it the server answers "busy".
constexpr int PASSWORD_QUEUE = 512;

// The address under which the core counts password guesses: an IPv4 address as itself, an
// IPv6 one by its /64 network, since one host may hold every address of it.
std::string guesser_address(const QHostAddress& a) {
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

quint32 address_key(const QHostAddress& a) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? v4 : static_cast<quint32>(qHash(a.toString()));
}

}  // namespace

BattleServer::BattleServer(ServerConfig config, ServerSecrets secrets, AccountStore& accounts,
                           const Clock& clock, QObject* parent)
    : QObject(parent),
      _config(std::move(config)),
      _password_work(std::max(1, QThread::idealThreadCount() / 2), PASSWORD_QUEUE) {
    _core = std::make_unique<BattleServerCore>(_config.limits, std::move(secrets), accounts, _password_work,
                                               static_cast<ServerOutbox&>(*this), clock,
                                               QRandomGenerator::system()->generate64());
    _listener.setMaxPendingConnections(256);
    connect(&_listener, &QTcpServer::newConnection, this, &BattleServer::_on_new_connection);
    connect(&_tick, &QTimer::timeout, this, &BattleServer::_on_tick);
}

BattleServer::~BattleServer() {
    _tick.stop();
    _listener.close();
    for (auto& [id, client] : _clients)
        if (client->socket) {
            client->socket->disconnect(this);
            client->socket->abort();
            delete client->socket.data();
        }
}

bool BattleServer::listen() {
    const QHostAddress address(QString::fromStdString(_config.bind_address));
    if (address.isNull()) return false;
    if (!_listener.listen(address, static_cast<quint16>(_config.port))) return false;
    _tick.start(TICK_MS);
    return true;
}

void BattleServer::_on_new_connection() {
    while (QTcpSocket* socket = _listener.nextPendingConnection()) {
        const QHostAddress address = socket->peerAddress();
        int& per_address = _per_address[address_key(address)];
        const bool full = static_cast<int>(_clients.size()) >= _config.limits.max_connections ||
                          per_address >= _config.limits.max_connections_per_address;
        if (full) {
            if (per_address == 0) _per_address.erase(address_key(address));
            socket->write(OnlinePacket::build(OnlineMsgType::ERROR, nlohmann::ordered_json{{"message", "The server is full."}}).c_str());
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // A peer that does not read even this is cut off.
            QTimer::singleShot(CLOSE_WAIT_MS, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            socket->disconnectFromHost();
            continue;
        }
        ++per_address;
        const ConnectionId id = _next_id++;
        auto client = std::make_unique<Client>();
        client->socket = socket;
        client->reader = PacketLineReader(_config.limits.max_line_bytes);
        client->address = address;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { _read(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { _gone(id); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError) {
            // A reset or a broken pipe: the socket is finished either way.
            QMetaObject::invokeMethod(this, [this, id] { _gone(id); }, Qt::QueuedConnection);
        });
        _clients.emplace(id, std::move(client));
        _core->connection_opened(id, guesser_address(address));
        // Bytes may have arrived before the signals were connected.
        if (socket->bytesAvailable() > 0) QMetaObject::invokeMethod(this, [this, id] { _read(id); }, Qt::QueuedConnection);
    }
}

void BattleServer::_read(ConnectionId id) {
    const auto it = _clients.find(id);
    if (it == _clients.end() || !it->second->socket) return;
    Client& client = *it->second;
    QTcpSocket* socket = client.socket;
    char buffer[READ_CHUNK];
    while (!client.closing && socket->bytesAvailable() > 0) {
        const qint64 n = socket->read(buffer, sizeof buffer);
        if (n <= 0) break;
        const std::size_t dropped_before = client.reader.dropped_lines();
        const std::vector<std::string> lines = client.reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (client.reader.dropped_lines() != dropped_before) _core->line_too_long(id);
        for (const std::string& line : lines) {
            _core->line_received(id, line);
            // The core may have closed this connection or, through it, another.
            if (_clients.find(id) == _clients.end() || client.closing) return;
        }
    }
}

void BattleServer::send(ConnectionId id, const std::string& bytes) {
    const auto it = _clients.find(id);
    if (it == _clients.end() || !it->second->socket || it->second->closing) return;
    Client& client = *it->second;
    if (static_cast<std::size_t>(client.socket->bytesToWrite()) + bytes.size() > _config.limits.max_queued_bytes) {
        // A client that does not read gets nothing more and is closed.
        console_line("[Server] Closing connection " + std::to_string(id) + ": it does not read");
        client.closing = true;
        QPointer<QTcpSocket> socket = client.socket;
        QMetaObject::invokeMethod(this, [socket] { if (socket) socket->abort(); }, Qt::QueuedConnection);
        return;
    }
    client.socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void BattleServer::close(ConnectionId id) {
    const auto it = _clients.find(id);
    if (it == _clients.end() || !it->second->socket || it->second->closing) return;
    it->second->closing = true;
    QPointer<QTcpSocket> socket = it->second->socket;
    // Queued: disconnectFromHost() may emit disconnected() at once, inside the core's call.
    QMetaObject::invokeMethod(this, [socket] { if (socket) socket->disconnectFromHost(); }, Qt::QueuedConnection);
    // A peer that never reads what is left would hold the socket open for ever.
    QTimer::singleShot(CLOSE_WAIT_MS, this, [socket] { if (socket) socket->abort(); });
}

void BattleServer::_gone(ConnectionId id) {
    const auto it = _clients.find(id);
    if (it == _clients.end()) return;
    std::unique_ptr<Client> client = std::move(it->second);
    _clients.erase(it);
    const quint32 key = address_key(client->address);
    if (--_per_address[key] <= 0) _per_address.erase(key);
    if (client->socket) {
        client->socket->disconnect(this);
        client->socket->deleteLater();
    }
    _core->connection_closed(id);
}

void BattleServer::_on_tick() { _core->tick(); }

}  // namespace korvane
