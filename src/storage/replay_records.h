#pragma once

// Row shapes of the replay file: the time-attack session tree and its logs,
// graphic-mode solves and stored online battles.

#include "core/codes.h"
#include "storage/move_codec.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One stage time of a solve: the stage name and its milliseconds from the timer start.
struct StageSplit {
    std::string stage;
    std::int64_t time = 0;
    friend bool operator==(const StageSplit&, const StageSplit&) = default;
};

struct TimeAttackSessionRow {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int64_t> parent_id;  // absent for a root
    friend bool operator==(const TimeAttackSessionRow&, const TimeAttackSessionRow&) = default;
};

// What a log contributes to the session's stage statistics: its splits as stored
// (JSON text, possibly empty or damaged) and its total time.
struct TimeAttackSplitsRow {
    std::string splits;
    std::int64_t time_ms = 0;
    friend bool operator==(const TimeAttackSplitsRow&, const TimeAttackSplitsRow&) = default;
};

// One log as the session tree lists it. The basic form fills the first four
// fields; the extended form fills all of them.
struct TimeAttackLogRow {
    std::int64_t id = 0;
    std::string date_str;  // local "%Y-%m-%d %H:%M", empty without a date
    std::string time_str;  // seconds with two decimals and "s", such as "12.34s"
    std::string scramble;
    std::string display_name;
    std::optional<std::string> cuber_name;
    std::optional<std::string> competition;
    CubeSizeCode cube_size = 3;
    friend bool operator==(const TimeAttackLogRow&, const TimeAttackLogRow&) = default;
};

// One log as the session tree shows it: its session, puzzle and label (the
// display name of TimeAttackLogRow, or "[date] time" where a file has no name
// columns).
struct TimeAttackLogLabel {
    std::int64_t id = 0;
    std::int64_t session_id = 0;
    CubeSizeCode cube_size = 3;
    std::string label;
    friend bool operator==(const TimeAttackLogLabel&, const TimeAttackLogLabel&) = default;
};

// Everything needed to replay one log. The extended form also carries the two
// name parts; the basic form leaves them absent.
struct TimeAttackLogDetails {
    std::int64_t total_time = 0;
    std::string scramble;
    std::vector<ReplayMove> moves;
    std::vector<StageSplit> splits;
    std::string source = "manual";
    CubeSizeCode cube_size = 3;
    std::optional<std::string> notation_mode;
    std::optional<std::string> cuber_name;
    std::optional<std::string> competition;
    friend bool operator==(const TimeAttackLogDetails&, const TimeAttackLogDetails&) = default;
};

// One log's stored total, splits text and move list exactly as they stand,
// taken before a stage-time edit replaces them so that undo can put them back.
struct TimeAttackEditBackup {
    std::int64_t log_id = 0;
    std::optional<std::int64_t> time_ms;    // absent for NULL
    std::optional<std::string> splits;      // the stored text, absent for NULL
    bool replay_row = false;                // the log had a ta_replay_data row
    std::optional<QByteArray> moves_compressed;  // absent for NULL or without a row
    friend bool operator==(const TimeAttackEditBackup&, const TimeAttackEditBackup&) = default;
};

// One imported replay as the import stores it. session_names, when not empty, are
// the sessions from a root down (each found by its exact name under the one before,
// or created); otherwise the log goes into session_id.
struct TimeAttackImportRow {
    std::vector<std::string> session_names;
    std::int64_t session_id = 0;
    double date = 0.0;
    std::int64_t time_ms = 0;
    std::string scramble;
    std::vector<StageSplit> splits;
    std::vector<ReplayMove> moves;
    std::string source = "imported";
    std::optional<std::string> cuber_name;
    std::optional<std::string> competition;
    CubeSizeCode cube_size = 3;
    std::optional<std::string> notation_mode;  // a Skewb log's notation
    friend bool operator==(const TimeAttackImportRow&, const TimeAttackImportRow&) = default;
};

// One row of graphic_solves; penalty is a GraphicPenalty code.
struct GraphicSolveRow {
    std::int64_t id = 0;
    double timestamp = 0.0;
    std::int64_t time_ms = 0;
    int penalty = 0;
    std::string scramble;
    std::string session_name;
    CubeSizeCode cube_size = 3;
    std::string source;
    friend bool operator==(const GraphicSolveRow&, const GraphicSolveRow&) = default;
};

// One row for bulk_insert_graphic_solves.
struct BulkGraphicSolveRow {
    double timestamp = 0.0;
    std::int64_t time_ms = 0;
    int penalty = 0;
    std::string scramble;
    std::string session_name = "Graphic Mode";
    CubeSizeCode cube_size = 3;
    std::string source = "solo";
};

// What the store keeps of one online battle: the fields it indexes and the
// battle record's compressed form (gzip of its JSON map form), which it never
// looks into when saving.
struct StoredBattleReplay {
    double battle_date = 0.0;  // 0 = not given; the time of saving is stored instead
    std::string room_name;
    std::string scramble;
    CubeSizeCode cube_size = 3;
    int player_count = 0;
    QByteArray replay_compressed;
};


}  // namespace korvane
