#include "graphic/session_stage_stats.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <set>
#include <sstream>

namespace korvane {

namespace {

double seconds(std::int64_t ms) { return static_cast<double>(ms) / 1000.0; }

std::string two_decimals(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

std::int64_t json_time(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? static_cast<std::int64_t>(std::llround(d)) : 0;
    }
    return 0;
}

std::string json_stage(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

StageDurations stage_durations(std::vector<StageSplit> splits) {
    std::stable_sort(splits.begin(), splits.end(), [](const StageSplit& a, const StageSplit& b) { return a.time < b.time; });
    StageDurations d;
    double cross_end = 0.0;
    double f2l_end = 0.0;
    double oll_end = 0.0;
    for (const StageSplit& s : splits) {
        const double t = seconds(s.time);
        if (contains(s.stage, "Cross")) {
            d.cross = t;
            cross_end = t;
        } else if (contains(s.stage, "F2L All")) {
            d.f2l_all = t - cross_end;
            f2l_end = t;
        } else if (contains(s.stage, "OLL")) {
            d.oll = t - (f2l_end > 0.0 ? f2l_end : cross_end);
            oll_end = t;
        } else if (contains(s.stage, "PLL")) {
            d.pll = t - (oll_end > 0.0 ? oll_end : f2l_end > 0.0 ? f2l_end : cross_end);
        }
    }
    return d;
}

std::optional<std::vector<StageSplit>> readable_splits(const std::string& text) {
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) return std::nullopt;
    std::vector<StageSplit> out;
    for (const auto& entry : list) {
        if (entry.is_object()) {
            const auto stage = entry.find("stage");
            const auto time = entry.find("time");
            out.push_back({stage == entry.end() ? std::string() : json_stage(*stage),
                           time == entry.end() ? 0 : json_time(*time)});
        } else if (entry.is_array()) {
            out.push_back({entry.size() > 0 ? json_stage(entry[0]) : std::string(),
                           entry.size() > 1 ? json_time(entry[1]) : 0});
        }
    }
    return out;
}

std::vector<SessionStatsRow> session_stage_stats(const std::vector<StageSplit>& current_splits,
                                                 const std::vector<ReplayMove>& moves_log,
                                                 const std::vector<TimeAttackSplitsRow>& logs,
                                                 const std::vector<SplitsTableRow>& splits_table) {
    if (logs.empty()) return {};

    enum { CROSS, F2L_ALL, OLL, PLL, ALL, STAGES };
    static constexpr std::array<const char*, STAGES> NAMES = {"Cross", "F2L All", "OLL", "PLL", "ALL"};

    std::array<std::optional<double>, STAGES> current;
    if (!current_splits.empty()) {
        const StageDurations d = stage_durations(current_splits);
        current[CROSS] = d.cross;
        current[F2L_ALL] = d.f2l_all;
        current[OLL] = d.oll;
        current[PLL] = d.pll;
        if (!moves_log.empty()) {
            double last = 0.0;
            for (const ReplayMove& m : moves_log) {
                if (m.time >= 0) last = seconds(m.time);
            }
            current[ALL] = last;
        }
    }

    std::array<std::vector<double>, STAGES> values;
    for (const TimeAttackSplitsRow& log : logs) {
        const std::optional<std::vector<StageSplit>> splits = readable_splits(log.splits);
        // A log without any split says nothing about its stages; its total alone
        // would skew ALL against the stage columns.
        if (!splits || splits->empty()) continue;
        values[ALL].push_back(seconds(log.time_ms));
        const StageDurations d = stage_durations(*splits);
        if (d.cross) values[CROSS].push_back(*d.cross);
        if (d.f2l_all && *d.f2l_all > 0.0) values[F2L_ALL].push_back(*d.f2l_all);
        if (d.oll && *d.oll > 0.0) values[OLL].push_back(*d.oll);
        if (d.pll && *d.pll > 0.0) values[PLL].push_back(*d.pll);
    }

    std::vector<SessionStatsRow> rows;
    for (int i = 0; i < STAGES; ++i) {
        SessionStatsRow row;
        row.stage = NAMES[i];
        row.current = current[i] ? two_decimals(*current[i]) : "-";
        const std::vector<double>& v = values[i];
        row.mean = v.empty() ? "-" : two_decimals(std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size()));
        row.best = v.empty() ? "-" : two_decimals(*std::min_element(v.begin(), v.end()));
        row.cur_tps = "-";
        if (current[i]) {
            for (const SplitsTableRow& t : splits_table) {
                const bool match = i == ALL ? t.stage == "ALL" : contains(t.stage, NAMES[i]);
                if (!match) continue;
                std::istringstream words(t.tps_moves);
                std::string first;
                if (words >> first) row.cur_tps = first;
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::int64_t> descendant_session_ids(std::int64_t root,
                                                 const std::function<std::vector<std::int64_t>(std::int64_t)>& children_of) {
    std::vector<std::int64_t> out;
    std::set<std::int64_t> visited;
    // Explicit stack: a deep tree must not exhaust the call stack either.
    std::vector<std::int64_t> stack{root};
    while (!stack.empty()) {
        const std::int64_t id = stack.back();
        stack.pop_back();
        if (!visited.insert(id).second) continue;
        out.push_back(id);
        const std::vector<std::int64_t> children = children_of(id);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (!visited.count(*it)) stack.push_back(*it);
        }
    }
    return out;
}

}  // namespace korvane
