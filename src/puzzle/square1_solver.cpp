#include "puzzle/square1_solver.h"

#include "puzzle/move_tokens.h"
#include "puzzle/random_moves.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <numbers>
#include <stdexcept>

namespace korvane {

namespace {

constexpr int LAYER_SLOTS = 12;
constexpr std::uint8_t NO_PIECE = 0xFF;
constexpr std::uint8_t FAR = 0xFF;
constexpr int PHASE2_RANKS = 40320;  // 8!
constexpr int SPLITS = 70;           // ways to choose 4 of 8 edge places
constexpr std::size_t ORDER_CLASSES = PHASE2_RANKS / 16;
// A class and a turn share one 16-bit entry.
static_assert(ORDER_CLASSES * 16 <= 0x10000);
// A second phase longer than this is never searched: random cube shapes need far fewer.
constexpr int MAX_PHASE2_SLASHES = 24;

// Shape keys: the piece starts of both layers in bits 0..23, then these.
constexpr std::uint32_t MIDDLE_BIT = 1u << 24;
constexpr std::uint32_t PARITY_BIT = 1u << 25;
constexpr std::uint32_t MASK_BITS = (1u << 24) - 1;

// Bits set in a byte, from a table: the compiler's own count is a library call on plain x86-64.
constexpr std::array<std::uint8_t, 256> BIT_COUNT = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 1; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(t[static_cast<std::size_t>(i / 2)] + (i & 1));
    return t;
}();

int bit_count(unsigned v) {
    int n = 0;
    for (; v; v >>= 8) n += BIT_COUNT[v & 0xFF];
    return n;
}

int wrap(int v, int n) {
    v %= n;
    return v < 0 ? v + n : v;
}

// An amount of the notation, -5..6 as the random-move rule writes them.
int notation_amount(int v) {
    v = wrap(v, LAYER_SLOTS);
    return v > 6 ? v - LAYER_SLOTS : v;
}

std::uint16_t permutation_rank(const std::array<std::uint8_t, 8>& p) {
    // Lehmer code: each digit counts the smaller values still unused.
    unsigned unused = 0xFF;
    int rank = 0;
    for (int i = 0; i < 8; ++i) {
        rank = rank * (8 - i) + bit_count(unused & ((1u << p[i]) - 1));
        unused &= ~(1u << p[i]);
    }
    return static_cast<std::uint16_t>(rank);
}

std::array<std::uint8_t, 8> permutation_of_rank(int rank) {
    int digits[8];
    for (int i = 7; i >= 0; --i) {
        digits[i] = rank % (8 - i);
        rank /= 8 - i;
    }
    std::array<std::uint8_t, 8> left = {0, 1, 2, 3, 4, 5, 6, 7};
    int size = 8;
    std::array<std::uint8_t, 8> out{};
    for (int i = 0; i < 8; ++i) {
        out[i] = left[digits[i]];
        for (int j = digits[i]; j + 1 < size; ++j) left[j] = left[j + 1];
        --size;
    }
    return out;
}

// A layer that is a square: four corners and four edges taking turns.
bool is_square_layer(const Square1State& s, const Square1Puzzle& puzzle, int base) {
    int pieces = 0;
    int corners = 0;
    bool previous_corner = false;
    bool first_corner = false;
    for (int k = 0; k < LAYER_SLOTS; ++k) {
        const std::uint8_t piece = s.cells[base + k];
        if (piece == s.cells[base + wrap(k - 1, LAYER_SLOTS)]) continue;  // not where a piece starts
        const bool corner = puzzle.is_corner(piece);
        if (pieces > 0 && corner == previous_corner) return false;
        if (pieces == 0) first_corner = corner;
        previous_corner = corner;
        ++pieces;
        corners += corner;
    }
    return pieces == 8 && corners == 4 && first_corner != previous_corner;
}

bool is_cube_shape(const Square1State& s, const Square1Puzzle& puzzle) {
    return is_square_layer(s, puzzle, 0) && is_square_layer(s, puzzle, LAYER_SLOTS);
}

// A move sequence as plain layer turns and slashes, merged into steps.
class StepBuilder {
public:
    void turn(int top, int bottom) {
        _top += top;
        _bottom += bottom;
    }
    void slash() {
        _steps.push_back({notation_amount(_top), notation_amount(_bottom), true});
        _top = 0;
        _bottom = 0;
    }
    std::vector<Square1Step> finish() {
        std::vector<Square1Step> out = _steps;
        out.push_back({notation_amount(_top), notation_amount(_bottom), false});
        return out;
    }

private:
    std::vector<Square1Step> _steps;
    int _top = 0;
    int _bottom = 0;
};

}  // namespace

// ---------------------------------------------------------------- the puzzle

Square1Puzzle Square1Puzzle::derive() {
    // Fixed settings: built off the GUI thread, and colours play no part.
    Square1Model model(default_puzzle_settings());
    for (std::string_view token : blank_tokens(SQUARE1_SCRAMBLE_ORIENTATION)) model.apply_move(token);

    Square1Puzzle p;
    for (int i = 0; i < 16; ++i) p._corner[i] = model.pieces()[static_cast<std::size_t>(i)].vertices.size() != 6;
    const auto solved = p.read(model);
    if (!solved || solved->middle_flipped) throw std::logic_error("square-1 solver: the held model does not read");
    p._solved = *solved;

    // How far one step of each layer shifts its slots.
    auto shift_of = [&](std::string_view move, int base) {
        Square1Model turned = model;
        turned.apply_move(move);
        const auto after = p.read(turned);
        for (int d = 0; after && d < LAYER_SLOTS; ++d) {
            bool same = true;
            for (int k = 0; k < LAYER_SLOTS && same; ++k)
                same = after->cells[base + wrap(k + d, LAYER_SLOTS)] == p._solved.cells[base + k];
            if (same) return d;
        }
        throw std::logic_error("square-1 solver: a layer turn that is no shift");
    };
    p._top_step = shift_of("(1,0)", 0);
    p._bottom_step = shift_of("(0,1)", LAYER_SLOTS);

    // Where the slash carries each slot: the model's own turn applied to the slot's middle.
    const auto slash = model.get_move_animation("/");
    if (!slash) throw std::logic_error("square-1 solver: the held model cannot slash");
    const Mat3 rotation = slash->matrix();
    std::array<bool, 16> turns{};
    for (int i : slash->affected_pieces) {
        if (i >= 0 && i < 16) turns[static_cast<std::size_t>(i)] = true;
    }
    std::array<bool, 24> moved{};
    for (int i = 0; i < 2 * LAYER_SLOTS; ++i) {
        p._slash_to[i] = static_cast<std::uint8_t>(i);
        if (!turns[p._solved.cells[i]]) continue;
        moved[i] = true;
        const double a = (30.0 * (i % LAYER_SLOTS) + 15.0) * std::numbers::pi / 180.0;
        const Vec3 at = apply_matrix({0.7 * std::cos(a), i < LAYER_SLOTS ? 2.0 / 3.0 : -2.0 / 3.0, 0.7 * std::sin(a)},
                                     rotation);
        double angle = std::atan2(at.z, at.x) * 180.0 / std::numbers::pi;
        if (angle < 0.0) angle += 360.0;
        const int slot = static_cast<int>(std::floor(angle / 30.0)) % LAYER_SLOTS;
        p._slash_to[i] = static_cast<std::uint8_t>((at.y > 0.0 ? 0 : LAYER_SLOTS) + slot);
    }
    for (int base : {0, LAYER_SLOTS}) {
        for (int k = 0; k < LAYER_SLOTS; ++k) {
            const int a = base + k;
            const int b = base + wrap(k + 1, LAYER_SLOTS);
            if (moved[a] != moved[b]) p._cuts.push_back({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)});
        }
    }

    // Check the reading against the model once: a slash from solved and a few turns.
    Square1Model check = model;
    check.apply_scramble("(1,2) / (3,0)");
    const auto checked = p.read(check);
    if (!checked || *checked != p.apply(p._solved, {{1, 2, true}, {3, 0, false}}))
        throw std::logic_error("square-1 solver: moves read from the model do not replay");
    return p;
}

