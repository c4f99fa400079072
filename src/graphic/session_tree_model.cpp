#include "graphic/session_tree_model.h"

#include "storage/log_name_text.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace korvane {

const char* session_tree_kind_word(SessionTreeKind kind) {
    switch (kind) {
        case SessionTreeKind::SESSION: return "session";
        case SessionTreeKind::SIZE_GROUP: return "size_group";
        case SessionTreeKind::LOG: return "log";
    }
    return "session";
}

std::optional<SessionTreeKind> session_tree_kind_from_word(const std::string& word) {
    if (word == "session") return SessionTreeKind::SESSION;
    if (word == "size_group") return SessionTreeKind::SIZE_GROUP;
    if (word == "log") return SessionTreeKind::LOG;
    return std::nullopt;
}

std::string session_tree_log_label(const TimeAttackLogRow& log) {
    if (!log.display_name.empty()) return log.display_name;
    return "[" + log.date_str + "] " + log.time_str;
}

std::string size_group_label(CubeSizeCode code) {
    switch (code) {
        case -1: return "Square-1";
        case -2: return "Skewb";
        case -3: return "Pyraminx";
        default: break;
    }
    const std::string n = std::to_string(code);
    return n + "x" + n + "x" + n;
}

std::string size_code_name(CubeSizeCode code) {
    switch (code) {
        case -1: return "SQUARE1";
        case -2: return "SKEWB";
        case -3: return "PYRAMINX";
        default: break;
    }
    const std::string n = std::to_string(code);
    return n + "x" + n;
}

const std::vector<SizeChoice>& size_choices() {
    static const std::vector<SizeChoice> choices = {
        {"2x2", 2}, {"3x3", 3}, {"4x4", 4}, {"5x5", 5}, {"6x6", 6},
        {"7x7", 7}, {"Square-1", -1}, {"Skewb", -2}, {"Pyraminx", -3},
    };
    return choices;
}

int size_choice_index(CubeSizeCode code) {
    const auto& choices = size_choices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].code == code) return static_cast<int>(i);
    return 1;  // "3x3"
}

std::vector<std::string> session_choice_labels(const std::vector<TimeAttackSessionRow>& sessions) {
    std::map<std::string, int> uses;
    for (const TimeAttackSessionRow& s : sessions) ++uses[s.name];
    std::vector<std::string> labels;
    labels.reserve(sessions.size());
    for (const TimeAttackSessionRow& s : sessions)
        labels.push_back(uses[s.name] > 1 ? s.name + " (id " + std::to_string(s.id) + ")" : s.name);
    return labels;
}

SessionParents session_parents(const std::vector<TimeAttackSessionRow>& sessions) {
    SessionParents parents;
    for (const TimeAttackSessionRow& s : sessions) parents[s.id] = s.parent_id;
    return parents;
}

namespace {

// The parent a session hangs under in the tree: a listed session other than 0.
std::optional<std::int64_t> listed_parent(std::int64_t id, const SessionParents& parents) {
    const auto it = parents.find(id);
    if (it == parents.end() || !it->second || *it->second == 0) return std::nullopt;
    if (parents.find(*it->second) == parents.end()) return std::nullopt;
    return it->second;
}

// Whether the chain of listed parents from id ends at a root (false on a cycle).
bool reaches_root(std::int64_t id, const SessionParents& parents) {
    std::set<std::int64_t> seen;
    std::optional<std::int64_t> at = id;
    while (at) {
        if (!seen.insert(*at).second) return false;
        at = listed_parent(*at, parents);
    }
    return true;
}

}  // namespace

