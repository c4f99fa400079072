// Players' settings in rooms: what goes out, how often, to whom, at what pace, and who pays
// for it in the budget of answers.

#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "server/password_hasher.h"
#include "server/room_table.h"
#include "server_core_fixture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

// A PLAYER_SETTINGS packet of about `keys` × 6 key-map entries, told apart by its colour.
std::string settings_packet(const std::string& room, const std::string& colour, int keys = 8) {
    PlayerSettings s;
    s.player_name = "anybody";
    s.cube_colors["U"] = colour;
    for (int size = 2; size <= 7; ++size) {
        KeyMap map;
        for (int k = 0; k < keys; ++k) map["Key" + std::to_string(k)] = "R2'";
        s.key_maps_by_size.insert_or_assign(size, std::move(map));
    }
    return OnlinePacket::build("PLAYER_SETTINGS", s.to_payload(), room);
}

class SettingsRelayTest : public ServerCoreTest {
protected:
    // Accounts straight into the file: tests with many members would wait for the
    // registration budget otherwise.
    ConnectionId member(const std::string& name) {
        if (!store.find(name))
            store.add({name, name, PasswordHasher::make_record(OnlinePacket::_hash_password("pw-" + name), 1000)});
        return login(name);
    }
    // `host` makes a room of `seats`; `players` join and take the free seats, `watchers` watch.
    std::string room_of(ConnectionId host, int seats, const std::vector<ConnectionId>& players,
                        const std::vector<ConnectionId>& watchers = {}) {
        send(host, OnlinePacket::build_room_create("R", std::nullopt, seats));
        const std::string id = *out.take(host).back().room_id;
        for (const ConnectionId p : players) send(p, OnlinePacket::build_room_join(id));
        for (const ConnectionId w : watchers) send(w, OnlinePacket::build_room_join(id, std::nullopt, PlayerRole::SPECTATOR));
        return id;
    }
    // The colours of the settings the connection got since the last look, by sender.
    std::vector<std::pair<std::string, std::string>> settings_got(ConnectionId id) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const ReceivedPacket& p : RecordingOutbox::of_type(out.take(id), "PLAYER_SETTINGS")) {
            const PlayerSettings s = PlayerSettings::from_payload(p.payload);
            got.emplace_back(s.player_name, s.cube_colors.count("U") ? s.cube_colors.at("U") : std::string());
        }
        return got;
    }
    using Got = std::vector<std::pair<std::string, std::string>>;
};

TEST_F(SettingsRelayTest, a_member_sending_settings_over_and_over_is_relayed_its_latest_once_an_interval) {
    const ConnectionId alice = member("alice");
    const ConnectionId bob = member("bob");
    const std::string id = room_of(alice, 2, {bob});
    out.take(bob);

    send(alice, settings_packet(id, "#000001"));
    EXPECT_EQ(settings_got(bob), (Got{{"alice", "#000001"}})) << "the first goes out at once";
    for (const char* colour : {"#000002", "#000003", "#000004"}) {
        advance(100);
        send(alice, settings_packet(id, colour));
    }
    EXPECT_TRUE(settings_got(bob).empty()) << "within the interval they wait";
    advance(700);
    EXPECT_EQ(settings_got(bob), (Got{{"alice", "#000004"}})) << "then only the latest goes";
    advance(3000);
    EXPECT_TRUE(settings_got(bob).empty());

    // The same again (the client sends them on taking a seat too) goes to nobody.
    send(alice, settings_packet(id, "#000004"));
    advance(2000);
    EXPECT_TRUE(settings_got(bob).empty());
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(alice), "ERROR").empty());
}

TEST_F(SettingsRelayTest, a_watchers_settings_go_out_once_it_takes_a_seat) {
    const ConnectionId alice = member("alice");
    const ConnectionId bob = member("bob");
    const ConnectionId carol = member("carol");
    const std::string id = room_of(alice, 3, {}, {bob});
    send(bob, settings_packet(id, "#00000B"));
    advance(1500);
    EXPECT_TRUE(settings_got(alice).empty()) << "nobody shows a watcher's colours or keys";

    send(carol, OnlinePacket::build_room_join(id));
    EXPECT_TRUE(settings_got(carol).empty());
    send(bob, OnlinePacket::build("SEAT_TAKE", std::nullopt, id));
    advance(100);
    EXPECT_EQ(settings_got(alice), (Got{{"bob", "#00000B"}}));
    EXPECT_EQ(settings_got(carol), (Got{{"bob", "#00000B"}}));
}

