/*
 * Computes, saves and reloads the lookup tables for a two-phase search over cube states.
 * Coordinates are turned into cubes, each cube is moved or seen through a symmetry, and the result
 * is read back as a coordinate; the distance tables are then filled breadth first by following
 * those move tables, without touching cubes again. TwoPhaseTables::build therefore has a fixed
 * order: orientation moves before the phase-1 distances, permutation moves before the symmetry
 * classes, classes before the phase-2 distances. Phase1Distances::build takes finished
 * TwoPhaseTables and lays its result out exactly as its file, so the same block can be written
 * whole or mapped back. Most phase-1 distances are kept modulo 3, and an exact value is recovered
 * by walking down to the goal.
 */
#include "puzzle/two_phase_tables.h"

#include "puzzle/cubie_cube.h"
#include "puzzle/random_state_support.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// What phase 1 needs: small, so built first and at once.
void build_orientation_tables(TwoPhaseTables& t) {
    // Each move table is a flat array with one row per coordinate value and one column per move,
    // so the result of move m on value v sits at v * MOVE_COUNT + m. The cube is copied afresh for
    // each move, because multiplying changes it in place.
    t.twist_move.resize(coord::TWIST * MOVE_COUNT);
    for (int v = 0; v < coord::TWIST; ++v) {
        CubieCube c;
        coord::set_twist(c, v);
        for (int m = 0; m < MOVE_COUNT; ++m) {
            CubieCube n = c;
            n.multiply_corners(move_cube(m));
            t.twist_move[v * MOVE_COUNT + m] = static_cast<std::uint16_t>(coord::twist(n));
        }
    }
    t.flip_move.resize(coord::FLIP * MOVE_COUNT);
    for (int v = 0; v < coord::FLIP; ++v) {
        CubieCube c;
        coord::set_flip(c, v);
        for (int m = 0; m < MOVE_COUNT; ++m) {
            CubieCube n = c;
            n.multiply_edges(move_cube(m));
            t.flip_move[v * MOVE_COUNT + m] = static_cast<std::uint16_t>(coord::flip(n));
        }
    }
    t.slice_move.resize(coord::SLICE * MOVE_COUNT);
    for (int v = 0; v < coord::SLICE; ++v) {
        CubieCube c;
        // The sorted slice coordinate is the set of places times 24 plus the order of the four
        // edges in them. Multiplying by 24 picks order 0 of set v, and the division after the move
        // drops the order again: a sorted value of 127 is set 5 with order 7, and 127 / 24 gives
        // 5.
        coord::set_slice_sorted(c, v * 24);
        for (int m = 0; m < MOVE_COUNT; ++m) {
            CubieCube n = c;
            n.multiply_edges(move_cube(m));
            t.slice_move[v * MOVE_COUNT + m] = static_cast<std::uint16_t>(coord::slice_sorted(n) / 24);
        }
    }
}

// Unlike slice_move, this keeps the order of the slice edges, so phase 2 can follow them with the
// values below 24. It returns its own table and touches no shared one, which lets build run it on
// another thread.
std::vector<std::uint16_t> slice_sorted_move_table() {
    std::vector<std::uint16_t> table(coord::SLICE_SORTED * MOVE_COUNT);
    for (int v = 0; v < coord::SLICE_SORTED; ++v) {
        CubieCube c;
        coord::set_slice_sorted(c, v);
        for (int m = 0; m < MOVE_COUNT; ++m) {
            CubieCube n = c;
            n.multiply_edges(move_cube(m));
            table[v * MOVE_COUNT + m] = static_cast<std::uint16_t>(coord::slice_sorted(n));
        }
    }
    return table;
}

// Drops the twists and flips a move brings along, so that build_symmetry_tables can match a
// conjugated move against the phase-2 moves by the places of the pieces alone.
CubieCube permutations_of(CubieCube c) {
    c.co.fill(0);
    c.eo.fill(0);
    return c;
}

// How the phase-2 coordinates look through each symmetry.
void build_symmetry_tables(TwoPhaseTables& t) {
    for (int a = 0; a < UD_SYMMETRIES; ++a) {
        t.sym_inverse[a] = static_cast<std::uint8_t>(symmetry_inverse(a));
        // The stride of 16 matches the four bits a symmetry number gets wherever it is packed
        // beside a class number.
        for (int b = 0; b < UD_SYMMETRIES; ++b) t.sym_product[a * 16 + b] = static_cast<std::uint8_t>(symmetry_product(a, b));
        for (int k = 0; k < PHASE2_MOVE_COUNT; ++k) {
            const CubieCube image = conjugate_permutation(move_cube(PHASE2_MOVES[k]), a);
            for (int j = 0; j < PHASE2_MOVE_COUNT; ++j)
                if (image == permutations_of(move_cube(PHASE2_MOVES[j]))) t.move_conj[a][k] = static_cast<std::uint8_t>(j);
        }
        // Values below 24 are the orders of the slice edges when they are in slice set 0, the
        // phase-2 condition on them. Each result goes to v * 16 + a, so all the views of one value
        // lie side by side.
        for (int v = 0; v < 24; ++v) {
            CubieCube c;
            coord::set_slice_sorted(c, v);
            t.slice_conj[v * 16 + a] = static_cast<std::uint8_t>(coord::slice_sorted(conjugate_permutation(c, a)));
        }
        for (int v = 0; v < coord::COMB; ++v) {
            CubieCube c;
            coord::set_edge4_comb(c, v);
            t.edge4_conj[v * 16 + a] = static_cast<std::uint8_t>(coord::edge4_comb(conjugate_permutation(c, a)));
        }
    }
    for (int a = 0; a < UD_SYMMETRIES; ++a)
        for (int v = 0; v < coord::COMB; ++v) {
            CubieCube c;
            coord::set_corner_comb(c, v);
            t.corner4_conj[v * 16 + a] = static_cast<std::uint8_t>(coord::corner_comb(conjugate_permutation(c, a)));
        }
}

