#include "storage/gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace korvane {

QByteArray gzip_compress(const QByteArray& data, int level) {
    z_stream zs{};
    // windowBits 15 + 16: gzip framing.
    if (deflateInit2(&zs, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    QByteArray out;
    out.resize(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(data.size()))));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const auto written = static_cast<qsizetype>(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    out.resize(written);
    return out;
}

std::optional<QByteArray> gzip_decompress(const QByteArray& stream, std::size_t max_size) {
    z_stream zs{};
    // windowBits 15 + 32: detect gzip or zlib framing.
    if (inflateInit2(&zs, 47) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    zs.avail_in = static_cast<uInt>(stream.size());
    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const std::size_t produced = sizeof chunk - zs.avail_out;
        if (static_cast<std::size_t>(out.size()) + produced > max_size) {
            rc = Z_DATA_ERROR;
            break;
        }
        out.append(chunk, static_cast<qsizetype>(produced));
        // No progress with all input consumed: the stream is truncated.
        if (rc == Z_OK && zs.avail_in == 0 && produced == 0) {
            rc = Z_BUF_ERROR;
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace korvane
