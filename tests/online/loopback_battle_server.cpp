#include "online/loopback_battle_server.h"

#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace korvane::test {

namespace {

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

}  // namespace

LoopbackBattleServer::LoopbackBattleServer() : LoopbackBattleServer(Options{}) {}

LoopbackBattleServer::LoopbackBattleServer(Options options) : _options(options) {
    if (::pipe(_wake_pipe) != 0) throw std::runtime_error("loopback server: pipe failed");
    set_nonblocking(_wake_pipe[0]);
    set_nonblocking(_wake_pipe[1]);

    _listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listen_fd < 0) throw std::runtime_error("loopback server: socket failed");
    const int one = 1;
    ::setsockopt(_listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (_options.receive_buffer_bytes > 0)
        ::setsockopt(_listen_fd, SOL_SOCKET, SO_RCVBUF, &_options.receive_buffer_bytes,
                     sizeof _options.receive_buffer_bytes);
    sockaddr_in addr = loopback_address(0);
    if (::bind(_listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("loopback server: bind failed");
    // Backlog 0 holds one finished handshake; with it taken by a filler, the kernel drops
    // every further SYN and a client's connect hangs.
    if (::listen(_listen_fd, _options.accept_connections ? 16 : 0) != 0)
        throw std::runtime_error("loopback server: listen failed");
    socklen_t len = sizeof addr;
    ::getsockname(_listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
    set_nonblocking(_listen_fd);

    if (!_options.accept_connections) {
        for (int i = 0; i < 2; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            set_nonblocking(fd);
            sockaddr_in to = loopback_address(_port);
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            pollfd p{fd, POLLOUT, 0};
            if (i == 0) ::poll(&p, 1, 1000);  // the first one completes into the queue
            _fillers.push_back(fd);
        }
    }
    _thread = std::thread([this] { _run(); });
}

LoopbackBattleServer::~LoopbackBattleServer() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake();
    if (_thread.joinable()) _thread.join();
    for (auto& c : _connections)
        if (!c->closed) ::close(c->fd);
    for (const int fd : _fillers) ::close(fd);
    if (_listen_fd >= 0) ::close(_listen_fd);
    ::close(_wake_pipe[0]);
    ::close(_wake_pipe[1]);
}

void LoopbackBattleServer::on(std::string_view type, Responder responder) {
    std::lock_guard lock(_mutex);
    _script[std::string(type)] = std::move(responder);
}

void LoopbackBattleServer::reply(std::string_view type, std::string bytes, Fault then) {
    on(type, [bytes = std::move(bytes), then](const ReceivedPacket&) { return Reply{bytes, then}; });
}

void LoopbackBattleServer::answer_login() {
    reply(OnlineMsgType::PING, OnlinePacket::build(OnlineMsgType::PONG));
    on(OnlineMsgType::LOGIN, [](const ReceivedPacket& p) {
        LoginOk ok;
        ok.player_name = payload_text(p.payload, "player_name");
        ok.display_name = ok.player_name;
        return Reply{OnlinePacket::build(OnlineMsgType::LOGIN_OK, ok.to_payload())};
    });
}

int LoopbackBattleServer::connection_count() const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_connections.size());
}

bool LoopbackBattleServer::wait_for_connections(int count, int timeout_ms) const {
    return _wait(timeout_ms, [&] { return static_cast<int>(_connections.size()) >= count; });
}

bool LoopbackBattleServer::wait_for_packets(std::size_t count, int timeout_ms, int connection) const {
    return _wait(timeout_ms, [&] {
        const Connection* c = _find(connection);
        return c && c->packets.size() >= count;
    });
}

bool LoopbackBattleServer::wait_for_type(std::string_view type, int timeout_ms, int connection) const {
    return _wait(timeout_ms, [&] {
        const Connection* c = _find(connection);
        if (!c) return false;
        for (const auto& p : c->packets)
            if (p.type == type) return true;
        return false;
    });
}

std::vector<ReceivedPacket> LoopbackBattleServer::packets(int connection) const {
    std::lock_guard lock(_mutex);
    const Connection* c = _find(connection);
    return c ? c->packets : std::vector<ReceivedPacket>{};
}

std::vector<std::string> LoopbackBattleServer::types(int connection) const {
    std::vector<std::string> out;
    for (const auto& p : packets(connection)) out.push_back(p.type);
    return out;
}