namespace {

// The logs of one session, in their tree order.
struct LogSpan {
    TimeAttackLogLabel* begin = nullptr;
    TimeAttackLogLabel* end = nullptr;
};

std::vector<SessionTreeNode> build_tree(const std::vector<TimeAttackSessionRow>& sessions,
                                        const std::map<std::int64_t, LogSpan>& logs_of) {
    std::vector<TimeAttackSessionRow> ordered = sessions;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    const SessionParents parents = session_parents(ordered);

    // Children lists first, then one depth-first build; a session on a cycle is
    // placed at the top, which breaks the cycle there.
    std::map<std::int64_t, std::vector<std::int64_t>> children;
    std::vector<std::int64_t> roots;
    std::map<std::int64_t, const TimeAttackSessionRow*> row_of;
    for (const TimeAttackSessionRow& s : ordered) {
        if (!row_of.emplace(s.id, &s).second) continue;  // a repeated id is shown once
        const std::optional<std::int64_t> parent = listed_parent(s.id, parents);
        if (parent && reaches_root(s.id, parents))
            children[*parent].push_back(s.id);
        else
            roots.push_back(s.id);
    }

    std::set<std::int64_t> built;
    std::function<SessionTreeNode(std::int64_t)> build = [&](std::int64_t id) {
        built.insert(id);
        SessionTreeNode node{SessionTreeKind::SESSION, id, std::nullopt, row_of[id]->name, {}};
        for (std::int64_t child : children[id])
            if (!built.count(child)) node.children.push_back(build(child));

        const auto logs_it = logs_of.find(id);
        if (logs_it == logs_of.end() || logs_it->second.begin == logs_it->second.end) return node;
        const LogSpan logs = logs_it->second;
        std::map<CubeSizeCode, std::size_t> per_code;
        for (const TimeAttackLogLabel* log = logs.begin; log != logs.end; ++log) ++per_code[log->cube_size];
        // Each log is shown once: its label moves into its node.
        const auto log_node = [](TimeAttackLogLabel& log) {
            return SessionTreeNode{SessionTreeKind::LOG, log.id, log.cube_size, std::move(log.label), {}};
        };
        if (per_code.size() == 1) {
            node.children.reserve(node.children.size() + static_cast<std::size_t>(logs.end - logs.begin));
            for (TimeAttackLogLabel* log = logs.begin; log != logs.end; ++log) node.children.push_back(log_node(*log));
            return node;
        }
        std::map<CubeSizeCode, std::size_t> group_at;
        for (const auto& [code, count] : per_code) {
            group_at[code] = node.children.size();
            node.children.push_back({SessionTreeKind::SIZE_GROUP, id, code, size_group_label(code), {}});
            node.children.back().children.reserve(count);
        }
        for (TimeAttackLogLabel* log = logs.begin; log != logs.end; ++log)
            node.children[group_at[log->cube_size]].children.push_back(log_node(*log));
        return node;
    };

    std::vector<SessionTreeNode> top;
    for (std::int64_t id : roots) top.push_back(build(id));
    return top;
}

}  // namespace

std::vector<SessionTreeNode> build_session_tree(const std::vector<TimeAttackSessionRow>& sessions,
                                                const std::map<std::int64_t, std::vector<TimeAttackLogRow>>& logs_of) {
    std::vector<TimeAttackLogLabel> labels;
    for (const auto& [session, logs] : logs_of)
        for (const TimeAttackLogRow& log : logs) labels.push_back({log.id, session, log.cube_size, session_tree_log_label(log)});
    return build_session_tree_from_labels(sessions, std::move(labels));
}

std::vector<SessionTreeNode> build_session_tree_from_labels(const std::vector<TimeAttackSessionRow>& sessions,
                                                            std::vector<TimeAttackLogLabel> logs) {
    const auto by_session = [](const TimeAttackLogLabel& a, const TimeAttackLogLabel& b) {
        return a.session_id < b.session_id;
    };
    // The logs of a session are to stand together: a list in any other order is
    // grouped first, each session's logs keeping their order.
    if (!std::is_sorted(logs.begin(), logs.end(), by_session)) std::stable_sort(logs.begin(), logs.end(), by_session);
    std::map<std::int64_t, LogSpan> logs_of;
    for (std::size_t i = 0; i < logs.size();) {
        std::size_t j = i;
        while (j < logs.size() && logs[j].session_id == logs[i].session_id) ++j;
        logs_of.emplace(logs[i].session_id, LogSpan{logs.data() + i, logs.data() + j});
        i = j;
    }
    return build_tree(sessions, logs_of);
}