// Classes of the 8! permutations of one kind of piece under the symmetries; needs its move table.
void build_perm_classes(void (*set)(CubieCube&, int), int (*get)(const CubieCube&),
                        const std::vector<std::uint16_t>& perm_move, std::vector<std::uint16_t>& reps,
                        std::vector<std::uint16_t>& classes, std::vector<std::uint8_t>& syms,
                        std::vector<std::uint16_t>& class_move) {
    // Permutation numbers stay below 8! = 40320 and class numbers are smaller still, so 0xFFFF can
    // mark a permutation that has no class yet.
    constexpr std::uint16_t NONE = 0xFFFF;
    classes.assign(coord::CORNER_PERM, NONE);
    syms.assign(coord::CORNER_PERM, 0);
    reps.clear();
    // Values are visited in rising order and a new class claims all its images at once. The first
    // value found without a class is thus the smallest member of its class, which makes it the
    // representative, and reps comes out sorted with permutation 0 in class 0.
    for (int v = 0; v < coord::CORNER_PERM; ++v) {
        if (classes[v] != NONE) continue;
        CubieCube c;
        set(c, v);
        for (int a = 0; a < UD_SYMMETRIES; ++a) {  // the identity first: a representative is its own image
            const int image = get(conjugate_permutation(c, a));
            // Several symmetries can give the same image; the first one is kept. The stored
            // symmetry leads from the representative to the member, so going back from a member
            // needs its inverse.
            if (classes[image] != NONE) continue;
            classes[image] = static_cast<std::uint16_t>(reps.size());
            syms[image] = static_cast<std::uint8_t>(a);
        }
        reps.push_back(static_cast<std::uint16_t>(v));
    }
    assert(reps.size() == TwoPhaseTables::PERM_CLASSES);
    class_move.resize(reps.size() * PHASE2_MOVE_COUNT);
    for (std::size_t cls = 0; cls < reps.size(); ++cls)
        for (int k = 0; k < PHASE2_MOVE_COUNT; ++k) {
            // Rows exist for representatives, not for each permutation. The result packs the class
            // above the four symmetry bits, so class 5 reached with symmetry 3 is 5 << 4 | 3 = 83;
            // this fits 16 bits as long as there are at most 4096 classes.
            const int next = perm_move[reps[cls] * PHASE2_MOVE_COUNT + k];
            class_move[cls * PHASE2_MOVE_COUNT + k] = static_cast<std::uint16_t>(classes[next] << 4 | syms[next]);
        }
}

// Breadth-first distances where an entry stands for one state of a class and a move leads to
// the representative of the next state's class. Going forwards could miss entries that no move
// leads to directly, so every level asks each unknown entry whether a move reaches the last level.
template <class Next>
void fill_class_distance_table(std::uint8_t* table, std::size_t size, int move_count, Next next) {
    constexpr std::uint8_t UNKNOWN = 0xFF;
    std::fill(table, table + size, UNKNOWN);
    // Entry 0 is the goal: class 0, whose representative is permutation 0, together with second
    // coordinate 0.
    table[0] = 0;
    for (std::uint8_t depth = 0; depth < UNKNOWN - 1; ++depth) {
        bool found = false;
        // The table can be updated in place during a pass: a new entry gets depth + 1, which does
        // not equal the depth being looked for, so it cannot pull further entries into the same
        // level.
        for (std::size_t i = 0; i < size; ++i) {
            if (table[i] != UNKNOWN) continue;
            for (int m = 0; m < move_count; ++m)
                if (table[next(i, m)] == depth) {
                    table[i] = static_cast<std::uint8_t>(depth + 1);
                    found = true;
                    break;
                }
        }
        // If no entry reaches this level, the next one would have nothing to build on, so the
        // search ends here. Entries that cannot reach the goal would keep 0xFF.
        if (!found) break;
    }
}

// Builds a move table with one column per phase-2 move: column k belongs to PHASE2_MOVES[k], not
// to move k, so callers must translate k when they mix it with a table of MOVE_COUNT columns.
// Value must be wide enough for whatever get returns; a byte does for the 70 combinations, the
// permutations need 16 bits.
template <class Value, class Set, class Get, class Multiply>
std::vector<Value> phase2_move_table(int size, Set set, Get get, Multiply multiply) {
    std::vector<Value> table(size * PHASE2_MOVE_COUNT);
    for (int v = 0; v < size; ++v) {
        CubieCube c;
        set(c, v);
        for (int k = 0; k < PHASE2_MOVE_COUNT; ++k) {
            CubieCube n = c;
            multiply(n, move_cube(PHASE2_MOVES[k]));
            table[v * PHASE2_MOVE_COUNT + k] = static_cast<Value>(get(n));
        }
    }
    return table;
}

// The exact distance of entry i: each step down to the goal (entry 0) goes to the one neighbour
// whose value is one less modulo 3, which is one less in truth.
template <class Next>
int walk_to_goal(const Mod3Distances& table, std::size_t i, Next next) {
    int distance = 0;
    // The limit of 32 steps ends the walk even if damaged entries would lead it round in a circle.
    while (i != 0 && distance < 32) {
        // One move changes a distance by at most one, so three residues are enough to tell nearer,
        // equal and farther apart. From a true distance of 7 the entry holds 1 and down is (1 + 2)
        // % 3 = 0; neighbours at 6, 7 and 8 hold 0, 1 and 2, so a 0 can only be the one at 6.
        const int down = (table.mod3(i) + 2) % 3;
        int m = 0;
        while (m < MOVE_COUNT && table.mod3(next(i, m)) != down) ++m;
        assert(m < MOVE_COUNT);
        if (m == MOVE_COUNT) return distance;  // a corrupt table; never seen
        i = next(i, m);
        ++distance;
    }
    return distance;
}