std::optional<Square1State> Square1Puzzle::read(const Square1Model& model) const {
    const std::vector<Square1Model::PieceShape> shapes = model.get_current_state();
    if (shapes.size() != static_cast<std::size_t>(Square1Model::PIECE_COUNT)) return std::nullopt;
    Square1State s;
    s.cells.fill(NO_PIECE);
    for (int piece = 0; piece < 16; ++piece) {
        const Square1Model::PieceShape& shape = shapes[static_cast<std::size_t>(piece)];
        if (shape.layer == Square1Model::Layer::MIDDLE) return std::nullopt;
        const double start = shape.angle - shape.width / 2.0;
        const long step = std::lround(start / 30.0);
        if (std::abs(start - 30.0 * static_cast<double>(step)) > 1.0) return std::nullopt;
        const int base = shape.layer == Square1Model::Layer::TOP ? 0 : LAYER_SLOTS;
        const int width = shape.width > 45.0 ? 2 : 1;
        for (int w = 0; w < width; ++w) {
            std::uint8_t& slot = s.cells[base + wrap(static_cast<int>(step) + w, LAYER_SLOTS)];
            if (slot != NO_PIECE) return std::nullopt;
            slot = static_cast<std::uint8_t>(piece);
        }
    }
    for (std::uint8_t slot : s.cells) {
        if (slot == NO_PIECE) return std::nullopt;
    }
    const auto& pieces = model.pieces();
    s.middle_flipped = max_abs_difference(pieces[Square1Model::RIGHT_MIDDLE].rotation,
                                          pieces[Square1Model::LEFT_MIDDLE].rotation) > 0.05;
    return s;
}

Square1State Square1Puzzle::turn(const Square1State& s, int top, int bottom) const {
    Square1State out = s;
    const int top_shift = wrap(top * _top_step, LAYER_SLOTS);
    const int bottom_shift = wrap(bottom * _bottom_step, LAYER_SLOTS);
    for (int k = 0; k < LAYER_SLOTS; ++k) {
        out.cells[wrap(k + top_shift, LAYER_SLOTS)] = s.cells[k];
        out.cells[LAYER_SLOTS + wrap(k + bottom_shift, LAYER_SLOTS)] = s.cells[LAYER_SLOTS + k];
    }
    return out;
}

bool Square1Puzzle::can_slash(const Square1State& s) const {
    for (const auto& cut : _cuts) {
        if (s.cells[cut[0]] == s.cells[cut[1]]) return false;
    }
    return true;
}

Square1State Square1Puzzle::slash(const Square1State& s) const {
    Square1State out;
    for (int i = 0; i < 2 * LAYER_SLOTS; ++i) out.cells[_slash_to[i]] = s.cells[i];
    out.middle_flipped = !s.middle_flipped;
    return out;
}

Square1State Square1Puzzle::apply(Square1State s, const std::vector<Square1Step>& steps) const {
    for (const Square1Step& step : steps) {
        s = turn(s, step.top, step.bottom);
        // As on the model, a slash that the shape forbids is skipped.
        if (step.slash && can_slash(s)) s = slash(s);
    }
    return s;
}

// ---------------------------------------------------------------- tables

std::uint32_t Square1Tables::_shape_key(const Square1State& s) const {
    std::uint32_t key = 0;
    // The parity of the pieces in reading order: a cube shape keeps it through quarter turns and
    // slashes, so the first phase has to end on the right one.
    unsigned seen = 0;
    int inversions = 0;
    for (int i = 0; i < 2 * LAYER_SLOTS; ++i) {
        const int base = i < LAYER_SLOTS ? 0 : LAYER_SLOTS;
        const std::uint8_t piece = s.cells[i];
        if (piece == s.cells[base + wrap(i - base - 1, LAYER_SLOTS)]) continue;
        key |= 1u << i;
        inversions += bit_count(seen >> piece);
        seen |= 1u << piece;
    }
    if (s.middle_flipped) key |= MIDDLE_BIT;
    if (inversions % 2) key |= PARITY_BIT;
    return key;
}

std::int32_t Square1Tables::_shape_number(std::uint32_t key) const {
    const int top = _layer_number[key & 0xFFF];
    const int bottom = _layer_number[(key >> 12) & 0xFFF];
    if (top < 0 || bottom < 0) return -1;
    const int pair = _pair_number[static_cast<std::size_t>(top * _layer_count + bottom)];
    if (pair < 0) return -1;
    return pair * 4 + ((key & MIDDLE_BIT) ? 2 : 0) + ((key & PARITY_BIT) ? 1 : 0);
}

