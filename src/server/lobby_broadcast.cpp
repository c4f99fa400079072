#include "server/lobby_broadcast.h"

#include <algorithm>
#include <cmath>

namespace korvane {

bool ListPacing::may_send(Owner owner, ConnectionId receiver, std::int64_t now_ms) {
    Receiver& r = _receivers[receiver];
    if (now_ms < r.next_ms) {
        if (!r.waiting) r.waiting = owner;
        return false;
    }
    // Its turn was the last one, and another has been waiting: that one goes first.
    if (r.last == owner && r.waiting && r.waiting != owner) return false;
    return true;
}

void ListPacing::sent(Owner owner, ConnectionId receiver, std::int64_t until_ms) {
    Receiver& r = _receivers[receiver];
    r.next_ms = std::max(r.next_ms, until_ms);
    r.last = owner;
    if (r.waiting == owner) r.waiting = nullptr;
}

std::int64_t LobbyBroadcast::interval_ms(std::size_t bytes) const {
    if (_bytes_per_second <= 0) return _min_interval_ms;
    const auto by_size = static_cast<std::int64_t>(std::ceil(static_cast<double>(bytes) * 1000.0 / _bytes_per_second));
    return std::max(_min_interval_ms, by_size);
}

void LobbyBroadcast::sent(ConnectionId receiver, std::size_t bytes, std::int64_t now_ms) {
    Receiver& r = _receivers[receiver];
    r.has = _change;
    _pacing->sent(this, receiver, now_ms + interval_ms(bytes));
}

std::size_t LobbyBroadcast::flush(std::int64_t now_ms, const std::vector<ConnectionId>& listeners, const Build& build,
                                  const Send& send, std::size_t max_bytes) {
    if (_change != _built_change && now_ms - _built_ms >= _min_interval_ms) {
        _bytes = build();
        _built_change = _change;
        _built_ms = now_ms;
        _ever_built = true;
    }
    _behind = _change != _built_change;
    if (!_ever_built) return 0;
    std::size_t lists = 0;
    std::size_t bytes = 0;
    for (const ConnectionId id : listeners) {
        Receiver& r = _receivers[id];
        if (r.has >= _built_change) continue;
        if (!_pacing->may_send(this, id, now_ms) || (lists > 0 && bytes + _bytes.size() > max_bytes)) {
            _behind = true;
            continue;
        }
        send(id, _bytes);
        r.has = _built_change;
        _pacing->sent(this, id, now_ms + interval_ms(_bytes.size()));
        ++lists;
        bytes += _bytes.size();
    }
    return lists;
}

}  // namespace korvane
