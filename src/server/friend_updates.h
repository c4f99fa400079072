#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvane {

using ConnectionId = std::uint64_t;

// Who owes whom a fresh friend list, and when it may go. One user's login, logout, rename
// or hiding concerns every online follower; rebuilding all their lists at once made one
// user's packets cost the server a list per follower, each time. Here a change is noted,
// its followers are found later, and each of them gets at most one list per interval,
// built when it goes, so that it holds the newest state. The owner takes the due
// receivers one at a time and stops when its slice of work is spent.
class FriendUpdates {
public:
    // A user whose followers are still to be found. `user_key` is the folded user id.
    struct Subject {
        std::string user_key;
        bool login = false;  // it came online: its followers hear of it by name
    };
    // A receiver whose list may go now, and the friends (folded ids) who came online since
    // its last list.
    struct Due {
        ConnectionId receiver = 0;
        std::vector<std::string> logins;
    };

    // A login note per friend, up to this many per list: the list itself shows the rest.
    static constexpr std::size_t MAX_LOGIN_NOTES = 8;

    explicit FriendUpdates(std::int64_t interval_ms) : _interval_ms(interval_ms) {}

    // The user's status or name changed. Noted once however often it changes before its
    // followers are found; a login is kept.
    void subject_changed(const std::string& user_key, bool login);
    // Up to `max` subjects, the oldest first; they are no longer kept.
    std::vector<Subject> take_subjects(std::size_t max);

    // The receiver's list is out of date; `login_of`: the friend who came online, or empty.
    void mark(ConnectionId receiver, const std::string& login_of, std::int64_t now_ms);
    // A list went to the receiver by other means (it asked, it logged in): it is up to date
    // and its interval starts now.
    void sent(ConnectionId receiver, std::int64_t now_ms);
    // The receiver whose list has waited longest among those whose interval has passed;
    // it is no longer marked. The owner sends its list and calls sent().
    std::optional<Due> next_due(std::int64_t now_ms);
    // The receiver has logged out or gone.
    void forget(ConnectionId receiver);

    std::size_t subjects_waiting() const { return _subject_order.size(); }
    std::size_t receivers_marked() const { return _queue.size(); }

private:
    struct Receiver {
        std::int64_t last_sent_ms = 0;
        bool ever_sent = false;
        std::int64_t due_ms = -1;  // -1: not marked
        std::vector<std::string> logins;
    };

    std::int64_t _interval_ms;
    std::unordered_map<ConnectionId, Receiver> _receivers;
    std::set<std::pair<std::int64_t, ConnectionId>> _queue;  // (due, receiver) of the marked ones
    std::unordered_map<std::string, bool> _subjects;          // folded user id -> came online
    std::deque<std::string> _subject_order;
};

}  // namespace korvane