void Square1Tables::_build_shapes() {
    // The ways a layer can hold pieces: starts whose gaps are all one or two steps.
    for (unsigned mask = 0; mask < 4096; ++mask) {
        bool fits = mask != 0;
        for (int k = 0; k < LAYER_SLOTS && fits; ++k) {
            if (!(mask & (1u << k))) continue;
            const bool next = mask & (1u << wrap(k + 1, LAYER_SLOTS));
            const bool after = mask & (1u << wrap(k + 2, LAYER_SLOTS));
            fits = next || after;
        }
        _layer_number[mask] = static_cast<std::int16_t>(fits ? _layer_count++ : -1);
    }
    _pair_number.assign(static_cast<std::size_t>(_layer_count) * static_cast<std::size_t>(_layer_count), -1);

    // Shapes are numbered four to a pair of layers (middle, parity) in the order the pairs are
    // first reached; a state of each stands for it while the moves are worked out.
    std::vector<Square1State> states;
    std::vector<char> reached;
    std::vector<std::uint32_t> queue;
    int pairs = 0;
    auto visit = [&](std::uint32_t key, const auto& make_state) {
        const std::size_t pair_at = static_cast<std::size_t>(_layer_number[key & 0xFFF] * _layer_count +
                                                             _layer_number[(key >> 12) & 0xFFF]);
        if (_pair_number[pair_at] < 0) {
            _pair_number[pair_at] = static_cast<std::int16_t>(pairs++);
            const std::size_t size = static_cast<std::size_t>(pairs) * 4;
            _shape_keys.resize(size);
            states.resize(size);
            reached.resize(size, 0);
            _shape_top.resize(size);
            _shape_bottom.resize(size);
            _shape_slash.resize(size);
        }
        const auto n = static_cast<std::uint32_t>(_shape_number(key));
        if (!reached[n]) {
            reached[n] = 1;
            _shape_keys[n] = key;
            states[n] = make_state();
            queue.push_back(n);
        }
        return n;
    };
    // A layer's starts after turning it one step toward higher slots: the piece that starts on
    // the last slot comes first, which moves it past all the others of its layer in reading order.
    auto turned_key = [](std::uint32_t key, int shift, int steps) {
        for (int i = 0; i < steps; ++i) {
            const std::uint32_t layer = (key >> shift) & 0xFFF;
            if (layer & (1u << 11)) {
                if ((bit_count(layer) - 1) % 2) key ^= PARITY_BIT;
            }
            const std::uint32_t rotated = ((layer << 1) | (layer >> 11)) & 0xFFF;
            key = (key & ~(0xFFFu << shift)) | (rotated << shift);
        }
        return key;
    };
    const int top_steps = wrap(_puzzle.turn_step(true), LAYER_SLOTS);
    const int bottom_steps = wrap(_puzzle.turn_step(false), LAYER_SLOTS);
    visit(_shape_key(_puzzle.solved()), [&] { return _puzzle.solved(); });
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::uint32_t n = queue[next];
        const std::uint32_t key = _shape_keys[n];
        _shape_top[n] = visit(turned_key(key, 0, top_steps), [&] { return _puzzle.turn(states[n], 1, 0); });
        _shape_bottom[n] = visit(turned_key(key, 12, bottom_steps), [&] { return _puzzle.turn(states[n], 0, 1); });
        // The key arithmetic against the states now and then.
        if (next % 64 == 0 && (_shape_key(_puzzle.turn(states[n], 1, 0)) != _shape_keys[_shape_top[n]] ||
                               _shape_key(_puzzle.turn(states[n], 0, 1)) != _shape_keys[_shape_bottom[n]]))
            throw std::logic_error("square-1 solver: layer turns of a shape do not add up");
        _shape_slash[n] = -1;
        if (_puzzle.can_slash(states[n])) {
            const Square1State sliced = _puzzle.slash(states[n]);
            _shape_slash[n] = static_cast<std::int32_t>(visit(_shape_key(sliced), [&] { return sliced; }));
        }
    }
    // Every pair of layers must come with both middles and both parities, or some drawn states
    // would be out of reach.
    if (queue.size() != _shape_keys.size()) throw std::logic_error("square-1 solver: a shape with one parity or middle only");
    for (std::uint32_t i = 0; i < _shape_keys.size(); ++i) {
        if (!(_shape_keys[i] & PARITY_BIT)) _drawable.push_back(i);
    }
}

std::uint16_t Square1Tables::_rank(const Square1State& s, const Alignment& a, bool corners) const {
    std::array<std::uint8_t, 8> order{};
    for (int j = 0; j < 8; ++j) order[j] = _label[s.cells[corners ? a.corner_slots[j] : a.edge_slots[j]]];
    return permutation_rank(order);
}

void Square1Tables::_build_alignments() {
    // Corners and edges numbered by piece, the same in both alignments.
    int corners = 0;
    int edges = 0;
    for (std::uint8_t piece = 0; piece < 16; ++piece)
        _label[piece] = static_cast<std::uint8_t>(_puzzle.is_corner(piece) ? corners++ : edges++);

    // The solved puzzle turned into each alignment, the shortest way.
    std::array<Square1State, 2> goal;
    int found = 0;
    for (int cost = 0; cost <= 12 && found < 2; ++cost) {
        for (int top = -5; top <= 6; ++top) {
            for (int bottom = -5; bottom <= 6; ++bottom) {
                if (std::abs(top) + std::abs(bottom) != cost) continue;
                const Square1State g = _puzzle.turn(_puzzle.solved(), top, bottom);
                if (!is_cube_shape(g, _puzzle) || !_puzzle.can_slash(g) || !is_cube_shape(_puzzle.slash(g), _puzzle))
                    continue;
                const std::uint32_t mask = _shape_key(g) & MASK_BITS;
                if (found == 1 && _alignments[0].shape_mask == mask) continue;
                if (found == 2) continue;
                _alignments[static_cast<std::size_t>(found)].shape_mask = mask;
                goal[static_cast<std::size_t>(found++)] = g;
            }
        }
    }
    if (found != 2) throw std::logic_error("square-1 solver: not two second-phase alignments");

    for (std::size_t k = 0; k < 2; ++k) {
        Alignment& a = _alignments[k];
        int c = 0;
        int e = 0;
        for (int i = 0; i < 2 * LAYER_SLOTS; ++i) {
            if (!(a.shape_mask & (1u << i))) continue;
            if (_puzzle.is_corner(goal[k].cells[i])) a.corner_slots[static_cast<std::size_t>(c++)] = static_cast<std::uint8_t>(i);
            else a.edge_slots[static_cast<std::size_t>(e++)] = static_cast<std::uint8_t>(i);
        }
        if (c != 8 || e != 8) throw std::logic_error("square-1 solver: a cube shape without 8 corners");
        // Every layer turn that leaves a solved puzzle: its last step.
        for (int top = 0; top < LAYER_SLOTS; ++top) {
            for (int bottom = 0; bottom < LAYER_SLOTS; ++bottom) {
                const Square1State x = _puzzle.turn(_puzzle.solved(), top, bottom);
                if ((_shape_key(x) & MASK_BITS) != a.shape_mask) continue;
                a.finals.push_back({_rank(x, a, true), _rank(x, a, false), -top, -bottom});
            }
        }
    }
    // The turn that swaps which layer is ahead, the shortest way; back is the opposite turn.
    bool crossed = false;
    for (int cost = 1; cost <= 12 && !crossed; ++cost) {
        for (int top = -5; top <= 6 && !crossed; ++top) {
            for (int bottom = -5; bottom <= 6 && !crossed; ++bottom) {
                if (std::abs(top) + std::abs(bottom) != cost) continue;
                if ((_shape_key(_puzzle.turn(goal[0], top, bottom)) & MASK_BITS) != _alignments[1].shape_mask) continue;
                _alignments[0].cross = {top, bottom};
                _alignments[1].cross = {-top, -bottom};
                crossed = true;
            }
        }
    }
    if (!crossed) throw std::logic_error("square-1 solver: the alignments do not meet");

    // Each move as a refill of places, read off the goal: place j after the move holds what
    // place from[j] held before.
    const Square1State* goals = goal.data();
    auto places = [&](std::size_t k, const Square1State& before, const Square1State& after, std::size_t to, bool corners) {
        std::array<std::uint8_t, 8> from{};
        const auto& slots_to = corners ? _alignments[to].corner_slots : _alignments[to].edge_slots;
        const auto& slots_from = corners ? _alignments[k].corner_slots : _alignments[k].edge_slots;
        for (int j = 0; j < 8; ++j) {
            const std::uint8_t piece = after.cells[slots_to[j]];
            int i = 0;
            while (i < 8 && before.cells[slots_from[i]] != piece) ++i;
            if (i == 8) throw std::logic_error("square-1 solver: a move that loses a piece");
            from[j] = static_cast<std::uint8_t>(i);
        }
        return from;
    };
    for (bool corners : {true, false}) {
        Coordinate& coordinate = corners ? _corners : _edges;
        for (std::size_t k = 0; k < 2; ++k) {
            const Square1State& g = goals[k];
            const std::array<Square1State, 4> moved = {_puzzle.turn(g, 3, 0), _puzzle.turn(g, 0, 3), _puzzle.slash(g),
                                                       _puzzle.turn(g, _alignments[k].cross[0], _alignments[k].cross[1])};
            std::array<std::array<std::uint8_t, 8>, 4> from{};
            for (std::size_t m = 0; m < 4; ++m) {
                const std::size_t to = m == 3 ? 1 - k : k;
                if ((_shape_key(moved[m]) & MASK_BITS) != _alignments[to].shape_mask)
                    throw std::logic_error("square-1 solver: a second-phase move leaves the cube shapes");
                from[m] = places(k, g, moved[m], to, corners);
                (corners ? _alignments[k].corner_from : _alignments[k].edge_from)[m] = from[m];
            }
            std::vector<std::uint16_t>& move = coordinate.move[k];
            move.resize(PHASE2_RANKS * 4);
            for (int r = 0; r < PHASE2_RANKS; ++r) {
                const std::array<std::uint8_t, 8> perm = permutation_of_rank(r);
                for (std::size_t m = 0; m < 4; ++m) {
                    std::array<std::uint8_t, 8> after{};
                    for (int j = 0; j < 8; ++j) after[j] = perm[from[m][j]];
                    move[r * 4 + m] = permutation_rank(after);
                }
            }
        }
        // The corners are bounded together with the edges' split instead (_build_joint).
        if (!corners) _build_coordinate(coordinate, corners);
    }
    _build_splits();
    _build_joint(_corner_joint, true);
    _build_joint(_edge_joint, false);
}

