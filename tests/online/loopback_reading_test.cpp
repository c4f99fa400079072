// The protocol reader against bytes that really crossed a TCP connection: the loopback
// server writes them the way a server may (split, merged, CRLF, junk, huge lines) and a
// plain client socket feeds them to PacketLineReader and OnlinePacket::parse.
#include "protocol/online_codes.h"
#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "online/loopback_battle_server.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::EVENT_WAIT_MS;

using test::LoopbackBattleServer;
using test::RawLoopbackClient;


std::string chat(const std::string& message) {
    ChatMessage m;
    m.channel = "Global";
    m.message = message;
    m.player_name = "bob";
    return OnlinePacket::build(OnlineMsgType::CHAT, m.to_payload());
}

std::vector<std::string> messages(const std::vector<ReceivedPacket>& packets) {
    std::vector<std::string> out;
    for (const auto& p : packets) out.push_back(payload_text(p.payload, "message", "<" + p.type + ">"));
    return out;
}

class LoopbackReading : public testing::Test {
protected:
    void SetUp() override {
        client = std::make_unique<RawLoopbackClient>(server.port());
        ASSERT_TRUE(client->connected());
        ASSERT_TRUE(server.wait_for_connections(1, EVENT_WAIT_MS));
    }

    LoopbackBattleServer server;
    std::unique_ptr<RawLoopbackClient> client;
    PacketLineReader reader;
};

TEST_F(LoopbackReading, one_packet_split_over_three_reads_arrives_once_its_newline_has) {
    const std::string bytes = chat("split");
    const std::size_t a = bytes.size() / 3;
    // Each piece is in the client's socket before it reads, so each read brings one piece.
    server.send(bytes.substr(0, a));
    EXPECT_TRUE(client->read_packets(reader, 1, 200).empty());
    server.send(bytes.substr(a, a));
    EXPECT_TRUE(client->read_packets(reader, 1, 200).empty());
    EXPECT_EQ(reader.pending_bytes(), 2 * a);
    server.send(bytes.substr(2 * a));
    const auto packets = client->read_packets(reader, 1, EVENT_WAIT_MS);
    EXPECT_EQ(messages(packets), std::vector<std::string>{"split"});
    EXPECT_EQ(client->reads(), 3);
    EXPECT_EQ(reader.pending_bytes(), 0u);
}

TEST_F(LoopbackReading, packets_merged_into_one_write_come_apart) {
    server.send(chat("one") + chat("two") + OnlinePacket::build(OnlineMsgType::PING) + chat("three"));
    const auto packets = client->read_packets(reader, 4, EVENT_WAIT_MS);
    EXPECT_EQ(messages(packets), (std::vector<std::string>{"one", "two", "<PING>", "three"}));
}

TEST_F(LoopbackReading, crlf_junk_and_bad_utf8_are_survived) {
    std::string crlf = chat("crlf");
    crlf.insert(crlf.size() - 1, "\r");
    server.send_chunks(
        {
            crlf,
            "this is not json\n",
            "[\"CHAT\"]\n",
            "{\"payload\": {}}\n",
            "{\"type\": \"CHAT\", \"payload\": \"x\"}\n",
            "\n\r\n   \n",
            "{\"type\": \"CHAT\", \"payload\": {\"message\": \"bad \xC3\x28 byte\"}}\n",
            std::string("\xFF\xFE\x00\x01 binary junk\n", 17),
            chat("after junk"),
        },
        5);
    const auto packets = client->read_packets(reader, 3, EVENT_WAIT_MS);
    EXPECT_EQ(messages(packets),
              (std::vector<std::string>{"crlf", "bad \xEF\xBF\xBD( byte", "after junk"}));
}

TEST_F(LoopbackReading, a_line_past_four_mib_is_dropped_and_the_next_packet_read) {
    // A valid packet whose line is one byte too long, then a good one: only the second
    // arrives. The huge line goes out in many writes, so it crosses many reads.
    const std::string head = R"({"type": "CHAT", "room_id": null, "payload": {"message": ")";
    const std::string tail = R"("}})";
    const std::size_t fill = PacketLineReader::MAX_LINE_BYTES + 1 - head.size() - tail.size();
    const std::string huge = head + std::string(fill, 'x') + tail + "\n";
    ASSERT_EQ(huge.size(), PacketLineReader::MAX_LINE_BYTES + 2);

    std::thread writer([&] {
        server.send(chat("before"));
        server.send(huge);
        server.send(chat("after"));
    });
    const auto packets = client->read_packets(reader, 2, 20000);
    writer.join();
    EXPECT_EQ(messages(packets), (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(reader.dropped_lines(), 1u);
    EXPECT_GT(client->reads(), 2);
}

TEST_F(LoopbackReading, a_line_of_exactly_four_mib_is_still_a_packet) {
    const std::string head = R"({"type": "CHAT", "room_id": null, "payload": {"message": ")";
    const std::string tail = R"("}})";
    const std::size_t fill = PacketLineReader::MAX_LINE_BYTES - head.size() - tail.size();
    std::thread writer([&] { server.send(head + std::string(fill, 'y') + tail + "\n"); });
    const auto packets = client->read_packets(reader, 1, 20000);
    writer.join();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(payload_text(packets[0].payload, "message").size(), fill);
    EXPECT_EQ(reader.dropped_lines(), 0u);
}

TEST(LoopbackServer, answers_from_its_script_and_records_what_it_got) {
    LoopbackBattleServer server;
    server.answer_login();
    server.reply(OnlineMsgType::ROOM_LIST, OnlinePacket::build(OnlineMsgType::ERROR, ErrorMessage{"no"}.to_payload()),
                 LoopbackBattleServer::Fault::CLOSE);
    RawLoopbackClient client(server.port());
    ASSERT_TRUE(server.wait_for_connections(1, EVENT_WAIT_MS));

    client.send(OnlinePacket::build(OnlineMsgType::PING) + OnlinePacket::build_login("Ayaka", "ayaka01", "pw"));
    PacketLineReader reader;
    auto packets = client.read_packets(reader, 2, EVENT_WAIT_MS);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].type, "PONG");
    EXPECT_EQ(packets[1].type, "LOGIN_OK");
    EXPECT_EQ(payload_text(packets[1].payload, "player_name"), "Ayaka");
    EXPECT_EQ(server.types(), (std::vector<std::string>{"PING", "LOGIN"}));
    EXPECT_EQ(server.raw_received(), OnlinePacket::build(OnlineMsgType::PING) + OnlinePacket::build_login("Ayaka", "ayaka01", "pw"));

    // A scripted fault: the reply goes out, then the server closes.
    client.send(OnlinePacket::build(OnlineMsgType::ROOM_LIST));
    packets = client.read_packets(reader, 4, EVENT_WAIT_MS);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[2].type, "ERROR");
    EXPECT_TRUE(client.at_end());
}

}  // namespace
}  // namespace korvane
