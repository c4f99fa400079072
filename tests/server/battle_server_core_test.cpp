/*
 * Drives the battle server's core with packets alone: no socket is involved, answers land in a
 * recording outbox and the tests move the clock by hand. A test sends a line for a connection,
 * then takes what the core queued for each connection and decodes the payloads. Taking empties a
 * queue while reading out.sent leaves it as it is, so tests drain queues before the step they want
 * to check. The fixture's core, store and clock are shared by the steps of one test, and
 * BattleTest adds a room with two players and a spectator.
 */
#include "core/clock.h"
#include "server/battle_ranking.h"
#include "server/battle_server_core.h"
#include "server_core_fixture.h"
#include "support/scramble_solution.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace korvane::test {
namespace {

using nlohmann::ordered_json;

std::string text_of(const ReceivedPacket& p, const char* key) { return payload_text(p.payload, key); }

// ---- Accounts and login

TEST_F(ServerCoreTest, registration_answers_once_and_closes_its_connection) {
    struct Case {
        const char* name;
        std::string user_id;
        std::string password;
        std::string display_name;
        const char* reply;
        std::string reason;
    };
    // Made before the cases so that they have an id and a display name to clash with. Both are
    // compared without regard to case: "TAKEN" and "taken name" are refused.
    register_account("taken", "secret", "Taken Name");
    const Case cases[] = {
        {"new account", "alice", "secret", "Alice", "REGISTER_OK", ""},
        {"user id in use, any case", "TAKEN", "secret", "Other", "REGISTER_FAIL", "This user ID is already taken."},
        {"display name in use", "bob", "secret", "taken name", "REGISTER_FAIL", "This display name is already taken."},
        {"user id too short", "ab", "secret", "Ab", "REGISTER_FAIL", "User ID must be 3 to 20 characters without blanks."},
        {"user id with a blank", "a b c", "secret", "Abc", "REGISTER_FAIL", "User ID must be 3 to 20 characters without blanks."},
        {"empty password", "carol", "", "Carol", "REGISTER_FAIL", "Password must be at least 4 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a connection of its own, because the server closes it after the reply
        // whether the registration succeeded or not.
        const ConnectionId id = open();
        send(id, OnlinePacket::build_register(c.user_id, c.password, c.display_name));
        const auto packets = out.take(id);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].type, c.reply);
        if (!c.reason.empty()) {
            EXPECT_EQ(text_of(packets[0], "reason"), c.reason);
        }
        EXPECT_TRUE(out.closed.count(id));
        core->connection_closed(id);
    }
    // "taken" and "alice": a refused registration must leave nothing in the store.
    EXPECT_EQ(store.account_count(), 2);
}

TEST_F(ServerCoreTest, a_stream_of_registrations_is_slowed_down) {
    // Each registration costs a slow hash: beyond the burst the server asks to wait.
    const int burst = static_cast<int>(fast_limits().registration_burst);
    // The clock stands still during the loop, so no allowance comes back and exactly the burst
    // gets through. Reading it from the limits keeps the test right when the limit changes.
    for (int i = 0; i < burst; ++i) EXPECT_EQ(register_account("user" + std::to_string(i), "pw", "")[0].type, "REGISTER_OK") << i;
    const auto refused = register_account("onemore", "pw", "");
    EXPECT_EQ(refused[0].type, "REGISTER_FAIL");
    EXPECT_EQ(text_of(refused[0], "reason"), "The server is busy; please try again in a moment.");
    // One second gives back enough for at least one registration. The same id is used again, which
    // also shows that the refused attempt did not claim it.
    clock.advance(1000);
    EXPECT_EQ(register_account("onemore", "pw", "")[0].type, "REGISTER_OK");
}

TEST_F(ServerCoreTest, login_checks_the_account_password_and_server_password) {
    ServerSecrets secrets;
    secrets.server_password = "letmein";
    // The server password goes in when the core is made, so the core is rebuilt before anything is
    // sent to it.
    make_core(fast_limits(), secrets);
    register_account("alice", "secret", "Alice");
    struct Case {
        const char* name;
        std::string user_id;
        std::string password;
        std::string server_password;
        const char* reply;
        std::string reason;
    };
    // The wrong server password is tried together with the right account password, so the refusal
    // can only come from the server password. Leaving it empty must count as wrong, not as absent.
    const Case cases[] = {
        {"wrong password", "alice", "wrong", "letmein", "LOGIN_FAIL", "Wrong password."},
        {"unknown user", "nobody", "secret", "letmein", "LOGIN_FAIL", "Unknown user ID."},
        {"wrong server password", "alice", "secret", "nope", "LOGIN_FAIL", "Wrong server password."},
        {"no server password", "alice", "secret", "", "LOGIN_FAIL", "Wrong server password."},
        {"user id in another case", "ALICE", "secret", "letmein", "LOGIN_OK", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConnectionId id = open();
        send(id, OnlinePacket::build_login("whatever", c.user_id, c.password, false, c.server_password));
        const auto packets = out.take(id);
        ASSERT_FALSE(packets.empty());
        EXPECT_EQ(packets[0].type, c.reply);
        if (!c.reason.empty()) {
            EXPECT_EQ(text_of(packets[0], "reason"), c.reason);
        }
        if (std::string(c.reply) == "LOGIN_OK") {
            // The account's own name, not the one the login asked for.
            EXPECT_EQ(text_of(packets[0], "player_name"), "Alice");
            EXPECT_EQ(text_of(packets[0], "display_name"), "Alice");
        }
        core->connection_closed(id);
    }
}

TEST_F(ServerCoreTest, password_checks_run_off_the_servers_thread_and_may_outlive_their_connection) {
    register_account("alice", "secret", "Alice");
    DeferredPasswordWork deferred;
    // The core is given the password work when it is made, so the pointer has to change before
    // make_core. The account is registered earlier, while the fixture's own work still answers;
    // here its reply would wait for run_all.
    work = &deferred;
    make_core();
    const ConnectionId gone = open();
    send(gone, OnlinePacket::build_login("Alice", "alice", "secret"));
    EXPECT_TRUE(out.take(gone).empty()) << "no answer before the hash is done";
    // A connection may have one password check under way. The repeat is refused on the spot and
    // takes no place in the work queue, which the count further down relies on.
    send(gone, OnlinePacket::build_login("Alice", "alice", "secret"));
    EXPECT_EQ(text_of(out.take(gone).at(0), "message"), "A request is already in progress.");
    core->connection_closed(gone);

    const ConnectionId waiting = open();
    send(waiting, OnlinePacket::build_login("Alice", "alice", "secret"));
    // The work queue is full: the third asks again later.
    const ConnectionId busy = open();
    // Two checks are waiting at this point: the one of the connection that has gone, which still
    // holds its place, and the one of the connection still open. This is the third and does not
    // fit.
    send(busy, OnlinePacket::build_login("Alice", "alice", "secret"));
    auto packets = out.take(busy);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].type, "LOGIN_FAIL");
    EXPECT_EQ(text_of(packets[0], "reason"), "The server is busy; please try again in a moment.");

    // Finishes both checks. The first result finds no connection and must neither send a packet
    // nor open a session, so one session is counted although both passwords were right.
    deferred.run_all();
    EXPECT_TRUE(out.take(gone).empty());
    packets = out.take(waiting);
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets[0].type, "LOGIN_OK");
    EXPECT_EQ(core->session_count(), 1u);
}

