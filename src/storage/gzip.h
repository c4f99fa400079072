#pragma once

#include <QByteArray>

#include <cstddef>
#include <optional>

namespace korvane {

// Decompressed size above which a stored stream is treated as corrupt.
inline constexpr std::size_t GZIP_MAX_DECOMPRESSED = 64u * 1024u * 1024u;

// A whole gzip stream (zlib header mtime 0) of data at the given level.
QByteArray gzip_compress(const QByteArray& data, int level = 9);

// The content of a gzip (or zlib) stream; nothing when the stream is invalid,
// truncated or would decompress to more than max_size bytes.
std::optional<QByteArray> gzip_decompress(const QByteArray& stream,
                                          std::size_t max_size = GZIP_MAX_DECOMPRESSED);

}  // namespace korvane
