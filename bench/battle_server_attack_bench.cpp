// deps: korvane_protocol
// The battle server under attack, with a well-behaved client beside the attackers. Each
// scenario starts the real korvane-battle-server afresh (built beside this program:
// build/src/server/korvane-battle-server, or the path in KORVANE_BATTLE_SERVER) on a free
// loopback port; the well-behaved client logs in from 127.0.0.1 and sends a PING every
// 50 ms, and its round trips over the measuring window are printed (p50, p95, max; a PING
// still unanswered at the end counts with its age). Scenarios:
//   big_lines            one connection that never logs in streams lines just under 4 MiB:
//                        a PING whose payload holds two million zeros, or 350,000 keys
//   big_lines_logged_in  the same from a logged-in connection
//   friend_lists         32 logged-in connections of one address, each with 200 friends,
//                        ask for their friend list 40 times a second and read the answers
//   queue                500 players wait for a random match with 20 custom stages each
//   partial_lines        96 connections from 127.0.0.2, .3 and .4 each send an unfinished
//                        line of 4 MiB and hold it; resident memory while they hold and
//                        after they closed
//   partial_lines_logged_in  the same from logged-in connections
// Only loopback traffic. Every loop is bounded in count and time: a scenario never runs
// longer than about a minute.
//
//   build/bench/battle_server_attack_bench [seconds of measuring, default 10] [scenario...]

#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "protocol/packet_line_reader.h"

#include "battle_bench_client.h"
#include "server_child.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using bench::Conn;
using bench::dial;
using bench::log_in;
using bench::register_all;
using bench::Watcher;
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr auto SCENARIO_LIMIT = 70s;

std::string g_server_path;
// The running server, for the time guard to stop before it gives up.
std::atomic<pid_t> g_server_pid{-1};

// The server process of one scenario, known to the time guard while it runs.
class Server : public bench::ServerChild {
public:
    Server() : ServerChild("attack-bench") {}
    bool start() {
        // Few iterations, a fast registration rate, no daily cap per address and no login
        // allowances: the accounts and their logins are set-up, not what is measured. Every
        // other limit is the server's own.
        return ServerChild::start(g_server_path,
                                  {"--hash-iterations", "1000", "--registrations-per-second", "1000",
                                   "--max-accounts-per-address-per-day", "1000000",
                                   "--connections-per-second-per-address", "0",
                                   "--address-logins-per-minute", "1000000", "--account-logins-per-minute", "1000000"},
                                  &g_server_pid);
    }
};

// The measuring window: the watcher's pings and the server's CPU over `seconds`.
void measure_window(Server& server, Watcher& watcher, int seconds, long* peak_rss_kib = nullptr) {
    watcher.measure(true);
    const long long cpu_start = server.cpu_ticks();
    const auto begin = Steady::now();
    while (Steady::now() - begin < std::chrono::seconds(seconds)) {
        std::this_thread::sleep_for(100ms);
        if (peak_rss_kib) *peak_rss_kib = std::max(*peak_rss_kib, server.rss_kib());
    }
    watcher.measure(false);
    const double cpu = bench::cpu_seconds(server.cpu_ticks() - cpu_start);
    std::printf("  %s\n", watcher.figures().c_str());
    std::printf("  server_cpu_percent_of_one_core %.1f\n", 100.0 * cpu / seconds);
}

std::string zeros_line() {
    std::string line = "{\"type\": \"PING\", \"room_id\": null, \"payload\": {\"a\": [0";
    line.reserve(4'100'000);
    for (int i = 1; i < 2'000'000; ++i) line += ",0";
    return line + "]}}\n";
}

std::string keys_line() {
    std::string line = "{\"type\": \"PING\", \"room_id\": null, \"payload\": {";
    line.reserve(4'100'000);
    for (int i = 0; i < 350'000; ++i) {
        if (i) line += ",";
        line += "\"" + std::to_string(i) + "\":0";
    }
    return line + "}}\n";
}