TEST_F(ServerCoreTest, repeated_failed_logins_close_the_connection) {
    register_account("alice", "secret", "Alice");
    const ConnectionId id = open();
    for (int i = 0; i < fast_limits().max_failed_logins; ++i) {
        // Checked before each guess, so i failures have been made by now and none of them may have
        // closed the connection. With a limit of 3, guesses 0 and 1 leave it open and guess 2
        // closes it.
        EXPECT_FALSE(out.closed.count(id)) << i;
        send(id, OnlinePacket::build_login("Alice", "alice", "guess" + std::to_string(i)));
    }
    EXPECT_TRUE(out.closed.count(id));
}

TEST_F(ServerCoreTest, a_second_login_of_an_account_replaces_the_first) {
    const ConnectionId first = login("alice");
    const ConnectionId second = login("alice");
    EXPECT_TRUE(out.closed.count(first));
    EXPECT_FALSE(out.closed.count(second));
    // A session belongs to the account, not to the connection, so two logins still make one
    // session.
    EXPECT_EQ(core->session_count(), 1u);
    // The old connection's end does not log the new one out.
    core->connection_closed(first);
    EXPECT_EQ(core->session_count(), 1u);
}

TEST_F(ServerCoreTest, packets_before_login_are_refused_except_ping) {
    const ConnectionId id = open();
    send(id, OnlinePacket::build("PING"));
    send(id, OnlinePacket::build_chat("Global", "hi", std::string("mallory")));
    send(id, OnlinePacket::build_room_create("R"));
    const auto packets = out.take(id);
    // One answer for each packet, in the order sent. The room count shows that the refused packet
    // was not carried out behind its error.
    ASSERT_EQ(RecordingOutbox::types(packets), (std::vector<std::string>{"PONG", "ERROR", "ERROR"}));
    EXPECT_EQ(core->room_count(), 0u);
}

TEST_F(ServerCoreTest, the_lobby_lists_visible_users_in_login_order) {
    const ConnectionId a = login("alice");
    login("bob");
    login("ghost", /*stealth=*/true);
    // Drops what the logins themselves queued, so that the flush below can be held to exactly one
    // lobby state.
    out.take(a);
    flush();
    const auto states = RecordingOutbox::of_type(out.take(a), "LOBBY_STATE");
    ASSERT_EQ(states.size(), 1u);
    const LobbyState state = LobbyState::from_payload(states[0].payload);
    EXPECT_EQ(state.online_users, (std::vector<std::string>{"alice", "bob"}));
    // The hidden user is left out of the count as well as the list. A count of 3 beside two names
    // would give her away.
    EXPECT_EQ(state.online_count, 2);
    EXPECT_EQ(state.online_user_details.at("bob"), "bob");
}

TEST_F(ServerCoreTest, profile_password_and_account_changes) {
    const ConnectionId a = login("alice");
    login("bob");
    // Display names are unique across accounts, so alice cannot take bob's. The change after it is
    // looked up under the id "alice", which a rename leaves alone.
    send(a, OnlinePacket::build_update_profile("bob"));
    send(a, OnlinePacket::build_update_profile("Alice A"));
    auto packets = out.take(a);
    ASSERT_EQ(RecordingOutbox::types(packets), (std::vector<std::string>{"ERROR", "UPDATE_PROFILE_OK"}));
    EXPECT_EQ(text_of(packets[0], "message"), "This display name is already taken.");
    EXPECT_EQ(text_of(packets[1], "display_name"), "Alice A");
    EXPECT_EQ(store.find("alice")->display_name, "Alice A");

    send(a, OnlinePacket::build_change_password("wrong", "new-pass"));
    send(a, OnlinePacket::build_change_password("pw-alice", "new-pass"));
    packets = out.take(a);
    ASSERT_EQ(RecordingOutbox::types(packets), (std::vector<std::string>{"ERROR", "CHANGE_PASSWORD_OK"}));
    EXPECT_EQ(text_of(packets[0], "message"), "Wrong password.");
    // The record is a salted hash, never the digest the client sent.
    const std::string record = store.find("alice")->password_record;
    EXPECT_EQ(record.find(OnlinePacket::_hash_password("new-pass")), std::string::npos);
    // rfind from position 0 can only match at the very start, so this tests the prefix without
    // searching the rest of the record.
    EXPECT_EQ(record.rfind("pbkdf2-sha256$", 0), 0u);

    // The old password must stop working as soon as the change is confirmed, for deleting as for
    // logging in. The account is still there after this refusal, and the next packet removes it.
    send(a, OnlinePacket::build_delete_account("pw-alice"));
    EXPECT_EQ(RecordingOutbox::types(out.take(a)), (std::vector<std::string>{"ERROR"}));
    send(a, OnlinePacket::build_delete_account("new-pass"));
    EXPECT_EQ(RecordingOutbox::types(out.take(a)), (std::vector<std::string>{"DELETE_ACCOUNT_OK"}));
    EXPECT_FALSE(store.find("alice"));
    EXPECT_TRUE(out.closed.count(a));
}

TEST_F(ServerCoreTest, stealth_hides_the_user_until_switched_off) {
    const ConnectionId a = login("alice");
    const ConnectionId b = login("bob");
    send(b, OnlinePacket::build_stealth_toggle(true));
    EXPECT_EQ(payload_bool(out.take(b).back().payload, "stealth"), true);
    // Lobby changes are not checked before a flush has let them out. The newest state is read with
    // back(), since earlier ones may be waiting in the queue too.
    flush();
    auto states = RecordingOutbox::of_type(out.take(a), "LOBBY_STATE");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(LobbyState::from_payload(states.back().payload).online_users, (std::vector<std::string>{"alice"}));
    // Switching stealth off puts bob back at his place in login order, behind alice.
    send(b, OnlinePacket::build_stealth_toggle(false));
    flush();
    states = RecordingOutbox::of_type(out.take(a), "LOBBY_STATE");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(LobbyState::from_payload(states.back().payload).online_users, (std::vector<std::string>{"alice", "bob"}));
}

// ---- Friends

