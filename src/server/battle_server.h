#pragma once

#include "core/clock_fwd.h"
#include "protocol/packet_line_reader.h"
#include "server/battle_scrambler.h"
#include "server/battle_server_core.h"
#include "server/packet_parse_pool.h"
#include "server/password_work.h"
#include "server/rate_budget.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>
#include <unordered_set>
#include <string>
#include <unordered_map>

namespace korvane {

// The socket layer of the battle server: a QTcpServer on the bind address, one QTcpSocket
// and one line reader per client, all on the thread that runs the event loop. It only
// moves bytes: lines go to the BattleServerCore, the core's packets come back through the
// outbox. It enforces the limits the core cannot see: the number of connections (in all
// and per address), the length of one line (short before login), the bytes read and the
// time spent parsing per connection and per address, the bytes sent before a request of a
// large answer is served, the bytes all unfinished lines may hold, and the bytes queued
// for a client that does not read. Lines are parsed on worker threads, so that what a
// line costs falls on its own connection's budget.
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
    // Bytes of unfinished and unparsed lines the connections hold now.
    std::size_t held_bytes() const { return _held_bytes; }

private Q_SLOTS:
    void _on_new_connection();
    void _on_tick();

private:
    struct Client {
        QPointer<QTcpSocket> socket;
        PacketLineReader reader;
        QHostAddress address;
        quint32 address_key = 0;
        bool closing = false;
        bool logged_in = false;
        // Complete lines waiting for their parse, oldest first.
        std::deque<std::string> lines;
        std::size_t lines_bytes = 0;
        bool parsing = false;  // its oldest line is at a worker
        std::size_t parsing_bytes = 0;
        // A parsed request of a large answer, waiting for the send budget.
        std::optional<ReceivedPacket> waiting_packet;
        std::size_t held_bytes = 0;  // what it counts in the totals of held bytes
        std::int64_t line_grew_ms = 0;
        RateBudget read;
        RateBudget parse;
        RateBudget answer;
    };
    struct Address {
        int connections = 0;
        std::size_t held_bytes = 0;
        RateBudget read;
        RateBudget parse;
        RateBudget answer;
    };

    void send(ConnectionId id, const std::string& bytes) override;
    void close(ConnectionId id) override;

    void _read(ConnectionId id);
    // Hands the connection's waiting lines on, as far as its budgets allow.
    void _pump(ConnectionId id);
    void _on_parsed(PacketParsePool::Result result);
    // Gives one packet to the core; false when it waits for the send budget.
    bool _deliver(ConnectionId id, std::optional<ReceivedPacket>& packet, std::size_t line_bytes);
    void _account_held(Client& client);
    void _release(Client& client);
    void _drop_client(ConnectionId id, const std::string& why);
    void _gone(ConnectionId id);
    void _sweep();
    Address& _address(const Client& client) { return _addresses[client.address_key]; }
    std::int64_t _now() const;

    ServerConfig _config;
    const Clock& _clock;
    QTcpServer _listener;
    QTimer _tick;
    // Before the core, so that it outlives it: the core's requests hold answers for it.
    ThreadedPasswordWork _password_work;
    ThreadedBattleScrambler _scrambler;
    std::unique_ptr<BattleServerCore> _core;
    std::unordered_map<ConnectionId, std::unique_ptr<Client>> _clients;
    std::unordered_map<quint32, Address> _addresses;
    // Connections whose reading or lines wait for a budget; the tick looks at them again.
    std::unordered_set<ConnectionId> _waiting;
    RateBudget _all_answers;
    ConnectionId _answering = 0;  // the connection whose large answer is being made
    std::size_t _held_bytes = 0;
    std::size_t _freed_since_trim = 0;
    std::int64_t _last_sweep_ms = 0;
    ConnectionId _next_id = 1;
    // Last: its workers are stopped first, before anything their results reach.
    std::unique_ptr<PacketParsePool> _parse_pool;
};

}  // namespace korvane
