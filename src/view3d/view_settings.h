#pragma once

// Everything the cube view reads from and writes to the settings store, in one
// place: the view's own files stay free of the settings headers.

#include <map>
#include <string>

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

// Each assigns and then saves the settings file.
void save_angles(double rot_x, double rot_y);
void save_scale(double scale);
void save_view(double rot_x, double rot_y, double scale);

}  // namespace korvane::view_settings