TEST_F(ServerCoreTest, friends_show_their_status_and_hear_of_logins) {
    const ConnectionId a = login("alice");
    register_account("bob", "pw-bob", "bob");
    // An unknown id and one's own id are refused. "BOB" finds the account "bob", and the list
    // gives the id as it was registered, not as it was typed. Only that request is answered with a
    // list.
    send(a, OnlinePacket::build_friend_add("nobody"));
    send(a, OnlinePacket::build_friend_add("alice"));
    send(a, OnlinePacket::build_friend_add("BOB"));
    auto packets = out.take(a);
    ASSERT_EQ(RecordingOutbox::types(packets), (std::vector<std::string>{"ERROR", "ERROR", "FRIEND_LIST"}));
    FriendList list = FriendList::from_payload(packets[2].payload);
    ASSERT_EQ(list.friends.size(), 1u);
    EXPECT_EQ(list.friends[0].user_id, "bob");
    EXPECT_FALSE(list.friends[0].online);
    EXPECT_EQ(list.friends[0].status, "offline");

    // Alice is already a friend list owner when bob logs in, so she hears of it without asking.
    // The earlier take emptied her queue, which makes the count of one exact.
    const ConnectionId b = login("bob");
    flush();
    const auto notes = RecordingOutbox::of_type(out.take(a), "FRIEND_NOTIFICATION");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(text_of(notes[0], "event"), "login");
    EXPECT_EQ(text_of(notes[0], "display_name"), "bob");

    // Bob's room appears in his entry when alice asks for her list, so status and room name are
    // worked out from where he is at that time and not from when he was added.
    send(b, OnlinePacket::build_room_create("Bob's place"));
    send(a, OnlinePacket::build("FRIEND_LIST"));
    list = FriendList::from_payload(out.take(a).back().payload);
    EXPECT_TRUE(list.friends[0].online);
    EXPECT_EQ(list.friends[0].status, "in_room");
    EXPECT_EQ(list.friends[0].room_name, "Bob's place");

    // A logout refreshes the lists of those who follow the user.
    core->connection_closed(b);
    flush();
    const auto lists = RecordingOutbox::of_type(out.take(a), "FRIEND_LIST");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(FriendList::from_payload(lists[0].payload).friends[0].status, "offline");
}

TEST_F(ServerCoreTest, friend_lists_follow_renames_and_drop_deleted_accounts) {
    const ConnectionId a = login("alice");
    const ConnectionId b = login("bob");
    send(a, OnlinePacket::build_friend_add("bob"));
    out.take(a);
    const auto last_list = [&]() -> std::optional<FriendList> {
        const auto lists = RecordingOutbox::of_type(out.take(a), "FRIEND_LIST");
        // Neither no list nor two lists will do: a change that refreshes the friends twice fails
        // here just as one that is missed. The take drops the other packets waiting for alice.
        if (lists.size() != 1) return std::nullopt;
        return FriendList::from_payload(lists[0].payload);
    };

    send(b, OnlinePacket::build_update_profile("Robert"));
    flush();
    auto list = last_list();
    ASSERT_TRUE(list) << "a rename reaches the friends by the next tick";
    ASSERT_EQ(list->friends.size(), 1u);
    EXPECT_EQ(list->friends[0].user_id, "bob");
    EXPECT_EQ(list->friends[0].display_name, "Robert");
    EXPECT_EQ(list->friends[0].status, "lobby");

    send(b, OnlinePacket::build_stealth_toggle(true));
    flush();
    list = last_list();
    ASSERT_TRUE(list) << "going hidden shows the friend offline";
    EXPECT_EQ(list->friends.at(0).status, "offline");
    EXPECT_FALSE(list->friends.at(0).online);
    send(b, OnlinePacket::build_stealth_toggle(false));
    // Throws away what switching back sent at once. No flush comes between this and the deletion,
    // so whatever is still due has to go out together with it, as the one list checked next.
    out.take(a);

    send(b, OnlinePacket::build_delete_account("pw-bob"));
    flush();
    list = last_list();
    ASSERT_TRUE(list) << "a deleted account leaves its friends' lists by the next tick";
    EXPECT_TRUE(list->friends.empty());
    EXPECT_TRUE(out.closed.count(b));
    core->connection_closed(b);

    // The entry went with the account: a new account of the same id is nobody's friend.
    register_account("bob", "pw-bob", "bob");
    // Asked for explicitly, because registering bob again must not touch alice's list, and so
    // nothing would be sent on its own.
    send(a, OnlinePacket::build("FRIEND_LIST"));
    list = last_list();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->friends.empty());
}

// ---- Chat

TEST_F(ServerCoreTest, chat_goes_where_its_channel_says_with_the_senders_own_name) {
    const ConnectionId a = login("alice");
    const ConnectionId b = login("bob");
    const ConnectionId c = login("carol");
    send(a, OnlinePacket::build_room_create("R"));
    const std::string room_id = *out.take(a).back().room_id;
    send(b, OnlinePacket::build_room_join(room_id, std::string()));
    // Bob now sits in alice's room and carol does not, so each kind of channel has a different set
    // of receivers. Emptying the queues leaves only what the cases below cause.
    for (ConnectionId id : {a, b, c}) out.take(id);

    struct Case {
        const char* name;
        std::string packet;
        std::vector<ConnectionId> receivers;
    };
    const Case cases[] = {
        // The sender's claimed name is ignored: the server writes the login's.
        {"public channel", OnlinePacket::build_chat("EN", "hello", std::string("carol")), {b, c}},
        {"direct message", OnlinePacket::build_chat("DM", "psst", std::string("x"), std::string("carol")), {c}},
        {"room channel", OnlinePacket::build_chat("Room", "gl", std::string("x")), {b}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        send(a, k.packet);
        EXPECT_TRUE(out.take(a).empty());
        // Both others are checked in each case, so a message that reaches somebody it should not
        // is caught as well as one that gets lost. The sender gets no copy of her own.
        for (ConnectionId id : {b, c}) {
            const auto got = RecordingOutbox::of_type(out.take(id), "CHAT");
            const bool expected = std::find(k.receivers.begin(), k.receivers.end(), id) != k.receivers.end();
            ASSERT_EQ(got.size(), expected ? 1u : 0u) << id;
            if (expected) {
                EXPECT_EQ(text_of(got[0], "player_name"), "alice");
                // build_chat is given no time here; a value above 0 shows the receivers do get
                // one.
                EXPECT_GT(payload_int(got[0].payload, "timestamp"), 0);
            }
        }
    }
}

TEST_F(ServerCoreTest, chat_refusals) {
    const ConnectionId a = login("alice");
    struct Case {
        const char* name;
        std::string packet;
        std::string message;
    };
    // 501 characters is one over the limit. "ghost" has no account in this test, yet the answer
    // says not online. An admin command from an ordinary user is refused rather than shown to
    // others as chat.
    const Case cases[] = {
        {"too long", OnlinePacket::build_chat("Global", std::string(501, 'x')), "Message too long (at most 500 characters)."},
        {"offline target", OnlinePacket::build_chat("DM", "hi", std::nullopt, std::string("ghost")), "ghost is not online."},
        {"system channel", OnlinePacket::build_chat("System", "fake notice"), "Unknown chat channel."},
        {"room chat outside a room", OnlinePacket::build_chat("Room", "hi"), "You are not in a room."},
        {"admin command", OnlinePacket::build_chat("Global", "/announce hi"), "Administrator rights are needed for /announce."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(a, c.packet);
        const auto packets = out.take(a);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].type, "ERROR");
        EXPECT_EQ(text_of(packets[0], "message"), c.message);
    }
}

