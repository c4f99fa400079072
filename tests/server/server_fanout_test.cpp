// The work one user's packets cause for others: friend lists of its followers, the room
// list and lobby state of everybody in the lobby. These go out coalesced, in bounded
// slices per tick, and each receiver gets at most its share.
#include "server/battle_server_core.h"
#include "server/friend_updates.h"
#include "server/lobby_broadcast.h"
#include "server_core_fixture.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

class FanoutTest : public ServerCoreTest {
protected:
    struct Heard {
        std::int64_t at_ms = 0;
        ReceivedPacket packet;
    };

    // An account for login(), made without the registration's budget.
    void add_account(const std::string& id) {
        const std::string record = PasswordHasher::make_record(*PasswordHasher::normalise("pw-" + id, false), 1000);
        ASSERT_EQ(store.add(Account{id, id, record}), AccountStore::AddResult::ADDED);
    }
    // `count` logged-in followers of "star", each following `others` offline accounts besides.
    std::vector<ConnectionId> followers_of_star(int count, int others) {
        if (!store.find("star")) add_account("star");
        for (int i = 0; i < others; ++i) add_account("other" + std::to_string(i));
        std::vector<ConnectionId> ids;
        for (int i = 0; i < count; ++i) {
            const std::string name = "fan" + std::to_string(i);
            add_account(name);
            for (int k = 0; k < others; ++k) store.add_friend(name, "other" + std::to_string(k));
            store.add_friend(name, "star");
            ids.push_back(login(name));
        }
        return ids;
    }
    // Keeps what these connections got so far, with the time it came.
    void listen(const std::vector<ConnectionId>& ids) {
        for (const ConnectionId id : ids)
            for (ReceivedPacket& p : out.take(id)) heard[id].push_back({clock.now_ms(), std::move(p)});
    }
    void step(std::int64_t ms, const std::vector<ConnectionId>& ids) {
        clock.advance(ms);
        core->tick();
        listen(ids);
    }
    std::vector<Heard> heard_of(ConnectionId id, std::string_view type) {
        std::vector<Heard> out_of_type;
        for (const Heard& h : heard[id])
            if (h.packet.type == type) out_of_type.push_back(h);
        return out_of_type;
    }
    static const FriendEntry* entry(const FriendList& list, const std::string& user_id) {
        const auto it = std::find_if(list.friends.begin(), list.friends.end(),
                                     [&](const FriendEntry& e) { return e.user_id == user_id; });
        return it == list.friends.end() ? nullptr : &*it;
    }
    // The FRIEND_LIST packets all these connections have waiting.
    std::size_t waiting_lists(const std::vector<ConnectionId>& ids) {
        std::size_t n = 0;
        for (const ConnectionId id : ids) n += RecordingOutbox::of_type(out.sent[id], "FRIEND_LIST").size();
        return n;
    }

    std::map<ConnectionId, std::vector<Heard>> heard;
};

// ---- Friend lists

TEST_F(FanoutTest, followers_of_a_user_hiding_100_times_a_second_get_a_list_a_second_with_the_last_state) {
    ServerLimits limits = fast_limits();
    limits.profile_change_burst = 1000;  // the allowance has its own test
    make_core(limits);
    const std::vector<ConnectionId> fans = followers_of_star(30, 5);
    const ConnectionId star = login("star");
    for (int i = 0; i < 20; ++i) step(100, fans);
    heard.clear();

    // 101 toggles in a second: the star ends hidden.
    bool hidden = false;
    for (int i = 0; i < 101; ++i) {
        hidden = !hidden;
        send(star, OnlinePacket::build_stealth_toggle(hidden));
        step(10, fans);
    }
    EXPECT_EQ(RecordingOutbox::of_type(out.take(star), "STEALTH_STATUS").size(), 101u) << "each toggle is answered at once";
    for (int i = 0; i < 30; ++i) step(100, fans);

    for (const ConnectionId fan : fans) {
        SCOPED_TRACE(fan);
        const std::vector<Heard> lists = heard_of(fan, "FRIEND_LIST");
        ASSERT_FALSE(lists.empty());
        for (std::size_t i = 1; i < lists.size(); ++i)
            EXPECT_GE(lists[i].at_ms - lists[i - 1].at_ms, 1000) << "list " << i;
        const FriendList last = FriendList::from_payload(lists.back().packet.payload);
        const FriendEntry* s = entry(last, "star");
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->online);
        EXPECT_EQ(s->status, "offline");
        EXPECT_EQ(last.friends.size(), 6u);
    }
    // And then the server has nothing left to do.
    heard.clear();
    for (int i = 0; i < 50; ++i) step(100, fans);
    for (const ConnectionId fan : fans) EXPECT_TRUE(heard_of(fan, "FRIEND_LIST").empty());
}

