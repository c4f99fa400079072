#pragma once

#include "protocol/online_payloads.h"

#include <QString>

#include <array>

namespace korvane {

// The texts of one row of the room table, columns 0 to 5 (name, comment, puzzle,
// players, spectators, state); column 6 holds the row's join button.
std::array<QString, 6> room_row_cells(const RoomListEntry& room);

// "SQ-1", "Skewb" and "Pyra" for -1, -2 and -3, else "{n}x{n}".
QString room_cube_size_text(int cube_size);
// The translated label of a room state, "?" for an unknown code.
QString room_state_text(int state);

}  // namespace korvane