TEST_F(ServerCoreTest, admin_login_and_announcement) {
    ServerSecrets secrets;
    secrets.admin_password = "hunter2";
    make_core(fast_limits(), secrets);
    const ConnectionId a = login("alice");
    const ConnectionId b = login("bob");
    // Admin commands travel as chat text on a public channel, so they must be picked out before
    // relaying: otherwise the password would be shown to everyone there. The check on bob's queue
    // below covers the wrong attempt and the right one.
    send(a, OnlinePacket::build_chat("Global", "/login wrong"));
    auto packets = out.take(a);
    ASSERT_EQ(RecordingOutbox::types(packets), (std::vector<std::string>{"ADMIN_STATUS", "ERROR"}));
    EXPECT_FALSE(payload_bool(packets[0].payload, "is_admin"));
    // The command word may be written in any case, unlike the password after it, which is sent
    // here exactly as set.
    send(a, OnlinePacket::build_chat("Global", "/LOGIN hunter2"));
    packets = out.take(a);
    ASSERT_EQ(RecordingOutbox::types(packets), (std::vector<std::string>{"ADMIN_STATUS"}));
    EXPECT_TRUE(payload_bool(packets[0].payload, "is_admin"));
    // Neither attempt reached anybody else.
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(b), "CHAT").empty());

    send(a, OnlinePacket::build_chat("Global", "/announce Server restart at noon"));
    packets = RecordingOutbox::of_type(out.take(b), "ANNOUNCEMENT");
    ASSERT_EQ(packets.size(), 1u);
    // Only the text after the command word is announced.
    EXPECT_EQ(text_of(packets[0], "message"), "Server restart at noon");
    // A later login hears the standing announcement.
    const ConnectionId c = open();
    register_account("carol", "pw-carol", "carol");
    send(c, OnlinePacket::build_login("carol", "carol", "pw-carol"));
    EXPECT_EQ(RecordingOutbox::of_type(out.take(c), "ANNOUNCEMENT").size(), 1u);
}

// ---- Rooms

