// deps: korvane_protocol
// The battle server under the load of a busy evening: 500 connected clients, 200 of them
// in 100 two-player battles that send a move every 100 ms each (2000 moves a second in
// all), the other 300 idle in the lobby. It starts the real korvane-battle-server (built
// beside this program: build/src/server/korvane-battle-server, or the path in
// KORVANE_BATTLE_SERVER) on a free loopback port, drives every client from one epoll
// loop, and prints:
//   relay latency: from a MOVE written by one player to its relay read by the opponent,
//   p50, p99 and max over the measuring window;
//   the server's CPU over the window (per cent of one core) and its resident memory per
//   connection (resident size with every client connected minus the size at start).
// The run is bounded: about 20 s, and never more than 90 s. To find what one server holds,
// the counts can be raised: clients beyond the first 500 connect from 127.0.0.2, .3, ... (500
// an address), as players from many addresses would.
//
//   build/bench/battle_server_bench [seconds of measuring, default 10] [clients, default 500]
//                                   [battles, default 100; at most clients / 2]

#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "protocol/packet_line_reader.h"

#include "server_child.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace korvane;
using Steady = std::chrono::steady_clock;

namespace {

int CLIENTS = 500;
int BATTLES = 100;
constexpr int CLIENTS_PER_ADDRESS = 500;
constexpr int MOVE_INTERVAL_MS = 100;
constexpr auto HARD_LIMIT = std::chrono::seconds(90);

double us_since(Steady::time_point origin) {
    return std::chrono::duration<double, std::micro>(Steady::now() - origin).count();
}

struct Client {
    int fd = -1;
    std::string name;
    PacketLineReader reader;
    std::string out;
    bool logged_in = false;
    std::string room;
    bool inspecting = false;
    int opponent = -1;
    std::int64_t next_seq = 1;
    Steady::time_point next_move{};
    bool started = false;
    std::unordered_map<std::int64_t, Steady::time_point> sent;  // seq -> when written
};

// From 127.0.0.1 + `address`.
int connect_to(int port, int address = 0) {
    in_addr from{htonl(INADDR_LOOPBACK + static_cast<uint32_t>(address))};
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &from, text, sizeof text);
    return bench::dial(port, text);
}

void flush(Client& c) {
    while (!c.out.empty()) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n <= 0) return;  // the kernel's buffer is full: the rest goes out later
        c.out.erase(0, static_cast<std::size_t>(n));
    }
}

void write_packet(Client& c, const std::string& bytes) {
    c.out += bytes;
    flush(c);
}

}  // namespace

