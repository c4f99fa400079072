#pragma once

#include <QString>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace korvane {

inline constexpr const char* APP_NAME = "Korvane";
inline constexpr const char* VERSION = "6.1.1";

inline const std::vector<int> SUPPORTED_CUBE_SIZES = {2, 3, 4, 5, 6, 7};
inline constexpr int DEFAULT_CUBE_SIZE = 3;

inline const std::vector<std::string> SPECIAL_PUZZLES = {"square1", "skewb", "pyraminx"};
inline const std::map<std::string, int> SPECIAL_PUZZLE_SIZES = {
    {"square1", -1}, {"skewb", -2}, {"pyraminx", -3}};
inline const std::map<int, std::string> CUBE_SIZE_TO_PUZZLE = {
    {-1, "square1"}, {-2, "skewb"}, {-3, "pyraminx"}};

inline const std::map<int, int> WCA_SCRAMBLE_LENGTHS = {
    {2, 9}, {3, 21}, {4, 40}, {5, 60}, {6, 80}, {7, 100}};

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

inline constexpr const char* ONLINE_DEFAULT_HOST = "localhost";
inline constexpr int ONLINE_DEFAULT_PORT = 19876;
inline constexpr int ONLINE_PROTOCOL_VERSION = 1;
inline constexpr int ONLINE_MAX_ROOM_PLAYERS = 4;
inline constexpr int ONLINE_COUNTDOWN_MS = 3000;
inline constexpr char ONLINE_PACKET_DELIMITER = '\n';

inline constexpr const char* TERMS_VERSION = "1.0";
extern const char* const TERMS_TEXT_EN;
extern const char* const TERMS_TEXT_JA;

// Set once by the start-up probe, read afterwards.
extern bool random_state_available;
extern bool two_phase_available;

// Data paths, fixed once by start-up (set_base_dir) before any store opens a file.
void set_base_dir(const QString& base_dir);
const QString& BASE_DIR();
const QString& DATA_DIR();
const QString& DB_FILENAME_TIMER();
const QString& DB_FILENAME_REPLAY();
const QString& DB_FILENAME_ALGDB();

// True for the cube-size codes the program knows: 2..7, -1, -2, -3.
constexpr bool is_valid_cube_size_code(long long code) {
    return (code >= 2 && code <= 7) || code == -1 || code == -2 || code == -3;
}

// Shared geometry of the 3D views.
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};
using Mat3 = std::array<std::array<double, 3>, 3>;

Vec3 mat_mul_vec(const Mat3& matrix, const Vec3& vector);

}  // namespace korvane
