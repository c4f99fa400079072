#pragma once

#include "protocol/online_packet.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

// Parses received lines on worker threads, so that a line that is expensive to read (a
// few megabytes of tiny values) costs the time of a worker and of its own connection's
// budget, never that of the thread that serves everybody. Packets that are expensive to
// destroy come back here to be destroyed too.
//
// The socket layer keeps one line per connection here at a time, so lines stay in order.
class PacketParsePool {
public:
    struct Result {
        std::uint64_t connection = 0;
        std::optional<ReceivedPacket> packet;  // nothing: the line was no packet
        std::size_t line_bytes = 0;
        double parse_ms = 0;  // CPU time of the parse
    };
    // Called on a worker thread with each result; it must hand the result over to its
    // own thread.
    using Deliver = std::function<void(Result)>;

    PacketParsePool(int threads, Deliver deliver);
    // Stops and joins the workers; lines still waiting are dropped.
    ~PacketParsePool();
    PacketParsePool(const PacketParsePool&) = delete;
    PacketParsePool& operator=(const PacketParsePool&) = delete;

    void parse(std::uint64_t connection, std::string line);
    void dispose(ReceivedPacket packet);

    // The same work on the calling thread.
    static Result parse_now(std::uint64_t connection, std::string_view line);

private:
    struct Job {
        std::uint64_t connection = 0;
        std::string line;
        std::optional<ReceivedPacket> garbage;
    };
    void _run();

    Deliver _deliver;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stop = false;
    std::vector<std::thread> _threads;
};

}  // namespace korvane
