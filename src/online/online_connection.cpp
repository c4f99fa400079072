#include "online/online_connection.h"

#include "protocol/online_codes.h"
#include "protocol/packet_line_reader.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>

namespace korvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

enum class Phase { CONNECTING, CONNECTED, FAILED, STOPPED };
enum Worker { CONNECT = 0, RECEIVE = 1, PING = 2 };

int connection_remaining_ms(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

std::string connection_os_message(int error) { return std::system_category().message(error); }

// A lock whose waiting can end at a deadline. std::timed_mutex would do, but its timed wait
// (pthread_mutex_clocklock) is invisible to ThreadSanitizer, which then reports every unlock.
class DeadlineLock {
public:
    bool lock_until(SteadyClock::time_point deadline) {
        std::unique_lock lock(_mutex);
        if (!_free.wait_until(lock, deadline, [&] { return !_held; })) return false;
        _held = true;
        return true;
    }
    void lock() {
        std::unique_lock lock(_mutex);
        _free.wait(lock, [&] { return !_held; });
        _held = true;
    }
    void unlock() {
        {
            std::lock_guard lock(_mutex);
            _held = false;
        }
        _free.notify_one();
    }

private:
    std::mutex _mutex;
    std::condition_variable _free;
    bool _held = false;
};

// Holds a DeadlineLock for one scope.
class DeadlineGuard {
public:
    DeadlineGuard(DeadlineLock& lock, SteadyClock::time_point deadline)
        : _lock(lock), _owned(lock.lock_until(deadline)) {}
    explicit DeadlineGuard(DeadlineLock& lock) : _lock(lock), _owned(true) { lock.lock(); }
    ~DeadlineGuard() { unlock(); }
    DeadlineGuard(const DeadlineGuard&) = delete;
    DeadlineGuard& operator=(const DeadlineGuard&) = delete;
    bool owns_lock() const { return _owned; }
    void unlock() {
        if (_owned) _lock.unlock();
        _owned = false;
    }

private:
    DeadlineLock& _lock;
    bool _owned;
};

}  // namespace

struct OnlineConnection::State {
    State(std::shared_ptr<Events> e, OnlineTimings t) : events(std::move(e)), timings(t) {
        if (::pipe2(cancel_pipe, O_CLOEXEC | O_NONBLOCK) != 0) cancel_pipe[0] = cancel_pipe[1] = -1;
    }
    ~State() {
        if (fd >= 0) ::close(fd);
        for (const int p : cancel_pipe)
            if (p >= 0) ::close(p);
    }

    const std::shared_ptr<Events> events;
    const OnlineTimings timings;

    // Phase of the connect; the receive and ping threads wait on it.
    std::mutex phase_mutex;
    std::condition_variable phase_changed;
    Phase phase = Phase::CONNECTING;
    bool stop_requested = false;

    // Written once by the connect thread before `connected` turns on; closed in ~State.
    int fd = -1;
    int cancel_pipe[2] = {-1, -1};

    std::atomic<bool> connected{false};
    std::atomic<bool> running{false};
    DeadlineLock send_mutex;  // one writer at a time; waiting for it counts against a send's time-out
    // PINGs written whole so far, counted while the send lock is held: the server answers
    // each with a PONG in the order of everything written, so the n-th PONG says that it
    // has handled what went out before the n-th PING.
    std::uint64_t pings_written = 0;
    std::mutex disconnect_mutex;  // the end of the connection happens once

    // Receive thread only.
    PacketLineReader reader;

    // Which threads have finished, for bounded joins.
    std::mutex done_mutex;
    std::condition_variable done_changed;
    std::array<bool, 3> done = {false, false, false};

    void finished(Worker w) {
        {
            std::lock_guard lock(done_mutex);
            done[w] = true;
        }
        done_changed.notify_all();
    }

    void wake_waiters() {
        { std::lock_guard lock(phase_mutex); }
        phase_changed.notify_all();
    }

    // Turns the connection off and shuts the socket down in both directions, which wakes a
    // read or write blocked on it. True for the one caller that ended it.
    bool end() {
        {
            std::lock_guard lock(disconnect_mutex);
            if (!connected.load()) return false;
            connected = false;
            running = false;
            ::shutdown(fd, SHUT_RDWR);
        }
        wake_waiters();
        return true;
    }

    // The failure path: end, then report.
    void fail() {
        if (end()) events->on_ended();
    }

