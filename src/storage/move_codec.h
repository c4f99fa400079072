#pragma once

#include <QByteArray>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One recorded move: the move text and its milliseconds from the timer start
// (negative during inspection).
struct ReplayMove {
    std::string move;
    std::int64_t time = 0;
    friend bool operator==(const ReplayMove&, const ReplayMove&) = default;
};

// Longest move text kept in a text record, in UTF-8 bytes.
inline constexpr std::size_t MOVE_TEXT_MAX_BYTES = 31;
// The record marker of a move stored as text.
inline constexpr std::uint8_t MOVE_TEXT_MARKER = 255;

// Move text -> one-byte id. Thirty bases, three ids each: plain, "'", "2".
const std::map<std::string, int, std::less<>>& move_id_map();
// Id -> move text; empty for ids without a move.
const std::array<std::string, 256>& move_id_reverse();

// The stored form of a move list: gzip (level 9) of the records, or zero bytes
// for an empty list. Throws DbError when a time does not fit in 32 bits.
QByteArray encode_moves(const std::vector<ReplayMove>& moves);
// The same from a JSON list whose entries are {"move", "time"} maps or
// [move, time] pairs; other entries are left out, times are cut to integers.
QByteArray encode_moves(const nlohmann::json& moves);
// The records alone, before compression.
QByteArray encode_move_records(const std::vector<ReplayMove>& moves);
// The move list of a JSON value as encode_moves(json) reads it.
std::vector<ReplayMove> moves_from_json(const nlohmann::json& moves);
nlohmann::json moves_to_json(const std::vector<ReplayMove>& moves);

// Reads a stored move list in the current layout, or else the old layout
// (16-bit time differences). Never throws: a bad value gives an empty or
// shortened list.
std::vector<ReplayMove> decode_moves(const QByteArray& stored);
// Decoding of the uncompressed records alone.
std::vector<ReplayMove> decode_move_records(const QByteArray& records);

// The text cut to the longest run of whole UTF-8 characters within max_bytes.
std::string truncate_utf8(std::string_view text, std::size_t max_bytes);

}  // namespace korvane
