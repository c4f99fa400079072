#pragma once

#include "protocol/online_packet.h"
#include "protocol/packet_line_reader.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvane::test {

// A stand-in battle server for tests: plain POSIX sockets on 127.0.0.1 with a port chosen
// by the system, served by one thread of its own so that it keeps answering while the
// test thread blocks or spins an event loop. It records what each client sends (raw bytes
// and parsed packets), answers packets from a script per message type, injects raw bytes
// (split, merged, CRLF, junk, huge lines) and plays faults (close, reset, stop reading,
// never accept). Every method may be called from the test thread at any time.
//
// Connections are numbered in the order they were accepted, from 0; -1 names the latest.
class LoopbackBattleServer {
public:
    enum class Fault {
        NONE,
        CLOSE,         // send what is pending, then FIN; the socket is closed once the peer closes
        RESET,         // send what is pending, then RST
        STOP_READING,  // stop reading from the client: its sends fill the windows and block
    };

    // What the script sends back for one received packet, and what it does afterwards.
    struct Reply {
        std::string bytes;
        Fault then = Fault::NONE;
    };
    using Responder = std::function<Reply(const ReceivedPacket&)>;

    struct Options {
        // False: listen without ever accepting, with the backlog filled, so that a client's
        // connect hangs until its own time-out.
        bool accept_connections = true;
        // Above 0: the receive buffer of accepted sockets, so that a client that keeps
        // sending fills the window soon after the server stops reading.
        int receive_buffer_bytes = 0;
    };

    LoopbackBattleServer();
    explicit LoopbackBattleServer(Options options);
    ~LoopbackBattleServer();
    LoopbackBattleServer(const LoopbackBattleServer&) = delete;
    LoopbackBattleServer& operator=(const LoopbackBattleServer&) = delete;

    static constexpr const char* HOST = "127.0.0.1";
    std::uint16_t port() const { return _port; }

    // ---- Script: each received packet of the type gets the reply (replaces any earlier one).
    void on(std::string_view type, Responder responder);
    void reply(std::string_view type, std::string bytes, Fault then = Fault::NONE);
    // The usual answers of a server that lets everybody in: PONG to PING and LOGIN_OK with
    // the login's player name.
    void answer_login();

    // ---- Observation.
    int connection_count() const;
    bool wait_for_connections(int count, int timeout_ms) const;
    // Waits until the connection has sent at least count packets.
    bool wait_for_packets(std::size_t count, int timeout_ms, int connection = -1) const;
    // Waits until the connection has sent a packet of the type.
    bool wait_for_type(std::string_view type, int timeout_ms, int connection = -1) const;
    std::vector<ReceivedPacket> packets(int connection = -1) const;
    std::vector<std::string> types(int connection = -1) const;
    std::string raw_received(int connection = -1) const;
    std::size_t bytes_received(int connection = -1) const;
    // The client closed its side (or the connection broke).
    bool peer_closed(int connection = -1) const;
    bool wait_for_peer_close(int timeout_ms, int connection = -1) const;

    // ---- Injection. Returns once the bytes are in the kernel (or the connection is gone).
    void send(std::string bytes, int connection = -1);
    // Each chunk written on its own, with a pause after each, so that they reach the client
    // in separate reads.
    void send_chunks(const std::vector<std::string>& chunks, int pause_ms, int connection = -1);

    // ---- Faults on a connection (after what is pending has been sent).
    void close(int connection = -1);
    void reset(int connection = -1);
    void stop_reading(int connection = -1);
    void resume_reading(int connection = -1);

private:
    struct Connection {
        int fd = -1;
        std::string out;
        bool reading = true;
        Fault pending = Fault::NONE;  // CLOSE or RESET once out is empty
        bool half_closed = false;     // our FIN was sent
        bool closed = false;          // our descriptor is closed
        bool peer_closed = false;
        std::string raw;
        PacketLineReader reader;
        std::vector<ReceivedPacket> packets;
    };

    void _run();
    void _wake() const;
    void _accept();
    void _read(Connection& c);
    void _write(Connection& c);
    void _apply_pending(Connection& c);
    void _close_fd(Connection& c, bool reset);
    Connection* _find(int connection);
    const Connection* _find(int connection) const;
    // Waits until pred() holds under _mutex, or the time-out passes.
    bool _wait(int timeout_ms, const std::function<bool()>& pred) const;
    void _wait_flushed(int connection);

    Options _options;
    int _listen_fd = -1;
    int _wake_pipe[2] = {-1, -1};
    std::vector<int> _fillers;
    std::uint16_t _port = 0;

    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    std::vector<std::unique_ptr<Connection>> _connections;
    std::map<std::string, Responder, std::less<>> _script;
    bool _stop = false;
    std::thread _thread;
};

// A plain blocking client for reading what the server sends, without the network client.
class RawLoopbackClient {
public:
    explicit RawLoopbackClient(std::uint16_t port);
    ~RawLoopbackClient();
    RawLoopbackClient(const RawLoopbackClient&) = delete;
    RawLoopbackClient& operator=(const RawLoopbackClient&) = delete;

    bool connected() const { return _fd >= 0; }
    // Writes all bytes (blocking).
    void send(const std::string& bytes);
    // The server closed the connection (seen by a read).
    bool at_end() const { return _at_end; }
    // Reads into reader until at least count packets have been parsed, the server closes,
    // or timeout_ms passes; returns every packet parsed so far, and counts the number of
    // reads that brought bytes.
    std::vector<ReceivedPacket> read_packets(PacketLineReader& reader, std::size_t count, int timeout_ms);
    int reads() const { return _reads; }

private:
    int _fd = -1;
    int _reads = 0;
    bool _at_end = false;
    std::vector<ReceivedPacket> _packets;
};

}  // namespace korvane::test
