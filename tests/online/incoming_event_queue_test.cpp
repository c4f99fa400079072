// The bounded queue between a connection's receive thread and the GUI thread: which
// packets supersede waiting ones, which keep their order, and what passing a limit does.
#include "online/incoming_event_queue.h"

#include "protocol/online_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using Push = IncomingEventQueue::Push;

ReceivedPacket packet(std::string_view type, int n) {
    ReceivedPacket p;
    p.type = std::string(type);
    p.payload = OnlinePayload::object();
    p.payload["n"] = n;
    return p;
}

IncomingEvent connection_event(IncomingEvent::Kind kind, std::uint64_t serial) {
    IncomingEvent e;
    e.kind = kind;
    e.serial = serial;
    return e;
}

// What the queue hands out, as "TYPE:n" for packets and "#kind" for the rest.
std::vector<std::string> drain(IncomingEventQueue& q) {
    std::vector<std::string> out;
    while (auto e = q.take()) {
        if (e->kind == IncomingEvent::Kind::PACKET)
            out.push_back(e->packet.type + ":" + std::to_string(e->packet.payload.value("n", -1)));
        else
            out.push_back(e->kind == IncomingEvent::Kind::ENDED ? "#ended" : "#other");
    }
    return out;
}

TEST(IncomingEventQueue, superseding_states_keep_one_waiting_and_everything_else_keeps_its_order) {
    struct Step {
        std::string_view type;
        int n;
        Push expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> delivered;
    };
    const std::string_view LOBBY = OnlineMsgType::LOBBY_STATE;
    const std::string_view LIST = OnlineMsgType::ROOM_LIST;
    const std::string_view ROOM = OnlineMsgType::ROOM_UPDATE;
    const std::string_view CHAT = OnlineMsgType::CHAT;
    const std::string_view MOVE = OnlineMsgType::MOVE;
    const std::vector<Case> cases = {
        {"a lobby flood leaves the newest state, then the chat after it",
         {{LOBBY, 1, Push::QUEUED}, {LOBBY, 2, Push::SUPERSEDED}, {LOBBY, 3, Push::SUPERSEDED}, {CHAT, 9, Push::QUEUED}},
         {"LOBBY_STATE:3", "CHAT:9"}},
        {"a lobby state is replaced in its place even across chat lines",
         {{LOBBY, 1, Push::QUEUED}, {CHAT, 1, Push::QUEUED}, {LOBBY, 2, Push::SUPERSEDED}, {CHAT, 2, Push::QUEUED}},
         {"LOBBY_STATE:2", "CHAT:1", "CHAT:2"}},
        {"types supersede only their own type",
         {{LOBBY, 1, Push::QUEUED}, {LIST, 1, Push::QUEUED}, {LIST, 2, Push::SUPERSEDED}, {LOBBY, 2, Push::SUPERSEDED}},
         {"LOBBY_STATE:2", "ROOM_LIST:2"}},
        {"room updates merge while only states follow them",
         {{ROOM, 1, Push::QUEUED}, {LOBBY, 1, Push::QUEUED}, {ROOM, 2, Push::SUPERSEDED}},
         {"ROOM_UPDATE:2", "LOBBY_STATE:1"}},
        {"a battle message after a room update keeps the room it was sent in",
         {{ROOM, 1, Push::QUEUED}, {MOVE, 1, Push::QUEUED}, {ROOM, 2, Push::QUEUED}, {ROOM, 3, Push::SUPERSEDED}},
         {"ROOM_UPDATE:1", "MOVE:1", "ROOM_UPDATE:3"}},
        {"chat and moves are never merged",
         {{CHAT, 1, Push::QUEUED}, {CHAT, 2, Push::QUEUED}, {MOVE, 1, Push::QUEUED}, {MOVE, 2, Push::QUEUED}},
         {"CHAT:1", "CHAT:2", "MOVE:1", "MOVE:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IncomingEventQueue q;
        for (const Step& s : c.steps) EXPECT_EQ(q.push_packet(1, packet(s.type, s.n), 10), s.expected) << s.type << s.n;
        EXPECT_EQ(drain(q), c.delivered);
        EXPECT_EQ(q.bytes(), 0u);
    }
}

TEST(IncomingEventQueue, a_state_already_taken_is_not_superseded_and_connections_stay_apart) {
    IncomingEventQueue q;
    q.push_packet(1, packet(OnlineMsgType::LOBBY_STATE, 1), 10);
    ASSERT_TRUE(q.take());
    // The first one is on screen already: the next is a new entry.
    EXPECT_EQ(q.push_packet(1, packet(OnlineMsgType::LOBBY_STATE, 2), 10), Push::QUEUED);
    // Another connection's state never replaces this one's.
    EXPECT_EQ(q.push_packet(2, packet(OnlineMsgType::LOBBY_STATE, 3), 10), Push::QUEUED);
    EXPECT_EQ(drain(q), (std::vector<std::string>{"LOBBY_STATE:2", "LOBBY_STATE:3"}));
}

TEST(IncomingEventQueue, past_a_limit_the_connection_loses_its_waiting_packets_but_not_its_end) {
    struct Case {
        const char* name;
        IncomingEventQueue::Limits limits;
        std::size_t line_bytes;
        int queued;  // packets of the flooding connection taken before one is refused
    };
    // Another connection's packet and the connection event count against the limits too.
    const Case cases[] = {
        {"event limit", {4, 1'000'000}, 10, 2},
        {"byte limit", {1000, 100}, 20, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IncomingEventQueue q(c.limits);
        q.push_connection_event(connection_event(IncomingEvent::Kind::CONNECTED, 1));
        q.push_packet(7, packet(OnlineMsgType::CHAT, 70), c.line_bytes);
        int queued = 0;
        while (q.push_packet(1, packet(OnlineMsgType::CHAT, queued), c.line_bytes) == Push::QUEUED) ++queued;
        EXPECT_EQ(queued, c.queued);
        // A full queue still takes the end of the connection.
        q.push_connection_event(connection_event(IncomingEvent::Kind::ENDED, 1));
        EXPECT_EQ(drain(q), (std::vector<std::string>{"#other", "CHAT:70", "#ended"}));
        EXPECT_EQ(q.bytes(), 0u);
    }
}

TEST(IncomingEventQueue, replacing_a_state_counts_its_new_size) {
    IncomingEventQueue q({100, 1000});
    q.push_packet(1, packet(OnlineMsgType::LOBBY_STATE, 1), 100);
    q.push_packet(1, packet(OnlineMsgType::LOBBY_STATE, 2), 400);
    EXPECT_EQ(q.bytes(), 400u);
    EXPECT_EQ(q.size(), 1u);
    // 400 waiting: a 700-byte chat line would pass the limit.
    EXPECT_EQ(q.push_packet(1, packet(OnlineMsgType::CHAT, 1), 700), Push::OVERFLOW);
    EXPECT_TRUE(q.empty());
}

}  // namespace
}  // namespace korvane
