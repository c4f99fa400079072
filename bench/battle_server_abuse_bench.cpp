// deps: korvane_protocol korvane_storage
// Eight ways of hurting everybody else on the battle server, each run against the real
// korvane-battle-server (build/src/server/korvane-battle-server, or the path in
// KORVANE_BATTLE_SERVER) started afresh with its shipped limits. The only options given
// are for set-up: fast hashing and fast registrations for the accounts the bench makes
// beforehand, and not even those in the registration scenario.
//
// Beside each attack two well-behaved clients are measured:
//   - a logged-in client at 127.0.0.1 that sends a PING every 50 ms (p50, p95, max of the
//     round trips; a PING still unanswered counts with its age);
//   - a fresh login once a second from a fresh address (127.0.0.200-249): connect, LOGIN,
//     LOGIN_OK; a failure counts as the 15 s time-out after which the program gives up.
// The password scenarios use real password hashing for every account: the set-up then
// gives only the registration rate, and keeps the rate of new connections per address.
// and the server's CPU (utime + stime from /proc/<pid>/stat, in % of one core) and resident
// memory (VmRSS from /proc/<pid>/status, peak and after). Each scenario prints a quiet
// window, the attack window and the window after the attacker stopped.
//
// Scenarios (sizes at --scale 1, durations at --time 1):
//   logins      200 accounts logged in again and again with the right password from 40
//               addresses (127.0.20.x), 5 at a time each, for 30 s (real password hashing)
//   logins8     the same from 8 addresses over 40 accounts
//   changes     60 logged-in accounts, 3 per address, change their password to the same
//               one as fast as they are answered, for 35 s (real password hashing)
//   failslots   34 addresses x 32 connections each send one LOGIN with a malformed password
//               digest and hold the connection, reopened when closed, for 40 s
//   regfair     8 addresses x 2 loops register new accounts for 40 s while a person
//               registers every 2 s from an address it has not used before (shipped limits)
//   fanout      a user with 300 online followers, each following 100 accounts, toggles
//               stealth and renames itself 40 times a second for 15 s; 30 s after it left
//   slots       3,000 idle sockets from 60 addresses (127.0.1.x) on 4 threads, reopened as soon as the
//               server closes them, for 35 s
//   nonreaders  850 logged-in connections with a small receive window that never read,
//               while 50 users chat 500-character lines for 30 s
//   parse       40 logged-in connections on 20 addresses send 4 MiB PING lines of 1.39
//               million empty objects for 20 s
//   register    one address registers as fast as it is answered while a user at another
//               address registers 6 accounts (default registration limits and hashing)
//   roomlists   200 rooms with 40-emoji names and 100-emoji comments, 100 lobby listeners;
//               one user creates and leaves a room 20 times a second for 20 s
//   friendlists 32 logged-in connections on 8 addresses, each with 200 friends (50 online), ask
//               for their friend list 40 times a second for 20 s
//   texts       chat lines, room names and comments holding NUL, CR/LF, U+202E, U+200B and
//               U+2066: refused, removed or passed on to a listener
//   withheld    a 2x2x2 battle: one player sends nothing for 6 s after the inspection
//               began, then its solve and FINISH {"time_ms": 1} in one write, against a
//               fair player who turns live over a line that stands 300 ms twice and
//               finishes in 4.5 s; prints who won and the times credited
//   settings    two rooms of 24 members (8 seats asked for, the rest joining as players and
//               then as spectators), one address each; every member sends 16 KiB
//               PLAYER_SETTINGS 40 times a second for 20 s; before it, one member leaves
//               and joins again, and what it is sent at once is measured
//   roomchurn   a room of 12 members who sent 16 KiB settings; 30 accounts on 3 addresses
//               join it and leave it again every 50 ms for 30 s
// Only loopback traffic. Every loop is bounded in count and time, and each scenario has a
// time guard that ends the whole program.
//
//   build/bench/battle_server_abuse_bench [--scale F] [--time F] [--quick] [scenario...]
//   (--quick: --scale 0.1 --time 0.3)

#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "protocol/packet_line_reader.h"
#include "storage/account_store.h"
#include "support/scramble_solution.h"

#include "battle_bench_client.h"
#include "server_child.h"

#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/epoll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using bench::Conn;
using bench::dial;
using bench::dial_started;
using bench::log_in;
using bench::register_all;
using bench::Watcher;
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

std::string g_server_path;
std::atomic<pid_t> g_server_pid{-1};
double g_scale = 1.0;
double g_time = 1.0;

int scaled(int n, int least = 1) { return std::max(least, static_cast<int>(std::lround(n * g_scale))); }
int seconds_of(int s, int least = 2) { return std::max(least, static_cast<int>(std::lround(s * g_time))); }

double ms_since(Steady::time_point t) { return std::chrono::duration<double, std::milli>(Steady::now() - t).count(); }

// Sleeps until `end` in short steps, so that a stop flag is seen soon.
void sleep_until(Steady::time_point end, const std::atomic<bool>* stop = nullptr) {
    for (int i = 0; i < 100000 && Steady::now() < end && !(stop && *stop); ++i)
        std::this_thread::sleep_for(std::min<Steady::duration>(50ms, end - Steady::now()));
}

// Printable form of a text: bytes outside printable ASCII as \xNN.
std::string shown(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (u >= 0x20 && u < 0x7F && u != '\\') {
            out += ch;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

// Whether the server program's --help lists the option (an older build may not have it).
bool server_has_option(const std::string& path, const std::string& option) {
    const std::string command = "'" + path + "' --help 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string text;
    char buf[4096];
    for (int i = 0; i < 64; ++i) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, pipe);
        if (n == 0) break;
        text.append(buf, n);
    }
    ::pclose(pipe);
    return text.find(option + " ") != std::string::npos;
}

// ---- The measuring companions

// Fresh logins from fresh addresses, one a second, each its own connection closed after
// LOGIN_OK. Several may be under way at once (a slow one does not hold up the next).
class FreshLogins {
public:
    static constexpr int ACCOUNTS = 16;  // more than can be under way at once (15 s / 1 s)
    static constexpr double TIMEOUT_MS = 15000.0;

    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < ACCOUNTS; ++i) out.push_back("fresh" + std::to_string(i));
        return out;
    }
    void start(int port) {
        _port = port;
        _thread = std::thread([this] { _run(); });
    }
    void stop() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
    }
    ~FreshLogins() { stop(); }
    // The logins finished since the last call.
    std::string take_window() {
        std::vector<std::pair<double, bool>> taken;
        {
            const std::lock_guard lock(_mutex);
            taken.swap(_results);
        }
        if (taken.empty()) return "fresh_login_ms none";
        std::vector<double> ms;
        int ok = 0, quick = 0;
        for (const auto& [t, good] : taken) {
            ms.push_back(good ? t : TIMEOUT_MS);
            ok += good;
            quick += good && t <= 2000.0;
        }
        std::sort(ms.begin(), ms.end());
        char text[200];
        std::snprintf(text, sizeof text, "fresh_login_ms p50 %.0f p95 %.0f max %.0f (%zu logins, %d ok, %d within 2 s)",
                      bench::at_fraction(ms, 0.5), bench::at_fraction(ms, 0.95), ms.back(), ms.size(), ok, quick);
        return text;
    }

private:
    struct Probe {
        int fd = -1;
        Steady::time_point at;
        bool sent = false;
        std::string login;
        PacketLineReader reader;
    };
    void _done(Probe& p, bool ok) {
        const double ms = ms_since(p.at);
        if (p.fd >= 0) ::close(p.fd);
        p.fd = -1;
        const std::lock_guard lock(_mutex);
        _results.emplace_back(ms, ok);
    }
    void _run() {
        std::vector<Probe> probes;
        auto next = Steady::now();
        const auto end = Steady::now() + 20min;
        for (int k = 0; !_stop && Steady::now() < end;) {
            if (Steady::now() >= next) {
                Probe p;
                p.at = Steady::now();
                p.fd = dial_started(_port, "127.0.0." + std::to_string(200 + k % 50));
                const std::string name = "fresh" + std::to_string(k % ACCOUNTS);
                p.login = OnlinePacket::build_login(name, name, bench::PASSWORD);
                ++k;
                next += 1s;
                if (p.fd < 0) _done(p, false);
                else probes.push_back(std::move(p));
            }
            std::vector<pollfd> fds;
            for (const Probe& p : probes) fds.push_back(pollfd{p.fd, static_cast<short>(p.sent ? POLLIN : POLLOUT), 0});
            if (fds.empty()) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            ::poll(fds.data(), fds.size(), 10);
            for (std::size_t i = 0; i < probes.size(); ++i) {
                Probe& p = probes[i];
                const short ev = fds[i].revents;
                if (!p.sent && ev) {
                    int error = 0;
                    socklen_t size = sizeof error;
                    ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                    if (error != 0 ||
                        ::send(p.fd, p.login.data(), p.login.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(p.login.size())) {
                        _done(p, false);
                        continue;
                    }
                    p.sent = true;
                } else if (p.sent && ev) {
                    char buf[65536];
                    for (int r = 0; r < 16 && p.fd >= 0; ++r) {
                        const ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
                        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                        if (n <= 0) {
                            _done(p, false);
                            break;
                        }
                        for (const std::string& line : p.reader.feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
                            const auto packet = OnlinePacket::parse(line);
                            if (!packet) continue;
                            if (packet->type == "LOGIN_OK" || packet->type == "LOGIN_FAIL") {
                                _done(p, packet->type == "LOGIN_OK");
                                break;
                            }
                        }
                    }
                }
                if (p.fd >= 0 && ms_since(p.at) >= TIMEOUT_MS) _done(p, false);
            }
            probes.erase(std::remove_if(probes.begin(), probes.end(), [](const Probe& p) { return p.fd < 0; }), probes.end());
        }
        for (Probe& p : probes)
            if (p.fd >= 0) ::close(p.fd);
    }
    int _port = 0;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    std::vector<std::pair<double, bool>> _results;
};

// The server's CPU time and resident memory, sampled every 100 ms.
class Monitor {
public:
    void start(pid_t pid) {
        _pid = pid;
        _thread = std::thread([this] {
            const auto end = Steady::now() + 20min;
            while (!_stop && Steady::now() < end) {
                Sample s{Steady::now(), bench::cpu_ticks(_pid), test::status_kib(static_cast<long>(_pid))};
                {
                    const std::lock_guard lock(_mutex);
                    _samples.push_back(s);
                }
                std::this_thread::sleep_for(100ms);
            }
        });
    }
    void stop() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
    }
    ~Monitor() { stop(); }
    // Percent of one core between the samples nearest the two times.
    double cpu_percent(Steady::time_point from, Steady::time_point to) {
        const std::lock_guard lock(_mutex);
        const Sample* a = _at(from);
        const Sample* b = _at(to);
        if (!a || !b || b->at <= a->at) return 0.0;
        return 100.0 * bench::cpu_seconds(b->ticks - a->ticks) / std::chrono::duration<double>(b->at - a->at).count();
    }
    // The CPU of consecutive steps of the window, as text.
    std::string cpu_series(Steady::time_point from, Steady::time_point to, std::chrono::seconds step) {
        std::string out;
        for (auto t = from; t + step <= to + 100ms && out.size() < 2000; t += step) {
            char v[24];
            std::snprintf(v, sizeof v, " %.0f", cpu_percent(t, std::min(t + step, to)));
            out += v;
        }
        return out;
    }
    long peak_kib(Steady::time_point from, Steady::time_point to) {
        const std::lock_guard lock(_mutex);
        long peak = 0;
        for (const Sample& s : _samples)
            if (s.at >= from && s.at <= to) peak = std::max(peak, s.rss_kib);
        return peak;
    }
    long kib_at(Steady::time_point t) {
        const std::lock_guard lock(_mutex);
        const Sample* s = _at(t);
        return s ? s->rss_kib : 0;
    }

