#pragma once

#include "core/clock_fwd.h"
#include "protocol/packet_line_reader.h"
#include "server/accept_gate.h"
#include "server/battle_scrambler.h"
#include "server/battle_server_core.h"
#include "server/packet_parse_pool.h"
#include "server/password_work.h"
#include "server/rate_budget.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace korvane {

// The key under which connections and budgets are counted per address: an IPv4 address
// (or one mapped into IPv6) as itself, an IPv6 one by its /64 network, since one host
// may hold every address of it.
std::string address_group(const QHostAddress& address);

// The socket layer of the battle server: a listening socket on the bind address, one QTcpSocket
// and one line reader per client, all on the thread that runs the event loop. It only
// moves bytes: lines go to the BattleServerCore, the core's packets come back through the
// outbox. It enforces the limits the core cannot see: the number of connections (in all
// and per address), the length of one line (short before login), the bytes read and the
// time spent parsing per connection and per address, the bytes sent before a request of a
// large answer or one that goes to a whole room is served, the bytes all unfinished lines
// may hold, and the bytes queued for a client that does not read. Lines are parsed on
// worker threads, so that what a line costs falls on its own connection's budget.
//
// Slots go to those who log in: a connection that has sent no LOGIN or REGISTER within the
// login deadline is closed, and when the server (or an address) is full, the oldest such
// connection gives way to the new one (one that has sent nothing at all before one that has).
// A connection whose login was refused counts as one that never sent it, from the refusal on.
// A logged-in connection is never put out for another.
// Each call reads and hands on a bounded slice of one connection's bytes and then returns
// to the event loop, so one sender's burst never holds up the others. New connections are
// taken off the queue the same way, a bounded number a turn (ListeningSocket): those
// refused at the door or for want of room never become socket objects.
class BattleServer : public QObject, private ServerOutbox {
    Q_OBJECT

public:
    BattleServer(ServerConfig config, ServerSecrets secrets, AccountStore& accounts,
                 const Clock& clock = system_clock(), QObject* parent = nullptr);
    ~BattleServer() override;

    // Starts listening; false with error() set when the address or port cannot be taken.
    bool listen();
    quint16 port() const { return static_cast<quint16>(_door.port()); }
    QString error() const { return QString::fromStdString(_door.error()); }
    const BattleServerCore& core() const { return *_core; }
    // Connections open now: clients and those that have sent nothing yet.
    std::size_t connection_count() const { return _clients.size() + _quiet.size(); }
    // Bytes of unfinished and unparsed lines the connections hold now.
    std::size_t held_bytes() const { return _held_bytes; }

private Q_SLOTS:
    void _on_door();
    void _on_tick();

private:
    struct Client {
        QPointer<QTcpSocket> socket;
        PacketLineReader reader;
        QHostAddress address;
        std::string address_key;
        std::int64_t opened_ms = 0;
        bool closing = false;
        bool logged_in = false;
        // It has sent a LOGIN or REGISTER that is not yet refused: it no longer gives way
        // to newcomers.
        bool announced = false;
        // Since when it has been waiting for its login: opened, or its last login refused.
        std::int64_t unannounced_ms = 0;
        // A queued call to go on with its bytes and lines is on its way.
        bool continuing = false;
        // Its socket failed or closed; nothing more is written to it.
        bool gone = false;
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
    // Connections without a login under way, by the time since which they are so: oldest first.
    using Unannounced = std::set<std::pair<std::int64_t, ConnectionId>>;
    struct Address {
        int connections = 0;
        Unannounced unannounced;
        std::size_t held_bytes = 0;
        RateBudget read;
        RateBudget parse;
        RateBudget answer;
    };

    void send(ConnectionId id, const std::string& bytes) override;
    void charge(ConnectionId payer, std::size_t bytes) override;
    void close(ConnectionId id) override;
    void login_refused(ConnectionId id) override;

    // Reads one slice of what the socket holds and hands its lines on.
    void _read(ConnectionId id);
    // Hands on a slice of the connection's waiting lines, as far as its budgets allow.
    void _pump(ConnectionId id);
    // Goes on with the connection's bytes and lines from the event loop, after the others.
    void _continue_later(ConnectionId id);
    void _continue(ConnectionId id);
    // Makes room for a newcomer from this address: false when nobody may give way.
    bool _make_room(const std::string& key);
    void _evict(ConnectionId id);
    void _announce(Client& client, ConnectionId id);
    // The socket failed or closed: nothing more is written to it.
    void _mark_gone(ConnectionId id);
    void _close_late_logins();
    void _on_parsed(PacketParsePool::Result result);
    // Gives one packet to the core; false when it waits for the send budget.
    bool _deliver(ConnectionId id, std::optional<ReceivedPacket>& packet, std::size_t line_bytes);
    void _account_held(Client& client);
    void _release(Client& client);
    void _drop_client(ConnectionId id, const std::string& why);
    void _gone(ConnectionId id);
    void _sweep();
    // A connection off the queue: refused at the door, refused for want of room, or made
    // a client.
    void _take(const ListeningSocket::Accepted& accepted);
    void _on_quiet_ready();
    void _open_client(int descriptor, const std::string& key, std::int64_t opened_ms);
    void _log_refusals();
    Address& _address(const Client& client) { return _addresses[client.address_key]; }
    void _log(const std::string& line);
    std::int64_t _now() const;

    ServerConfig _config;
    const Clock& _clock;
    ListeningSocket _door;
    std::unique_ptr<QSocketNotifier> _door_notifier;
    AcceptGate _accept_gate;
    RefusedSockets _refused;
    // Refused at the door since the last console line about it, per address (bounded).
    std::unordered_map<std::string, std::size_t> _refused_by_address;
    std::size_t _refused_count = 0;
    std::size_t _full_count = 0;
    // Taken off the queue, nothing sent yet: no client until they have.
    QuietConnections _quiet;
    std::unique_ptr<QSocketNotifier> _quiet_notifier;
    std::size_t _quiet_evicted = 0;
    std::size_t _quiet_late = 0;
    QTimer _tick;
    // Before the core, so that it outlives it: the core's requests hold answers for it.
    ThreadedPasswordWork _password_work;
    ThreadedBattleScrambler _scrambler;
    std::unique_ptr<BattleServerCore> _core;
    std::unordered_map<ConnectionId, std::unique_ptr<Client>> _clients;
    std::unordered_map<std::string, Address> _addresses;
    // Connections that have sent no LOGIN or REGISTER yet, or whose login was refused.
    Unannounced _unannounced;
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
