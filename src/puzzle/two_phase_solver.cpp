#include "puzzle/two_phase_solver.h"

#include "core/clock.h"
#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <filesystem>

#include <sys/mman.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr int MAX_DEPTH = 32;
constexpr int VARIANTS = 6;  // three axes, each as the cube and as its inverse

bool is_phase2_move(int m) { return move_face(m) == FACE_U || move_face(m) == FACE_D || move_power(m) == 2; }

// A turn is skipped after one of the same face, and after one of the opposite face unless it
// comes second in a fixed order; this drops sequences that other orders already cover.
constexpr bool redundant(int last, int m) {
    return last >= 0 && move_axis(last) == move_axis(m) && move_face(m) <= move_face(last);
}

// The same rule as one bit per move, by the previous move (index 0: none): the search asks it at
// every node, where the divisions of the plain rule cost a fair share of the time.
struct SkipMasks {
    std::uint32_t mask[MOVE_COUNT + 1] = {};
    constexpr SkipMasks() {
        for (int last = -1; last < MOVE_COUNT; ++last)
            for (int m = 0; m < MOVE_COUNT; ++m)
                if (redundant(last, m)) mask[last + 1] |= 1u << m;
    }
};
constexpr SkipMasks SKIP;

// The same over the phase-2 move indices.
struct Phase2SkipMasks {
    std::uint32_t mask[MOVE_COUNT + 1] = {};
    constexpr Phase2SkipMasks() {
        for (int last = -1; last < MOVE_COUNT; ++last)
            for (int k = 0; k < PHASE2_MOVE_COUNT; ++k)
                if (redundant(last, PHASE2_MOVES[k])) mask[last + 1] |= 1u << k;
    }
};
constexpr Phase2SkipMasks SKIP2;

// Exact distances of one phase-1 node in the three pair tables.
struct Phase1Bounds {
    int flip_slice = 0, twist_slice = 0, twist_flip = 0;
    int max() const { return std::max({flip_slice, twist_slice, twist_flip}); }
};

// The values modulo 3, as a bit set, that a child of a node at `distance` may show in a table
// and still be within `togo - 1` moves of the goal.
int allowed_mod3(int distance, int togo) {
    if (distance <= togo - 2) return 7;
    if (distance == togo - 1) return 7 & ~(1 << (distance + 1) % 3);
    if (distance == togo) return 1 << (distance + 2) % 3;
    return 0;
}

class Search {
public:
    Search(const TwoPhaseTables& t, bool exact_bound, int max_length, const SearchLimits& limits)
        : _t(t), _exact(exact_bound ? t.phase1_exact.get() : nullptr), _max_length(std::clamp(max_length, 0, MAX_DEPTH - 1)),
          _deadline(limits) {}

    SolveResult run(const CubieCube& cube) {
        SolveResult result;
        CubieCube variant[VARIANTS];
        CubieCube turned = cube;
        for (int rot = 0; rot < 3; ++rot) {
            variant[rot * 2] = turned;
            variant[rot * 2 + 1] = turned.inverse();
            turned = rotate_urf(turned);
        }
        int twist[VARIANTS], flip[VARIANTS], slice[VARIANTS];
        Phase1Bounds bounds[VARIANTS];
        for (int v = 0; v < VARIANTS; ++v) {
            twist[v] = coord::twist(variant[v]);
            flip[v] = coord::flip(variant[v]);
            slice[v] = coord::slice_sorted(variant[v]);
            if (_exact) {
                // One exact distance, kept where max() finds it.
                bounds[v].flip_slice = _exact->distance(_t, twist[v], flip[v], slice[v] / 24);
            } else {
                bounds[v] = {_t.flip_slice(flip[v], slice[v] / 24), _t.twist_slice(twist[v], slice[v] / 24),
                             _t.twist_flip(twist[v], flip[v])};
            }
        }
        for (int depth1 = 0; depth1 <= _max_length; ++depth1) {
            for (int v = 0; v < VARIANTS; ++v) {
                if (bounds[v].max() > depth1) continue;
                _corners[0] = variant[v];
                _edges[0] = variant[v];
                _slices[0] = slice[v];
                _corners_valid = _edges_valid = _slices_valid = 1;
                const bool done = _exact ? phase1_exact(twist[v], flip[v], slice[v] / 24, bounds[v].max(), 0, depth1)
                                         : phase1(twist[v], flip[v], slice[v] / 24, bounds[v], 0, depth1);
                if (!done) continue;
                if (_stopped) {
                    result.status = SolveStatus::STOPPED;
                    return result;
                }
                result.moves = map_back(v);
                result.solution = format_moves(result.moves);
                result.status = SolveStatus::OK;
                assert(apply_moves(cube, result.moves).is_solved());
                return result;
            }
        }
        result.status = SolveStatus::NOT_FOUND;
        return result;
    }

private:
    bool tick() {
        // Checked at the first node too, so an abort that is already set is served at once.
        if ((_nodes++ & 4095) == 0 && _deadline.expired()) _stopped = true;
        return _stopped;
    }

