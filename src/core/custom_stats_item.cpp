/*
 * Converts statistics rows and matchmaking stages between JSON and structs, and builds the default
 * list of each. Reading is tolerant: get_opt turns a missing or mistyped value into an absent one,
 * and from_json then leaves it absent or puts in a default, so bad settings do not throw here.
 * Writing skips the optional fields that are unset.
 */
#include "core/custom_stats_item.h"

#include "core/number_range.h"

#include <nlohmann/json.hpp>

namespace korvane {

using nlohmann::ordered_json;

namespace {
// T picks the accepted JSON type at compile time. There is no conversion between kinds for bool
// and string: a stored 1 is not read as true. For long long a fraction is cut, so 12.9 gives 12;
// for double a whole 5 gives 5.0.
template <typename T>
std::optional<T> get_opt(const ordered_json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) return it->template get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (it->is_string()) return it->template get<std::string>();
    } else if constexpr (std::is_same_v<T, long long>) {
        // A number out of range reads as absent, like a value of the wrong type.
        if (auto n = json_whole_number(*it)) return static_cast<long long>(*n);
    } else if constexpr (std::is_same_v<T, double>) {
        if (it->is_number()) return it->template get<double>();
    }
    return std::nullopt;
}
}  // namespace

// Anything but an object gives a default item with an empty type.
CustomStatsItem CustomStatsItem::from_json(const ordered_json& j) {
    CustomStatsItem item;
    if (!j.is_object()) return item;
    item.type = get_opt<std::string>(j, "type").value_or("");
    item.label = get_opt<std::string>(j, "label");
    item.n = get_opt<long long>(j, "n");
    item.show_best = get_opt<bool>(j, "show_best");
    item.dnf_in_mo = get_opt<bool>(j, "dnf_in_mo");
    return item;
}

ordered_json CustomStatsItem::to_json() const {
    ordered_json j = ordered_json::object();
    j["type"] = type;
    if (label) j["label"] = *label;
    if (n) j["n"] = *n;
    if (show_best) j["show_best"] = *show_best;
    if (dnf_in_mo) j["dnf_in_mo"] = *dnf_in_mo;
    return j;
}

// A value that is no array gives an empty list, not the defaults. Entries that are no objects
// still yield an item, so positions and length match the stored list.
std::vector<CustomStatsItem> custom_stats_items_from_json(const ordered_json& list) {
    std::vector<CustomStatsItem> items;
    if (!list.is_array()) return items;
    for (const auto& j : list) items.push_back(CustomStatsItem::from_json(j));
    return items;
}

ordered_json custom_stats_items_to_json(const std::vector<CustomStatsItem>& items) {
    ordered_json list = ordered_json::array();
    for (const auto& item : items) list.push_back(item.to_json());
    return list;
}

std::vector<CustomStatsItem> default_custom_stats_items() {
    auto simple = [](const char* type, const char* label) {
        CustomStatsItem i;
        i.type = type;
        i.label = label;
        return i;
    };
    auto sep = [] {
        CustomStatsItem i;
        i.type = "separator";
        return i;
    };
    // Of these helpers only this one sets dnf_in_mo; the other items leave it absent, and
    // dnf_counts() then reads true.
    auto mo = [](const char* label, long long n, bool best, bool dnf) {
        CustomStatsItem i;
        i.type = "mo";
        i.label = label;
        i.n = n;
        i.show_best = best;
        i.dnf_in_mo = dnf;
        return i;
    };
    auto ao = [](const char* label, long long n, bool best) {
        CustomStatsItem i;
        i.type = "ao";
        i.label = label;
        i.n = n;
        i.show_best = best;
        return i;
    };
    // The order runs left to right, then down. "Best" has no type of its own: it is a "mo" item
    // with n = 1 and show_best set.
    return {simple("count", "Count"),  simple("mean", "Mean"),
            sep(),                     mo("Mo100", 100, false, true),
            ao("Ao5", 5, false),       ao("Ao12", 12, false),
            ao("Ao50", 50, false),     ao("Ao100", 100, false),
            sep(),                     mo("Best Mo3", 3, true, true),
            ao("Best Ao5", 5, true),   ao("Best Ao12", 12, true),
            ao("Best Ao50", 50, true), ao("Best Ao100", 100, true),
            sep(),                     simple("stddev", "StdDev"),
            mo("Best", 1, true, false), simple("worst", "Worst")};
}

// A missing until_sec or tolerance_pct becomes -1, the same as in a default stage, so
// {"until_sec": 20} reads as 20 with tolerance -1.
MatchmakingStage MatchmakingStage::from_json(const ordered_json& j) {
    MatchmakingStage s;
    if (!j.is_object()) return s;
    s.until_sec = get_opt<long long>(j, "until_sec").value_or(-1);
    s.tolerance_pct = get_opt<long long>(j, "tolerance_pct").value_or(-1);
    s.manual_min = get_opt<double>(j, "manual_min");
    s.manual_max = get_opt<double>(j, "manual_max");
    return s;
}

ordered_json MatchmakingStage::to_json() const {
    ordered_json j = ordered_json::object();
    j["until_sec"] = until_sec;
    j["tolerance_pct"] = tolerance_pct;
    if (manual_min) j["manual_min"] = *manual_min;
    if (manual_max) j["manual_max"] = *manual_max;
    return j;
}

// Values go by position: until_sec, tolerance_pct, manual_min, manual_max. The first two share a
// type, so swapping them would still compile. The tolerance widens from 10 to 30 to 50, and the
// last stage has -1 for no end.
std::vector<MatchmakingStage> default_matchmaking_stages() {
    return {{20, 10, std::nullopt, std::nullopt},
            {30, 30, std::nullopt, std::nullopt},
            {-1, 50, std::nullopt, std::nullopt}};
}

}  // namespace korvane
