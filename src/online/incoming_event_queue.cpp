#include "online/incoming_event_queue.h"

#include "protocol/online_codes.h"

#include <algorithm>

namespace korvane {

namespace {

// The room update is the one superseding state that the messages after it depend on.
bool waits_for_barrier(std::string_view type) { return type == OnlineMsgType::ROOM_UPDATE; }

}  // namespace

bool IncomingEventQueue::is_superseding_type(std::string_view type) {
    return type == OnlineMsgType::LOBBY_STATE || type == OnlineMsgType::ROOM_LIST ||
           type == OnlineMsgType::ROOM_UPDATE;
}

std::optional<std::size_t> IncomingEventQueue::_index_of(std::uint64_t seq) const {
    if (seq < _front_seq) return std::nullopt;
    const std::uint64_t index = seq - _front_seq;
    if (index >= _events.size()) return std::nullopt;
    return static_cast<std::size_t>(index);
}

IncomingEventQueue::Push IncomingEventQueue::push_packet(std::uint64_t serial, ReceivedPacket packet,
                                                         std::size_t line_bytes) {
    const bool superseding = is_superseding_type(packet.type);
    if (superseding) {
        const auto waiting = _superseding.find(Key{serial, packet.type});
        if (waiting != _superseding.end()) {
            const auto index = _index_of(waiting->second);
            const bool may_replace = index && (!waits_for_barrier(packet.type) || waiting->second >= _barrier_end);
            if (may_replace) {
                IncomingEvent& old = _events[*index];
                _bytes = _bytes - old.bytes + line_bytes;
                old.packet = std::move(packet);
                old.bytes = line_bytes;
                return Push::SUPERSEDED;
            }
            _superseding.erase(waiting);
        }
    }

    if (_events.size() + 1 > _limits.max_events || _bytes + line_bytes > _limits.max_bytes) {
        _drop_packets_of(serial);
        return Push::OVERFLOW;
    }

    IncomingEvent event;
    event.kind = IncomingEvent::Kind::PACKET;
    event.serial = serial;
    event.bytes = line_bytes;
    const std::uint64_t seq = _front_seq + _events.size();
    if (superseding) _superseding[Key{serial, packet.type}] = seq;
    event.packet = std::move(packet);
    _bytes += line_bytes;
    _append(std::move(event));
    if (!superseding) _barrier_end = seq + 1;
    return Push::QUEUED;
}

void IncomingEventQueue::push_connection_event(IncomingEvent event) {
    const std::uint64_t seq = _front_seq + _events.size();
    event.bytes = 0;
    _append(std::move(event));
    _barrier_end = seq + 1;
}

void IncomingEventQueue::_append(IncomingEvent event) { _events.push_back(std::move(event)); }

std::optional<IncomingEvent> IncomingEventQueue::take() {
    if (_events.empty()) return std::nullopt;
    IncomingEvent event = std::move(_events.front());
    _events.pop_front();
    ++_front_seq;
    _bytes -= event.bytes;
    if (event.kind == IncomingEvent::Kind::PACKET && is_superseding_type(event.packet.type)) {
        const auto waiting = _superseding.find(Key{event.serial, event.packet.type});
        if (waiting != _superseding.end() && waiting->second < _front_seq) _superseding.erase(waiting);
    }
    return event;
}

void IncomingEventQueue::_drop_packets_of(std::uint64_t serial) {
    std::deque<IncomingEvent> kept;
    for (IncomingEvent& event : _events) {
        if (event.kind == IncomingEvent::Kind::PACKET && event.serial == serial) {
            _bytes -= event.bytes;
        } else {
            kept.push_back(std::move(event));
        }
    }
    _events = std::move(kept);
    // Sequence numbers of what is left are renumbered from the front; no superseding
    // packet of any connection keeps a known place, and everything left counts as a barrier.
    _superseding.clear();
    _barrier_end = _front_seq + _events.size();
}

void IncomingEventQueue::clear() {
    _front_seq += _events.size();
    _events.clear();
    _bytes = 0;
    _superseding.clear();
    _barrier_end = _front_seq;
}

}  // namespace korvane
