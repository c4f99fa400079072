// Packets whose payloads are far larger than any client makes: the core refuses them by
// their size before reading them into records (which, for keyed values, costs the square
// of their number).

#include "server_core_fixture.h"

namespace korvane::test {
namespace {

std::string many_keys_object(int keys) {
    std::string text = "{";
    for (int i = 0; i < keys; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":\"x\"";
    return text + "}";
}

std::string many_stages(int stages) {
    std::string text = "[";
    for (int i = 0; i < stages; ++i) text += i ? ",{}" : "{}";
    return text + "]";
}

TEST_F(ServerCoreTest, oversized_settings_and_stage_lists_are_refused_unread) {
    const ConnectionId host = login("alice");
    send(host, OnlinePacket::build_room_create("R"));
    const auto updates = RecordingOutbox::of_type(out.take(host), "ROOM_UPDATE");
    ASSERT_FALSE(updates.empty());
    ASSERT_TRUE(updates.back().room_id);
    const std::string room = *updates.back().room_id;
    const ConnectionId guest = login("bob");
    struct Case {
        const char* name;
        ConnectionId from;
        std::string line;
        std::string error;  // empty: accepted
    };
    const Case cases[] = {
        {"settings with 200,000 colour keys", host,
         "{\"type\": \"PLAYER_SETTINGS\", \"room_id\": \"" + room + "\", \"payload\": {\"cube_colors\": " + many_keys_object(200000) + "}}",
         "Player settings too large."},
        {"settings of a usual size", host,
         "{\"type\": \"PLAYER_SETTINGS\", \"room_id\": \"" + room + "\", \"payload\": {\"cube_colors\": " + many_keys_object(12) + "}}",
         ""},
        {"500,000 matchmaking stages", guest,
         "{\"type\": \"MATCHMAKING_JOIN\", \"payload\": {\"cube_size\": 3, \"stages\": " + many_stages(500000) + "}}",
         "Too many matchmaking stages."},
        {"twenty stages", guest,
         "{\"type\": \"MATCHMAKING_JOIN\", \"payload\": {\"cube_size\": 3, \"stages\": " + many_stages(20) + "}}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.take(c.from);
        core->line_received(c.from, c.line);
        std::vector<std::string> errors;
        for (const auto& p : RecordingOutbox::of_type(out.take(c.from), "ERROR")) errors.push_back(payload_text(p.payload, "message"));
        EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    }
}

}  // namespace
}  // namespace korvane::test
