#include "two_phase_test_util.h"

#include "puzzle/random_state_scrambler.h"
#include "puzzle/two_phase_solver.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace korvane {
namespace {

const TwoPhaseTables& solver_tables() {
    const TwoPhaseTables* t = TwoPhaseEngine::instance().tables();
    EXPECT_NE(t, nullptr);
    return *t;
}

// Checks a solution both on the piece model and on the 3x3x3 sticker model.
void expect_solves(const CubieCube& cube, const SolveResult& r, int max_length = TWO_PHASE_MAX_LENGTH) {
    ASSERT_EQ(r.status, SolveStatus::OK);
    EXPECT_LE(static_cast<int>(r.moves.size()), max_length);
    EXPECT_EQ(format_moves(r.moves), r.solution);
    EXPECT_TRUE(apply_moves(cube, r.moves).is_solved()) << r.solution;
    NxNCubeModel model = test::model_of_facelets(cube_to_facelets(cube));
    model.apply_scramble(r.solution);
    EXPECT_TRUE(model.is_solved()) << r.solution;
}

CubieCube superflip() {
    CubieCube c;
    c.eo.fill(1);
    return c;
}

TEST(TwoPhaseSolver, hand_made_cases) {
    TwoPhaseSolver solver(solver_tables());
    struct Case {
        const char* name;
        CubieCube cube;
        int max_moves;
    };
    std::vector<Case> cases = {
        {"solved", CubieCube{}, 0},
        {"superflip", superflip(), TWO_PHASE_MAX_LENGTH},
        {"R U R' U'", apply_moves(CubieCube{}, *parse_moves("R U R' U'")), TWO_PHASE_MAX_LENGTH},
        {"checkerboard", apply_moves(CubieCube{}, *parse_moves("U2 D2 R2 L2 F2 B2")), 6},
    };
    for (int m = 0; m < MOVE_COUNT; ++m) cases.push_back({"one turn", move_cube(m), 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolveResult r = solver.solve(cube_to_facelets(c.cube));
        expect_solves(c.cube, r);
        EXPECT_LE(static_cast<int>(r.moves.size()), c.max_moves) << r.solution;
    }
    EXPECT_EQ(solver.solve(cube_to_facelets(CubieCube{})).solution, "");
    EXPECT_EQ(solver.solve(cube_to_facelets(move_cube(5))).solution, "R");
}

TEST(TwoPhaseSolver, random_states_are_solved_within_21_moves) {
    TwoPhaseSolver solver(solver_tables());
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 150; ++i) {
        CubieCube cube = draw_random_333(rng);
        SCOPED_TRACE(cube_to_facelets(cube));
        expect_solves(cube, solver.solve(cube_to_facelets(cube)));
    }
}

// The search looks at each cube from its three axes and as its inverse, the six taking turns;
// whichever view finds the solution, it must come back as moves of the cube itself. States seen
// from each view, so that every view is where some solution is found.
TEST(TwoPhaseSolver, solutions_found_from_any_view_solve_the_cube) {
    TwoPhaseSolver solver(solver_tables());
    std::mt19937_64 rng(20240612);
    std::vector<CubieCube> starts = {superflip(), apply_moves(CubieCube{}, *parse_moves("R U R' U' F2 D L'"))};
    for (int i = 0; i < 20; ++i) starts.push_back(draw_random_333(rng));
    for (const CubieCube& start : starts) {
        CubieCube turned = start;
        for (int rot = 0; rot < 3; ++rot) {
            for (const CubieCube& cube : {turned, turned.inverse()}) {
                SCOPED_TRACE(cube_to_facelets(cube));
                expect_solves(cube, solver.solve(cube));
            }
            turned = rotate_urf(turned);
        }
    }
}

// The exact table's pages go back once, after a stretch without searches, never while one runs.
TEST(TwoPhaseSolver, idle_release_comes_once_after_the_last_search) {
    struct Step {
        char what;  // s: a search starts, f: one finishes, ?: ask at that time
        std::int64_t at_ms;
        bool due;               // for '?'
        std::int64_t wait_ms;   // for '?', before asking due()
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"no search yet", {{'?', 0, false, -1}, {'?', 100000, false, -1}}},
        {"one search",
         {{'s', 0, false, 0}, {'?', 500, false, -1}, {'f', 1000, false, 0}, {'?', 1000, false, 3000},
          {'?', 3999, false, 1}, {'?', 4000, true, 0}, {'?', 9000, false, -1}}},
        {"overlapping searches wait for the last",
         {{'s', 0, false, 0}, {'s', 10, false, 0}, {'f', 100, false, 0}, {'?', 5000, false, -1},
          {'f', 6000, false, 0}, {'?', 8999, false, 1}, {'?', 9000, true, 0}}},
        {"a search after a release brings another",
         {{'s', 0, false, 0}, {'f', 0, false, 0}, {'?', 3000, true, 0}, {'s', 4000, false, 0},
          {'f', 4100, false, 0}, {'?', 7099, false, 1}, {'?', 7100, true, 0}}},
        {"a search late for the first release delays it",
         {{'s', 0, false, 0}, {'f', 0, false, 0}, {'s', 2000, false, 0}, {'f', 2500, false, 0},
          {'?', 3000, false, 2500}, {'?', 5500, true, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdleRelease release(3000);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at_ms);
            if (step.what == 's') {
                release.started();
            } else if (step.what == 'f') {
                release.finished(step.at_ms);
            } else {
                EXPECT_EQ(release.wait_ms(step.at_ms), step.wait_ms);
                EXPECT_EQ(release.due(step.at_ms), step.due);
            }
        }
    }
}

// A run is the searches since the last release: overlapping or not, they count until the
// pages go back, and only then does the count start again.
TEST(TwoPhaseSolver, idle_release_counts_the_searches_of_a_run) {
    struct Case {
        const char* name;
        const char* steps;        // s: start, f: finish, r: idle_ms later ask due(), expected true
        const char* run_lengths;  // run_length() after each step
    };
    const Case cases[] = {
        {"back to back", "sfsfsf", "112233"},
        {"overlapping", "ssff", "1222"},
        {"a release starts a new run", "sfsfrsf", "1122011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdleRelease release(3000);
        std::int64_t now = 0;
        for (std::size_t i = 0; c.steps[i] != 0; ++i) {
            SCOPED_TRACE(i);
            now += 100;
            if (c.steps[i] == 's') release.started();
            if (c.steps[i] == 'f') release.finished(now);
            if (c.steps[i] == 'r') {
                now += 3000;
                EXPECT_TRUE(release.due(now));
            }
            EXPECT_EQ(release.run_length(), c.run_lengths[i] - '0');
        }
    }
}

TEST(TwoPhaseSolver, invalid_text_fails_with_its_reason) {
    TwoPhaseSolver solver(solver_tables());
    CubieCube twisted;
    twisted.co[3] = 2;
    SolveResult r = solver.solve(cube_to_facelets(twisted));
    EXPECT_EQ(r.status, SolveStatus::INVALID_CUBE);
    EXPECT_EQ(r.cube_error, FaceletError::TWISTED_CORNER);
    EXPECT_TRUE(r.solution.empty());
    EXPECT_EQ(solver.solve("UUU").cube_error, FaceletError::WRONG_LENGTH);
    CubieCube swapped;
    std::swap(swapped.cp[0], swapped.cp[1]);
    EXPECT_EQ(solver.solve(swapped).status, SolveStatus::INVALID_CUBE);
    EXPECT_EQ(solver.solve(swapped).cube_error, FaceletError::PARITY);
    EXPECT_EQ(solver.solve(twisted).cube_error, FaceletError::TWISTED_CORNER);
}

TEST(TwoPhaseSolver, a_length_too_short_finds_nothing) {
    TwoPhaseSolver solver(solver_tables());
    // The superflip needs 20 moves.
    EXPECT_EQ(solver.solve(superflip(), 8).status, SolveStatus::NOT_FOUND);
    EXPECT_EQ(solver.solve(move_cube(3) * move_cube(0), 1).status, SolveStatus::NOT_FOUND);
    expect_solves(move_cube(3) * move_cube(0), solver.solve(move_cube(3) * move_cube(0), 2), 2);
}

TEST(TwoPhaseSolver, abort_flag_and_budget_stop_the_search) {
    TwoPhaseSolver solver(solver_tables());
    std::atomic<bool> abort{true};
    SearchLimits aborted;
    aborted.abort = &abort;
    // An impossible length keeps the search busy until it is stopped.
    EXPECT_EQ(solver.solve(superflip(), 16, aborted).status, SolveStatus::STOPPED);

    test::TestClock clock;
    SearchLimits spent;
    spent.clock = &clock;
    spent.budget_ms = 0;
    EXPECT_EQ(solver.solve(superflip(), 16, spent).status, SolveStatus::STOPPED);

    // A budget that does not run out leaves the result alone.
    SearchLimits roomy;
    roomy.clock = &clock;
    roomy.budget_ms = 1000;
    std::mt19937_64 rng(9);
    CubieCube cube = draw_random_333(rng);
    expect_solves(cube, solver.solve(cube, TWO_PHASE_MAX_LENGTH, roomy));
}

TEST(TwoPhaseSolver, three_threads_at_once) {
    TwoPhaseSolver solver(solver_tables());
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937_64 rng(100 + t);
            for (int i = 0; i < 20; ++i) {
                CubieCube cube = draw_random_333(rng);
                SolveResult r = TwoPhaseEngine::instance().solve(cube_to_facelets(cube));
                if (r.status == SolveStatus::OK && r.moves.size() <= 21 && apply_moves(cube, r.moves).is_solved())
                    ++good;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(good.load(), 60);
    EXPECT_TRUE(TwoPhaseEngine::instance().is_ready());
}

// The program carries tables made while building: they must be what a build makes now, and
// bytes of any other layout must be refused, never read as tables.
TEST(TwoPhaseSolver, carried_tables_are_a_fresh_build_and_other_bytes_are_refused) {
    const std::vector<std::uint8_t> bytes = TwoPhaseTables::build()->to_bytes();
    const auto carried = built_in_two_phase_tables();
    ASSERT_NE(carried, nullptr);
    EXPECT_TRUE(carried->to_bytes() == bytes);
    EXPECT_TRUE(solver_tables().to_bytes() == bytes);
    const auto back = TwoPhaseTables::from_bytes(bytes.data(), bytes.size());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->to_bytes() == bytes);

    struct Bad {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Bad> bad = {{"cut short", bytes}, {"a byte more", bytes}, {"another tag", bytes},
                            {"a first part of another size", bytes}, {"only the tag", {}}};
    bad[0].bytes.pop_back();
    bad[1].bytes.push_back(0);
    bad[2].bytes[7] ^= 1;
    bad[3].bytes[8] += 2;  // the byte count of the first part
    bad[4].bytes.assign(bytes.begin(), bytes.begin() + 8);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(TwoPhaseTables::from_bytes(b.bytes.data(), b.bytes.size()), nullptr);
    }
    EXPECT_EQ(TwoPhaseTables::from_bytes(nullptr, 0), nullptr);
}

// One bound of the phase-2 rows as a table of its own: `width` entries from `offset` of each row.
std::vector<std::uint8_t> row_part(const std::vector<std::uint8_t>& rows, int offset, int width) {
    std::vector<std::uint8_t> part;
    for (std::size_t row = 0; row < rows.size(); row += TwoPhaseTables::PHASE2_ROW)
        part.insert(part.end(), rows.begin() + row + offset, rows.begin() + row + offset + width);
    return part;
}

TEST(TwoPhaseSolver, distance_tables_start_at_solved) {
    const TwoPhaseTables& t = solver_tables();
    // Only the goal has distance 0, and the largest phase-2 distance of each pair stays within
    // the 18 moves that phase 2 ever needs.
    struct Dist {
        const char* name;
        std::vector<std::uint8_t> table;
        int max_distance;
    };
    const Dist dists[] = {
        {"corner-slice", row_part(t.corner_dist, 0, 24), 18},
        {"edge-slice", row_part(t.edge_dist, 0, 24), 18},
        {"corner-edge4", row_part(t.corner_dist, 24, coord::COMB), 18},
        {"edge-corner4", row_part(t.edge_dist, 24, coord::COMB), 18},
    };
    for (const Dist& d : dists) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.table[0], 0);
        EXPECT_EQ(std::count(d.table.begin(), d.table.end(), 0), 1);
        EXPECT_LE(*std::max_element(d.table.begin(), d.table.end()), d.max_distance);
    }
    EXPECT_EQ(row_part(t.corner_dist, 0, 24).size(), std::size_t{TwoPhaseTables::PERM_CLASSES} * 24);
    // No bound overestimates: a cube k phase-2 moves from solved is never judged farther.
    std::mt19937_64 rng(7);
    for (int sample = 0; sample < 200; ++sample) {
        std::vector<int> moves;
        const int length = sample % 12;
        for (int i = 0; i < length; ++i) moves.push_back(PHASE2_MOVES[rng() % PHASE2_MOVE_COUNT]);
        const CubieCube c = apply_moves(CubieCube{}, moves);
        const int corners = coord::corner_perm(c), edges = coord::edge8_perm(c);
        const int slice_perm = coord::slice_sorted(c);
        ASSERT_LT(slice_perm, 24);
        EXPECT_LE(t.corner_slice(corners, slice_perm), length);
        EXPECT_LE(t.edge_slice(edges, slice_perm), length);
        EXPECT_LE(t.corner_edge4(corners, coord::edge4_comb(c)), length);
        EXPECT_LE(t.edge_corner4(edges, coord::corner_comb(c)), length);
    }
}

