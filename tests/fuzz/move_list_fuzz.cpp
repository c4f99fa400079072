// A stored move list as read from a replay file: any bytes. The first byte chooses how the
// rest is taken: 0 as the stored form itself (a gzip stream, read as the store reads it),
// anything else as the records inside the stream, so that the record reader is reached on
// every input without a compression per run. Checks that a stream that reads compresses
// and reads back to the same content, that the store's reader agrees with the two layers
// read one after the other, and that a decoded list encodes and decodes to itself (with
// move texts cut to the stored length).
#include "core/db_error.h"
#include "storage/gzip.h"
#include "storage/move_codec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

using korvane::ReplayMove;

void check_round_trip(const std::vector<ReplayMove>& moves) {
    QByteArray records;
    try {
        records = korvane::encode_move_records(moves);
    } catch (const korvane::DbError&) {
        return;  // a time summed past 32 bits by the old layout: refused, as documented
    }
    std::vector<ReplayMove> expected = moves;
    for (auto& m : expected) m.move = korvane::truncate_utf8(m.move, korvane::MOVE_TEXT_MAX_BYTES);
    if (korvane::decode_move_records(records) != expected) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] != 0) {
        check_round_trip(korvane::decode_move_records(rest));
        return 0;
    }
    const std::vector<ReplayMove> moves = korvane::decode_moves(rest);
    const auto content = korvane::gzip_decompress(rest);
    if (!content) {
        if (!moves.empty()) __builtin_trap();
        return 0;
    }
    if (moves != korvane::decode_move_records(*content)) __builtin_trap();
    const auto again = korvane::gzip_decompress(korvane::gzip_compress(*content, 1));
    if (!again || *again != *content) __builtin_trap();
    check_round_trip(moves);
    // The whole stored form, gzip layer included, as the store writes it.
    if (!moves.empty()) {
        try {
            const QByteArray stored = korvane::encode_moves(moves);
            if (korvane::decode_moves(stored) != korvane::decode_move_records(korvane::encode_move_records(moves)))
                __builtin_trap();
        } catch (const korvane::DbError&) {
        }
    }
    return 0;
}
