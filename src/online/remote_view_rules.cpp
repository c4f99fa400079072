#include "online/remote_view_rules.h"

#include "core/cube_sizes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace korvane {

double RemoteViewRules::sane_base_seconds(double seconds) {
    if (std::isnan(seconds)) return FALLBACK_BASE_SECONDS;
    return std::clamp(seconds, MIN_BASE_SECONDS, MAX_BASE_SECONDS);
}

double RemoteViewRules::turn_seconds(double base_seconds, std::size_t waiting) {
    const double base = sane_base_seconds(base_seconds);
    if (waiting > 3) return std::max(0.02, 0.3 * base);
    if (waiting > 1) return std::max(0.05, 0.5 * base);
    return base;
}

double RemoteViewRules::turn_progress(std::int64_t elapsed_ms, double turn_seconds) {
    if (!(turn_seconds > 0.0)) return 1.0;
    const double progress = static_cast<double>(elapsed_ms) / (turn_seconds * 1000.0);
    return std::clamp(progress, 0.0, 1.0);
}

bool RemoteViewRules::is_showable_size(long long cube_size) { return is_valid_cube_size_code(cube_size); }

bool RemoteViewRules::is_color_text(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return false;
    return std::all_of(text.begin() + 1, text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

std::map<std::string, std::string> RemoteViewRules::usable_face_colors(const std::map<std::string, std::string>& colors,
                                                                       const std::map<std::string, std::string>& local,
                                                                       std::vector<std::string>* replaced) {
    static constexpr std::array<std::string_view, 6> FACES = {"U", "L", "F", "R", "B", "D"};
    std::map<std::string, std::string> kept;
    for (const std::string_view face_view : FACES) {
        const std::string face(face_view);
        const auto it = colors.find(face);
        if (it == colors.end()) continue;
        if (is_color_text(it->second)) {
            kept.emplace(face, it->second);
            continue;
        }
        if (replaced) replaced->push_back(face);
        const auto own = local.find(face);
        if (own != local.end() && is_color_text(own->second)) kept.emplace(face, own->second);
    }
    return kept;
}

}  // namespace korvane
