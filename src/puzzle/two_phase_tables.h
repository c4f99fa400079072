#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

namespace korvane {

// The ten turns that keep a cube inside the subgroup of phase 2: U, D in any amount and half
// turns of R, F, L, B, as move numbers of cubie_cube.h.
inline constexpr int PHASE2_MOVE_COUNT = 10;
inline constexpr int PHASE2_MOVES[PHASE2_MOVE_COUNT] = {0, 1, 2, 4, 7, 9, 10, 11, 13, 16};

namespace mod3_detail {
// [parent * 4 + child's value]: the child's distance, without a division in the search.
struct StepTable {
    static constexpr int MAX_DISTANCE = 31;
    std::uint8_t step[(MAX_DISTANCE + 1) * 4] = {};
    constexpr StepTable() {
        for (int p = 0; p <= MAX_DISTANCE; ++p)
            for (int v = 0; v < 3; ++v) step[p * 4 + v] = static_cast<std::uint8_t>(p + (v - p % 3 + 4) % 3 - 1);
    }
};
inline constexpr StepTable STEP{};
}  // namespace mod3_detail

// Distances kept modulo 3, four to a byte. One turn changes a distance by at most one, so a
// search that knows a node's exact distance reads each child's exactly from its two bits; a
// quarter of the bytes keeps the tables in the core's own cache.
class Mod3Distances {
public:
    Mod3Distances() = default;
    explicit Mod3Distances(const std::vector<std::uint8_t>& exact);

    // Breadth-first distances from entry 0 over a graph whose moves come in inverse pairs, found
    // in the packed form itself: a byte per entry would touch five times the pages (the bytes
    // and then the packed copy), and a first touch of a page costs tens of microseconds on
    // these machines. The entries are split over `threads` threads.
    template <class Next>
    static Mod3Distances breadth_first(std::size_t size, int move_count, int threads, Next next);

    int mod3(std::size_t i) const { return _bits[i >> 2] >> ((i & 3) << 1) & 3; }
    std::size_t size() const { return _size; }
    // The packed bytes, four entries to a byte, and a table made of them.
    const std::vector<std::uint8_t>& packed() const { return _bits; }
    static Mod3Distances from_packed(std::size_t size, std::vector<std::uint8_t> bits);

    // A child's exact distance from its parent's exact distance and the child's stored value.
    static int next(int parent, int child_mod3);

private:
    std::vector<std::uint8_t> _bits;
    std::size_t _size = 0;
};

inline int Mod3Distances::next(int parent, int child_mod3) { return mod3_detail::STEP.step[parent * 4 + child_mod3]; }

// Value 3 marks an entry not reached yet. A level's entries are those showing its distance
// modulo 3; that also picks entries three levels back, whose neighbours are all known, so going
// forwards from them again sets nothing, and an unknown entry has no neighbour that far back.
template <class Next>
Mod3Distances Mod3Distances::breadth_first(std::size_t size, int move_count, int threads, Next next) {
    using Byte = std::atomic_ref<std::uint8_t>;
    Mod3Distances d;
    d._size = size;
    d._bits.assign((size + 3) / 4, 0xFF);
    if (size == 0) return d;
    d._bits[0] = 0xFC;
    std::uint8_t* bits = d._bits.data();
    auto get = [bits](std::size_t i) {
        return Byte(bits[i >> 2]).load(std::memory_order_relaxed) >> ((i & 3) << 1) & 3;
    };
    // From unknown to `value`; true when this call made the change.
    auto set = [bits](std::size_t i, int value) {
        const int shift = static_cast<int>((i & 3) << 1);
        const auto clear = static_cast<std::uint8_t>(~((3 ^ value) << shift));
        const std::uint8_t before = Byte(bits[i >> 2]).fetch_and(clear, std::memory_order_relaxed);
        return (before >> shift & 3) == 3;
    };
    threads = std::max(1, threads);
    // Chunks of whole bytes, so that only the atomic operations share a byte between threads.
    const std::size_t chunk = ((size + threads - 1) / threads + 3) & ~std::size_t{3};
    std::size_t known = 1;
    for (int depth = 0; known < size; ++depth) {
        const int here = depth % 3, after = (depth + 1) % 3;
        const bool backwards = known > size / 2;
        auto level = [&](std::size_t begin, std::size_t end) {
            std::size_t found = 0;
            // The bits set in each pair of a byte whose entries all show `here`: a byte with
            // no entry that the pass looks at is passed over whole.
            const std::uint8_t look = backwards ? 0xFF : static_cast<std::uint8_t>(here * 0x55);
            for (std::size_t i = begin; i < end; ++i) {
                if ((i & 3) == 0) {
                    const std::uint8_t b = static_cast<std::uint8_t>(~(Byte(bits[i >> 2]).load(std::memory_order_relaxed) ^ look));
                    if ((b & b >> 1 & 0x55) == 0) {
                        i += 3;
                        continue;
                    }
                }
                if (backwards) {
                    if (get(i) != 3) continue;
                    for (int m = 0; m < move_count; ++m)
                        if (get(next(i, m)) == here) {
                            found += set(i, after);
                            break;
                        }
                } else if (get(i) == here) {
                    for (int m = 0; m < move_count; ++m) {
                        const std::size_t j = next(i, m);
                        if (get(j) == 3) found += set(j, after);
                    }
                }
            }
            return found;
        };
        std::size_t found = 0;
        if (threads == 1) {
            found = level(0, size);
        } else {
            std::vector<std::future<std::size_t>> parts;
            for (int k = 1; k < threads; ++k) {
                const std::size_t begin = std::min(size, k * chunk), end = std::min(size, (k + 1) * chunk);
                parts.push_back(std::async(std::launch::async, level, begin, end));
            }
            found = level(0, std::min(size, chunk));
            for (auto& part : parts) found += part.get();
        }
        if (found == 0) break;  // the rest is unreachable
        known += found;
    }
    return d;
}

struct TwoPhaseTables;

// The exact number of moves to the phase-1 subgroup for every corner twist, edge flip and
// middle-layer positions, modulo 3. The flip and middle-layer positions together are reduced
// by the 16 symmetries of the U/D axis to their classes, each with the twists seen through the
// symmetry that leads to its representative: 140,908,410 entries, about 35 MB. Too large for
// the program to carry in its own bytes, so the build writes it to a file that the program maps
// read-only: only the pages the searches touch take memory. Without the file the search falls
// back to the pair tables below.
class Phase1Distances {
public:
    static constexpr int CLASSES = 64430;
    static constexpr std::size_t FLIP_SLICE = 2048 * 495;  // flip * 495 + middle-layer positions
    static constexpr std::size_t ENTRIES = std::size_t{CLASSES} * 2187;