// Every part of the tables with the number of entries it holds, in one fixed order; `Tables`
// is const for writing them out.
template <class Tables, class Part>
void for_each_part(Tables& t, Part& part) {
    // The writer and the reader both go through this list, so its order is the byte layout:
    // moving, adding or dropping a line changes the format for data already saved. Counts come
    // from the constants and not from the parts, since the reader starts with empty vectors.
    constexpr std::size_t M = MOVE_COUNT, K = PHASE2_MOVE_COUNT, CLASSES = TwoPhaseTables::PERM_CLASSES;
    part(t.twist_move, coord::TWIST * M);
    part(t.flip_move, coord::FLIP * M);
    part(t.slice_sorted_move, coord::SLICE_SORTED * M);
    part(t.slice_move, coord::SLICE * M);
    part(t.corner_perm_move, coord::CORNER_PERM * K);
    part(t.edge8_perm_move, coord::EDGE8_PERM * K);
    part(t.corner_comb_move, coord::COMB * K);
    part(t.edge4_comb_move, coord::COMB * K);
    part(t.twist_slice_dist, std::size_t{coord::TWIST} * coord::SLICE);
    part(t.flip_slice_dist, std::size_t{coord::FLIP} * coord::SLICE);
    part(t.twist_flip_dist, std::size_t{coord::TWIST} * coord::FLIP);
    part(t.corner_rep, CLASSES);
    part(t.corner_class, coord::CORNER_PERM);
    part(t.corner_sym, coord::CORNER_PERM);
    part(t.corner_class_move, CLASSES * K);
    part(t.edge_rep, CLASSES);
    part(t.edge_class, coord::EDGE8_PERM);
    part(t.edge_sym, coord::EDGE8_PERM);
    part(t.edge_class_move, CLASSES * K);
    // The fixed arrays hold single bytes, so sizeof is also their entry count, and they go to the
    // overload that takes a byte pointer.
    part(&t.move_conj[0][0], sizeof t.move_conj);
    part(t.slice_conj, sizeof t.slice_conj);
    part(t.edge4_conj, sizeof t.edge4_conj);
    part(t.corner4_conj, sizeof t.corner4_conj);
    part(t.sym_product, sizeof t.sym_product);
    part(t.sym_inverse, sizeof t.sym_inverse);
    part(t.corner_dist, CLASSES * TwoPhaseTables::PHASE2_ROW);
    part(t.edge_dist, CLASSES * TwoPhaseTables::PHASE2_ROW);
    part(t.slice_perm_move, std::size_t{24} * K);
}

// Each part as its byte count, then its bytes, after a tag that names the layout.
constexpr char TABLE_TAG[8] = {'K', '2', 'P', 'T', 'A', 'B', '0', '1'};

// Appends each part to a buffer it does not own. The overload is picked by the type of the part,
// and each one boils down to raw, which writes a 64-bit byte count and then the bytes. Counts and
// elements are copied as they lie in memory, so the data is tied to the byte order of the machine.
struct PartWriter {
    std::vector<std::uint8_t>& out;
    void raw(const void* data, std::size_t size) {
        const std::uint64_t count = size;
        const auto* c = reinterpret_cast<const std::uint8_t*>(&count);
        out.insert(out.end(), c, c + sizeof count);
        const auto* b = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), b, b + size);
    }
    template <class T>
    void operator()(const std::vector<T>& v, [[maybe_unused]] std::size_t count) {
        assert(v.size() == count);
        raw(v.data(), count * sizeof(T));
    }
    void operator()(const Mod3Distances& d, [[maybe_unused]] std::size_t count) {
        assert(d.size() == count);
        // Here the written size is that of the packed bytes, four distances to a byte, not the
        // number of distances: 10 entries take 3 bytes.
        raw(d.packed().data(), d.packed().size());
    }
    void operator()(const std::uint8_t* data, std::size_t size) { raw(data, size); }
};

// The counterpart of PartWriter over a borrowed range, which must outlive the reader. Once a part
// does not fit, ok stays false and the remaining parts copy nothing, so from_bytes needs to test
// it just once at the end.
struct PartReader {
    const std::uint8_t* at;
    const std::uint8_t* end;
    bool ok = true;
    // Only a part of exactly the expected size is taken.
    bool take(void* to, std::size_t size) {
        std::uint64_t count = 0;
        // Lengths are compared with the bytes left and not by advancing the pointer first, so no
        // pointer beyond the end is ever formed.
        if (!ok || static_cast<std::size_t>(end - at) < sizeof count) return ok = false;
        std::memcpy(&count, at, sizeof count);
        at += sizeof count;
        if (count != size || static_cast<std::size_t>(end - at) < size) return ok = false;
        std::memcpy(to, at, size);
        at += size;
        return true;
    }
    template <class T>
    void operator()(std::vector<T>& v, std::size_t count) {
        v.resize(count);
        take(v.data(), count * sizeof(T));
    }
    void operator()(Mod3Distances& d, std::size_t count) {
        // Rounds up so that a last group of fewer than four entries still has its byte, the same
        // size the packing constructor of Mod3Distances uses.
        std::vector<std::uint8_t> bits((count + 3) / 4);
        if (take(bits.data(), bits.size())) d = Mod3Distances::from_packed(count, std::move(bits));
    }
    void operator()(std::uint8_t* data, std::size_t size) { take(data, size); }
};

}  // namespace

std::vector<std::uint8_t> TwoPhaseTables::to_bytes() const {
    std::vector<std::uint8_t> out(std::begin(TABLE_TAG), std::end(TABLE_TAG));
    PartWriter writer{out};
    for_each_part(*this, writer);
    return out;
}