std::string LoopbackBattleServer::raw_received(int connection) const {
    std::lock_guard lock(_mutex);
    const Connection* c = _find(connection);
    return c ? c->raw : std::string();
}

std::size_t LoopbackBattleServer::bytes_received(int connection) const {
    std::lock_guard lock(_mutex);
    const Connection* c = _find(connection);
    return c ? c->raw.size() : 0;
}

bool LoopbackBattleServer::peer_closed(int connection) const {
    std::lock_guard lock(_mutex);
    const Connection* c = _find(connection);
    return c && c->peer_closed;
}

bool LoopbackBattleServer::wait_for_peer_close(int timeout_ms, int connection) const {
    return _wait(timeout_ms, [&] {
        const Connection* c = _find(connection);
        return c && c->peer_closed;
    });
}

void LoopbackBattleServer::send(std::string bytes, int connection) {
    {
        std::lock_guard lock(_mutex);
        Connection* c = _find(connection);
        if (!c || c->closed || c->half_closed) return;
        c->out += bytes;
    }
    _wake();
    _wait_flushed(connection);
}

void LoopbackBattleServer::send_chunks(const std::vector<std::string>& chunks, int pause_ms,
                                       int connection) {
    for (const auto& chunk : chunks) {
        send(chunk, connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
}

void LoopbackBattleServer::close(int connection) {
    {
        std::lock_guard lock(_mutex);
        Connection* c = _find(connection);
        if (!c || c->closed) return;
        c->pending = Fault::CLOSE;
    }
    _wake();
    _wait(10000, [&] {
        const Connection* c = _find(connection);
        return !c || c->half_closed || c->closed;
    });
}

void LoopbackBattleServer::reset(int connection) {
    {
        std::lock_guard lock(_mutex);
        Connection* c = _find(connection);
        if (!c || c->closed) return;
        c->pending = Fault::RESET;
    }
    _wake();
    _wait(10000, [&] {
        const Connection* c = _find(connection);
        return !c || c->closed;
    });
}

void LoopbackBattleServer::stop_reading(int connection) {
    {
        std::lock_guard lock(_mutex);
        Connection* c = _find(connection);
        if (c) c->reading = false;
    }
    _wake();
}

void LoopbackBattleServer::resume_reading(int connection) {
    {
        std::lock_guard lock(_mutex);
        Connection* c = _find(connection);
        if (c) c->reading = true;
    }
    _wake();
}

// ---- server thread

void LoopbackBattleServer::_run() {
    std::vector<pollfd> fds;
    std::vector<Connection*> polled;
    for (;;) {
        fds.clear();
        polled.clear();
        {
            std::lock_guard lock(_mutex);
            if (_stop) return;
            fds.push_back({_wake_pipe[0], POLLIN, 0});
            if (_options.accept_connections) fds.push_back({_listen_fd, POLLIN, 0});
            for (auto& c : _connections) {
                if (c->closed) continue;
                short events = 0;
                if (c->reading) events |= POLLIN;
                if (!c->out.empty() && !c->half_closed) events |= POLLOUT;
                fds.push_back({c->fd, events, 0});
                polled.push_back(c.get());
            }
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) return;

        std::vector<std::pair<Connection*, ReceivedPacket>> to_answer;
        {
            std::lock_guard lock(_mutex);
            if (fds[0].revents & POLLIN) {
                char drain[256];
                while (::read(_wake_pipe[0], drain, sizeof drain) > 0) {
                }
            }
            std::size_t first_conn = 1;
            if (_options.accept_connections) {
                if (fds[1].revents & POLLIN) _accept();
                first_conn = 2;
            }
            for (std::size_t i = 0; i < polled.size(); ++i) {
                Connection& c = *polled[i];
                const short rev = fds[first_conn + i].revents;
                const std::size_t before = c.packets.size();
                if (c.reading && (rev & (POLLIN | POLLHUP | POLLERR))) {
                    _read(c);
                } else if (!c.reading && (rev & (POLLHUP | POLLERR))) {
                    c.peer_closed = true;
                    _close_fd(c, false);
                }
                for (std::size_t k = before; k < c.packets.size(); ++k)
                    to_answer.emplace_back(&c, c.packets[k]);
                if (!c.closed && (rev & POLLOUT)) _write(c);
                _apply_pending(c);
            }
            // Faults and sends asked for between two polls.
            for (auto& c : _connections) _apply_pending(*c);
        }
        _changed.notify_all();

        for (auto& [conn, packet] : to_answer) {
            Responder responder;
            {
                std::lock_guard lock(_mutex);
                const auto it = _script.find(packet.type);
                if (it == _script.end()) continue;
                responder = it->second;
            }
            Reply reply = responder(packet);
            {
                std::lock_guard lock(_mutex);
                if (conn->closed || conn->half_closed) continue;
                conn->out += reply.bytes;
                if (reply.then == Fault::STOP_READING) conn->reading = false;
                if (reply.then == Fault::CLOSE || reply.then == Fault::RESET) conn->pending = reply.then;
                _write(*conn);
                _apply_pending(*conn);
            }
        }
        if (!to_answer.empty()) _changed.notify_all();
    }
}

void LoopbackBattleServer::_wake() const {
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(_wake_pipe[1], &b, 1);
}

void LoopbackBattleServer::_accept() {
    for (;;) {
        const int fd = ::accept4(_listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        _connections.push_back(std::move(c));
    }
}

void LoopbackBattleServer::_read(Connection& c) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            const std::string_view bytes(buffer, static_cast<std::size_t>(n));
            c.raw.append(bytes);
            for (const auto& line : c.reader.feed(bytes))
                if (auto packet = OnlinePacket::parse(line)) c.packets.push_back(std::move(*packet));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno == EINTR) continue;
        // End of stream or a broken connection.
        c.peer_closed = true;
        _close_fd(c, false);
        return;
    }
}

