/*
 * Keeps two waiting lines: changed users in the order of their first change, and receivers by the
 * time their next update is due. mark() schedules a receiver, next_due() takes the earliest one
 * out, and sent() records the time from which the interval to the next update is counted, so it
 * has to follow each send.
 */
#include "server/friend_updates.h"

#include <algorithm>

namespace korvane {

void FriendUpdates::subject_changed(const std::string& user_key, bool login) {
    const auto [it, fresh] = _subjects.emplace(user_key, login);
    if (fresh) {
        _subject_order.push_back(user_key);
    } else if (login) {
        // A user already waiting keeps its place, and a login is not lost when a plain change
        // follows it.
        it->second = true;
    }
}

std::vector<FriendUpdates::Subject> FriendUpdates::take_subjects(std::size_t max) {
    std::vector<Subject> out;
    while (out.size() < max && !_subject_order.empty()) {
        std::string key = std::move(_subject_order.front());
        _subject_order.pop_front();
        const auto it = _subjects.find(key);
        out.push_back({std::move(key), it->second});
        _subjects.erase(it);
    }
    return out;
}

void FriendUpdates::mark(ConnectionId receiver, const std::string& login_of, std::int64_t now_ms) {
    Receiver& r = _receivers[receiver];
    if (!login_of.empty() && r.logins.size() < MAX_LOGIN_NOTES &&
        std::find(r.logins.begin(), r.logins.end(), login_of) == r.logins.end())
        r.logins.push_back(login_of);
    // Already queued: the login note above joins that update, and its time stays.
    if (r.due_ms >= 0) return;
    // With an interval of 500 and a last send at 1000, a mark at 1200 is due at 1500 and one at
    // 1800 at once.
    r.due_ms = r.ever_sent ? std::max(now_ms, r.last_sent_ms + _interval_ms) : now_ms;
    _queue.emplace(r.due_ms, receiver);
}

void FriendUpdates::sent(ConnectionId receiver, std::int64_t now_ms) {
    Receiver& r = _receivers[receiver];
    if (r.due_ms >= 0) _queue.erase({r.due_ms, receiver});
    r.due_ms = -1;
    r.logins.clear();
    r.last_sent_ms = now_ms;
    r.ever_sent = true;
}

std::optional<FriendUpdates::Due> FriendUpdates::next_due(std::int64_t now_ms) {
    if (_queue.empty() || _queue.begin()->first > now_ms) return std::nullopt;
    const ConnectionId id = _queue.begin()->second;
    _queue.erase(_queue.begin());
    Receiver& r = _receivers[id];
    r.due_ms = -1;
    Due due{id, std::move(r.logins)};
    r.logins.clear();
    return due;
}

void FriendUpdates::forget(ConnectionId receiver) {
    const auto it = _receivers.find(receiver);
    if (it == _receivers.end()) return;
    // The queue finds an entry by time and receiver together, so due_ms must match the queued time
    // exactly.
    if (it->second.due_ms >= 0) _queue.erase({it->second.due_ms, receiver});
    _receivers.erase(it);
}

}  // namespace korvane