std::unique_ptr<TwoPhaseTables> TwoPhaseTables::from_bytes(const std::uint8_t* bytes, std::size_t size) {
    // The tag is compared before anything is allocated. After the parts are read, the reader must
    // stand exactly at the end, so surplus bytes are refused just as missing ones are.
    if (!bytes || size < sizeof TABLE_TAG || std::memcmp(bytes, TABLE_TAG, sizeof TABLE_TAG) != 0) return nullptr;
    auto t = std::make_unique<TwoPhaseTables>();
    PartReader reader{bytes + sizeof TABLE_TAG, bytes + size};
    for_each_part(*t, reader);
    if (!reader.ok || reader.at != reader.end) return nullptr;
    return t;
}

// Adopts bits that are already packed. The caller has to supply (size + 3) / 4 bytes, as the
// length is not compared with size here.
Mod3Distances Mod3Distances::from_packed(std::size_t size, std::vector<std::uint8_t> bits) {
    Mod3Distances d;
    d._size = size;
    d._bits = std::move(bits);
    return d;
}

Mod3Distances::Mod3Distances(const std::vector<std::uint8_t>& exact) : _bits((exact.size() + 3) / 4), _size(exact.size()) {
    // Entry i lives in byte i >> 2 at bit 2 * (i & 3). An exact distance of 5 at i = 6 becomes 5 %
    // 3 = 2, shifted by 4 into byte 1, which adds 0x20. The bytes start at zero, so a plain OR
    // places each value.
    for (std::size_t i = 0; i < exact.size(); ++i)
        _bits[i >> 2] = static_cast<std::uint8_t>(_bits[i >> 2] | (exact[i] % 3) << ((i & 3) << 1));
}

// Joins the pair into one index with the slice as the low part, and the step function takes it
// apart again, applies the same move to both halves and joins them anew. The result is the exact
// distance of this pair with the flip left out of account, so it cannot exceed that of the full
// phase-1 state.
int TwoPhaseTables::twist_slice(int twist, int slice) const {
    return walk_to_goal(twist_slice_dist, std::size_t(twist) * coord::SLICE + slice, [this](std::size_t i, int m) {
        return std::size_t{twist_move[i / coord::SLICE * MOVE_COUNT + m]} * coord::SLICE +
               slice_move[i % coord::SLICE * MOVE_COUNT + m];
    });
}

int TwoPhaseTables::flip_slice(int flip, int slice) const {
    return walk_to_goal(flip_slice_dist, std::size_t(flip) * coord::SLICE + slice, [this](std::size_t i, int m) {
        return std::size_t{flip_move[i / coord::SLICE * MOVE_COUNT + m]} * coord::SLICE +
               slice_move[i % coord::SLICE * MOVE_COUNT + m];
    });
}

int TwoPhaseTables::twist_flip(int twist, int flip) const {
    return walk_to_goal(twist_flip_dist, std::size_t(twist) * coord::FLIP + flip, [this](std::size_t i, int m) {
        return std::size_t{twist_move[i / coord::FLIP * MOVE_COUNT + m]} * coord::FLIP +
               flip_move[i % coord::FLIP * MOVE_COUNT + m];
    });
}