void LoopbackBattleServer::_write(Connection& c) {
    while (!c.out.empty() && !c.closed && !c.half_closed) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // The peer is gone: what was pending is lost.
        c.out.clear();
        c.peer_closed = true;
        _close_fd(c, false);
        return;
    }
}

void LoopbackBattleServer::_apply_pending(Connection& c) {
    if (c.closed || c.pending == Fault::NONE) return;
    if (!c.out.empty()) {
        _write(c);
        if (!c.out.empty()) return;
    }
    if (c.pending == Fault::RESET) {
        _close_fd(c, true);
    } else if (!c.half_closed) {
        // A FIN, but the socket stays open to read until the peer closes: closing with
        // unread data would send an RST instead.
        ::shutdown(c.fd, SHUT_WR);
        c.half_closed = true;
        c.reading = true;
    }
    c.pending = Fault::NONE;
}

void LoopbackBattleServer::_close_fd(Connection& c, bool reset) {
    if (c.closed) return;
    if (reset) {
        linger l{1, 0};
        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(c.fd);
    c.closed = true;
    c.out.clear();
}

LoopbackBattleServer::Connection* LoopbackBattleServer::_find(int connection) {
    if (_connections.empty()) return nullptr;
    if (connection < 0) return _connections.back().get();
    if (connection >= static_cast<int>(_connections.size())) return nullptr;
    return _connections[static_cast<std::size_t>(connection)].get();
}

const LoopbackBattleServer::Connection* LoopbackBattleServer::_find(int connection) const {
    return const_cast<LoopbackBattleServer*>(this)->_find(connection);
}

bool LoopbackBattleServer::_wait(int timeout_ms, const std::function<bool()>& pred) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), pred);
}

void LoopbackBattleServer::_wait_flushed(int connection) {
    _wait(10000, [&] {
        const Connection* c = _find(connection);
        return !c || c->closed || c->out.empty();
    });
}

// ---- RawLoopbackClient

RawLoopbackClient::RawLoopbackClient(std::uint16_t port) {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback_address(port);
    if (::connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(_fd);
        _fd = -1;
    }
}

RawLoopbackClient::~RawLoopbackClient() {
    if (_fd >= 0) ::close(_fd);
}

void RawLoopbackClient::send(const std::string& bytes) {
    std::size_t done = 0;
    while (_fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::send(_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::vector<ReceivedPacket> RawLoopbackClient::read_packets(PacketLineReader& reader, std::size_t count,
                                                            int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<char> buffer(65536);
    while (_fd >= 0 && _packets.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = ::recv(_fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) {
            _at_end = true;
            break;
        }
        ++_reads;
        for (const auto& line : reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
            if (auto packet = OnlinePacket::parse(line)) _packets.push_back(std::move(*packet));
    }
    return _packets;
}

}  // namespace korvane::test