int Square1Tables::_split(const Square1State& s, const Alignment& a, bool corners) const {
    unsigned mask = 0;
    for (int j = 0; j < 8; ++j) {
        if (_label[s.cells[corners ? a.corner_slots[j] : a.edge_slots[j]]] < 4) mask |= 1u << j;
    }
    return _split_of_mask[mask];
}

void Square1Tables::_build_splits() {
    int splits = 0;
    for (unsigned mask = 0; mask < 256; ++mask) {
        _split_of_mask[mask] = FAR;
        if (bit_count(mask) == 4) {
            _mask_of_split[static_cast<std::size_t>(splits)] = static_cast<std::uint8_t>(mask);
            _split_of_mask[mask] = static_cast<std::uint8_t>(splits++);
        }
    }
}

// Read at every node of the search: defined ahead of its users so that it is inlined.
inline std::size_t Square1Tables::Joint::node(int k, int rank, int split) const {
    const auto kk = static_cast<std::size_t>(k);
    const auto r = static_cast<std::size_t>(rank);
    const std::size_t turned = split_turn[kk][static_cast<std::size_t>(class_turn[kk][r]) * SPLITS + static_cast<std::size_t>(split)];
    return (kk * ORDER_CLASSES + rank_class[kk][r]) * SPLITS + turned;
}

inline std::size_t Square1Tables::Joint::node_after_slash(int k, int rank, int split) const {
    const auto kk = static_cast<std::size_t>(k);
    const std::size_t both = class_after_slash[kk][static_cast<std::size_t>(rank)];
    const std::size_t turned = split_turn[kk][(both & 15) * SPLITS + static_cast<std::size_t>(split)];
    return (kk * ORDER_CLASSES + (both >> 4)) * SPLITS + turned;
}

