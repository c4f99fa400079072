#pragma once

#include "protocol/online_packet.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvane {

// One thing a connection's threads hand to the GUI thread.
struct IncomingEvent {
    enum class Kind { CONNECTED, CONNECT_FAILED, PACKET, ENDED };

    Kind kind = Kind::PACKET;
    std::uint64_t serial = 0;  // the connection it came from
    std::string text;          // CONNECT_FAILED: the failure's text
    ReceivedPacket packet;     // PACKET
    std::size_t bytes = 0;     // PACKET: the length of the line it was read from
    bool overflowed = false;   // ENDED: the connection was dropped because this queue was full
};

// The queue between a connection's receive thread and the GUI thread, with a bound.
//
// A server can send far faster than the GUI can show what it sends. Packets that carry a
// whole state which the next one of their type replaces (the lobby's users, the room
// list, the current room) are coalesced: a newer one takes the place of the one still
// waiting, so a flood of them keeps one waiting at a time. A room update is coalesced only
// while nothing but other such states came after it, since the battle messages that follow
// it read the room it describes. Chat, battle messages and everything else keep their
// order and are never dropped one by one; past the limits the whole connection has to go
// instead, which the caller does when a push answers OVERFLOW.
//
// Connection events (connected, failed, ended) are never refused or coalesced: there are at
// most three per connection.
//
// Not thread-safe: the owner guards it with its own lock.
class IncomingEventQueue {
public:
    struct Limits {
        // Some seconds of a busy battle even with the GUI stalled; a server beyond it is
        // flooding, not playing.
        std::size_t max_events = 4096;
        // Line bytes of the packets waiting.
        std::size_t max_bytes = 16u * 1024u * 1024u;
    };

    enum class Push {
        QUEUED,      // appended at the end
        SUPERSEDED,  // took the place of a waiting packet of its type
        OVERFLOW,    // refused: a limit would be passed; the connection's waiting packets were dropped
    };

    IncomingEventQueue() = default;
    explicit IncomingEventQueue(Limits limits) : _limits(limits) {}

    // Whether packets of the type replace an earlier one of the same type.
    static bool is_superseding_type(std::string_view type);

    Push push_packet(std::uint64_t serial, ReceivedPacket packet, std::size_t line_bytes);
    void push_connection_event(IncomingEvent event);

    // The oldest event, or nothing.
    std::optional<IncomingEvent> take();

    bool empty() const { return _events.empty(); }
    std::size_t size() const { return _events.size(); }
    // Line bytes of the packets waiting.
    std::size_t bytes() const { return _bytes; }
    const Limits& limits() const { return _limits; }
    void clear();

private:
    using Key = std::pair<std::uint64_t, std::string>;

    void _append(IncomingEvent event);
    // The index of a waiting event by its sequence number, or nothing once it was taken.
    std::optional<std::size_t> _index_of(std::uint64_t seq) const;
    void _drop_packets_of(std::uint64_t serial);

    Limits _limits;
    std::deque<IncomingEvent> _events;
    std::uint64_t _front_seq = 0;  // sequence number of _events.front()
    std::size_t _bytes = 0;
    // The waiting superseding packet of each connection and type.
    std::map<Key, std::uint64_t> _superseding;
    // Sequence number just past the last event that is not a superseding state.
    std::uint64_t _barrier_end = 0;
};

}  // namespace korvane