    Phase1Distances(const Phase1Distances&) = delete;
    Phase1Distances& operator=(const Phase1Distances&) = delete;
    ~Phase1Distances();

    // [flip * 495 + slice]: class << 4 | the symmetry that turns it into its representative.
    std::uint32_t class_of(std::size_t flip_slice) const { return _class_of[flip_slice]; }
    // [twist * 16 + symmetry]: the twist seen through the symmetry.
    int twist_seen(int twist, int symmetry) const { return _twist_conj[twist * 16 + symmetry]; }
    int mod3(int twist, int flip, int slice) const {
        const std::uint32_t c = _class_of[std::size_t(flip) * 495 + slice];
        return entry_mod3(std::size_t(c >> 4) * 2187 + _twist_conj[twist * 16 + (c & 15)]);
    }
    // By entry: class * 2187 + the twist seen through the class's symmetry.
    int entry_mod3(std::size_t i) const { return _bits[i >> 2] >> ((i & 3) << 1) & 3; }
    // The exact value, found by walking down to the subgroup; for the start of a search.
    int distance(const TwoPhaseTables& t, int twist, int flip, int slice) const;

    // Built from the move tables of `t` on `threads` threads: several CPU-seconds.
    static std::unique_ptr<const Phase1Distances> build(const TwoPhaseTables& t, int threads);
    // The file form: a tag naming the layout, then the three tables. write_file writes beside
    // the target and renames, so a failed write leaves no half file; false on failure.
    bool write_file(const char* path) const;
    // Nothing when the file is missing or is not of this layout.
    static std::unique_ptr<const Phase1Distances> map_file(const char* path);
    // Gives the mapped pages back to the system; the next reads bring them in again from the
    // page cache. Safe while searches read the table. Nothing for a table built in memory.
    void release_pages() const;

private:
    Phase1Distances() = default;

    const std::uint32_t* _class_of = nullptr;
    const std::uint16_t* _twist_conj = nullptr;
    const std::uint8_t* _bits = nullptr;
    std::vector<std::uint8_t> _owned;  // the file's bytes when built here
    void* _mapped = nullptr;
    std::size_t _mapped_size = 0;
};

// Move and distance tables of the two-phase search. Built once and never changed afterwards,
// so any number of searches may read them at once.
//
// Phase 1 (reach the subgroup): corner twist x edge flip x middle-layer positions, bounded by
// three distance tables over pairs of them, kept modulo 3, or by the exact distances of
// Phase1Distances when its file is there. Phase 2 (solve inside it): corner
// permutation x U/D edge permutation x middle-layer order, bounded by four distance tables: each
// permutation with the middle-layer order, and each with where the other kind's U-layer pieces
// are; the permutations enter them through their symmetry classes.
struct TwoPhaseTables {
    // [coordinate * 18 + move]
    std::vector<std::uint16_t> twist_move;
    std::vector<std::uint16_t> flip_move;
    std::vector<std::uint16_t> slice_sorted_move;
    std::vector<std::uint16_t> slice_move;  // the middle-layer positions alone: what phase 1 needs
    // [coordinate * 10 + phase-2 move index]
    std::vector<std::uint16_t> corner_perm_move;
    std::vector<std::uint16_t> edge8_perm_move;
    std::vector<std::uint8_t> corner_comb_move;
    std::vector<std::uint8_t> edge4_comb_move;

