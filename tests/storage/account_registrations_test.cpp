/*
 * Checks that registrations are counted per key and time, starting from an account file that has
 * no table for them: the store is opened on it, accounts are added with or without a registration,
 * and the counts are read before and after deleting and forgetting.
 */
#include "storage/account_store.h"
#include "older_account_file.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvane {
namespace {

TEST(AccountRegistrations, a_file_of_an_older_server_opens_and_keeps_registrations_from_then_on) {
    test::TempDataDir dir;
    const std::string path = dir.file("accounts.db").toStdString();
    // Only the tables of a server from before registrations were counted.
    test::write_file_of_an_older_server(path, {"('old', 'old', 'old', 'Old', 'r0', 1.0)"});
    AccountStore store(path);
    EXPECT_EQ(store.find("old")->password_record, "r0");
    // The account already in the file brings no registration with it, and asking must work at once
    // after the upgrade.
    EXPECT_EQ(store.registrations_since("k1", 0), 0);

    struct Step {
        const char* name;
        Account account;
        // Without a value the account is added but counts for no key.
        std::optional<AccountStore::Registration> from;
        AccountStore::AddResult result;
    };
    const Step steps[] = {
        {"made from k1", {"alice", "Alice", "r"}, AccountStore::Registration{"k1", 1000.0}, AccountStore::AddResult::ADDED},
        {"made from k1 later", {"bob", "Bob", "r"}, AccountStore::Registration{"k1", 2000.0}, AccountStore::AddResult::ADDED},
        {"made from k2", {"carol", "Carol", "r"}, AccountStore::Registration{"k2", 2000.0}, AccountStore::AddResult::ADDED},
        // Refused: nothing is kept of the try.
        {"id taken", {"ALICE", "Other", "r"}, AccountStore::Registration{"k1", 2500.0}, AccountStore::AddResult::USER_EXISTS},
        {"made without an address", {"dave", "Dave", "r"}, std::nullopt, AccountStore::AddResult::ADDED},
    };
    for (const Step& s : steps) EXPECT_EQ(store.add(s.account, s.from), s.result) << s.name;

    struct Count {
        const char* key;
        double since;
        int expected;
    };
    // The start of the span is included: bob's registration at exactly 2000.0 is counted from
    // 2000.0. The refused try at 2500.0 would have made the first count 3.
    const Count counts[] = {{"k1", 0, 2}, {"k1", 1500.0, 1}, {"k1", 2000.0, 1}, {"k2", 0, 1}, {"k3", 0, 0}};
    for (const Count& c : counts) EXPECT_EQ(store.registrations_since(c.key, c.since), c.expected) << c.key << c.since;

    // A deleted account's registration still counts; old ones are forgotten.
    store.remove("bob");
    EXPECT_EQ(store.registrations_since("k1", 0), 2);
    // Drops alice's entry at 1000.0; those at 2000.0 stay, for k1 and k2 alike.
    store.forget_registrations_before(1500.0);
    EXPECT_EQ(store.registrations_since("k1", 0), 1);
    EXPECT_EQ(store.registrations_since("k2", 0), 1);
}

}  // namespace
}  // namespace korvane