    void set_move(int depth, int m) {
        _moves[depth] = m;
        _corners_valid = std::min(_corners_valid, depth + 1);
        _slices_valid = std::min(_slices_valid, depth + 1);
        _edges_valid = std::min(_edges_valid, depth + 1);
    }

    // The end of phase 1 at `depth`: phase 2 from here. A phase-1 solution ending in a phase-2
    // move was met one move earlier already.
    bool phase1_end(int depth) {
        if (depth > 0 && is_phase2_move(_moves[depth - 1])) return false;
        return phase2_start(depth);
    }

    // The moves worth trying after the one at depth - 1.
    std::uint32_t moves_after(int depth) const {
        return ~SKIP.mask[depth > 0 ? _moves[depth - 1] + 1 : 0] & ((1u << MOVE_COUNT) - 1);
    }

    // Exactly `togo` more phase-1 moves; true when a whole solution was found or the search stopped.
    bool phase1(int twist, int flip, int slice, const Phase1Bounds& here, int depth, int togo) {
        if (tick()) return true;
        if (togo == 0) return phase1_end(depth);
        const std::uint16_t* twist_next = &_t.twist_move[twist * MOVE_COUNT];
        const std::uint16_t* flip_next = &_t.flip_move[flip * MOVE_COUNT];
        const std::uint16_t* slice_next = &_t.slice_move[slice * MOVE_COUNT];
        // A child's distance differs from this node's by at most one, so a table whose distance
        // here is two or more below `togo` passes every child and is not read at all. The others
        // keep the children whose value modulo 3 is allowed; each pass is free of branches, so
        // its loads overlap.
        std::uint32_t open = moves_after(depth);
        auto keep = [&open, togo](int here_distance, auto value_of) {
            const int allowed = allowed_mod3(here_distance, togo);
            if (allowed == 7) return;
            for (std::uint32_t rest = open; rest; rest &= rest - 1) {
                const int m = std::countr_zero(rest);
                open &= ~(static_cast<std::uint32_t>((allowed >> value_of(m) & 1) ^ 1) << m);
            }
        };
        keep(here.flip_slice, [&](int m) { return _t.flip_slice_dist.mod3(flip_next[m] * coord::SLICE + slice_next[m]); });
        keep(here.twist_slice, [&](int m) { return _t.twist_slice_dist.mod3(twist_next[m] * coord::SLICE + slice_next[m]); });
        keep(here.twist_flip, [&](int m) { return _t.twist_flip_dist.mod3(twist_next[m] * coord::FLIP + flip_next[m]); });
        for (; open; open &= open - 1) {
            const int m = std::countr_zero(open);
            const int nt = twist_next[m], nf = flip_next[m], ns = slice_next[m];
            const Phase1Bounds child{
                Mod3Distances::next(here.flip_slice, _t.flip_slice_dist.mod3(nf * coord::SLICE + ns)),
                Mod3Distances::next(here.twist_slice, _t.twist_slice_dist.mod3(nt * coord::SLICE + ns)),
                Mod3Distances::next(here.twist_flip, _t.twist_flip_dist.mod3(nt * coord::FLIP + nf))};
            // Inside the subgroup with under five moves left: a detour out and back in that short
            // seldom beats phase 2 from here, and skipping it saves much of the search.
            if (togo - 1 > 0 && togo - 1 < 5 && child.max() == 0) continue;
            set_move(depth, m);
            if (phase1(nt, nf, ns, child, depth + 1, togo - 1)) return true;
        }
        return false;
    }

