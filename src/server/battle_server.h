#pragma once

#include "core/clock_fwd.h"
#include "protocol/packet_line_reader.h"
#include "server/battle_scrambler.h"
#include "server/battle_server_core.h"
#include "server/password_work.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <string>
#include <unordered_map>

namespace korvane {

// The socket layer of the battle server: a QTcpServer on the bind address, one QTcpSocket
// and one line reader per client, all on the thread that runs the event loop. It only
// moves bytes: lines go to the BattleServerCore, the core's packets come back through the
// outbox. It enforces the byte limits the core cannot see: the number of connections (in
// all and per address), the length of one line, and the bytes queued for a client that
// does not read.
class BattleServer : public QObject, private ServerOutbox {
    Q_OBJECT

public:
    BattleServer(ServerConfig config, ServerSecrets secrets, AccountStore& accounts,
                 const Clock& clock = system_clock(), QObject* parent = nullptr);
    ~BattleServer() override;

    // Starts listening; false with error() set when the address or port cannot be taken.
    bool listen();
    quint16 port() const { return _listener.serverPort(); }
    QString error() const { return _listener.errorString(); }
    const BattleServerCore& core() const { return *_core; }

private Q_SLOTS:
    void _on_new_connection();
    void _on_tick();

private:
    struct Client {
        QPointer<QTcpSocket> socket;
        PacketLineReader reader;
        QHostAddress address;
        bool closing = false;
    };

    void send(ConnectionId id, const std::string& bytes) override;
    void close(ConnectionId id) override;

    void _read(ConnectionId id);
    void _gone(ConnectionId id);

    ServerConfig _config;
    QTcpServer _listener;
    QTimer _tick;
    // Before the core, so that it outlives it: the core's requests hold answers for it.
    ThreadedPasswordWork _password_work;
    ThreadedBattleScrambler _scrambler;
    std::unique_ptr<BattleServerCore> _core;
    std::unordered_map<ConnectionId, std::unique_ptr<Client>> _clients;
    std::unordered_map<quint32, int> _per_address;
    ConnectionId _next_id = 1;
};

}  // namespace korvane
