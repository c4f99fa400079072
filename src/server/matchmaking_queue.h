#pragma once

#include "core/matchmaking_stage.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// The range of opponents a waiting player accepts after some seconds: any opponent
// (tolerance below 0), a fixed range of averages in seconds, or a fraction of the
// player's own average either way.
struct MatchTolerance {
    double tolerance = -1.0;
    std::optional<std::pair<double, double>> manual_range;
};

// The schedule the client shows while it waits, so the server widens the range in the
// same steps: without stages ±20 % for 10 s, then 15 points more every 10 s, and anyone
// from 50 s; with stages, the first timed stage whose until_sec is still ahead, else the
// final stage (until_sec -1), else anyone.
MatchTolerance match_tolerance(double wait_sec, const std::optional<std::vector<MatchmakingStage>>& stages);

// Players waiting for a random match, in the order they asked. Keyed by connection id.
class MatchmakingQueue {
public:
    struct Entry {
        std::uint64_t connection = 0;
        int cube_size = 3;
        double avg_time_ms = 0.0;  // 0: no average; such a player accepts and suits anyone
        std::optional<std::vector<MatchmakingStage>> stages;
        bool require_mutual = false;
        std::int64_t joined_ms = 0;
    };

    // Replaces an earlier request of the same connection.
    void add(Entry entry);
    bool remove(std::uint64_t connection);
    bool contains(std::uint64_t connection) const;
    // Players waiting for this puzzle.
    int count(int cube_size) const;
    // Their connections, in the order they asked.
    std::vector<std::uint64_t> connections(int cube_size) const;
    std::size_t size() const { return _entries.size(); }

    // Takes every pair that may play now out of the queue, earliest askers first: each
    // waiting player, in the order they asked, is paired with the earliest later asker it
    // may play. A pair needs the same puzzle; a accepts b when b's average lies in a's
    // current range. One side's acceptance is enough unless either asked for a mutual match.
    //
    // The players left over after a call cannot play each other; until a player comes or
    // one's range widens, no pair among them needs looking at again. So a call compares the
    // players that changed since the last one with the others, and costs the queue's
    // length only when nothing changed.
    std::vector<std::pair<Entry, Entry>> take_matches(std::int64_t now_ms);
    // Takes out the requests older than timeout_ms.
    std::vector<Entry> take_expired(std::int64_t now_ms, std::int64_t timeout_ms);

    static bool accepts(const Entry& a, const Entry& b, std::int64_t now_ms);

private:
    struct Waiting {
        Entry entry;
        MatchTolerance tolerance;
        std::int64_t tolerance_at_ms = 0;
        std::int64_t next_change_ms = 0;  // when the range may change next
        bool changed = true;              // new, or its range changed, since the last call
    };
    // Brings the player's range up to now; true when it changed.
    static bool _update(Waiting& w, std::int64_t now_ms);
    static bool _accepts(const Waiting& a, const Waiting& b);

    std::vector<Waiting> _entries;
};

}  // namespace korvane