    // The same with the exact distance `here` to the subgroup: a child is kept when its own
    // is below `togo`. The solutions and their order are those of the search above; it only
    // visits fewer nodes.
    bool phase1_exact(int twist, int flip, int slice, int here, int depth, int togo) {
        if (tick()) return true;
        if (togo == 0) return phase1_end(depth);
        const std::uint16_t* twist_next = &_t.twist_move[twist * MOVE_COUNT];
        const std::uint16_t* flip_next = &_t.flip_move[flip * MOVE_COUNT];
        const std::uint16_t* slice_next = &_t.slice_move[slice * MOVE_COUNT];
        std::uint32_t open = moves_after(depth);
        const int allowed = allowed_mod3(here, togo);
        // The class entries of every child first, then their distances: two rounds of loads
        // that each overlap, where one child after the other would wait on both in turn.
        std::size_t entry[MOVE_COUNT];
        for (std::uint32_t rest = open; rest; rest &= rest - 1) {
            const int m = std::countr_zero(rest);
            const std::uint32_t c = _exact->class_of(std::size_t{flip_next[m]} * coord::SLICE + slice_next[m]);
            entry[m] = std::size_t(c >> 4) * coord::TWIST + _exact->twist_seen(twist_next[m], c & 15);
        }
        int value[MOVE_COUNT];
        for (std::uint32_t rest = open; rest; rest &= rest - 1) {
            const int m = std::countr_zero(rest);
            value[m] = _exact->entry_mod3(entry[m]);
            open &= ~(static_cast<std::uint32_t>((allowed >> value[m] & 1) ^ 1) << m);
        }
        for (; open; open &= open - 1) {
            const int m = std::countr_zero(open);
            const int child = Mod3Distances::next(here, value[m]);
            if (togo - 1 > 0 && togo - 1 < 5 && child == 0) continue;
            set_move(depth, m);
            if (phase1_exact(twist_next[m], flip_next[m], slice_next[m], child, depth + 1, togo - 1)) return true;
        }
        return false;
    }

    bool phase2_start(int depth1) {
        const int togo = _max_length - depth1;
        // The middle-layer order after phase 1, from the longest still valid prefix.
        int k = std::max(_slices_valid, 1);
        for (; k <= depth1; ++k) _slices[k] = _t.slice_sorted_move[_slices[k - 1] * MOVE_COUNT + _moves[k - 1]];
        _slices_valid = k;
        const int slice_perm = _slices[depth1];
        // Pieces after phase 1, from the longest still valid prefix; corners first since they
        // reject most candidates.
        for (k = std::max(_corners_valid, 1); k <= depth1; ++k) {
            _corners[k] = _corners[k - 1];
            _corners[k].multiply_corners(move_cube(_moves[k - 1]));
        }
        _corners_valid = k;
        const int corners = coord::corner_perm(_corners[depth1]);
        const int hc = _t.corner_slice(corners, slice_perm);
        if (hc > togo) return false;
        for (k = std::max(_edges_valid, 1); k <= depth1; ++k) {
            _edges[k] = _edges[k - 1];
            _edges[k].multiply_edges(move_cube(_moves[k - 1]));
        }
        _edges_valid = k;
        const int edges = coord::edge8_perm(_edges[depth1]);
        const int he = _t.edge_slice(edges, slice_perm);
        if (he > togo) return false;
        const int corner4 = coord::corner_comb(_corners[depth1]);
        const int edge4 = coord::edge4_comb(_edges[depth1]);
        const int hce = _t.corner_edge4(corners, edge4);
        const int hec = _t.edge_corner4(edges, corner4);
        if (hce > togo || hec > togo) return false;
        for (int length2 = std::max({hc, he, hce, hec}); length2 <= togo; ++length2) {
            const int corner_class = _t.corner_class[corners] << 4 | _t.corner_sym[corners];
            const int edge_class = _t.edge_class[edges] << 4 | _t.edge_sym[edges];
            if (phase2(corner_class, edge_class, slice_perm, corner4, edge4, depth1, length2)) {
                _length = depth1 + length2;
                return true;
            }
            if (_stopped) return true;
        }
        return false;
    }

