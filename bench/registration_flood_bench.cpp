// deps: korvane_protocol
// Registration against the real korvane-battle-server with its shipped limits, on a free
// loopback port (the server built beside this program, or KORVANE_BATTLE_SERVER):
//   flood  16 connections of 127.0.0.2 register fresh accounts as fast as they are answered;
//          a user at 127.0.0.3 registers one fresh account a second, trying again every
//          200 ms while refused; prints the user's time to REGISTER_OK (p50, max) and how
//          many of the flood's tries were admitted and refused
//   club   30 players behind one address (127.0.0.4) press "register" within one second and
//          try again every second while refused; prints when the last one had an account,
//          then how many more accounts that address gets before the daily cap refuses
// Only loopback traffic; every loop is bounded in count and time (the whole run: under three
// minutes). A user or player who waited 5 s (flood) or 40 s (club) gives up.
//   build/bench/registration_flood_bench [seconds of flood, default 10]
#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "protocol/packet_line_reader.h"

#include "server_child.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

namespace {

std::atomic<pid_t> g_server_pid{-1};

enum class Reply { OK, BUSY, CAPPED, OTHER };

// One registration over a connection of its own, as the lobby's register button does.
Reply register_once(int port, const std::string& from, const std::string& name, std::string* reason = nullptr) {
    const int fd = bench::dial(port, from);
    if (fd < 0) return Reply::OTHER;
    const std::string line = OnlinePacket::build_register(name, "pw-" + name, name);
    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    PacketLineReader reader;
    const auto end = Steady::now() + 10s;
    Reply reply = Reply::OTHER;
    bool done = false;
    char buf[4096];
    while (!done && Steady::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        for (const std::string& l : reader.feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
            const auto packet = OnlinePacket::parse(l);
            if (!packet) continue;
            if (packet->type == "REGISTER_OK") reply = Reply::OK;
            if (packet->type == "REGISTER_FAIL") {
                const std::string why = payload_text(packet->payload, "reason");
                if (reason) *reason = why;
                reply = why.find("today") != std::string::npos ? Reply::CAPPED
                        : why.find("moment") != std::string::npos ? Reply::BUSY
                                                                  : Reply::OTHER;
            }
            done = true;
        }
    }
    ::close(fd);
    return reply;
}

double ms_since(Steady::time_point t) {
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

int flood(int port, int seconds) {
    std::atomic<bool> stop{false};
    std::atomic<int> admitted{0}, refused{0}, serial{0};
    std::vector<std::thread> flooders;
    for (int t = 0; t < 16; ++t)
        flooders.emplace_back([&] {
            for (int i = 0; i < 100000 && !stop; ++i) {
                const Reply r = register_once(port, "127.0.0.2", "flood" + std::to_string(serial++));
                (r == Reply::OK ? admitted : refused)++;
            }
        });
    std::this_thread::sleep_for(1s);  // the flood is under way
    std::vector<double> waits;
    int user_failed = 0;
    for (int k = 0; k < seconds; ++k) {
        const auto asked = Steady::now();
        bool ok = false;
        // Given up after 5 s: a person would not wait longer.
        for (int attempt = 0; attempt < 50 && !ok && ms_since(asked) < 5000; ++attempt) {
            const Reply r = register_once(port, "127.0.0.3", "user" + std::to_string(k));
            ok = r == Reply::OK;
            if (!ok && r != Reply::BUSY) break;
            if (!ok) std::this_thread::sleep_for(200ms);
        }
        if (ok) waits.push_back(ms_since(asked)); else ++user_failed;
        if (ok) std::this_thread::sleep_until(asked + 1s);
    }
    stop = true;
    for (auto& t : flooders) t.join();
    std::sort(waits.begin(), waits.end());
    std::printf("flood: user registrations within 5 s: %zu of %d\n", waits.size(), seconds);
    if (!waits.empty())
        std::printf("flood: user time to REGISTER_OK p50 %.1f ms, max %.1f ms\n", bench::at_fraction(waits, 0.5),
                    waits.back());
    std::printf("flood: the flooding address's tries admitted %d, refused %d\n", admitted.load(), refused.load());
    return user_failed == 0 ? 0 : 1;
}

int club(int port) {
    std::mutex m;
    std::vector<double> done_ms;
    const auto start = Steady::now();
    std::vector<std::thread> players;
    for (int i = 0; i < 30; ++i)
        players.emplace_back([&, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(i * 33));  // within one second
            for (int attempt = 0; attempt < 60 && ms_since(start) < 40000; ++attempt) {
                const Reply r = register_once(port, "127.0.0.4", "club" + std::to_string(i));
                if (r == Reply::OK) {
                    const std::lock_guard<std::mutex> lock(m);
                    done_ms.push_back(ms_since(start));
                    return;
                }
                if (r != Reply::BUSY) return;
                std::this_thread::sleep_for(1s);
            }
        });
    for (auto& t : players) t.join();
    std::sort(done_ms.begin(), done_ms.end());
    std::printf("club: 30 players behind one address: %zu accounts, the last after %.1f s\n", done_ms.size(),
                done_ms.empty() ? 0.0 : done_ms.back() / 1000.0);
    // Then as many more as the address may make today.
    int more = 0;
    std::string reason;
    const auto more_start = Steady::now();
    for (int i = 0; i < 200 && ms_since(more_start) < 30000; ++i) {
        const Reply r = register_once(port, "127.0.0.4", "extra" + std::to_string(i), &reason);
        if (r == Reply::OK) ++more;
        if (r == Reply::CAPPED || r == Reply::OTHER) break;
        if (r == Reply::BUSY) std::this_thread::sleep_for(1s);
    }
    std::printf("club: then %d more from that address within 30 s; its last refusal: %s\n", more, reason.c_str());
    return done_ms.size() == 30 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 30) : 10;
    const std::string path = bench::battle_server_path(argv[0]);
    // The whole run is given up on after two minutes.
    std::thread([] {
        std::this_thread::sleep_for(180s);
        std::fprintf(stderr, "registration_flood_bench: out of time\n");
        if (const pid_t pid = g_server_pid; pid > 0) ::kill(pid, SIGTERM);
        std::_Exit(2);
    }).detach();
    int rc = 0;
    {
        bench::ServerChild server("registration-bench");
        if (!server.start(path, {}, &g_server_pid)) {
            std::fprintf(stderr, "the server did not start (%s)\n", path.c_str());
            return 1;
        }
        rc |= flood(server.port(), seconds);
    }
    {
        bench::ServerChild server("registration-bench");
        if (!server.start(path, {}, &g_server_pid)) return 1;
        rc |= club(server.port());
    }
    return rc;
}