    // Writes all bytes, waiting for room at most until the deadline.
    bool write_all(std::string_view bytes, SteadyClock::time_point deadline) {
        std::size_t done_bytes = 0;
        while (done_bytes < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + done_bytes, bytes.size() - done_bytes,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done_bytes += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const int wait = connection_remaining_ms(deadline);
                if (wait == 0) return false;
                pollfd p{fd, POLLOUT, 0};
                const int r = ::poll(&p, 1, wait);
                if (r < 0 && errno != EINTR) return false;
                if (r == 0) return false;
                continue;  // writable, or an error that the next send reports
            }
            return false;
        }
        return true;
    }

    // The number of the PING when `ping` is set and it was written.
    std::optional<std::uint64_t> send(std::string_view bytes, int timeout_ms, bool fail_on_error, bool ping) {
        bool ok = false;
        std::uint64_t number = 0;
        {
            const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
            // A writer blocked on a full window holds the lock; a LOGOUT behind it gives up
            // at its own deadline instead of waiting out the other's.
            DeadlineGuard lock(send_mutex, deadline);
            if (!connected.load()) return std::nullopt;
            ok = lock.owns_lock() && write_all(bytes, deadline);
            if (ok && ping) number = ++pings_written;
        }
        // The send lock is released before the failure path takes the disconnect lock.
        if (!ok && fail_on_error) fail();
        if (!ok) return std::nullopt;
        return number;
    }
    bool send(std::string_view bytes, int timeout_ms, bool fail_on_error) {
        return send(bytes, timeout_ms, fail_on_error, false).has_value();
    }
};

OnlineConnection::OnlineConnection(std::shared_ptr<Events> events, OnlineTimings timings)
    : _state(std::make_shared<State>(std::move(events), timings)) {}

OnlineConnection::~OnlineConnection() {
    stop();
    join(_state->timings.join_wait_ms);
    // Whatever still runs holds only the shared state; it is let go rather than waited for.
    for (std::thread* t : {&_connect_thread, &_receive_thread, &_ping_thread})
        if (t->joinable()) t->detach();
}

void OnlineConnection::start(const std::string& host, int port, std::string login_bytes) {
    auto state = _state;
    _receive_thread = std::thread([state] { _receive_main(state); });
    _ping_thread = std::thread([state] { _ping_main(state); });
    _connect_thread = std::thread(
        [state, host, port, login = std::move(login_bytes)]() mutable { _connect_main(state, host, port, std::move(login)); });
}

bool OnlineConnection::connected() const { return _state->connected.load(); }

bool OnlineConnection::send(std::string_view bytes, int timeout_ms, bool fail_on_error) {
    return _state->send(bytes, timeout_ms, fail_on_error);
}

std::optional<std::uint64_t> OnlineConnection::send_ping(int timeout_ms) {
    return _state->send(OnlinePacket::build(OnlineMsgType::PING), timeout_ms, true, true);
}

bool OnlineConnection::close() { return _state->end(); }

void OnlineConnection::stop() {
    {
        std::lock_guard lock(_state->phase_mutex);
        _state->stop_requested = true;
    }
    _state->phase_changed.notify_all();
    if (_state->cancel_pipe[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] const auto n = ::write(_state->cancel_pipe[1], &b, 1);
    }
    _state->end();
}

bool OnlineConnection::join(int timeout_ms) {
    std::array<bool, 3> done{};
    {
        std::unique_lock lock(_state->done_mutex);
        _state->done_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
            return _state->done[CONNECT] && _state->done[RECEIVE] && _state->done[PING];
        });
        done = _state->done;
    }
    std::thread* threads[] = {&_connect_thread, &_receive_thread, &_ping_thread};
    bool all = true;
    for (int w = 0; w < 3; ++w) {
        if (!threads[w]->joinable()) continue;
        if (done[w]) {
            threads[w]->join();
        } else {
            all = false;
        }
    }
    return all;
}

// ---- threads

