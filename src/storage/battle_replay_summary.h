#pragma once

#include "core/codes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace korvane {

// One stored battle as the replay viewer lists it.
struct BattleReplaySummary {
    std::int64_t id = 0;
    double battle_date = 0.0;
    std::string room_name;
    std::string scramble;
    CubeSizeCode cube_size = 3;
    int player_count = 0;
    std::string winner_name;
    nlohmann::ordered_json results = nlohmann::ordered_json::array();  // the stored result list
};

}  // namespace korvane
