#include "storage/database_header_repair.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

constexpr char MAGIC[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
constexpr std::int64_t HEADER_SIZE = 100;

std::uint32_t get16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t get32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Whether the page at `page` (page_size bytes, its b-tree header at `offset`, which is 100
// on the first page) carries a b-tree page header that fits the page: a known kind, a cell
// pointer array that ends before the cell content, and every cell inside the page.
bool looks_like_btree_page(const unsigned char* page, std::uint32_t page_size, std::uint32_t offset,
                           std::uint64_t page_count) {
    const unsigned char* h = page + offset;
    const unsigned char kind = h[0];
    const bool interior = kind == 2 || kind == 5;
    if (!interior && kind != 10 && kind != 13) return false;
    const std::uint32_t header_len = interior ? 12 : 8;
    const std::uint32_t first_free = get16(h + 1);
    const std::uint32_t cells = get16(h + 3);
    std::uint32_t content = get16(h + 5);
    if (content == 0) content = 65536;
    const std::uint32_t array_end = offset + header_len + 2 * cells;
    if (array_end > content || content > page_size || h[7] > 60) return false;
    if (first_free != 0 && (first_free < content || first_free + 4 > page_size)) return false;
    if (interior) {
        const std::uint32_t right = get32(h + 8);
        if (right == 0 || right > page_count) return false;
    }
    for (std::uint32_t i = 0; i < cells; ++i) {
        const std::uint32_t cell = get16(h + header_len + 2 * i);
        if (cell < content || cell >= page_size) return false;
    }
    return true;
}

bool valid_page_size(std::uint32_t size) {
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

}  // namespace

std::uint32_t guess_page_size(const unsigned char* bytes, std::int64_t size, std::int64_t max_bytes) {
    const std::int64_t looked_at = std::min(size, max_bytes);
    std::uint32_t best = 0;
    double best_score = 0.0;
    for (std::uint32_t page_size = 512; page_size <= 65536; page_size *= 2) {
        const std::int64_t pages = looked_at / page_size;
        if (pages == 0) break;
        const auto page_count = static_cast<std::uint64_t>(size / page_size);
        std::int64_t good = 0;
        for (std::int64_t k = 0; k < pages; ++k) {
            if (looks_like_btree_page(bytes + k * page_size, page_size, k == 0 ? HEADER_SIZE : 0, page_count)) ++good;
        }
        // Good pages alone favour smaller sizes (every true page start is also a start at
        // half the size), their share alone favours larger ones (every other true start);
        // the product peaks at the true size.
        const double score = static_cast<double>(good) * static_cast<double>(good) / static_cast<double>(pages);
        if (score > best_score) {
            best_score = score;
            best = page_size;
        }
    }
    return best;
}

HeaderRepair repair_database_header(const QString& path, bool with_wal) {
    HeaderRepair out;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        out.error = "the working copy cannot be opened: " + file.errorString().toStdString();
        return out;
    }
    const std::int64_t size = file.size();
    if (size < 512) {
        out.error = "the file is too short to hold a page";
        return out;
    }
    unsigned char* bytes = file.map(0, size);
    if (!bytes) {
        out.error = "the working copy cannot be read: " + file.errorString().toStdString();
        return out;
    }
    unsigned char* h = bytes;
    std::uint32_t stored = get16(h + 16);
    if (stored == 1) stored = 65536;
    const bool magic_ok = std::memcmp(h, MAGIC, sizeof MAGIC) == 0;
    const bool fixed_ok = h[21] == 64 && h[22] == 32 && h[23] == 32;
    const bool versions_ok = h[18] >= 1 && h[18] <= 2 && h[19] >= 1 && h[19] <= 2;
    const bool format_ok = get32(h + 44) >= 1 && get32(h + 44) <= 4;
    const bool encoding_ok = get32(h + 56) >= 1 && get32(h + 56) <= 3;

    const std::uint32_t page_size = guess_page_size(bytes, size);
    if (page_size == 0) {
        out.error = "no page of the file looks like a table page";
        file.unmap(bytes);
        return out;
    }
    const bool size_ok = valid_page_size(stored) && stored == page_size && stored - h[20] >= 480;
    if (magic_ok && fixed_ok && versions_ok && format_ok && encoding_ok && size_ok) {
        out.error = "the header reads right; the damage lies elsewhere";
        file.unmap(bytes);
        return out;
    }

    std::memcpy(h, MAGIC, sizeof MAGIC);
    put16(h + 16, page_size == 65536 ? 1 : page_size);
    const unsigned char version = with_wal ? 2 : 1;
    h[18] = version;
    h[19] = version;
    // A header that has lost its magic has lost any reserved-space value with it; this
    // program never reserves page space.
    if (!magic_ok || !fixed_ok || page_size - h[20] < 480) h[20] = 0;
    h[21] = 64;
    h[22] = 32;
    h[23] = 32;
    // The page count, marked valid by the change counter; the free list is dropped, a
    // read-only copy never takes pages from it.
    put32(h + 28, static_cast<std::uint32_t>(size / page_size));
    std::memcpy(h + 92, h + 24, 4);
    if (get32(h + 32) > size / page_size) {
        put32(h + 32, 0);
        put32(h + 36, 0);
    }
    if (!format_ok) put32(h + 44, 4);
    if (!encoding_ok) put32(h + 56, 1);
    file.unmap(bytes);
    file.close();
    out.repaired = true;
    out.page_size = page_size;
    return out;
}

}  // namespace korvane
