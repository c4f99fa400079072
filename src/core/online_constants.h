#pragma once

namespace korvane {

inline constexpr const char* ONLINE_DEFAULT_HOST = "localhost";
inline constexpr int ONLINE_DEFAULT_PORT = 19876;
inline constexpr int ONLINE_PROTOCOL_VERSION = 1;
inline constexpr int ONLINE_MAX_ROOM_PLAYERS = 4;
// What the battle server takes in a new room: names and comments counted in characters
// (code points), the password in UTF-8 bytes.
inline constexpr int ONLINE_MAX_ROOM_NAME_CHARS = 40;
inline constexpr int ONLINE_MAX_ROOM_COMMENT_CHARS = 100;
inline constexpr int ONLINE_MAX_ROOM_PASSWORD_BYTES = 256;
inline constexpr int ONLINE_COUNTDOWN_MS = 3000;
inline constexpr char ONLINE_PACKET_DELIMITER = '\n';

}  // namespace korvane
