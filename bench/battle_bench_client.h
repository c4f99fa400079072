#pragma once

// Client helpers of the benches that drive the real battle server: line-based loopback
// connections, registration and login, and a well-behaved client that PINGs every 50 ms.

#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "protocol/packet_line_reader.h"

#include "server_child.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvane::bench {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The password of every account a bench makes.
inline const std::string PASSWORD = "password";

// One line-based client connection with a non-blocking socket.
struct Conn {
    int fd = -1;
    PacketLineReader reader;
    std::string out;
    bool closed = false;
    std::size_t bytes_in = 0;

    ~Conn() {
        if (fd >= 0) ::close(fd);
    }
    // Writes what it can of the pending output.
    void flush() {
        while (!out.empty() && !closed) {
            const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                closed = true;
                return;
            }
            out.erase(0, static_cast<std::size_t>(n));
        }
    }
    void write(const std::string& bytes) {
        out += bytes;
        flush();
    }
    // Reads what is there (waiting at most wait_ms) and returns the packets.
    std::vector<ReceivedPacket> read(int wait_ms) {
        std::vector<ReceivedPacket> packets;
        pollfd p{fd, POLLIN, 0};
        if (closed || ::poll(&p, 1, wait_ms) <= 0) return packets;
        char buf[65536];
        for (int i = 0; i < 64; ++i) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                closed = true;
                break;
            }
            if (n < 0) break;
            bytes_in += static_cast<std::size_t>(n);
            for (const std::string& line : reader.feed(std::string_view(buf, static_cast<std::size_t>(n))))
                if (auto packet = OnlinePacket::parse(line)) packets.push_back(std::move(*packet));
        }
        return packets;
    }
    // Reads until a packet of the type came (returned) or the time is out.
    std::optional<ReceivedPacket> wait_for(std::string_view type, std::chrono::milliseconds limit,
                                           const std::function<bool(const ReceivedPacket&)>& also = {}) {
        const auto end = Steady::now() + limit;
        while (Steady::now() < end && !closed) {
            flush();
            for (ReceivedPacket& p : read(10))
                if (p.type == type && (!also || also(p))) return std::move(p);
        }
        return std::nullopt;
    }
};

// Registers `name` (as id and display name) from `from`, asking again while the server is busy.
inline bool register_account(int port, const std::string& name, const std::string& from) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        Conn c;
        c.fd = dial(port, from);
        if (c.fd < 0) return false;
        c.write(OnlinePacket::build_register(name, PASSWORD, name));
        const auto end = Steady::now() + 5s;
        while (Steady::now() < end && !c.closed)
            for (const ReceivedPacket& p : c.read(20)) {
                if (p.type == "REGISTER_OK") return true;
                if (p.type == "REGISTER_FAIL") {
                    if (payload_text(p.payload, "reason").find("busy") == std::string::npos) return false;
                    std::this_thread::sleep_for(100ms);
                    goto again;
                }
            }
        return false;
    again:;
    }
    return false;
}

// Registers the accounts from a few threads at once.
inline bool register_all(int port, const std::vector<std::string>& names) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = next++; i < names.size() && ok; i = next++)
                if (!register_account(port, names[i], "127.0.3." + std::to_string(t + 1))) ok = false;
        });
    for (auto& t : threads) t.join();
    return ok;
}

// A logged-in connection of the account `name` (its display name the same), or nothing.
// `receive_buffer`: as for dial().
inline std::unique_ptr<Conn> log_in(int port, const std::string& name, const std::string& from, int receive_buffer = 0) {
    auto c = std::make_unique<Conn>();
    c->fd = dial(port, from, receive_buffer);
    if (c->fd < 0) return nullptr;
    for (int attempt = 0; attempt < 20; ++attempt) {
        c->write(OnlinePacket::build("PING") + OnlinePacket::build_login(name, name, PASSWORD));
        const auto end = Steady::now() + 5s;
        while (Steady::now() < end && !c->closed)
            for (const ReceivedPacket& p : c->read(20)) {
                if (p.type == "LOGIN_OK") return c;
                if (p.type == "LOGIN_FAIL") goto again;
            }
        return nullptr;
    again:
        std::this_thread::sleep_for(100ms);
    }
    return nullptr;
}

// The well-behaved client: a PING every 50 ms, its round trips in milliseconds.
class Watcher {
public:
    bool start(int port) {
        _conn = log_in(port, "watcher", "127.0.0.1");
        if (!_conn) return false;
        _thread = std::thread([this] { _run(); });
        return true;
    }
    void measure(bool on) { _measuring = on; }
    void stop() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
    }
    ~Watcher() { stop(); }
    // p50, p95, max; unanswered PINGs of the window count with their age.
    std::string figures() {
        const std::lock_guard lock(_mutex);
        return _figures_locked();
    }
    // The figures of the PINGs answered since the last call (and of those still waiting),
    // measuring from the start; a window begins afresh.
    std::string take_window() {
        const std::lock_guard lock(_mutex);
        if (!_measuring) {
            _measuring = true;
            for (auto& entry : _outstanding) entry.second = true;
            _rtts.clear();
            return "ping_ms none";
        }
        std::string text = _figures_locked();
        _rtts.clear();
        return text;
    }

private:
    std::string _figures_locked() const {
        std::vector<double> all = _rtts;
        const auto now = std::chrono::steady_clock::now();
        for (const auto& [at, measured] : _outstanding)
            if (measured) all.push_back(std::chrono::duration<double, std::milli>(now - at).count());
        if (all.empty()) return "ping_ms none";
        std::sort(all.begin(), all.end());
        char text[200];
        std::snprintf(text, sizeof text, "ping_ms p50 %.1f p95 %.1f max %.1f (%zu pings, %zu unanswered)%s",
                      bench::at_fraction(all, 0.5), bench::at_fraction(all, 0.95), all.back(), all.size(),
                      all.size() - _rtts.size(), _conn->closed ? " CLOSED" : "");
        return text;
    }

    void _run() {
        auto next = Steady::now();
        while (!_stop && !_conn->closed) {
            if (Steady::now() >= next) {
                const std::lock_guard lock(_mutex);
                _outstanding.emplace_back(Steady::now(), _measuring.load());
                _conn->write(OnlinePacket::build("PING"));
                next += 50ms;
            }
            _conn->flush();
            for (const ReceivedPacket& p : _conn->read(5)) {
                if (p.type != "PONG") continue;
                const std::lock_guard lock(_mutex);
                if (_outstanding.empty()) continue;
                const auto [at, measured] = _outstanding.front();
                _outstanding.pop_front();
                if (measured) _rtts.push_back(std::chrono::duration<double, std::milli>(Steady::now() - at).count());
            }
        }
    }
    std::unique_ptr<Conn> _conn;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _measuring{false};
    std::mutex _mutex;
    std::deque<std::pair<Steady::time_point, bool>> _outstanding;
    std::vector<double> _rtts;
};

}  // namespace korvane::bench
