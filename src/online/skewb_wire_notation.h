#pragma once

#include "puzzle/skewb_notation.h"

#include <string_view>

namespace korvane {

// Skewb corner letters mean different corners in the two notations the program offers
// ("R" is up-right-back in Sarah's, down-right-back in WCA's), so a battle's moves travel
// in one notation, whatever each player types, and every receiver reads them in it.
// Sarah's names all eight corners; WCA's only four of them.
inline constexpr std::string_view SKEWB_WIRE_NOTATION = "sarah";

}  // namespace korvane
