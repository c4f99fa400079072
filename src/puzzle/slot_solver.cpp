#include "puzzle/slot_solver.h"

#include <cassert>
#include <cstdint>
#include <stdexcept>

namespace korvane {

namespace {

std::uint32_t factorial(std::size_t n) {
    std::uint32_t f = 1;
    for (std::size_t i = 2; i <= n; ++i) f *= static_cast<std::uint32_t>(i);
    return f;
}

// Lehmer code: the rank of a permutation of 0..n-1 among all n!.
std::uint32_t permutation_rank(const std::vector<std::uint8_t>& p) {
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        std::uint32_t smaller = 0;
        for (std::size_t j = i + 1; j < p.size(); ++j) smaller += p[j] < p[i];
        rank = rank * static_cast<std::uint32_t>(p.size() - i) + smaller;
    }
    return rank;
}

void permutation_of_rank(std::uint32_t rank, std::vector<std::uint8_t>& p) {
    const std::size_t n = p.size();
    std::vector<std::uint32_t> digits(n);
    for (std::size_t i = n; i-- > 0;) {
        digits[i] = rank % static_cast<std::uint32_t>(n - i);
        rank /= static_cast<std::uint32_t>(n - i);
    }
    std::vector<std::uint8_t> left(n);
    for (std::size_t i = 0; i < n; ++i) left[i] = static_cast<std::uint8_t>(i);
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = left[digits[i]];
        left.erase(left.begin() + digits[i]);
    }
}

}  // namespace

SlotCoordinates::SlotCoordinates(const SlotPuzzle& puzzle, std::vector<SlotCoordinateSpec> specs,
                                 std::vector<std::size_t> moves)
    : _solved(puzzle.solved()), _moves(std::move(moves)) {
    for (std::size_t o = 0; o < puzzle.orbit_count(); ++o) _twists.push_back(puzzle.twists(o));
    for (std::size_t m : _moves) {
        if (m >= puzzle.move_count()) throw std::invalid_argument("slot coordinates: no such move");
    }
    if (specs.size() > MAX_COORDINATES) throw std::invalid_argument("slot coordinates: too many coordinates");
    for (const SlotCoordinateSpec& spec : specs) {
        if (spec.orbit >= puzzle.orbit_count()) throw std::invalid_argument("slot coordinates: no such orbit");
        Coordinate k;
        k.spec = spec;
        // Breadth first from solved over this coordinate alone: the values it reaches, numbered
        // in the order found, so solved is 0.
        k.raw_of_dense.push_back(_raw(k, _solved));
        k.dense_of_raw.emplace(k.raw_of_dense[0], 0);
        std::vector<std::uint32_t> moved;
        for (std::size_t next = 0; next < k.raw_of_dense.size(); ++next) {
            SlotState s = _solved;
            _set_raw(k, k.raw_of_dense[next], s);
            for (std::size_t m : _moves) {
                const std::uint64_t raw = _raw(k, puzzle.apply(s, m));
                const auto [at, is_new] = k.dense_of_raw.emplace(raw, static_cast<std::uint32_t>(k.raw_of_dense.size()));
                if (is_new) k.raw_of_dense.push_back(raw);
                moved.push_back(at->second);
            }
        }
        // Values were expanded in numbering order, so the moves found are the move table.
        k.move = std::move(moved);
        k.count = static_cast<std::uint32_t>(k.raw_of_dense.size());
        _coordinates.push_back(std::move(k));
    }
    // The last coordinate varies fastest.
    for (std::size_t c = _coordinates.size(); c-- > 0;) {
        _coordinates[c].stride = _size;
        if (static_cast<std::uint64_t>(_size) * _coordinates[c].count > 0xFFFFFFF0u)
            throw std::invalid_argument("slot coordinates: too many states for one table");
        _size *= _coordinates[c].count;
    }
}

std::uint64_t SlotCoordinates::_raw(const Coordinate& k, const SlotState& state) const {
    const std::size_t o = k.spec.orbit;
    std::uint64_t twists = 0;
    for (std::size_t s = state.twist[o].size(); s-- > 0;) twists = twists * static_cast<std::uint64_t>(_twists[o]) + state.twist[o][s];
    switch (k.spec.kind) {
    case SlotCoordinateSpec::Kind::ARRANGEMENT: return permutation_rank(state.piece[o]);
    case SlotCoordinateSpec::Kind::TWISTS: return twists;
    case SlotCoordinateSpec::Kind::PIECES:
    default: return twists * factorial(state.piece[o].size()) + permutation_rank(state.piece[o]);
    }
}

void SlotCoordinates::_set_raw(const Coordinate& k, std::uint64_t raw, SlotState& state) const {
    const std::size_t o = k.spec.orbit;
    if (k.spec.kind != SlotCoordinateSpec::Kind::TWISTS) {
        const std::uint64_t arrangements = factorial(state.piece[o].size());
        permutation_of_rank(static_cast<std::uint32_t>(raw % arrangements), state.piece[o]);
        if (k.spec.kind == SlotCoordinateSpec::Kind::ARRANGEMENT) return;
        raw /= arrangements;
    }
    const auto base = static_cast<std::uint64_t>(_twists[o]);
    for (std::uint8_t& t : state.twist[o]) {
        t = static_cast<std::uint8_t>(raw % base);
        raw /= base;
    }
}