// The phase-1 pair tables keep distances modulo 3; what the search reads from them must be the
// true distance of each pair.
struct Phase1Pair {
    const char* name;
    const Mod3Distances* table;
    int second_size;  // entries per value of the first coordinate
    const std::vector<std::uint16_t>* first_move;
    const std::vector<std::uint16_t>* second_move;
    int (TwoPhaseTables::*exact)(int, int) const;
};

std::vector<Phase1Pair> phase1_pairs(const TwoPhaseTables& t) {
    return {
        {"flip-slice", &t.flip_slice_dist, coord::SLICE, &t.flip_move, &t.slice_move, &TwoPhaseTables::flip_slice},
        {"twist-slice", &t.twist_slice_dist, coord::SLICE, &t.twist_move, &t.slice_move, &TwoPhaseTables::twist_slice},
        {"twist-flip", &t.twist_flip_dist, coord::FLIP, &t.twist_move, &t.flip_move, &TwoPhaseTables::twist_flip},
    };
}

TEST(TwoPhaseSolver, phase1_tables_hold_the_true_distances) {
    const TwoPhaseTables& t = solver_tables();
    std::mt19937_64 rng(13);
    for (const Phase1Pair& p : phase1_pairs(t)) {
        SCOPED_TRACE(p.name);
        const int first_size = static_cast<int>(p.table->size() / p.second_size);
        ASSERT_EQ(p.table->size(), std::size_t(first_size) * p.second_size);
        EXPECT_EQ((t.*p.exact)(0, 0), 0);
        auto distance = [&](std::size_t i) {
            return (t.*p.exact)(static_cast<int>(i / p.second_size), static_cast<int>(i % p.second_size));
        };
        // A breadth-first distance is the only labelling with 0 at the goal alone and every other
        // entry one more than its nearest neighbour; checked on a sample of entries.
        for (int sample = 0; sample < 3000; ++sample) {
            const std::size_t i = rng() % p.table->size();
            const int d = distance(i);
            ASSERT_LT(p.table->mod3(i), 3);
            EXPECT_EQ(d % 3, p.table->mod3(i));
            EXPECT_LE(d, 12);
            int nearest = 99;
            for (int m = 0; m < MOVE_COUNT; ++m) {
                const std::size_t j = std::size_t{(*p.first_move)[i / p.second_size * MOVE_COUNT + m]} * p.second_size +
                                      (*p.second_move)[i % p.second_size * MOVE_COUNT + m];
                const int dj = distance(j);
                EXPECT_LE(std::abs(dj - d), 1);
                nearest = std::min(nearest, dj);
            }
            if (i != 0) {
                EXPECT_EQ(d, nearest + 1) << i;
            }
        }
    }
    // No bound overestimates: a cube k turns from solved is never judged farther.
    for (int sample = 0; sample < 300; ++sample) {
        const int length = sample % 13;
        CubieCube c;
        for (int k = 0; k < length; ++k) c = c * move_cube(static_cast<int>(rng() % MOVE_COUNT));
        const int twist = coord::twist(c), flip = coord::flip(c), slice = coord::slice_sorted(c) / 24;
        EXPECT_LE(t.flip_slice(flip, slice), length);
        EXPECT_LE(t.twist_slice(twist, slice), length);
        EXPECT_LE(t.twist_flip(twist, flip), length);
        const bool in_subgroup = twist == 0 && flip == 0 && slice == 0;
        EXPECT_EQ(t.flip_slice(flip, slice) == 0 && t.twist_slice(twist, slice) == 0, in_subgroup);
    }
}