    // Fewest moves to the subgroup for each pair, modulo 3.
    Mod3Distances twist_slice_dist;  // [twist * 495 + slice]
    Mod3Distances flip_slice_dist;   // [flip * 495 + slice]
    Mod3Distances twist_flip_dist;   // [twist * 2048 + flip]
    // Their exact values, found by walking down to the goal; for the start of a search.
    int twist_slice(int twist, int slice) const;
    int flip_slice(int flip, int slice) const;
    int twist_flip(int twist, int flip) const;
    // Corner and U/D-edge permutations up to the 16 symmetries of the U/D axis. Each one is the
    // conjugate of its class's representative by its symmetry, and the phase-2 bounds are kept
    // for the representatives only: a fifteenth of the bytes, which stay in the core's cache.
    static constexpr int PERM_CLASSES = 2768;
    std::vector<std::uint16_t> corner_rep;         // [class]
    std::vector<std::uint16_t> corner_class;       // [corner perm]
    std::vector<std::uint8_t> corner_sym;          // [corner perm]
    std::vector<std::uint16_t> corner_class_move;  // [class * 10 + k]: class << 4 | symmetry
    std::vector<std::uint16_t> edge_rep;
    std::vector<std::uint16_t> edge_class;         // [edge8 perm]
    std::vector<std::uint8_t> edge_sym;
    std::vector<std::uint16_t> edge_class_move;
    std::uint8_t move_conj[16][PHASE2_MOVE_COUNT] = {};  // the phase-2 move that is k seen through s
    std::uint8_t slice_conj[24 * 16] = {};              // [slice perm * 16 + s]
    std::uint8_t edge4_conj[70 * 16] = {};              // [edge4 comb * 16 + s]
    std::uint8_t corner4_conj[70 * 16] = {};            // [corner comb * 16 + s]
    std::uint8_t sym_product[16 * 16] = {};
    std::uint8_t sym_inverse[16] = {};

    // Fewest phase-2 moves to solved for each pair. Both bounds of one permutation share a row,
    // so a search node reads one or two cache lines of each table, not four scattered ones:
    // [perm * PHASE2_ROW + slice perm] and [perm * PHASE2_ROW + 24 + the other kind's comb].
    static constexpr int PHASE2_ROW = 96;
    std::vector<std::uint8_t> corner_dist;  // corner class with slice perm, and with edge4 comb
    std::vector<std::uint8_t> edge_dist;    // edge8 class with slice perm, and with corner comb
    // [slice perm * 10 + phase-2 move index]
    std::vector<std::uint8_t> slice_perm_move;

    // By plain corner permutation: the same state seen through the inverse of its symmetry.
    int corner_slice(int corners, int slice_perm) const {
        const int back = sym_inverse[corner_sym[corners]];
        return corner_dist[corner_class[corners] * PHASE2_ROW + slice_conj[slice_perm * 16 + back]];
    }
    int corner_edge4(int corners, int edge4) const {
        const int back = sym_inverse[corner_sym[corners]];
        return corner_dist[corner_class[corners] * PHASE2_ROW + 24 + edge4_conj[edge4 * 16 + back]];
    }
    int edge_slice(int edges, int slice_perm) const {
        const int back = sym_inverse[edge_sym[edges]];
        return edge_dist[edge_class[edges] * PHASE2_ROW + slice_conj[slice_perm * 16 + back]];
    }
    int edge_corner4(int edges, int corner4) const {
        const int back = sym_inverse[edge_sym[edges]];
        return edge_dist[edge_class[edges] * PHASE2_ROW + 24 + corner4_conj[corner4 * 16 + back]];
    }

    // The exact phase-1 distances when their file was found; the search then reads them in
    // place of the three pair tables. Not part of the bytes below.
    std::shared_ptr<const Phase1Distances> phase1_exact;

    // Builds every table, spreading the independent ones over threads.
    static std::unique_ptr<TwoPhaseTables> build();

    // All tables as bytes, and back. The build takes the best part of a second, so the program
    // carries the bytes of one made when it was compiled (two_phase_table_writer.cpp) and
    // only copies them at start. from_bytes gives nothing for bytes of any other layout.
    std::vector<std::uint8_t> to_bytes() const;
    static std::unique_ptr<TwoPhaseTables> from_bytes(const std::uint8_t* bytes, std::size_t size);
};

}  // namespace korvane
