/*
 * Drives the server core with client packets over fixture connections and checks both the packets
 * that come back and what the account store then holds. Most tests concern names: invisible
 * characters are refused, spellings with combining accents meet in one normal form, and
 * look-alikes of a held name count as taken. The others cover direct messages to stealth users and
 * the minimum password length. The rows of a table share one core and store, so a row sees what
 * earlier rows registered or changed, and their order can matter.
 */
#include "server/battle_server_core.h"
#include "server_core_fixture.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace korvane::test {
namespace {

using nlohmann::ordered_json;

std::string field(const ReceivedPacket& p, const char* key) { return payload_text(p.payload, key); }

// Compared whole with the text the server sends, so a change of wording there has to be made here
// too.
constexpr const char* HIDDEN = "Names may not hold control characters or invisible characters.";
constexpr const char* ID_TAKEN = "This user ID is already taken.";
constexpr const char* NAME_TAKEN = "This display name is already taken.";

// The two accounts registered first are what the later rows collide with. Where the display name
// is the point, the id is a fresh one such as alice2, so the refusal can come from the name alone.
TEST_F(ServerCoreTest, hidden_and_look_alike_names_do_not_register) {
    ASSERT_EQ(register_account("alice", "pw-alice", "Alice")[0].type, "REGISTER_OK");
    ASSERT_EQ(register_account("caf\xc3\xa9", "pw-cafe", "")[0].type, "REGISTER_OK");
    struct Case {
        const char* name;
        std::string user_id;
        std::string display_name;
        const char* reason;  // nullptr: registered
    };
    // A hex escape in a string literal takes in as many hex digits as follow it. That is why some
    // literals are split: without the break, "\xae" "dcba" would read on through d, c, b and a as
    // one escape. "\xb0lice" needs no break, since l is not a hex digit.
    const Case cases[] = {
        {"zero-width space after the id", "alice\xe2\x80\x8b", "", HIDDEN},
        {"Cyrillic a in the id", "\xd0\xb0lice", "Other", ID_TAKEN},
        {"bidi override in the id", "ab\xe2\x80\xae" "dcba", "", HIDDEN},
        {"three zero-width joiners as the name", "joiner", "\xe2\x80\x8d\xe2\x80\x8d\xe2\x80\x8d", HIDDEN},
        {"next-line control in the id", "ab\xc2\x85" "cd", "", HIDDEN},
        {"caf\xc3\xa9 with a combining accent", "cafe\xcc\x81", "", ID_TAKEN},
        {"Cyrillic es in the name", "alice2", "Ali\xd1\x81" "e", NAME_TAKEN},
        {"no-break space in the name", "alice3", "Alice\xc2\xa0" "B", HIDDEN},
        {"a name of its own", "bob", "Bob", nullptr},
        {"accents of its own", "jos\xc3\xa9", "Jos\xc3\xa9", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto packets = register_account(c.user_id, "pw-1234", c.display_name);
        // One packet exactly, so a row fails too if a refusal comes together with some other
        // answer.
        ASSERT_EQ(packets.size(), 1u);
        if (!c.reason) {
            EXPECT_EQ(packets[0].type, "REGISTER_OK");
            continue;
        }
        EXPECT_EQ(packets[0].type, "REGISTER_FAIL");
        EXPECT_EQ(field(packets[0], "reason"), c.reason);
    }
    // These are alice, café, bob and josé: the eight refused rows left no account behind.
    EXPECT_EQ(store.account_count(), 4);
}

TEST_F(ServerCoreTest, names_are_kept_and_found_in_one_normal_form) {
    // Registered with a combining accent, stored precomposed.
    ASSERT_EQ(register_account("rene\xcc\x81", "pw-rene", "Rene\xcc\x81")[0].type, "REGISTER_OK");
    // The store is asked directly, without the core in between, so this shows the key as it is
    // kept: e followed by the accent cc 81 has become the single character c3 a9.
    ASSERT_TRUE(store.find("ren\xc3\xa9"));
    EXPECT_EQ(store.find("ren\xc3\xa9")->display_name, "Ren\xc3\xa9");
    // Either form logs in.
    for (const std::string id : {"ren\xc3\xa9", "rene\xcc\x81"}) {
        const ConnectionId c = open();
        send(c, OnlinePacket::build_login(id, id, "pw-rene"));
        const auto packets = out.take(c);
        ASSERT_FALSE(packets.empty());
        EXPECT_EQ(packets[0].type, "LOGIN_OK") << id;
        // Ends this session first, so that the second spelling logs in by itself and not beside a
        // session of the same account.
        core->connection_closed(c);
    }
}

TEST_F(ServerCoreTest, a_display_name_change_to_a_hidden_or_look_alike_name_is_refused) {
    const ConnectionId a = login("alice");
    // Only the name matters here, so the connection id is not kept; bobby sends nothing in this
    // test.
    login("bobby");
    struct Case {
        const char* name;
        std::string display_name;
        const char* error;  // nullptr: changed
    };
    // The row that succeeds stands last because it changes alice's display name, which the check
    // after the loop reads. It also shows that a player's own name does not count as taken: ALICE
    // matches alice, but the holder is the one asking.
    const Case cases[] = {
        {"another's name with a Greek omicron", "b\xce\xbf" "bby", NAME_TAKEN},
        {"another's name in capitals", "BOBBY", NAME_TAKEN},
        {"a zero-width joiner inside", "ali\xe2\x80\x8d" "ce", HIDDEN},
        {"a right-to-left mark", "\xe2\x80\x8f" "alice", HIDDEN},
        {"one's own name in capitals", "ALICE", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(a, OnlinePacket::build_update_profile(c.display_name));
        const auto packets = out.take(a);
        ASSERT_EQ(packets.size(), 1u);
        if (!c.error) {
            EXPECT_EQ(packets[0].type, "UPDATE_PROFILE_OK");
            continue;
        }
        EXPECT_EQ(packets[0].type, "ERROR");
        // A refused profile change carries its text under "message", where a refused registration
        // has it under "reason".
        EXPECT_EQ(field(packets[0], "message"), c.error);
    }
    // Capitals are stored as typed. Upper and lower case are treated alike for the comparison with
    // held names, not in what is kept.
    EXPECT_EQ(store.find("alice")->display_name, "ALICE");
}

TEST_F(ServerCoreTest, a_rename_to_a_name_that_looks_held_is_refused_and_costs_no_change) {
    const ConnectionId holder = login("holder");
    // The holder's user id stays "holder" and only the display name becomes a0303, so the refusals
    // below come from a clash of display names.
    send(holder, OnlinePacket::build_update_profile("a0303"));
    ASSERT_EQ(out.take(holder)[0].type, "UPDATE_PROFILE_OK");
    const ConnectionId a = login("renamer");
    // Each entry reads like a0303 but has other bytes, apart from the last, which differs by a
    // capital. Literals are split where a digit follows a hex escape, as in "\x90" "303", or the
    // digits would join the escape.
    const char* look_alikes[] = {
        "a\xef\xbc\x90" "303",                                  // a full-width zero
        "a\xef\xbc\x90\xef\xbc\x93\xef\xbc\x90\xef\xbc\x93",  // full-width digits
        "a0\xd0\x97" "03",                                       // a Cyrillic capital Ze
        "a0303\xcc\x81",                                         // a combining acute accent
        "A0303",
    };
    // More refusals than the allowance holds: none of them is charged.
    for (int round = 0; round < 2; ++round)
        for (const char* name : look_alikes) {
            SCOPED_TRACE(name);
            // Two rounds of five names make ten refusals, against an allowance of six changes. If
            // refusals were charged, the later ones would get the "Too many changes" text instead
            // of the one expected here.
            send(a, OnlinePacket::build_update_profile(name));
            const auto packets = out.take(a);
            ASSERT_EQ(packets.size(), 1u);
            EXPECT_EQ(packets[0].type, "ERROR");
            EXPECT_EQ(field(packets[0], "message"), NAME_TAKEN);
        }
    EXPECT_EQ(store.find("renamer")->display_name, "renamer");
    // The whole allowance is still there, and the next change past it is refused.
    for (int i = 0; i < 6; ++i) {
        // The number makes each name new, so all six are real changes, from "renamer 0" to
        // "renamer 5".
        send(a, OnlinePacket::build_update_profile("renamer " + std::to_string(i)));
        EXPECT_EQ(RecordingOutbox::types(out.take(a)), std::vector<std::string>{"UPDATE_PROFILE_OK"}) << i;
    }
    send(a, OnlinePacket::build_update_profile("renamer 9"));
    const auto refused = out.take(a);
    ASSERT_EQ(refused.size(), 1u);
    // Searching backwards from position 0 can match at the start only, so this tests for a prefix.
    // The waiting time that follows is left open.
    EXPECT_EQ(field(refused[0], "message").rfind("Too many changes; try again in ", 0), 0u);
    // The last accepted change stands; "renamer 9" was not stored.
    EXPECT_EQ(store.find("renamer")->display_name, "renamer 5");
}

TEST_F(ServerCoreTest, a_look_alike_of_a_held_name_does_not_register) {
    ASSERT_EQ(register_account("a0303", "pw-1234", "a0303")[0].type, "REGISTER_OK");
    struct Case {
        const char* name;
        std::string user_id;
        std::string display_name;
        const char* reason;
    };
    // The first two rows clash by id and carry a free display name, the last two the other way
    // round. b0303 can be used twice because the first refusal does not register it.
    const Case cases[] = {
        {"id with full-width digits", "a\xef\xbc\x90\xef\xbc\x93\xef\xbc\x90\xef\xbc\x93", "Other", ID_TAKEN},
        {"id with a Cyrillic capital Ze", "a0\xd0\x97" "03", "Other", ID_TAKEN},
        {"name with a combining accent", "b0303", "a0303\xcc\x81", NAME_TAKEN},
        {"name with a full-width zero", "b0303", "a\xef\xbc\x90" "303", NAME_TAKEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto packets = register_account(c.user_id, "pw-1234", c.display_name);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].type, "REGISTER_FAIL");
        EXPECT_EQ(field(packets[0], "reason"), c.reason);
    }
    EXPECT_EQ(store.account_count(), 1);
}

TEST_F(ServerCoreTest, friend_ids_are_found_in_the_form_accounts_are_stored_in) {
    const std::string rene = "ren\xc3\xa9";
    const ConnectionId a = login(rene);
    ASSERT_EQ(register_account("caf\xc3\xa9", "pw-cafe", "Caf\xc3\xa9")[0].type, "REGISTER_OK");
    // An account stored before ids were normalised: its key keeps the combining diaeresis.
    ASSERT_EQ(store.add({"zoe\xcc\x88", "Zoe", "record"}), AccountStore::AddResult::ADDED);
    ASSERT_TRUE(store.add_friend(rene, "zoe\xcc\x88"));
    struct Case {
        const char* name;
        bool add;
        std::string id;
        const char* error;                // nullptr: the friend list comes back
        std::vector<std::string> friends;  // the ids in it
    };
    // The rows are one sequence on one friend list and cannot be reordered. It starts with the old
    // zoë entry, café is added and then removed, and the last row empties it. That last id has to
    // be matched as stored: its precomposed form is the key of no account here.
    const Case cases[] = {
        {"add with a combining accent", true, "cafe\xcc\x81", nullptr, {"zoe\xcc\x88", "caf\xc3\xa9"}},
        {"add it again precomposed", true, "caf\xc3\xa9", "Already in your friend list.", {}},
        {"add it again in capitals with a combining accent", true, "CAFE\xcc\x81", "Already in your friend list.", {}},
        {"add oneself with a combining accent", true, "rene\xcc\x81", "You cannot add yourself as a friend.", {}},
        {"remove with a combining accent", false, "cafe\xcc\x81", nullptr, {"zoe\xcc\x88"}},
        {"remove it again precomposed", false, "caf\xc3\xa9", "Not in your friend list.", {}},
        {"remove the old entry as the list shows it", false, "zoe\xcc\x88", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(a, c.add ? OnlinePacket::build_friend_add(c.id) : OnlinePacket::build_friend_remove(c.id));
        const auto packets = out.take(a);
        ASSERT_EQ(packets.size(), 1u);
        if (c.error) {
            EXPECT_EQ(packets[0].type, "ERROR");
            EXPECT_EQ(field(packets[0], "message"), c.error);
            continue;
        }
        ASSERT_EQ(packets[0].type, "FRIEND_LIST");
        std::vector<std::string> ids;
        // Ids are collected in the order of the packet, so the comparison covers order as well:
        // the older friend comes first.
        for (const FriendEntry& f : FriendList::from_payload(packets[0].payload).friends) ids.push_back(f.user_id);
        EXPECT_EQ(ids, c.friends);
    }
    // Asks the store too, so the removals are known to be saved and not just left out of the
    // answer.
    EXPECT_EQ(store.friend_count(rene), 0);
}

TEST_F(ServerCoreTest, a_direct_message_to_a_stealth_user_is_answered_as_for_an_offline_one) {
    const ConnectionId a = login("alice");
    const ConnectionId hidden = login("hidden", true);
    register_account("absent", "pw-absent", "absent");
    // Drops what the logins put in the outboxes, so that answer_to sees nothing but the reply to
    // its own message.
    for (ConnectionId id : {a, hidden}) out.take(id);
    // Joins type and message of everything the sender gets back, so a stealth user would be given
    // away by an extra packet as much as by a different text.
    const auto answer_to = [&](const std::string& target) {
        send(a, OnlinePacket::build_chat("DM", "are you there?", std::nullopt, target));
        std::vector<std::string> answer;
        for (const ReceivedPacket& p : out.take(a)) answer.push_back(p.type + ": " + field(p, "message"));
        return answer;
    };
    const auto offline = answer_to("absent");
    ASSERT_EQ(offline, (std::vector<std::string>{"ERROR: absent is not online."}));
    EXPECT_EQ(answer_to("hidden"), (std::vector<std::string>{"ERROR: hidden is not online."}));
    // The message must not reach the hidden user either, or a reply could follow to a sender who
    // was told nobody is there.
    EXPECT_TRUE(RecordingOutbox::of_type(out.take(hidden), "CHAT").empty());
    // Once visible, the message goes through.
    send(hidden, OnlinePacket::build_stealth_toggle(false));
    // A delivered message brings the sender no packet at all, so an empty answer here means
    // success.
    EXPECT_TRUE(answer_to("hidden").empty());
    EXPECT_EQ(RecordingOutbox::of_type(out.take(hidden), "CHAT").size(), 1u);
}

TEST_F(ServerCoreTest, a_new_password_sent_in_the_clear_or_as_the_empty_digest_keeps_the_four_character_rule) {
    const std::string empty_digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    struct Case {
        const char* name;
        std::string password;
        bool hashed;
        bool accepted;
    };
    // Length is counted in characters, not bytes: the two-letter row has four bytes and is
    // refused, while four letters in eight bytes pass. A digest does not show how long its
    // password was, so among digests it is the one of the empty text that can be recognised as too
    // short.
    const Case cases[] = {
        {"one letter in the clear", "a", false, false},
        {"three letters in the clear", "abc", false, false},
        {"two letters of two bytes each", "\xc3\xa4\xc3\xb6", false, false},
        {"four letters in the clear", "abcd", false, true},
        {"four letters beyond ASCII", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f", false, true},
        {"the digest of the empty text", empty_digest, true, false},
        {"the empty text as a digest", "", true, false},
        {"the digest of a real password", OnlinePacket::_hash_password("long enough"), true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new id per row, so that an account accepted earlier cannot cause a refusal for a taken
        // name.
        const std::string id = "user" + std::to_string(n++);
        const ConnectionId r = open();
        // Built field by field so that password_hashed can be set to either value with any
        // password text.
        send(r, OnlinePacket::build("REGISTER", ordered_json{{"user_id", id}, {"password", c.password},
                                                               {"password_hashed", c.hashed}, {"display_name", id},
                                                               {"protocol_version", 1}}));
        const auto packets = out.take(r);
        core->connection_closed(r);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].type, c.accepted ? "REGISTER_OK" : "REGISTER_FAIL");
        if (!c.accepted) {
            EXPECT_EQ(field(packets[0], "reason"), "Password must be at least 4 characters");
        }
    }
    // The same rule for a changed password.
    const ConnectionId a = login("alice");
    send(a, OnlinePacket::build("CHANGE_PASSWORD", ordered_json{{"old_password", "pw-alice"},
                                                                  {"new_password", "abc"},
                                                                  {"password_hashed", false}}));
    auto packets = out.take(a);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(field(packets[0], "message"), "New password must be at least 4 characters");
    // password_hashed holds for both passwords of the packet, so the old one is sent as a digest
    // here as well. The old password is right both times, which leaves the new one as the reason
    // for the refusal.
    send(a, OnlinePacket::build("CHANGE_PASSWORD", ordered_json{{"old_password", OnlinePacket::_hash_password("pw-alice")},
                                                                  {"new_password", empty_digest},
                                                                  {"password_hashed", true}}));
    packets = out.take(a);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(field(packets[0], "message"), "New password must be at least 4 characters");
}

}  // namespace
}  // namespace korvane::test
