// Stored online battles (`online_battle_replays`).
#pragma once

#include "storage/battle_replay_summary.h"
#include "storage/replay_records.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

class Clock;
class ConnectionPool;

// Every operation hands a database failure to its caller as DbError (a stored
// replay that cannot be unpacked too); the DatabaseManager front prints the
// line of each and returns its neutral value.
class BattleReplayStore {
public:
    BattleReplayStore(ConnectionPool& connections, const Clock& clock);

    // A battle with the date, room and scramble of a stored one is not stored
    // again; its id is returned. A battle without a date is dated now by the clock, and
    // is one already stored when a stored undated battle of its room and scramble holds
    // the same record. *added, when given, says whether a row was added.
    std::int64_t save_battle_replay(const StoredBattleReplay& replay,
                                    const std::optional<nlohmann::ordered_json>& results, bool* added = nullptr);
    // The battle record's map form, unpacked from its compressed form; absent
    // when there is no such row or its stored value is empty.
    std::optional<nlohmann::ordered_json> load_battle_replay(std::int64_t replay_id);
    std::vector<BattleReplaySummary> get_battle_replay_list(int limit);
    // The summary of one stored battle by its id; absent when there is no such row.
    std::optional<BattleReplaySummary> get_battle_replay_summary(std::int64_t replay_id);
    bool delete_battle_replay(std::int64_t replay_id);

private:
    ConnectionPool& _connections;
    const Clock& _clock;
};

}  // namespace korvane
