#include "storage/move_codec.h"

#include "core/db_error.h"
#include "storage/database_manager.h"
#include "storage/gzip.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

namespace korvane {
namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

struct RecordCase {
    const char* name;
    std::vector<ReplayMove> moves;
    const char* records_hex;
};

class MoveRecordsTest : public testing::TestWithParam<RecordCase> {};

TEST_P(MoveRecordsTest, encodes_exact_records_and_decodes_back) {
    const RecordCase& c = GetParam();
    const QByteArray records = encode_move_records(c.moves);
    EXPECT_EQ(records.toHex(), hex(c.records_hex).toHex());
    // Cut texts read back as stored, so compare with the records' own decoding.
    const auto decoded = decode_moves(encode_moves(c.moves));
    EXPECT_EQ(decoded, decode_move_records(records));
}

INSTANTIATE_TEST_SUITE_P(
    Codec, MoveRecordsTest,
    testing::ValuesIn(std::vector<RecordCase>{
        {"id_and_text", {{"R", -500}, {"(1,0)", 1200}}, "010cfeffff" "ff0528312c3029b0040000"},
        {"prime_and_double_ids", {{"R'", 0}, {"3Bw2", 1}, {"z'", -1}}, "0200000000" "5a01000000" "35ffffffff"},
        {"unlisted_variants_as_text", {{"R2'", 7}}, "ff03523227" "07000000"},
        {"int32_limits", {{"U", 2147483647}, {"U", -2147483648LL}}, "07ffffff7f" "0700000080"},
        {"empty_text", {{"", 5}}, "ff00" "05000000"},
        {"forty_ascii_chars_keep_31",
         {{std::string(40, 'a'), 3}},
         "ff1f"
         "61616161616161616161616161616161616161616161616161616161616161"
         "03000000"},
        // 16 two-byte characters: 32 bytes, cut to 15 whole characters (30 bytes).
        {"utf8_cut_on_boundary",
         {{[] {
               std::string s;
               for (int i = 0; i < 16; ++i) s += "\xc3\xa9";
               return s;
           }(),
           9}},
         "ff1e"
         "c3a9c3a9c3a9c3a9c3a9c3a9c3a9c3a9c3a9c3a9c3a9c3a9c3a9c3a9c3a9"
         "09000000"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MoveCodec, gzip_framing_matches_zlib_level_9) {
    // Reference bytes: Python zlib.compressobj(9, DEFLATED, 31) over the records
    // 01 0C FE FF FF FF 05 28 31 2C 30 29 B0 04 00 00 (zlib 1.2.13).
    const QByteArray stored = encode_moves(std::vector<ReplayMove>{{"R", -500}, {"(1,0)", 1200}});
    EXPECT_EQ(stored.toHex(), QByteArray("1f8b080000000000020363e4f9f7ffff7f560d431d03cd0d2c0c0c000453c7f810000000"));
    EXPECT_EQ(decode_moves(stored), (std::vector<ReplayMove>{{"R", -500}, {"(1,0)", 1200}}));
}

TEST(MoveCodec, empty_list_is_zero_bytes) {
    EXPECT_TRUE(encode_moves(std::vector<ReplayMove>{}).isEmpty());
    EXPECT_TRUE(encode_moves(nlohmann::json::array()).isEmpty());
    EXPECT_TRUE(decode_moves(QByteArray()).empty());
}

TEST(MoveCodec, json_entries_maps_pairs_and_others) {
    const auto moves = nlohmann::json::parse(R"([
        {"move": "U", "time": 12.9},
        {"time": -3.7},
        {"move": "F"},
        {"move": "D", "time": null},
        ["L", 40],
        ["B"],
        [],
        "R",
        42,
        null
    ])");
    EXPECT_EQ(moves_from_json(moves), (std::vector<ReplayMove>{
                                          {"U", 12}, {"", -3}, {"F", 0}, {"D", 0}, {"L", 40}, {"B", 0}, {"", 0}}));
    EXPECT_EQ(DatabaseManager::_decode_moves(DatabaseManager::_encode_moves(moves)), moves_from_json(moves));
}

TEST(MoveCodec, time_outside_32_bits_fails) {
    EXPECT_THROW(encode_moves(std::vector<ReplayMove>{{"R", 2147483648LL}}), DbError);
    EXPECT_THROW(encode_moves(std::vector<ReplayMove>{{"R", -2147483649LL}}), DbError);
    EXPECT_THROW(encode_moves(nlohmann::json::parse(R"([{"move": "R", "time": 1e12}])")), DbError);
}

TEST(MoveCodec, id_table) {
    const auto& ids = DatabaseManager::_MOVE_ID_MAP();
    EXPECT_EQ(ids.size(), 90u);
    EXPECT_EQ(ids.at("R"), 1);
    EXPECT_EQ(ids.at("L'"), 5);
    EXPECT_EQ(ids.at("M2"), 39);
    EXPECT_EQ(ids.at("Rw"), 55);
    EXPECT_EQ(ids.at("3Bw2"), 90);
    EXPECT_EQ(ids.count("4Rw"), 0u);
    EXPECT_EQ(ids.count("[u]"), 0u);
    for (const auto& [text, id] : ids) EXPECT_EQ(DatabaseManager::_MOVE_ID_REVERSE()[id], text);
}

struct DecodeCase {
    const char* name;
    const char* records_hex;
    std::vector<ReplayMove> expected;
};

class DecodeRecordsTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeRecordsTest, reads_layout) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(decode_moves(gzip_compress(hex(c.records_hex))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codec, DecodeRecordsTest,
    testing::ValuesIn(std::vector<DecodeCase>{
        {"unassigned_ids_read_as_R", "0001000000" "c802000000", {{"R", 1}, {"R", 2}}},
        // Six bytes fail the current layout (id 200 lacks its time).
        {"old_layout_differences", "070064" "0800c8", {{"U", 100}, {"U'", 300}}},
        // The text record reads as current, the trailing U record then breaks it.
        {"old_layout_text_and_ids", "ff022831000a" "0100ff" "070001", {{"(1", 10}, {"R", 265}, {"U", 266}}},
        // Ten old-layout bytes that also form two current records.
        {"old_bytes_valid_as_current", "0100010700" "0800020900", {{"R", 0x00070100}, {"U'", 0x00090200}}},
        {"lone_marker_ends_current_list", "0764000000" "ff", {{"U", 100}}},
        {"invalid_utf8_text_falls_back_to_old_layout", "ff01ff0000" "00", {{"\xef\xbf\xbd", 0}}},
        {"old_layout_stops_at_short_record", "070064" "08", {{"U", 100}}},
        {"nothing_readable", "", {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MoveCodec, bad_streams_give_empty_list) {
    const QByteArray good = encode_moves(std::vector<ReplayMove>{{"R", 1}, {"U", 2}});
    EXPECT_TRUE(decode_moves(QByteArray("not gzip at all")).empty());
    EXPECT_TRUE(decode_moves(good.left(good.size() - 6)).empty());
    EXPECT_TRUE(decode_moves(hex("1f8b08")).empty());
}

TEST(MoveCodec, decompression_is_capped) {
    const QByteArray big = gzip_compress(QByteArray(1 << 20, '\x01'));
    EXPECT_TRUE(gzip_decompress(big, 1 << 20).has_value());
    EXPECT_FALSE(gzip_decompress(big, (1 << 20) - 1).has_value());
}

TEST(MoveCodec, random_lists_round_trip) {
    std::mt19937 rng(20240501);
    std::vector<std::string> pool;
    for (const auto& [text, id] : move_id_map()) pool.push_back(text);
    for (const char* t : {"(1,0)", "(-3,2)", "/", "[u]", "4Rw'", "R2'", "\xe3\x83\xaa", "", "x2'"}) pool.push_back(t);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<std::int64_t> time(-2147483648LL, 2147483647LL);
    for (int round = 0; round < 200; ++round) {
        std::vector<ReplayMove> moves(static_cast<std::size_t>(round % 50 + 1));
        for (auto& m : moves) m = {pool[pick(rng)], time(rng)};
        SCOPED_TRACE(round);
        ASSERT_EQ(decode_moves(encode_moves(moves)), moves);
    }
}

}  // namespace
}  // namespace korvane
