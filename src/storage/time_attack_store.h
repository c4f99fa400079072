// The time-attack session tree (`ta_sessions`) and its logs (`ta_logs`, with
// their stored move lists in `ta_replay_data`).
#pragma once

#include "storage/replay_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class ConnectionPool;
struct SchemaFacts;

// Every operation hands a database failure to its caller as DbError; the
// DatabaseManager front decides which of them print a line and return a
// neutral value instead. An absent parent names a root.
class TimeAttackStore {
public:
    TimeAttackStore(ConnectionPool& connections, const SchemaFacts& facts);

    std::vector<TimeAttackSessionRow> get_ta_sessions_all();
    void create_ta_session(const std::string& name, std::optional<std::int64_t> parent_id);
    void rename_ta_session(std::int64_t session_id, const std::string& new_name);
    void move_ta_session(std::int64_t session_id, std::optional<std::int64_t> new_parent_id);
    std::optional<std::int64_t> get_session_by_name(const std::string& name, std::optional<std::int64_t> parent_id);
    std::int64_t get_or_create_session(const std::string& name, std::optional<std::int64_t> parent_id);
    // The sessions directly below parent_id, in id order.
    std::vector<std::int64_t> get_child_session_ids(std::int64_t parent_id);

    // Both store the log and its move list in one transaction. A move time
    // that does not fit the stored form fails before anything is written. The
    // basic form names the log after its date ("[%Y-%m-%d %H:%M]").
    std::int64_t save_time_attack(std::int64_t session_id, double date, std::int64_t time_ms,
                                  const std::string& scramble, int penalty, const std::vector<StageSplit>& splits,
                                  const std::vector<ReplayMove>& moves, CubeSizeCode cube_size,
                                  const std::optional<std::string>& notation_mode);
    std::int64_t save_time_attack_extended(std::int64_t session_id, double date, std::int64_t time_ms,
                                           const std::string& scramble, int penalty,
                                           const std::vector<StageSplit>& splits,
                                           const std::vector<ReplayMove>& moves, const std::string& source,
                                           const std::optional<std::string>& cuber_name,
                                           const std::optional<std::string>& competition, CubeSizeCode cube_size,
                                           const std::optional<std::string>& notation_mode);
    std::vector<TimeAttackLogRow> get_ta_logs_in_session(std::int64_t session_id);
    std::vector<TimeAttackLogRow> get_ta_logs_in_session_extended(std::int64_t session_id);
    // Every log that has a session, in one read: by session id, and within a
    // session in the order get_ta_logs_in_session_extended gives (newest first).
    std::vector<TimeAttackLogLabel> get_ta_log_labels();
    std::optional<TimeAttackLogDetails> get_ta_log_details(std::int64_t log_id);
    std::optional<TimeAttackLogDetails> get_ta_log_details_extended(std::int64_t log_id);
    void move_ta_log(std::int64_t log_id, std::int64_t target_session_id);
    // The log's date (seconds since the epoch); absent without such a log or with a null date.
    std::optional<double> get_ta_log_date(std::int64_t log_id);
    // Replaces the stored splits of one log (one JSON line, as a save stores them) and
    // commits; false when there is no such log.
    bool update_ta_log_splits(std::int64_t log_id, const std::vector<StageSplit>& splits);
    // The log's total, splits and move list as stored; absent without the log.
    std::optional<TimeAttackEditBackup> read_ta_log_edit_backup(std::int64_t log_id);
    // Total, splits and move list of one log in one transaction; a log without
    // a move-list row gets one. False (nothing written) without the log.
    bool write_ta_log_edit(std::int64_t log_id, std::int64_t time_ms, const std::vector<StageSplit>& splits,
                           const std::vector<ReplayMove>& moves);
    // Puts a backup back byte for byte, in one transaction (a move-list row the
    // edit added is removed again). False (nothing written) without the log.
    bool restore_ta_log_edit(const TimeAttackEditBackup& backup);
    // Splits and total of every log of one puzzle size in any of the sessions, in id order.
    std::vector<TimeAttackSplitsRow> get_ta_log_splits(const std::vector<std::int64_t>& session_ids,
                                                       CubeSizeCode cube_size);
    // ---- The session tree's edits. Each runs in one transaction on the main
    // connection and rolls back whole on a failing statement (DbError).
    // Exchanges the dates of two logs, so they trade places in the newest-first list.
    void swap_ta_log_dates(std::int64_t log_a, std::int64_t log_b);
    // Exchanges everything of two sessions but their ids: names, logs and child
    // sessions. Session -1 is the parking place during the exchange and is empty after.
    void swap_ta_sessions(std::int64_t session_a, std::int64_t session_b);
    // Deletes the sessions in the order given, each with its logs and their move lists.
    void delete_ta_sessions(const std::vector<std::int64_t>& session_ids);
    // Deletes one log and its move list.
    void delete_ta_log(std::int64_t log_id);
    void set_ta_log_cube_size(std::int64_t log_id, CubeSizeCode cube_size);
    // The logs of one session with one size code (a missing code counts as 3).
    int count_ta_group_logs(std::int64_t session_id, CubeSizeCode cube_size);
    int set_ta_group_cube_size(std::int64_t session_id, CubeSizeCode cube_size, CubeSizeCode new_size);
    int move_ta_group_logs(std::int64_t session_id, CubeSizeCode cube_size, std::int64_t target_session_id);
    int delete_ta_group_logs(std::int64_t session_id, CubeSizeCode cube_size);
    // Does nothing in a file whose logs lack the name columns.
    void rename_ta_log(std::int64_t log_id, const std::optional<std::string>& cuber_name,
                       const std::optional<std::string>& competition);
    // Stores the rows of one import in one transaction: a failure anywhere stores none
    // of them (the sessions they created included). A row whose scramble and time match
    // a log already stored in an existing session, or an earlier row of the same call,
    // is skipped after its sessions were found or created. One entry per row: the new
    // log id, or nothing for a skipped one.
    std::vector<std::optional<std::int64_t>> import_ta_logs(const std::vector<TimeAttackImportRow>& rows);
    // A read only: it runs inside whatever transaction the caller holds open on
    // this thread's connection, and leaves that transaction open.
    bool check_duplicate_ta_log(const std::string& scramble, std::int64_t time_ms);
    // Removes the logs (and their move lists) of sessions that no longer exist;
    // returns how many logs went.
    int cleanup_orphan_ta_logs();

private:
    ConnectionPool& _connections;
    const SchemaFacts& _facts;
};

}  // namespace korvane
