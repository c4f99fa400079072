#include "graphic/replay_export_file.h"

#include "core/constants.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <string_view>

namespace korvane {

namespace {

using ordered_json = nlohmann::ordered_json;

void add_children(ReplayExportSession& node, const std::map<std::int64_t, std::vector<const TimeAttackSessionRow*>>& children_of,
                  std::set<std::int64_t>& placed) {
    const auto found = children_of.find(node.id);
    if (found == children_of.end()) return;
    for (const TimeAttackSessionRow* child : found->second) {
        if (!placed.insert(child->id).second) continue;
        ReplayExportSession& added = node.children.emplace_back();
        added.id = child->id;
        added.name = child->name;
        add_children(added, children_of, placed);
    }
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string two_digits(int v) {
    std::string out(2, '0');
    out[0] = static_cast<char>('0' + (v / 10) % 10);
    out[1] = static_cast<char>('0' + v % 10);
    return out;
}

bool local_time(double wall_seconds, std::tm& local, long long& micros) {
    if (!std::isfinite(wall_seconds)) wall_seconds = 0.0;
    double whole = std::floor(wall_seconds);
    micros = std::llround((wall_seconds - whole) * 1e6);
    if (micros >= 1000000) {
        micros -= 1000000;
        whole += 1.0;
    }
    const std::time_t seconds = static_cast<std::time_t>(whole);
    return localtime_r(&seconds, &local) != nullptr;
}

std::string day_of(const std::tm& local) {
    return std::to_string(1900 + local.tm_year) + "-" + two_digits(local.tm_mon + 1) + "-" + two_digits(local.tm_mday);
}

ordered_json optional_text(const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

}  // namespace

std::vector<ReplayExportSession> build_export_session_tree(const std::vector<TimeAttackSessionRow>& sessions) {
    std::vector<const TimeAttackSessionRow*> by_id;
    by_id.reserve(sessions.size());
    for (const TimeAttackSessionRow& s : sessions) by_id.push_back(&s);
    std::stable_sort(by_id.begin(), by_id.end(), [](const auto* a, const auto* b) { return a->id < b->id; });

    std::map<std::int64_t, std::vector<const TimeAttackSessionRow*>> children_of;
    std::vector<const TimeAttackSessionRow*> roots;
    for (const TimeAttackSessionRow* s : by_id) {
        if (s->parent_id) {
            children_of[*s->parent_id].push_back(s);
        } else {
            roots.push_back(s);
        }
    }
    std::vector<ReplayExportSession> out;
    std::set<std::int64_t> placed;
    for (const TimeAttackSessionRow* root : roots) {
        if (!placed.insert(root->id).second) continue;
        ReplayExportSession& node = out.emplace_back();
        node.id = root->id;
        node.name = root->name;
        add_children(node, children_of, placed);
    }
    return out;
}

std::string export_log_label(const TimeAttackLogRow& log) {
    if (!log.display_name.empty()) {
        if (log.display_name.find(" - ") != std::string::npos && ends_with(log.display_name, "s")) {
            return log.display_name;
        }
        return log.display_name + " - " + log.time_str;
    }
    std::string out = "[";
    out += log.date_str;
    out += "] ";
    out += log.time_str;
    return out;
}

std::string export_size_info(CubeSizeCode code) {
    switch (code) {
    case -1: return "SQ1";
    case -2: return "Skewb";
    case -3: return "Pyraminx";
    default: return std::to_string(code) + "x" + std::to_string(code);
    }
}

std::optional<std::string> export_cuber_name(const std::optional<std::string>& stored_name) {
    if (!stored_name) return std::nullopt;
    const std::string& name = *stored_name;
    const std::size_t cut = name.rfind(" - ");
    if (cut == std::string::npos) return name;
    std::string digits;
    for (char c : std::string_view(name).substr(cut + 3)) {
        if (c != '.' && c != 's') digits += c;
    }
    const bool all_digits =
        !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    return all_digits ? name.substr(0, cut) : name;
}

ReplayExportRecord make_export_record(const TimeAttackLogDetails& details, const std::string& export_day,
                                      const std::string& session_path,
                                      const std::vector<std::string>& session_names) {
    ReplayExportRecord r;
    r.cuber_name = export_cuber_name(details.cuber_name);
    r.display_name = details.cuber_name;
    r.competition = details.competition;
    r.total_time_ms = details.total_time;
    r.scramble = details.scramble;
    r.moves = details.moves;
    r.splits = details.splits;
    r.cube_size = details.cube_size;
    r.date = export_day;
    r.source = details.source.empty() ? "manual" : details.source;
    r.session_path = session_path;
    r.session_names = session_names;
    r.notation_mode = details.notation_mode;
    return r;
}

std::vector<ReplayExportRecord> build_export_records(
    const std::vector<ReplayExportEntry>& entries,
    const std::function<std::optional<TimeAttackLogDetails>(std::int64_t)>& details_of, const std::string& export_day) {
    std::vector<ReplayExportRecord> out;
    out.reserve(entries.size());
    for (const ReplayExportEntry& e : entries) {
        const std::optional<TimeAttackLogDetails> details = details_of(e.log_id);
        if (!details) continue;
        out.push_back(make_export_record(*details, export_day, e.session_path, e.session_names));
    }
    return out;
}

std::string export_date_text(double wall_seconds) {
    std::tm local{};
    long long micros = 0;
    if (!local_time(wall_seconds, local, micros)) return {};
    std::string out = day_of(local) + "T" + two_digits(local.tm_hour) + ":" + two_digits(local.tm_min) + ":" +
                      two_digits(local.tm_sec);
    if (micros != 0) {
        // Six digits, written one by one (micros is below 1,000,000).
        out += '.';
        for (long long unit = 100000; unit > 0; unit /= 10) out += static_cast<char>('0' + (micros / unit) % 10);
    }
    return out;
}

std::string export_day_text(double wall_seconds) {
    std::tm local{};
    long long micros = 0;
    if (!local_time(wall_seconds, local, micros)) return {};
    return day_of(local);
}

std::string write_replay_export_file(const std::vector<ReplayExportRecord>& records, const std::string& export_date) {
    ordered_json file;
    file["version"] = REPLAY_EXPORT_VERSION;
    file["app_version"] = VERSION;
    file["export_date"] = export_date;
    ordered_json spec;
    spec["time_key"] = "total_time_ms";
    spec["moves_format"] = "dict_array";
    spec["source_preserved"] = true;
    spec["description"] = REPLAY_EXPORT_DESCRIPTION;
    file["format_spec"] = std::move(spec);

    // Paths in order of first appearance, each with its logs' names in export order.
    ordered_json tree = ordered_json::object();
    ordered_json replays = ordered_json::array();
    for (const ReplayExportRecord& r : records) {
        ordered_json& names = tree[r.session_path];
        if (names.is_null()) names = ordered_json::array();
        names.push_back(optional_text(r.display_name));

        ordered_json rec;
        rec["cuber_name"] = optional_text(r.cuber_name);
        rec["display_name"] = optional_text(r.display_name);
        rec["competition"] = optional_text(r.competition);
        rec["total_time_ms"] = r.total_time_ms;
        rec["scramble"] = r.scramble;
        ordered_json moves = ordered_json::array();
        for (const ReplayMove& m : r.moves) {
            ordered_json entry;
            entry["move"] = m.move;
            entry["time"] = m.time;
            moves.push_back(std::move(entry));
        }
        rec["moves"] = std::move(moves);
        ordered_json splits = ordered_json::array();
        for (const StageSplit& s : r.splits) {
            ordered_json entry;
            entry["stage"] = s.stage;
            entry["time"] = s.time;
            splits.push_back(std::move(entry));
        }
        rec["splits"] = std::move(splits);
        rec["cube_size"] = r.cube_size;
        rec["date"] = r.date;
        rec["source"] = r.source;
        rec["session_path"] = r.session_path;
        // Older readers take session_path; the list is added only where splitting that
        // at "/" would not give the names back.
        const bool ambiguous = std::any_of(r.session_names.begin(), r.session_names.end(), [](const std::string& n) {
            return n.empty() || n.find('/') != std::string::npos;
        });
        if (ambiguous) rec["session_folders"] = r.session_names;
        if (r.notation_mode) rec["notation_mode"] = *r.notation_mode;
        replays.push_back(std::move(rec));
    }
    file["tree_structure"] = std::move(tree);
    file["replays"] = std::move(replays);
    return file.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace korvane
