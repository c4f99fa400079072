#include "view3d/view_settings.h"

#include "core/settings_manager.h"

namespace korvane::view_settings {

ViewAngles saved_angles() {
    const auto& s = SettingsManager::instance();
    return {s.cube_3d_rot_x, s.cube_3d_rot_y};
}

double saved_scale() { return SettingsManager::instance().cube_3d_scale; }

ViewAngles default_angles() {
    const auto& s = SettingsManager::instance();
    return {s.cube_3d_default_rot_x, s.cube_3d_default_rot_y};
}

double cube_piece_gap() { return SettingsManager::instance().puzzle_piece_gaps.value_or("cube", 0.0); }

std::map<std::string, std::string> cube_colors() {
    const auto& s = SettingsManager::instance();
    std::map<std::string, std::string> out;
    for (const char* face : {"U", "L", "F", "R", "B", "D"}) out[face] = s.get_color(face);
    return out;
}

ViewAngles puzzle_default_angles(std::string_view puzzle_type) {
    const auto& s = SettingsManager::instance();
    if (puzzle_type == "square1") return {s.square1_3d_default_rot_x, s.square1_3d_default_rot_y};
    if (puzzle_type == "skewb") return {s.skewb_3d_default_rot_x, s.skewb_3d_default_rot_y};
    if (puzzle_type == "pyraminx") return {s.pyraminx_3d_default_rot_x, s.pyraminx_3d_default_rot_y};
    return {30.0, -45.0};
}

double puzzle_piece_gap(std::string_view puzzle_type) {
    return SettingsManager::instance().puzzle_piece_gaps.value_or(std::string(puzzle_type), 0.0);
}

double puzzle_move_time(std::string_view puzzle_type) {
    return SettingsManager::instance().get_puzzle_move_speed(std::string(puzzle_type));
}

std::string square1_initial_rotation() { return SettingsManager::instance().square1_initial_rotation; }

void save_angles(double rot_x, double rot_y) {
    auto& s = SettingsManager::instance();
    s.cube_3d_rot_x = rot_x;
    s.cube_3d_rot_y = rot_y;
    s.save_settings();
}

void save_scale(double scale) {
    auto& s = SettingsManager::instance();
    s.cube_3d_scale = scale;
    s.save_settings();
}

void save_view(double rot_x, double rot_y, double scale) {
    auto& s = SettingsManager::instance();
    s.cube_3d_rot_x = rot_x;
    s.cube_3d_rot_y = rot_y;
    s.cube_3d_scale = scale;
    s.save_settings();
}

}  // namespace korvane::view_settings
