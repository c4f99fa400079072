#pragma once

// The replay export file: which logs of the session tree go into it, the record of
// each, and the file text itself. Pure logic: the export dialog reads the store and
// writes the file; everything it decides in between lives here.

#include "core/codes.h"
#include "storage/replay_records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

inline constexpr const char* REPLAY_EXPORT_VERSION = "4.4";
inline constexpr const char* REPLAY_EXPORT_DESCRIPTION = "Tavrel replay export v4.4 - checkbox selection";

// One session of the export tree, with its sub-sessions in id order.
struct ReplayExportSession {
    std::int64_t id = 0;
    std::string name;
    std::vector<ReplayExportSession> children;
};

// The sessions from the roots (no parent) down, siblings in id order, built in one
// pass over the list. A session whose parent is not in the list is left out, as is
// one whose parents run in a circle; a repeated id is taken once.
std::vector<ReplayExportSession> build_export_session_tree(const std::vector<TimeAttackSessionRow>& sessions);

// A log's label in the export tree: its display name, with " - " and the time text
// appended unless the name already reads "... - 12.34s"; "[date] time" without a name.
std::string export_log_label(const TimeAttackLogRow& log);
// The Info column of a log: "SQ1", "Skewb", "Pyraminx" or "NxN" (such as "3x3").
std::string export_size_info(CubeSizeCode code);

// The stored name less a trailing " - 12.34s" (the part after the last " - " that is
// digits once "." and "s" are removed); otherwise the whole name.
std::optional<std::string> export_cuber_name(const std::optional<std::string>& stored_name);

// One replay of the file.
struct ReplayExportRecord {
    std::optional<std::string> cuber_name;
    std::optional<std::string> display_name;
    std::optional<std::string> competition;
    std::int64_t total_time_ms = 0;
    std::string scramble;
    std::vector<ReplayMove> moves;
    std::vector<StageSplit> splits;
    CubeSizeCode cube_size = 3;
    std::string date;  // the day of the export, not of the solve
    std::string source = "manual";
    std::string session_path;
    // The names behind session_path; written as a list too when the joined form cannot
    // be split back into them (a name holds "/" or is empty).
    std::vector<std::string> session_names;
    std::optional<std::string> notation_mode;  // a Skewb log's notation, when it has one
};

// A log chosen for export, the "/"-joined names of the sessions above it and those
// names one by one.
struct ReplayExportEntry {
    ReplayExportEntry() = default;
    ReplayExportEntry(std::int64_t log_id, std::string session_path, std::vector<std::string> session_names = {})
        : log_id(log_id), session_path(std::move(session_path)), session_names(std::move(session_names)) {}

    std::int64_t log_id = 0;
    std::string session_path;
    std::vector<std::string> session_names;
};

ReplayExportRecord make_export_record(const TimeAttackLogDetails& details, const std::string& export_day,
                                      const std::string& session_path,
                                      const std::vector<std::string>& session_names = {});

// The records of the entries in their order; an entry whose details read as nothing
// (a log deleted since it was listed) is left out.
std::vector<ReplayExportRecord> build_export_records(
    const std::vector<ReplayExportEntry>& entries,
    const std::function<std::optional<TimeAttackLogDetails>(std::int64_t)>& details_of, const std::string& export_day);

// The local wall time as "YYYY-MM-DDTHH:MM:SS.ffffff" (no fraction when it is zero)
// and its day "YYYY-MM-DD".
std::string export_date_text(double wall_seconds);
std::string export_day_text(double wall_seconds);

// The whole file: one JSON object, two blanks per level, text as raw UTF-8 (bytes
// that are not UTF-8 become U+FFFD), keys in their fixed order, no final line feed.
std::string write_replay_export_file(const std::vector<ReplayExportRecord>& records, const std::string& export_date);

}  // namespace korvane