TEST_F(ServerCoreTest, joining_a_room_checks_password_seats_and_spectating) {
    const ConnectionId host = login("host");
    // Two seats, a password and no spectators. The host takes the first seat, which leaves one for
    // the cases.
    send(host, OnlinePacket::build_room_create("Locked", std::string("sesame"), 2, 3, "", false));
    const auto created = out.take(host);
    ASSERT_EQ(created.back().type, "ROOM_UPDATE");
    const std::string id = *created.back().room_id;

    struct Case {
        const char* name;
        std::string user;
        std::string packet;
        std::string error;  // empty: joined
    };
    // The order matters: the fourth case puts user1 on the last seat, and the fifth needs that
    // seat taken. Its password is right, so the refusal can only be for the full room.
    const Case cases[] = {
        {"no such room", "user1", OnlinePacket::build_room_join("999", std::string("sesame")), "Room not found."},
        {"wrong password", "user1", OnlinePacket::build_room_join(id, std::string("open")), "Wrong password."},
        {"spectating off", "user1", OnlinePacket::build_room_join(id, std::string("sesame"), PlayerRole::SPECTATOR), "Spectating disabled for this room."},
        {"right password", "user1", OnlinePacket::build_room_join(id, std::string("sesame")), ""},
        {"full", "user2", OnlinePacket::build_room_join(id, std::string("sesame")), "The room is full."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // user1 logs in again for each case, replacing the session before. The failed joins must
        // leave nothing behind, or the room would list more than host and user1.
        const ConnectionId u = login(c.user);
        send(u, c.packet);
        const auto packets = out.take(u);
        ASSERT_FALSE(packets.empty());
        if (c.error.empty()) {
            EXPECT_EQ(packets.back().type, "ROOM_UPDATE");
            const RoomInfo info = RoomInfo::from_payload(packets.back().payload);
            EXPECT_EQ(info.players, (std::vector<std::string>{"host", "user1"}));
            EXPECT_EQ(info.seated_list, (std::vector<std::string>{"host", "user1"}));
            EXPECT_EQ(info.host_name, "host");
        } else {
            EXPECT_EQ(packets.back().type, "ERROR");
            EXPECT_EQ(text_of(packets.back(), "message"), c.error);
        }
    }
}

// Seats count seated players only: a member without one counts as a spectator, for the
// caps and in the room list.
TEST_F(ServerCoreTest, seats_count_seated_players_and_a_member_without_one_watches) {
    struct Step {
        const char* user;
        const char* action;  // join, watch, stand (leave the seat), leave (the room)
    };
    struct Case {
        const char* name;
        int seats;
        bool spectators;
        int max_spectators;
        std::vector<Step> steps;  // after the host made the room; the last one is checked
        std::string error;        // of the last step; empty: let in
        bool seated;              // the last step's user holds a seat
        int listed_players;
        int listed_spectators;
    };
    // In the first case the host and u1 sit, u1 stands and becomes a spectator, and u2 gets the
    // seat: 2 players, 1 spectator. In the last, the same steps with a cap of 1 leave u3 neither a
    // seat nor a place to watch, so the room is full although u1's seat was once free.
    const Case cases[] = {
        {"a seat left is free for the next player", 2, true, 16, {{"u1", "join"}, {"u1", "stand"}, {"u2", "join"}}, "", true, 2, 1},
        {"a player who finds the seats taken watches", 2, true, 16, {{"u1", "join"}, {"u2", "join"}}, "", false, 2, 1},
        {"without spectators a room whose seats are taken is full", 2, false, 16, {{"u1", "join"}, {"u2", "join"}}, "The room is full.", false, 2, 0},
        {"a spectator alone holds no seat", 3, true, 16, {{"u1", "watch"}, {"h", "leave"}}, "", false, 0, 1},
        {"the spectator cap counts players without a seat", 2, true, 1, {{"u1", "join"}, {"u2", "join"}, {"u3", "watch"}}, "The room is full.", false, 2, 1},
        {"so does a player's join to a full room", 2, true, 1, {{"u1", "join"}, {"u1", "stand"}, {"u2", "join"}, {"u3", "join"}}, "The room is full.", false, 2, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerLimits limits = fast_limits();
        limits.max_spectators = c.max_spectators;
        make_core(limits);
        // Each case gets accounts of its own: the u1 of the third case is "u1-3". The names sent
        // by the server carry the tag too, which is why last_user adds it.
        const std::string tag = std::to_string(++n);
        std::map<std::string, ConnectionId> users;
        const auto user = [&](const std::string& u) {
            // Logs a user in at the first mention and returns the same connection afterwards. A
            // second login would replace the session and take the user out of the room in the
            // middle of a case.
            auto [it, fresh] = users.emplace(u, 0);
            if (fresh) it->second = login(u + "-" + tag);
            return it->second;
        };
        send(user("h"), OnlinePacket::build_room_create("R", std::nullopt, c.seats, 3, "", c.spectators));
        const std::string id = *out.take(user("h")).back().room_id;
        std::vector<ReceivedPacket> last;
        for (const Step& step : c.steps) {
            const ConnectionId u = user(step.user);
            const std::string action = step.action;
            if (action == "join") send(u, OnlinePacket::build_room_join(id));
            if (action == "watch") send(u, OnlinePacket::build_room_join(id, std::nullopt, PlayerRole::SPECTATOR));
            if (action == "stand") send(u, OnlinePacket::build("SEAT_LEAVE", std::nullopt, id));
            if (action == "leave") send(u, OnlinePacket::build("ROOM_LEAVE", std::nullopt, id));
            // Emptied after each step, so what remains after the loop is the answer to the last
            // step alone.
            last = out.take(u);
        }
        const std::string last_user = std::string(c.steps.back().user) + "-" + tag;
        if (c.error.empty()) {
            ASSERT_FALSE(RecordingOutbox::of_type(last, "ERROR").size()) << text_of(last.back(), "message");
            // What the room's members are told now.
            const auto updates = RecordingOutbox::of_type(out.sent[user("u1")], "ROOM_UPDATE");
            ASSERT_FALSE(updates.empty());
            const RoomInfo info = RoomInfo::from_payload(updates.back().payload);
            const auto& seated = info.seated_list;
            EXPECT_EQ(std::find(seated.begin(), seated.end(), last_user) != seated.end(), c.seated);
        } else {
            ASSERT_FALSE(last.empty());
            EXPECT_EQ(last.back().type, "ERROR");
            EXPECT_EQ(text_of(last.back(), "message"), c.error);
        }
        const ConnectionId lister = user("lister");
        // Asked by a user outside the room, so asking does not change the counts. It runs after
        // refusals too, where it shows that the refused user was not counted.
        send(lister, OnlinePacket::build("ROOM_LIST"));
        const auto lists = RecordingOutbox::of_type(out.take(lister), "ROOM_LIST");
        ASSERT_EQ(lists.size(), 1u);
        const RoomList list = RoomList::from_payload(lists[0].payload);
        ASSERT_EQ(list.rooms.size(), 1u);
        EXPECT_EQ(list.rooms[0].player_count, c.listed_players);
        EXPECT_EQ(list.rooms[0].max_players, c.seats);
        EXPECT_EQ(list.rooms[0].spectator_count, c.listed_spectators);
    }
}

TEST_F(ServerCoreTest, room_creation_refusals) {
    const ConnectionId a = login("alice");
    struct Case {
        const char* name;
        std::string packet;
        std::string error;
    };
    const Case cases[] = {
        {"one seat", OnlinePacket::build_room_create("R", std::nullopt, 1), "A room has 2 to 4 seats."},
        {"five seats", OnlinePacket::build_room_create("R", std::nullopt, 5), "A room has 2 to 4 seats."},
        {"unknown puzzle", OnlinePacket::build_room_create("R", std::nullopt, 2, 8), "Unknown puzzle."},
        {"long comment", OnlinePacket::build_room_create("R", std::nullopt, 2, 3, std::string(101, 'c')), "Comment must be at most 100 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(a, c.packet);
        const auto packets = out.take(a);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(text_of(packets[0], "message"), c.error);
    }
    EXPECT_EQ(core->room_count(), 0u);
    // An empty name is no refusal: the room is called after its maker. The packet also tries the
    // upper limit of 4 seats and a puzzle number below zero, which the size check must let
    // through.
    send(a, OnlinePacket::build_room_create("", std::nullopt, 4, -1));
    const RoomInfo info = RoomInfo::from_payload(out.take(a).back().payload);
    EXPECT_EQ(info.room_name, "alice's Room");
    EXPECT_EQ(info.cube_size, -1);
}

TEST_F(ServerCoreTest, the_host_moves_on_and_an_empty_room_goes) {
    const ConnectionId a = login("alice");
    const ConnectionId b = login("bob");
    send(a, OnlinePacket::build_room_create("R"));
    const std::string id = *out.take(a).back().room_id;
    send(b, OnlinePacket::build_room_join(id));
    out.take(b);
    // Leaving hands the room to the member who remains instead of closing it.
    send(a, OnlinePacket::build("ROOM_LEAVE", std::nullopt, id));
    const RoomInfo info = RoomInfo::from_payload(out.take(b).back().payload);
    EXPECT_EQ(info.host_name, "bob");
    EXPECT_EQ(info.players, (std::vector<std::string>{"bob"}));
    // Bob never sends ROOM_LEAVE. Losing the connection has to take him out all the same, and with
    // him the last member, so the room goes.
    core->connection_closed(b);
    EXPECT_EQ(core->room_count(), 0u);
}

TEST_F(ServerCoreTest, player_settings_are_relayed_under_the_senders_name_and_kept_for_later_members) {
    const ConnectionId a = login("alice");
    const ConnectionId b = login("bob");
    send(a, OnlinePacket::build_room_create("R", std::nullopt, 4));
    const std::string id = *out.take(a).back().room_id;
    PlayerSettings s;
    s.player_name = "bob";  // a lie
    s.cube_colors["U"] = "#FFFFFF";
    // Sent before bob has joined, so what he receives on joining can only be what the server kept.
    // The name is replaced on the way, or one player could set another's colours.
    send(a, OnlinePacket::build("PLAYER_SETTINGS", s.to_payload(), id));
    send(b, OnlinePacket::build_room_join(id));
    const auto got = RecordingOutbox::of_type(out.take(b), "PLAYER_SETTINGS");
    ASSERT_EQ(got.size(), 1u);
    const PlayerSettings back = PlayerSettings::from_payload(got[0].payload);
    EXPECT_EQ(back.player_name, "alice");
    EXPECT_EQ(back.cube_colors.at("U"), "#FFFFFF");
}

// ---- Battle

class BattleTest : public ServerCoreTest {
protected:
    void SetUp() override {
        ServerCoreTest::SetUp();
        a = login("alice");
        b = login("bob");
        s = login("sam");
        send(a, OnlinePacket::build_room_create("Duel", std::nullopt, 2));
        room = *out.take(a).back().room_id;
        send(b, OnlinePacket::build_room_join(room));
        send(s, OnlinePacket::build_room_join(room, std::nullopt, PlayerRole::SPECTATOR));
        // Joins tell the members already in the room, so the queues are emptied for all three only
        // once the last has joined.
        for (ConnectionId id : {a, b, s}) out.take(id);
    }
    void start_battle() {
        send(a, OnlinePacket::build_ready(room));
        send(b, OnlinePacket::build_ready(room));
        advance(ONLINE_COUNTDOWN_MS);
        // Looks at sam's queue without taking from it, so the inspection stays there, and alice's
        // and bob's queues keep their countdown and inspection as well. Tests that count packets
        // drain them first. A second call in one test would find two inspections unless sam's
        // queue had been emptied.
        const auto insp = RecordingOutbox::of_type(out.sent[s], "BATTLE_INSPECTION");
        ASSERT_EQ(insp.size(), 1u);
        scramble = text_of(insp[0], "scramble");
    }
    // Sends the moves that solve the scramble, the first with the solve's start; returns
    // the battle time of the last.
    std::int64_t solve(ConnectionId who, std::int64_t t) {
        bool first = true;
        for (const std::string& m : scramble_solution(scramble)) {
            // With t = 4000 the first move is stamped 4001 with start 4000, the next 4002 with
            // start 0. After 21 moves the function returns 4021, the stamp of the last. These are
            // the client's times; the server's clock does not move here.
            send(who, move(m, t + 1, first ? t : 0));
            first = false;
            ++t;
        }
        return t;
    }
    std::string move(const std::string& token, std::int64_t t, std::int64_t start = 0) {
        return OnlinePacket::build_move(token, t, room, start);
    }
    // The time and the move count are only the player's claims. The server is free to replace the
    // time, so tests of it compare the result with the clock they moved.
    std::string finish(std::int64_t time_ms, int moves, std::int64_t t) {
        return OnlinePacket::build("FINISH", ordered_json{{"time_ms", time_ms}, {"move_count", moves}, {"local_timestamp", t}}, room);
    }
    std::vector<BattleResult> results_of(ConnectionId id) {
        const auto r = RecordingOutbox::of_type(out.take(id), "BATTLE_RESULT");
        // Takes the whole queue, so other packets of this connection are gone afterwards. Without
        // a result it returns an empty list and does not decode anything, and the caller's size
        // check then stops the test.
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? std::vector<BattleResult>{} : BattleResults::from_payload(r[0].payload).results;
    }

    ConnectionId a = 0, b = 0, s = 0;
    std::string room;
    std::string scramble;
};

TEST_F(BattleTest, a_battle_runs_from_countdown_to_results_and_back_to_the_room) {
    send(a, OnlinePacket::build_ready(room));
    // One ready player is not enough: the countdown waits for the second.
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(s), "BATTLE_COUNTDOWN").empty());
    send(b, OnlinePacket::build_ready(room));
    for (ConnectionId id : {a, b, s}) {
        const auto cd = RecordingOutbox::of_type(out.take(id), "BATTLE_COUNTDOWN");
        ASSERT_EQ(cd.size(), 1u);
        const BattleCountdown c = BattleCountdown::from_payload(cd[0].payload);
        EXPECT_EQ(c.t0, static_cast<std::int64_t>(clock.wall_seconds() * 1000));
        EXPECT_EQ(c.players, (std::vector<std::string>{"alice", "bob"}));
        EXPECT_EQ(*cd[0].room_id, room);
    }
    // Stops 100 ms short to pin down the moment from below; the next advance reaches it exactly.
    advance(ONLINE_COUNTDOWN_MS - 100);
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(a), "BATTLE_INSPECTION").empty());
    advance(100);
    const auto insp = RecordingOutbox::of_type(out.take(b), "BATTLE_INSPECTION");
    ASSERT_EQ(insp.size(), 1u);
    scramble = text_of(insp[0], "scramble");
    // One more than the number of blanks, so 20 blanks make the 21 moves expected of this puzzle.
    EXPECT_EQ(std::count(scramble.begin(), scramble.end(), ' ') + 1, 21);

    // Rotations during inspection, then the first solving move with its start.
    const std::vector<std::string> solution = scramble_solution(scramble);
    // The two rotations undo each other. That matters for the solution, which was worked out for
    // the puzzle as it was held when scrambled.
    send(a, move("y", 3500));
    send(a, move("y'", 3600));
    send(a, move(solution[0], 5001, 5000));
    auto seen = out.take(b);
    // The rotations are relayed as plain moves. The first turn is announced before it is relayed,
    // so a receiver has started the mover's time when the turn arrives. The start carries 5000,
    // the claimed start, and not 5001, the time of the turn.
    EXPECT_EQ(RecordingOutbox::types(seen), (std::vector<std::string>{"MOVE", "MOVE", "SOLVE_START", "BATTLE_START", "MOVE"}));
    EXPECT_EQ(text_of(seen[0], "player_name"), "alice");
    EXPECT_EQ(text_of(seen[0], "action"), "y");
    EXPECT_EQ(payload_int(seen[0].payload, "timestamp"), 3500);
    EXPECT_EQ(payload_int(seen[2].payload, "timestamp"), 5000);
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(a), "MOVE").empty()) << "no echo to the mover";
    EXPECT_EQ(RecordingOutbox::of_type(out.take(s), "MOVE").size(), 3u) << "spectators see the moves";

    // A finish before the cube is solved does not count.
    send(a, finish(900, 3, 5900));
    EXPECT_EQ(text_of(out.take(a).at(0), "message"), "Your moves do not solve the scramble; the finish was not counted.");
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(b), "FINISH").empty());

    solve(b, 6000);
    // Bob's first turn reached the server just before this, so 3000 ms have passed on its clock
    // when he claims 3000, and the claim stands.
    advance(3000);
    send(b, finish(3000, static_cast<int>(solution.size()), 9000));
    auto fin = RecordingOutbox::of_type(out.take(a), "FINISH");
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(text_of(fin[0], "player_name"), "bob");
    EXPECT_EQ(payload_int(fin[0].payload, "time_ms"), 3000);
    advance(1000);
    // Starts at 1 because the first turn was sent at the beginning, and the early finish that was
    // refused did not undo it. On the server's clock 4000 ms have passed, so the claim of 4999 is
    // longer and is kept.
    for (std::size_t i = 1; i < solution.size(); ++i) send(a, move(solution[i], 9000 + static_cast<std::int64_t>(i)));
    send(a, finish(4999, static_cast<int>(solution.size()) + 2, 10000));

    const auto results = results_of(s);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].player, "bob");
    EXPECT_EQ(results[0].rank, 1);
    EXPECT_EQ(results[0].status, "WIN");
    EXPECT_EQ(results[0].time_ms, 3000);
    EXPECT_EQ(results[1].player, "alice");
    EXPECT_EQ(results[1].status, "LOSE");
    // The count is the player's own figure: the length of the solution and the two rotations.
    EXPECT_EQ(results[1].move_count, static_cast<int>(solution.size()) + 2);
    // Back in the room: seats kept, readiness cleared, a new battle may start.
    const auto updates = RecordingOutbox::of_type(out.take(a), "ROOM_UPDATE");
    ASSERT_FALSE(updates.empty());
    const RoomInfo info = RoomInfo::from_payload(updates.back().payload);
    EXPECT_EQ(info.seated_list, (std::vector<std::string>{"alice", "bob"}));
    EXPECT_TRUE(info.ready_list.empty());
    EXPECT_TRUE(info.can_force_start);
}

