#include "graphic/splitter_sizes.h"

namespace korvane {

std::vector<int> choose_splitter_sizes(const nlohmann::ordered_json& saved, const std::string& key,
                                       std::size_t pane_count, const std::vector<int>& fallback) {
    if (!saved.is_object()) return fallback;
    const auto it = saved.find(key);
    if (it == saved.end() || !it->is_array() || it->size() != pane_count) return fallback;
    std::vector<int> sizes;
    sizes.reserve(pane_count);
    for (const auto& v : *it) {
        if (!v.is_number_integer()) return fallback;
        const auto size = v.get<long long>();
        if (size < 0 || size > 100000) return fallback;
        sizes.push_back(static_cast<int>(size));
    }
    return sizes;
}

}  // namespace korvane