std::unique_ptr<TwoPhaseTables> TwoPhaseTables::build() {
    auto t = std::make_unique<TwoPhaseTables>();
    move_cube(0);  // derive the move cubes before threads read them

    // The two permutation tables and the sorted slice table share nothing with t while they are
    // computed; their results are moved in later on this thread.
    auto corners = std::async(std::launch::async, [] {
        return phase2_move_table<std::uint16_t>(coord::CORNER_PERM, coord::set_corner_perm, coord::corner_perm,
                                 [](CubieCube& c, const CubieCube& m) { c.multiply_corners(m); });
    });
    auto edges = std::async(std::launch::async, [] {
        return phase2_move_table<std::uint16_t>(coord::EDGE8_PERM, coord::set_edge8_perm, coord::edge8_perm,
                                 [](CubieCube& c, const CubieCube& m) { c.multiply_edges(m); });
    });
    auto slice_sorted = std::async(std::launch::async, slice_sorted_move_table);
    // Must finish before the distance jobs below start, because those read the twist, flip and
    // slice moves through r without any lock.
    build_orientation_tables(*t);
    t->corner_comb_move = phase2_move_table<std::uint8_t>(
        coord::COMB, coord::set_corner_comb, coord::corner_comb,
        [](CubieCube& c, const CubieCube& m) { c.multiply_corners(m); });
    t->edge4_comb_move = phase2_move_table<std::uint8_t>(
        coord::COMB, coord::set_edge4_comb, coord::edge4_comb,
        [](CubieCube& c, const CubieCube& m) { c.multiply_edges(m); });

    const TwoPhaseTables& r = *t;
    constexpr int SLICE = coord::SLICE, FLIP = coord::FLIP;
    auto slice_after = [&r](std::size_t slice, int m) { return r.slice_move[slice * MOVE_COUNT + m]; };
    // Scratch tables of plain byte distances that the jobs fill through references. They are
    // declared before jobs, so if an exception unwinds this function, the futures are destroyed
    // first and wait for their threads while these vectors still exist.
    std::vector<std::uint8_t> corner_slice_dist(std::size_t{PERM_CLASSES} * 24);
    std::vector<std::uint8_t> edge_slice_dist(std::size_t{PERM_CLASSES} * 24);
    std::vector<std::uint8_t> corner_edge4_dist(std::size_t{PERM_CLASSES} * coord::COMB);
    std::vector<std::uint8_t> edge_corner4_dist(std::size_t{PERM_CLASSES} * coord::COMB);

    std::vector<std::future<void>> jobs;
    jobs.push_back(std::async(std::launch::async, [&] {
        // The largest table: on four threads it no longer outlasts the others.
        t->twist_flip_dist = Mod3Distances::breadth_first(
            std::size_t{coord::TWIST} * FLIP, MOVE_COUNT, 4, [&](std::size_t i, int m) -> std::size_t {
                // The shift and the mask split the index as division and remainder by FLIP would,
                // which relies on FLIP being 2048: 6149 = 3 * 2048 + 5 gives twist 3 and flip 5.
                return std::size_t{r.twist_move[(i >> 11) * MOVE_COUNT + m]} * FLIP + r.flip_move[(i & 2047) * MOVE_COUNT + m];
            });
    }));
    jobs.push_back(std::async(std::launch::async, [&] {
        t->twist_slice_dist = Mod3Distances::breadth_first(
            std::size_t{coord::TWIST} * SLICE, MOVE_COUNT, 1, [&](std::size_t i, int m) -> std::size_t {
                return std::size_t{r.twist_move[i / SLICE * MOVE_COUNT + m]} * SLICE + slice_after(i % SLICE, m);
            });
    }));
    jobs.push_back(std::async(std::launch::async, [&] {
        t->flip_slice_dist = Mod3Distances::breadth_first(
            std::size_t{coord::FLIP} * SLICE, MOVE_COUNT, 1, [&](std::size_t i, int m) -> std::size_t {
                return std::size_t{r.flip_move[i / SLICE * MOVE_COUNT + m]} * SLICE + slice_after(i % SLICE, m);
            });
    }));
    // The phase-1 bounds are under way; the phase-2 ones wait for the permutation move tables.
    t->slice_sorted_move = slice_sorted.get();
    // Waits for the table and moves it in. The phase-1 jobs already running do not read these
    // members, so t can be filled further beside them.
    t->corner_perm_move = corners.get();
    t->edge8_perm_move = edges.get();
    build_symmetry_tables(*t);
    auto corner_classes = std::async(std::launch::async, [&t] {
        build_perm_classes(coord::set_corner_perm, coord::corner_perm, t->corner_perm_move, t->corner_rep,
                           t->corner_class, t->corner_sym, t->corner_class_move);
    });
    build_perm_classes(coord::set_edge8_perm, coord::edge8_perm, t->edge8_perm_move, t->edge_rep, t->edge_class,
                       t->edge_sym, t->edge_class_move);
    // The corner jobs below read the representatives, classes and symmetries, so they cannot start
    // until this thread has ended.
    corner_classes.get();
    // The class entry of a permutation and a coordinate seen through its symmetry.
    auto corner_entry = [&r](int corners, int width, const std::uint8_t* conj, int value) -> std::size_t {
        // The stored symmetry makes the permutation out of its representative, so its inverse
        // leads back. The second coordinate has to be turned by that same inverse, or the pair
        // would describe a different state. With width 24, class 5 and a turned value of 7 the
        // entry is 5 * 24 + 7 = 127.
        const int back = r.sym_inverse[r.corner_sym[corners]];
        return std::size_t{r.corner_class[corners]} * width + conj[value * 16 + back];
    };
    auto edge_entry = [&r](int edges, int width, const std::uint8_t* conj, int value) -> std::size_t {
        const int back = r.sym_inverse[r.edge_sym[edges]];
        return std::size_t{r.edge_class[edges]} * width + conj[value * 16 + back];
    };
    jobs.push_back(std::async(std::launch::async, [&] {
        fill_class_distance_table(corner_slice_dist.data(), corner_slice_dist.size(), PHASE2_MOVE_COUNT,
                                  [&](std::size_t i, int k) {
                                      const int corners = r.corner_perm_move[r.corner_rep[i / 24] * PHASE2_MOVE_COUNT + k];
                                      // The two tables differ in their columns: the permutation
                                      // table above is indexed by k, the sorted slice table by the
                                      // full move number PHASE2_MOVES[k]. Phase-2 moves keep the
                                      // slice edges in their slice, so the value stays below 24.
                                      const int slice = r.slice_sorted_move[i % 24 * MOVE_COUNT + PHASE2_MOVES[k]];
                                      return corner_entry(corners, 24, r.slice_conj, slice);
                                  });
    }));
    jobs.push_back(std::async(std::launch::async, [&] {
        fill_class_distance_table(corner_edge4_dist.data(), corner_edge4_dist.size(), PHASE2_MOVE_COUNT,
                                  [&](std::size_t i, int k) {
                                      const int corners = r.corner_perm_move[r.corner_rep[i / 70] * PHASE2_MOVE_COUNT + k];
                                      const int edge4 = r.edge4_comb_move[i % 70 * PHASE2_MOVE_COUNT + k];
                                      return corner_entry(corners, coord::COMB, r.edge4_conj, edge4);
                                  });
    }));
    jobs.push_back(std::async(std::launch::async, [&] {
        fill_class_distance_table(edge_corner4_dist.data(), edge_corner4_dist.size(), PHASE2_MOVE_COUNT,
                                  [&](std::size_t i, int k) {
                                      const int edges = r.edge8_perm_move[r.edge_rep[i / 70] * PHASE2_MOVE_COUNT + k];
                                      const int corner4 = r.corner_comb_move[i % 70 * PHASE2_MOVE_COUNT + k];
                                      return edge_entry(edges, coord::COMB, r.corner4_conj, corner4);
                                  });
    }));
    fill_class_distance_table(edge_slice_dist.data(), edge_slice_dist.size(), PHASE2_MOVE_COUNT,
                              [&](std::size_t i, int k) {
                                  const int edges = r.edge8_perm_move[r.edge_rep[i / 24] * PHASE2_MOVE_COUNT + k];
                                  const int slice = r.slice_sorted_move[i % 24 * MOVE_COUNT + PHASE2_MOVES[k]];
                                  return edge_entry(edges, 24, r.slice_conj, slice);
                              });
    // Waits for the phase-1 jobs as well as the phase-2 ones, as all of them use locals of this
    // function, and passes on an exception thrown in a job.
    for (auto& job : jobs) job.get();

    // Into rows, corners and edges on two threads.
    constexpr int ROW = PHASE2_ROW;
    // Puts both distances of a class into one row: 24 bytes by slice order, then 70 by
    // combination. An entry for combination 3 of class p is thus at p * ROW + 24 + 3, and a search
    // that needs both reads bytes that lie close together.
    auto interleave = [](std::vector<std::uint8_t>& rows, const std::vector<std::uint8_t>& slice_part,
                         const std::vector<std::uint8_t>& comb_part) {
        const std::size_t count = slice_part.size() / 24;
        rows.assign(count * ROW, 0);
        for (std::size_t p = 0; p < count; ++p) {
            std::copy_n(&slice_part[p * 24], 24, &rows[p * ROW]);
            std::copy_n(&comb_part[p * coord::COMB], coord::COMB, &rows[p * ROW + 24]);
        }
    };
    auto corner_rows = std::async(std::launch::async,
                                  [&] { interleave(t->corner_dist, corner_slice_dist, corner_edge4_dist); });
    interleave(t->edge_dist, edge_slice_dist, edge_corner4_dist);
    corner_rows.get();
    // A compact copy of the sorted slice moves for the 24 orders and the phase-2 moves. The
    // results stay below 24, so a byte is enough.
    t->slice_perm_move.resize(24 * PHASE2_MOVE_COUNT);
    for (int v = 0; v < 24; ++v)
        for (int k = 0; k < PHASE2_MOVE_COUNT; ++k)
            t->slice_perm_move[v * PHASE2_MOVE_COUNT + k] =
                static_cast<std::uint8_t>(t->slice_sorted_move[v * MOVE_COUNT + PHASE2_MOVES[k]]);
    return t;
}