    // `corners`, `edges`: class << 4 | symmetry (the class of solved pieces is 0).
    bool phase2(int corners, int edges, int slice_perm, int corner4, int edge4, int depth, int togo) {
        if (togo == 0) return corners >> 4 == 0 && edges >> 4 == 0 && slice_perm == 0;
        if (tick()) return false;
        const std::uint32_t skip = SKIP2.mask[depth > 0 ? _moves[depth - 1] + 1 : 0];
        const int sym = corners & 15, edge_sym = edges & 15;
        // A move on a class is the move seen through the inverse symmetry on the representative.
        const std::uint16_t* class_next = &_t.corner_class_move[(corners >> 4) * PHASE2_MOVE_COUNT];
        const std::uint8_t* move_back = _t.move_conj[_t.sym_inverse[sym]];
        const std::uint8_t* sym_after = &_t.sym_product[sym * 16];
        const std::uint16_t* edge_class_next = &_t.edge_class_move[(edges >> 4) * PHASE2_MOVE_COUNT];
        const std::uint8_t* edge_move_back = _t.move_conj[_t.sym_inverse[edge_sym]];
        const std::uint8_t* edge_sym_after = &_t.sym_product[edge_sym * 16];
        const std::uint8_t* slice_next = &_t.slice_perm_move[slice_perm * PHASE2_MOVE_COUNT];
        const std::uint8_t* corner4_next = &_t.corner_comb_move[corner4 * PHASE2_MOVE_COUNT];
        const std::uint8_t* edge4_next = &_t.edge4_comb_move[edge4 * PHASE2_MOVE_COUNT];
        // The corner rows of every child first, then the edge rows of those left, each pass
        // without branches so that its loads overlap.
        std::uint32_t open = ~skip & ((1u << PHASE2_MOVE_COUNT) - 1);
        int corner_next[PHASE2_MOVE_COUNT];
        for (std::uint32_t rest = open; rest; rest &= rest - 1) {
            const int k = std::countr_zero(rest);
            const int next = class_next[move_back[k]];
            const int next_sym = sym_after[next & 15];
            corner_next[k] = (next & ~15) | next_sym;
            const int back = _t.sym_inverse[next_sym];
            const std::uint8_t* row = &_t.corner_dist[(next >> 4) * TwoPhaseTables::PHASE2_ROW];
            const int bound = std::max(row[_t.slice_conj[slice_next[k] * 16 + back]],
                                       row[24 + _t.edge4_conj[edge4_next[k] * 16 + back]]);
            open &= ~(static_cast<std::uint32_t>(bound >= togo) << k);
        }
        int edge_next[PHASE2_MOVE_COUNT];
        for (std::uint32_t rest = open; rest; rest &= rest - 1) {
            const int k = std::countr_zero(rest);
            const int next = edge_class_next[edge_move_back[k]];
            const int next_sym = edge_sym_after[next & 15];
            edge_next[k] = (next & ~15) | next_sym;
            const int back = _t.sym_inverse[next_sym];
            const std::uint8_t* row = &_t.edge_dist[(next >> 4) * TwoPhaseTables::PHASE2_ROW];
            const int bound = std::max(row[_t.slice_conj[slice_next[k] * 16 + back]],
                                       row[24 + _t.corner4_conj[corner4_next[k] * 16 + back]]);
            open &= ~(static_cast<std::uint32_t>(bound >= togo) << k);
        }
        for (; open; open &= open - 1) {
            const int k = std::countr_zero(open);
            _moves[depth] = PHASE2_MOVES[k];  // phase-2 moves never feed the piece prefixes
            if (phase2(corner_next[k], edge_next[k], slice_next[k], corner4_next[k], edge4_next[k], depth + 1, togo - 1))
                return true;
            if (_stopped) return false;
        }
        return false;
    }

