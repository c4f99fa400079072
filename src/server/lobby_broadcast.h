#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

using ConnectionId = std::uint64_t;

// When each receiver may be sent its next list. Shared by the lists that go to the same
// people (the lobby state and the room list), so that their bytes together keep to one
// rate; when both wait for the same receiver they take turns, so that a small list that
// changes every second does not starve a large one.
class ListPacing {
public:
    using Owner = const void*;
    // Whether `owner` may send to the receiver now; when not, it is noted as waiting.
    bool may_send(Owner owner, ConnectionId receiver, std::int64_t now_ms);
    // `owner` sent a list of the receiver's: nothing more before `until_ms`.
    void sent(Owner owner, ConnectionId receiver, std::int64_t until_ms);
    void forget(ConnectionId receiver) { _receivers.erase(receiver); }

private:
    struct Receiver {
        std::int64_t next_ms = 0;
        Owner last = nullptr;     // who sent its last list
        Owner waiting = nullptr;  // another that found it paused
    };
    std::unordered_map<ConnectionId, Receiver> _receivers;
};

// One list that many receivers share (the room list of the users in the lobby, the lobby
// state of everybody logged in), sent coalesced. After a change the list is built again
// at most once per build interval, and each receiver gets the newest one at most once
// per its own interval, which grows with what it was sent last: the larger of
// `min_interval_ms` and size / `bytes_per_second`. Churn of a large list then costs each
// receiver a fixed byte rate, and one who missed several versions gets only the last.
class LobbyBroadcast {
public:
    using Build = std::function<std::string()>;
    using Send = std::function<void(ConnectionId, const std::string&)>;

    // The first list is built a build interval after `now_ms`, so that the logins of a
    // server's first moments go out as one.
    // `pacing`: shared with the other lists of the same receivers; none for a list of its own.
    LobbyBroadcast(std::int64_t min_interval_ms, double bytes_per_second, std::int64_t now_ms,
                   ListPacing* pacing = nullptr)
        : _min_interval_ms(min_interval_ms), _bytes_per_second(bytes_per_second), _built_ms(now_ms),
          _pacing(pacing ? pacing : &_own_pacing) {}
    LobbyBroadcast(const LobbyBroadcast&) = delete;
    LobbyBroadcast& operator=(const LobbyBroadcast&) = delete;

    // The list's content changed.
    void changed() { ++_change; }
    // The receiver got the current content by other means (it asked, it logged in).
    void sent(ConnectionId receiver, std::size_t bytes, std::int64_t now_ms);
    void forget(ConnectionId receiver) {
        _receivers.erase(receiver);
        _pacing->forget(receiver);
    }

    // Whether flush() has anything to do: a change not yet built, or receivers that still
    // wait for the newest list.
    bool pending() const { return _change != _built_change || _behind; }
    // Sends the newest list to those of `listeners` who lack it and whose interval has
    // passed, up to `max_bytes` in all (one list at least, so that it always moves on);
    // the others wait for a later call. Returns the number of lists sent.
    std::size_t flush(std::int64_t now_ms, const std::vector<ConnectionId>& listeners, const Build& build,
                      const Send& send, std::size_t max_bytes);

    // The pause after a list of this size.
    std::int64_t interval_ms(std::size_t bytes) const;

private:
    struct Receiver {
        std::uint64_t has = 0;  // the change its last list showed
    };

    std::int64_t _min_interval_ms;
    double _bytes_per_second;
    std::uint64_t _change = 0;
    std::uint64_t _built_change = 0;
    std::int64_t _built_ms;
    bool _ever_built = false;
    bool _behind = false;
    std::string _bytes;
    std::unordered_map<ConnectionId, Receiver> _receivers;
    ListPacing _own_pacing;
    ListPacing* _pacing;
};

}  // namespace korvane
