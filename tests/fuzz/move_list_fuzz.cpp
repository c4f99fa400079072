// A stored move list as read from a replay file: any bytes, through the gzip layer. The
// first byte chooses how the rest is taken: 0 as the stored form itself (a gzip stream),
// anything else as the records inside it, compressed here first so that the record reader
// is reached on every input. Checks that compression round-trips and that a decoded list
// encodes and decodes to itself (with move texts cut to the stored length).
#include "core/db_error.h"
#include "storage/gzip.h"
#include "storage/move_codec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void check_round_trip(const std::vector<korvane::ReplayMove>& moves) {
    QByteArray stored;
    try {
        stored = korvane::encode_moves(moves);
    } catch (const korvane::DbError&) {
        return;  // a time summed past 32 bits by the old layout: refused, as documented
    }
    std::vector<korvane::ReplayMove> expected = moves;
    for (auto& m : expected) m.move = korvane::truncate_utf8(m.move, korvane::MOVE_TEXT_MAX_BYTES);
    if (korvane::decode_moves(stored) != expected) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QByteArray stored;
    if (data[0] == 0) {
        stored = rest;
        if (const auto content = korvane::gzip_decompress(stored)) {
            const auto again = korvane::gzip_decompress(korvane::gzip_compress(*content, 1));
            if (!again || *again != *content) __builtin_trap();
        }
    } else {
        stored = korvane::gzip_compress(rest, 1);
        const auto back = korvane::gzip_decompress(stored);
        if (!back || *back != rest) __builtin_trap();
    }
    check_round_trip(korvane::decode_moves(stored));
    return 0;
}