    // The found moves as a solution of the cube itself.
    std::vector<int> map_back(int variant) const {
        std::vector<int> moves(_moves, _moves + _length);
        if (variant % 2) moves = invert_moves(moves);
        for (int rot = 0; rot < variant / 2; ++rot)
            for (int& m : moves) m = rotate_move_back(m);
        return moves;
    }

    const TwoPhaseTables& _t;
    const Phase1Distances* _exact;
    const int _max_length;
    SearchDeadline _deadline;
    std::uint32_t _nodes = 0;
    bool _stopped = false;
    int _moves[MAX_DEPTH] = {};
    int _length = 0;
    // Cube after each phase-1 prefix, corners and edges apart; entries below *_valid are current.
    CubieCube _corners[MAX_DEPTH];
    CubieCube _edges[MAX_DEPTH];
    int _corners_valid = 1;
    int _edges_valid = 1;
    int _slices[MAX_DEPTH] = {};
    int _slices_valid = 1;
};

}  // namespace

SolveResult TwoPhaseSolver::solve(std::string_view facelets, int max_length, const SearchLimits& limits) const {
    FaceletResult read = cube_from_facelets(facelets);
    if (!read.cube) {
        SolveResult result;
        result.status = SolveStatus::INVALID_CUBE;
        result.cube_error = read.error;
        return result;
    }
    return solve(*read.cube, max_length, limits);
}

SolveResult TwoPhaseSolver::solve(const CubieCube& cube, int max_length, const SearchLimits& limits) const {
    if (!cube.is_reachable()) {
        SolveResult result;
        result.status = SolveStatus::INVALID_CUBE;
        const bool in_range = std::all_of(cube.cp.begin(), cube.cp.end(), [](int v) { return v < 8; }) &&
                              std::all_of(cube.ep.begin(), cube.ep.end(), [](int v) { return v < 12; });
        // The facelet reader tells which rule the pieces break.
        result.cube_error = in_range ? cube_from_facelets(cube_to_facelets(cube)).error : FaceletError::INVALID_CORNER;
        if (result.cube_error == FaceletError::NONE) result.cube_error = FaceletError::INVALID_CORNER;
        return result;
    }
    Search search(_tables, _exact_bound, max_length, limits);
    return search.run(cube);
}

// Written by two_phase_table_writer while building.
extern const unsigned char TWO_PHASE_TABLE_BYTES[];
extern const std::size_t TWO_PHASE_TABLE_BYTE_COUNT;

std::unique_ptr<TwoPhaseTables> built_in_two_phase_tables() {
    auto tables = TwoPhaseTables::from_bytes(TWO_PHASE_TABLE_BYTES, TWO_PHASE_TABLE_BYTE_COUNT);
    // Copied, the carried bytes are not read again: their pages go back instead of keeping the
    // tables twice in memory. Should anything read them, they come back from the file.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(TWO_PHASE_TABLE_BYTES);
    const std::uintptr_t begin = (at + page - 1) & ~(page - 1);
    const std::uintptr_t end = (at + TWO_PHASE_TABLE_BYTE_COUNT) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    return tables;
}

std::unique_ptr<const Phase1Distances> find_phase1_distances() {
    // Beside the program first, then where this build wrote it.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        if (auto found = Phase1Distances::map_file((program.parent_path() / PHASE1_FILE_NAME).c_str())) return found;
    }
#ifdef KORVANE_TWO_PHASE_PHASE1_FILE
    return Phase1Distances::map_file(KORVANE_TWO_PHASE_PHASE1_FILE);
#else
    return nullptr;
#endif
}

