// A set of solve ids as one bit per id between the smallest and the largest
// id of the file: a million ids take 125 KiB, a test for one is a shift, and a
// walk over the bits in either direction gives each id's position in id order
// without reading a row. The ids come from whichever index SQLite finds
// smallest, which a read of every id in id order (the table itself) is not.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

class IdBitmap {
public:
    // Files whose ids spread wider than this are read the usual way (16 MiB of bits).
    static constexpr std::int64_t MAX_SPAN = std::int64_t{1} << 27;

    // Room for the ids low .. low + span - 1; span is at most MAX_SPAN.
    IdBitmap(std::int64_t low, std::int64_t span)
        : _low(low), _span(span), _words(static_cast<std::size_t>((span + 63) / 64)) {}

    // An id outside the room is left out.
    void insert(std::int64_t id) {
        const std::int64_t bit = id - _low;
        if (bit < 0 || bit >= _span) return;
        std::uint64_t& word = _words[static_cast<std::size_t>(bit / 64)];
        const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
        _count += (word & mask) == 0;
        word |= mask;
    }
    bool contains(std::int64_t id) const {
        const std::int64_t bit = id - _low;
        return bit >= 0 && bit < _span && (_words[static_cast<std::size_t>(bit / 64)] >> (bit % 64) & 1) != 0;
    }
    std::int64_t count() const { return _count; }

    // Calls visit(id) for every id held, ascending or descending.
    template <typename Visit>
    void for_each(bool descending, Visit&& visit) const {
        const std::size_t n = _words.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t w = descending ? n - 1 - k : k;
            std::uint64_t bits = _words[w];
            const std::int64_t base = _low + static_cast<std::int64_t>(w) * 64;
            while (bits != 0) {
                int b = 0;
                if (descending) {
                    b = 63 - std::countl_zero(bits);
                    bits &= ~(std::uint64_t{1} << b);
                } else {
                    b = std::countr_zero(bits);
                    bits &= bits - 1;
                }
                visit(base + b);
            }
        }
    }

private:
    std::int64_t _low;
    std::int64_t _span;
    std::int64_t _count = 0;
    std::vector<std::uint64_t> _words;
};

}  // namespace korvane