TEST_F(BattleTest, a_player_who_drops_is_a_dnf_and_the_battle_ends_for_the_others) {
    start_battle();
    send(a, move("R", 4001, 4000));
    out.take(b);
    core->connection_closed(a);
    // Alice sent no DNF herself; the server sends one in her name when the connection ends. Bob's
    // queue is read without emptying it.
    const auto dnf = RecordingOutbox::of_type(out.sent[b], "DNF");
    ASSERT_EQ(dnf.size(), 1u);
    EXPECT_EQ(text_of(dnf[0], "player_name"), "alice");
    // Bob has not turned yet when alice drops. The battle must go on until he is done, and only
    // then give a result, in which she is still listed.
    const std::int64_t end = solve(b, 5000);
    send(b, finish(2000, 1, end));
    const auto results = results_of(b);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].player, "bob");
    EXPECT_EQ(results[0].status, "WIN");
    EXPECT_EQ(results[1].player, "alice");
    EXPECT_TRUE(results[1].dnf);
    EXPECT_EQ(results[1].rank, UNPLACED_RANK) << "second of two, yet no silver for a DNF";
}

TEST_F(BattleTest, inspection_that_runs_out_is_a_dnf_even_for_a_silent_client) {
    start_battle();
    send(b, OnlinePacket::build("DNF", std::nullopt, room));  // bob gives up
    // Bob's DNF alone must not end the battle while alice still can turn. Emptying the queues here
    // means the result found below came from the clock, not from his packet.
    for (ConnectionId id : {a, b}) out.take(id);
    // alice never moves: past 17 s and the grace the server declares her DNF.
    advance(17000 + fast_limits().network_slack_ms + 200);
    const auto results = results_of(a);
    ASSERT_EQ(results.size(), 2u);
    for (const BattleResult& r : results) {
        EXPECT_TRUE(r.dnf) << r.player;
        EXPECT_EQ(r.status, "DNF") << r.player;
        EXPECT_EQ(r.rank, UNPLACED_RANK) << r.player << ": nobody finished, so nobody is first";
    }
}

