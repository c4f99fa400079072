#pragma once

#include "graphic/cross_hint_cube_model.h"

#include <QByteArray>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane {

// The four D-cross edges of a model: for target t (the edge of the D centre's colour with
// the F, R, B, L centre's colour, in that order) byte 2t is the edge position (0 UF, 1 UR,
// 2 UB, 3 UL, 4 FL, 5 FR, 6 BR, 7 BL, 8 DF, 9 DR, 10 DB, 11 DL) and byte 2t + 1 its flip
// (0 when the D colour is on the position's first sticker).
using CrossSignature = std::array<std::uint8_t, 8>;

inline constexpr CrossSignature SOLVED_CROSS_SIGNATURE = {8, 0, 9, 0, 10, 0, 11, 0};
inline constexpr int CROSS_STATE_COUNT = 12 * 11 * 10 * 9 * 16;  // 190,080
inline constexpr int CROSS_MOVE_COUNT = 18;
inline constexpr int CROSS_MAX_DISTANCE = 8;

// The face turns by number: the face of move m is m / 3 (U D L R F B).
inline constexpr std::array<std::string_view, CROSS_MOVE_COUNT> MOVES_STR = {
    "U", "U'", "U2", "D", "D'", "D2", "L", "L'", "L2", "R", "R'", "R2", "F", "F'", "F2", "B", "B'", "B2"};

// The sticker entries (first, second) of each edge position.
inline constexpr std::array<std::array<int, 2>, 12> CROSS_EDGE_POSITIONS = {{
    {7, 19}, {5, 28}, {1, 37}, {3, 10}, {21, 14}, {23, 30},
    {39, 32}, {41, 12}, {46, 25}, {50, 34}, {52, 43}, {48, 16}}};

// The cross signature of a model's current centres; nothing when one of the four edges
// cannot be found (stickers that no turn sequence can give).
std::optional<CrossSignature> cross_signature(const CrossHintCubeModel& model);

// Every cross state with its distance to the solved cross and its successor under each of
// the 18 face turns. Ids follow the breadth-first order from the solved cross (id 0), so
// distances never decrease with the id. The successors are not stored: a turn moves each of
// the four edges by a 24-entry table and the dense index gives the id of the result, so the
// table is 2.5 MB instead of 17 and costs little to build or read.
struct CrossTable {
    // An edge slot is position * 2 + flip; a state is the four targets' slots.
    using Slots = std::array<std::uint8_t, 4>;

    std::vector<std::uint8_t> dist;

    int size() const { return static_cast<int>(_slots.size()); }
    // The id of a signature, or -1.
    int find(const CrossSignature& signature) const;
    CrossSignature signature(int id) const;
    int successor(int id, int move_number) const {
        const Slots& s = _slots[static_cast<std::size_t>(id)];
        const auto& turn = _turn[static_cast<std::size_t>(move_number)];
        return _index[((static_cast<std::size_t>(turn[s[0]]) * 24 + turn[s[1]]) * 24 + turn[s[2]]) * 24 + turn[s[3]]];
    }

    std::vector<Slots> _slots;         // id -> the state's edge slots
    std::vector<std::int32_t> _index;  // dense over 24^4 slot combinations; -1 where unused
    std::array<std::array<std::uint8_t, 24>, CROSS_MOVE_COUNT> _turn{};  // move -> slot -> slot
};

// Called every 10,000 states taken from the queue with the number taken so far.
using CrossBuildProgress = std::function<void(int taken)>;

// Breadth-first search over the cross states from the solved cross. Nothing when `abort`
// was set at some take (checked at every one).
std::optional<CrossTable> build_cross_table(const std::atomic<bool>& abort, const CrossBuildProgress& progress = {});

// Our own cache form: "KVXTABLE", version, state count, then each state's four edge slots
// (position * 2 + flip of targets 0 to 3) in id order, which is the signature map, and the
// distances. The successors follow from the slots, so the file does not repeat them.
inline constexpr char CROSS_TABLE_MAGIC[8] = {'K', 'V', 'X', 'T', 'A', 'B', 'L', 'E'};
inline constexpr std::uint32_t CROSS_TABLE_FORMAT_VERSION = 2;

QByteArray serialize_cross_table(const CrossTable& table);
// Nothing unless the bytes are a complete, consistent table: right magic, version and
// count, every signature a valid cross state met once with the solved cross first,
// distances 0 only at the solved cross, never falling along the ids, and each state one
// turn further than its nearest successor.
std::optional<CrossTable> parse_cross_table(const QByteArray& bytes);

}  // namespace korvane