TEST_F(FanoutTest, a_logout_and_a_login_of_a_much_followed_user_reach_its_followers_in_slices) {
    const std::vector<ConnectionId> fans = followers_of_star(100, 20);
    ConnectionId star = login("star");
    for (int i = 0; i < 20; ++i) step(100, fans);
    heard.clear();

    struct Case {
        const char* name;
        bool login;
    };
    for (const Case c : {Case{"logout", false}, Case{"login", true}}) {
        SCOPED_TRACE(c.name);
        if (c.login)
            star = login("star");
        else
            core->connection_closed(star);
        EXPECT_EQ(waiting_lists(fans), 0u) << "nothing is built for the followers inside the packet's handling";
        clock.advance(1000);
        core->tick();
        const std::size_t first_slice = waiting_lists(fans);
        EXPECT_GT(first_slice, 0u);
        EXPECT_LE(first_slice, BattleServerCore::MAX_FRIEND_LISTS_PER_TICK);
        listen(fans);
        for (int i = 0; i < 10; ++i) {
            clock.advance(20);
            core->tick();
            EXPECT_LE(waiting_lists(fans), BattleServerCore::MAX_FRIEND_LISTS_PER_TICK) << "tick " << i;
            listen(fans);
        }
        for (const ConnectionId fan : fans) {
            SCOPED_TRACE(fan);
            const std::vector<Heard> lists = heard_of(fan, "FRIEND_LIST");
            ASSERT_EQ(lists.size(), 1u);
            const FriendList list = FriendList::from_payload(lists[0].packet.payload);
            const FriendEntry* s = entry(list, "star");
            ASSERT_TRUE(s);
            EXPECT_EQ(s->online, c.login);
            const std::vector<Heard> notes = heard_of(fan, "FRIEND_NOTIFICATION");
            ASSERT_EQ(notes.size(), c.login ? 1u : 0u);
            if (c.login) {
                EXPECT_EQ(payload_text(notes[0].packet.payload, "event"), "login");
                EXPECT_EQ(payload_text(notes[0].packet.payload, "display_name"), "star");
            }
        }
        heard.clear();
    }

    // Back and forth within a second: one list each, showing where it ended.
    core->connection_closed(star);
    star = login("star");
    core->connection_closed(star);
    for (int i = 0; i < 30; ++i) step(100, fans);
    for (const ConnectionId fan : fans) {
        const std::vector<Heard> lists = heard_of(fan, "FRIEND_LIST");
        ASSERT_EQ(lists.size(), 1u) << fan;
        EXPECT_FALSE(entry(FriendList::from_payload(lists[0].packet.payload), "star")->online);
        EXPECT_TRUE(heard_of(fan, "FRIEND_NOTIFICATION").empty()) << "gone again before its login was told";
    }
}

TEST_F(FanoutTest, a_flood_of_friend_list_requests_is_answered_at_a_persons_pace_with_the_newest_list) {
    make_core(fast_limits());
    for (const char* id : {"asker", "pal", "late"}) add_account(id);
    store.add_friend("asker", "pal");
    const ConnectionId asker = login("asker");
    listen({asker});
    const std::size_t at_login = heard_of(asker, "FRIEND_LIST").size();
    // 40 requests a second for three seconds; a friend is added half-way.
    for (int i = 0; i < 120; ++i) {
        if (i == 60) {
            send(asker, OnlinePacket::build_friend_add("late"));
        }
        send(asker, OnlinePacket::build("FRIEND_LIST"));
        step(25, {asker});
    }
    for (int i = 0; i < 60; ++i) step(25, {asker});
    const std::vector<Heard> lists = heard_of(asker, "FRIEND_LIST");
    const std::size_t answered = lists.size() - at_login;
    // A few at once, then one or two a second over the four and a half seconds: not one
    // per request.
    EXPECT_GE(answered, 6u);
    EXPECT_LE(answered, 5u + 2u * 5u);
    // None is lost: the last one shows the friend added on the way.
    const FriendList last = FriendList::from_payload(lists.back().packet.payload);
    EXPECT_TRUE(entry(last, "late"));
    EXPECT_TRUE(entry(last, "pal"));
    // And a person who asks once in a while gets each list at once.
    for (int i = 0; i < 3; ++i) {
        step(5000, {asker});
        const std::size_t before = heard_of(asker, "FRIEND_LIST").size();
        send(asker, OnlinePacket::build("FRIEND_LIST"));
        listen({asker});
        EXPECT_EQ(heard_of(asker, "FRIEND_LIST").size(), before + 1) << i;
    }
}