namespace {

// The file of the exact phase-1 distances: the tag, the entry count, then each table at a
// fixed offset.
static_assert(Phase1Distances::FLIP_SLICE == std::size_t{coord::FLIP} * coord::SLICE);
static_assert(Phase1Distances::ENTRIES == std::size_t{Phase1Distances::CLASSES} * coord::TWIST);
constexpr char PHASE1_TAG[8] = {'K', '2', 'P', 'F', 'S', 'T', '0', '1'};
// Eight bytes of tag and eight of entry count come first. Starting at 16 keeps the 32-bit class
// table aligned, and as its size is a multiple of four, the 16-bit twist table after it is aligned
// too; both are read in place through casts.
constexpr std::size_t PHASE1_CLASS_AT = 16;
constexpr std::size_t PHASE1_TWIST_AT = PHASE1_CLASS_AT + Phase1Distances::FLIP_SLICE * 4;
constexpr std::size_t PHASE1_BITS_AT = PHASE1_TWIST_AT + std::size_t{coord::TWIST} * 16 * 2;
constexpr std::size_t PHASE1_FILE_SIZE = PHASE1_BITS_AT + (Phase1Distances::ENTRIES + 3) / 4;

}  // namespace

// An object holds its tables either in _owned, which frees itself, or in a mapping, which has to
// be undone here.
Phase1Distances::~Phase1Distances() {
    if (_mapped) munmap(_mapped, _mapped_size);
}

// Gives back the memory of a mapped table while leaving it usable, as the next access brings the
// page in again from the file. For a table made by build it does nothing.
void Phase1Distances::release_pages() const {
    // Read-only pages of the file: dropping them loses nothing.
    if (_mapped) madvise(_mapped, _mapped_size, MADV_DONTNEED);
}

// The same walk as walk_to_goal, but on the three coordinates themselves, since the classes hide a
// simple index. The goal is all three at zero. The first move that leads one step nearer will do:
// other such moves lead to paths of the same length.
int Phase1Distances::distance(const TwoPhaseTables& t, int twist, int flip, int slice) const {
    int distance = 0;
    while ((twist | flip | slice) != 0 && distance < 32) {
        const int down = (mod3(twist, flip, slice) + 2) % 3;
        int m = 0;
        while (m < MOVE_COUNT && mod3(t.twist_move[twist * MOVE_COUNT + m], t.flip_move[flip * MOVE_COUNT + m],
                                      t.slice_move[slice * MOVE_COUNT + m]) != down)
            ++m;
        assert(m < MOVE_COUNT);
        if (m == MOVE_COUNT) return distance;  // a corrupt table; never seen
        twist = t.twist_move[twist * MOVE_COUNT + m];
        flip = t.flip_move[flip * MOVE_COUNT + m];
        slice = t.slice_move[slice * MOVE_COUNT + m];
        ++distance;
    }
    return distance;
}

