#include "server_core_fixture.h"

#include <nlohmann/json.hpp>

namespace korvane::test {
namespace {

// What a user types that others read: every text either reaches them as it was or is
// refused to its sender with a clear error; nothing hidden gets through.
struct OthersTextCase {
    const char* name;
    std::string text;
    bool refused;
};

const OthersTextCase OTHERS_TEXT_CASES[] = {
    {"NUL", std::string("evil\0x", 6), true},
    {"CR", "a\rb", true},
    {"LF starting a forged line", "hi\n[System] Server: you are banned", true},
    {"right-to-left override", "abc\xe2\x80\xaetxt.exe", true},
    {"zero-width space", "ad\xe2\x80\x8bmin", true},
    {"left-to-right isolate", "a\xe2\x81\xa6" "b", true},
    {"DEL", "a\x7f" "b", true},
    {"tab", "a\tb", true},
    {"family emoji (ZWJ sequence)", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", false},
    {"red heart with emoji selector", "\xe2\x9d\xa4\xef\xb8\x8f", false},
    {"Japanese", "\xe3\x81\x8a\xe7\x96\xb2\xe3\x82\x8c\xe6\xa7\x98", false},
    {"plain", "gg wp", false},
};

class ServerTextsTest : public ServerCoreTest {};

TEST_F(ServerTextsTest, chat_lines_with_hidden_characters_are_refused_and_reach_nobody) {
    const ConnectionId a = login("alice");
    const ConnectionId b = login("bob");
    send(a, OnlinePacket::build_room_create("R"));
    const std::string room_id = *out.take(a).back().room_id;
    send(b, OnlinePacket::build_room_join(room_id, std::string()));
    out.take(a);
    out.take(b);
    for (const char* channel : {"Global", "Room", "DM"}) {
        for (const OthersTextCase& c : OTHERS_TEXT_CASES) {
            SCOPED_TRACE(std::string(channel) + ": " + c.name);
            const std::optional<std::string> target = std::string(channel) == "DM" ? std::optional<std::string>("bob") : std::nullopt;
            send(a, OnlinePacket::build_chat(channel, c.text, std::nullopt, target));
            const auto to_sender = out.take(a);
            const auto to_bob = RecordingOutbox::of_type(out.take(b), "CHAT");
            if (c.refused) {
                ASSERT_EQ(to_sender.size(), 1u);
                EXPECT_EQ(to_sender[0].type, "ERROR");
                EXPECT_EQ(payload_text(to_sender[0].payload, "message"),
                          "Messages may not hold control characters or invisible characters.");
                EXPECT_TRUE(to_bob.empty());
            } else {
                EXPECT_TRUE(to_sender.empty());
                ASSERT_EQ(to_bob.size(), 1u);
                EXPECT_EQ(payload_text(to_bob[0].payload, "message"), c.text);
            }
            clock.advance(1000);  // past the chat rate
        }
    }
}

TEST_F(ServerTextsTest, room_names_and_comments_with_hidden_characters_are_refused) {
    const ConnectionId a = login("alice");
    for (const bool as_comment : {false, true}) {
        for (const OthersTextCase& c : OTHERS_TEXT_CASES) {
            SCOPED_TRACE(std::string(as_comment ? "comment: " : "room name: ") + c.name);
            const std::size_t rooms_before = core->room_count();
            const std::string name = as_comment ? std::string("Room") : c.text;
            const std::string comment = as_comment ? c.text : std::string();
            send(a, OnlinePacket::build_room_create(name, std::nullopt, ONLINE_MAX_ROOM_PLAYERS, 3, comment));
            const auto packets = out.take(a);
            ASSERT_FALSE(packets.empty());
            if (c.refused) {
                EXPECT_EQ(packets.back().type, "ERROR");
                EXPECT_EQ(payload_text(packets.back().payload, "message"),
                          as_comment ? "Comments may not hold control characters or invisible characters."
                                     : "Room names may not hold control characters or invisible characters.");
                EXPECT_EQ(core->room_count(), rooms_before);
            } else {
                const auto updates = RecordingOutbox::of_type(packets, "ROOM_UPDATE");
                ASSERT_FALSE(updates.empty());
                EXPECT_EQ(payload_text(updates.back().payload, "room_name"), name);
                EXPECT_GE(core->room_count(), 1u);
            }
        }
    }
}

TEST_F(ServerTextsTest, an_announcement_with_hidden_characters_is_refused) {
    ServerSecrets secrets;
    secrets.admin_password = "hunter2";
    make_core(fast_limits(), secrets);
    const ConnectionId a = login("alice");
    const ConnectionId b = login("bob");
    send(a, OnlinePacket::build_chat("Global", "/login hunter2"));
    out.take(a);
    send(a, OnlinePacket::build_chat("Global", "/announce restart\xe2\x80\xae" "at noon"));
    const auto packets = out.take(a);
    ASSERT_EQ(RecordingOutbox::types(packets), std::vector<std::string>{"ERROR"});
    EXPECT_EQ(payload_text(packets[0].payload, "message"),
              "Announcements may not hold control characters or invisible characters.");
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(b), "ANNOUNCEMENT").empty());
}

}  // namespace
}  // namespace korvane::test
