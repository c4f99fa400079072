// deps: korvane_protocol
// Password guessing against the real korvane-battle-server (built beside this program:
// build/src/server/korvane-battle-server, or the path in KORVANE_BATTLE_SERVER), each
// attack on a fresh server process with its own data folder, at the default cost of the
// password records. Loopback only: the attackers' addresses are 127.0.0.x, and the owner
// comes from an address of its own. Every attacker runs as fast as the server answers it
// (at most 20 tries a second, inside the packet budget) and opens a new connection
// whenever the server closes its own. Printed, one figure a line:
//   per attack: the checked guesses (answers "wrong"), the rate after the first 20 of them
//   and over the last half of the run, and how long the owner's right try from a fresh
//   address took to be let in, made halfway through the run;
//   the median answer time of a login with an unknown id and with a wrong password, each
//   from fresh addresses at fresh accounts, and their difference.
// Bounded: each attack runs `seconds` (default 40, at most 120), the whole run stays
// under 12 minutes, and every wait has a time-out.
//
//   build/bench/server_guessing_bench [seconds per attack]

#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "protocol/packet_line_reader.h"

#include "server_child.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using Steady = std::chrono::steady_clock;

namespace {

constexpr auto WHOLE_RUN_LIMIT = std::chrono::minutes(12);
const Steady::time_point RUN_START = Steady::now();

bool out_of_time() { return Steady::now() - RUN_START > WHOLE_RUN_LIMIT; }

double ms_between(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The server program on a free port of 127.0.0.1, in a data folder of its own, with an
// administrator and a server password file there ("@admin", "@server" in `extra`).
class Server : public bench::ServerChild {
public:
    Server(const std::string& program, const std::vector<std::string>& extra) : ServerChild("guessing-bench") {
        if (data_dir().empty()) return;
        std::vector<std::string> args = {"--registrations-per-second", "1000", "--max-connections-per-address", "64",
                                         "--max-accounts-per-address-per-day", "1000000"};
        for (const std::string& e : extra)
            args.push_back(e == "@admin" ? data_dir() + "/admin.txt" : e == "@server" ? data_dir() + "/server.txt" : e);
        std::ofstream(data_dir() + "/admin.txt") << "hunter2";
        std::ofstream(data_dir() + "/server.txt") << "letmein";
        start(program, args);
    }
};

// One blocking connection from a chosen loopback address.
class Peer {
public:
    Peer(const std::string& from, int port) {
        _fd = bench::dial(port, from);
        if (_fd < 0) return;
        // Blocking, with a short wait on each read, so that next() looks at its deadline.
        ::fcntl(_fd, F_SETFL, ::fcntl(_fd, F_GETFL) & ~O_NONBLOCK);
        timeval tv{0, 200 * 1000};
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Peer() {
        if (_fd >= 0) ::close(_fd);
    }
    bool open() const { return _fd >= 0 && !_closed; }
    bool send(const std::string& bytes) {
        return open() && ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The next packet, waiting at most until `deadline`; nothing when the time ran out or
    // the server closed the connection.
    std::optional<ReceivedPacket> next(Steady::time_point deadline) {
        while (open()) {
            if (!_lines.empty()) {
                const std::string line = _lines.front();
                _lines.erase(_lines.begin());
                if (auto p = OnlinePacket::parse(line)) return p;
                continue;
            }
            if (Steady::now() >= deadline) return std::nullopt;
            char buf[65536];
            const ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                _closed = true;
                break;
            }
            if (n > 0) {
                for (std::string& l : _reader.feed(std::string_view(buf, static_cast<std::size_t>(n))))
                    _lines.push_back(std::move(l));
            }
        }
        return std::nullopt;
    }
    // Waits for a packet that `pick` takes; nothing when none came in time.
    std::optional<ReceivedPacket> until(Steady::time_point deadline, const std::function<bool(const ReceivedPacket&)>& pick) {
        while (auto p = next(deadline))
            if (pick(*p)) return p;
        return std::nullopt;
    }

private:
    int _fd = -1;
    bool _closed = false;
    PacketLineReader _reader{4u * 1024u * 1024u};
    std::vector<std::string> _lines;
};

const auto ANY_ANSWER = [](const ReceivedPacket& p) {
    return p.type == "LOGIN_OK" || p.type == "LOGIN_FAIL" || p.type == "ERROR" || p.type == "REGISTER_OK" ||
           p.type == "REGISTER_FAIL" || p.type == "ROOM_UPDATE";
};

bool register_account(int port, const std::string& from, const std::string& name) {
    Peer p(from, port);
    p.send(OnlinePacket::build_register(name, "pw-" + name, name));
    const auto answer = p.until(Steady::now() + std::chrono::seconds(10), ANY_ANSWER);
    return answer && answer->type == "REGISTER_OK";
}

// A logged-in session; nothing when the login failed.
std::unique_ptr<Peer> session(int port, const std::string& from, const std::string& name, const std::string& server_pw = {}) {
    auto p = std::make_unique<Peer>(from, port);
    p->send(OnlinePacket::build_login(name, name, "pw-" + name, false, server_pw));
    const auto answer = p->until(Steady::now() + std::chrono::seconds(10), ANY_ANSWER);
    if (!answer || answer->type != "LOGIN_OK") return nullptr;
    return p;
}

struct Attack {
    const char* name;
    std::vector<std::string> server_args;
    bool one_address;
    bool attackers_log_in;
    std::string server_password;  // what every session's login gives
    std::function<std::string(const std::string& room, int attacker, int n)> guess;
    std::function<bool(const ReceivedPacket&)> wrong;
    std::function<bool(const ReceivedPacket&)> start_over;
    bool owner_logs_in;
    std::function<std::string(const std::string& room)> right;
    std::function<bool(const ReceivedPacket&)> accepted;
};

bool reason_is(const ReceivedPacket& p, const char* type, const char* key, const char* text) {
    return p.type == type && payload_text(p.payload, key) == text;
}

void run_attack(const std::string& program, const Attack& a, int seconds) {
    constexpr int ATTACKERS = 16;
    Server server(program, a.server_args);
    if (server.port() == 0) {
        std::printf("%s: the server did not start\n", a.name);
        return;
    }
    const int port = server.port();
    for (const std::string& name : {std::string("alice"), std::string("host"), std::string("friend")})
        register_account(port, "127.0.5.1", name);
    for (int i = 0; i < ATTACKERS; ++i) register_account(port, "127.0.5.1", "mallory" + std::to_string(i));
    auto host = session(port, "127.0.6.1", "host", a.server_password);
    std::string room;
    if (host) {
        host->send(OnlinePacket::build_room_create("Locked", std::string("sesame"), 4));
        if (auto u = host->until(Steady::now() + std::chrono::seconds(5), [](const ReceivedPacket& p) { return p.type == "ROOM_UPDATE"; }))
            room = u->room_id.value_or("");
    }

    const auto start = Steady::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::mutex lock;
    std::vector<double> wrong_at;  // ms since the start
    std::atomic<long> tries{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < ATTACKERS; ++i) {
        threads.emplace_back([&, i] {
            const std::string from = a.one_address ? "127.0.0.2" : "127.0.0." + std::to_string(i + 2);
            const std::string name = "mallory" + std::to_string(i);
            int n = i * 1000000;
            while (Steady::now() < end && !out_of_time()) {
                std::unique_ptr<Peer> peer;
                if (a.attackers_log_in) {
                    peer = session(port, from, name, a.server_password);
                } else {
                    peer = std::make_unique<Peer>(from, port);
                }
                if (!peer || !peer->open()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                }
                while (peer->open() && Steady::now() < end) {
                    const auto sent = Steady::now();
                    if (!peer->send(a.guess(room, i, n++))) break;
                    ++tries;
                    bool over = false;
                    // An answer may wait up to the longest delay: keep reading until one comes.
                    while (auto p = peer->next(end)) {
                        if (a.wrong(*p)) {
                            std::lock_guard<std::mutex> g(lock);
                            wrong_at.push_back(ms_between(start, Steady::now()));
                        }
                        if (a.start_over && a.start_over(*p)) over = true;
                        if (ANY_ANSWER(*p)) break;
                    }
                    if (over) break;
                    // At most 20 tries a second from one connection.
                    std::this_thread::sleep_until(sent + std::chrono::milliseconds(50));
                }
            }
        });
    }
    // The owner, halfway through, from an address no attacker used.
    std::this_thread::sleep_until(start + std::chrono::seconds(seconds / 2));
    double owner_ms = -1;
    {
        std::unique_ptr<Peer> owner = a.owner_logs_in ? session(port, "127.0.7.1", "friend", a.server_password)
                                                      : std::make_unique<Peer>("127.0.7.1", port);
        if (owner) {
            const auto sent = Steady::now();
            owner->send(a.right(room));
            if (owner->until(sent + std::chrono::seconds(10), a.accepted)) owner_ms = ms_between(sent, Steady::now());
        }
    }
    for (std::thread& t : threads) t.join();

    std::sort(wrong_at.begin(), wrong_at.end());
    const double run_ms = static_cast<double>(seconds) * 1000.0;
    const std::size_t checked = wrong_at.size();
    std::printf("%s: tries sent %ld, checked guesses %zu\n", a.name, tries.load(), checked);
    if (checked > 20) {
        const double after = static_cast<double>(checked - 20) / ((run_ms - wrong_at[19]) / 1000.0);
        std::printf("%s: guesses/s after the first 20: %.3f (the 20th at %.0f ms)\n", a.name, after, wrong_at[19]);
    } else {
        std::printf("%s: guesses/s after the first 20: 0 (only %zu checked in all)\n", a.name, checked);
    }
    const auto late = std::count_if(wrong_at.begin(), wrong_at.end(), [&](double t) { return t >= run_ms / 2; });
    std::printf("%s: guesses/s over the last half: %.3f\n", a.name, static_cast<double>(late) / (run_ms / 2000.0));
    if (owner_ms >= 0)
        std::printf("%s: owner from a fresh address let in after ms: %.0f\n", a.name, owner_ms);
    else
        std::printf("%s: owner from a fresh address: not let in within 10 s\n", a.name);
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void run_enumeration(const std::string& program) {
    constexpr int SAMPLES = 40;
    Server server(program, {});
    if (server.port() == 0) {
        std::printf("enumeration: the server did not start\n");
        return;
    }
    const int port = server.port();
    std::vector<std::thread> makers;
    for (int t = 0; t < 8; ++t)
        makers.emplace_back([&, t] {
            for (int i = t; i < SAMPLES; i += 8) register_account(port, "127.0.5.1", "known" + std::to_string(i));
        });
    for (std::thread& t : makers) t.join();
    std::vector<double> unknown_ms, wrong_ms;
    for (int i = 0; i < SAMPLES && !out_of_time(); ++i) {
        for (const bool known : {true, false}) {
            Peer p((known ? "127.0.1." : "127.0.2.") + std::to_string(i + 2), port);
            const std::string id = (known ? "known" : "nobody") + std::to_string(i);
            const auto sent = Steady::now();
            p.send(OnlinePacket::build_login(id, id, "not the password"));
            const auto answer = p.until(sent + std::chrono::seconds(10), ANY_ANSWER);
            if (!answer) continue;
            (known ? wrong_ms : unknown_ms).push_back(ms_between(sent, Steady::now()));
        }
    }
    const double u = median(unknown_ms), w = median(wrong_ms);
    std::printf("enumeration: median answer ms, unknown id: %.1f (%zu samples)\n", u, unknown_ms.size());
    std::printf("enumeration: median answer ms, wrong password: %.1f (%zu samples)\n", w, wrong_ms.size());
    std::printf("enumeration: difference of the medians ms: %.1f\n", std::abs(u - w));
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 6, 120) : 40;
    const std::string program = bench::battle_server_path(argv[0]);
    const auto wrong_password = [](const ReceivedPacket& p) { return reason_is(p, "LOGIN_FAIL", "reason", "Wrong password."); };
    const auto logged_in = [](const ReceivedPacket& p) { return p.type == "LOGIN_OK"; };
    const std::vector<Attack> attacks = {
        {"per account (16 addresses, one account)", {}, false, false, "",
         [](const std::string&, int, int n) { return OnlinePacket::build_login("alice", "alice", "guess" + std::to_string(n)); },
         wrong_password, nullptr, false, [](const std::string&) { return OnlinePacket::build_login("alice", "alice", "pw-alice"); },
         logged_in},
        {"per address (one address, 16 connections, many accounts)", {}, true, false, "",
         [](const std::string&, int a, int n) {
             const std::string id = n % 2 ? "alice" : "user" + std::to_string(a) + "_" + std::to_string(n);
             return OnlinePacket::build_login(id, id, "123456");
         },
         [](const ReceivedPacket& p) {
             return reason_is(p, "LOGIN_FAIL", "reason", "Wrong password.") || reason_is(p, "LOGIN_FAIL", "reason", "Unknown user ID.");
         },
         nullptr, false, [](const std::string&) { return OnlinePacket::build_login("alice", "alice", "pw-alice"); }, logged_in},
        {"per room (16 addresses with sessions)", {}, false, true, "",
         [](const std::string& room, int, int n) { return OnlinePacket::build_room_join(room, "guess" + std::to_string(n)); },
         [](const ReceivedPacket& p) { return reason_is(p, "ERROR", "message", "Wrong password."); }, nullptr, true,
         [](const std::string& room) { return OnlinePacket::build_room_join(room, std::string("sesame")); },
         [](const ReceivedPacket& p) { return p.type == "ROOM_UPDATE"; }},
        {"server password (16 addresses)", {"--server-password-file", "@server"}, false, false, "letmein",
         [](const std::string&, int a, int n) {
             const std::string id = "mallory" + std::to_string(a);
             return OnlinePacket::build_login(id, id, "pw-" + id, false, "guess" + std::to_string(n));
         },
         [](const ReceivedPacket& p) { return reason_is(p, "LOGIN_FAIL", "reason", "Wrong server password."); }, nullptr, false,
         [](const std::string&) { return OnlinePacket::build_login("alice", "alice", "pw-alice", false, "letmein"); }, logged_in},
        {"administrator login (16 addresses with sessions)", {"--admin-password-file", "@admin"}, false, true, "",
         [](const std::string&, int, int n) { return OnlinePacket::build_chat("Global", "/login guess" + std::to_string(n)); },
         [](const ReceivedPacket& p) { return reason_is(p, "ERROR", "message", "Wrong password."); },
         [](const ReceivedPacket& p) { return reason_is(p, "ERROR", "message", "Too many administrator login attempts."); },
         true, [](const std::string&) { return OnlinePacket::build_chat("Global", "/login hunter2"); },
         [](const ReceivedPacket& p) { return p.type == "ADMIN_STATUS" && payload_bool(p.payload, "is_admin"); }},
    };
    for (const Attack& a : attacks) {
        if (out_of_time()) break;
        run_attack(program, a, seconds);
        std::fflush(stdout);
    }
    if (!out_of_time()) run_enumeration(program);
    return 0;
}
