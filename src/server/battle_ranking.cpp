/*
 * Turns a battle's outcomes into places: finishers are sorted by time, and DNFs follow in the
 * order they were given. Both groups hold pointers into the caller's vector, so names are copied
 * only into the results.
 */
#include "server/battle_ranking.h"

#include <algorithm>

namespace korvane {

std::vector<BattleResult> rank_battle(const std::vector<CompetitorOutcome>& outcomes) {
    std::vector<const CompetitorOutcome*> finishers;
    std::vector<const CompetitorOutcome*> dnfs;
    for (const auto& o : outcomes) (o.finished ? finishers : dnfs).push_back(&o);
    std::stable_sort(finishers.begin(), finishers.end(),
                     [](const auto* a, const auto* b) { return a->time_ms < b->time_ms; });
    // With no finishers the predicate never runs, so front() is not called on an empty vector.
    const std::size_t first_ties = static_cast<std::size_t>(std::count_if(
        finishers.begin(), finishers.end(),
        [&](const auto* f) { return f->time_ms == finishers.front()->time_ms; }));

    std::vector<BattleResult> results;
    int rank = 0;
    for (std::size_t i = 0; i < finishers.size(); ++i) {
        const auto* f = finishers[i];
        // A place is the index plus one unless the time equals the previous one: 9000, 9000 and
        // 9500 ms give ranks 1, 1 and 3, with statuses DRAW, DRAW and LOSE.
        if (i == 0 || f->time_ms != finishers[i - 1]->time_ms) rank = static_cast<int>(i) + 1;
        BattleResult r;
        r.rank = rank;
        r.player = f->name;
        r.status = rank != 1 ? "LOSE" : (first_ties > 1 ? "DRAW" : "WIN");
        r.dnf = false;
        r.time_ms = f->time_ms;
        r.move_count = f->move_count;
        results.push_back(std::move(r));
    }
    // A DNF takes no place: ranked with the finishers it would share a place and a medal
    // with one of them, or be everybody's first when nobody finished.
    for (const auto* d : dnfs) {
        BattleResult r;
        r.rank = UNPLACED_RANK;
        r.player = d->name;
        r.status = "DNF";
        r.dnf = true;
        r.time_ms = d->time_ms;
        r.move_count = d->move_count;
        results.push_back(std::move(r));
    }
    return results;
}

}  // namespace korvane
