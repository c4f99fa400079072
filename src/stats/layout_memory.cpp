#include "stats/layout_memory.h"

#include "core/settings_manager.h"

#include <QSplitter>

namespace korvane {

namespace {

std::vector<int> stored_splitter_sizes(const char* key) {
    std::vector<int> sizes;
    const auto& stored = SettingsManager::instance().splitter_sizes;
    if (!stored.is_object() || !stored.contains(key) || !stored[key].is_array()) return sizes;
    for (const auto& v : stored[key])
        if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 100000)
            sizes.push_back(v.get<int>());
    if (sizes.size() != 2) sizes.clear();
    return sizes;
}

void store_splitter_sizes(const QSplitter& splitter, const char* key) {
    nlohmann::ordered_json sizes = nlohmann::ordered_json::array();
    for (int size : splitter.sizes()) sizes.push_back(size);
    SettingsManager& settings = SettingsManager::instance();
    if (!settings.splitter_sizes.is_object()) settings.splitter_sizes = nlohmann::ordered_json::object();
    settings.splitter_sizes[key] = std::move(sizes);
    settings.save_settings();
}

}  // namespace

void keep_splitter_sizes(QSplitter& splitter, const char* key, const std::vector<int>& fallback) {
    std::vector<int> sizes = stored_splitter_sizes(key);
    if (sizes.empty()) sizes = fallback;
    splitter.setSizes(QList<int>(sizes.begin(), sizes.end()));
    QSplitter* s = &splitter;
    QObject::connect(s, &QSplitter::splitterMoved, s, [s, key] { store_splitter_sizes(*s, key); });
}

std::vector<int> stored_column_widths(const char* key, int columns) {
    const auto& stored = SettingsManager::instance().column_widths;
    if (!stored.is_object() || !stored.contains(key) || !stored[key].is_array() ||
        stored[key].size() < static_cast<std::size_t>(columns))
        return {};
    std::vector<int> read;
    for (const auto& w : stored[key])
        if (w.is_number_integer() && w.get<long long>() > 0 && w.get<long long>() <= 100000)
            read.push_back(w.get<int>());
    if (read.size() < static_cast<std::size_t>(columns)) return {};
    return read;
}

void store_column_widths(const char* key, const std::vector<int>& widths) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int w : widths) list.push_back(w);
    SettingsManager& settings = SettingsManager::instance();
    if (!settings.column_widths.is_object()) settings.column_widths = nlohmann::ordered_json::object();
    settings.column_widths[key] = std::move(list);
    settings.save_settings();
}

}  // namespace korvane