TEST_F(BattleTest, battle_packets_out_of_place_change_nothing) {
    // Before the battle: moves and finishes are dropped, not relayed.
    send(a, move("R", 100, 50));
    send(a, finish(1, 1, 100));
    EXPECT_TRUE(out.take(b).empty());
    start_battle();
    out.take(b);
    // A spectator's moves, a move with junk, a finish without a start.
    send(s, move("R", 4000, 3999));
    // One token with a line break inside. It must be refused as a move and not passed on to bob.
    send(a, move("R\nU", 4000));
    send(a, finish(1, 1, 4000));
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(b), "MOVE").empty());
    EXPECT_TRUE(RecordingOutbox::of_type(out.sent[b], "FINISH").empty());
    // A room id of another room is a leftover and is dropped.
    send(b, OnlinePacket::build_move("U", 4000, "12345", 3999));
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(a), "MOVE").empty());
}

TEST_F(BattleTest, move_times_outside_the_protocols_whole_numbers_are_refused) {
    start_battle();
    out.take(b);
    // Held as JSON values so that each keeps its own number type: the lowest is signed, 2^63 fits
    // only an unsigned 64-bit integer, and 1e20 in the table is a floating point number. Each
    // takes a different path when read as a signed integer.
    const ordered_json LOWEST = std::numeric_limits<std::int64_t>::min();
    const ordered_json HIGHEST = std::numeric_limits<std::int64_t>::max();
    const ordered_json TWO_TO_63 = std::uint64_t{1} << 63;
    struct Case {
        const char* name;
        ordered_json payload;
        bool refused;
        std::int64_t relayed;  // the timestamp relayed, when not refused; -1: the server's own
    };
    // Three outcomes: -2^63 and anything from 2^63 up are refused as malformed, whichever of the
    // two fields they stand in. Other whole numbers outside a day are accepted, but the server
    // relays a time of its own. An ordinary time is passed on unchanged.
    const Case cases[] = {
        {"2^63", {{"action", "R"}, {"timestamp", TWO_TO_63}}, true, 0},
        {"-2^63", {{"action", "R"}, {"timestamp", LOWEST}}, true, 0},
        {"beyond 2^64", {{"action", "R"}, {"timestamp", 1e20}}, true, 0},
        {"solve start of 2^63", {{"action", "R"}, {"timestamp", 4000}, {"solve_start_timestamp", TWO_TO_63}}, true, 0},
        {"solve start of -2^63", {{"action", "R"}, {"timestamp", 4000}, {"solve_start_timestamp", LOWEST}}, true, 0},
        {"2^63 - 1 is beyond a day", {{"action", "R"}, {"timestamp", HIGHEST}}, false, -1},
        {"-2^63 + 1 is beyond a day", {{"action", "R"}, {"timestamp", -HIGHEST.get<std::int64_t>()}}, false, -1},
        {"a day and one", {{"action", "R"}, {"timestamp", 86'400'001}}, false, -1},
        {"an ordinary time", {{"action", "R"}, {"timestamp", 4321}}, false, 4321},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(a, OnlinePacket::build("MOVE", c.payload, room));
        const auto errors = RecordingOutbox::of_type(out.take(a), "ERROR");
        const auto moves = RecordingOutbox::of_type(out.take(b), "MOVE");
        if (c.refused) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(text_of(errors[0], "message"), "Malformed move.");
            EXPECT_TRUE(moves.empty());
            // A refused move must not reach bob at all, so there is no timestamp to look at.
            continue;
        }
        EXPECT_TRUE(errors.empty());
        ASSERT_EQ(moves.size(), 1u);
        const std::int64_t t = moves[0].payload.at("timestamp").get<std::int64_t>();
        if (c.relayed >= 0) {
            EXPECT_EQ(t, c.relayed);
        } else {
            // The server's own time cannot be known exactly here, so only its range is checked:
            // from 0 to one day, 24 * 60 * 60 * 1000 = 86'400'000 ms.
            EXPECT_GE(t, 0);
            EXPECT_LE(t, 86'400'000);
        }
    }
}

TEST_F(BattleTest, a_claimed_time_shorter_than_the_server_saw_is_replaced) {
    start_battle();
    const std::vector<std::string> solution = scramble_solution(scramble);
    send(a, move(solution[0], 4001, 4000));
    // Only the server's clock moves. The timestamps of the client's packets tell of 1.5 s, from
    // 4000 to 5500, which agrees with its claim and must still not be believed.
    advance(10000);
    for (std::size_t i = 1; i < solution.size(); ++i) send(a, move(solution[i], 5000));
    send(a, finish(1500, 1, 5500));  // claims 1.5 s after 10 s had passed
    send(b, OnlinePacket::build("DNF", std::nullopt, room));
    const auto results = results_of(b);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].player, "alice");
    // At least what the server measured between the first turn and the finish.
    EXPECT_GE(results[0].time_ms, 10000);
}

// The server did not run for 20 s during the inspection (the socket layer observes its loop
// before it hands on what waited): the player's first turn, read after it, is no DNF of the
// server's making, and the stall is not charged to her solve either.
TEST_F(BattleTest, a_stall_of_the_server_counts_neither_as_inspection_nor_as_solve_time) {
    start_battle();
    // A loop that turns: observed and ticked every 20 ms.
    const auto run = [&](std::int64_t ms) {
        // Moves in steps of 20 ms, so run(1000) makes 50 rounds. The steady rounds are what a
        // later gap stands out against; a single jump of the clock would itself look like a stall.
        for (std::int64_t t = 0; t < ms; t += 20) {
            clock.advance(20);
            core->observe_loop();
            core->tick();
        }
    };
    run(1000);
    // Together with the second before it, 21 s have passed on the clock, more than the 17 s after
    // which an inspection is a DNF. Only about one of them may count.
    clock.advance(20000);
    // Observed before the waiting packet is handed over and without a tick in between. In the
    // other order the turn would be judged by a clock that still includes the stall.
    core->observe_loop();
    const std::vector<std::string> solution = scramble_solution(scramble);
    send(a, move(solution[0], 4001, 4000));
    run(2000);
    // This time the stall falls within the solve. Some 2000 ms of it were really served, so the
    // claim of 2500 is longer and stands. With the stall counted, the server would see 32000 ms
    // and put that in its place.
    clock.advance(30000);
    core->observe_loop();
    for (std::size_t i = 1; i < solution.size(); ++i) send(a, move(solution[i], 5000));
    send(a, finish(2500, static_cast<int>(solution.size()), 6500));
    send(b, OnlinePacket::build("DNF", std::nullopt, room));
    const auto results = results_of(b);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].player, "alice");
    EXPECT_FALSE(results[0].dnf);
    EXPECT_EQ(results[0].time_ms, 2500);
}

