// Random packets of every type, with payload values of every JSON kind, from logged-in and
// anonymous connections that come and go, on a clock that jumps: the core must answer
// with well-formed packets only, never throw or crash, and keep its bookkeeping straight.

#include "server/battle_server_core.h"
#include "server_core_fixture.h"

#include <nlohmann/json.hpp>

#include <random>

namespace korvane::test {
namespace {

using nlohmann::ordered_json;

class RandomInput {
public:
    explicit RandomInput(std::uint64_t seed) : _rng(seed) {}
    int below(int n) { return static_cast<int>(_rng() % static_cast<std::uint64_t>(n)); }
    ordered_json value(int depth = 0) {
        switch (below(depth > 2 ? 7 : 9)) {
            case 0: return nullptr;
            case 1: return below(2) == 0;
            case 2: return static_cast<std::int64_t>(_rng()) >> below(60);
            case 3: return -static_cast<double>(below(100000)) / 7.0;
            case 4: return text();
            case 5: return std::string(static_cast<std::size_t>(below(3000)), 'x');
            case 6: return below(10) - 3;
            case 7: {
                ordered_json a = ordered_json::array();
                for (int i = below(4); i > 0; --i) a.push_back(value(depth + 1));
                return a;
            }
            default: {
                ordered_json o = ordered_json::object();
                for (int i = below(4); i > 0; --i) o[key()] = value(depth + 1);
                return o;
            }
        }
    }
    std::string key() {
        static const char* keys[] = {"user_id", "password", "password_hashed", "display_name", "player_name",
                                     "stealth", "channel", "message", "target", "room_name", "max_players",
                                     "cube_size", "comment", "allow_spectators", "role", "action", "timestamp",
                                     "solve_start_timestamp", "time_ms", "move_count", "local_timestamp",
                                     "avg_time_ms", "stages", "require_mutual", "friend_user_id", "old_password",
                                     "new_password", "cube_colors", "key_maps_by_size", "protocol_version"};
        return keys[below(static_cast<int>(std::size(keys)))];
    }
    std::string text() {
        static const char* texts[] = {"", "R", "R'", "Global", "DM", "Room", "System", "EN", "alice", "bob",
                                      "carol", "/login x", "/kick bob", "/announce hi", "1", "2", "999", "-1",
                                      "\xE3\x81\x82", "<b>", "queued", "(1,0)", "/"};
        return texts[below(static_cast<int>(std::size(texts)))];
    }
    std::uint64_t raw() { return _rng(); }

private:
    std::mt19937_64 _rng;
};

TEST_F(ServerCoreTest, random_packets_never_break_the_server) {
    RandomInput in(20261216);
    std::vector<ConnectionId> open_ids;
    for (const char* name : {"alice", "bob", "carol"}) open_ids.push_back(login(name));
    open_ids.push_back(open());
    int closed = 0;
    const auto& types = OnlineMsgType::all();
    for (int step = 0; step < 6000; ++step) {
        SCOPED_TRACE(step);
        const int action = in.below(100);
        if (action < 2 && open_ids.size() > 1) {
            const std::size_t i = static_cast<std::size_t>(in.below(static_cast<int>(open_ids.size())));
            core->connection_closed(open_ids[i]);
            open_ids.erase(open_ids.begin() + static_cast<std::ptrdiff_t>(i));
            ++closed;
            continue;
        }
        if (action < 4) {
            const char* names[] = {"alice", "bob", "carol", "dave"};
            open_ids.push_back(in.below(2) ? login(names[in.below(4)]) : open());
            continue;
        }
        if (action < 8) {
            advance(in.below(20000), 500);
            continue;
        }
        ordered_json payload = ordered_json::object();
        for (int k = in.below(6); k > 0; --k) payload[in.key()] = in.below(3) ? ordered_json(in.text()) : in.value();
        std::optional<std::string> room_id;
        if (in.below(3)) room_id = in.text();
        const ConnectionId who = open_ids[static_cast<std::size_t>(in.below(static_cast<int>(open_ids.size())))];
        const std::string_view type = types[static_cast<std::size_t>(in.below(static_cast<int>(types.size())))];
        ASSERT_NO_THROW(send(who, OnlinePacket::build(type, payload, room_id)));
        if (in.below(50) == 0) {
            ASSERT_NO_THROW(core->line_received(who, std::string(in.below(200), '{')));
        }
    }
    // Every connection the core still knows is one the test has not closed.
    EXPECT_LE(core->connection_count(), open_ids.size());
    EXPECT_LE(core->session_count(), core->connection_count());
    for (const ConnectionId id : open_ids) core->connection_closed(id);
    EXPECT_EQ(core->connection_count(), 0u);
    EXPECT_EQ(core->session_count(), 0u);
    EXPECT_EQ(core->room_count(), 0u);
    EXPECT_EQ(core->queued_matches(), 0u);
    EXPECT_GT(closed, 0);
}

}  // namespace
}  // namespace korvane::test