TEST(TwoPhaseSolver, distances_on_threads_match_the_single_thread_ones) {
    const TwoPhaseTables& t = solver_tables();
    auto next = [&t](std::size_t i, int m) -> std::size_t {
        return std::size_t{t.twist_move[i / coord::SLICE * MOVE_COUNT + m]} * coord::SLICE +
               t.slice_move[i % coord::SLICE * MOVE_COUNT + m];
    };
    const std::size_t size = std::size_t{coord::TWIST} * coord::SLICE;
    std::vector<std::uint8_t> single(size), shared(size);
    fill_distance_table(single.data(), size, MOVE_COUNT, next);
    for (int threads : {1, 3, 4}) {
        SCOPED_TRACE(threads);
        fill_distance_table_parallel(shared.data(), size, MOVE_COUNT, threads, next);
        EXPECT_TRUE(shared == single);
    }
    // And the stored table is the same distances, modulo 3.
    std::size_t differ = 0;
    for (std::size_t i = 0; i < size; ++i) differ += single[i] % 3 != t.twist_slice_dist.mod3(i);
    EXPECT_EQ(differ, 0u);
    // The search in the packed form gives them too, on any number of threads; the size is odd,
    // so the last byte is only partly entries.
    ASSERT_EQ(size % 4, 1u);
    for (int threads : {1, 3, 4}) {
        SCOPED_TRACE(threads);
        const Mod3Distances packed = Mod3Distances::breadth_first(size, MOVE_COUNT, threads, next);
        ASSERT_EQ(packed.size(), size);
        differ = 0;
        for (std::size_t i = 0; i < size; ++i) differ += single[i] % 3 != packed.mod3(i);
        EXPECT_EQ(differ, 0u);
    }
}