void Square1Tables::_build_joint(Joint& j, bool corners) {
    // `corners`: the corner order with the edges' split; otherwise the edge order with the
    // corners' split.
    const Coordinate& order = corners ? _corners : _edges;
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& from = corners ? _alignments[k].edge_from : _alignments[k].corner_from;
        j.split_move[k].resize(SPLITS * 4);
        for (int sp = 0; sp < SPLITS; ++sp) {
            for (int m = 0; m < 4; ++m) {
                unsigned after = 0;
                for (int i = 0; i < 8; ++i) {
                    if (_mask_of_split[static_cast<std::size_t>(sp)] & (1u << from[static_cast<std::size_t>(m)][i])) after |= 1u << i;
                }
                j.split_move[k][sp * 4 + m] = _split_of_mask[after];
            }
        }
        j.final_split[k].clear();
        for (const auto& f : _alignments[k].finals) {
            const Square1State x = _puzzle.turn(_puzzle.solved(), -f[2], -f[3]);
            j.final_split[k].push_back(_split(x, _alignments[k], !corners));
        }
    }

    // Quarter turns cost nothing, so the distance of an order and a split together is the same
    // for all 16 turns of a pair: number each alignment's orders by their class under those
    // turns (the smallest rank of the class stands for it) and keep the turn to it.
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& cm = order.move[k];
        j.rank_class[k].assign(PHASE2_RANKS, 0xFFFF);
        j.class_turn[k].assign(PHASE2_RANKS, 0);
        j.class_rank[k].clear();
        std::array<int, 16> turned{};
        for (int r = 0; r < PHASE2_RANKS; ++r) {
            if (j.rank_class[k][static_cast<std::size_t>(r)] != 0xFFFF) continue;
            int top = r;
            for (int a = 0; a < 4; ++a, top = cm[top * 4]) {
                int both = top;
                for (int b = 0; b < 4; ++b, both = cm[both * 4 + 1]) turned[static_cast<std::size_t>(a * 4 + b)] = both;
            }
            const int least = static_cast<int>(std::min_element(turned.begin(), turned.end()) - turned.begin());
            const auto number = static_cast<std::uint16_t>(j.class_rank[k].size());
            j.class_rank[k].push_back(static_cast<std::uint16_t>(turned[static_cast<std::size_t>(least)]));
            for (int ab = 0; ab < 16; ++ab) {
                // From turn ab of r to turn `least` of r: the difference, quarter turns commuting.
                const int to = ((least / 4 - ab / 4 + 4) % 4) * 4 + (least % 4 - ab % 4 + 4) % 4;
                j.rank_class[k][static_cast<std::size_t>(turned[static_cast<std::size_t>(ab)])] = number;
                j.class_turn[k][static_cast<std::size_t>(turned[static_cast<std::size_t>(ab)])] = static_cast<std::uint8_t>(to);
            }
        }
        j.class_after_slash[k].resize(PHASE2_RANKS);
        for (std::size_t r = 0; r < PHASE2_RANKS; ++r) {
            const std::size_t sliced = cm[r * 4 + 2];
            j.class_after_slash[k][r] = static_cast<std::uint16_t>(j.rank_class[k][sliced] * 16 + j.class_turn[k][sliced]);
        }
        j.split_turn[k].resize(16 * SPLITS);
        for (int sp = 0; sp < SPLITS; ++sp) {
            int top = sp;
            for (int a = 0; a < 4; ++a, top = j.split_move[k][top * 4]) {
                int both = top;
                for (int b = 0; b < 4; ++b, both = j.split_move[k][both * 4 + 1])
                    j.split_turn[k][static_cast<std::size_t>((a * 4 + b) * SPLITS + sp)] = static_cast<std::uint8_t>(both);
            }
        }
    }
    if (j.class_rank[0].size() != ORDER_CLASSES || j.class_rank[1].size() != ORDER_CLASSES)
        throw std::logic_error("square-1 solver: piece orders that quarter turns do not move freely");

    // Breadth first over those classes with the split; the turn into the other alignment is free
    // too, so each node is marked together with its partner there. The middle layer is left out:
    // it only decides the parity of the length (see joint_distance).
    j.distance.assign(static_cast<std::size_t>(2 * ORDER_CLASSES * SPLITS), FAR);
    auto mark = [&](int k, int rank, int split, std::uint8_t distance) {
        const std::size_t here = j.node(k, rank, split);
        if (j.distance[here] != FAR) return false;
        j.distance[here] = distance;
        const int c = order.move[static_cast<std::size_t>(k)][rank * 4 + 3];
        const int sp = j.split_move[static_cast<std::size_t>(k)][split * 4 + 3];
        j.distance[j.node(1 - k, c, sp)] = distance;
        return true;
    };
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& finals = _alignments[k].finals;
        for (std::size_t i = 0; i < finals.size(); ++i)
            mark(static_cast<int>(k), finals[i][corners ? 0 : 1], j.final_split[k][i], 0);
    }
    for (std::uint8_t d = 0;; ++d) {
        bool grew = false;
        for (int k = 0; k < 2; ++k) {
            const auto& cm = order.move[static_cast<std::size_t>(k)];
            const auto& sm = j.split_move[static_cast<std::size_t>(k)];
            const auto& st = j.split_turn[static_cast<std::size_t>(k)];
            for (std::size_t cls = 0; cls < ORDER_CLASSES; ++cls) {
                const std::uint8_t* row = &j.distance[(static_cast<std::size_t>(k) * ORDER_CLASSES + cls) * SPLITS];
                // Each of the class's 16 turns has a slash of its own.
                std::array<int, 16> sliced{};
                int top = j.class_rank[static_cast<std::size_t>(k)][cls];
                for (int a = 0; a < 4; ++a, top = cm[top * 4]) {
                    int both = top;
                    for (int b = 0; b < 4; ++b, both = cm[both * 4 + 1]) sliced[static_cast<std::size_t>(a * 4 + b)] = cm[both * 4 + 2];
                }
                for (int split = 0; split < SPLITS; ++split) {
                    if (row[split] != d) continue;
                    for (int ab = 0; ab < 16; ++ab) {
                        const int turned = st[static_cast<std::size_t>(ab * SPLITS + split)];
                        grew |= mark(k, sliced[static_cast<std::size_t>(ab)], sm[turned * 4 + 2], static_cast<std::uint8_t>(d + 1));
                    }
                }
            }
        }
        if (!grew) break;
    }
}

void Square1Tables::_build_coordinate(Coordinate& c, bool corners) const {
    // Slashes to solved with every turn free: breadth first with zero-cost turns, from the
    // states one layer turn away from solved.
    c.distance.assign(2 * PHASE2_RANKS * 2, FAR);
    std::deque<int> queue;
    for (std::size_t k = 0; k < 2; ++k) {
        for (const auto& f : _alignments[k].finals) {
            const int node = (static_cast<int>(k) * PHASE2_RANKS + (corners ? f[0] : f[1])) * 2;
            if (c.distance[static_cast<std::size_t>(node)] == 0) continue;
            c.distance[static_cast<std::size_t>(node)] = 0;
            queue.push_back(node);
        }
    }
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        const int middle = node % 2;
        const int k = node / 2 / PHASE2_RANKS;
        const int r = node / 2 % PHASE2_RANKS;
        const std::vector<std::uint16_t>& move = c.move[static_cast<std::size_t>(k)];
        const int turned[3] = {(k * PHASE2_RANKS + move[r * 4]) * 2 + middle,
                               (k * PHASE2_RANKS + move[r * 4 + 1]) * 2 + middle,
                               ((1 - k) * PHASE2_RANKS + move[r * 4 + 3]) * 2 + middle};
        for (int next : turned) {
            if (c.distance[static_cast<std::size_t>(next)] > c.distance[static_cast<std::size_t>(node)]) {
                c.distance[static_cast<std::size_t>(next)] = c.distance[static_cast<std::size_t>(node)];
                queue.push_front(next);
            }
        }
        const int sliced = (k * PHASE2_RANKS + move[r * 4 + 2]) * 2 + (1 - middle);
        if (c.distance[static_cast<std::size_t>(sliced)] > c.distance[static_cast<std::size_t>(node)] + 1) {
            c.distance[static_cast<std::size_t>(sliced)] = static_cast<std::uint8_t>(c.distance[static_cast<std::size_t>(node)] + 1);
            queue.push_back(sliced);
        }
    }
    c.distance_after_slash.resize(c.distance.size());
    for (std::size_t k = 0; k < 2; ++k) {
        for (std::size_t r = 0; r < PHASE2_RANKS; ++r) {
            const std::size_t sliced = k * PHASE2_RANKS + c.move[k][r * 4 + 2];
            for (std::size_t middle = 0; middle < 2; ++middle)
                c.distance_after_slash[(k * PHASE2_RANKS + r) * 2 + middle] = c.distance[sliced * 2 + middle];
        }
    }
}

std::unique_ptr<const Square1Tables> Square1Tables::build() {
    std::unique_ptr<Square1Tables> t(new Square1Tables);
    t->_puzzle = Square1Puzzle::derive();
    t->_build_shapes();
    t->_build_alignments();
    t->_build_first_phase();
    return t;
}