TEST_F(SettingsRelayTest, a_joiner_is_sent_the_seated_players_settings_within_its_rate_and_keeps_it_across_rooms) {
    ServerLimits limits = fast_limits();
    limits.settings_bytes_per_second = 4096;
    limits.settings_burst_bytes = 4096;
    make_core(limits);
    std::vector<ConnectionId> seated;
    for (const char* name : {"p0", "p1", "p2", "p3"}) seated.push_back(member(name));
    const std::string id = room_of(seated[0], 4, {seated[1], seated[2], seated[3]});
    std::size_t packet = 0;
    for (std::size_t i = 0; i < seated.size(); ++i) {
        const std::string bytes = settings_packet(id, "#00000" + std::to_string(i), 20);
        packet = bytes.size();
        send(seated[i], bytes);
    }
    ASSERT_GT(packet, 1500u);
    ASSERT_LT(packet, 4096u);
    advance(3000);

    const ConnectionId joiner = member("joiner");
    send(joiner, OnlinePacket::build_room_join(id, std::nullopt, PlayerRole::SPECTATOR));
    const std::size_t at_once = settings_got(joiner).size();
    EXPECT_GE(at_once, 1u);
    EXPECT_LT(at_once, 4u) << "no more at once than its burst";

    // Out and in again at once: the budget it spent goes with it, so nothing comes now.
    send(joiner, OnlinePacket::build("ROOM_LEAVE", std::nullopt, id));
    send(joiner, OnlinePacket::build_room_join(id, std::nullopt, PlayerRole::SPECTATOR));
    EXPECT_TRUE(settings_got(joiner).empty());
    // The four at its rate: about a packet every half second.
    std::size_t got = 0;
    for (int s = 0; s < 3; ++s) {
        const std::size_t was = out.bytes_sent[joiner];
        advance(1000, 20);
        EXPECT_LE(out.bytes_sent[joiner] - was, 4096u + packet) << "second " << s;
        got += settings_got(joiner).size();
    }
    EXPECT_EQ(got, 4u);
    advance(3000, 20);
    EXPECT_TRUE(settings_got(joiner).empty()) << "each of them once";
}

TEST_F(SettingsRelayTest, with_the_shipped_limits_a_joiner_of_a_full_room_is_sent_far_less_than_a_non_reader_may_hold) {
    const ServerLimits shipped;
    std::vector<ConnectionId> members;
    for (int i = 0; i < 4 + shipped.max_spectators; ++i) members.push_back(member("m" + std::to_string(i)));
    const std::vector<ConnectionId> players(members.begin() + 1, members.begin() + 4);
    const std::vector<ConnectionId> watchers(members.begin() + 4, members.end() - 1);
    const std::string id = room_of(members[0], 4, players, watchers);
    std::size_t largest = 0;
    for (std::size_t i = 0; i + 1 < members.size(); ++i) {
        // As large as the server relays: just under its 16 KiB.
        const std::string bytes = settings_packet(id, "#0000" + std::to_string(10 + i), 162);
        largest = std::max(largest, bytes.size());
        send(members[i], bytes);
        ASSERT_TRUE(RecordingOutbox::of_type(out.take(members[i]), "ERROR").empty()) << "too large to be relayed at all";
    }
    ASSERT_GT(largest, 15000u);
    advance(5000);

    const ConnectionId joiner = members.back();
    const std::size_t before = out.bytes_sent[joiner];
    send(joiner, OnlinePacket::build_room_join(id, std::nullopt, PlayerRole::SPECTATOR));
    const std::size_t at_once = out.bytes_sent[joiner] - before;
    EXPECT_EQ(settings_got(joiner).size(), 4u) << "the seated four, within the burst";
    EXPECT_LE(at_once, static_cast<std::size_t>(shipped.settings_burst_bytes) + largest + 4096u);
    EXPECT_LT(at_once, shipped.max_queued_bytes / 3);
}