std::optional<std::uint32_t> SlotCoordinates::index(const SlotState& state) const {
    std::uint32_t out = 0;
    for (const Coordinate& k : _coordinates) {
        const auto dense = k.dense_of_raw.find(_raw(k, state));
        if (dense == k.dense_of_raw.end()) return std::nullopt;
        out += dense->second * k.stride;
    }
    return out;
}

SlotState SlotCoordinates::state(std::uint32_t index) const {
    SlotState s = _solved;
    for (const Coordinate& k : _coordinates) _set_raw(k, k.raw_of_dense[index / k.stride % k.count], s);
    return s;
}

SlotSolverTables::SlotSolverTables(SlotPuzzle p, std::vector<SlotCoordinateSpec> specs, std::vector<std::size_t> moves)
    : puzzle(std::move(p)), coordinates(puzzle, std::move(specs), std::move(moves)) {
    for (std::size_t m = 0; m < coordinates.move_count(); ++m) {
        // The backward half of the breadth-first fill needs every move's inverse among the moves.
        const auto inverse = puzzle.inverse(coordinates.puzzle_move(m));
        bool searched = false;
        for (std::size_t n = 0; n < coordinates.move_count() && inverse; ++n) searched |= coordinates.puzzle_move(n) == *inverse;
        if (!searched) throw std::invalid_argument("slot solver: a move without its inverse");
    }
    _fill_distances();
}

void SlotCoordinates::outer_after(std::uint32_t block, std::uint32_t* outer) const {
    for (std::size_t m = 0; m < _moves.size(); ++m) outer[m] = 0;
    if (_coordinates.empty()) return;
    // The block number is the index without its last coordinate, whose stride is 1.
    const std::uint32_t index = block * _coordinates.back().count;
    for (std::size_t c = 0; c + 1 < _coordinates.size(); ++c) {
        const Coordinate& k = _coordinates[c];
        const std::uint32_t digit = index / k.stride % k.count;
        for (std::size_t m = 0; m < _moves.size(); ++m) outer[m] += k.move[digit * _moves.size() + m] * k.stride;
    }
}

void SlotSolverTables::_fill_distances() {
    // Breadth first as fill_distance_table does it, forwards from the known states and, once
    // most are known, backwards from the unknown ones. The scan goes block by block, so the
    // outer coordinates are worked out once per block and not once per state.
    const SlotCoordinates& c = coordinates;
    const std::size_t size = c.size();
    const std::size_t moves = c.move_count();
    const std::uint32_t block_size = c.block_size();
    const std::uint32_t blocks = static_cast<std::uint32_t>(size / block_size);
    distance.assign(size, UNREACHED);
    distance[0] = 0;
    std::size_t known = 1;
    std::vector<std::uint32_t> outer(moves);
    for (std::uint8_t depth = 0; known < size && depth < UNREACHED - 1; ++depth) {
        const std::size_t before = known;
        const std::uint8_t wanted = known > size / 2 ? UNREACHED : depth;
        const auto next = static_cast<std::uint8_t>(depth + 1);
        for (std::uint32_t b = 0; b < blocks; ++b) {
            std::uint8_t* row = &distance[static_cast<std::size_t>(b) * block_size];
            bool outer_known = false;
            for (std::uint32_t d = 0; d < block_size; ++d) {
                if (row[d] != wanted) continue;
                if (!outer_known) {
                    c.outer_after(b, outer.data());
                    outer_known = true;
                }
                const std::uint32_t* inner = c.inner_moves(d);
                if (wanted == UNREACHED) {
                    // Backwards: known once any neighbour lies on the level just finished.
                    for (std::size_t m = 0; m < moves; ++m) {
                        if (distance[outer[m] + inner[m]] == depth) {
                            row[d] = next;
                            ++known;
                            break;
                        }
                    }
                } else {
                    for (std::size_t m = 0; m < moves; ++m) {
                        std::uint8_t& to = distance[outer[m] + inner[m]];
                        if (to == UNREACHED) {
                            to = next;
                            ++known;
                        }
                    }
                }
            }
        }
        if (known == before) break;  // the rest is unreachable
    }
}

std::vector<std::size_t> SlotSolverTables::solve(std::uint32_t index) const {
    std::vector<std::size_t> out;
    if (distance[index] == UNREACHED) return out;
    while (distance[index] > 0) {
        std::size_t m = 0;
        while (distance[coordinates.after(index, m)] != distance[index] - 1) ++m;
        assert(m < coordinates.move_count());
        out.push_back(coordinates.puzzle_move(m));
        index = coordinates.after(index, m);
    }
    return out;
}

std::vector<std::size_t> SlotSolverTables::scramble(std::uint32_t index) const {
    const std::vector<std::size_t> solution = solve(index);
    std::vector<std::size_t> out;
    out.reserve(solution.size());
    for (auto it = solution.rbegin(); it != solution.rend(); ++it) out.push_back(*puzzle.inverse(*it));
    return out;
}

}  // namespace korvane