TEST_F(BattleTest, seats_do_not_change_during_a_battle) {
    start_battle();
    out.take(a);
    // Alice is seated and the battle is in its inspection, with no turn made yet: seats are fixed
    // from then on and not only once solving begins.
    send(a, OnlinePacket::build("SEAT_LEAVE", std::nullopt, room));
    const auto packets = out.take(a);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(text_of(packets[0], "message"), "Seats do not change during a battle.");
}

// ---- Matchmaking

TEST_F(ServerCoreTest, matchmaking_pairs_close_averages_first_and_widens_with_time) {
    const ConnectionId a = login("alice");
    const ConnectionId b = login("bob");
    const ConnectionId c = login("carol");
    MatchmakingJoin join;
    join.avg_time_ms = 20000.0;
    send(a, OnlinePacket::build("MATCHMAKING_JOIN", join.to_payload()));
    join.avg_time_ms = 30000.0;  // 50 % slower: out of ±20 %
    send(b, OnlinePacket::build("MATCHMAKING_JOIN", join.to_payload()));
    const auto status = RecordingOutbox::of_type(out.take(b), "MATCHMAKING_STATUS");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(text_of(status.back(), "status"), "queued");
    EXPECT_EQ(payload_int(status.back().payload, "queue_count"), 2);
    // Shows that both still wait after a matching round has had time to run, so the pair is held
    // back by its averages and not by the delay.
    advance(1000);
    EXPECT_EQ(core->queued_matches(), 2u);
    // From 20 s alice accepts ±50 %.
    advance(19500);
    EXPECT_EQ(core->queued_matches(), 0u);
    const auto found = RecordingOutbox::of_type(out.take(a), "MATCHMAKING_FOUND");
    ASSERT_EQ(found.size(), 1u);
    const std::string room = text_of(found[0], "room_id");
    EXPECT_FALSE(room.empty());
    // The pair's battle starts by itself.
    advance(fast_limits().match_start_delay_ms + 200);
    EXPECT_EQ(RecordingOutbox::of_type(out.take(b), "BATTLE_COUNTDOWN").size(), 1u);

    // A player waiting for another puzzle hears nothing of this queue.
    MatchmakingJoin other;
    other.cube_size = 4;
    const ConnectionId d = login("dave");
    send(d, OnlinePacket::build("MATCHMAKING_JOIN", other.to_payload()));
    out.take(d);
    // Alice and bob have left the queue and dave waits for another puzzle, so carol has nobody to
    // be paired with. Her request can then only run out.
    send(c, OnlinePacket::build("MATCHMAKING_JOIN", join.to_payload()));
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(d), "MATCHMAKING_STATUS").empty());
    // Carol pings every 10 s, as a client does, so only the match request times out.
    for (int waited = 0; waited <= fast_limits().match_timeout_ms; waited += 10000) {
        send(c, OnlinePacket::build("PING"));
        advance(10000, 500);
    }
    EXPECT_FALSE(out.closed.count(c));
    const auto timeout = RecordingOutbox::of_type(out.take(c), "MATCHMAKING_STATUS");
    ASSERT_FALSE(timeout.empty());
    // The last status is the one that counts, since the queue also holds those sent while she was
    // waiting.
    EXPECT_EQ(text_of(timeout.back(), "status"), "timeout");
}

// ---- Hostile input

TEST_F(ServerCoreTest, junk_gets_an_error_and_a_flood_is_cut_off) {
    const ConnectionId a = login("alice");
    const ConnectionId b = login("bob");
    // Each fails at another stage of reading a packet: text that is no JSON, JSON that is no
    // object, an object without a type, a type that is no string, and a payload that is no object.
    // Each gets one answer, and the connection stays open for the next.
    for (const char* junk : {"not json", "[1,2]", "{\"no_type\": 1}", "{\"type\": 5}", "{\"type\": \"CHAT\", \"payload\": []}"}) {
        SCOPED_TRACE(junk);
        core->line_received(a, junk);
        const auto packets = out.take(a);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(text_of(packets[0], "message"), "Malformed packet.");
    }
    // An overlong line is reported by a call of its own, without its text. It costs an error and
    // not the connection, which is still used for the flood below.
    core->line_too_long(a);
    EXPECT_EQ(RecordingOutbox::types(out.take(a)), (std::vector<std::string>{"ERROR"}));

    // Thousands of packets within one instant: the burst passes, the rest is dropped,
    // and a client that keeps on is closed. The others are not affected.
    const std::string ping = OnlinePacket::build("PING");
    int answered = 0;
    // The clock stands still, so no allowance comes back while the loop runs. The bound of 5000
    // only ends the loop if the server never closes the connection; the check after it then fails.
    for (int i = 0; i < 5000 && !out.closed.count(a); ++i) {
        send(a, ping);
    }
    for (const auto& p : out.take(a)) answered += p.type == "PONG";
    EXPECT_TRUE(out.closed.count(a));
    // At most the burst is answered. Earlier packets of alice may have used up part of it, so an
    // exact number is not asked for.
    EXPECT_LE(answered, static_cast<int>(fast_limits().message_burst));
    // The allowance is kept for each connection, so alice's flood takes nothing from bob's.
    send(b, ping);
    EXPECT_EQ(RecordingOutbox::types(out.take(b)), (std::vector<std::string>{"PONG"}));
}

TEST_F(ServerCoreTest, connections_that_never_log_in_or_go_silent_are_closed) {
    const ConnectionId idle = open();
    const ConnectionId user = login("alice");
    // Both connections have been equally silent since the start. Alice survives because her login
    // lifted the login limit, and because the idle limit is longer than the time that has passed
    // here.
    advance(fast_limits().login_timeout_ms + 1000, 500);
    EXPECT_TRUE(out.closed.count(idle));
    EXPECT_FALSE(out.closed.count(user));
    // Alice has sent nothing since her login, so this takes her past the idle limit with the first
    // advance to spare. A client stays connected by sending something now and then, as carol does
    // with her pings in the matchmaking test.
    advance(fast_limits().idle_timeout_ms, 500);
    EXPECT_TRUE(out.closed.count(user));
}

}  // namespace
}  // namespace korvane::test