std::unique_ptr<const Phase1Distances> Phase1Distances::build(const TwoPhaseTables& t, int threads) {
    constexpr int TWIST = coord::TWIST, SLICE = coord::SLICE;
    std::unique_ptr<Phase1Distances> d(new Phase1Distances);
    // The block is sized and filled as the file image, so write_file can store it in one piece.
    // The table pointers set below point into this vector, which must not be resized afterwards.
    d->_owned.assign(PHASE1_FILE_SIZE, 0);
    std::uint8_t* base = d->_owned.data();
    std::memcpy(base, PHASE1_TAG, sizeof PHASE1_TAG);
    const std::uint64_t entries = ENTRIES;
    std::memcpy(base + sizeof PHASE1_TAG, &entries, sizeof entries);
    auto* class_of = reinterpret_cast<std::uint32_t*>(base + PHASE1_CLASS_AT);
    auto* twist_conj = reinterpret_cast<std::uint16_t*>(base + PHASE1_TWIST_AT);
    std::uint8_t* bits = base + PHASE1_BITS_AT;
    d->_class_of = class_of;
    d->_twist_conj = twist_conj;
    d->_bits = bits;

    // Classes in the order of their smallest member, which is their representative; `twins`
    // holds the symmetries that leave a representative as it is.
    constexpr std::uint32_t UNSET = ~0u;
    std::fill_n(class_of, FLIP_SLICE, UNSET);
    std::vector<std::uint32_t> reps;
    std::vector<std::uint16_t> twins;
    reps.reserve(CLASSES);
    twins.reserve(CLASSES);
    for (std::size_t x = 0; x < FLIP_SLICE; ++x) {
        if (class_of[x] != UNSET) continue;
        const auto c = static_cast<std::uint32_t>(reps.size());
        // A class too many here, or too few after the loop, means the symmetries do not match the
        // expected count; the result is then null, before the tables sized by CLASSES are used.
        if (c == CLASSES) return nullptr;
        reps.push_back(static_cast<std::uint32_t>(x));
        twins.push_back(0);
        CubieCube cube;
        coord::set_flip(cube, static_cast<int>(x / SLICE));
        // The index x is flip * SLICE + slice. The setter takes the sorted coordinate, hence the
        // factor 24, which chooses order 0.
        coord::set_slice_sorted(cube, static_cast<int>(x % SLICE) * 24);
        for (int s = 0; s < UD_SYMMETRIES; ++s) {
            const CubieCube image = conjugate_cube(cube, s);
            const std::size_t y = std::size_t(coord::flip(image)) * SLICE + coord::slice_sorted(image) / 24;
            // Symmetry 0 is the identity, so bit 0 is set for each representative; the search
            // masks it out later.
            if (y == x) twins.back() = static_cast<std::uint16_t>(twins.back() | 1 << s);
            // Here the inverse is stored, unlike in build_perm_classes: s makes y out of the
            // representative, so the low four bits name the symmetry that brings y back. A twist
            // can then be turned with them directly.
            if (class_of[y] == UNSET) class_of[y] = c << 4 | static_cast<std::uint32_t>(symmetry_inverse(s));
        }
    }
    if (reps.size() != CLASSES) return nullptr;
    for (int v = 0; v < TWIST; ++v) {
        CubieCube cube;
        coord::set_twist(cube, v);
        for (int s = 0; s < UD_SYMMETRIES; ++s)
            twist_conj[v * 16 + s] = static_cast<std::uint16_t>(coord::twist(conjugate_cube(cube, s)));
    }
    // Each class's representative after each move, as class << 4 | symmetry.
    std::vector<std::uint32_t> class_next(std::size_t{CLASSES} * MOVE_COUNT);
    // Saves the search two move lookups and a class lookup on each step, at the price of one entry
    // per class and move.
    for (int c = 0; c < CLASSES; ++c) {
        const std::uint32_t flip = reps[c] / SLICE, slice = reps[c] % SLICE;
        for (int m = 0; m < MOVE_COUNT; ++m)
            class_next[c * MOVE_COUNT + m] =
                class_of[std::size_t{t.flip_move[flip * MOVE_COUNT + m]} * SLICE + t.slice_move[slice * MOVE_COUNT + m]];
    }

    // Breadth first as in Mod3Distances::breadth_first, over the classes: an entry found going
    // forwards brings the entries of its twins, which stand for the same cubes.
    using Byte = std::atomic_ref<std::uint8_t>;
    // The value 3 is no residue, so it marks an unknown entry and all bits set means nothing is
    // known. The 0xFC below clears the lowest pair alone, giving distance 0 to entry 0: class 0
    // with twist 0.
    std::fill_n(bits, (ENTRIES + 3) / 4, 0xFF);
    bits[0] = 0xFC;
    auto get = [bits](std::size_t i) {
        return Byte(bits[i >> 2]).load(std::memory_order_relaxed) >> ((i & 3) << 1) & 3;
    };
    // An unknown entry is binary 11, so clearing bits is enough to reach any residue, and one
    // atomic AND does it without disturbing the other three entries of the byte. Value 1 at shift
    // 4 gives (3 ^ 1) << 4 = 0x20 and the mask 0xDF. The result is true just for the call that
    // found the entry unknown, so an entry reached by two threads is counted once.
    auto set = [bits](std::size_t i, int value) {
        const int shift = static_cast<int>((i & 3) << 1);
        const auto clear = static_cast<std::uint8_t>(~((3 ^ value) << shift));
        const std::uint8_t before = Byte(bits[i >> 2]).fetch_and(clear, std::memory_order_relaxed);
        return (before >> shift & 3) == 3;
    };
    // Moves the pair and brings it back to a representative. If the packed value is 83, the new
    // class is 5, and the moved twist is turned by symmetry 3 so that it fits that representative.
    auto neighbour = [&](std::size_t c, int twist, int m, std::size_t& c2) {
        const std::uint32_t next = class_next[c * MOVE_COUNT + m];
        c2 = next >> 4;
        return twist_conj[t.twist_move[twist * MOVE_COUNT + m] * 16 + (next & 15)];
    };
    threads = std::max(1, threads);
    // Rounded up to a multiple of four so that a chunk starts on a whole byte, which the byte test
    // in the scan depends on. With 18 entries and 4 threads, 5 becomes 8: the chunks are 0 to 8, 8
    // to 16, 16 to 18 and an empty one.
    const std::size_t chunk = ((ENTRIES + threads - 1) / threads + 3) & ~std::size_t{3};
    std::size_t known = 1, last_level = 1;
    for (int depth = 0; known < ENTRIES; ++depth) {
        // A residue also matches levels three, six or more moves back. That does no harm: all
        // neighbours of those entries are known already, so forwards they add nothing, and an
        // unknown entry cannot have one of them as a neighbour.
        const int here = depth % 3, after = (depth + 1) % 3;
        // Going forwards costs every move of each entry of the last level; backwards, every
        // unknown entry tries moves until one leads to the last level, which most find soon.
        const bool backwards = last_level * MOVE_COUNT > (ENTRIES - known) * 6;
        auto level = [&](std::size_t begin, std::size_t end) {
            std::size_t found = 0;
            const std::uint8_t look = backwards ? 0xFF : static_cast<std::uint8_t>(here * 0x55);
            for (std::size_t i = begin; i < end; ++i) {
                if ((i & 3) == 0) {
                    // Tests four entries at once. Equal bits become 1, so a matching entry turns
                    // into 11, and the mask below keeps one bit for each. With look 0xAA and byte
                    // 0xE4 this gives 0xB1, and 0xB1 & 0x58 & 0x55 = 0x10: entry 2 matches. If
                    // none does, adding 3 and the loop's own step skip the byte.
                    const std::uint8_t b = static_cast<std::uint8_t>(~(Byte(bits[i >> 2]).load(std::memory_order_relaxed) ^ look));
                    if ((b & b >> 1 & 0x55) == 0) {
                        i += 3;
                        continue;
                    }
                }
                const std::size_t c = i / TWIST;
                const int twist = static_cast<int>(i - c * TWIST);
                if (backwards) {
                    // The byte test says that some entry of the four matches, not which one, so
                    // each is looked at again.
                    if (get(i) != 3) continue;
                    for (int m = 0; m < MOVE_COUNT; ++m) {
                        std::size_t c2;
                        const int t2 = neighbour(c, twist, m, c2);
                        // Twins need no extra step in this direction: a twin of an unknown entry
                        // is scanned in its own right and has a matching move of its own.
                        if (get(c2 * TWIST + t2) == here) {
                            found += set(i, after);
                            break;
                        }
                    }
                } else if (get(i) == here) {
                    for (int m = 0; m < MOVE_COUNT; ++m) {
                        std::size_t c2;
                        const int t2 = neighbour(c, twist, m, c2);
                        const std::size_t j = c2 * TWIST + t2;
                        if (get(j) != 3 || !set(j, after)) continue;
                        ++found;
                        // A symmetry that leaves the representative unchanged may still change the
                        // twist, so the same cubes can stand under several twists of one class. A
                        // mask of binary 100101 loses its identity bit and yields symmetries 2 and
                        // 5. Without this, forward steps could miss entries that no move leads to
                        // directly.
                        for (std::uint32_t rest = twins[c2] & ~1u; rest; rest &= rest - 1) {
                            const std::size_t twin = c2 * TWIST + twist_conj[t2 * 16 + std::countr_zero(rest)];
                            if (get(twin) == 3) found += set(twin, after);
                        }
                    }
                }
            }
            return found;
        };
        std::vector<std::future<std::size_t>> parts;
        for (int k = 1; k < threads; ++k) {
            const std::size_t begin = std::min(ENTRIES, k * chunk), end = std::min(ENTRIES, (k + 1) * chunk);
            parts.push_back(std::async(std::launch::async, level, begin, end));
        }
        std::size_t found = level(0, std::min(ENTRIES, chunk));
        // No thread may begin the next level before all have ended this one, or the residues of
        // two levels would mix. Waiting on the futures also makes the relaxed writes of the other
        // threads visible here.
        for (auto& part : parts) found += part.get();
        if (found == 0) break;
        known += found;
        last_level = found;
    }
    return d;
}