TwoPhaseEngine::TwoPhaseEngine()
    : _tables([] {
          // The carried bytes read unless the build went wrong; building them is slow but right.
          auto tables = built_in_two_phase_tables();
          if (!tables) tables = TwoPhaseTables::build();
          tables->phase1_exact = find_phase1_distances();
          return std::unique_ptr<const TwoPhaseTables>(std::move(tables));
      }) {}

TwoPhaseEngine& TwoPhaseEngine::instance() {
    static TwoPhaseEngine engine;
    return engine;
}

TwoPhaseEngine::~TwoPhaseEngine() {
    {
        std::lock_guard lock(_release_mutex);
        _stopping = true;
    }
    _release_wake.notify_all();
    if (_releaser.joinable()) _releaser.join();
}

void IdleRelease::started() {
    ++_running;
    ++_run_length;
}

void IdleRelease::finished(std::int64_t now_ms) {
    if (_running > 0) --_running;
    _last_end = now_ms;
    _pending = true;
}

std::int64_t IdleRelease::wait_ms(std::int64_t now_ms) const {
    if (!_pending || _running > 0) return -1;
    return std::max<std::int64_t>(0, _last_end + _idle_ms - now_ms);
}

bool IdleRelease::due(std::int64_t now_ms) {
    if (!_pending || _running > 0 || now_ms - _last_end < _idle_ms) return false;
    _pending = false;
    _run_length = 0;
    return true;
}

bool TwoPhaseEngine::search_started(const TwoPhaseTables& tables) {
    std::lock_guard lock(_release_mutex);
    const bool in_run = _release.run_length() >= EXACT_BOUND_AFTER_SEARCHES;
    _release.started();
    if (!tables.phase1_exact) return false;
    if (!_releaser.joinable()) {
        _released_table = tables.phase1_exact.get();
        try {
            _releaser = std::thread([this] { release_loop(); });
        } catch (...) {
            // No thread to spare: the pages would stay, so no search maps them.
            return false;
        }
    }
    return in_run;
}

void TwoPhaseEngine::search_finished() {
    {
        std::lock_guard lock(_release_mutex);
        _release.finished(system_clock().now_ms());
    }
    _release_wake.notify_all();
}

void TwoPhaseEngine::release_loop() {
    try {
        std::unique_lock lock(_release_mutex);
        while (!_stopping) {
            const std::int64_t wait = _release.wait_ms(system_clock().now_ms());
            if (wait < 0)
                _release_wake.wait(lock);
            else if (wait > 0)
                _release_wake.wait_for(lock, std::chrono::milliseconds(wait));
            if (!_stopping && _release.due(system_clock().now_ms())) {
                lock.unlock();  // a search starting meanwhile only reads the pages in again
                _released_table->release_pages();
                lock.lock();
            }
        }
    } catch (...) {
        // Nothing to give back then; the pages stay.
    }
}

namespace {

template <class Input>
SolveResult engine_solve(TwoPhaseEngine& engine, const Input& input, int max_length, const SearchLimits& limits) {
    const Clock& clock = limits.clock ? *limits.clock : system_clock();
    const std::int64_t start = clock.now_ms();
    const TwoPhaseTables* tables = engine.tables(limits);
    if (!tables) {
        SolveResult result;
        result.status = engine.build_failed() ? SolveStatus::NO_TABLES : SolveStatus::STOPPED;
        return result;
    }
    SearchLimits rest = limits;
    if (rest.budget_ms >= 0) rest.budget_ms = std::max<std::int64_t>(0, rest.budget_ms - (clock.now_ms() - start));
    const bool exact_bound = engine.search_started(*tables);
    struct Finished {
        TwoPhaseEngine& engine;
        ~Finished() { engine.search_finished(); }
    } finished{engine};
    return TwoPhaseSolver(*tables, exact_bound).solve(input, max_length, rest);
}

}  // namespace

SolveResult TwoPhaseEngine::solve(std::string_view facelets, int max_length, const SearchLimits& limits) {
    return engine_solve(*this, facelets, max_length, limits);
}

SolveResult TwoPhaseEngine::solve(const CubieCube& cube, int max_length, const SearchLimits& limits) {
    return engine_solve(*this, cube, max_length, limits);
}

}  // namespace korvane