int big_lines(int seconds, bool logged_in) {
    Server server;
    if (!server.start()) return 1;
    if (!register_all(server.port(), logged_in ? std::vector<std::string>{"watcher", "attacker"} : std::vector<std::string>{"watcher"}))
        return 1;
    Watcher watcher;
    if (!watcher.start(server.port())) return 1;
    const std::string lines[2] = {zeros_line(), keys_line()};
    std::atomic<bool> stop{false};
    std::atomic<long long> sent_lines{0};
    std::atomic<long long> sent_bytes{0};
    std::atomic<int> reconnects{0};
    std::thread attacker([&] {
        const auto end = Steady::now() + std::chrono::seconds(seconds + 5);
        std::unique_ptr<Conn> c;
        for (int k = 0; !stop && Steady::now() < end; ++k) {
            if (!c || c->closed) {
                if (c) ++reconnects;
                if (logged_in) {
                    c = log_in(server.port(), "attacker", "127.0.0.5");
                } else {
                    c = std::make_unique<Conn>();
                    c->fd = dial(server.port(), "127.0.0.5");
                }
                if (!c || c->fd < 0) return;
            }
            c->out = lines[k % 2];
            while (!c->out.empty() && !c->closed && !stop && Steady::now() < end) {
                const std::size_t before = c->out.size();
                c->flush();
                sent_bytes += static_cast<long long>(before - c->out.size());
                c->read(2);  // takes what the server answers (errors, pongs)
            }
            if (c->out.empty()) ++sent_lines;
        }
    });
    std::this_thread::sleep_for(1s);
    std::printf("%s (%d s)\n", logged_in ? "big_lines_logged_in" : "big_lines", seconds);
    const long long bytes_before = sent_bytes;
    measure_window(server, watcher, seconds);
    std::printf("  attacker_mib_per_second_taken %.2f  lines_sent %lld  reconnects %d\n",
                static_cast<double>(sent_bytes - bytes_before) / 1048576.0 / seconds, sent_lines.load(), reconnects.load());
    stop = true;
    attacker.join();
    return 0;
}