// ---- expansion state

std::string size_group_key(std::int64_t session_id, CubeSizeCode code) {
    return "sg:" + std::to_string(session_id) + ":" + std::to_string(code);
}

bool TreeExpansion::expands(const SessionTreeNode& node) const {
    if (node.kind == SessionTreeKind::LOG) return false;
    if (all) return true;
    if (node.kind == SessionTreeKind::SESSION) return sessions.count(node.id) > 0;
    return node.size_code && groups.count(size_group_key(node.id, *node.size_code)) > 0;
}

TreeExpansion read_tree_expansion(const nlohmann::ordered_json& value) {
    TreeExpansion state;
    if (!value.is_array()) {
        state.all = true;
        return state;
    }
    for (const auto& entry : value) {
        if (entry.is_number_integer()) {
            state.sessions.insert(entry.get<std::int64_t>());
        } else if (entry.is_string()) {
            const std::string text = entry.get<std::string>();
            if (text == "__all__") {
                state.all = true;
            } else if (text.rfind("sg:", 0) == 0) {
                state.groups.insert(text);
            } else if (!text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })
                       && text.size() <= 18) {
                state.sessions.insert(std::stoll(text));
            }
        }
    }
    return state;
}

nlohmann::ordered_json write_tree_expansion(const std::vector<std::int64_t>& sessions,
                                            const std::vector<std::string>& groups) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::int64_t id : sessions) list.push_back(id);
    for (const std::string& key : groups) list.push_back(key);
    return list;
}

// ---- session parents

bool is_descendant_session(std::int64_t session, std::int64_t ancestor, const SessionParents& parents) {
    std::set<std::int64_t> seen{session};
    std::optional<std::int64_t> at = session;
    while (true) {
        const auto it = parents.find(*at);
        if (it == parents.end() || !it->second) return false;
        at = it->second;
        if (*at == ancestor) return true;
        if (!seen.insert(*at).second) return false;
    }
}

std::vector<std::int64_t> session_delete_order(std::int64_t session,
                                               const std::map<std::int64_t, std::vector<std::int64_t>>& children_of) {
    std::vector<std::int64_t> order;
    std::set<std::int64_t> seen{session};
    std::function<void(std::int64_t)> walk = [&](std::int64_t id) {
        const auto it = children_of.find(id);
        if (it == children_of.end()) return;
        for (std::int64_t child : it->second) {
            if (!seen.insert(child).second) continue;
            order.push_back(child);
            walk(child);
        }
    };
    walk(session);
    order.push_back(session);
    return order;
}

// ---- keys and drops

TreeNeighbourAction neighbour_action(const TreeItemRef& item, const std::optional<TreeItemRef>& neighbour) {
    if (!neighbour || neighbour->kind != item.kind) return TreeNeighbourAction::NOTHING;
    if (item.kind == SessionTreeKind::LOG) return TreeNeighbourAction::SWAP_LOG_DATES;
    if (item.kind == SessionTreeKind::SESSION) return TreeNeighbourAction::SWAP_SESSIONS;
    return TreeNeighbourAction::NOTHING;
}

std::optional<TreeMoveOut> move_out_effect(const TreeItemRef& item, const std::optional<TreeItemRef>& parent,
                                           const SessionParents& parents) {
    if (!parent) return std::nullopt;
    const auto parent_of = [&](std::int64_t session) -> std::optional<std::int64_t> {
        const auto it = parents.find(session);
        if (it == parents.end() || !it->second || *it->second == 0) return std::nullopt;
        return it->second;
    };
    if (item.kind == SessionTreeKind::LOG) {
        if (parent->kind == SessionTreeKind::SIZE_GROUP) {
            const std::optional<std::int64_t> up = parent_of(parent->id);
            // Out of a root session's group the log stays in that session.
            if (!up) return std::nullopt;
            return TreeMoveOut{SessionTreeKind::LOG, item.id, up};
        }
        if (parent->kind == SessionTreeKind::SESSION) {
            const std::optional<std::int64_t> up = parent_of(parent->id);
            if (!up) return std::nullopt;
            return TreeMoveOut{SessionTreeKind::LOG, item.id, up};
        }
        return std::nullopt;
    }
    if (item.kind == SessionTreeKind::SESSION && parent->kind == SessionTreeKind::SESSION)
        return TreeMoveOut{SessionTreeKind::SESSION, item.id, parent_of(parent->id)};
    return std::nullopt;
}

