#pragma once

// One battle as the battle screen records it: two competitors on a 3x3x3, one of
// them named in Japanese, every event type, a +2 finish and a DNF.
#include "online/battle_replay_data.h"

#include <nlohmann/json.hpp>

namespace korvane::test {

inline BattleReplayData fixture_battle() {
    BattleReplayData r;
    r.scramble = "R U R' U'";
    r.cube_size = 3;
    r.room_name = "日本 Room/1";
    r.battle_date = 1709987696.25;
    r.add_player("Alice", "Alice", FaceColorMap{{"U", "#FFFFFF"}, {"F", "#00FF00"}});
    r.add_player("さくら", "さくら", std::nullopt, "sarah");
    r.add_event(0, "COUNTDOWN_START");
    r.add_event(3000, "INSPECTION_START");
    r.add_event(4100, "MOVE", "さくら", std::string("y"));
    r.add_event(5200, "SOLVE_START", "Alice");
    r.add_event(5200, "MOVE", "Alice", std::string("R"));
    r.add_event(5350, "MOVE", "Alice", std::string("U'"));
    r.add_event(9800, "FINISH", "Alice", std::nullopt, 6600);
    r.add_event(20000, "DNF", "さくら");
    return r;
}

inline nlohmann::ordered_json fixture_results() {
    using nlohmann::ordered_json;
    return ordered_json::array(
        {ordered_json{{"rank", 1}, {"player", "Alice"}, {"status", "WIN"}, {"dnf", false}, {"time_ms", 6600},
                      {"move_count", 2}},
         ordered_json{{"rank", 2}, {"player", "さくら"}, {"status", "DNF"}, {"dnf", true}, {"time_ms", 0},
                      {"move_count", 1}}});
}

}  // namespace korvane::test