// The phase-2 bounds are kept for one permutation of each symmetry class; read through the
// classes they must give the distance of every plain permutation, as a breadth-first search
// over all of them finds it.
TEST(TwoPhaseSolver, phase2_bounds_through_symmetry_match_the_full_tables) {
    const TwoPhaseTables& t = solver_tables();
    struct Kind {
        const char* name;
        const std::vector<std::uint16_t>* perm_move;
        const std::vector<std::uint8_t>* other_comb_move;
        int (TwoPhaseTables::*by_slice)(int, int) const;
        int (TwoPhaseTables::*by_comb)(int, int) const;
        const std::vector<std::uint16_t>* reps;
        const std::vector<std::uint16_t>* classes;
        const std::vector<std::uint8_t>* syms;
        void (*set)(CubieCube&, int);
        int (*get)(const CubieCube&);
    };
    const Kind kinds[] = {
        {"corners", &t.corner_perm_move, &t.edge4_comb_move, &TwoPhaseTables::corner_slice,
         &TwoPhaseTables::corner_edge4, &t.corner_rep, &t.corner_class, &t.corner_sym, coord::set_corner_perm,
         coord::corner_perm},
        {"edges", &t.edge8_perm_move, &t.corner_comb_move, &TwoPhaseTables::edge_slice,
         &TwoPhaseTables::edge_corner4, &t.edge_rep, &t.edge_class, &t.edge_sym, coord::set_edge8_perm,
         coord::edge8_perm},
    };
    std::mt19937_64 rng(21);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::vector<std::uint8_t> by_slice(std::size_t{coord::CORNER_PERM} * 24);
        fill_distance_table(by_slice.data(), by_slice.size(), PHASE2_MOVE_COUNT, [&](std::size_t i, int k) {
            return std::size_t{(*kind.perm_move)[i / 24 * PHASE2_MOVE_COUNT + k]} * 24 +
                   t.slice_perm_move[i % 24 * PHASE2_MOVE_COUNT + k];
        });
        std::vector<std::uint8_t> by_comb(std::size_t{coord::CORNER_PERM} * coord::COMB);
        fill_distance_table(by_comb.data(), by_comb.size(), PHASE2_MOVE_COUNT, [&](std::size_t i, int k) {
            return std::size_t{(*kind.perm_move)[i / 70 * PHASE2_MOVE_COUNT + k]} * 70 +
                   (*kind.other_comb_move)[i % 70 * PHASE2_MOVE_COUNT + k];
        });
        std::size_t slice_wrong = 0, comb_wrong = 0;
        for (int c = 0; c < coord::CORNER_PERM; ++c) {
            for (int p = 0; p < 24; ++p) slice_wrong += (t.*kind.by_slice)(c, p) != by_slice[c * 24 + p];
            for (int e = 0; e < coord::COMB; ++e) comb_wrong += (t.*kind.by_comb)(c, e) != by_comb[c * 70 + e];
        }
        EXPECT_EQ(slice_wrong, 0u);
        EXPECT_EQ(comb_wrong, 0u);
        // Each permutation is its class's representative seen through its symmetry.
        EXPECT_EQ(kind.reps->size(), std::size_t{TwoPhaseTables::PERM_CLASSES});
        for (int sample = 0; sample < 500; ++sample) {
            const int c = static_cast<int>(rng() % coord::CORNER_PERM);
            CubieCube rep;
            kind.set(rep, (*kind.reps)[(*kind.classes)[c]]);
            EXPECT_EQ(kind.get(conjugate_permutation(rep, (*kind.syms)[c])), c);
        }
    }
}

}  // namespace
}  // namespace korvane