void Square1Tables::_build_first_phase() {
    // The first phase ends where the second can go on: the shapes (with their parity) of the
    // states one layer turn from solved in either alignment, and what second-phase moves make
    // of them.
    const std::size_t n = _shape_keys.size();
    std::vector<char> target(n, 0);
    std::vector<std::uint32_t> queue;
    for (int top = 0; top < LAYER_SLOTS; ++top) {
        for (int bottom = 0; bottom < LAYER_SLOTS; ++bottom) {
            const std::uint32_t key = _shape_key(_puzzle.turn(_puzzle.solved(), top, bottom));
            if ((key & MASK_BITS) != _alignments[0].shape_mask && (key & MASK_BITS) != _alignments[1].shape_mask)
                continue;
            const std::uint32_t s = static_cast<std::uint32_t>(_shape_number(key));
            if (!target[s]) {
                target[s] = 1;
                queue.push_back(s);
            }
        }
    }
    auto turned = [&](std::uint32_t s, int top, int bottom) {
        for (int i = 0; i < wrap(top, LAYER_SLOTS); ++i) s = _shape_top[s];
        for (int i = 0; i < wrap(bottom, LAYER_SLOTS); ++i) s = _shape_bottom[s];
        return s;
    };
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::uint32_t s = queue[next];
        const std::uint32_t mask = _shape_keys[s] & MASK_BITS;
        const Alignment& a = _alignments[mask == _alignments[0].shape_mask ? 0 : 1];
        for (std::int32_t to : {static_cast<std::int32_t>(turned(s, 3, 0)), static_cast<std::int32_t>(turned(s, 0, 3)),
                                static_cast<std::int32_t>(turned(s, a.cross[0], a.cross[1])), _shape_slash[s]}) {
            if (to >= 0 && !target[static_cast<std::size_t>(to)]) {
                target[static_cast<std::size_t>(to)] = 1;
                queue.push_back(static_cast<std::uint32_t>(to));
            }
        }
    }
    _phase1_target = std::move(target);

    // Slashes to the first phase's end, turns free.
    _shape_distance.assign(n, FAR);
    std::deque<std::uint32_t> pending;
    for (std::uint32_t s = 0; s < n; ++s) {
        if (_phase1_target[s]) {
            _shape_distance[s] = 0;
            pending.push_back(s);
        }
    }
    while (!pending.empty()) {
        const std::uint32_t s = pending.front();
        pending.pop_front();
        for (std::uint32_t to : {_shape_top[s], _shape_bottom[s]}) {
            if (_shape_distance[to] > _shape_distance[s]) {
                _shape_distance[to] = _shape_distance[s];
                pending.push_front(to);
            }
        }
        const std::int32_t to = _shape_slash[s];
        if (to >= 0 && _shape_distance[static_cast<std::size_t>(to)] > _shape_distance[s] + 1) {
            _shape_distance[static_cast<std::size_t>(to)] = static_cast<std::uint8_t>(_shape_distance[s] + 1);
            pending.push_back(static_cast<std::uint32_t>(to));
        }
    }
    for (std::uint8_t d : _shape_distance) {
        if (d == FAR) throw std::logic_error("square-1 solver: a shape that never reaches a cube");
    }
    // Where the first phase ends, the turn into a second-phase shape.
    _align.assign(n, {0, 0});
    for (std::uint32_t s = 0; s < n; ++s) {
        if (_shape_distance[s] != 0) continue;
        bool found = false;
        for (int a = 0; a < LAYER_SLOTS && !found; ++a) {
            for (int b = 0; b < LAYER_SLOTS && !found; ++b) {
                if (_phase1_target[turned(s, a, b)]) {
                    _align[s] = {a, b};
                    found = true;
                }
            }
        }
    }
}

Square1State Square1Tables::draw(std::mt19937_64& rng) const {
    const std::uint32_t key =
        _shape_keys[_drawable[std::uniform_int_distribution<std::size_t>(0, _drawable.size() - 1)(rng)]];
    // The corners and the edges, each in an even random order, laid into the shape's pieces in
    // slot order: a piece is a corner where the next start is two steps on.
    std::vector<std::uint8_t> corners;
    std::vector<std::uint8_t> edges;
    for (std::uint8_t piece = 0; piece < 16; ++piece) (_puzzle.is_corner(piece) ? corners : edges).push_back(piece);
    auto shuffle = [&](std::vector<std::uint8_t>& v) {
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[std::uniform_int_distribution<std::size_t>(0, i - 1)(rng)]);
    };
    shuffle(corners);
    shuffle(edges);
    Square1State s;
    s.middle_flipped = key & MIDDLE_BIT;
    std::size_t c = 0;
    std::size_t e = 0;
    for (int layer : {0, LAYER_SLOTS}) {
        for (int k = 0; k < LAYER_SLOTS; ++k) {
            if (!(key & (1u << (layer + k)))) continue;
            if (key & (1u << (layer + wrap(k + 1, LAYER_SLOTS)))) {
                s.cells[static_cast<std::size_t>(layer + k)] = edges[e++];
            } else {
                s.cells[static_cast<std::size_t>(layer + k)] = corners[c];
                s.cells[static_cast<std::size_t>(layer + wrap(k + 1, LAYER_SLOTS))] = corners[c++];
            }
        }
    }
    return s;
}

// ---------------------------------------------------------------- search

struct Square1Tables::Search {
    Search(const Square1Tables& tables, const SearchLimits& limits, int most_starts)
        : t(tables), deadline(limits), effort(most_starts) {}

    // Where the second phase can begin: a first phase, the turn into an alignment, and the
    // coordinates they leave.
    struct Start {
        std::uint64_t key = 0;  // starts with one key are one (see orbit_key)
        int bound = 0;
        int alignment = 0, corner = 0, edge = 0, split = 0, corner_split = 0, middle = 0;
        std::vector<std::array<int, 2>> first;  // layer turns, each followed by a slash
        std::array<int, 2> align{};
    };

    // One second-phase step: the turn to the other alignment or not, quarter turns, a slash.
    struct Step2 {
        int alignment;  // where the step starts
        bool cross;
        int top, bottom;  // quarter turns
    };

    const Square1Tables& t;
    SearchDeadline deadline;
    int effort;
    int nodes = 0;
    int try_end = INT_MAX;  // where the current try is cut short
    bool bare_join = false;  // the current start's first phase ends on a slash with no turn after it
    bool open_with_turn = false;  // no solution may open with a bare slash
    bool stop = false;

    std::vector<std::array<int, 2>> first;
    std::vector<Start> starts;
    std::vector<Step2> second;
    std::array<int, 2> last{};  // the closing layer turn
    std::vector<Square1Step> best_steps;

    bool out_of_time() {
        if (stop || nodes >= try_end) return true;
        if ((nodes++ & 255) == 0 && deadline.expired()) stop = true;
        return stop;
    }