int friend_lists(int seconds) {
    constexpr int TARGETS = 200;
    constexpr int ATTACKERS = 32;
    Server server;
    if (!server.start()) return 1;
    std::vector<std::string> names = {"watcher"};
    for (int i = 0; i < TARGETS; ++i) names.push_back("target" + std::to_string(i));
    for (int i = 0; i < ATTACKERS; ++i) names.push_back("attacker" + std::to_string(i));
    if (!register_all(server.port(), names)) return 1;
    // Set-up, each attacker from an address of its own: 200 friends each.
    std::atomic<int> full_lists{0};
    {
        std::vector<std::thread> setup;
        for (int a = 0; a < ATTACKERS; ++a)
            setup.emplace_back([&, a] {
                auto c = log_in(server.port(), "attacker" + std::to_string(a), "127.0.1." + std::to_string(a + 1));
                if (!c) return;
                for (int half = 0; half < 2; ++half) {
                    for (int t = half * TARGETS / 2; t < (half + 1) * TARGETS / 2; ++t)
                        c->write(OnlinePacket::build_friend_add("target" + std::to_string(t)));
                    const std::size_t want = static_cast<std::size_t>((half + 1) * TARGETS / 2);
                    c->wait_for("FRIEND_LIST", 20s, [&](const ReceivedPacket& p) {
                        const auto it = p.payload.find("friends");
                        return it != p.payload.end() && it->is_array() && it->size() >= want;
                    });
                    std::this_thread::sleep_for(3s);  // the packet budget refills
                }
                ++full_lists;
            });
        for (auto& t : setup) t.join();
    }
    Watcher watcher;
    if (!watcher.start(server.port())) return 1;
    std::vector<std::unique_ptr<Conn>> attackers;
    for (int a = 0; a < ATTACKERS; ++a)
        if (auto c = log_in(server.port(), "attacker" + std::to_string(a), "127.0.0.9")) attackers.push_back(std::move(c));
    std::atomic<bool> stop{false};
    std::atomic<long long> answers{0};
    std::thread attack([&] {
        const auto end = Steady::now() + std::chrono::seconds(seconds + 5);
        auto next = Steady::now();
        while (!stop && Steady::now() < end) {
            if (Steady::now() >= next) {
                for (auto& c : attackers) c->write(OnlinePacket::build("FRIEND_LIST"));
                next += 25ms;
            }
            for (auto& c : attackers) {
                c->flush();
                for (const ReceivedPacket& p : c->read(0)) answers += p.type == "FRIEND_LIST";
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    std::this_thread::sleep_for(1s);
    std::printf("friend_lists (%d s; %d attackers with %d friends each, %zu logged in from 127.0.0.9)\n", seconds,
                full_lists.load(), TARGETS, attackers.size());
    const long long answers_before = answers;
    measure_window(server, watcher, seconds);
    stop = true;
    attack.join();
    int closed = 0;
    for (auto& c : attackers) closed += c->closed;
    std::printf("  friend_lists_answered_per_second %.1f  attackers_closed %d\n",
                static_cast<double>(answers - answers_before) / seconds, closed);
    return 0;
}

int queue(int seconds) {
    constexpr int PLAYERS = 500;
    constexpr int STAGES = 20;
    Server server;
    if (!server.start()) return 1;
    std::vector<std::string> names = {"watcher"};
    for (int i = 0; i < PLAYERS; ++i) names.push_back("player" + std::to_string(i));
    if (!register_all(server.port(), names)) return 1;
    std::vector<std::unique_ptr<Conn>> players;
    {
        std::mutex m;
        std::atomic<int> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (int i = next++; i < PLAYERS; i = next++) {
                    auto c = log_in(server.port(), "player" + std::to_string(i), "127.0.2." + std::to_string(1 + i / 25));
                    if (!c) continue;
                    MatchmakingJoin join;
                    join.cube_size = 3;
                    // Averages 40 ms apart and ranges that never reach a neighbour: nobody is
                    // matched, everybody keeps waiting, and the ranges step every 2 s.
                    join.avg_time_ms = 10000.0 + 40.0 * i;
                    std::vector<MatchmakingStage> stages;
                    for (int s = 0; s < STAGES; ++s) {
                        MatchmakingStage stage;
                        stage.until_sec = s + 1 < STAGES ? 2 * (s + 1) : -1;
                        stage.tolerance_pct = 0;
                        if (s % 2) {
                            stage.manual_min = join.avg_time_ms / 1000.0 - 0.01;
                            stage.manual_max = join.avg_time_ms / 1000.0 + 0.01;
                        }
                        stages.push_back(stage);
                    }
                    join.stages = stages;
                    c->write(OnlinePacket::build("MATCHMAKING_JOIN", join.to_payload()));
                    const std::lock_guard lock(m);
                    players.push_back(std::move(c));
                }
            });
        for (auto& t : threads) t.join();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::thread reader([&] {
        const auto end = Steady::now() + std::chrono::seconds(seconds + 30);
        while (!stop && Steady::now() < end)
            for (auto& c : players)
                for (const ReceivedPacket& p : c->read(0)) found += p.type == "MATCHMAKING_FOUND";
    });
    Watcher watcher;
    if (!watcher.start(server.port())) return 1;
    std::this_thread::sleep_for(2s);
    std::printf("queue (%d s; %zu players waiting with %d custom stages each)\n", seconds, players.size(), STAGES);
    measure_window(server, watcher, seconds);
    stop = true;
    reader.join();
    std::printf("  matches_found %d\n", found.load());
    return 0;
}

int partial_lines(int seconds, bool logged_in) {
    constexpr int CONNECTIONS = 96;
    constexpr std::size_t LINE = 4u * 1024u * 1024u - 64u;
    Server server;
    if (!server.start()) return 1;
    std::vector<std::string> names = {"watcher"};
    if (logged_in)
        for (int i = 0; i < CONNECTIONS; ++i) names.push_back("holder" + std::to_string(i));
    if (!register_all(server.port(), names)) return 1;
    Watcher watcher;
    if (!watcher.start(server.port())) return 1;
    std::this_thread::sleep_for(500ms);
    const long rss_start = server.rss_kib();
    std::vector<std::unique_ptr<Conn>> holders;
    for (int i = 0; i < CONNECTIONS; ++i) {
        const std::string from = "127.0.0." + std::to_string(2 + i % 3);
        std::unique_ptr<Conn> c;
        if (logged_in) {
            c = log_in(server.port(), "holder" + std::to_string(i), from);
        } else {
            c = std::make_unique<Conn>();
            c->fd = dial(server.port(), from);
        }
        if (!c || c->fd < 0) continue;
        c->out = "{\"type\": \"CHAT\", \"room_id\": null, \"payload\": {\"message\": \"" + std::string(LINE - 60, 'x');
        holders.push_back(std::move(c));
    }
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const auto end = Steady::now() + std::chrono::seconds(seconds + 5);
        while (!stop && Steady::now() < end) {
            for (auto& c : holders) {
                c->flush();
                c->read(0);
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    std::printf("%s (%d s; %zu connections from 3 addresses, each an unfinished line of 4 MiB)\n",
                logged_in ? "partial_lines_logged_in" : "partial_lines", seconds, holders.size());
    long peak = rss_start;
    measure_window(server, watcher, seconds, &peak);
    stop = true;
    writer.join();
    std::size_t unsent = 0;
    int closed_by_server = 0;
    for (auto& c : holders) {
        unsent += c->out.size();
        closed_by_server += c->closed;
    }
    const long rss_held = server.rss_kib();
    holders.clear();
    std::this_thread::sleep_for(3s);
    const long rss_after = server.rss_kib();
    std::printf("  bytes_the_server_did_not_take_mib %.1f  closed_by_server %d\n", static_cast<double>(unsent) / 1048576.0,
                closed_by_server);
    std::printf("  server_rss_mib start %.1f peak %.1f held %.1f after_close %.1f\n", rss_start / 1024.0, peak / 1024.0,
                rss_held / 1024.0, rss_after / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    g_server_path = bench::battle_server_path(argv[0]);
    int seconds = 10;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        if (std::isdigit(static_cast<unsigned char>(argv[i][0]))) seconds = std::clamp(std::atoi(argv[i]), 2, 30);
        else wanted.emplace_back(argv[i]);
    }
    const std::vector<std::pair<std::string, std::function<int()>>> scenarios = {
        {"big_lines", [&] { return big_lines(seconds, false); }},
        {"big_lines_logged_in", [&] { return big_lines(seconds, true); }},
        {"friend_lists", [&] { return friend_lists(seconds); }},
        {"queue", [&] { return queue(seconds); }},
        {"partial_lines", [&] { return partial_lines(seconds, false); }},
        {"partial_lines_logged_in", [&] { return partial_lines(seconds, true); }},
    };
    std::printf("cores %u\n", std::thread::hardware_concurrency());
    int failures = 0;
    for (const auto& [name, run] : scenarios) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
        const auto begin = Steady::now();
        // A scenario that hangs is given up on: the whole program ends.
        std::atomic<bool> done{false};
        std::thread guard([&] {
            while (!done && Steady::now() - begin < SCENARIO_LIMIT) std::this_thread::sleep_for(100ms);
            if (!done) {
                std::fprintf(stderr, "%s ran out of time\n", name.c_str());
                if (const pid_t pid = g_server_pid; pid > 0) ::kill(pid, SIGKILL);
                std::_Exit(2);
            }
        });
        const int rc = run();
        done = true;
        guard.join();
        if (rc != 0) {
            std::printf("%s FAILED to set up\n", name.c_str());
            ++failures;
        }
        std::printf("  run_seconds %.1f\n", std::chrono::duration<double>(Steady::now() - begin).count());
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}
