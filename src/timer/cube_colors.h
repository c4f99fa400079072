#pragma once

#include <map>
#include <string>

namespace korvane {

// The NxNxN face colours of the settings, copied on the GUI thread for the
// scramble thread. Its own file: the settings' colour table and the cube
// model's colour map are different types under one name, so no source may
// include both headers.
std::map<std::string, std::string> settings_cube_colors();

}  // namespace korvane