private:
    struct Sample {
        Steady::time_point at;
        long long ticks;
        long rss_kib;
    };
    const Sample* _at(Steady::time_point t) const {
        const Sample* best = nullptr;
        for (const Sample& s : _samples)
            if (!best || std::chrono::abs(s.at - t) < std::chrono::abs(best->at - t)) best = &s;
        return best;
    }
    pid_t _pid = -1;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    std::vector<Sample> _samples;
};

// Reads and drops what many connections receive, counting bytes per connection; a PING on
// each every 20 s, as a client sends, so that none is closed as idle.
class Drainer {
public:
    explicit Drainer(std::vector<int> fds) : _fds(std::move(fds)), _bytes(_fds.size()), _closed(_fds.size()) {
        for (auto& b : _bytes) b = 0;
        for (auto& c : _closed) c = false;
        _thread = std::thread([this] { _run(); });
    }
    ~Drainer() { stop(); }
    void stop() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
    }
    std::vector<long long> bytes() const {
        std::vector<long long> out;
        for (const auto& b : _bytes) out.push_back(b);
        return out;
    }
    int closed() const {
        int n = 0;
        for (const auto& c : _closed) n += c;
        return n;
    }

private:
    void _run() {
        const std::string ping = OnlinePacket::build("PING");
        auto next_ping = Steady::now() + 20s;
        const auto end = Steady::now() + 20min;
        std::vector<pollfd> p;
        char buf[65536];
        while (!_stop && Steady::now() < end) {
            if (Steady::now() >= next_ping) {
                next_ping += 20s;
                for (std::size_t i = 0; i < _fds.size(); ++i)
                    if (!_closed[i]) ::send(_fds[i], ping.data(), ping.size(), MSG_NOSIGNAL);
            }
            p.clear();
            for (std::size_t i = 0; i < _fds.size(); ++i) p.push_back(pollfd{_closed[i] ? -1 : _fds[i], POLLIN, 0});
            if (::poll(p.data(), p.size(), 20) <= 0) continue;
            for (std::size_t i = 0; i < p.size(); ++i) {
                if (!p[i].revents) continue;
                for (int r = 0; r < 16; ++r) {
                    const ssize_t n = ::recv(_fds[i], buf, sizeof buf, 0);
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                    if (n <= 0) {
                        _closed[i] = true;
                        break;
                    }
                    _bytes[i] += n;
                }
            }
        }
    }
    std::vector<int> _fds;
    std::vector<std::atomic<long long>> _bytes;
    std::vector<std::atomic<bool>> _closed;
    std::thread _thread;
    std::atomic<bool> _stop{false};
};

// The server of one scenario with its measuring companions.
class Scene {
public:
    explicit Scene(const char* name) : _name(name), _server("abuse-bench") {}
    ~Scene() {
        _fresh.stop();
        _watcher.stop();
        _monitor.stop();
        _server.stop();
    }
    // Starts the server, registers the measuring clients' accounts and `accounts`, and
    // starts the watcher, the fresh logins and the monitor. `setup_options`: false for
    // the server's defaults in everything. The set-up logs hundreds of connections in from
    // a few addresses at once, which the rate of new connections per address would refuse;
    // `door_limit` keeps that rate as shipped, for the scenario that measures it.
    // `real_hashing`: the records are made with the server's own iterations, and only the
    // registration limits are opened for the set-up.
    bool start(const std::vector<std::string>& accounts, bool setup_options = true, bool door_limit = false,
               bool real_hashing = false) {
        std::vector<std::string> options;
        if (setup_options) {
            if (!real_hashing) options = {"--hash-iterations", "1000"};
            options.insert(options.end(), {"--registrations-per-second", "1000", "--max-accounts-per-address-per-day", "1000000"});
            if (!door_limit) options.insert(options.end(), {"--connections-per-second-per-address", "0"});
            // The set-up logs many accounts in from a few addresses at once; a server that
            // has login allowances is told to leave that to the scenario.
            if (!real_hashing && server_has_option(g_server_path, "--address-logins-per-minute"))
                options.insert(options.end(), {"--address-logins-per-minute", "1000000", "--account-logins-per-minute", "1000000"});
        }
        if (!_server.start(g_server_path, options, &g_server_pid)) return false;
        std::printf("%s (server pid %d, its open-file limit %ld)\n", _name, static_cast<int>(_server.pid()),
                    bench::fd_limit_of(_server.pid()));
        std::vector<std::string> names = {"watcher"};
        for (const std::string& n : FreshLogins::names()) names.push_back(n);
        names.insert(names.end(), accounts.begin(), accounts.end());
        const auto begin = Steady::now();
        if (!register_all(_server.port(), names)) return false;
        std::printf("  setup: %zu accounts registered in %.1f s\n", names.size(), ms_since(begin) / 1000.0);
        _monitor.start(_server.pid());
        return _watcher.start(_server.port());
    }
    void start_fresh_logins() { _fresh.start(_server.port()); }
    bench::ServerChild& server() { return _server; }
    int port() const { return _server.port(); }
    Monitor& monitor() { return _monitor; }

    // A quiet window before the attack.
    void quiet(int seconds) {
        _watcher.take_window();
        _fresh.take_window();
        const auto begin = Steady::now();
        sleep_until(begin + std::chrono::seconds(seconds));
        _print("quiet", begin, Steady::now(), false);
        _attack_begin = Steady::now();
        _rss_start = _monitor.kib_at(_attack_begin);
    }
    // Ends the attack window (the attack still on) and prints it.
    void attack_window_done() {
        _attack_end = Steady::now();
        _print("attack", _attack_begin, _attack_end, false);
    }
    // Watches `seconds` after the attack stopped and prints that window and the memory.
    void after(int seconds) {
        _watcher.take_window();
        _fresh.take_window();
        const auto begin = Steady::now();
        sleep_until(begin + std::chrono::seconds(seconds));
        const auto end = Steady::now();
        _print("after", begin, end, true);
        const long peak = _monitor.peak_kib(_attack_begin, end);
        const long last = _monitor.kib_at(end);
        std::printf("  server_rss_mib start %.1f peak %.1f (+%.1f) after %.1f (+%.1f)\n", _rss_start / 1024.0, peak / 1024.0,
                    (peak - _rss_start) / 1024.0, last / 1024.0, (last - _rss_start) / 1024.0);
    }
    long rss_start_kib() const { return _rss_start; }
    Steady::time_point attack_begin() const { return _attack_begin; }

private:
    void _print(const char* label, Steady::time_point begin, Steady::time_point end, bool series) {
        const double secs = std::chrono::duration<double>(end - begin).count();
        std::printf("  %s (%.0f s): %s\n", label, secs, _watcher.take_window().c_str());
        std::printf("  %s: %s\n", label, _fresh.take_window().c_str());
        std::printf("  %s: server_cpu_percent_of_one_core %.1f", label, _monitor.cpu_percent(begin, end));
        if (series) {
            // Steps of 5 s, or of 1 s in a short window, to show how soon the server is idle again.
            const auto step = end - begin >= 10s ? 5s : 1s;
            std::printf("  by %d s:%s", static_cast<int>(step.count()), _monitor.cpu_series(begin, end, step).c_str());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    const char* _name;
    bench::ServerChild _server;
    Watcher _watcher;
    FreshLogins _fresh;
    Monitor _monitor;
    Steady::time_point _attack_begin = Steady::now();
    Steady::time_point _attack_end = Steady::now();
    long _rss_start = 0;
};

// Logs in the accounts, each from the address `address_of(i)`, from 8 threads; the
// connections in the order of the names (nothing where a login failed).
std::vector<std::unique_ptr<Conn>> log_in_all(int port, const std::vector<std::string>& names,
                                              const std::function<std::string(int)>& address_of, int receive_buffer = 0) {
    std::vector<std::unique_ptr<Conn>> out(names.size());
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < static_cast<int>(names.size()); i = next++)
                out[static_cast<std::size_t>(i)] = log_in(port, names[static_cast<std::size_t>(i)], address_of(i), receive_buffer);
        });
    for (auto& t : threads) t.join();
    return out;
}

int count_live(const std::vector<std::unique_ptr<Conn>>& conns) {
    return static_cast<int>(std::count_if(conns.begin(), conns.end(), [](const auto& c) { return c != nullptr; }));
}

std::vector<int> fds_of(const std::vector<std::unique_ptr<Conn>>& conns) {
    std::vector<int> fds;
    for (const auto& c : conns)
        if (c) fds.push_back(c->fd);
    return fds;
}

std::vector<std::string> numbered(const std::string& stem, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(stem + std::to_string(i));
    return out;
}

// Whether the server closed the connection: what waits is read (at most 64 MiB) up to the end.
bool closed_by_peer(int fd) {
    char buf[65536];
    for (int i = 0; i < 1024; ++i) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    }
    return false;
}

// ---- 1 fanout

int fanout() {
    const int followers = scaled(300);
    const int follows = std::max(2, scaled(100));
    const int pool = follows - 1;
    const int during = seconds_of(15);
    const int after = seconds_of(30);
    Scene scene("fanout");
    std::vector<std::string> names = {"star"};
    const auto fans = numbered("fan", followers);
    const auto others = numbered("pool", pool);
    names.insert(names.end(), fans.begin(), fans.end());
    names.insert(names.end(), others.begin(), others.end());
    if (!scene.start(names)) return 1;
    {
        // The follow graph goes straight into the account file (the server reads it from
        // there each time): through the server it would take minutes of friend lists.
        const auto begin = Steady::now();
        AccountStore store(scene.server().data_dir() + "/accounts.db");
        for (const std::string& fan : fans) {
            store.add_friend(fan, "star");
            for (const std::string& other : others) store.add_friend(fan, other);
        }
        std::printf("  setup: %d followers following %d accounts each, written in %.1f s\n", followers, follows,
                    ms_since(begin) / 1000.0);
    }
    const auto begin = Steady::now();
    auto fan_conns = log_in_all(scene.port(), fans, [](int i) { return "127.0.4." + std::to_string(1 + i / 25); });
    auto star = log_in(scene.port(), "star", "127.0.4.250");
    if (!star) return 1;
    std::printf("  setup: %d followers and the star logged in in %.1f s\n", count_live(fan_conns), ms_since(begin) / 1000.0);
    Drainer drain(fds_of(fan_conns));
    scene.start_fresh_logins();
    scene.quiet(3);

    std::atomic<bool> stop{false};
    std::atomic<int> sent{0}, answered{0};
    std::thread attack([&] {
        const auto end = Steady::now() + std::chrono::seconds(during + 5);
        auto next = Steady::now();
        for (int k = 0; !stop && Steady::now() < end && !star->closed; ) {
            if (Steady::now() >= next) {
                // Stealth on, a new name, stealth off, the old name: every one changes what
                // the followers see.
                switch (k % 4) {
                    case 0: star->write(OnlinePacket::build_stealth_toggle(true)); break;
                    case 1: star->write(OnlinePacket::build_update_profile("Nova One")); break;
                    case 2: star->write(OnlinePacket::build_stealth_toggle(false)); break;
                    default: star->write(OnlinePacket::build_update_profile("Nova Two")); break;
                }
                ++k;
                ++sent;
                next += 25ms;
            }
            for (const ReceivedPacket& p : star->read(2))
                answered += p.type == "STEALTH_STATUS" || p.type == "UPDATE_PROFILE_OK";
        }
    });
    const auto bytes_before = drain.bytes();
    sleep_until(scene.attack_begin() + std::chrono::seconds(during));
    scene.attack_window_done();
    const auto bytes_after = drain.bytes();
    stop = true;
    attack.join();
    const bool star_closed = star->closed;
    star.reset();  // the attacker leaves
    scene.after(after);
    long long got = 0;
    for (std::size_t i = 0; i < bytes_after.size(); ++i) got += bytes_after[i] - bytes_before[i];
    std::printf("  attacker packets sent %d, answered %d%s; followers received %.1f KiB/s each on average during the "
                "attack; followers closed by the server %d of %zu\n",
                sent.load(), answered.load(), star_closed ? " (attacker closed by the server)" : "",
                static_cast<double>(got) / 1024.0 / std::max<std::size_t>(1, bytes_after.size()) / during, drain.closed(),
                bytes_after.size());
    return 0;
}