TreeDropAction drop_action(const std::optional<TreeItemRef>& dragged, const std::optional<TreeItemRef>& target,
                           const SessionParents& parents) {
    if (!dragged || !target || target->kind != SessionTreeKind::SESSION) return TreeDropAction::REFUSE;
    if (dragged->kind == SessionTreeKind::LOG) return TreeDropAction::MOVE_LOG;
    if (dragged->kind == SessionTreeKind::SESSION) {
        if (dragged->id == target->id || is_descendant_session(target->id, dragged->id, parents))
            return TreeDropAction::REFUSE;
        return TreeDropAction::MOVE_SESSION;
    }
    return TreeDropAction::REFUSE;
}

// ---- log renames and tooltips

namespace {

const std::string TAIL_SEPARATOR = " - ";

void erase_all(std::string& text, const std::string& part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

std::string trimmed_name(const std::string& text) {
    const auto not_space = [](unsigned char c) { return !std::isspace(c); };
    const auto begin = std::find_if(text.begin(), text.end(), not_space);
    const auto end = std::find_if(text.rbegin(), text.rend(), not_space).base();
    return begin < end ? std::string(begin, end) : std::string();
}

std::string html_escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The first count characters of UTF-8 text (never a split character), and whether
// anything was cut.
std::pair<std::string, bool> utf8_prefix(const std::string& text, std::size_t count) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == count) return {text.substr(0, i), true};
        ++chars;
    }
    return {text, false};
}

}  // namespace

bool has_time_tail(const std::string& text) {
    const std::size_t at = text.rfind(TAIL_SEPARATOR);
    if (at == std::string::npos) return false;
    std::string tail = text.substr(at + TAIL_SEPARATOR.size());
    if (!tail.empty() && tail.back() == 's') return true;
    for (const char* part : {".", "s", "DNF(", ")", "+"}) erase_all(tail, part);
    return !tail.empty() && std::all_of(tail.begin(), tail.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

std::string strip_time_tail(const std::string& text) {
    if (!has_time_tail(text)) return text;
    return text.substr(0, text.rfind(TAIL_SEPARATOR));
}

std::string automatic_log_name(const std::optional<std::string>& stored_name, std::int64_t log_id) {
    std::string name = stored_name.value_or(std::string());
    const std::size_t at = name.rfind(TAIL_SEPARATOR);
    if (at != std::string::npos) name = name.substr(0, at);
    if (name.empty() || name == "Unknown") return "Log_" + std::to_string(log_id);
    return name;
}

std::string log_rename_result(const std::string& typed, const std::string& automatic_name) {
    const std::string text = trimmed_name(typed);
    return strip_time_tail(text.empty() ? automatic_name : text);
}

std::string log_tooltip(const std::string& label, std::int64_t total_ms, const std::string& scramble) {
    // The digits of the log's name.
    std::string tip = "<b>" + html_escaped(label) + "</b><br>Time: " + log_seconds_text(total_ms) + "<br>";
    if (!scramble.empty()) {
        const auto [shown, cut] = utf8_prefix(scramble, 40);
        tip += "Scramble: " + html_escaped(shown) + (cut ? "..." : "");
    }
    return tip;
}

std::string session_tooltip(const std::string& label) { return "<b>Session:</b> " + html_escaped(label); }

}  // namespace korvane
