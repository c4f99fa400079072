// The queue compares only what changed since its last pairing; the pairs it picks must be
// the ones a full comparison of every waiting player with every later one picks.

#include "server/matchmaking_queue.h"

#include <gtest/gtest.h>

#include <random>

namespace korvane {
namespace {

using Entry = MatchmakingQueue::Entry;
using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The plain rule, every pair each time: each waiting player in the order they asked takes
// the earliest later asker it may play.
class FullComparison {
public:
    // Asking again drops the connection's earlier entry and puts the new one at the back, so a
    // connection waits at most once and the vector stays in asking order, which take() relies on.
    void add(const Entry& e) {
        remove(e.connection);
        _entries.push_back(e);
    }
    void remove(std::uint64_t connection) {
        std::erase_if(_entries, [&](const Entry& e) { return e.connection == connection; });
    }
    // The limit itself counts as expired: with a timeout of 60000, a player who joined at 0 is
    // kept at 59999 and gone at 60000.
    void expire(std::int64_t now, std::int64_t timeout) {
        std::erase_if(_entries, [&](const Entry& e) { return now - e.joined_ms >= timeout; });
    }
    Pairs take(std::int64_t now) {
        Pairs pairs;
        std::vector<bool> taken(_entries.size(), false);
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            // The test of taken[i] does two jobs: it skips a player already picked by an earlier
            // one, and it ends the search at the first partner found.
            for (std::size_t j = i + 1; j < _entries.size() && !taken[i]; ++j) {
                const Entry& a = _entries[i];
                const Entry& b = _entries[j];
                if (taken[j] || a.cube_size != b.cube_size) continue;
                const bool ab = MatchmakingQueue::accepts(a, b, now);
                const bool ba = MatchmakingQueue::accepts(b, a, now);
                // The conditional binds looser than ||, so the whole first || is its condition: if
                // either player requires it, both ranges must fit; otherwise one is enough.
                if (a.require_mutual || b.require_mutual ? ab && ba : ab || ba) {
                    taken[i] = taken[j] = true;
                    pairs.emplace_back(a.connection, b.connection);
                }
            }
        }
        // The unpaired keep their order, so their precedence carries over to the next call.
        std::vector<Entry> rest;
        for (std::size_t i = 0; i < _entries.size(); ++i)
            if (!taken[i]) rest.push_back(_entries[i]);
        _entries = rest;
        return pairs;
    }
    std::size_t size() const { return _entries.size(); }

private:
    std::vector<Entry> _entries;
};

Pairs ids(const std::vector<std::pair<Entry, Entry>>& pairs) {
    Pairs out;
    for (const auto& [a, b] : pairs) out.emplace_back(a.connection, b.connection);
    return out;
}

MatchmakingStage stage(long long until, long long pct, std::optional<double> lo = {}, std::optional<double> hi = {}) {
    MatchmakingStage s;
    s.until_sec = until;
    s.tolerance_pct = pct;
    s.manual_min = lo;
    s.manual_max = hi;
    return s;
}

TEST(MatchmakingQueue, pairs_the_earliest_askers_with_their_earliest_partners) {
    const std::vector<MatchmakingStage> strict = {stage(30, 5), stage(-1, 50)};
    const std::vector<MatchmakingStage> manual = {stage(-1, 0, 9.0, 11.0)};
    struct Step {
        std::vector<Entry> add;
        std::int64_t at_ms;
        Pairs expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the last case 1 cannot take 3, whose 19000 is too far from 10000, so it takes 4 at 10500,
    // which leaves 3 for 2. Pairs are listed by their earlier asker, hence {1, 2} style order with
    // {1, 4} before {2, 3}.
    const Case cases[] = {
        {"earliest later partner wins, not the closest",
         {{{{1, 3, 10000, {}, false, 0}, {2, 3, 11500, {}, false, 0}, {3, 3, 10000, {}, false, 0}}, 100, {{1, 2}}}}},
        {"puzzles apart", {{{{1, 3, 10000, {}, false, 0}, {2, 4, 10000, {}, false, 0}}, 100, {}}}},
        {"one side's range is enough",
         {{{{1, 3, 10000, {}, false, 0}, {2, 3, 30000, std::vector{stage(-1, -1)}, false, 0}}, 100, {{1, 2}}}}},
        {"a mutual request waits for both ranges",
         {{{{1, 3, 10000, {}, false, 0}, {2, 3, 14000, std::vector{stage(-1, -1)}, true, 0}}, 100, {}},
          {{}, 19999, {}},
          {{}, 20000, {{1, 2}}}}},
        {"the default range widens every ten seconds",
         {{{{1, 3, 10000, {}, false, 0}, {2, 3, 16000, {}, false, 0}}, 100, {}},
          {{}, 10000, {}},
          {{}, 19999, {}},
          {{}, 20000, {{1, 2}}}}},
        {"a custom stage opens at its second",
         {{{{1, 3, 10000, strict, false, 0}, {2, 3, 13000, strict, false, 0}}, 100, {}},
          {{}, 29999, {}},
          {{}, 30000, {{1, 2}}}}},
        {"a manual range in seconds",
         {{{{1, 3, 20000, manual, true, 0}, {2, 3, 12000, manual, true, 0}, {3, 3, 10000, manual, true, 0}}, 100, {}},
          {{{4, 3, 10500, manual, true, 50}}, 150, {{3, 4}}}}},
        {"no average suits anyone",
         {{{{1, 3, 10000, {}, false, 0}, {2, 3, 90000, {}, false, 0}}, 100, {}},
          {{{3, 3, 0, {}, false, 200}}, 300, {{1, 3}}}}},
        {"a newcomer pairs with an old unchanged player before later ones",
         {{{{1, 3, 10000, {}, false, 0}, {2, 3, 20000, {}, false, 0}}, 100, {}},
          {{{3, 3, 19000, {}, false, 500}, {4, 3, 10500, {}, false, 500}}, 600, {{1, 4}, {2, 3}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchmakingQueue q;
        for (const Step& s : c.steps) {
            for (const Entry& e : s.add) q.add(e);
            // Steps without newcomers change only the time, so the queue has to compare old
            // players again when a range widens, as between 29999 and 30000.
            EXPECT_EQ(ids(q.take_matches(s.at_ms)), s.expected) << "at " << s.at_ms;
        }
    }
}

TEST(MatchmakingQueue, picks_what_a_full_comparison_picks_as_players_come_and_go) {
    const std::vector<std::vector<MatchmakingStage>> schedules = {
        {stage(10, 5), stage(25, 15), stage(-1, 40)},
        {stage(5, 0, 8.0, 12.0), stage(-1, 30)},
        {stage(15, 10)},
        {stage(-1, 0, 0.0, 20.0)},
    };
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        MatchmakingQueue q;
        FullComparison full;
        std::uint64_t next = 1;
        for (std::int64_t now = 0; now < 120'000; now += 20) {
            const int roll = static_cast<int>(rng() % 100);
            if (roll < 8) {
                Entry e;
                // About one ask in five reuses a number from 1 to next - 1, whether that player
                // still waits, was paired or has left; next > 1 keeps the modulus from being zero.
                e.connection = rng() % 5 == 0 && next > 1 ? 1 + rng() % (next - 1) : next++;  // some ask again
                e.cube_size = rng() % 4 == 0 ? 4 : 3;
                e.avg_time_ms = rng() % 10 == 0 ? 0.0 : 6000.0 + static_cast<double>(rng() % 12000);
                if (rng() % 2) e.stages = schedules[rng() % schedules.size()];
                e.require_mutual = rng() % 3 == 0;
                e.joined_ms = now;
                q.add(e);
                full.add(e);
            } else if (roll < 10 && next > 1) {
                const std::uint64_t gone = 1 + rng() % (next - 1);
                q.remove(gone);
                full.remove(gone);
            }
            // Both sides drop expired players before pairing and at the same limit; otherwise one
            // could pair a player the other had already dropped.
            q.take_expired(now, 60'000);
            full.expire(now, 60'000);
            const Pairs expected = full.take(now);
            // The first difference ends the test, because from then on the two would hold
            // different players and later mismatches would tell nothing new.
            ASSERT_EQ(ids(q.take_matches(now)), expected) << "at " << now;
            // Equal pairs do not prove equal queues: a player wrongly kept or lost shows here at
            // once, rather than many steps later in a pairing.
            ASSERT_EQ(q.size(), full.size());
        }
    }
}

}  // namespace
}  // namespace korvane
