#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The move that undoes a recorded move, as stepping back animates it. An empty
// move stays empty and blanks around the move are dropped; "/" and "/'" give "/";
// a Square-1 turn "(t,b)" gives "(-t,-b)"; a move ending in "'" loses it and any
// other move gets one ("R2" gives "R2'", "[u]" gives "[u]'").
std::string invert_replay_move(std::string_view move);

// The Square-1 moves of a scramble text as the replay applies them: "/" and
// "(t,b)" tokens without blanks. Both "(1,0)/(-3,2)/" and "1,0/-3,2" are read;
// a pair whose amounts are not whole numbers gives nothing and anything else
// that is no move is skipped. A turn of both layers stays one token.
std::vector<std::string> tokenize_square1_scramble(std::string_view text);

// The replay clock as shown: seconds with two decimals, truncated to hundredths
// like every single time (2263 gives "2.26", 1129 gives "1.12"), "-" in front for a
// negative time (-1500 gives "-1.50").
std::string replay_clock_text(std::int64_t ms);

}  // namespace korvane