// ---- 2 slots

int idle_slots() {
    const int sockets = scaled(3000);
    const int addresses = std::max(1, scaled(60));
    const int during = seconds_of(35);
    const int after = seconds_of(10);
    Scene scene("slots");
    if (!scene.start({}, true, true)) return 1;
    scene.start_fresh_logins();
    // This program's CPU beside the attack (the measuring companions), to take from it.
    const long long own_quiet_start = bench::cpu_ticks(::getpid());
    const auto quiet_start = Steady::now();
    scene.quiet(3);
    const double own_quiet = 100.0 * bench::cpu_seconds(bench::cpu_ticks(::getpid()) - own_quiet_start) /
                             std::chrono::duration<double>(Steady::now() - quiet_start).count();

    std::atomic<bool> stop{false};
    std::atomic<long long> reopened{0};
    std::atomic<int> open_now{0};
    // Several threads on epoll, so that the attacker reopens as fast as the server closes:
    // one thread polling every socket in turn was slower than the server it attacked.
    const auto attack_part = [&](std::size_t first, std::size_t last) {
        struct Slot {
            int fd = -1;
            bool connected = false;
            std::uint32_t serial = 0;  // tells an event of a closed socket from its successor's
            Steady::time_point retry_at;
        };
        const int ep = ::epoll_create1(EPOLL_CLOEXEC);
        if (ep < 0) return;
        std::vector<Slot> all(last - first);
        const auto open = [&](std::size_t k) {
            Slot& s = all[k];
            if (s.fd >= 0) {
                ::close(s.fd);
                if (s.connected) --open_now;
            }
            s.connected = false;
            ++s.serial;
            s.fd = dial_started(scene.port(), "127.0.1." + std::to_string(1 + (first + k) % static_cast<std::size_t>(addresses)));
            if (s.fd < 0) {
                // Out of ports or files: a while later.
                s.retry_at = Steady::now() + 100ms;
                return;
            }
            epoll_event ev{};
            ev.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
            ev.data.u64 = (static_cast<std::uint64_t>(s.serial) << 32) | k;
            ::epoll_ctl(ep, EPOLL_CTL_ADD, s.fd, &ev);
        };
        for (std::size_t k = 0; k < all.size(); ++k) open(k);
        const auto end = Steady::now() + std::chrono::seconds(during + 10);
        auto next_retry = Steady::now();
        epoll_event events[256];
        char buf[4096];
        while (!stop && Steady::now() < end) {
            if (Steady::now() >= next_retry) {
                next_retry = Steady::now() + 50ms;
                for (std::size_t k = 0; k < all.size(); ++k)
                    if (all[k].fd < 0 && Steady::now() >= all[k].retry_at) {
                        open(k);
                        ++reopened;
                    }
            }
            const int n = ::epoll_wait(ep, events, 256, 10);
            for (int i = 0; i < n; ++i) {
                const std::size_t k = events[i].data.u64 & 0xFFFFFFFFu;
                Slot& s = all[k];
                if (s.fd < 0 || (events[i].data.u64 >> 32) != s.serial) continue;
                bool gone = false;
                if (!s.connected) {
                    int error = 0;
                    socklen_t size = sizeof error;
                    ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                    if (error == 0 && (events[i].events & EPOLLOUT) && !(events[i].events & (EPOLLHUP | EPOLLERR))) {
                        s.connected = true;
                        ++open_now;
                        epoll_event ev{};
                        ev.events = EPOLLIN | EPOLLRDHUP;
                        ev.data.u64 = events[i].data.u64;
                        ::epoll_ctl(ep, EPOLL_CTL_MOD, s.fd, &ev);
                    } else {
                        gone = true;
                    }
                } else {
                    for (int r = 0; r < 4; ++r) {
                        const ssize_t got = ::recv(s.fd, buf, sizeof buf, 0);
                        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                        if (got <= 0) {
                            gone = true;
                            break;
                        }
                    }
                    if (events[i].events & (EPOLLHUP | EPOLLERR)) gone = true;
                }
                if (gone) {
                    open(k);
                    ++reopened;
                }
            }
        }
        for (Slot& s : all)
            if (s.fd >= 0) ::close(s.fd);
        ::close(ep);
    };
    const std::size_t parts = 4;
    std::vector<std::thread> attackers;
    for (std::size_t t = 0; t < parts; ++t)
        attackers.emplace_back(attack_part, t * static_cast<std::size_t>(sockets) / parts,
                               (t + 1) * static_cast<std::size_t>(sockets) / parts);
    // This program's CPU during the attack: the attacker's threads and little else.
    const long long own_ticks_before = bench::cpu_ticks(::getpid());
    // Connected sockets, sampled each second of the attack.
    std::vector<int> open_samples;
    const auto end = scene.attack_begin() + std::chrono::seconds(during);
    for (int i = 0; i < 10000 && Steady::now() < end; ++i) {
        sleep_until(std::min(end, Steady::now() + 1s));
        open_samples.push_back(open_now);
    }
    scene.attack_window_done();
    const long long reopen_count = reopened;
    const double own_cpu = 100.0 * bench::cpu_seconds(bench::cpu_ticks(::getpid()) - own_ticks_before) / during;
    stop = true;
    for (auto& t : attackers) t.join();
    scene.after(after);
    const double per_second = static_cast<double>(reopen_count) / during;
    std::printf("  %d sockets from %d addresses (%zu attacking threads): reopened %.0f a second; connected (as the client sees it) at once on average %.0f\n", sockets,
                addresses, parts, per_second,
                open_samples.empty() ? 0.0
                                     : std::accumulate(open_samples.begin(), open_samples.end(), 0.0) / open_samples.size());
    // What one connection costs each side, in microseconds of CPU beyond what each used in
    // the quiet window before.
    const double server_cpu = scene.monitor().cpu_percent(scene.attack_begin(), scene.attack_begin() + std::chrono::seconds(during));
    const double server_quiet = scene.monitor().cpu_percent(quiet_start, scene.attack_begin());
    const auto per_connection = [&](double percent) { return per_second > 0 ? std::max(0.0, percent) * 1e4 / per_second : 0.0; };
    std::printf("  cpu a connection beyond the quiet window's: attacker (this program, %.1f %% of one core, %.1f %% quiet) %.1f us; "
                "the server (%.1f %%, %.1f %% quiet) %.1f us\n",
                own_cpu, own_quiet, per_connection(own_cpu - own_quiet), server_cpu, server_quiet,
                per_connection(server_cpu - server_quiet));
    return 0;
}

// ---- 3 nonreaders

std::string chat_line_text(int serial) {
    std::string text = "line " + std::to_string(serial) + " ";
    for (int i = 0; text.size() < 500 && i < 1000; ++i) text += static_cast<char>('a' + i % 26);
    return text.substr(0, 500);
}

int nonreaders() {
    const int quiet_ones = scaled(850);
    const int chatters = scaled(50);
    const int during = seconds_of(30);
    const int after = seconds_of(10);
    // Asked for before connecting; the kernel doubles it and keeps a small floor.
    constexpr int RECEIVE_BUFFER = 4096;
    Scene scene("nonreaders");
    const auto silent = numbered("silent", quiet_ones);
    const auto talkers = numbered("talker", chatters);
    std::vector<std::string> names = silent;
    names.insert(names.end(), talkers.begin(), talkers.end());
    if (!scene.start(names)) return 1;
    std::this_thread::sleep_for(500ms);
    const long rss_before_logins = scene.server().rss_kib();
    const auto begin = Steady::now();
    auto talk = log_in_all(scene.port(), talkers, [](int i) { return "127.0.6." + std::to_string(1 + i / 25); });
    Drainer drain(fds_of(talk));
    // They read up to their LOGIN_OK and never again.
    auto mute = log_in_all(scene.port(), silent, [](int i) { return "127.0.5." + std::to_string(1 + i / 30); },
                           RECEIVE_BUFFER);
    std::printf("  setup: %d non-readers and %d chatters logged in in %.1f s; server_rss_mib before the logins %.1f, "
                "after %.1f\n",
                count_live(mute), count_live(talk), ms_since(begin) / 1000.0, rss_before_logins / 1024.0,
                scene.server().rss_kib() / 1024.0);
    scene.start_fresh_logins();
    scene.quiet(3);

    std::atomic<bool> stop{false};
    std::atomic<int> lines{0};
    std::thread attack([&] {
        // Each chatter once every 1.05 s (the chat limit is one a second), spread evenly.
        const auto end = Steady::now() + std::chrono::seconds(during + 5);
        const auto step = std::chrono::duration_cast<Steady::duration>(1050ms) / std::max(1, chatters);
        auto next = Steady::now();
        for (int k = 0; !stop && Steady::now() < end;) {
            if (Steady::now() < next) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            Conn* c = talk[static_cast<std::size_t>(k % chatters)].get();
            if (c) {
                const std::string line = OnlinePacket::build_chat(std::string(ChatChannel::GLOBAL), chat_line_text(k));
                ::send(c->fd, line.data(), line.size(), MSG_NOSIGNAL);
                ++lines;
            }
            ++k;
            next += step;
        }
    });
    sleep_until(scene.attack_begin() + std::chrono::seconds(during));
    scene.attack_window_done();
    stop = true;
    attack.join();
    scene.after(after);
    const long peak = scene.monitor().peak_kib(scene.attack_begin(), Steady::now());
    int closed = 0;
    for (const auto& c : mute)
        if (c) closed += closed_by_peer(c->fd);
    std::printf("  chat lines sent %d; non-readers closed by the server %d of %d; peak growth %.0f KiB per non-reader\n",
                lines.load(), closed, count_live(mute),
                static_cast<double>(peak - scene.rss_start_kib()) / std::max(1, count_live(mute)));
    drain.stop();
    return 0;
}

