#include "timer/timer_tab_helpers.h"

#include "core/settings_manager.h"

namespace korvane {

QString timer_dim_colour() { return SettingsManager::instance().dark_mode ? "#AAA" : "#666"; }

QFont timer_sized_font(int point_size, bool bold) {
    QFont f;
    f.setPointSize(point_size);
    f.setBold(bold);
    return f;
}

std::vector<int> stored_splitter_sizes(const char* key, std::size_t count) {
    const auto& all = SettingsManager::instance().splitter_sizes;
    if (!all.is_object() || !all.contains(key) || !all[key].is_array()) return {};
    std::vector<int> sizes;
    for (const auto& v : all[key]) {
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 100000) return {};
        sizes.push_back(v.get<int>());
    }
    return sizes.size() >= count ? sizes : std::vector<int>{};
}

void store_splitter_sizes(const char* key, const std::vector<int>& sizes) {
    auto& s = SettingsManager::instance();
    if (!s.splitter_sizes.is_object()) s.splitter_sizes = nlohmann::ordered_json::object();
    auto list = nlohmann::ordered_json::array();
    for (int size : sizes) list.push_back(size);
    s.splitter_sizes[key] = std::move(list);
    s.save_settings();
}

}  // namespace korvane
