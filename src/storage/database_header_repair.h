#pragma once

// The first page of an SQLite file starts with a 100-byte header: a 16-byte magic text,
// the page size and a few fields that must hold fixed values. When only that header is
// garbled, every other page can still be read once the header is written back. The page
// size is found from the pages themselves: at the right size every page start that holds
// a b-tree page carries a well-formed b-tree page header.

#include <QString>

#include <cstdint>
#include <string>

namespace korvane {

// The page size (512 ... 65536) at which the file's bytes look most like b-tree pages,
// or 0 when no size shows any. Only the first `max_bytes` of the file are looked at.
std::uint32_t guess_page_size(const unsigned char* bytes, std::int64_t size,
                              std::int64_t max_bytes = std::int64_t{64} << 20);

struct HeaderRepair {
    bool repaired = false;      // the header was rewritten
    std::uint32_t page_size = 0;  // the size written, when repaired
    std::string error;           // why nothing was written, when not repaired
};

// Rewrites the header of the file at path (a working copy: it is changed in place) when
// its magic text, page size or fixed fields are wrong, with the page size found from the
// pages. with_wal keeps the file in write-ahead-log mode, so that a log copied beside it
// is read. Nothing is written when the header already reads right.
HeaderRepair repair_database_header(const QString& path, bool with_wal);

}  // namespace korvane
