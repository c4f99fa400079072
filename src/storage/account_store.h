#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A failure of the account file (cannot open, disk full, damaged). The server answers
// the request that met it with an error and goes on.
class AccountStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Account {
    std::string user_id;
    std::string display_name;
    std::string password_record;  // PasswordHasher's record, never the digest itself
};

// One entry of a friend list as the accounts hold it now.
struct FriendAccount {
    std::string user_id;
    std::string display_name;
    friend bool operator==(const FriendAccount&, const FriendAccount&) = default;
};

// The battle server's accounts and friend lists in one SQLite file of its data folder.
// User ids and display names are unique without regard to case, and no two user ids (or
// two display names) look alike: each is stored with its two confusable skeletons
// (account_names.h), and a new or changed name with a skeleton another account's name
// holds is refused as taken. Every change runs in one transaction; every value is a bound
// parameter. One thread only (the server's).
class AccountStore {
public:
    // Opens or creates the file and its tables; throws AccountStoreError.
    explicit AccountStore(const std::string& path);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    enum class AddResult { ADDED, USER_EXISTS, NAME_TAKEN };

    std::optional<Account> find(std::string_view user_id);
    // The account that holds this display name (any case), if any.
    std::optional<Account> find_by_display_name(std::string_view display_name);
    // The account whose user id is this one or looks like it, if any.
    std::optional<Account> find_look_alike_user(std::string_view user_id);
    // The account whose display name is this one or looks like it, if any.
    std::optional<Account> find_look_alike_name(std::string_view display_name);
    // Where and when a new account was asked for: a digest of the address (never the
    // address itself) and wall-clock seconds.
    struct Registration {
        std::string address_key;
        double at_seconds = 0;
    };
    // USER_EXISTS and NAME_TAKEN also when another account's id or name looks alike. With a
    // registration, it is kept in the same transaction as the account.
    AddResult add(const Account& account, const std::optional<Registration>& registration = std::nullopt);
    // False when another account holds the name or one that looks like it.
    bool set_display_name(std::string_view user_id, std::string_view display_name);
    void set_password_record(std::string_view user_id, std::string_view record);
    // The account and every friend entry naming it, both ways.
    void remove(std::string_view user_id);

    // The user ids this user has added, oldest first.
    std::vector<std::string> friends_of(std::string_view user_id);
    // The accounts this user has added, in the order of friends_of(), read in one statement:
    // a list of hundreds answered without one lookup per friend.
    std::vector<FriendAccount> friend_accounts(std::string_view user_id);
    // The user ids of the accounts that have added this user.
    std::vector<std::string> followers_of(std::string_view user_id);
    // False when the entry was there already.
    bool add_friend(std::string_view user_id, std::string_view friend_id);
    // False when there was no such entry.
    bool remove_friend(std::string_view user_id, std::string_view friend_id);
    int friend_count(std::string_view user_id);

    int account_count();

    // The registrations from this address key at or after this time; those of a deleted
    // account still count. Kept apart from the accounts, so that an address is not stored
    // for longer than its cap needs.
    int registrations_since(std::string_view address_key, double since_seconds);
    void forget_registrations_before(double seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// The key under which ids and names are compared: Unicode case folding.
std::string fold_case(std::string_view text);

}  // namespace korvane
