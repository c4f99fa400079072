#include "storage/account_store.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The friend list read one account at a time, as the server did before the joined query.
std::vector<FriendAccount> one_lookup_per_friend(AccountStore& store, const std::string& user_id) {
    std::vector<FriendAccount> out;
    for (const std::string& id : store.friends_of(user_id))
        if (const std::optional<Account> a = store.find(id)) out.push_back({a->user_id, a->display_name});
    return out;
}

TEST(AccountFriends, the_joined_list_matches_one_lookup_per_friend_in_order) {
    test::TempDataDir dir;
    const std::string path = dir.file("accounts.db").toStdString();
    AccountStore store(path);
    for (const char* id : {"alice", "bob", "carol", "dave", "erin", "frank", "loner"})
        ASSERT_EQ(store.add({id, std::string(id) + " D", "r"}), AccountStore::AddResult::ADDED);
    // Added in this order, one in another case.
    for (const char* id : {"carol", "BOB", "dave", "frank", "erin"}) ASSERT_TRUE(store.add_friend("alice", id));
    ASSERT_TRUE(store.remove_friend("alice", "dave"));
    ASSERT_TRUE(store.add_friend("alice", "dave"));  // back, now the newest
    ASSERT_TRUE(store.set_display_name("bob", "Robert"));
    ASSERT_TRUE(store.add_friend("bob", "alice"));
    {
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        // frank and erin added within one clock tick: the order they were added in decides;
        // carol's time is set after theirs, so the time decides before the insertion does.
        db.exec("UPDATE friends SET added_at = 100.0 WHERE friend_key IN ('erin', 'frank')");
        db.exec("UPDATE friends SET added_at = 200.0 WHERE friend_key = 'carol'");
        db.exec("UPDATE friends SET added_at = 50.0 WHERE friend_key = 'bob'");
        db.exec("UPDATE friends SET added_at = 300.0 WHERE friend_key = 'dave'");
        // An entry whose account is gone without it (a file damaged or edited by hand).
        db.exec("INSERT INTO friends (user_key, friend_key, added_at) VALUES ('alice', 'ghost', 150.0)");
    }
    struct Case {
        const char* name;
        const char* user_id;
        std::vector<FriendAccount> friends;
    };
    const std::vector<FriendAccount> alices = {
        {"bob", "Robert"}, {"frank", "frank D"}, {"erin", "erin D"}, {"carol", "carol D"}, {"dave", "dave D"}};
    const Case cases[] = {
        {"five friends, one renamed, one entry without an account", "alice", alices},
        {"the same asked in capitals", "ALICE", alices},
        {"one friend", "bob", {{"alice", "alice D"}}},
        {"no friends", "loner", {}},
        {"no such account", "nobody", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FriendAccount> joined = store.friend_accounts(c.user_id);
        EXPECT_EQ(joined, c.friends);
        EXPECT_EQ(joined, one_lookup_per_friend(store, c.user_id));
    }
}

}  // namespace
}  // namespace korvane
