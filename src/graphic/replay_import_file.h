#pragma once

// Reading a replay export file back, and turning each imported replay (from the
// file or from pasted text) into the log the store keeps. Pure logic: the import
// dialog reads the file and the tab stores the rows.

#include "graphic/replay_data_parser.h"
#include "storage/replay_records.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One replay handed from the import dialog to the tab: what the parser reads, plus
// the stored name that an export file carries (empty for pasted text).
struct ReplayImportRecord {
    ParsedReplay replay;
    std::string display_name;
    // The folder's names one by one, when the file lists them (a name may hold "/");
    // empty when the folder comes from replay.session_path alone.
    std::vector<std::string> session_names;
    std::optional<std::string> notation_mode;  // a Skewb replay's notation, when the file has one
    friend bool operator==(const ReplayImportRecord&, const ReplayImportRecord&) = default;
};

// The file as a whole cannot be read: not JSON, or no list of replays.
class ReplayImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReplayImportFile {
    std::vector<ReplayImportRecord> records;
    // One line per replay left out, naming it and saying why.
    std::vector<std::string> skipped;
    std::size_t replay_count = 0;  // entries of the file's list, skipped ones included
    std::size_t tree_paths = 0;    // of a non-empty tree_structure
    std::size_t tree_logs = 0;
};

// Longest file the import reads, in bytes.
inline constexpr std::size_t REPLAY_IMPORT_MAX_BYTES = 200u * 1024u * 1024u;

// Reads an export file. Every field of every replay is checked for its type, every
// time for its range and every size code against the puzzles the program has; a
// replay that fails is left out with a line in skipped. Throws ReplayImportError
// when the text is not JSON or holds no "replays" list.
ReplayImportFile read_replay_import_file(std::string_view text);

// One element of a "moves" list as a parsed move: an object {move, time or
// timestamp, stage}, a list [move, time, ...] or a bare move text. Anything else
// reads as nothing. Throws ReplayImportError for an element of one of those shapes
// whose fields have the wrong type or whose time is out of range.
std::optional<ParsedReplayMove> read_import_move(const nlohmann::ordered_json& element);

// The stored moves of an import: inspection moves first (a missing time counts
// back from -k to -1), then the solve moves, which keep their times when they are
// timed (two distinct positive times, or one move with a positive time) and are
// spread evenly from 0 to total_ms otherwise. Stage tags are dropped.
std::vector<ReplayMove> retime_import_moves(const std::vector<ParsedReplayMove>& moves, std::int64_t total_ms);

// A name without its colour marks ("color: #abc"), trimmed, without a trailing "-".
std::string clean_import_name(std::string_view text);

// Seconds with two decimals and "s" (9590 -> "9.59s").
std::string import_seconds_text(std::int64_t ms);

// What storing one record means: the row for the store and, for a record without a
// folder, the console line printed when it is skipped as a duplicate.
struct PreparedImport {
    TimeAttackImportRow row;
    std::optional<std::string> duplicate_line;
};

// The row for one record. A record with a folder (its session_names, else its path
// "Club/2024" with empty names dropped, so "" and "//" name none) goes under those sessions; a record without one
// goes to a root session named after its cleaned name, or to current_session_id when
// it has no name at all. now_seconds dates a record that carries no instant. Only a
// Skewb replay keeps its notation.
PreparedImport prepare_import_row(const ReplayImportRecord& record, std::int64_t current_session_id,
                                  double now_seconds);

// The names of a folder path from the root down, empty ones dropped.
std::vector<std::string> import_session_names(std::string_view session_path);

}  // namespace korvane