TEST_F(FanoutTest, hiding_and_renaming_take_from_one_allowance_per_account) {
    enum class Act { HIDE, RENAME, RECONNECT };
    struct Step {
        std::int64_t after_ms;
        Act act;
        bool allowed;
        const char* refusal = nullptr;  // the exact text, where it is checked
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const auto pace = [](int n, std::int64_t every_ms) {
        std::vector<Step> steps;
        for (int i = 0; i < n; ++i) steps.push_back({every_ms, i % 2 ? Act::RENAME : Act::HIDE, true});
        return steps;
    };
    std::vector<Step> burst = pace(6, 100);
    burst.push_back({100, Act::HIDE, false, "Too many changes; try again in 10 s."});
    burst.push_back({100, Act::RENAME, false, "Too many changes; try again in 10 s."});
    burst.push_back({10'000, Act::RENAME, true});
    burst.push_back({100, Act::HIDE, false});
    std::vector<Step> reconnect = pace(6, 100);
    reconnect.push_back({100, Act::RECONNECT, true});
    reconnect.push_back({100, Act::HIDE, false});
    const Case cases[] = {
        {"a person's pace: one change every ten seconds for two minutes", pace(12, 10'000)},
        {"six at once, then one every ten seconds", burst},
        {"a new connection starts with what the old one left", reconnect},
    };
    int user = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "changer" + std::to_string(user++);
        ConnectionId conn = login(id);
        bool hidden = false;
        std::string name = id;
        int renames = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE(i);
            clock.advance(s.after_ms);
            core->tick();
            out.take(conn);
            if (s.act == Act::RECONNECT) {
                core->connection_closed(conn);
                conn = login(id, hidden);
                continue;
            }
            const std::string wanted = id + "-" + std::to_string(++renames);
            send(conn, s.act == Act::HIDE ? OnlinePacket::build_stealth_toggle(!hidden) : OnlinePacket::build_update_profile(wanted));
            const std::vector<ReceivedPacket> packets = out.take(conn);
            const std::vector<ReceivedPacket> errors = RecordingOutbox::of_type(packets, "ERROR");
            if (s.allowed) {
                EXPECT_TRUE(errors.empty());
                if (s.act == Act::HIDE) hidden = !hidden;
                if (s.act == Act::RENAME) name = wanted;
            } else {
                ASSERT_EQ(errors.size(), 1u);
                const std::string text = payload_text(errors[0].payload, "message");
                if (s.refusal) {
                    EXPECT_EQ(text, s.refusal);
                }
                EXPECT_EQ(text.rfind("Too many changes; try again in ", 0), 0u) << text;
            }
            if (s.act == Act::HIDE) {
                const auto status = RecordingOutbox::of_type(packets, "STEALTH_STATUS");
                ASSERT_EQ(status.size(), 1u) << "a refusal still says what is in force";
                EXPECT_EQ(StealthStatus::from_payload(status[0].payload).stealth, hidden);
            } else {
                EXPECT_EQ(RecordingOutbox::of_type(packets, "UPDATE_PROFILE_OK").size(), s.allowed ? 1u : 0u);
                EXPECT_EQ(store.find(id)->display_name, name);
            }
        }
    }
}

// ---- Room lists

TEST_F(FanoutTest, room_churn_gives_each_lobby_listener_its_byte_budget_and_the_last_list) {
    std::string emoji40, emoji100;
    for (int i = 0; i < 40; ++i) emoji40 += "\xF0\x9F\x98\x80";
    for (int i = 0; i < 100; ++i) emoji100 += "\xF0\x9F\x8E\xB2";
    for (int i = 0; i < 200; ++i) {
        const std::string owner = "host" + std::to_string(i);
        add_account(owner);
        send(login(owner), OnlinePacket::build_room_create(emoji40, std::nullopt, 4, 3, emoji100));
    }
    ASSERT_EQ(core->room_count(), 200u);
    std::vector<ConnectionId> lobby;
    for (int i = 0; i < 100; ++i) {
        add_account("watcher" + std::to_string(i));
        lobby.push_back(login("watcher" + std::to_string(i)));
    }
    add_account("churner");
    const ConnectionId churner = login("churner");
    for (int i = 0; i < 30; ++i) step(100, lobby);
    heard.clear();
    std::map<ConnectionId, std::size_t> bytes_before;
    for (const ConnectionId id : lobby) bytes_before[id] = out.bytes_sent[id];

    // Twenty rooms a second made and left, for ten seconds.
    const double budget = ServerLimits{}.lobby_list_bytes_per_second;
    std::size_t list_bytes = 0;  // the largest one list
    std::size_t seen = bytes_before[lobby[0]];
    for (int i = 0; i < 200; ++i) {
        send(churner, OnlinePacket::build_room_create(emoji40, std::nullopt, 4, 3, emoji100));
        send(churner, OnlinePacket::build("ROOM_LEAVE"));
        out.take(churner);
        clock.advance(50);
        core->tick();
        std::size_t lists_this_tick = 0;
        for (const ConnectionId id : lobby) lists_this_tick += RecordingOutbox::of_type(out.sent[id], "ROOM_LIST").size();
        listen(lobby);
        list_bytes = std::max(list_bytes, out.bytes_sent[lobby[0]] - seen);
        seen = out.bytes_sent[lobby[0]];
        if (lists_this_tick > 0) {
            EXPECT_LE(lists_this_tick, std::max<std::size_t>(1, BattleServerCore::MAX_LOBBY_BYTES_PER_TICK / (100 * 1024)));
        }
    }
    ASSERT_GT(list_bytes, 100u * 1024u) << "the list is as large as meant";
    for (const ConnectionId id : lobby) {
        SCOPED_TRACE(id);
        const std::size_t got = out.bytes_sent[id] - bytes_before[id];
        // Ten seconds of the budget, plus the list that opened them.
        EXPECT_LE(static_cast<double>(got), budget * 10 + static_cast<double>(list_bytes) * 1.1);
        const std::vector<Heard> lists = heard_of(id, "ROOM_LIST");
        ASSERT_FALSE(lists.empty());
        for (std::size_t i = 1; i < lists.size(); ++i) EXPECT_GE(lists[i].at_ms - lists[i - 1].at_ms, 1000);
    }

    // When it stops, everybody ends with the list as it is.
    for (int i = 0; i < 100; ++i) step(100, lobby);
    out.take(churner);
    send(churner, OnlinePacket::build("ROOM_LIST"));
    const auto now_list = RecordingOutbox::of_type(out.take(churner), "ROOM_LIST");
    ASSERT_EQ(now_list.size(), 1u);
    const RoomList expected = RoomList::from_payload(now_list[0].payload);
    EXPECT_EQ(expected.rooms.size(), 200u);
    for (const ConnectionId id : lobby) {
        const std::vector<Heard> lists = heard_of(id, "ROOM_LIST");
        ASSERT_FALSE(lists.empty());
        EXPECT_EQ(RoomList::from_payload(lists.back().packet.payload), expected) << id;
    }
}

// ---- The two queues on their own

TEST(FriendUpdatesTest, a_receiver_is_due_once_per_interval_with_its_friends_logins) {
    FriendUpdates u(1000);
    u.subject_changed("star", false);
    u.subject_changed("star", true);
    u.subject_changed("star", false);
    u.subject_changed("moon", false);
    const auto subjects = u.take_subjects(10);
    ASSERT_EQ(subjects.size(), 2u) << "a subject is looked up once however often it changed";
    EXPECT_EQ(subjects[0].user_key, "star");
    EXPECT_TRUE(subjects[0].login) << "a login among the changes is kept";
    EXPECT_FALSE(subjects[1].login);
    EXPECT_EQ(u.subjects_waiting(), 0u);

    u.sent(1, 5000);
    u.mark(1, "star", 5100);
    u.mark(1, "star", 5200);
    u.mark(2, "", 5300);  // never sent before: due at once
    for (int i = 0; i < 20; ++i) u.mark(1, "friend" + std::to_string(i), 5400);
    auto due = u.next_due(5300);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->receiver, 2u);
    EXPECT_FALSE(u.next_due(5999)) << "a second after its last list";
    due = u.next_due(6000);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->receiver, 1u);
    ASSERT_EQ(due->logins.size(), FriendUpdates::MAX_LOGIN_NOTES);
    EXPECT_EQ(due->logins[0], "star");
    EXPECT_EQ(std::count(due->logins.begin(), due->logins.end(), "star"), 1);
    EXPECT_FALSE(u.next_due(9000)) << "taken";

    // An answer the receiver asked for counts as its list; one who left is forgotten.
    u.mark(3, "", 7000);
    u.sent(3, 7000);
    u.mark(4, "", 7000);
    u.forget(4);
    EXPECT_EQ(u.receivers_marked(), 0u);
    EXPECT_FALSE(u.next_due(9000));
}

TEST(LobbyBroadcastTest, each_receiver_gets_the_newest_list_within_its_interval_and_the_slice) {
    LobbyBroadcast b(1000, 32 * 1024, 9'000);
    EXPECT_EQ(b.interval_ms(100), 1000);
    EXPECT_EQ(b.interval_ms(64 * 1024), 2000) << "a large list waits longer";
    std::string content(40 * 1024, 'x');
    int builds = 0;
    std::map<ConnectionId, int> got;
    const auto build = [&] {
        ++builds;
        return content;
    };
    const auto send = [&](ConnectionId id, const std::string&) { ++got[id]; };
    const std::vector<ConnectionId> all{1, 2, 3, 4};

    EXPECT_FALSE(b.pending());
    b.changed();
    b.changed();
    b.sent(4, content.size(), 9'000);  // it asked for the list itself
    EXPECT_EQ(b.flush(10'000, all, build, send, 100 * 1024), 2u) << "one list beyond the slice waits";
    EXPECT_TRUE(b.pending());
    EXPECT_EQ(b.flush(10'020, all, build, send, 1), 1u) << "a slice smaller than a list still sends one";
    EXPECT_FALSE(b.pending());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(got, (std::map<ConnectionId, int>{{1, 1}, {2, 1}, {3, 1}}));

    b.changed();
    EXPECT_EQ(b.flush(10'500, all, build, send, 1 << 20), 0u) << "built again a second after the last";
    b.changed();
    EXPECT_EQ(b.flush(11'000, all, build, send, 1 << 20), 1u) << "only 4's interval has passed";
    EXPECT_EQ(b.flush(11'300, all, build, send, 1 << 20), 3u);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(b.pending());
}

// The lobby state (small, changing every second as people log in) and the room list (large,
// churned) share one pace per receiver: their bytes together keep to the rate, and neither
// starves the other.
TEST(LobbyBroadcastTest, two_lists_for_the_same_receivers_share_one_pace_and_take_turns) {
    ListPacing pacing;
    LobbyBroadcast lobby(1000, 32 * 1024, 0, &pacing);
    LobbyBroadcast rooms(1000, 32 * 1024, 0, &pacing);
    const std::string small(8 * 1024, 's');
    const std::string large(128 * 1024, 'l');
    std::map<char, std::size_t> bytes;
    std::map<char, int> lists;
    const auto send = [&](ConnectionId, const std::string& b) {
        bytes[b[0]] += b.size();
        ++lists[b[0]];
    };
    constexpr std::int64_t RUN_MS = 60'000;
    for (std::int64_t t = 1000; t <= RUN_MS; t += 20) {
        if (t % 1000 == 0) lobby.changed();
        if (t % 50 == 0) rooms.changed();
        lobby.flush(t, {1}, [&] { return small; }, send, 1 << 20);
        rooms.flush(t, {1}, [&] { return large; }, send, 1 << 20);
    }
    EXPECT_GE(lists['l'], 5) << "the room list got its turns";
    EXPECT_GE(lists['s'], 5) << "the lobby state got its turns";
    const double per_second = static_cast<double>(bytes['s'] + bytes['l']) / (RUN_MS / 1000.0 - 1);
    EXPECT_LE(per_second, 32 * 1024 + static_cast<double>(large.size()) / 59) << "both together within the rate";
}

}  // namespace
}  // namespace korvane::test