void OnlineConnection::_connect_main(const std::shared_ptr<State>& state, std::string host, int port,
                                     std::string login_bytes) {
    const auto stopped = [&] {
        std::lock_guard lock(state->phase_mutex);
        return state->stop_requested;
    };
    const auto set_phase = [&](Phase phase) {
        {
            std::lock_guard lock(state->phase_mutex);
            state->phase = phase;
        }
        state->phase_changed.notify_all();
    };
    const auto fail_connect = [&](const std::string& why) {
        set_phase(Phase::FAILED);
        if (!stopped()) state->events->on_connect_failed(why);
    };

    try {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(port);
        const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        if (rc != 0) {
            fail_connect(rc == EAI_SYSTEM ? connection_os_message(errno) : std::string(::gai_strerror(rc)));
            state->finished(CONNECT);
            return;
        }
        std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(state->timings.connect_timeout_ms);
        int fd = -1;
        std::string why = connection_os_message(ETIMEDOUT);
        for (addrinfo* a = addresses.get(); a && fd < 0 && !stopped(); a = a->ai_next) {
            const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (s < 0) {
                why = connection_os_message(errno);
                continue;
            }
            int error = 0;
            if (::connect(s, a->ai_addr, a->ai_addrlen) != 0) {
                error = errno;
                if (error == EINPROGRESS) {
                    pollfd p[2] = {{s, POLLOUT, 0}, {state->cancel_pipe[0], POLLIN, 0}};
                    int r = 0;
                    do {
                        r = ::poll(p, 2, connection_remaining_ms(deadline));
                    } while (r < 0 && errno == EINTR);
                    if (r == 0) {
                        error = ETIMEDOUT;
                    } else if (r < 0) {
                        error = errno;
                    } else if (p[1].revents) {
                        error = ECANCELED;
                    } else {
                        socklen_t len = sizeof error;
                        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
                    }
                }
            }
            if (error == 0) {
                fd = s;
            } else {
                ::close(s);
                why = connection_os_message(error);
                if (error == ETIMEDOUT) break;
            }
        }
        if (fd < 0) {
            fail_connect(why);
            state->finished(CONNECT);
            return;
        }
        // Blocking from here on: reads wait as long as the server is silent; writes use
        // MSG_DONTWAIT with their own deadline.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);

        {
            // Held until the PING and the LOGIN are written, so that they are the first
            // bytes of the connection whatever the GUI sends once it has seen connected().
            DeadlineGuard send_lock(state->send_mutex);
            {
                std::lock_guard lock(state->phase_mutex);
                if (state->stop_requested) {
                    ::close(fd);
                    state->phase = Phase::STOPPED;
                    send_lock.unlock();
                    state->phase_changed.notify_all();
                    state->finished(CONNECT);
                    return;
                }
                state->fd = fd;
                state->running = true;
                state->connected = true;
            }
            // Reported before the receive thread reads anything, so connected() reaches the
            // GUI before any packet of the server.
            state->events->on_connected();
            set_phase(Phase::CONNECTED);

            const auto deadline_of = [&] {
                return SteadyClock::now() + std::chrono::milliseconds(state->timings.send_timeout_ms);
            };
            bool ok = state->connected.load() && state->write_all(OnlinePacket::build(OnlineMsgType::PING), deadline_of());
            if (ok) ++state->pings_written;
            ok = ok && state->write_all(login_bytes, deadline_of());
            send_lock.unlock();
            if (!ok) state->fail();
        }
    } catch (...) {
        // Nothing may leave a thread: an unexpected failure ends the connection.
        if (state->connected.load()) {
            state->fail();
        } else {
            std::lock_guard lock(state->phase_mutex);
            if (state->phase == Phase::CONNECTING) state->phase = Phase::FAILED;
        }
        state->phase_changed.notify_all();
    }
    state->finished(CONNECT);
}

void OnlineConnection::_receive_main(const std::shared_ptr<State>& state) {
    try {
        {
            std::unique_lock lock(state->phase_mutex);
            state->phase_changed.wait(lock, [&] { return state->phase != Phase::CONNECTING || state->stop_requested; });
            if (state->phase != Phase::CONNECTED) {
                state->finished(RECEIVE);
                return;
            }
        }
        std::string buffer(65536, '\0');
        while (state->running.load()) {
            const ssize_t n = ::recv(state->fd, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // End of stream, a reset or a read error. When the client ended the
                // connection itself, running is already off and the loop ends quietly.
                if (state->running.load()) state->fail();
                break;
            }
            bool refused = false;
            for (auto& line : state->reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
                if (!state->running.load()) break;
                auto packet = OnlinePacket::parse(line, OnlinePacket::MAX_VALUES);
                if (packet && !state->events->on_packet(std::move(*packet), line.size())) {
                    refused = true;
                    break;
                }
            }
            if (refused) {
                // The receiver cannot keep up with this server: the connection goes rather
                // than the memory.
                state->fail();
                break;
            }
        }
        state->reader.clear();
    } catch (...) {
        if (state->running.load()) state->fail();
    }
    state->finished(RECEIVE);
}

void OnlineConnection::_ping_main(const std::shared_ptr<State>& state) {
    try {
        std::unique_lock lock(state->phase_mutex);
        state->phase_changed.wait(lock, [&] { return state->phase != Phase::CONNECTING || state->stop_requested; });
        if (state->phase == Phase::CONNECTED) {
            const std::string ping = OnlinePacket::build(OnlineMsgType::PING);
            const auto interval = std::chrono::milliseconds(state->timings.ping_interval_ms);
            // The first PING went out with the LOGIN; from here one every interval.
            while (!state->phase_changed.wait_for(lock, interval, [&] {
                return state->stop_requested || !state->running.load();
            })) {
                lock.unlock();
                state->send(ping, state->timings.send_timeout_ms, true, true);
                lock.lock();
            }
        }
    } catch (...) {
        if (state->running.load()) state->fail();
    }
    state->finished(PING);
}

}  // namespace korvane
