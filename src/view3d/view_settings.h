#pragma once

// Everything the 3D views read from and write to the settings store, in one
// place: the views' own files stay free of the settings headers.

#include <map>
#include <string>
#include <string_view>

namespace korvane::view_settings {

struct ViewAngles {
    double rot_x = 0.0;
    double rot_y = 0.0;
};

// cube_3d_rot_x, cube_3d_rot_y: the remembered angles of the Timer preview.
ViewAngles saved_angles();
// cube_3d_scale.
double saved_scale();
// cube_3d_default_rot_x, cube_3d_default_rot_y.
ViewAngles default_angles();
// The "cube" entry of puzzle_piece_gaps; 0.0 when missing.
double cube_piece_gap();
// The six NxNxN face colours, face letter -> #RRGGBB.
std::map<std::string, std::string> cube_colors();

// The default view angles of a special puzzle ("square1", "skewb", "pyraminx");
// 30.0 and -45.0 for any other type.
ViewAngles puzzle_default_angles(std::string_view puzzle_type);
// The puzzle_piece_gaps entry of a puzzle type; 0.0 when missing.
double puzzle_piece_gap(std::string_view puzzle_type);
// Seconds per animated turn of a puzzle type (0.08 for a type without an entry).
double puzzle_move_time(std::string_view puzzle_type);
// The moves a Square-1 view applies after each reset (blank-separated).
std::string square1_initial_rotation();

// Each assigns and then saves the settings file.
void save_angles(double rot_x, double rot_y);
void save_scale(double scale);
void save_view(double rot_x, double rot_y, double scale);

}  // namespace korvane::view_settings