    // Every first phase of `depth` slashes from a state, until `effort` of them are found.
    void collect(std::uint32_t shape, const Square1State& state, int depth) {
        if (out_of_time() || static_cast<int>(starts.size()) >= effort) return;
        if (depth == 0) {
            if (t._shape_distance[shape] == 0) add_start(shape, state);
            return;
        }
        std::uint32_t top = shape;
        for (int a = 0; a < LAYER_SLOTS; ++a, top = t._shape_top[top]) {
            std::uint32_t both = top;
            for (int b = 0; b < LAYER_SLOTS; ++b, both = t._shape_bottom[both]) {
                // After a slash a bare slash would only undo it.
                if (a == 0 && b == 0 && (!first.empty() || open_with_turn)) continue;
                const std::int32_t sliced = t._shape_slash[both];
                if (sliced < 0 || t._shape_distance[static_cast<std::size_t>(sliced)] >= depth) continue;
                first.push_back({a, b});
                collect(static_cast<std::uint32_t>(sliced), t._puzzle.slash(t._puzzle.turn(state, a, b)), depth - 1);
                first.pop_back();
                if (stop || static_cast<int>(starts.size()) >= effort) return;
            }
        }
    }

    void add_start(std::uint32_t shape, const Square1State& state) {
        Start s;
        s.align = t._align[shape];
        const Square1State aligned = t._puzzle.turn(state, s.align[0], s.align[1]);
        const std::uint32_t mask = t._shape_key(aligned) & MASK_BITS;
        s.alignment = mask == t._alignments[0].shape_mask ? 0 : 1;
        const Alignment& a = t._alignments[static_cast<std::size_t>(s.alignment)];
        s.corner = t._rank(aligned, a, true);
        s.edge = t._rank(aligned, a, false);
        s.split = t._split(aligned, a, false);
        s.corner_split = t._split(aligned, a, true);
        s.middle = aligned.middle_flipped ? 1 : 0;
        s.bound = std::max({joint_distance(t._corner_joint, s.alignment, s.corner, s.split, s.middle),
                            joint_distance(t._edge_joint, s.alignment, s.edge, s.corner_split, s.middle),
                            edge_distance(s.alignment, s.edge, s.middle)});
        s.key = orbit_key(s.alignment, s.corner, s.edge, s.middle);
        s.first = first;
        starts.push_back(std::move(s));
    }

    // The second phase turns the layers freely before its first slash, so starts that differ by
    // quarter turns and the turn into the other alignment search the very same moves: the key
    // is the least of those 32 turned states, and one start of each key is searched.
    std::uint64_t orbit_key(int k, int corner, int edge, int middle) const {
        std::uint64_t least = UINT64_MAX;
        for (int cross = 0; cross < 2; ++cross) {
            const int to = cross ? 1 - k : k;
            const auto kk = static_cast<std::size_t>(k);
            int c_top = cross ? t._corners.move[kk][corner * 4 + 3] : corner;
            int e_top = cross ? t._edges.move[kk][edge * 4 + 3] : edge;
            const auto& cm = t._corners.move[static_cast<std::size_t>(to)];
            const auto& em = t._edges.move[static_cast<std::size_t>(to)];
            for (int a = 0; a < 4; ++a, c_top = cm[c_top * 4], e_top = em[e_top * 4]) {
                int c = c_top;
                int e = e_top;
                for (int b = 0; b < 4; ++b, c = cm[c * 4 + 1], e = em[e * 4 + 1]) {
                    const std::uint64_t key =
                        (static_cast<std::uint64_t>(to) * PHASE2_RANKS + static_cast<std::uint64_t>(c)) * PHASE2_RANKS +
                        static_cast<std::uint64_t>(e);
                    least = std::min(least, key);
                }
            }
        }
        return least * 2 + static_cast<std::uint64_t>(middle);
    }

    int edge_distance(int k, int rank, int middle) const {
        return t._edges.distance[(k * PHASE2_RANKS + rank) * 2 + middle];
    }
    // edge_distance after a slash of `rank`, `middle` the layer after the slash.
    int edge_distance_after_slash(int k, int rank, int middle) const {
        return t._edges.distance_after_slash[(k * PHASE2_RANKS + rank) * 2 + middle];
    }
    // The corners and the edge split together; a solution's length has the parity of the middle
    // layer, since every slash turns it over.
    static int joint_distance(const Joint& j, int k, int rank, int split, int middle) {
        const int d = j.distance[j.node(k, rank, split)];
        return d + ((d ^ middle) & 1);
    }
    static int joint_distance_after_slash(const Joint& j, int k, int rank, int split, int middle) {
        const int d = j.distance[j.node_after_slash(k, rank, split)];
        return d + ((d ^ middle) & 1);
    }

    bool second_phase(int k, int corner, int edge, int split, int corner_split, int middle, int depth) {
        if (out_of_time()) return false;
        if (depth == 0) {
            if (middle != 0) return false;
            for (const auto& f : t._alignments[static_cast<std::size_t>(k)].finals) {
                if (f[0] == corner && f[1] == edge) {
                    last = {f[2], f[3]};
                    return true;
                }
            }
            return false;
        }
        const int flipped = 1 - middle;
        for (int cross = 0; cross < 2; ++cross) {
            const int to = cross ? 1 - k : k;
            const int c0 = cross ? t._corners.move[static_cast<std::size_t>(k)][corner * 4 + 3] : corner;
            const int e0 = cross ? t._edges.move[static_cast<std::size_t>(k)][edge * 4 + 3] : edge;
            const int s0 = cross ? t._corner_joint.split_move[static_cast<std::size_t>(k)][split * 4 + 3] : split;
            const int q0 = cross ? t._edge_joint.split_move[static_cast<std::size_t>(k)][corner_split * 4 + 3] : corner_split;
            const auto& corner_move = t._corners.move[static_cast<std::size_t>(to)];
            const auto& edge_move = t._edges.move[static_cast<std::size_t>(to)];
            const auto& split_move = t._corner_joint.split_move[static_cast<std::size_t>(to)];
            const auto& corner_split_move = t._edge_joint.split_move[static_cast<std::size_t>(to)];
            // The quarter turns one after the other, then the slash.
            int c_top = c0, e_top = e0, s_top = s0, q_top = q0;
            for (int a = 0; a < 4; ++a) {
                int c_both = c_top, e_both = e_top, s_both = s_top, q_both = q_top;
                for (int b = 0; b < 4; ++b) {
                    // A bare slash straight after a slash would only undo it.
                    // The bounds after the slash are read by the order before it, so most
                    // moves are ruled out without reading where the slash takes the orders.
                    if ((cross || a || b || (second.empty() && !bare_join)) &&
                        edge_distance_after_slash(to, e_both, flipped) < depth) {
                        const int sp = split_move[s_both * 4 + 2];
                        if (joint_distance_after_slash(t._corner_joint, to, c_both, sp, flipped) < depth) {
                            const int q = corner_split_move[q_both * 4 + 2];
                            if (joint_distance_after_slash(t._edge_joint, to, e_both, q, flipped) < depth) {
                                const int e = edge_move[e_both * 4 + 2];
                                const int c = corner_move[c_both * 4 + 2];
                                second.push_back({k, cross != 0, a, b});
                                if (second_phase(to, c, e, sp, q, flipped, depth - 1)) return true;
                                second.pop_back();
                            }
                        }
                    }
                    c_both = corner_move[c_both * 4 + 1];
                    e_both = edge_move[e_both * 4 + 1];
                    s_both = split_move[s_both * 4 + 1];
                    q_both = corner_split_move[q_both * 4 + 1];
                }
                c_top = corner_move[c_top * 4];
                e_top = edge_move[e_top * 4];
                s_top = split_move[s_top * 4];
                q_top = corner_split_move[q_top * 4];
            }
        }
        return false;
    }

