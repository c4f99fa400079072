#pragma once

// The program's constants. The groups that many files read live in headers of their own, so
// that a change to one rebuilds only its readers; include those directly where one is enough.
// This header holds the rest and includes every group, for the few files that want them all.
#include "core/cube_sizes.h"
#include "core/data_paths.h"
#include "core/geometry.h"
#include "core/online_constants.h"

#include <map>
#include <string>
#include <vector>

namespace korvane {

inline constexpr const char* APP_NAME = "Korvane";
inline constexpr const char* VERSION = "6.1.1";

// Fallback face colours of the special puzzles, by puzzle type then face letter.
inline const std::map<std::string, std::map<std::string, std::string>> COLORS = {
    {"skewb",
     {{"U", "#FFFFFF"}, {"D", "#FFFF00"}, {"F", "#00FF00"}, {"B", "#0000FF"}, {"L", "#FFA500"},
      {"R", "#FF0000"}}},
    {"square1",
     {{"U", "#FFFFFF"}, {"D", "#FFFF00"}, {"F", "#FFA500"}, {"B", "#FF0000"}, {"L", "#0000FF"},
      {"R", "#00DD00"}, {"K", "#000000"}}},
    {"pyraminx", {{"F", "#00FF00"}, {"L", "#FF0000"}, {"R", "#0000FF"}, {"D", "#FFFF00"}}},
};

inline const std::vector<std::string> PLAYER_COLORS = {"#4488FF", "#FF5555", "#55CC55", "#FFAA33"};

inline constexpr bool ONLINE_FEATURE_ENABLED = true;
inline constexpr bool ALLOW_GRAPHIC_BENCHMARK = true;
inline constexpr bool DATABASE_TAB_ENABLED = false;

inline constexpr const char* TERMS_VERSION = "1.0";
extern const char* const TERMS_TEXT_EN;
extern const char* const TERMS_TEXT_JA;

// Set once by the start-up probe, read afterwards.
extern bool random_state_available;
extern bool two_phase_available;

}  // namespace korvane