TEST_F(SettingsRelayTest, the_sender_pays_for_every_settings_packet_and_a_joiner_for_what_it_is_owed) {
    const ConnectionId alice = member("alice");
    const ConnectionId bob = member("bob");
    const ConnectionId carol = member("carol");
    const std::string id = room_of(alice, 2, {}, {bob, carol});
    out.take(bob);

    const auto charged_for = [&](ConnectionId who, const std::function<void()>& what) {
        const std::size_t was = out.charged[who];
        what();
        return out.charged[who] - was;
    };
    const std::size_t alice_first = charged_for(alice, [&] { send(alice, settings_packet(id, "#0000A1")); });
    const auto relayed = RecordingOutbox::of_type(out.sent[bob], "PLAYER_SETTINGS");
    ASSERT_EQ(relayed.size(), 1u);
    const std::size_t sent = OnlinePacket::build("PLAYER_SETTINGS", relayed[0].payload, relayed[0].room_id).size();
    EXPECT_EQ(alice_first, 2 * sent) << "its bytes for each of the two others";
    // Coalesced or not, each one costs the same.
    EXPECT_EQ(charged_for(alice, [&] { send(alice, settings_packet(id, "#0000A2")); }), 2 * sent);
    // A watcher's goes to nobody and costs it all the same (carol's name is as long as alice's).
    EXPECT_EQ(charged_for(carol, [&] { send(carol, settings_packet(id, "#0000C1")); }), 2 * sent);
    out.take(alice);
    out.take(bob);
    out.take(carol);

    advance(2000);
    const ConnectionId dave = member("dave");
    const std::size_t dave_charged = charged_for(dave, [&] { send(dave, OnlinePacket::build_room_join(id)); });
    std::size_t update = 0;
    for (const ReceivedPacket& p : RecordingOutbox::of_type(out.sent[bob], "ROOM_UPDATE"))
        update = OnlinePacket::build("ROOM_UPDATE", p.payload, p.room_id).size();
    ASSERT_GT(update, 0u);
    // Its room state to the four members, and alice's settings it was owed (not the
    // watcher's).
    EXPECT_EQ(dave_charged, 4 * update + sent);
    EXPECT_EQ(settings_got(dave).size(), 1u);
}

TEST_F(SettingsRelayTest, one_tick_sends_a_bounded_slice_of_settings_and_the_rooms_take_turns) {
    ServerLimits limits = fast_limits();
    limits.settings_bytes_per_second = limits.settings_burst_bytes = 1e12;  // only the tick's bound
    make_core(limits);
    constexpr int ROOMS = 8;
    std::vector<std::vector<ConnectionId>> rooms;
    std::vector<std::string> ids;
    for (int r = 0; r < ROOMS; ++r) {
        std::vector<ConnectionId> m;
        for (int i = 0; i < 10; ++i) m.push_back(member("r" + std::to_string(r) + "m" + std::to_string(i)));
        ids.push_back(room_of(m[0], 4, {m[1], m[2], m[3]}, std::vector<ConnectionId>(m.begin() + 4, m.end())));
        rooms.push_back(std::move(m));
    }
    // Each seated player's settings twice: the second ones all fall due in the same tick.
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < ROOMS; ++r)
            for (int i = 0; i < 4; ++i) send(rooms[r][i], settings_packet(ids[r], "#00000" + std::to_string(pass), 160));
    for (auto& m : rooms)
        for (const ConnectionId c : m) out.take(c);

    clock.advance(1000);
    // The settings bytes the room's members have waiting (the lobby's lists go to them too).
    const auto room_bytes = [&](int r) {
        std::size_t n = 0;
        for (const ConnectionId c : rooms[r])
            for (const ReceivedPacket& p : RecordingOutbox::of_type(out.sent[c], "PLAYER_SETTINGS"))
                n += OnlinePacket::build("PLAYER_SETTINGS", p.payload, p.room_id).size();
        return n;
    };
    std::vector<std::size_t> start;
    for (int r = 0; r < ROOMS; ++r) start.push_back(room_bytes(r));
    std::set<int> reached;
    for (int t = 0; t < ROOMS; ++t) {
        std::size_t before = 0;
        for (int r = 0; r < ROOMS; ++r) before += room_bytes(r);
        core->tick();
        std::size_t after = 0;
        for (int r = 0; r < ROOMS; ++r) {
            after += room_bytes(r);
            if (room_bytes(r) > start[r]) reached.insert(r);
        }
        EXPECT_LE(after - before, RoomTable::MAX_SETTINGS_BYTES_PER_TICK + 16384u) << "tick " << t;
    }
    EXPECT_EQ(reached.size(), static_cast<std::size_t>(ROOMS)) << "every room had a turn";
    // And in the end everybody has every seated player's latest.
    for (int t = 0; t < 200; ++t) core->tick();
    for (int r = 0; r < ROOMS; ++r)
        for (int i = 0; i < 10; ++i) {
            const auto got = settings_got(rooms[r][i]);
            EXPECT_EQ(got.size(), i < 4 ? 3u : 4u) << r << "/" << i;
            for (const auto& [who, colour] : got) EXPECT_EQ(colour, "#000001");
        }
}

}  // namespace
}  // namespace korvane::test
