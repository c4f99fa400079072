#include "timer/cube_colors.h"

#include "core/settings_manager.h"

namespace korvane {

std::map<std::string, std::string> settings_cube_colors() {
    return SettingsManager::instance().cube_colors.to_std_map();
}

}  // namespace korvane
