#pragma once

// What the Graphic Mode session tree shows and what its keys, drops and renames do,
// as plain data: the widget only turns these nodes into items and carries out the
// storage effect these functions name. Nothing here touches Qt or storage.

#include "core/codes.h"
#include "storage/replay_records.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

enum class SessionTreeKind { SESSION, SIZE_GROUP, LOG };

// The kind word stored on a tree item ("session", "size_group", "log") and back;
// an unknown word reads as nothing.
const char* session_tree_kind_word(SessionTreeKind kind);
std::optional<SessionTreeKind> session_tree_kind_from_word(const std::string& word);

// One item of the tree. id is the session id for sessions and size groups (the group's
// session) and the log id for logs; size_code is set for size groups and logs.
struct SessionTreeNode {
    SessionTreeKind kind = SessionTreeKind::SESSION;
    std::int64_t id = 0;
    std::optional<CubeSizeCode> size_code;
    std::string label;
    std::vector<SessionTreeNode> children;
};

// The top-level items of the tree: sessions nested under their parents (sibling
// sessions in id order, a session's sub-sessions before its logs), a session's logs
// in the order logs_of gives them (storage order, newest first), split into one size
// group per puzzle in ascending code order when they are of two or more puzzles.
// A session whose parent is null, 0, missing or on a parent cycle stands at the top.
std::vector<SessionTreeNode> build_session_tree(
    const std::vector<TimeAttackSessionRow>& sessions,
    const std::map<std::int64_t, std::vector<TimeAttackLogRow>>& logs_of);
// The same from the labels of every log in one list, within a session in the
// order logs_of would give them (as the store's get_ta_log_labels reads them).
std::vector<SessionTreeNode> build_session_tree_from_labels(const std::vector<TimeAttackSessionRow>& sessions,
                                                            std::vector<TimeAttackLogLabel> logs);

// A log's label: its display name, or "[date] time" without one.
std::string session_tree_log_label(const TimeAttackLogRow& log);
// "Square-1", "Skewb", "Pyraminx" or "NxNxN".
std::string size_group_label(CubeSizeCode code);
// "SQUARE1", "SKEWB", "PYRAMINX" or "NxN" (the size dialogs' "Current:" text).
std::string size_code_name(CubeSizeCode code);

// The nine choices of the size dialogs, in the order they are offered.
struct SizeChoice {
    const char* label;
    CubeSizeCode code;
};
const std::vector<SizeChoice>& size_choices();
// The row of code among size_choices(), or the "3x3" row when code is none of them.
int size_choice_index(CubeSizeCode code);

// ---- expansion state, kept in the setting visualizer_tree_expanded_ids

// "sg:<session id>:<size code>", the key of one expanded size group.
std::string size_group_key(std::int64_t session_id, CubeSizeCode code);

struct TreeExpansion {
    bool all = false;  // "__all__": everything expanded
    std::set<std::int64_t> sessions;
    std::set<std::string> groups;
    // Whether a session or size group is to be expanded (logs never are).
    bool expands(const SessionTreeNode& node) const;
};

// The setting's list read leniently: integers (or integer texts) are session ids,
// texts beginning "sg:" group keys, "__all__" everything; anything else is skipped.
// A value that is not a list expands everything, as the default does.
TreeExpansion read_tree_expansion(const nlohmann::ordered_json& value);
// The list to store: session ids then group keys, in the order given.
nlohmann::ordered_json write_tree_expansion(const std::vector<std::int64_t>& sessions,
                                            const std::vector<std::string>& groups);

// The entries of the "Move to Session" choice, one per session in the order given:
// the name, and for a name that several sessions share, the name with " (id N)", so
// every entry names one session and the chosen row is found again by its text.
std::vector<std::string> session_choice_labels(const std::vector<TimeAttackSessionRow>& sessions);

// ---- session parents

using SessionParents = std::map<std::int64_t, std::optional<std::int64_t>>;
SessionParents session_parents(const std::vector<TimeAttackSessionRow>& sessions);

// Whether walking up from session reaches ancestor (a session is not its own
// descendant here). A parent cycle ends the walk.
bool is_descendant_session(std::int64_t session, std::int64_t ancestor, const SessionParents& parents);

// The order in which deleting session removes rows: each child followed by its own
// descendants, depth first in the order children_of gives, and session itself last.
// A session met twice (a parent cycle) is listed once.
std::vector<std::int64_t> session_delete_order(std::int64_t session,
                                               const std::map<std::int64_t, std::vector<std::int64_t>>& children_of);

// ---- keys and drops

struct TreeItemRef {
    SessionTreeKind kind = SessionTreeKind::SESSION;
    std::int64_t id = 0;
};

enum class TreeNeighbourAction { NOTHING, SWAP_LOG_DATES, SWAP_SESSIONS };
// What F1/F2 does to item given the neighbour it moves past (none at either end).
TreeNeighbourAction neighbour_action(const TreeItemRef& item, const std::optional<TreeItemRef>& neighbour);

// What F3 does: move a log into a session, or a session under a parent (none = root).
struct TreeMoveOut {
    SessionTreeKind kind = SessionTreeKind::LOG;
    std::int64_t id = 0;
    std::optional<std::int64_t> target;  // the log's new session or the session's new parent
};
// item's parent in the tree (none for a top-level item). Nothing when the key changes
// nothing; a log inside a size group of a root session stays where it is.
std::optional<TreeMoveOut> move_out_effect(const TreeItemRef& item, const std::optional<TreeItemRef>& parent,
                                           const SessionParents& parents);

enum class TreeDropAction { REFUSE, MOVE_LOG, MOVE_SESSION };
// What dropping dragged (the current item, if any) onto target (the item under the
// pointer, if any) does. A session is never dropped onto itself or a descendant.
TreeDropAction drop_action(const std::optional<TreeItemRef>& dragged, const std::optional<TreeItemRef>& target,
                           const SessionParents& parents);

// ---- log renames and tooltips

// Whether text ends in a time tail such as " - 12.34s", " - DNF(12.34)" or " - 12.34+".
bool has_time_tail(const std::string& text);
// text without its time tail (the part before the last " - "), or text itself.
std::string strip_time_tail(const std::string& text);
// The name an empty rename gives: the stored name's part before its last " - ", or
// "Log_<id>" when that is empty or "Unknown".
std::string automatic_log_name(const std::optional<std::string>& stored_name, std::int64_t log_id);
// The name a rename stores for the typed text: trimmed, the automatic name when empty,
// without a time tail.
std::string log_rename_result(const std::string& typed, const std::string& automatic_name);

// Rich-text tooltips; label and scramble are outside text and are escaped.
std::string log_tooltip(const std::string& label, std::int64_t total_ms, const std::string& scramble);
std::string session_tooltip(const std::string& label);

}  // namespace korvane
