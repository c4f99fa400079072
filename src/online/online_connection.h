#pragma once

#include "protocol/online_packet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace korvane {

// The waits of the network client. The defaults are the program's; tests shorten them.
struct OnlineTimings {
    int connect_timeout_ms = 5000;  // the TCP connect itself (name lookup not included)
    int send_timeout_ms = 5000;     // one packet that the kernel cannot take in this time fails
    int logout_timeout_ms = 1000;   // the LOGOUT of a disconnect, whose failure is ignored
    int ping_interval_ms = 20000;   // keep-alive PING while connected
    int join_wait_ms = 2000;        // waiting for an earlier connection's threads to end

    // What the GUI thread takes of the incoming packets in one turn of its event loop: at
    // most this many, and no more once this much time went by, so that a flooding server
    // never stalls the window.
    int delivery_batch_events = 64;
    int delivery_slice_ms = 8;
    // Past these the waiting packets are a flood the GUI cannot catch up with, and the
    // connection is dropped (see IncomingEventQueue).
    std::size_t max_waiting_events = 4096;
    std::size_t max_waiting_bytes = 16u * 1024u * 1024u;
};

// One TCP connection to the battle server with the threads that serve it: a connect
// thread (connect, then the first PING and the LOGIN), a receive thread (read, cut into
// lines, parse) and a ping thread. All three are started by start() on the owner's thread,
// so that only the owner touches the thread objects; the receive and ping threads wait until
// the connect has succeeded or failed.
//
// The socket, the receive buffer and the running state belong to this connection alone;
// its threads hold them through a shared state, so a thread that outlives its owner (a name
// lookup that does not return) touches nothing else. The descriptor is closed only when the
// last thread has let go of it, so it can never be reused under a blocked read.
//
// Writes never raise SIGPIPE (MSG_NOSIGNAL) and never wait longer than their time-out.
class OnlineConnection {
public:
    // What the connection reports, called on its own threads. Implementations hand the
    // events on (queued) and must not call back into the connection's lock-taking methods.
    class Events {
    public:
        virtual ~Events() = default;
        virtual void on_connected() = 0;
        virtual void on_connect_failed(const std::string& why) = 0;
        // One parsed packet and the length of its line. False when the packet could not be
        // taken (the receiver is full): the connection then ends by the failure path.
        virtual bool on_packet(ReceivedPacket packet, std::size_t line_bytes) = 0;
        // The connection ended by a failure (closed or reset by the server, a failed read
        // or write). Not called when the owner ended it with close() or stop().
        virtual void on_ended() = 0;
    };

    OnlineConnection(std::shared_ptr<Events> events, OnlineTimings timings);
    // stop(), then a bounded join; a thread still blocked after it is detached and ends on
    // its own (it holds only the shared state).
    ~OnlineConnection();
    OnlineConnection(const OnlineConnection&) = delete;
    OnlineConnection& operator=(const OnlineConnection&) = delete;

    // Starts the threads: connect to host:port (IPv4), then write a PING and login_bytes.
    // Call once.
    void start(const std::string& host, int port, std::string login_bytes);

    // On from the moment the TCP connect succeeded until the connection ends.
    bool connected() const;

    // Writes one packet whole, one writer at a time, waiting at most timeout_ms for the
    // kernel to take it. False when not connected or when the write failed or timed out; a
    // failure then ends the connection (on_ended) unless fail_on_error is false.
    bool send(std::string_view bytes, int timeout_ms, bool fail_on_error = true);

    // Writes a PING as send() writes a packet and returns its number: 1 for the first PING
    // of the connection (the one before the LOGIN), counting the keep-alive PINGs too.
    // Nothing when it was not written. The server's n-th PONG answers PING number n.
    std::optional<std::uint64_t> send_ping(int timeout_ms);

    // Ends the connection from this side: shuts the socket down (which wakes a blocked read
    // or write) and stops the ping. True when this call ended it; false when it had already
    // ended (a failure came first) or never stood.
    bool close();

    // Abandons the connection whatever its state: a connect in progress is cancelled and
    // reports nothing; a standing connection is closed without on_ended.
    void stop();

    // Waits at most timeout_ms for the threads to end and joins those that have. True when
    // every thread is joined.
    bool join(int timeout_ms);

private:
    struct State;
    static void _connect_main(const std::shared_ptr<State>& state, std::string host, int port,
                              std::string login_bytes);
    static void _receive_main(const std::shared_ptr<State>& state);
    static void _ping_main(const std::shared_ptr<State>& state);

    std::shared_ptr<State> _state;
    std::thread _connect_thread;
    std::thread _receive_thread;
    std::thread _ping_thread;
};

}  // namespace korvane