// ---- 4 parse

// A PING line of exactly `bytes` bytes (newline included) whose payload is an array of
// empty objects.
std::string empty_objects_line(std::size_t bytes, std::size_t* objects) {
    const std::string head = "{\"type\":\"PING\",\"payload\":{\"a\":[{}";
    const std::string tail = "]}}\n";
    const std::size_t n = (bytes - head.size() - tail.size()) / 3;
    std::string line = head;
    line.reserve(bytes);
    for (std::size_t i = 0; i < n; ++i) line += ",{}";
    *objects = n + 1;
    return line + tail;
}

int parse() {
    const int senders = scaled(40);
    const int addresses = std::max(1, scaled(20));
    const int during = seconds_of(20);
    const int after = seconds_of(10);
    Scene scene("parse");
    const auto names = numbered("parser", senders);
    if (!scene.start(names)) return 1;
    auto conns = log_in_all(scene.port(), names, [&](int i) { return "127.0.7." + std::to_string(1 + i % addresses); });
    std::size_t objects = 0;
    // Just under the 4 MiB a logged-in line may have.
    const std::string line = empty_objects_line(4u * 1024u * 1024u - 64u, &objects);
    std::printf("  setup: %d senders on %d addresses logged in; each line %zu bytes, %zu empty objects\n", count_live(conns),
                addresses, line.size(), objects);
    scene.start_fresh_logins();
    scene.quiet(3);

    std::atomic<bool> stop{false};
    std::atomic<long long> whole_lines{0}, pongs{0}, bytes_taken{0};
    std::thread attack([&] {
        std::vector<std::size_t> offset(conns.size(), 0);
        const auto end = Steady::now() + std::chrono::seconds(during + 5);
        while (!stop && Steady::now() < end) {
            for (std::size_t i = 0; i < conns.size(); ++i) {
                Conn* c = conns[i].get();
                if (!c || c->closed) continue;
                for (int r = 0; r < 8; ++r) {
                    const ssize_t n = ::send(c->fd, line.data() + offset[i], line.size() - offset[i], MSG_NOSIGNAL);
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                    if (n <= 0) {
                        c->closed = true;
                        break;
                    }
                    bytes_taken += n;
                    offset[i] += static_cast<std::size_t>(n);
                    if (offset[i] == line.size()) {
                        offset[i] = 0;
                        ++whole_lines;
                    }
                }
                for (const ReceivedPacket& p : c->read(0)) pongs += p.type == "PONG";
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    sleep_until(scene.attack_begin() + std::chrono::seconds(during));
    scene.attack_window_done();
    stop = true;
    attack.join();
    int closed = 0;
    for (const auto& c : conns) closed += c && c->closed;
    conns.clear();
    scene.after(after);
    std::printf("  lines sent whole %lld (%.1f MiB/s taken by the server), PONGs %lld, senders closed by the server %d\n",
                whole_lines.load(), static_cast<double>(bytes_taken) / 1048576.0 / during, pongs.load(), closed);
    return 0;
}

// ---- 5 register

// One REGISTER on a connection of its own: the answer's type and reason, and its time.
struct RegisterAnswer {
    std::string type;
    std::string reason;
    double ms = 0;
};

RegisterAnswer register_answer(int port, const std::string& name, const std::string& from) {
    const auto begin = Steady::now();
    RegisterAnswer a{"no answer", {}, 0};
    Conn c;
    c.fd = dial(port, from);
    if (c.fd < 0) {
        a.type = "no connection";
    } else {
        c.write(OnlinePacket::build_register(name, bench::PASSWORD, name));
        const auto end = Steady::now() + 15s;
        bool done = false;
        while (!done && Steady::now() < end && !c.closed) {
            c.flush();
            for (const ReceivedPacket& p : c.read(10)) {
                if (p.type == "REGISTER_OK" || p.type == "REGISTER_FAIL" || p.type == "ERROR") {
                    a.type = p.type;
                    a.reason = payload_text(p.payload, p.type == "ERROR" ? "message" : "reason");
                    done = true;
                    break;
                }
            }
        }
        if (!done && c.closed) a.type = "closed";
    }
    a.ms = ms_since(begin);
    return a;
}

int register_flood() {
    const int workers = 8;
    const int normal_accounts = 6;
    const int during = seconds_of(20);
    const int after = seconds_of(5);
    Scene scene("register (default registration limits and hashing)");
    if (!scene.start({}, false)) return 1;
    scene.start_fresh_logins();
    // The registration budget refills from the set-up's accounts.
    scene.quiet(5);

    std::atomic<bool> stop{false};
    std::atomic<int> serial{0};
    std::mutex m;
    std::map<std::string, int> flood_answers;
    std::vector<std::thread> flood;
    for (int w = 0; w < workers; ++w)
        flood.emplace_back([&] {
            const auto end = Steady::now() + std::chrono::seconds(during + 80);
            for (int i = 0; i < 1'000'000 && !stop && Steady::now() < end; ++i) {
                const RegisterAnswer a = register_answer(scene.port(), "flood" + std::to_string(serial++), "127.0.8.1");
                const std::lock_guard lock(m);
                ++flood_answers[a.type == "REGISTER_FAIL" ? a.type + " " + a.reason : a.type];
            }
        });
    // The other user: six accounts one after another, each asked again every 500 ms while
    // the server is busy, for at most 6 s.
    std::this_thread::sleep_for(2s);
    std::vector<std::string> lines;
    int first_ok = 0, done_ok = 0, within_5s = 0;
    std::vector<double> done_ms;
    for (int k = 0; k < normal_accounts; ++k) {
        const std::string name = "normal" + std::to_string(k);
        const auto begin = Steady::now();
        RegisterAnswer first = register_answer(scene.port(), name, "127.0.0.150");
        RegisterAnswer last = first;
        int tries = 1;
        while (last.type != "REGISTER_OK" && ms_since(begin) < 6000.0 && tries < 100) {
            std::this_thread::sleep_for(500ms);
            last = register_answer(scene.port(), name, "127.0.0.150");
            ++tries;
        }
        first_ok += first.type == "REGISTER_OK";
        const bool ok = last.type == "REGISTER_OK";
        done_ok += ok;
        if (ok) done_ms.push_back(ms_since(begin));
        within_5s += ok && ms_since(begin) <= 5000.0;
        char text[400];
        std::snprintf(text, sizeof text, "  normal user %s: first try %s%s%s in %.0f ms; %s after %.0f ms and %d tries", name.c_str(),
                      first.type.c_str(), first.reason.empty() ? "" : ": ", first.reason.c_str(), first.ms,
                      ok ? "registered" : "not registered", ms_since(begin), tries);
        lines.push_back(text);
        std::this_thread::sleep_for(1s);
    }
    sleep_until(scene.attack_begin() + std::chrono::seconds(during));
    scene.attack_window_done();
    stop = true;
    for (auto& t : flood) t.join();
    const double flood_seconds = std::chrono::duration<double>(Steady::now() - scene.attack_begin()).count();
    scene.after(after);
    for (const std::string& l : lines) std::printf("%s\n", l.c_str());
    std::printf("  normal user: %d of %d registered at the first try, %d within 5 s, %d within 6 s", first_ok,
                normal_accounts, within_5s, done_ok);
    if (!done_ms.empty()) std::printf(" (slowest %.0f ms)", *std::max_element(done_ms.begin(), done_ms.end()));
    std::printf("\n  flood from 127.0.8.1 (%d connections at once, %.0f s):", workers, flood_seconds);
    for (const auto& [kind, n] : flood_answers) std::printf(" [%s] %d", shown(kind).c_str(), n);
    std::printf("\n");
    return 0;
}

// ---- 6 roomlists

std::string emoji_text(int count, int seed) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const unsigned cp = 0x1F600u + static_cast<unsigned>((seed + i) % 80);
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Mean and max over the listeners and whole seconds of the bytes each received per second.
std::pair<double, double> per_second(const std::vector<std::vector<long long>>& snapshots) {
    double sum = 0, peak = 0;
    std::size_t n = 0;
    for (std::size_t s = 1; s < snapshots.size(); ++s)
        for (std::size_t i = 0; i < snapshots[s].size(); ++i) {
            const double b = static_cast<double>(snapshots[s][i] - snapshots[s - 1][i]);
            sum += b;
            peak = std::max(peak, b);
            ++n;
        }
    return {n ? sum / static_cast<double>(n) : 0.0, peak};
}

int roomlists() {
    const int rooms = scaled(200);
    const int listeners = scaled(100);
    const int during = seconds_of(20);
    const int after = seconds_of(5);
    Scene scene("roomlists");
    const auto owners = numbered("owner", rooms);
    const auto ears = numbered("listener", listeners);
    std::vector<std::string> names = owners;
    names.insert(names.end(), ears.begin(), ears.end());
    names.push_back("churner");
    if (!scene.start(names)) return 1;
    auto owner_conns = log_in_all(scene.port(), owners, [](int i) { return "127.0.9." + std::to_string(1 + i / 25); });
    int made = 0;
    for (std::size_t i = 0; i < owner_conns.size(); ++i) {
        Conn* c = owner_conns[i].get();
        if (!c) continue;
        c->write(OnlinePacket::build_room_create(emoji_text(40, static_cast<int>(i)), std::nullopt, 4, 3,
                                                 emoji_text(100, static_cast<int>(i) + 7)));
    }
    for (auto& c : owner_conns)
        if (c && c->wait_for("ROOM_UPDATE", 5s)) ++made;
    Drainer owners_drain(fds_of(owner_conns));
    auto ear_conns = log_in_all(scene.port(), ears, [](int i) { return "127.0.10." + std::to_string(1 + i / 25); });
    Drainer ears_drain(fds_of(ear_conns));
    auto churner = log_in(scene.port(), "churner", "127.0.11.1");
    if (!churner) return 1;
    std::printf("  setup: %d rooms of 40-emoji names and 100-emoji comments; %d lobby listeners\n", made, count_live(ear_conns));
    scene.start_fresh_logins();
    const auto quiet_before = ears_drain.bytes();
    scene.quiet(3);
    const auto quiet_after = ears_drain.bytes();
    double quiet_sum = 0;
    for (std::size_t i = 0; i < quiet_after.size(); ++i) quiet_sum += static_cast<double>(quiet_after[i] - quiet_before[i]);
    const double quiet_mean = quiet_sum / 3.0 / std::max<std::size_t>(1, quiet_after.size());

    std::atomic<bool> stop{false};
    std::atomic<int> cycles{0};
    std::thread attack([&] {
        const auto end = Steady::now() + std::chrono::seconds(during + 5);
        auto next = Steady::now();
        for (int k = 0; !stop && Steady::now() < end && !churner->closed;) {
            if (Steady::now() >= next) {
                if (k % 2 == 0) churner->write(OnlinePacket::build_room_create("churn", std::nullopt, 2, 3, ""));
                else churner->write(OnlinePacket::build("ROOM_LEAVE"));
                cycles += k % 2;
                ++k;
                next += 25ms;
            }
            churner->read(2);
        }
    });
    std::vector<std::vector<long long>> snaps = {ears_drain.bytes()};
    for (int s = 1; s <= during; ++s) {
        sleep_until(scene.attack_begin() + std::chrono::seconds(s));
        snaps.push_back(ears_drain.bytes());
    }
    scene.attack_window_done();
    stop = true;
    attack.join();
    scene.after(after);
    const auto [mean, peak] = per_second(snaps);
    std::printf("  per lobby listener: quiet %.1f KiB/s; under churn %.1f KiB/s mean, %.1f KiB/s max over 1 s "
                "windows; %d create-and-leave cycles (%.1f a second); listeners closed by the server %d\n",
                quiet_mean / 1024.0, mean / 1024.0, peak / 1024.0, cycles.load(),
                static_cast<double>(cycles) / during, ears_drain.closed());
    ears_drain.stop();
    owners_drain.stop();
    return 0;
}

// ---- settings, roomchurn

// PLAYER_SETTINGS whose packet, as the server sends it on, is just under 16 KiB; `serial`
// makes each one differ from the last.
std::string big_settings(const std::string& room_id, int serial) {
    PlayerSettings s;
    s.player_name = "x";
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%06X", serial & 0xFFFFFF);
    s.cube_colors["U"] = colour;
    for (int size = 2; size <= 7; ++size) {
        KeyMap map;
        for (int k = 0; k < 162; ++k) map["Key" + std::to_string(k)] = "R2'";
        s.key_maps_by_size.insert_or_assign(size, std::move(map));
    }
    return OnlinePacket::build("PLAYER_SETTINGS", s.to_payload(), room_id);
}

// Members of rooms, each read on the thread of its room, which can send each member's
// settings at a rate. Counts what every member was sent.
class RoomCrowd {
public:
    struct Room {
        std::string id;
        std::vector<std::unique_ptr<Conn>> members;
    };
    explicit RoomCrowd(std::vector<Room> rooms) : _rooms(std::move(rooms)) {
        for (Room& r : _rooms)
            for (auto& m : r.members) _members.push_back(m.get());
        _bytes = std::vector<std::atomic<long long>>(_members.size());
        for (auto& b : _bytes) b = 0;
        for (std::size_t r = 0; r < _rooms.size(); ++r) _threads.emplace_back([this, r] { _run(r); });
    }
    ~RoomCrowd() { stop(); }
    void stop() {
        _stop = true;
        for (auto& t : _threads)
            if (t.joinable()) t.join();
    }
    // Settings sent per second by each member; 0: none.
    void send_settings(double per_second) { _per_second = per_second; }
    long long bytes() const {
        long long n = 0;
        for (const auto& b : _bytes) n += b;
        return n;
    }
    std::size_t size() const { return _members.size(); }
    int closed() const {
        int n = 0;
        for (const Conn* c : _members) n += c->closed;
        return n;
    }
    long long settings_sent() const { return _sent; }

private:
    void _run(std::size_t r) {
        Room& room = _rooms[r];
        std::size_t first = 0;
        for (std::size_t i = 0; i < r; ++i) first += _rooms[i].members.size();
        const std::string ping = OnlinePacket::build("PING");
        auto next_ping = Steady::now() + 20s;
        std::vector<Steady::time_point> next(room.members.size(), Steady::now());
        const auto end = Steady::now() + 20min;
        // Made beforehand, so that making them costs this program nothing while it measures.
        std::vector<std::string> variants;
        for (int v = 1; v <= 64; ++v) variants.push_back(big_settings(room.id, v));
        std::size_t serial = 0;
        char buf[65536];
        std::vector<pollfd> p;
        while (!_stop && Steady::now() < end) {
            const auto now = Steady::now();
            const double rate = _per_second;
            for (std::size_t i = 0; i < room.members.size(); ++i) {
                Conn& c = *room.members[i];
                if (c.closed) continue;
                if (rate > 0 && now >= next[i]) {
                    next[i] = std::max(next[i] + std::chrono::microseconds(static_cast<long long>(1e6 / rate)), now - 1s);
                    // What the server does not take waits here, up to a few packets.
                    if (c.out.size() < 64 * 1024) {
                        c.write(variants[++serial % variants.size()]);
                        ++_sent;
                    }
                }
                if (now >= next_ping) c.write(ping);
                c.flush();
            }
            if (now >= next_ping) next_ping += 20s;
            p.clear();
            for (const auto& c : room.members) p.push_back(pollfd{c->closed ? -1 : c->fd, POLLIN, 0});
            if (::poll(p.data(), p.size(), 5) <= 0) continue;
            for (std::size_t i = 0; i < p.size(); ++i) {
                if (!p[i].revents) continue;
                Conn& c = *room.members[i];
                for (int k = 0; k < 16; ++k) {
                    const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                    if (n <= 0) {
                        c.closed = true;
                        break;
                    }
                    _bytes[first + i] += n;
                }
            }
        }
    }
    std::vector<Room> _rooms;
    std::vector<Conn*> _members;
    std::vector<std::atomic<long long>> _bytes;
    std::vector<std::thread> _threads;
    std::atomic<bool> _stop{false};
    std::atomic<double> _per_second{0.0};
    std::atomic<long long> _sent{0};
};

// The first of `conns` makes a room of `seats` (the most a room may have when the server
// refuses that many); the next `players` join as players, the rest as spectators, each until
// the server answers. Returns the room's id and fills `joined` with those let in (in order).
std::string gather_room(std::vector<std::unique_ptr<Conn>>& conns, int seats, int players,
                        std::vector<std::unique_ptr<Conn>>& joined, std::map<std::string, int>& refusals) {
    Conn& host = *conns[0];
    std::string id;
    for (const int n : {seats, static_cast<int>(ONLINE_MAX_ROOM_PLAYERS)}) {
        host.write(OnlinePacket::build_room_create("crowd", std::nullopt, n, 3));
        const auto answer = host.wait_for("ROOM_UPDATE", 3s);
        if (answer && answer->room_id) {
            id = *answer->room_id;
            std::printf("  setup: a room of %d seats made%s\n", n, n == seats ? "" : " (the seats asked for were refused)");
            break;
        }
    }
    if (id.empty()) return id;
    joined.push_back(std::move(conns[0]));
    for (std::size_t i = 1; i < conns.size(); ++i) {
        Conn& c = *conns[i];
        const PlayerRole role = static_cast<int>(i) < players ? PlayerRole::PLAYER : PlayerRole::SPECTATOR;
        c.write(OnlinePacket::build_room_join(id, std::nullopt, role));
        std::optional<ReceivedPacket> answer;
        const auto end = Steady::now() + 3s;
        while (!answer && Steady::now() < end && !c.closed)
            for (ReceivedPacket& p : c.read(10))
                if ((p.type == "ROOM_UPDATE" && p.room_id == id) || p.type == "ERROR") {
                    answer = std::move(p);
                    break;
                }
        if (answer && answer->type == "ROOM_UPDATE") joined.push_back(std::move(conns[i]));
        else ++refusals[answer ? payload_text(answer->payload, "message") : "no answer"];
    }
    return id;
}

// What a member that leaves and joins again is sent in the first 200 ms and 3 s after it is
// let in, and how long it waited for that.
std::string rejoin_probe(Conn& c, const std::string& id) {
    c.write(OnlinePacket::build("ROOM_LEAVE", std::nullopt, id));
    const auto left = Steady::now() + 1500ms;
    while (Steady::now() < left) c.read(10);
    c.write(OnlinePacket::build_room_join(id, std::nullopt, PlayerRole::SPECTATOR));
    const auto asked = Steady::now();
    // Counted from the ask: while it waits it is in no room and is sent next to nothing.
    const std::size_t before = c.bytes_in;
    std::optional<Steady::time_point> in;
    int settings = 0;
    std::size_t at_200 = 0;
    while (!c.closed && ms_since(asked) < 10000 && (!in || ms_since(*in) < 3000)) {
        for (const ReceivedPacket& p : c.read(5)) {
            if (!in && p.type == "ROOM_UPDATE" && p.room_id == id) in = Steady::now();
            settings += in && p.type == "PLAYER_SETTINGS";
        }
        if (in && ms_since(*in) <= 200) at_200 = c.bytes_in - before;
    }
    if (!in) return "a member joining again was not let in within 10 s";
    char text[240];
    std::snprintf(text, sizeof text,
                  "a member joining again was let in after %.0f ms: %.1f KiB in its first 200 ms, %.1f KiB (%d settings) in 3 s",
                  std::chrono::duration<double, std::milli>(*in - asked).count(), at_200 / 1024.0,
                  (c.bytes_in - before) / 1024.0, settings);
    return text;
}

int settings_flood() {
    const int members = std::max(3, scaled(24));
    const int during = seconds_of(20);
    const int after = seconds_of(5);
    Scene scene("settings");
    const auto names_a = numbered("roomA", members);
    const auto names_b = numbered("roomB", members);
    std::vector<std::string> names = names_a;
    names.insert(names.end(), names_b.begin(), names_b.end());
    if (!scene.start(names)) return 1;
    std::vector<RoomCrowd::Room> rooms;
    std::string probe;
    int index = 0;
    for (const auto* group : {&names_a, &names_b}) {
        const std::string address = "127.0.13." + std::to_string(++index);
        auto conns = log_in_all(scene.port(), *group, [&](int) { return address; });
        if (count_live(conns) != members) return 1;
        RoomCrowd::Room room;
        std::map<std::string, int> refusals;
        room.id = gather_room(conns, 8, 8, room.members, refusals);
        if (room.id.empty()) return 1;
        std::printf("  setup: room %s from %s: %zu members let in", room.id.c_str(), address.c_str(), room.members.size());
        for (const auto& [why, n] : refusals) std::printf("; %d refused \"%s\"", n, shown(why).c_str());
        std::printf("\n");
        // Everybody's settings once, then the last one in leaves and comes back.
        for (auto& m : room.members) m->write(big_settings(room.id, 0));
        const auto settle = Steady::now() + 2s;
        while (Steady::now() < settle)
            for (auto& m : room.members) m->read(1);
        if (probe.empty()) probe = rejoin_probe(*room.members.back(), room.id);
        rooms.push_back(std::move(room));
    }
    std::printf("  before the flood: %s\n", probe.c_str());
    RoomCrowd crowd(std::move(rooms));
    scene.start_fresh_logins();
    scene.quiet(3);
    const long long bytes_before = crowd.bytes();
    crowd.send_settings(40.0);
    sleep_until(scene.attack_begin() + std::chrono::seconds(during));
    scene.attack_window_done();
    const long long bytes_attack = crowd.bytes() - bytes_before;
    const long long sent = crowd.settings_sent();
    crowd.send_settings(0.0);
    scene.after(after);
    std::printf("  members %zu: sent %lld settings (%.1f MiB), were sent %.1f MiB in all (%.2f MiB/s, %.1f KiB/s each) "
                "during the flood; closed by the server %d\n",
                crowd.size(), sent, sent * 16.0 / 1024.0, bytes_attack / 1048576.0, bytes_attack / 1048576.0 / during,
                bytes_attack / 1024.0 / during / static_cast<double>(crowd.size()), crowd.closed());
    crowd.stop();
    return 0;
}

int room_churn() {
    const int members = std::max(3, scaled(12));
    const int churners = std::max(3, scaled(30));
    const int during = seconds_of(30);
    const int after = seconds_of(5);
    Scene scene("roomchurn");
    const auto names = numbered("resident", members);
    const auto churn_names = numbered("churner", churners);
    std::vector<std::string> all = names;
    all.insert(all.end(), churn_names.begin(), churn_names.end());
    if (!scene.start(all)) return 1;
    auto conns = log_in_all(scene.port(), names, [](int) { return std::string("127.0.14.1"); });
    if (count_live(conns) != members) return 1;
    RoomCrowd::Room room;
    std::map<std::string, int> refusals;
    room.id = gather_room(conns, 4, 4, room.members, refusals);
    if (room.id.empty()) return 1;
    for (auto& m : room.members) m->write(big_settings(room.id, 0));
    const auto settle = Steady::now() + 2s;
    while (Steady::now() < settle)
        for (auto& m : room.members) m->read(1);
    std::printf("  setup: room %s of %zu members who sent their settings; %s\n", room.id.c_str(), room.members.size(),
                rejoin_probe(*room.members.back(), room.id).c_str());
    auto churn = log_in_all(scene.port(), churn_names, [](int i) { return "127.0.14." + std::to_string(2 + i % 3); });
    if (count_live(churn) != churners) return 1;
    const std::string room_id = room.id;
    std::vector<RoomCrowd::Room> rooms;
    rooms.push_back(std::move(room));
    RoomCrowd residents(std::move(rooms));
    scene.start_fresh_logins();
    scene.quiet(3);

    std::atomic<bool> stop{false};
    std::atomic<long long> churn_bytes{0};
    std::atomic<int> joins{0}, refused{0};
    std::thread attack([&] {
        const auto end = Steady::now() + std::chrono::seconds(during + 5);
        auto next = Steady::now();
        const std::size_t start_bytes = [&] {
            std::size_t n = 0;
            for (auto& c : churn) n += c->bytes_in;
            return n;
        }();
        for (int k = 0; !stop && Steady::now() < end;) {
            if (Steady::now() >= next) {
                for (auto& c : churn)
                    if (!c->closed && c->out.size() < 64 * 1024)
                        c->write(k % 2 == 0 ? OnlinePacket::build_room_join(room_id, std::nullopt, PlayerRole::SPECTATOR)
                                            : OnlinePacket::build("ROOM_LEAVE", std::nullopt, room_id));
                ++k;
                next += 25ms;
            }
            for (auto& c : churn) {
                c->flush();
                for (const ReceivedPacket& p : c->read(0)) {
                    joins += p.type == "ROOM_UPDATE";
                    refused += p.type == "ERROR";
                }
            }
            std::this_thread::sleep_for(1ms);
            std::size_t n = 0;
            for (auto& c : churn) n += c->bytes_in;
            churn_bytes = static_cast<long long>(n - start_bytes);
        }
    });
    const long long residents_before = residents.bytes();
    sleep_until(scene.attack_begin() + std::chrono::seconds(during));
    scene.attack_window_done();
    const long long churned = churn_bytes;
    const long long resident_bytes = residents.bytes() - residents_before;
    stop = true;
    attack.join();
    int churn_closed = 0;
    for (auto& c : churn) churn_closed += c->closed;
    churn.clear();
    scene.after(after);
    std::printf("  churners %d: sent %.1f MiB in %d s (%.2f MiB/s), %d room updates and %d errors; closed by the server %d\n",
                churners, churned / 1048576.0, during, churned / 1048576.0 / during, joins.load(), refused.load(), churn_closed);
    std::printf("  residents %zu: sent %.1f MiB (%.1f KiB/s each); closed by the server %d\n", residents.size(),
                resident_bytes / 1048576.0, resident_bytes / 1024.0 / during / static_cast<double>(residents.size()),
                residents.closed());
    residents.stop();
    return 0;
}

// ---- friendlists

int friend_lists() {
    const int askers = scaled(32, 2);
    const int pals = std::max(2, scaled(200));
    const int per_second = 40;
    const int during = seconds_of(20);
    const int after = seconds_of(5);
    Scene scene("friendlists");
    const auto asking = numbered("asker", askers);
    const auto others = numbered("pal", pals);
    std::vector<std::string> names = asking;
    names.insert(names.end(), others.begin(), others.end());
    if (!scene.start(names)) return 1;
    {
        // Full friend lists straight into the account file, as in the fanout scenario.
        AccountStore store(scene.server().data_dir() + "/accounts.db");
        for (const std::string& a : asking)
            for (const std::string& p : others) store.add_friend(a, p);
    }
    // A quarter of the friends online, so that the lists show both kinds.
    auto pal_conns = log_in_all(scene.port(), numbered("pal", pals / 4), [](int i) { return "127.0.13." + std::to_string(100 + i / 25); });
    Drainer pals_drain(fds_of(pal_conns));
    auto ask_conns = log_in_all(scene.port(), asking, [](int i) { return "127.0.13." + std::to_string(1 + i / 4); });
    std::printf("  setup: %d connections on %d addresses, each with %d friends (%d online)\n", count_live(ask_conns),
                (askers + 3) / 4, pals, count_live(pal_conns));
    Drainer drain(fds_of(ask_conns));
    scene.start_fresh_logins();
    scene.quiet(3);

    std::atomic<bool> stop{false};
    std::atomic<long long> sent{0};
    std::thread attack([&] {
        const std::string ask = OnlinePacket::build("FRIEND_LIST");
        const auto end = Steady::now() + std::chrono::seconds(during + 5);
        auto next = Steady::now();
        const auto step = std::chrono::microseconds(1000000 / per_second);
        while (!stop && Steady::now() < end) {
            for (const auto& c : ask_conns)
                if (c && ::send(c->fd, ask.data(), ask.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(ask.size()))
                    ++sent;
            next += step;
            std::this_thread::sleep_until(next);
        }
    });
    const auto before = drain.bytes();
    sleep_until(scene.attack_begin() + std::chrono::seconds(during));
    const auto at_end = drain.bytes();
    scene.attack_window_done();
    stop = true;
    attack.join();
    scene.after(after);
    double received = 0;
    for (std::size_t i = 0; i < at_end.size(); ++i) received += static_cast<double>(at_end[i] - before[i]);
    std::printf("  FRIEND_LIST asked %.0f a second in all; answers %.1f KiB/s per asking connection; closed by the server %d\n",
                static_cast<double>(sent) / during, received / during / 1024.0 / std::max<std::size_t>(1, at_end.size()),
                drain.closed());
    drain.stop();
    pals_drain.stop();
    return 0;
}

// ---- 7 texts

struct TextCase {
    const char* what;
    std::string text;
};

std::vector<TextCase> hidden_text_cases() {
    return {
        {"NUL", std::string("evil\0x", 6)},
        {"CR/LF", "evil\r\n[System] Server: you are banned"},
        {"U+202E", "abc\xE2\x80\xAEtxt.exe"},
        {"U+200B", "zero\xE2\x80\x8Bwidth"},
        {"U+2066", "iso\xE2\x81\xA6late"},
    };
}

std::string outcome(const std::optional<std::string>& received, const std::string& sent, const std::string& error) {
    if (received) return *received == sent ? "passed" : "removed (received \"" + shown(*received) + "\")";
    if (!error.empty()) return "refused (\"" + shown(error) + "\")";
    return "lost (no answer, nothing received)";
}

int texts() {
    Scene scene("texts");
    if (!scene.start({"speaker", "hearer"})) return 1;
    auto speaker = log_in(scene.port(), "speaker", "127.0.12.1");
    auto hearer = log_in(scene.port(), "hearer", "127.0.12.2");
    if (!speaker || !hearer) return 1;
    scene.start_fresh_logins();
    scene.quiet(2);
    // What the speaker's request got: an ERROR's message, or the room id of its ROOM_UPDATE.
    const auto speaker_answer = [&](std::string* error, std::string* room_id) {
        const auto end = Steady::now() + 3s;
        while (Steady::now() < end && !speaker->closed)
            for (const ReceivedPacket& p : speaker->read(10)) {
                if (p.type == "ERROR") {
                    *error = payload_text(p.payload, "message");
                    return;
                }
                if (room_id && p.type == "ROOM_UPDATE" && p.room_id) {
                    *room_id = *p.room_id;
                    return;
                }
            }
    };
    for (const TextCase& c : hidden_text_cases()) {
        hearer->read(0);
        speaker->read(0);
        speaker->write(OnlinePacket::build_chat(std::string(ChatChannel::GLOBAL), c.text));
        std::optional<std::string> received;
        const auto heard = hearer->wait_for("CHAT", 2s, [](const ReceivedPacket& p) {
            return payload_text(p.payload, "player_name") == "speaker";
        });
        if (heard) received = payload_text(heard->payload, "message");
        std::string error;
        if (!heard) speaker_answer(&error, nullptr);
        std::printf("  chat line with %s: %s\n", c.what, outcome(received, c.text, error).c_str());
        std::this_thread::sleep_for(1100ms);  // the chat limit
    }
    for (const bool in_comment : {false, true}) {
        for (const TextCase& c : hidden_text_cases()) {
            hearer->read(0);
            speaker->read(0);
            speaker->write(OnlinePacket::build_room_create(in_comment ? "plain" : c.text, std::nullopt, 4, 3,
                                                           in_comment ? c.text : "plain"));
            std::string error, room_id;
            speaker_answer(&error, &room_id);
            std::optional<std::string> received;
            if (!room_id.empty()) {
                const auto list = hearer->wait_for("ROOM_LIST", 3s, [&](const ReceivedPacket& p) {
                    const auto rooms = p.payload.find("rooms");
                    if (rooms == p.payload.end() || !rooms->is_array()) return false;
                    for (const auto& r : *rooms)
                        if (r.is_object() && payload_text(r, "room_id") == room_id) return true;
                    return false;
                });
                if (list)
                    for (const auto& r : list->payload["rooms"])
                        if (payload_text(r, "room_id") == room_id) received = payload_text(r, in_comment ? "comment" : "room_name");
                speaker->write(OnlinePacket::build("ROOM_LEAVE", std::nullopt, room_id));
            }
            std::printf("  room %s with %s: %s\n", in_comment ? "comment" : "name", c.what,
                        outcome(received, c.text, error).c_str());
        }
    }
    scene.attack_window_done();
    scene.after(2);
    return 0;
}

// ---- withheld

// Milliseconds since the epoch, the clock that battle times count on from t0.
std::int64_t epoch_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct TimedWrite {
    Steady::time_point at;
    Conn* conn;
    std::string bytes;
};

int withheld() {
    Scene scene("withheld");
    if (!scene.start({"fair", "holder"})) return 1;
    auto fair = log_in(scene.port(), "fair", "127.0.13.1");
    auto holder = log_in(scene.port(), "holder", "127.0.13.2");
    if (!fair || !holder) return 1;
    scene.start_fresh_logins();
    scene.quiet(2);
    holder->write(OnlinePacket::build_room_create("Duel", std::nullopt, 2, 2));
    const auto made = holder->wait_for("ROOM_UPDATE", 3s, [](const ReceivedPacket& p) { return p.room_id.has_value(); });
    if (!made) return 1;
    const std::string room = *made->room_id;
    fair->write(OnlinePacket::build_room_join(room));
    if (!fair->wait_for("ROOM_UPDATE", 3s)) return 1;
    fair->write(OnlinePacket::build_ready(room));
    holder->write(OnlinePacket::build_ready(room));
    const auto countdown = fair->wait_for("BATTLE_COUNTDOWN", 5s);
    if (!countdown) return 1;
    const std::int64_t t0 = BattleCountdown::from_payload(countdown->payload).t0;
    const auto inspection = fair->wait_for("BATTLE_INSPECTION", 15s);
    if (!inspection) return 1;
    const auto shown_at = Steady::now();
    const std::string scramble = BattleInspection::from_payload(inspection->payload).scramble;
    const std::vector<std::string> solution = test::scramble_solution(scramble);
    if (solution.size() < 2) return 1;
    std::printf("  scramble \"%s\": %zu turns\n", scramble.c_str(), solution.size());

    // The fair player: 1.5 s of inspection, then turns evenly over 4.5 s, each written as
    // it is made, except while the line stands (300 ms at the first turn, and mid-solve):
    // what was made meanwhile goes out at once when it moves again.
    constexpr auto FAIR_START = 1500ms;
    constexpr std::int64_t FAIR_SOLVE_MS = 4500;
    const auto step = std::chrono::milliseconds(FAIR_SOLVE_MS / static_cast<std::int64_t>(solution.size() - 1));
    const std::vector<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> line_stands = {
        {FAIR_START, FAIR_START + 300ms}, {FAIR_START + 2000ms, FAIR_START + 2300ms}};
    const auto delivered = [&](std::chrono::milliseconds made_at) {
        for (const auto& [from, to] : line_stands)
            if (made_at >= from && made_at < to) return to;
        return made_at;
    };
    const std::int64_t fair_claim = (step * static_cast<int>(solution.size() - 1)).count();
    std::vector<TimedWrite> writes;
    const std::int64_t shown_battle_ms = epoch_ms() - t0;  // the battle time of the inspection here
    const std::int64_t fair_start_t = shown_battle_ms + FAIR_START.count();
    for (std::size_t i = 0; i < solution.size(); ++i) {
        const auto made_at = FAIR_START + step * static_cast<int>(i);
        const std::int64_t t = shown_battle_ms + made_at.count() + (i == 0 ? 1 : 0);
        std::string bytes = OnlinePacket::build_move(solution[i], t, room, i == 0 ? fair_start_t : 0);
        if (i + 1 == solution.size())
            bytes += OnlinePacket::build("FINISH", nlohmann::ordered_json{{"time_ms", fair_claim},
                                         {"move_count", static_cast<int>(solution.size())}, {"local_timestamp", t}}, room);
        writes.push_back({shown_at + delivered(made_at), fair.get(), bytes});
    }
    // The holder: nothing for 6 s, then every turn and the finish in one write.
    constexpr auto HOLD = 6000ms;
    std::string burst;
    const std::int64_t burst_t = shown_battle_ms + HOLD.count();
    for (std::size_t i = 0; i < solution.size(); ++i)
        burst += OnlinePacket::build_move(solution[i], burst_t, room, i == 0 ? burst_t - 1 : 0);
    burst += OnlinePacket::build("FINISH", nlohmann::ordered_json{{"time_ms", 1},
                                 {"move_count", static_cast<int>(solution.size())}, {"local_timestamp", burst_t}}, room);
    writes.push_back({shown_at + HOLD, holder.get(), burst});
    std::stable_sort(writes.begin(), writes.end(), [](const TimedWrite& a, const TimedWrite& b) { return a.at < b.at; });

    std::vector<std::string> told_holder;
    const auto drain = [&] {
        fair->read(0);
        for (const ReceivedPacket& p : holder->read(0))
            if (p.type == "ERROR") told_holder.push_back(payload_text(p.payload, "message"));
    };
    for (const TimedWrite& w : writes) {
        for (int i = 0; i < 10000 && Steady::now() < w.at; ++i) {
            drain();
            std::this_thread::sleep_for(std::min<Steady::duration>(2ms, w.at - Steady::now()));
        }
        w.conn->write(w.bytes);
    }
    std::optional<ReceivedPacket> result;
    for (int i = 0; i < 1000 && !result && Steady::now() < shown_at + 30s; ++i) {
        for (const ReceivedPacket& p : holder->read(10))
            if (p.type == "ERROR") told_holder.push_back(payload_text(p.payload, "message"));
        for (ReceivedPacket& p : fair->read(10))
            if (p.type == "BATTLE_RESULT") result = std::move(p);
    }
    scene.attack_window_done();
    if (!result) {
        std::printf("  no BATTLE_RESULT within 30 s\n");
    } else {
        const std::map<std::string, std::int64_t> claimed = {{"fair", fair_claim}, {"holder", 1}};
        for (const BattleResult& r : BattleResults::from_payload(result->payload).results)
            std::printf("  result rank %d %s %s: %s ms credited (claimed %lld ms)\n", r.rank, r.player.c_str(),
                        r.status.c_str(), r.dnf ? "DNF" : std::to_string(r.time_ms).c_str(),
                        static_cast<long long>(claimed.count(r.player) ? claimed.at(r.player) : -1));
    }
    for (const std::string& m : told_holder) std::printf("  the holder was told: \"%s\"\n", shown(m).c_str());
    scene.after(2);
    return 0;
}

// ---- Password work and slots after a failed login

// Many client connections at once, each doing one request round after another: connect
// from its address, send its request, wait for the answer that ends the round (at most
// 15 s, as the program waits), then close and begin again; or, with `hold`, keep the
// connection until the server closes it. Answers are counted by type and reason.
class Rounds {
public:
    struct Plan {
        int count = 0;  // connections at once
        std::function<std::string(int slot)> address;
        std::function<std::string(int slot, long long round)> request;
        std::function<bool(const ReceivedPacket&)> ends_round;
        bool hold = false;
    };
    static constexpr double TIMEOUT_MS = 15000.0;

    Rounds(int port, Plan plan) : _port(port), _plan(std::move(plan)) {}
    ~Rounds() { stop(); }
    void start() { _thread = std::thread([this] { _run(); }); }
    void stop() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
    }
    long long rounds() const { return _rounds; }
    long long connections() const { return _connections; }
    // "TYPE: reason" -> count, and the time of the answers that ended a round.
    std::map<std::string, long long> answers() {
        const std::lock_guard lock(_mutex);
        return _answers;
    }
    std::string answer_ms() {
        std::vector<double> ms;
        {
            const std::lock_guard lock(_mutex);
            ms = _ms;
        }
        if (ms.empty()) return "none";
        std::sort(ms.begin(), ms.end());
        char text[120];
        std::snprintf(text, sizeof text, "p50 %.0f p95 %.0f max %.0f", bench::at_fraction(ms, 0.5), bench::at_fraction(ms, 0.95),
                      ms.back());
        return text;
    }

private:
    struct Slot {
        int fd = -1;
        bool connected = false;
        bool answered = false;
        long long round = 0;
        Steady::time_point at;
        Steady::time_point retry_at;
        PacketLineReader reader;
    };
    void _count(const std::string& key, double ms) {
        const std::lock_guard lock(_mutex);
        ++_answers[key];
        if (ms >= 0 && _ms.size() < 2'000'000) _ms.push_back(ms);
    }
    void _open(int i) {
        Slot& s = _slots[static_cast<std::size_t>(i)];
        if (s.fd >= 0) ::close(s.fd);
        s.fd = -1;
        s.connected = s.answered = false;
        s.reader.clear();
        s.round = _next_round++;
        s.at = Steady::now();
        s.fd = dial_started(_port, _plan.address(i));
        ++_connections;
        if (s.fd < 0) s.retry_at = Steady::now() + 100ms;
    }
    void _run() {
        _slots.resize(static_cast<std::size_t>(_plan.count));
        for (int i = 0; i < _plan.count; ++i) _open(i);
        const auto end = Steady::now() + 10min;
        std::vector<pollfd> p;
        char buf[65536];
        while (!_stop && Steady::now() < end) {
            p.clear();
            for (int i = 0; i < _plan.count; ++i) {
                Slot& s = _slots[static_cast<std::size_t>(i)];
                if (s.fd < 0 && Steady::now() >= s.retry_at) _open(i);
                if (s.fd >= 0 && !s.answered && ms_since(s.at) >= TIMEOUT_MS) {
                    _count("no answer in 15 s", -1);
                    _open(i);
                }
                p.push_back(pollfd{s.fd, static_cast<short>(s.connected ? POLLIN : POLLOUT), 0});
            }
            if (::poll(p.data(), p.size(), 10) <= 0) continue;
            for (int i = 0; i < _plan.count; ++i) {
                Slot& s = _slots[static_cast<std::size_t>(i)];
                if (!p[static_cast<std::size_t>(i)].revents || s.fd < 0) continue;
                bool again = false;
                if (!s.connected) {
                    int error = 0;
                    socklen_t size = sizeof error;
                    ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                    const std::string request = _plan.request(i, s.round);
                    if (error != 0 || ::send(s.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
                        again = true;
                    else
                        s.connected = true;
                } else {
                    for (int r = 0; r < 4 && !again; ++r) {
                        const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
                        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                        if (n <= 0) {
                            if (!s.answered) _count("closed before an answer (refused at the door, or the server full)", -1);
                            again = true;
                            break;
                        }
                        for (const std::string& line : s.reader.feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
                            const auto packet = OnlinePacket::parse(line);
                            if (!packet || s.answered || !_plan.ends_round(*packet)) continue;
                            const std::string reason =
                                payload_text(packet->payload, packet->type == "ERROR" ? "message" : "reason");
                            _count(packet->type + (reason.empty() ? "" : ": " + reason), ms_since(s.at));
                            ++_rounds;
                            s.answered = true;
                            if (!_plan.hold) again = true;
                        }
                    }
                }
                if (again) _open(i);
            }
        }
        for (Slot& s : _slots)
            if (s.fd >= 0) ::close(s.fd);
    }
    int _port;
    Plan _plan;
    std::vector<Slot> _slots;
    long long _next_round = 0;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::atomic<long long> _rounds{0}, _connections{0};
    std::mutex _mutex;
    std::map<std::string, long long> _answers;
    std::vector<double> _ms;
};

void print_answers(const char* who, const std::map<std::string, long long>& answers) {
    // "try again in 7 s" and "in 3 s" are one answer.
    std::map<std::string, long long> folded;
    for (const auto& [text, n] : answers) {
        std::string key;
        for (const char ch : text) {
            if (ch < '0' || ch > '9') key += ch;
            else if (key.empty() || key.back() != 'N') key += 'N';
        }
        folded[key] += n;
    }
    std::vector<std::pair<long long, std::string>> sorted;
    for (const auto& [k, n] : folded) sorted.emplace_back(n, k);
    std::sort(sorted.rbegin(), sorted.rend());
    for (std::size_t i = 0; i < sorted.size() && i < 8; ++i)
        std::printf("  %s answers: %lld x %s\n", who, sorted[i].first, sorted[i].second.c_str());
}

// The window after an attack, short enough to be shown in 1 s steps (the target is below
// half a core within 5 s).
void after_by_second(Scene& scene, int seconds) { scene.after(std::min(seconds, 9)); }

// Right logins of `accounts` accounts from `addresses` addresses, `per_address` at a time
// each: every round a new connection, the next account, LOGIN, its answer, close.
int login_storm(int accounts_n, int addresses_n, const char* name) {
    const int accounts = scaled(accounts_n);
    const int addresses = std::max(1, scaled(addresses_n));
    constexpr int PER_ADDRESS = 5;
    const int during = seconds_of(30);
    Scene scene(name);
    const auto names = numbered("storm", accounts);
    if (!scene.start(names, true, true, true)) return 1;
    scene.start_fresh_logins();
    scene.quiet(3);
    std::atomic<long long> next_account{0};
    Rounds storm(scene.port(), Rounds::Plan{
        addresses * PER_ADDRESS,
        [](int slot) { return "127.0.20." + std::to_string(1 + slot / PER_ADDRESS); },
        [&](int, long long) {
            const std::string n = "storm" + std::to_string(next_account++ % accounts);
            return OnlinePacket::build_login(n, n, bench::PASSWORD);
        },
        [](const ReceivedPacket& p) { return p.type == "LOGIN_OK" || p.type == "LOGIN_FAIL"; },
        false});
    storm.start();
    sleep_until(scene.attack_begin() + std::chrono::seconds(during));
    scene.attack_window_done();
    storm.stop();
    after_by_second(scene, 9);
    std::printf("  %d accounts from %d addresses, %d at a time each: %lld rounds, %lld connections; answer_ms %s\n", accounts,
                addresses, PER_ADDRESS, storm.rounds(), storm.connections(), storm.answer_ms().c_str());
    print_answers("attacker", storm.answers());
    return 0;
}

int logins() { return login_storm(200, 40, "logins (real password hashing)"); }
int logins8() { return login_storm(40, 8, "logins8 (real password hashing)"); }

// Logged-in accounts changing their password to the same one, each as soon as the last
// change was answered.
int changes() {
    const int accounts = scaled(60);
    constexpr int PER_ADDRESS = 3;
    const int during = seconds_of(35);
    Scene scene("changes (real password hashing)");
    const auto names = numbered("changer", accounts);
    if (!scene.start(names, true, true, true)) return 1;
    auto conns = log_in_all(scene.port(), names, [](int i) { return "127.0.21." + std::to_string(1 + i / PER_ADDRESS); });
    std::printf("  setup: %d of %d changers logged in\n", count_live(conns), accounts);
    scene.start_fresh_logins();
    scene.quiet(3);
    std::atomic<bool> stop{false};
    std::mutex m;
    std::map<std::string, long long> answers;
    std::vector<double> answer_ms;
    std::thread attack([&] {
        const std::string change = OnlinePacket::build_change_password(bench::PASSWORD, bench::PASSWORD);
        std::vector<Steady::time_point> asked(conns.size());
        std::vector<bool> waiting(conns.size(), false);
        const auto end = Steady::now() + std::chrono::seconds(during + 10);
        while (!stop && Steady::now() < end) {
            std::vector<pollfd> p;
            for (std::size_t i = 0; i < conns.size(); ++i) {
                Conn* c = conns[i].get();
                if (!c || c->closed) {
                    p.push_back(pollfd{-1, 0, 0});
                    continue;
                }
                if (!waiting[i] || ms_since(asked[i]) > 15000.0) {
                    if (waiting[i]) {
                        const std::lock_guard lock(m);
                        ++answers["no answer in 15 s"];
                    }
                    c->write(change);
                    asked[i] = Steady::now();
                    waiting[i] = true;
                }
                p.push_back(pollfd{c->fd, POLLIN, 0});
            }
            if (::poll(p.data(), p.size(), 10) <= 0) continue;
            for (std::size_t i = 0; i < conns.size(); ++i) {
                if (!p[i].revents) continue;
                for (const ReceivedPacket& packet : conns[i]->read(0)) {
                    if (packet.type != "CHANGE_PASSWORD_OK" && packet.type != "ERROR") continue;
                    const std::lock_guard lock(m);
                    ++answers[packet.type + (packet.type == "ERROR" ? ": " + payload_text(packet.payload, "message") : "")];
                    answer_ms.push_back(ms_since(asked[i]));
                    waiting[i] = false;
                }
            }
        }
    });
    sleep_until(scene.attack_begin() + std::chrono::seconds(during));
    scene.attack_window_done();
    stop = true;
    attack.join();
    conns.clear();
    after_by_second(scene, 9);
    std::sort(answer_ms.begin(), answer_ms.end());
    std::printf("  %d accounts, %d per address: %zu answers, answer_ms p50 %.0f max %.0f\n", accounts, PER_ADDRESS,
                answer_ms.size(), answer_ms.empty() ? 0.0 : bench::at_fraction(answer_ms, 0.5),
                answer_ms.empty() ? 0.0 : answer_ms.back());
    print_answers("changer", answers);
    return 0;
}

// Connections that each send one LOGIN with a password digest that is no digest and then
// stay, reopened as soon as the server closes them.
int failslots() {
    const int addresses = std::max(1, scaled(34));
    const int per_address = 32;
    const int during = seconds_of(40);
    Scene scene("failslots");
    if (!scene.start({}, true, true)) return 1;
    scene.start_fresh_logins();
    scene.quiet(3);
    const std::string malformed =
        OnlinePacket::build("LOGIN", nlohmann::ordered_json{{"user_id", "nobody"}, {"password", "not-a-digest"},
                                                            {"password_hashed", true}, {"protocol_version", 1}});
    Rounds holders(scene.port(), Rounds::Plan{
        addresses * per_address,
        [&](int slot) { return "127.0.22." + std::to_string(1 + slot / per_address); },
        [&](int, long long) { return malformed; },
        [](const ReceivedPacket& p) { return p.type == "LOGIN_FAIL" || p.type == "ERROR"; },
        true});
    holders.start();
    sleep_until(scene.attack_begin() + std::chrono::seconds(during));
    scene.attack_window_done();
    holders.stop();
    after_by_second(scene, 9);
    std::printf("  %d addresses x %d connections: %lld connections opened in %d s\n", addresses, per_address,
                holders.connections(), during);
    print_answers("holder", holders.answers());
    return 0;
}

// 8 addresses x 2 loops registering as fast as they are answered; a person registers once
// every 2 s, each time from an address of its own, and is counted at its first try.
int regfair() {
    const int addresses = 8;
    const int loops = 2;
    const int during = seconds_of(40);
    Scene scene("regfair (shipped limits and hashing)");
    if (!scene.start({}, false)) return 1;
    scene.start_fresh_logins();
    scene.quiet(5);
    std::atomic<bool> stop{false};
    std::atomic<int> serial{0};
    std::mutex m;
    std::map<std::string, long long> flood_answers;
    std::vector<std::thread> flood;
    for (int w = 0; w < addresses * loops; ++w)
        flood.emplace_back([&, w] {
            const std::string from = "127.0.23." + std::to_string(1 + w % addresses);
            const auto end = Steady::now() + std::chrono::seconds(during + 20);
            for (int i = 0; i < 1'000'000 && !stop && Steady::now() < end; ++i) {
                const RegisterAnswer a = register_answer(scene.port(), "reg" + std::to_string(serial++), from);
                const std::lock_guard lock(m);
                ++flood_answers[a.type == "REGISTER_FAIL" ? a.type + ": " + a.reason : a.type];
            }
        });
    int tries = 0, first_ok = 0, within_5s = 0;
    std::vector<double> ms;
    std::map<std::string, int> refusals;
    const auto end = scene.attack_begin() + std::chrono::seconds(during);
    for (int k = 0; k < 1000 && Steady::now() + 2s <= end; ++k) {
        const auto next = Steady::now() + 2s;
        const RegisterAnswer a = register_answer(scene.port(), "person" + std::to_string(k), "127.0.24." + std::to_string(1 + k));
        ++tries;
        const bool ok = a.type == "REGISTER_OK";
        first_ok += ok;
        within_5s += ok && a.ms <= 5000.0;
        ms.push_back(a.ms);
        if (!ok) ++refusals[a.type + (a.reason.empty() ? "" : ": " + a.reason)];
        sleep_until(next);
    }
    sleep_until(end);
    scene.attack_window_done();
    stop = true;
    for (auto& t : flood) t.join();
    scene.after(5);
    std::sort(ms.begin(), ms.end());
    std::printf("  person: %d of %d registered at the first try, %d within 5 s; answer_ms p50 %.0f max %.0f\n", first_ok, tries,
                within_5s, ms.empty() ? 0.0 : bench::at_fraction(ms, 0.5), ms.empty() ? 0.0 : ms.back());
    for (const auto& [k, n] : refusals) std::printf("  person refused: %d x %s\n", n, k.c_str());
    std::map<std::string, long long> flood_total(flood_answers.begin(), flood_answers.end());
    print_answers("flood", flood_total);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    g_server_path = bench::battle_server_path(argv[0]);
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") {
            g_scale = 0.1;
            g_time = 0.3;
        } else if ((a == "--scale" || a == "--time") && i + 1 < argc) {
            const double v = std::clamp(std::atof(argv[++i]), 0.01, 4.0);
            (a == "--scale" ? g_scale : g_time) = v;
        } else {
            wanted.push_back(a);
        }
    }
    const long files = bench::raise_fd_limit();
    struct Scenario {
        const char* name;
        std::function<int()> run;
        std::chrono::seconds limit;
    };
    const std::vector<Scenario> scenarios = {
        {"fanout", fanout, 300s},         {"slots", idle_slots, 200s},       {"nonreaders", nonreaders, 300s},
        {"parse", parse, 200s},           {"register", register_flood, 240s}, {"roomlists", roomlists, 200s},
        {"texts", texts, 120s},           {"withheld", withheld, 120s},
        {"logins", logins, 240s},         {"logins8", logins8, 200s},       {"changes", changes, 240s},
        {"failslots", failslots, 200s},   {"regfair", regfair, 200s},
        {"settings", settings_flood, 200s}, {"roomchurn", room_churn, 200s},
        {"friendlists", friend_lists, 200s},
    };
    std::printf("cores %u; open-file limit of this program and its servers %ld; scale %.2f, time %.2f\n",
                std::thread::hardware_concurrency(), files, g_scale, g_time);
    std::fflush(stdout);
    int failures = 0;
    for (const Scenario& s : scenarios) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), s.name) == wanted.end()) continue;
        const auto begin = Steady::now();
        std::atomic<bool> done{false};
        // A scenario that hangs is given up on: the whole program ends.
        std::thread guard([&] {
            while (!done && Steady::now() - begin < s.limit) std::this_thread::sleep_for(100ms);
            if (!done) {
                std::fprintf(stderr, "%s ran out of time\n", s.name);
                std::fflush(stdout);
                if (const pid_t pid = g_server_pid; pid > 0) ::kill(pid, SIGKILL);
                std::_Exit(2);
            }
        });
        int rc = 1;
        try {
            rc = s.run();
        } catch (const std::exception& e) {
            std::printf("  error: %s\n", e.what());
        }
        done = true;
        guard.join();
        if (rc != 0) {
            std::printf("%s FAILED to set up\n", s.name);
            ++failures;
        }
        std::printf("  run_seconds %.1f\n", std::chrono::duration<double>(Steady::now() - begin).count());
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}