bool Phase1Distances::write_file(const char* path) const {
    const std::uint8_t* base = _owned.empty() ? static_cast<const std::uint8_t*>(_mapped) : _owned.data();
    const std::filesystem::path target = path;
    // The data goes to a neighbouring name first and is renamed once it has been written and the
    // stream closed, so a write that breaks off does not leave a half-filled file under the target
    // name.
    std::filesystem::path partial = target;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(base), static_cast<std::streamsize>(PHASE1_FILE_SIZE));
        // Stream errors stick, so this one test also catches a failed open or write.
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(partial, target, error);
    return !error;
}

std::unique_ptr<const Phase1Distances> Phase1Distances::map_file(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* mapped = MAP_FAILED;
    // Requires the exact size before mapping: all offsets are then inside the file, and no access
    // falls on a page beyond its end. The mapping stays valid after the descriptor is closed.
    if (fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == PHASE1_FILE_SIZE)
        mapped = mmap(nullptr, PHASE1_FILE_SIZE, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) return nullptr;
    std::unique_ptr<Phase1Distances> d(new Phase1Distances);
    // Handed over before the contents are checked, so that each early return below unmaps the file
    // through the destructor.
    d->_mapped = mapped;
    d->_mapped_size = PHASE1_FILE_SIZE;
    const auto* base = static_cast<const std::uint8_t*>(mapped);
    std::uint64_t entries = 0;
    std::memcpy(&entries, base + sizeof PHASE1_TAG, sizeof entries);
    if (std::memcmp(base, PHASE1_TAG, sizeof PHASE1_TAG) != 0 || entries != ENTRIES) return nullptr;
    d->_class_of = reinterpret_cast<const std::uint32_t*>(base + PHASE1_CLASS_AT);
    d->_twist_conj = reinterpret_cast<const std::uint16_t*>(base + PHASE1_TWIST_AT);
    d->_bits = base + PHASE1_BITS_AT;
    // The indexes the search follows stay inside the tables whatever the file holds; the
    // distances themselves are the build's.
    if (!std::all_of(d->_class_of, d->_class_of + FLIP_SLICE, [](std::uint32_t c) { return c >> 4 < CLASSES; }) ||
        !std::all_of(d->_twist_conj, d->_twist_conj + coord::TWIST * 16, [](std::uint16_t v) { return v < coord::TWIST; }))
        return nullptr;
    // The pages the check read go back, and the distances are read ahead into the page cache
    // while the program starts: they join this process only where a search touches them.
    d->release_pages();
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // madvise wants a start on a page boundary, so the offset is rounded down: with pages of 4096
    // bytes, 10000 becomes 8192. The range may thus begin with the tail of the twist table.
    const std::size_t from = PHASE1_BITS_AT / page * page;
    madvise(static_cast<std::uint8_t*>(mapped) + from, PHASE1_FILE_SIZE - from, MADV_WILLNEED);
    return d;
}

}  // namespace korvane