int main(int argc, char** argv) {
    const int measure_s = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    if (argc > 2) CLIENTS = std::clamp(std::atoi(argv[2]), 2, 20000);
    if (argc > 3) BATTLES = std::atoi(argv[3]);
    BATTLES = std::clamp(BATTLES, 1, CLIENTS / 2);
    const std::string max_connections = std::to_string(std::max(1000, CLIENTS));
    const std::string max_rooms = std::to_string(std::max(500, BATTLES));
    const auto begin = Steady::now();

    // The server, on a free port, in a data folder of its own.
    const std::string path = bench::battle_server_path(argv[0]);
    bench::ServerChild server("server-bench");
    // Few iterations and no login allowance of the address: 500 registrations and logins
    // from one address are set-up, not what is measured.
    const bool started = server.start(path, {"--hash-iterations", "1000", "--max-connections-per-address", "1000",
                                             "--max-connections", max_connections, "--max-rooms", max_rooms,
                                             "--registrations-per-second", "1000",
                                             "--max-accounts-per-address-per-day", "1000000",
                                             "--connections-per-second-per-address", "0",
                                             "--address-logins-per-minute", "1000000"});
    const int port = server.port();
    if (!started) {
        std::fprintf(stderr, "the server did not start (%s)\n", path.c_str());
        server.stop();
        return 1;
    }
    const long rss_start = server.rss_kib();

    // Accounts: one-shot registrations, a few at a time.
    for (int i = 0; i < CLIENTS; ++i) {
        const int fd = connect_to(port, i / CLIENTS_PER_ADDRESS);
        if (fd < 0) {
            std::fprintf(stderr, "connect failed\n");
            server.stop();
            return 1;
        }
        const std::string name = "bench" + std::to_string(i);
        const std::string bytes = OnlinePacket::build_register(name, "password", name);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        [[maybe_unused]] const ssize_t w = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char buf[512];
        [[maybe_unused]] const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        ::close(fd);
    }

    std::vector<Client> clients(CLIENTS);
    const int ep = ::epoll_create1(0);
    for (int i = 0; i < CLIENTS; ++i) {
        Client& c = clients[i];
        c.name = "bench" + std::to_string(i);
        c.fd = connect_to(port, i / CLIENTS_PER_ADDRESS);
        if (c.fd < 0) {
            std::fprintf(stderr, "connect failed\n");
            server.stop();
            return 1;
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = static_cast<uint32_t>(i);
        ::epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
        write_packet(c, OnlinePacket::build("PING") + OnlinePacket::build_login(c.name, c.name, "password"));
    }
    for (int b = 0; b < BATTLES; ++b) {
        clients[2 * b].opponent = 2 * b + 1;
        clients[2 * b + 1].opponent = 2 * b;
    }

    std::vector<double> latencies;
    latencies.reserve(static_cast<std::size_t>(BATTLES) * 2 * 10 * measure_s + 1000);
    bool measuring = false;
    Steady::time_point measure_end{};
    long long cpu_start = 0;
    long rss_loaded = 0;
    int lost = 0;
    std::mt19937 rng(7);

    std::vector<epoll_event> events(256);
    while (Steady::now() - begin < HARD_LIMIT) {
        const auto now = Steady::now();
        // Moves due now.
        int inspecting = 0;
        for (int i = 0; i < 2 * BATTLES; ++i) {
            Client& c = clients[i];
            if (!c.inspecting) continue;
            ++inspecting;
            if (now < c.next_move) continue;
            const std::int64_t seq = c.next_seq++;
            c.sent[seq] = Steady::now();
            write_packet(c, OnlinePacket::build_move(seq % 2 ? "R" : "R'", seq, c.room, c.started ? 0 : seq));
            c.started = true;
            c.next_move += std::chrono::milliseconds(MOVE_INTERVAL_MS);
        }
        if (!measuring && inspecting == 2 * BATTLES) {
            // Every battle runs: a second to settle, then the window.
            static Steady::time_point settle = now + std::chrono::seconds(1);
            if (now >= settle) {
                measuring = true;
                latencies.clear();
                lost = 0;
                measure_end = now + std::chrono::seconds(measure_s);
                cpu_start = server.cpu_ticks();
                rss_loaded = server.rss_kib();
            }
        }
        if (measuring && now >= measure_end) break;

        const int n = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()), 1);
        for (int e = 0; e < n; ++e) {
            Client& c = clients[events[e].data.u32];
            char buf[65536];
            for (;;) {
                const ssize_t got = ::recv(c.fd, buf, sizeof buf, 0);
                if (got <= 0) break;
                for (const std::string& line : c.reader.feed(std::string_view(buf, static_cast<std::size_t>(got)))) {
                    const auto p = OnlinePacket::parse(line);
                    if (!p) continue;
                    const int self = static_cast<int>(&c - clients.data());
                    if (p->type == "LOGIN_FAIL") {
                        // "busy": the server's hashing queue was full; ask again, as a user would.
                        write_packet(c, OnlinePacket::build_login(c.name, c.name, "password"));
                    } else if (p->type == "LOGIN_OK") {
                        c.logged_in = true;
                        // The first player of each pair opens the room once logged in.
                        if (self < 2 * BATTLES && self % 2 == 0)
                            write_packet(c, OnlinePacket::build_room_create("Bench " + c.name, std::nullopt, 2));
                    } else if (p->type == "ROOM_UPDATE" && p->room_id) {
                        const bool fresh = c.room.empty();
                        c.room = *p->room_id;
                        if (fresh && self < 2 * BATTLES && self % 2 == 0) {
                            Client& o = clients[c.opponent];
                            write_packet(o, OnlinePacket::build_room_join(c.room));
                        }
                        const RoomInfo info = RoomInfo::from_payload(p->payload);
                        if (fresh && info.seated_list.size() == 2) {
                            for (Client* k : {&c, &clients[c.opponent]}) write_packet(*k, OnlinePacket::build_ready(c.room));
                        }
                    } else if (p->type == "BATTLE_INSPECTION") {
                        c.inspecting = true;
                        c.next_move = Steady::now() + std::chrono::milliseconds(rng() % MOVE_INTERVAL_MS);
                    } else if (p->type == "MOVE" && c.opponent >= 0) {
                        Client& o = clients[c.opponent];
                        const std::int64_t seq = payload_int(p->payload, "timestamp");
                        const auto it = o.sent.find(seq);
                        if (it != o.sent.end()) {
                            if (measuring) latencies.push_back(std::chrono::duration<double, std::micro>(Steady::now() - it->second).count());
                            o.sent.erase(it);
                        }
                    } else if (p->type == "BATTLE_RESULT" || p->type == "ROOM_KICK") {
                        c.inspecting = false;
                    }
                }
            }
            flush(c);
        }
    }

    const long long cpu_end = server.cpu_ticks();
    int connected = 0;
    for (const Client& c : clients) connected += c.logged_in;
    for (const Client& c : clients)
        for (const auto& [seq, at] : c.sent)
            if (measuring && at < measure_end - std::chrono::seconds(1)) ++lost;
    for (Client& c : clients) ::close(c.fd);
    server.stop();

    if (!measuring || latencies.empty()) {
        std::fprintf(stderr, "the battles did not all start (%d clients logged in)\n", connected);
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto pct = [&](double q) { return bench::at_fraction(latencies, q) / 1000.0; };
    const double cpu_s = bench::cpu_seconds(cpu_end - cpu_start);
    std::printf("clients_logged_in %d\n", connected);
    std::printf("battles %d (moves every %d ms per player)\n", BATTLES, MOVE_INTERVAL_MS);
    std::printf("relayed_moves %zu in %d s (%.0f per second)\n", latencies.size(), measure_s,
                static_cast<double>(latencies.size()) / measure_s);
    std::printf("relay_latency_ms p50 %.3f p99 %.3f max %.3f\n", pct(0.50), pct(0.99), latencies.back() / 1000.0);
    std::printf("moves_not_relayed %d\n", lost);
    std::printf("server_cpu_percent_of_one_core %.1f\n", 100.0 * cpu_s / measure_s);
    std::printf("server_rss_kib start %ld loaded %ld per_connection %.1f\n", rss_start, rss_loaded,
                static_cast<double>(rss_loaded - rss_start) / CLIENTS);
    std::printf("run_seconds %.1f\n", us_since(begin) / 1e6);
    return 0;
}