    void record(const Start& start) {
        StepBuilder steps;
        for (const auto& pair : start.first) {
            steps.turn(pair[0], pair[1]);
            steps.slash();
        }
        steps.turn(start.align[0], start.align[1]);
        for (const Step2& step : second) {
            if (step.cross) {
                const auto& cross = t._alignments[static_cast<std::size_t>(step.alignment)].cross;
                steps.turn(cross[0], cross[1]);
            }
            steps.turn(3 * step.top, 3 * step.bottom);
            steps.slash();
        }
        steps.turn(last[0], last[1]);
        best_steps = steps.finish();
        second.clear();
    }
};

std::optional<std::vector<Square1Step>> Square1Tables::solve(const Square1State& state, const SearchLimits& limits,
                                                            int effort, int patience) const {
    return _solve(state, limits, effort, patience, false);
}

std::optional<std::vector<Square1Step>> Square1Tables::_solve(const Square1State& state, const SearchLimits& limits,
                                                             int effort, int patience, bool open_with_turn) const {
    const std::int32_t shape = _shape_number(_shape_key(state));
    if (shape < 0) return std::nullopt;
    Search s(*this, limits, std::max(effort, 1));
    s.open_with_turn = open_with_turn;
    // The first phases with the fewest slashes, each a start for the second phase: the starts
    // with the lowest bound first, and equal ones once. Without a bare slash to open with, the
    // fewest may be one or two more.
    const int fewest = _shape_distance[static_cast<std::size_t>(shape)];
    for (int depth = fewest; depth <= fewest + (open_with_turn ? 2 : 0) && s.starts.empty() && !s.stop; ++depth)
        s.collect(static_cast<std::uint32_t>(shape), state, depth);
    std::sort(s.starts.begin(), s.starts.end(), [](const Search::Start& a, const Search::Start& b) {
        return a.bound != b.bound ? a.bound < b.bound : a.key < b.key;
    });
    s.starts.erase(std::unique(s.starts.begin(), s.starts.end(),
                               [](const Search::Start& a, const Search::Start& b) { return a.key == b.key; }),
                   s.starts.end());
    if (s.starts.empty()) return std::nullopt;
    // Each start first at its own bound, then two slashes more, and so on: searching a start past
    // its bound costs far more than trying the next one at its bound, and the bound keeps the
    // length's parity (every slash turns the middle layer over).
    //
    // A few tries cost far more than all the others, ruling out a length that the bound allows.
    // So every try is first cut short after `patience` nodes: a longer one, or another start,
    // mostly finds a solution at once. Only when none does are the tries cut short made again:
    // with eight times the patience first, then the ones cut short again in full.
    patience = std::max(patience, 1);
    constexpr int LEVELS = MAX_PHASE2_SLASHES / 2 + 1;
    std::vector<char> cut_short(s.starts.size() * LEVELS, 0);
    const int allowances[] = {patience, patience > INT_MAX / 8 ? INT_MAX : patience * 8, INT_MAX};
    for (int round = 0; round < 3; ++round) {
        const int allowance = allowances[round];
        for (int slack = 0; slack <= MAX_PHASE2_SLASHES && !s.stop; slack += 2) {
            for (std::size_t i = 0; i < s.starts.size() && !s.stop; ++i) {
                const Search::Start& start = s.starts[i];
                const int depth2 = start.bound + slack;
                char& was_cut = cut_short[i * LEVELS + static_cast<std::size_t>(slack / 2)];
                if (depth2 > MAX_PHASE2_SLASHES || (round > 0 && !was_cut)) continue;
                s.try_end = allowance == INT_MAX || s.nodes > INT_MAX - allowance ? INT_MAX : s.nodes + allowance;
                // With no first phase and no turn into the alignment, a bare slash would open
                // the solution.
                s.bare_join = (!start.first.empty() || s.open_with_turn) && start.align[0] == 0 && start.align[1] == 0;
                if (s.second_phase(start.alignment, start.corner, start.edge, start.split, start.corner_split, start.middle, depth2)) {
                    s.record(start);
                    return s.best_steps;
                }
                was_cut = s.nodes >= s.try_end;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::vector<Square1Step>> Square1Tables::scramble_steps(const Square1State& state,
                                                                     const SearchLimits& limits) const {
    std::optional<std::vector<Square1Step>> solution = solve(state, limits);
    if (!solution) return std::nullopt;
    const Square1Step& first = solution->front();
    if (first.slash && notation_amount(first.top) == 0 && notation_amount(first.bottom) == 0) {
        // Its inverse would end "/ (0,0)": search again for one that opens with a turn.
        auto turned_first = _solve(state, limits, DEFAULT_EFFORT, DEFAULT_PATIENCE, true);
        if (!turned_first) return std::nullopt;
        solution = std::move(turned_first);
    }
    return invert_square1_steps(*solution);
}

// ---------------------------------------------------------------- texts

std::string square1_step_text(const std::vector<Square1Step>& steps) {
    std::string out;
    auto token = [&](const std::string& t) {
        if (!out.empty()) out += ' ';
        out += t;
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Square1Step& s = steps[i];
        const int top = notation_amount(s.top);
        const int bottom = notation_amount(s.bottom);
        // A pair of zeros only where no slash is left without a pair before or after it.
        if (top != 0 || bottom != 0 || s.slash || steps.size() > 1)
            token('(' + std::to_string(top) + ',' + std::to_string(bottom) + ')');
        if (s.slash) token("/");
    }
    return out;
}

std::vector<Square1Step> invert_square1_steps(const std::vector<Square1Step>& steps) {
    StepBuilder out;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->slash) out.slash();
        out.turn(-it->top, -it->bottom);
    }
    return out.finish();
}

// ---------------------------------------------------------------- engine

Square1Engine::Square1Engine() : _tables([] { return Square1Tables::build(); }) {}

Square1Engine& Square1Engine::instance() {
    static Square1Engine engine;
    return engine;
}

}  // namespace korvane
