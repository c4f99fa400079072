#pragma once

// One competitor's run of a stored battle, turned into a time-attack log of the
// 3D tab: the moves on the solve's own clock, the total and the stage splits.
// Pure logic apart from the one store call; GUI thread.

#include "online/battle_replay_data.h"
#include "storage/move_codec.h"
#include "storage/replay_records.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {

class Clock;
class DatabaseManager;

// The root session that takes every exported run.
inline constexpr const char* ONLINE_EXPORT_SESSION = "online";

// A run that cannot become a log; the text is shown to the user after "Export failed.".
class BattleRunExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BattleRunLog {
    std::vector<ReplayMove> moves;  // inspection moves at -1, solve moves from the solve start
    std::int64_t total_ms = 0;
    std::vector<StageSplit> splits;
    std::optional<std::string> notation_mode;  // Skewb battles only
    friend bool operator==(const BattleRunLog&, const BattleRunLog&) = default;
};

// The run of `player` (an event's `player`). Throws BattleRunExportError without a
// SOLVE_START of that player. Moves made after the player's last FINISH are not
// part of the solve: they are left out of the log and of its total.
BattleRunLog convert_battle_run(const BattleReplayData& record, const std::string& player);

// Converts the run and stores it in the root session "online" (created when missing)
// with the battle's date (now when the record has none), penalty 0. Returns the log's
// id. Throws BattleRunExportError, or the storage's DbError when the store fails.
std::int64_t export_battle_run(DatabaseManager& db_replay, const BattleReplayData& record, const std::string& player,
                               const Clock& clock);

}  // namespace korvane
