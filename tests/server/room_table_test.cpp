#include "server/room_table.h"

#include "protocol/online_payloads.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The server around the table: connection names and the packets each got.
class RoomHostRecord : public RoomTable::Host {
public:
    void room_send(ConnectionId id, const std::string& bytes) override {
        const auto p = OnlinePacket::parse(std::string_view(bytes).substr(0, bytes.size() - 1));
        ASSERT_TRUE(p) << bytes;
        got[id].push_back(*p);
    }
    const std::string* room_member_name(ConnectionId id) const override {
        const auto it = names.find(id);
        return it == names.end() ? nullptr : &it->second;
    }
    void rooms_changed() override { ++changes; }
    void room_charge(ConnectionId payer, std::size_t bytes) override { charged[payer] += bytes; }

    // The last ROOM_UPDATE that the connection got.
    RoomInfo info(ConnectionId id) const {
        const auto& packets = got.at(id);
        for (auto it = packets.rbegin(); it != packets.rend(); ++it)
            if (it->type == OnlineMsgType::ROOM_UPDATE) return RoomInfo::from_payload(it->payload);
        ADD_FAILURE() << "no room update for " << id;
        return {};
    }
    std::vector<std::string> countdown_players(ConnectionId id) const {
        for (const auto& p : got.at(id))
            if (p.type == OnlineMsgType::BATTLE_COUNTDOWN) return p.payload.at("players").get<std::vector<std::string>>();
        return {};
    }

    std::map<ConnectionId, std::string> names{{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}};
    std::map<ConnectionId, std::vector<ReceivedPacket>> got;
    std::map<ConnectionId, std::size_t> charged;
    int changes = 0;
};

class RoomTableTest : public testing::Test {
protected:
    std::uint64_t open(int seats, ConnectionId host = 1) {
        RoomTable::Spec spec;
        spec.name = "R";
        spec.max_players = seats;
        return rooms.open(spec, host);
    }

    ServerLimits limits;
    test::TestClock clock;
    LoopStallMeter stalls{20, 250, 60000};
    std::mt19937_64 rng{7};
    RoomHostRecord host;
    RoomTable rooms{limits, clock, stalls, rng, nullptr, host};
};

TEST_F(RoomTableTest, the_host_passes_to_the_first_player_left_and_to_a_watcher_only_without_one) {
    struct Case {
        const char* name;
        std::vector<bool> spectators;  // of connections 1.., 1 the host
        std::string next_host;
    };
    const Case cases[] = {
        {"a player before an earlier spectator", {false, true, false}, "C"},
        {"a spectator when no player is left", {false, true}, "B"},
        {"the first of several players", {false, false, false}, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t key = open(4);
        for (std::size_t i = 0; i < c.spectators.size(); ++i) rooms.enter(i + 1, key, c.spectators[i]);
        rooms.leave(1);
        EXPECT_EQ(rooms.room_of(1), 0u);
        EXPECT_EQ(host.info(2).host_name, c.next_host);
        for (std::size_t i = 2; i <= c.spectators.size(); ++i) rooms.leave(i);
        EXPECT_EQ(rooms.size(), 0u) << "the last one out closes the room";
        EXPECT_FALSE(rooms.contains(key));
    }
}

TEST_F(RoomTableTest, battles_follow_the_order_in_which_seats_were_taken) {
    const std::uint64_t key = open(3);
    rooms.enter(1, key, false);
    rooms.enter(2, key, false);
    rooms.enter(3, key, true);
    EXPECT_EQ(host.info(1).seated_list, (std::vector<std::string>{"A", "B"}));
    // A leaves its seat and takes one again: now after B, and after C who sat down meanwhile.
    EXPECT_EQ(rooms.seat(1, false), "");
    EXPECT_EQ(rooms.seat(3, true), "");
    EXPECT_EQ(rooms.seat(1, true), "");
    EXPECT_EQ(host.info(1).seated_list, (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(rooms.force_start(2), "Only the host can start the battle.");
    EXPECT_EQ(rooms.force_start(1), "");
    EXPECT_EQ(host.countdown_players(3), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_TRUE(rooms.competing(1));
    EXPECT_EQ(rooms.seat(2, false), "Seats do not change during a battle.");
}

TEST_F(RoomTableTest, a_full_room_starts_once_everybody_is_ready_and_a_free_seat_leaves_it_to_the_host) {
    const std::uint64_t key = open(3);
    rooms.enter(1, key, false);
    rooms.enter(2, key, false);
    EXPECT_EQ(rooms.ready(1, true), "");
    EXPECT_EQ(rooms.ready(2, true), "");
    EXPECT_EQ(rooms.judge(key).phase(), RoomState::WAITING) << "a seat is free";
    EXPECT_TRUE(host.info(1).can_force_start);
    rooms.enter(3, key, false);
    EXPECT_EQ(rooms.judge(key).phase(), RoomState::WAITING);
    EXPECT_EQ(rooms.ready(3, true), "");
    EXPECT_EQ(rooms.judge(key).phase(), RoomState::COUNTDOWN);
    // A newcomer during the battle watches from no seat, as later players do while the
    // room may be watched.
    rooms.enter(4, key, false);
    EXPECT_EQ(host.info(4).seated_list.size(), 3u);
    EXPECT_EQ(rooms.may_join(key, false), "");
    EXPECT_EQ(rooms.ready(4, true), "Take a seat first.");
}

}  // namespace
}  // namespace korvane
