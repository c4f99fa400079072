// deps: korvane_storage
// Reading one friend list from the battle server's account file: 10,000 accounts, one of
// them with 200 friends (the server's cap). Each way is run 200 times after one warm-up
// read, in a fresh process; printed, one figure a line, the median and p95 of one read:
//   friend_list_one_lookup_per_friend  the friend ids, then the account of each
//   friend_list_joined                 AccountStore::friend_accounts, one statement
//
//   build/bench/account_friends_bench

#include "storage/account_store.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;

namespace {

constexpr int ACCOUNTS = 10'000;
constexpr int FRIENDS = 200;
constexpr int RUNS = 200;

template <typename F>
void report(const char* name, F&& read) {
    std::size_t rows = read();
    std::vector<double> ms;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = std::chrono::steady_clock::now();
        rows = read();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.3f ms p95 %.3f ms (%zu friends)\n", name, ms[ms.size() / 2], ms[ms.size() * 95 / 100],
                rows);
}

}  // namespace

int main() {
    QTemporaryDir dir;
    AccountStore store(dir.filePath("accounts.db").toStdString());
    for (int i = 0; i < ACCOUNTS; ++i) {
        const std::string id = "player" + std::to_string(i);
        store.add({id, "Player " + std::to_string(i), "record"});
    }
    // Friends spread over the file, not its first rows.
    for (int i = 0; i < FRIENDS; ++i) store.add_friend("player0", "player" + std::to_string(1 + i * 49));

    report("friend_list_one_lookup_per_friend", [&] {
        std::vector<FriendAccount> out;
        for (const std::string& id : store.friends_of("player0"))
            if (const std::optional<Account> a = store.find(id)) out.push_back({a->user_id, a->display_name});
        return out.size();
    });
    report("friend_list_joined", [&] { return store.friend_accounts("player0").size(); });
    return 0;
}
