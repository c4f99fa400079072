// Writes the built-in algorithm set: 32 lists of cases, each case found by
// enumerating the states its category is about and solved with this program's
// own solvers (two-phase for the 3x3x3, the pocket-cube table for the 2x2x2,
// breadth-first search over the models of the other puzzles), plus a few
// well-known algorithms written out by hand and checked here like the rest.
//
//   korvane_algdb_generator <output.tsv>
//
// The output is deterministic (fixed seeds, fixed search budgets are only used
// to shorten a solution already found). See README.md in this folder.
#include "algdb/alg_case_check.h"
#include "puzzle/cubie_cube.h"
#include "puzzle/nxn_cube_model.h"
#include "puzzle/pocket_cube_solver.h"
#include "puzzle/pyraminx_model.h"
#include "puzzle/skewb_model.h"
#include "puzzle/square1_solver.h"
#include "puzzle/two_phase_solver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

using namespace korvane;
using namespace korvane::algcase;

namespace {

struct Row {
    std::string name;
    std::string moves;
    std::string note;
};

struct List {
    std::string size, method, category;
    std::vector<Row> rows;
};

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "generator: " << what << std::endl;
    std::exit(1);
}

void require(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

// ---- 3x3x3 -----------------------------------------------------------------

// A short solution of a whole cube: the two-phase search, then shorter
// lengths for as long as each is found within a small budget.
std::string solve3(const CubieCube& c) {
    TwoPhaseEngine& engine = TwoPhaseEngine::instance();
    SolveResult best = engine.solve(c);
    require(best.status == SolveStatus::OK, "two-phase search failed");
    for (int len = static_cast<int>(best.moves.size()) - 1; len > 0; --len) {
        SearchLimits limits;
        limits.budget_ms = 40;
        SolveResult shorter = engine.solve(c, len, limits);
        if (shorter.status != SolveStatus::OK) break;
        best = shorter;
    }
    require(start_cube3(best.solution) == c, "solution does not start from its case: " + best.solution);
    return best.solution;
}

CubieCube cube_of(std::string_view moves) {
    auto c = start_cube3(moves);
    require(c.has_value(), std::string("no cube state for ") + std::string(moves));
    // start_cube3 gives the state the moves solve; the state the moves make is its inverse.
    return c->inverse();
}

int perm_parity(const std::vector<int>& p) {
    int parity = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j)
            if (p[i] > p[j]) parity ^= 1;
    return parity;
}

// Every last-layer state: corner twists, corner and edge order, edge flips
// (all flips when eo_free, none otherwise); the first two layers solved.
std::vector<CubieCube> ll_states(bool eo_free) {
    std::vector<std::vector<int>> perms;
    std::vector<int> p{0, 1, 2, 3};
    do perms.push_back(p);
    while (std::next_permutation(p.begin(), p.end()));
    std::vector<CubieCube> out;
    for (int co = 0; co < 81; ++co) {
        std::array<int, 4> tw{co % 3, co / 3 % 3, co / 9 % 3, co / 27 % 3};
        if ((tw[0] + tw[1] + tw[2] + tw[3]) % 3) continue;
        for (int eo = 0; eo < (eo_free ? 16 : 1); ++eo) {
            std::array<int, 4> fl{eo & 1, eo >> 1 & 1, eo >> 2 & 1, eo >> 3 & 1};
            if ((fl[0] + fl[1] + fl[2] + fl[3]) % 2) continue;
            for (const auto& cp : perms)
                for (const auto& ep : perms) {
                    if (perm_parity(cp) != perm_parity(ep)) continue;
                    CubieCube c;
                    for (int i = 0; i < 4; ++i) {
                        c.cp[i] = static_cast<std::uint8_t>(cp[i]);
                        c.co[i] = static_cast<std::uint8_t>(tw[i]);
                        c.ep[i] = static_cast<std::uint8_t>(ep[i]);
                        c.eo[i] = static_cast<std::uint8_t>(fl[i]);
                    }
                    out.push_back(c);
                }
        }
    }
    return out;
}

// The distinct cases among states, in the order first met.
std::vector<CubieCube> distinct_by(const std::vector<CubieCube>& states, const std::function<std::string(const CubieCube&)>& key,
                                   const std::function<bool(const CubieCube&)>& keep) {
    std::set<std::string> seen;
    std::vector<CubieCube> out;
    for (const CubieCube& c : states) {
        if (!keep(c)) continue;
        if (seen.insert(key(c)).second) out.push_back(c);
    }
    return out;
}

std::string count_note(const std::string& alg) { return std::to_string(tokens(alg).size()) + " moves"; }

// A table of exact distances for the positions and twists of a few pieces,
// over the 18 face turns: cross, first block.
struct PieceTable {
    std::vector<int> corners, edges;
    std::vector<std::uint8_t> dist;
    std::array<std::array<std::uint8_t, 24>, 18> corner_to{}, edge_to{};

    PieceTable(std::vector<int> c, std::vector<int> e) : corners(std::move(c)), edges(std::move(e)) {
        for (int m = 0; m < 18; ++m) {
            const CubieCube& mc = move_cube(m);
            for (int pos = 0; pos < 8; ++pos)
                for (int i = 0; i < 8; ++i)
                    if (mc.cp[i] == pos)
                        for (int o = 0; o < 3; ++o) corner_to[m][pos * 3 + o] = static_cast<std::uint8_t>(i * 3 + (o + mc.co[i]) % 3);
            for (int pos = 0; pos < 12; ++pos)
                for (int i = 0; i < 12; ++i)
                    if (mc.ep[i] == pos)
                        for (int o = 0; o < 2; ++o) edge_to[m][pos * 2 + o] = static_cast<std::uint8_t>(i * 2 + (o + mc.eo[i]) % 2);
        }
        std::size_t size = 1;
        for (std::size_t i = 0; i < corners.size() + edges.size(); ++i) size *= 24;
        dist.assign(size, 0xFF);
        std::vector<std::uint32_t> frontier{static_cast<std::uint32_t>(index(CubieCube{}))};
        dist[frontier[0]] = 0;
        for (std::uint8_t d = 0; !frontier.empty(); ++d) {
            std::vector<std::uint32_t> next;
            for (std::uint32_t s : frontier)
                for (int m = 0; m < 18; ++m) {
                    const std::uint32_t t = after(s, m);
                    if (dist[t] == 0xFF) {
                        dist[t] = d + 1;
                        next.push_back(t);
                    }
                }
            frontier.swap(next);
        }
    }
    std::size_t index(const CubieCube& c) const {
        std::size_t idx = 0;
        for (int p : corners)
            for (int i = 0; i < 8; ++i)
                if (c.cp[i] == p) idx = idx * 24 + static_cast<std::size_t>(i * 3 + c.co[i]);
        for (int p : edges)
            for (int i = 0; i < 12; ++i)
                if (c.ep[i] == p) idx = idx * 24 + static_cast<std::size_t>(i * 2 + c.eo[i]);
        return idx;
    }
    std::uint32_t after(std::uint32_t s, int m) const {
        const std::size_t k = corners.size() + edges.size();
        std::array<std::uint8_t, 8> v{};
        for (std::size_t i = k; i-- > 0;) {
            v[i] = static_cast<std::uint8_t>(s % 24);
            s /= 24;
        }
        std::uint32_t out = 0;
        for (std::size_t i = 0; i < k; ++i) out = out * 24 + (i < corners.size() ? corner_to[m][v[i]] : edge_to[m][v[i]]);
        return out;
    }
    std::vector<int> solve(const CubieCube& c) const {
        std::vector<int> moves;
        std::uint32_t s = static_cast<std::uint32_t>(index(c));
        while (dist[s] > 0) {
            for (int m = 0; m < 18; ++m) {
                const std::uint32_t t = after(s, m);
                if (dist[t] + 1 == dist[s]) {
                    moves.push_back(m);
                    s = t;
                    break;
                }
            }
        }
        return moves;
    }
};

CubieCube random_cube(std::mt19937& rng) {
    CubieCube c;
    for (int i = 0; i < 40; ++i) c = c * move_cube(static_cast<int>(rng() % 18));
    return c;
}

const char* const POS_NAMES_E[12] = {"UR", "UF", "UL", "UB", "DR", "DF", "DL", "DB", "FR", "FL", "BL", "BR"};

List cross_list() {
    List list{"3x3", "CFOP", "cross", {}};
    PieceTable table({}, {4, 5, 6, 7});
    std::mt19937 rng(20260101);
    std::set<std::size_t> seen;
    // Five cases of each length 1..8 so the list runs from easy to hard.
    std::map<int, std::vector<CubieCube>> by_length;
    for (int tries = 0; tries < 200000; ++tries) {
        CubieCube c = random_cube(rng);
        if (tries % 3 == 0) {
            c = CubieCube{};
            const int n = 1 + static_cast<int>(rng() % 7);
            for (int i = 0; i < n; ++i) c = c * move_cube(static_cast<int>(rng() % 18));
        }
        const int d = table.dist[table.index(c)];
        if (d < 1 || by_length[d].size() >= 5) continue;
        if (!seen.insert(table.index(c)).second) continue;
        by_length[d].push_back(c);
    }
    // The list opens with a well-known seven-move cross whose edges lie on
    // every face; a case of its optimal length found above makes way for it.
    const std::string opening = "R' D' F2 L D B2 R";
    const CubieCube opening_case = *start_cube3(opening);
    const int opening_length = table.dist[table.index(opening_case)];
    std::cerr << "cross: the opening case is " << opening_length << " moves from its cross" << std::endl;
    auto& same_length = by_length[opening_length];
    same_length.erase(std::remove_if(same_length.begin(), same_length.end(),
                                     [&](const CubieCube& c) { return table.index(c) == table.index(opening_case); }),
                      same_length.end());
    if (same_length.size() == 5) same_length.pop_back();
    list.rows.push_back({"Cross 1", opening, "7-move: edges scattered across all faces"});
    int n = 1;
    for (auto& [d, cases] : by_length)
        for (const CubieCube& c : cases) {
            // Only the cross matters: the rest of the case is what the solution leaves.
            const std::vector<int> sol = table.solve(c);
            const std::string alg = format_moves(sol);
            int on_d = 0, solved = 0, middle = 0, on_u = 0;
            for (int i = 0; i < 12; ++i)
                if (c.ep[i] >= 4 && c.ep[i] <= 7) {
                    if (i >= 8) ++middle;
                    else if (i >= 4) {
                        ++on_d;
                        if (c.ep[i] == i && c.eo[i] == 0) ++solved;
                    } else
                        ++on_u;
                }
            std::string note = std::to_string(d) + "-move: ";
            if (on_u && middle && on_d)
                note += "edges scattered across all faces";
            else
                note += std::to_string(on_d) + " on D, " + std::to_string(middle) + " in the middle layer, " +
                        std::to_string(on_u) + " on U";
            note += " (" + std::to_string(solved) + " solved)";
            list.rows.push_back({"Cross " + std::to_string(++n), alg, note});
        }
    require(list.rows.size() == 40, "cross: wrong count");
    return list;
}

// The front-right pair placed as asked, the rest solved except for the last
// layer pieces it displaced (with the twists and order mended).
CubieCube pair_state(int corner_pos, int corner_twist, int edge_pos, int edge_flip) {
    CubieCube c;
    std::swap(c.cp[4], c.cp[corner_pos]);
    c.co[corner_pos] = static_cast<std::uint8_t>(corner_twist);
    std::swap(c.ep[8], c.ep[edge_pos]);
    c.eo[edge_pos] = static_cast<std::uint8_t>(edge_flip);
    // Twists and flips sum to zero and the parities agree, mended on last-layer pieces.
    int tw = 0, fl = 0;
    for (int i = 0; i < 8; ++i) tw += c.co[i];
    for (int i = 0; i < 12; ++i) fl += c.eo[i];
    const int spare_c = corner_pos == 0 ? 1 : 0;
    const int spare_e = edge_pos == 0 ? 1 : 0;
    c.co[spare_c] = static_cast<std::uint8_t>((c.co[spare_c] + 3 - tw % 3) % 3);
    c.eo[spare_e] = static_cast<std::uint8_t>((c.eo[spare_e] + fl) % 2);
    if ((corner_pos != 4) != (edge_pos != 8)) {
        const int a = spare_e, b = (spare_e + 1 == edge_pos) ? spare_e + 2 : spare_e + 1;
        std::swap(c.ep[a], c.ep[b]);
    }
    require(c.is_reachable(), "pair state not reachable");
    return c;
}

List f2l_list() {
    List list{"3x3", "CFOP", "f2l", {}};
    std::vector<CubieCube> states;
    std::vector<std::string> notes;
    std::set<std::string> seen;
    for (int cpos : {0, 1, 2, 3, 4})
        for (int ct = 0; ct < 3; ++ct)
            for (int epos : {0, 1, 2, 3, 8})
                for (int ef = 0; ef < 2; ++ef) {
                    if (cpos == 4 && ct == 0 && epos == 8 && ef == 0) continue;
                    const CubieCube c = pair_state(cpos, ct, epos, ef);
                    if (!seen.insert(fr_pair_key(c)).second) continue;
                    states.push_back(c);
                    std::string note = cpos == 4 ? "corner in the slot" : "corner on U";
                    note += ct == 0 ? " (white down)" : ct == 1 ? " (white right)" : " (white front)";
                    note += epos == 8 ? (ef ? ", edge in the slot flipped" : ", edge in the slot") : ", edge on U";
                    notes.push_back(note);
                }
    require(states.size() == 41, "f2l: wrong count " + std::to_string(states.size()));
    for (std::size_t i = 0; i < states.size(); ++i)
        list.rows.push_back({"F2L " + std::to_string(i + 1), solve3(states[i]), notes[i]});
    return list;
}

List af2l_list() {
    List list{"3x3", "CFOP", "f2l_adv", {}};
    std::vector<CubieCube> states;
    std::set<std::string> seen;
    // The pair's corner stuck in another slot with its edge on U or in its
    // own slot, or its edge stuck in another slot with its corner on U.
    for (int cpos : {5, 6, 7})
        for (int ct = 0; ct < 3; ++ct)
            for (int epos : {0, 1, 2, 3, 8})
                for (int ef = 0; ef < 2; ++ef) {
                    const CubieCube c = pair_state(cpos, ct, epos, ef);
                    if (seen.insert(fr_pair_key(c)).second) states.push_back(c);
                }
    for (int epos : {9, 10, 11})
        for (int ef = 0; ef < 2; ++ef)
            for (int cpos : {0, 1, 2, 3})
                for (int ct = 0; ct < 3; ++ct) {
                    const CubieCube c = pair_state(cpos, ct, epos, ef);
                    if (seen.insert(fr_pair_key(c)).second) states.push_back(c);
                }
    require(states.size() == 54, "af2l: wrong count " + std::to_string(states.size()));
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string name = i < 42 ? "AF2L " + std::to_string(i + 1) : "AF2L " + std::to_string(i - 41) + "a";
        list.rows.push_back({name, solve3(states[i]), "Advanced F2L"});
    }
    return list;
}

// Well-known algorithms, checked below like every generated one.
const std::pair<const char*, const char*> OLL_ALGS[57] = {
    {"Dot", "R U2 R2 F R F' U2 R' F R F'"},
    {"Dot", "F R U R' U' F' f R U R' U' f'"},
    {"Dot", "f R U R' U' f' U' F R U R' U' F'"},
    {"Dot", "f R U R' U' f' U F R U R' U' F'"},
    {"Square", "r' U2 R U R' U r"},
    {"Square", "r U2 R' U' R U' r'"},
    {"Lightning", "r U R' U R U2 r'"},
    {"Lightning", "l' U' L U' L' U2 l"},
    {"Fish", "R U R' U' R' F R2 U R' U' F'"},
    {"Fish", "R U R' U R' F R F' R U2 R'"},
    {"Lightning", "r U R' U R' F R F' R U2 r'"},
    {"Lightning", "M' R' U' R U' R' U2 R U' R r'"},
    {"Knight", "F U R U' R2 F' R U R U' R'"},
    {"Knight", "R' F R U R' F' R F U' F'"},
    {"Knight", "r' U' r R' U' R U r' U r"},
    {"Knight", "r U r' R U R' U' r U' r'"},
    {"Dot", "R U R' U R' F R F' U2 R' F R F'"},
    {"Dot", "r U R' U R U2 r2 U' R U' R' U2 r"},
    {"Dot", "M U R U R' U' M' R' F R F'"},
    {"Dot", "r U R' U' M2 U R U' R' U' M'"},
    {"Cross", "R U2 R' U' R U R' U' R U' R'"},
    {"Cross", "R U2 R2 U' R2 U' R2 U2 R"},
    {"Cross", "R2 D' R U2 R' D R U2 R"},
    {"Cross", "r U R' U' r' F R F'"},
    {"Cross", "F' r U R' U' r' F R"},
    {"Cross", "R U2 R' U' R U' R'"},
    {"Cross", "R U R' U R U2 R'"},
    {"Corners Oriented", "r U R' U' r' R U R U' R'"},
    {"Awkward", "R U R' U' R U' R' F' U' F R U R'"},
    {"Awkward", "F R' F R2 U' R' U' R U R' F2"},
    {"P-shape", "R' U' F U R U' R' F' R"},
    {"P-shape", "L U F' U' L' U L F L'"},
    {"T-shape", "R U R' U' R' F R F'"},
    {"C-shape", "R U R2 U' R' F R U R U' F'"},
    {"Fish", "R U2 R2 F R F' R U2 R'"},
    {"W-shape", "L' U' L U' L' U L U L F' L' F"},
    {"Fish", "F R' F' R U R U' R'"},
    {"W-shape", "R U R' U R U' R' U' R' F R F'"},
    {"Big Lightning", "L F' L' U' L U F U' L'"},
    {"Big Lightning", "R' F R U R' U' F' U R"},
    {"Awkward", "R U R' U R U2 R' F R U R' U' F'"},
    {"Awkward", "R' U' R U' R' U2 R F R U R' U' F'"},
    {"P-shape", "F' U' L' U L F"},
    {"P-shape", "F U R U' R' F'"},
    {"T-shape", "F R U R' U' F'"},
    {"C-shape", "R' U' R' F R F' U R"},
    {"L-shape", "R' U' R' F R F' R' F R F' U R"},
    {"L-shape", "F R U R' U' R U R' U' F'"},
    {"L-shape", "r U' r2 U r2 U r2 U' r"},
    {"L-shape", "r' U r2 U' r2 U' r2 U r'"},
    {"I-shape", "F U R U' R' U R U' R' F'"},
    {"I-shape", "R U R' U R U' B U' B' R'"},
    {"L-shape", "l' U2 L U L' U' L U L' U l"},
    {"L-shape", "r U2 R' U' R U R' U' R U' r'"},
    {"I-shape", "R' F R U R U' R2 F' R2 U' R' U R U R'"},
    {"I-shape", "r' U' r U' R' U R U' R' U R r' U r"},
    {"H-shape", "R U R' U' M' U R U' r'"},
};

List oll_list() {
    List list{"3x3", "CFOP", "oll", {}};
    std::set<std::string> seen;
    for (int i = 0; i < 57; ++i) {
        const auto [shape, moves] = OLL_ALGS[i];
        auto c = start_cube3(moves);
        require(c && f2l_solved(*c), "OLL " + std::to_string(i + 1) + " breaks the first two layers");
        require(seen.insert(ll_key(*c, LL_CO | LL_EO)).second, "OLL " + std::to_string(i + 1) + " repeats a case");
        list.rows.push_back({"OLL " + std::to_string(i + 1) + " (" + shape + ")", moves, ""});
    }
    return list;
}

const std::pair<const char*, const char*> PLL_ALGS[21] = {
    {"Aa Perm", "x R' U R' D2 R U' R' D2 R2 x'"},
    {"Ab Perm", "x R2 D2 R U R' D2 R U' R x'"},
    {"E Perm", "x' R U' R' D R U R' D' R U R' D R U' R' D' x"},
    {"F Perm", "R' U' F' R U R' U' R' F R2 U' R' U' R U R' U R"},
    {"Ga Perm", "R2 U R' U R' U' R U' R2 U' D R' U R D'"},
    {"Gb Perm", "R' U' R U D' R2 U R' U R U' R U' R2 D"},
    {"Gc Perm", "R2 U' R U' R U R' U R2 U D' R U' R' D"},
    {"Gd Perm", "R U R' U' D R2 U' R U' R' U R' U R2 D'"},
    {"H Perm", "M2 U M2 U2 M2 U M2"},
    {"Ja Perm", "x R2 F R F' R U2 r' U r U2 x'"},
    {"Jb Perm", "R U R' F' R U R' U' R' F R2 U' R'"},
    {"Na Perm", "R U R' U R U R' F' R U R' U' R' F R2 U' R' U2 R U' R'"},
    {"Nb Perm", "R' U R U' R' F' U' F R U R' F R' F' R U' R"},
    {"Ra Perm", "R U' R' U' R U R D R' U' R D' R' U2 R'"},
    {"Rb Perm", "R2 F R U R U' R' F' R U2 R' U2 R"},
    {"T Perm", "R U R' U' R' F R2 U' R' U' R U R' F'"},
    {"Ua Perm", "M2 U M U2 M' U M2"},
    {"Ub Perm", "M2 U' M U2 M' U' M2"},
    {"V Perm", "R' U R' U' y R' F' R2 U' R' U R' F R F"},
    {"Y Perm", "F R U' R' U' R U R' F' R U R' U' R' F R F'"},
    {"Z Perm", "M' U M2 U M2 U M' U2 M2"},
};

List pll_list() {
    List list{"3x3", "CFOP", "pll", {}};
    std::set<std::string> seen;
    for (const auto& [name, moves] : PLL_ALGS) {
        auto c = start_cube3(moves);
        require(c && f2l_solved(*c) && ll_corners_oriented(*c) && ll_edges_oriented(*c),
                std::string(name) + " is no PLL");
        require(seen.insert(ll_key(*c, LL_CP | LL_EP)).second, std::string(name) + " repeats a case");
        list.rows.push_back({name, moves, ""});
    }
    return list;
}

std::vector<CubieCube> shape_cases(const std::string& shape, int parts) {
    static const std::vector<CubieCube> states = ll_states(false);
    return distinct_by(states, [parts](const CubieCube& c) { return ll_key(c, parts); },
                       [&shape](const CubieCube& c) { return corner_shape(c) == shape; });
}

List coll_list() {
    List list{"3x3", "Advanced", "coll", {}};
    for (const char* shape : {"AS", "S", "L", "U", "T", "Pi", "H"}) {
        const std::vector<CubieCube> cases = shape_cases(shape, LL_CO | LL_CP);
        require(cases.size() == (std::string(shape) == "H" ? 4u : 6u), std::string("coll ") + shape);
        for (std::size_t i = 0; i < cases.size(); ++i)
            list.rows.push_back({std::string(shape) + " " + std::to_string(i + 1), solve3(cases[i]), "COLL"});
    }
    return list;
}

List zbll_list() {
    List list{"3x3", "ZB", "zbll", {}};
    for (const char* shape : {"T", "U", "L", "Pi", "H", "S", "AS"}) {
        const std::vector<CubieCube> cases = shape_cases(shape, LL_CO | LL_CP | LL_EP);
        require(cases.size() == (std::string(shape) == "H" ? 40u : 72u), std::string("zbll ") + shape);
        for (std::size_t i = 0; i < cases.size(); ++i)
            list.rows.push_back({"ZBLL " + std::string(shape) + " " + std::to_string(i + 1), solve3(cases[i]),
                                 "ZBLL " + std::string(shape)});
        std::cerr << "zbll " << shape << " done" << std::endl;
    }
    return list;
}

// The 27 corner twists of the last layer, solved ones first.
std::vector<std::array<int, 4>> ll_twists() {
    std::vector<std::array<int, 4>> out;
    for (int co = 0; co < 81; ++co) {
        std::array<int, 4> tw{co % 3, co / 3 % 3, co / 9 % 3, co / 27 % 3};
        if ((tw[0] + tw[1] + tw[2] + tw[3]) % 3 == 0) out.push_back(tw);
    }
    return out;
}

// A last slot case: the state that the insert (R U R' and the like) turns into
// a last layer with the given twists and flips.
CubieCube before_insert(const std::array<int, 4>& twists, int flips, const std::string& insert) {
    CubieCube y;
    for (int i = 0; i < 4; ++i) {
        y.co[i] = static_cast<std::uint8_t>(twists[i]);
        y.eo[i] = static_cast<std::uint8_t>(flips >> i & 1);
    }
    return y * cube_of(insert).inverse();
}

List variation_list(const std::string& category, const std::string& prefix, const std::string& insert) {
    List list{"3x3", "Advanced", category, {}};
    int n = 0;
    for (const auto& tw : ll_twists())
        list.rows.push_back({prefix + " " + std::to_string(++n), solve3(before_insert(tw, 0, insert)), prefix});
    return list;
}

// The pair stands with its edge at UR, so the three last-layer edges on U
// are UF, UL and UB, which name the blocks.
constexpr const char* VLS_INSERT = "U R U' R'";

List vls_list() {
    List list{"3x3", "Advanced", "vls", {}};
    // The flips of the last layer after the insert, named by the edges of the
    // case that show their U colour on a side; "NE" when none shows it on top.
    std::map<std::string, int> block_of;
    for (int flips = 1; flips < 16; ++flips) {
        if (__builtin_popcount(static_cast<unsigned>(flips)) % 2) continue;
        const CubieCube x = before_insert({0, 0, 0, 0}, flips, VLS_INSERT);
        std::string label;
        for (int pos : {1, 3, 2})  // UF, UB, UL
            if (x.eo[pos]) label += std::string(label.empty() ? "" : " ") + POS_NAMES_E[pos];
        if (label == "UF UB UL") label = "NE";  // no edge shows U on top
        block_of[label] = flips;
    }
    const char* const labels[7] = {"NE", "UB", "UB UL", "UF", "UF UB", "UF UL", "UL"};
    int row = 0;
    for (const char* label : labels) {
        auto it = block_of.find(label);
        require(it != block_of.end(), std::string("vls block ") + label);
        for (const auto& tw : ll_twists()) {
            ++row;
            const int number = row < 24 ? row : row + 1;
            list.rows.push_back({"VLS " + std::to_string(number), solve3(before_insert(tw, it->second, VLS_INSERT)),
                                 std::string("VLS ") + label});
        }
    }
    return list;
}

List zbls_list() {
    List list{"3x3", "ZB", "zbls", {}};
    const char* const inserts[4] = {"R U R'", "R U' R'", "R U2 R'", "F' U' F"};
    const int flip_sets[5] = {0b0011, 0b0101, 0b0110, 0b1010, 0b1111};
    int n = 0;
    for (const char* insert : inserts)
        for (int flips : flip_sets) {
            const CubieCube x = before_insert({0, 0, 0, 0}, flips, insert);
            std::string note = std::string("pair for ") + insert + ", flip";
            for (int pos = 0; pos < 4; ++pos)
                if (flips >> pos & 1) note += std::string(" ") + POS_NAMES_E[pos];
            note += " (after the insert)";
            list.rows.push_back({"ZBLS " + std::to_string(++n), solve3(x), note});
        }
    return list;
}

List cmll_list() {
    List list{"3x3", "Roux", "cmll", {}};
    for (const char* shape : {"O", "H", "Pi", "U", "T", "S", "AS", "L"}) {
        std::vector<CubieCube> cases = shape_cases(shape, LL_CO | LL_CP);
        if (std::string(shape) == "O")
            cases.erase(std::remove_if(cases.begin(), cases.end(), [](const CubieCube& c) { return ll_key(c, LL_CO | LL_CP) == ll_key(CubieCube{}, LL_CO | LL_CP); }),
                        cases.end());
        std::vector<std::string> names;
        if (std::string(shape) == "O") {
            for (const CubieCube& c : cases) {
                // Adjacent: some AUF leaves two neighbouring corners swapped.
                bool adjacent = false;
                CubieCube s = c;
                for (int a = 0; a < 4; ++a, s = s * move_cube(0)) {
                    int wrong = 0, first = -1, second = -1;
                    for (int i = 0; i < 4; ++i)
                        if (s.cp[i] != i) (wrong++ ? second : first) = i;
                    if (wrong == 2 && (second - first == 1 || second - first == 3)) adjacent = true;
                }
                names.push_back(adjacent ? "CMLL O-Adj" : "CMLL O-Diag");
            }
        } else if (std::string(shape) == "H") {
            names = {"CMLL H-Col", "CMLL H-Row", "CMLL H-Left", "CMLL H-Right"};
        } else {
            for (std::size_t i = 0; i < cases.size(); ++i) names.push_back("CMLL " + std::string(shape) + "-" + std::to_string(i + 1));
        }
        require(names.size() == cases.size(), std::string("cmll ") + shape);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string alg = solve3(cases[i]);
            list.rows.push_back({names[i], alg, std::string(shape == std::string("O") ? "Corners oriented" : shape) +
                                                     " corners, " + count_note(alg)});
        }
    }
    require(list.rows.size() == 42, "cmll count");
    return list;
}


// LSE: which step a case belongs to, read against the centres (an M turn
// moves them) and, for UL and UR, after the U turn that brings the corners home.
enum class LseKind { EO, ULUR, FOUR_C };

LseKind lse_kind(const NxNCubeModel& start) {
    if (lse_bad_edges(start) > 0) return LseKind::EO;
    if (!lse_ulur_placed(start)) return LseKind::ULUR;
    return LseKind::FOUR_C;
}

List fb_list() {
    List list{"3x3", "Roux", "fb", {}};
    // DLF and DBL with DL, FL and BL: the left 1x2x3 block.
    PieceTable table({5, 6}, {6, 9, 10});
    std::mt19937 rng(314159);
    std::set<std::size_t> seen;
    while (list.rows.size() < 8) {
        const CubieCube c = random_cube(rng);
        if (!seen.insert(table.index(c)).second) continue;
        const std::string alg = format_moves(table.solve(c));
        list.rows.push_back({"FB Example " + std::to_string(list.rows.size() + 1), alg,
                             "Left block from a random scramble, " + count_note(alg) + " (optimal)"});
    }
    return list;
}

// Random turns of one move set, never the same layer twice running.
std::string random_sequence(std::mt19937& rng, const std::vector<std::string>& layers, int length) {
    static const char* const amounts[3] = {"", "2", "'"};
    std::string out;
    std::size_t last = layers.size();
    for (int i = 0; i < length; ++i) {
        std::size_t l;
        do l = rng() % layers.size();
        while (l == last);
        last = l;
        out += (out.empty() ? "" : " ") + layers[l] + amounts[rng() % 3];
    }
    return out;
}

List sb_list() {
    List list{"3x3", "Roux", "sb", {}};
    std::mt19937 rng(271828);
    std::set<std::string> seen;
    while (list.rows.size() < 8) {
        const int length = 7 + static_cast<int>(list.rows.size() % 4);
        const std::string alg = random_sequence(rng, {"R", "r", "U", "M"}, length);
        const NxNCubeModel start = cube_start_model(3, alg);
        if (!roux_block_solved(start, true) || roux_block_solved(start, false)) continue;
        std::string key;
        for (const auto& st : start.state) key += st;
        if (!seen.insert(key).second) continue;
        list.rows.push_back({"SB Example " + std::to_string(list.rows.size() + 1), alg,
                             "Right block with the left one kept, " + count_note(alg) + " in R, r, U and M"});
    }
    return list;
}

List lse_list() {
    List list{"3x3", "Roux", "lse", {}};
    std::mt19937 rng(161803);
    // Cases count once up to a U turn before and after them.
    std::set<std::string> seen{cube_case_key_up_to(3, "", "U")};
    int eo = 0, ulur = 0, four_c = 0;
    std::vector<Row> rows_eo, rows_ulur, rows_4c;
    for (int tries = 0; tries < 200000 && (eo < 6 || ulur < 3 || four_c < 3); ++tries) {
        const int length = 5 + static_cast<int>(rng() % 6);
        const std::string alg = random_sequence(rng, {"M", "U"}, length);
        const NxNCubeModel start = cube_start_model(3, alg);
        const LseKind kind = lse_kind(start);
        const bool wanted = (kind == LseKind::EO && eo < 6) || (kind == LseKind::ULUR && ulur < 3) ||
                            (kind == LseKind::FOUR_C && four_c < 3);
        if (!wanted || !seen.insert(cube_case_key_up_to(3, alg, "U")).second) continue;
        if (kind == LseKind::EO)
            rows_eo.push_back({"LSE EO " + std::to_string(++eo), alg, std::to_string(lse_bad_edges(start)) + " edges to orient, " + count_note(alg)});
        else if (kind == LseKind::ULUR)
            rows_ulur.push_back({"LSE UL/UR " + std::to_string(++ulur), alg, "edges oriented, UL and UR to place, " + count_note(alg)});
        else
            rows_4c.push_back({"LSE 4c " + std::to_string(++four_c), alg, "only the M-slice edges left, " + count_note(alg)});
    }
    require(eo == 6 && ulur == 3 && four_c == 3, "lse counts");
    for (auto* rows : {&rows_eo, &rows_ulur, &rows_4c}) list.rows.insert(list.rows.end(), rows->begin(), rows->end());
    return list;
}

// ---- 2x2x2 ------------------------------------------------------------------

const PocketCubeTables& pocket() {
    static const std::unique_ptr<const PocketCubeTables> tables = PocketCubeTables::build();
    return *tables;
}

// Distances to the nearest goal state over the whole 2x2x2.
std::vector<std::uint8_t> pocket_distances(const std::function<bool(int)>& goal) {
    const PocketCubeTables& t = pocket();
    std::vector<std::uint8_t> dist(POCKET_STATES, 0xFF);
    std::vector<int> frontier;
    for (int s = 0; s < POCKET_STATES; ++s)
        if (goal(s)) {
            dist[static_cast<std::size_t>(s)] = 0;
            frontier.push_back(s);
        }
    for (std::uint8_t d = 0; !frontier.empty(); ++d) {
        std::vector<int> next;
        for (int s : frontier)
            for (int m = 0; m < POCKET_MOVE_COUNT; ++m) {
                const int u = t.after(s, m);
                if (dist[static_cast<std::size_t>(u)] == 0xFF) {
                    dist[static_cast<std::size_t>(u)] = d + 1;
                    next.push_back(u);
                }
            }
        frontier.swap(next);
    }
    return dist;
}

// Up to `want` different shortest solutions (then one move longer when
// there are too few), as texts.
std::vector<std::string> pocket_solutions(int state, const std::vector<std::uint8_t>& dist, std::size_t want) {
    const PocketCubeTables& t = pocket();
    std::vector<std::string> out;
    std::vector<int> path;
    std::function<void(int, int)> walk = [&](int s, int left) {
        if (out.size() >= want) return;
        if (out.size() >= want) return;
        if (left == 0) {
            if (dist[static_cast<std::size_t>(s)] == 0) {
                std::vector<int> moves(path.begin(), path.end());
                out.push_back(format_moves(moves));
            }
            return;
        }
        for (int m = 0; m < POCKET_MOVE_COUNT; ++m) {
            if (!path.empty() && path.back() / 3 == m / 3) continue;
            const int u = t.after(s, m);
            if (dist[static_cast<std::size_t>(u)] > left - 1) continue;
            path.push_back(m);
            walk(u, left - 1);
            path.pop_back();
        }
    };
    // Gather a pool, then keep the kindest to the fingers: fewest F turns,
    // then the shortest, with no AUF before the first turn where possible.
    const std::size_t target = want;
    want = 80;
    for (int extra = 0; out.size() < want && extra < 3; ++extra) walk(state, dist[static_cast<std::size_t>(state)] + extra);
    want = target;
    auto cost = [](const std::string& alg) {
        const std::vector<std::string> t = tokens(alg);
        int f = 0;
        for (const std::string& m : t) f += m[0] == 'F';
        return std::make_tuple(f, t.size(), !t.empty() && t[0][0] == 'U', alg);
    };
    std::sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) { return cost(a) < cost(b); });
    if (out.size() > want) out.resize(want);
    return out;
}

int pocket_state(const CubieCube& c) {
    auto idx = pocket_index(c);
    require(idx.has_value(), "no 2x2x2 state");
    return *idx;
}

List cll_list() {
    List list{"2x2", "CLL", "cll", {}};
    const std::vector<std::uint8_t>& dist = pocket().distance;
    for (const auto& [shape, label] : std::vector<std::pair<std::string, std::string>>{
             {"AS", "AS"}, {"H", "H"}, {"L", "L"}, {"Pi", "Pi"}, {"S", "Sune"}, {"T", "T"}, {"U", "U"}}) {
        const std::vector<CubieCube> cases = shape_cases(shape, LL_CO | LL_CP);
        int k = 0;
        for (const CubieCube& c : cases) {
            const std::vector<std::string> algs = pocket_solutions(pocket_state(c), dist, 4);
            require(algs.size() == 4, "cll alternatives");
            ++k;
            for (const std::string& alg : algs) list.rows.push_back({"CLL " + label + " " + std::to_string(k), alg, "2x2 CLL"});
        }
    }
    require(list.rows.size() == 160, "cll count");
    return list;
}

List ortega_oll_list() {
    List list{"2x2", "Ortega", "oll_2x2", {}};
    // Done: every corner shows U or D on top or bottom, the D corners on D.
    const std::vector<std::uint8_t> dist = pocket_distances([](int s) {
        const CubieCube c = pocket_cube(s);
        for (int i = 0; i < 8; ++i)
            if (c.co[i] != 0 || (i >= 4) != (c.cp[i] >= 4)) return false;
        return true;
    });
    for (const auto& [shape, label] : std::vector<std::pair<std::string, std::string>>{
             {"S", "Sune"}, {"AS", "Anti Sune"}, {"Pi", "Pi"}, {"U", "P"}, {"L", "L"}, {"T", "T"}, {"H", "H"}}) {
        const std::vector<CubieCube> cases = shape_cases(shape, LL_CO);
        require(cases.size() == 1, "ortega shape " + shape);
        std::vector<std::string> algs = pocket_solutions(pocket_state(cases[0]), dist, 4);
        // The Sune keeps the four algorithms it is best known by.
        if (label == "Sune") algs = {"R U R' U R U2 R'", "R U R2 U' R2 U R", "R U' L' U R' U' L", "y' R' U2 R U R' U R"};
        require(algs.size() == 4, "ortega alternatives");
        for (const std::string& alg : algs) {
            const auto c = start_cube2(alg);
            require(c && corner_shape(*c) == shape, "ortega " + label + ": " + alg);
            for (int i = 4; i < 8; ++i) require(c->co[i] == 0 && c->cp[i] >= 4, "ortega " + label + " breaks D: " + alg);
            list.rows.push_back({label, alg, "2x2 Ortega OLL"});
        }
    }
    return list;
}

List ortega_pbl_list() {
    List list{"2x2", "Ortega", "pbl", {}};
    const std::vector<std::uint8_t>& dist = pocket().distance;
    // Top swaps: adjacent URF-UBR, diagonal URF-ULB; bottom swaps keep DBL.
    const std::pair<const char*, std::pair<int, int>> cases[6] = {
        {"Adj", {1, 0}}, {"Opp", {2, 0}}, {"Opp Opp", {2, 2}}, {"Adj Adj", {1, 1}}, {"Adj Opp", {1, 2}}, {"Opp Adj", {2, 1}}};
    for (const auto& [name, swaps] : cases) {
        CubieCube c;
        if (swaps.first == 1) std::swap(c.cp[0], c.cp[3]);
        if (swaps.first == 2) std::swap(c.cp[0], c.cp[2]);
        if (swaps.second == 1) std::swap(c.cp[4], c.cp[7]);
        if (swaps.second == 2) std::swap(c.cp[5], c.cp[7]);
        const std::vector<std::string> algs = pocket_solutions(pocket_state(c), dist, 4);
        require(algs.size() == 4, "pbl alternatives");
        for (const std::string& alg : algs) list.rows.push_back({name, alg, "2x2 Ortega PBL"});
    }
    return list;
}


// ---- Big cubes --------------------------------------------------------------

std::string sticker_key(const NxNCubeModel& m) {
    std::string key;
    for (const auto& st : m.state) key += st;
    return key;
}

// A case up to a U turn after its state: alternatives that differ by an AUF
// in front share it.
std::string auf_key(const NxNCubeModel& m) {
    std::string best;
    NxNCubeModel t = m;
    for (int a = 0; a < 4; ++a, t.apply_move("U")) {
        const std::string k = sticker_key(t);
        if (best.empty() || k < best) best = k;
    }
    return best;
}

struct Candidate {
    std::string name;
    std::string moves;
    std::string note;
};

// Slice, trigger, slice back: the edge-pairing moves of reduction.
std::vector<std::string> slice_trigger_algs(const std::vector<std::pair<std::string, std::string>>& slices,
                                            const std::vector<std::string>& triggers) {
    std::vector<std::string> out;
    for (const std::string& t : triggers)
        for (const auto& [in, back] : slices) out.push_back(in + " " + t + " " + back);
    return out;
}

List edge_pairing_list() {
    List list{"4x4", "Yau", "edge_pairing", {}};
    const std::vector<std::pair<std::string, std::string>> slices = {{"Uw'", "Uw"}, {"Dw", "Dw'"}, {"Uw", "Uw'"}, {"Dw'", "Dw"}, {"Uw2", "Uw2"}};
    const std::vector<std::string> triggers = {"R U R' F R' F' R", "R F' U R' F", "L' U' L F L' F' L", "R U' R' F R' F' R"};
    const char* const names[8] = {"Edge Pair Basic", "Last 2 Edges", "Edge Pair Right", "Edge Pair Left",
                                  "Edge Pair Double", "Last 2 Edges Mirror", "Edge Pair Flip", "Edge Pair Back"};
    std::set<std::string> seen;
    for (const std::string& alg : slice_trigger_algs(slices, triggers)) {
        if (list.rows.size() == 8) break;
        const NxNCubeModel start = cube_start_model(4, alg);
        if (!centres_solved(start) || unpaired_edges(start) == 0) continue;
        if (!seen.insert(auf_key(start)).second) continue;
        const int open = unpaired_edges(start);
        list.rows.push_back({names[list.rows.size()], alg, "pairs " + std::to_string(open) + " split edges, centres kept"});
    }
    require(list.rows.size() == 8, "edge pairing count");
    return list;
}

// The 5x5x5 edge pairing category takes two lists; the second must not repeat
// a case of the first.
std::set<std::string> tredge_cases;

List tredge_list() {
    List list{"5x5+", "Reduction", "ep", {}};
    const std::vector<std::pair<std::string, std::string>> slices = {{"Uw'", "Uw"}, {"Dw", "Dw'"}, {"3Uw'", "3Uw"}, {"Dw'", "Dw"}};
    const std::vector<std::string> triggers = {"R U R' F R' F' R", "R F' U R' F"};
    const char* const names[6] = {"5x5 Edge Pair Basic", "5x5 Edge Pair Flip", "5x5 Edge Pair Deep",
                                  "5x5 Last 2 Tredges", "5x5 Edge Pair Mirror", "5x5 Last 2 Tredges Deep"};
    std::set<std::string> seen;
    for (const std::string& alg : slice_trigger_algs(slices, triggers)) {
        if (list.rows.size() == 6) break;
        const NxNCubeModel start = cube_start_model(5, alg);
        if (!centres_solved(start) || unpaired_edges(start) == 0) continue;
        if (!seen.insert(auf_key(start)).second) continue;
        tredge_cases.insert(auf_key(start));
        list.rows.push_back({names[list.rows.size()], alg, "pairs " + std::to_string(unpaired_edges(start)) + " split tredges, centres kept"});
    }
    require(list.rows.size() == 6, "tredge count");
    return list;
}

int unsolved_centre_faces(const NxNCubeModel& m) {
    int faces = 0;
    for (char f : NxNCubeModel::FACE_ORDER) {
        bool one = true;
        for (int r = 1; r < m.n - 1; ++r)
            for (int c = 1; c < m.n - 1; ++c)
                if (m.get_sticker(f, r, c) != m.get_sticker(f, m.n / 2, m.n / 2)) one = false;
        faces += one ? 0 : 1;
    }
    return faces;
}

List centre_list() {
    List list{"5x5+", "Reduction", "cp", {}};
    const std::vector<std::string> commutators = {"Rw U Rw' U'", "Rw U2 Rw'", "2R U 2R' U'", "Rw' U' Rw U", "3Rw U 3Rw' U'", "2R U2 2R'"};
    const std::vector<std::string> last_two = {"Rw U2 Rw' U2 Rw U2 Rw'", "2R U2 2R' U2 2R U2 2R'", "Rw U2 Rw' U2", "2R U2 2R' U2",
                                               "Rw2 U2 Rw2 U2", "2R2 U2 2R2 U2"};
    int n = 0, m2 = 0;
    for (const std::string& alg : commutators) {
        const NxNCubeModel start = cube_start_model(5, alg);
        if (n == 4 || centres_solved(start)) continue;
        list.rows.push_back({"Center Commutator " + std::to_string(++n), alg,
                             "moves centre pieces between " + std::to_string(unsolved_centre_faces(start)) + " faces"});
    }
    for (const std::string& alg : last_two) {
        const NxNCubeModel start = cube_start_model(5, alg);
        if (m2 == 2 || unsolved_centre_faces(start) != 2) continue;
        list.rows.push_back({m2++ == 0 ? "Center Last 2" : "Center Last 2 Alt", alg, "the last two centres, U and one side"});
    }
    require(list.rows.size() == 6, "centre count " + std::to_string(list.rows.size()));
    return list;
}

bool oll_parity_case(const NxNCubeModel& start) {
    return centres_solved(start) && big_f2l_solved(start) && unpaired_edges(start) == 0 && ll_edges_flipped(start) % 2 == 1;
}

bool flipped_tredge_case(const NxNCubeModel& start) {
    return centres_solved(start) && big_f2l_solved(start) && unpaired_edges(start) == 1;
}

std::vector<std::string> with_aufs(const std::string& alg) { return {alg, "U " + alg, "U2 " + alg, "U' " + alg}; }

using NamedAlgs = std::vector<std::pair<std::string, std::string>>;

const NamedAlgs OLL_PARITY_4 = {{"Basic", "Rw U2 x Rw U2 Rw U2 Rw' U2 Lw U2 Rw' U2 Rw U2 Rw' U2 Rw'"},
                                {"Pure", "2R2 B2 U2 2L U2 2R' U2 2R U2 F2 2R F2 2L' B2 2R2"},
                                {"M", "r U2 x r U2 r U2 r' U2 l U2 r' U2 r U2 r' U2 r'"}};
// On the 5x5x5 the wide turns carry the centre slice's neighbours too, so the
// flip is made with the pure form, wide or by single slices.
const NamedAlgs OLL_PARITY_5 = {{"Basic", "Rw2 B2 U2 Lw U2 Rw' U2 Rw U2 F2 Rw F2 Lw' B2 Rw2"},
                                {"Pure", "2R2 B2 U2 2L U2 2R' U2 2R U2 F2 2R F2 2L' B2 2R2"},
                                {"M", "Rw U2 x Rw U2 Rw U2 3Rw' U2 Lw U2 Rw' U2 Rw U2 Rw' U2 Rw'"}};

List flip_parity_list(const std::string& size, const std::string& method, const std::string& category, int n,
                      const std::string& note, const std::function<bool(const NxNCubeModel&)>& check, const NamedAlgs& bases) {
    List list{size, method, category, {}};
    for (const auto& [name, base] : bases)
        for (const std::string& alg : with_aufs(base)) {
            require(check(cube_start_model(n, alg)), size + " parity " + name + " fails: " + alg);
            list.rows.push_back({name, alg, note});
        }
    return list;
}

List pll_parity_list() {
    List list{"4x4", "Yau", "pll_parity", {}};
    const std::string opp = "2R2 U2 2R2 Uw2 2R2 Uw2";
    const NxNCubeModel opp_start = cube_start_model(4, opp);
    const auto opp_order = ll_order(opp_start);
    require(centres_solved(opp_start) && big_f2l_solved(opp_start) && unpaired_edges(opp_start) == 0 &&
                u_face_one_colour(opp_start) && opp_order,
            "opposite edge swap");
    const CubieCube s_p = *opp_order;
    // Every oriented last layer whose corner and edge order differ in parity.
    std::vector<std::vector<int>> perms;
    std::vector<int> p{0, 1, 2, 3};
    do perms.push_back(p);
    while (std::next_permutation(p.begin(), p.end()));
    std::vector<CubieCube> classes;
    std::set<std::string> seen;
    for (const auto& cp : perms)
        for (const auto& ep : perms) {
            if (perm_parity(cp) == perm_parity(ep)) continue;
            CubieCube x;
            for (int i = 0; i < 4; ++i) {
                x.cp[i] = static_cast<std::uint8_t>(cp[i]);
                x.ep[i] = static_cast<std::uint8_t>(ep[i]);
            }
            if (seen.insert(ll_key(x, LL_CP | LL_EP)).second) classes.push_back(x);
        }
    require(classes.size() == 22, "pll parity classes " + std::to_string(classes.size()));
    // Name each class by the 3x3x3 PLL left once the opposite swap is done.
    std::map<std::string, std::string> pll_name;
    for (const auto& [name, moves] : PLL_ALGS) {
        std::string short_name = name;
        short_name.resize(short_name.find(" Perm"));
        pll_name[ll_key(*start_cube3(moves), LL_CP | LL_EP)] = short_name;
    }
    pll_name[ll_key(CubieCube{}, LL_CP | LL_EP)] = "OPP";
    std::vector<std::pair<std::string, CubieCube>> named;
    std::set<std::string> used;
    for (const CubieCube& x : classes) {
        const CubieCube rest = x * s_p.inverse();
        auto it = pll_name.find(ll_key(rest, LL_CP | LL_EP));
        require(it != pll_name.end(), "pll parity rest");
        std::string name = it->second + " Parity";
        // Cases with a name of their own: the plain adjacent edge swap; the four
        // edges cycled as a U turn carries them ("CwO", clockwise, like an O of
        // the Square-1) or the other way ("CCwO"), the corners home; the
        // diagonal corner swap with the edges home ("X").
        CubieCube adj, cw, ccw, diagonal;
        std::swap(adj.ep[0], adj.ep[1]);
        cw.ep = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
        ccw.ep = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11};
        std::swap(diagonal.cp[0], diagonal.cp[2]);
        const std::string key = ll_key(x, LL_CP | LL_EP);
        if (key == ll_key(adj, LL_CP | LL_EP)) name = "Adj Parity";
        if (key == ll_key(cw, LL_CP | LL_EP)) name = "CwO";
        if (key == ll_key(ccw, LL_CP | LL_EP)) name = "CCwO";
        if (key == ll_key(diagonal, LL_CP | LL_EP)) name = "X";
        // Two cases that leave one 3x3x3 case after the opposite swap: the second is "2".
        if (!used.insert(name).second) name += " 2";
        named.emplace_back(name, x);
    }
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        auto rank = [](const std::string& n2) {
            return n2 == "OPP Parity" ? 0 : n2 == "Adj Parity" ? 1 : n2 == "CwO" ? 2 : n2 == "X" ? 4 : 3;
        };
        return rank(a.first) < rank(b.first);
    });
    std::set<std::string> distinct;
    for (const auto& entry : named) require(distinct.insert(entry.first).second, "pll parity name twice: " + entry.first);
    int index = 0;
    for (const auto& [name, x] : named) {
        const std::string base = opp + " " + solve3(x * s_p.inverse());
        const int rows = index == 0 ? 4 : index <= 16 ? 2 : 1;
        const std::vector<std::string> alts = with_aufs(base);
        for (int k = 0; k < rows; ++k) {
            const NxNCubeModel start = cube_start_model(4, alts[static_cast<std::size_t>(k)]);
            const auto order = ll_order(start);
            require(order && ll_key(*order, LL_CP | LL_EP) == ll_key(x, LL_CP | LL_EP) && big_f2l_solved(start) &&
                        centres_solved(start) && unpaired_edges(start) == 0 && u_face_one_colour(start),
                    "pll parity case " + name);
            list.rows.push_back({name, alts[static_cast<std::size_t>(k)], "4x4 PLL Parity"});
        }
        ++index;
    }
    require(list.rows.size() == 41, "pll parity rows");
    return list;
}

List l2e_list() {
    List list{"5x5+", "Reduction", "ep", {}};
    const std::vector<std::pair<std::string, std::string>> slices = {
        {"Dw", "Dw'"}, {"Dw'", "Dw"}, {"3Dw", "3Dw'"}, {"3Dw'", "3Dw"}, {"Uw", "Uw'"}, {"Uw'", "Uw"}, {"3Uw", "3Uw'"}, {"3Uw'", "3Uw"}, {"Dw2", "Dw2"}, {"Uw2", "Uw2"}};
    const std::vector<std::string> triggers = {"R F' U R' F", "R U R' F R' F' R", "L' U' L F L' F' L", "F R' F' R"};
    const int rows_of[13] = {1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 4, 4, 4};
    std::set<std::string> seen = tredge_cases;
    int name = 0;
    for (const std::string& alg : slice_trigger_algs(slices, triggers)) {
        if (name == 13) break;
        const NxNCubeModel start = cube_start_model(5, alg);
        if (!centres_solved(start) || unpaired_edges(start) != 2) continue;
        if (!seen.insert(auf_key(start)).second) continue;
        const std::vector<std::string> alts = with_aufs(alg);
        for (int k = 0; k < rows_of[name]; ++k) list.rows.push_back({"L2E " + std::to_string(name + 1), alts[static_cast<std::size_t>(k)], "5x5 L2E"});
        ++name;
    }
    require(name == 13 && list.rows.size() == 31, "l2e count " + std::to_string(name));
    return list;
}


// ---- Pyraminx and Skewb -----------------------------------------------------

std::string invert_rigid(const std::vector<std::string>& path) {
    std::string out;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const std::string inv = it->back() == '\'' ? it->substr(0, it->size() - 1) : *it + "'";
        out += (out.empty() ? "" : " ") + inv;
    }
    return out;
}

std::string orientation_key(const RigidPuzzleModel& m) {
    const std::vector<std::uint8_t> o = m.orientation_state();
    return std::string(o.begin(), o.end());
}

// Every state within `depth` turns of solved, each with a shortest sequence
// that makes it, in the order breadth-first search meets them.
std::vector<std::pair<std::unique_ptr<RigidPuzzleModel>, std::vector<std::string>>> rigid_bfs(
    const RigidPuzzleModel& solved, const std::vector<std::string>& moves, int depth, RigidPuzzleModel::NotationMode notation) {
    std::vector<std::pair<std::unique_ptr<RigidPuzzleModel>, std::vector<std::string>>> all;
    std::set<std::string> seen{orientation_key(solved)};
    all.emplace_back(solved.clone(), std::vector<std::string>{});
    std::size_t begin = 0;
    for (int d = 0; d < depth; ++d) {
        const std::size_t end = all.size();
        for (std::size_t i = begin; i < end; ++i)
            for (const std::string& mv : moves) {
                auto next = all[i].first->clone();
                next->apply_move(mv, notation);
                if (!seen.insert(orientation_key(*next)).second) continue;
                std::vector<std::string> path = all[i].second;
                path.push_back(mv);
                all.emplace_back(std::move(next), std::move(path));
            }
        begin = end;
    }
    return all;
}

bool pieces_unturned(const RigidPuzzleModel& m, const std::vector<int>& pieces) {
    for (int i : pieces)
        if (m.pieces()[static_cast<std::size_t>(i)].orientation != 0) return false;
    return true;
}

// The model after some U turns that leave the listed pieces unturned; nothing when none does.
std::unique_ptr<RigidPuzzleModel> aligned_by_u(const RigidPuzzleModel& m, const std::vector<int>& pieces) {
    auto t = m.clone();
    for (int k = 0; k < 3; ++k, t->apply_move("U"))
        if (pieces_unturned(*t, pieces)) return t;
    return nullptr;
}

// A case up to a U turn before it and, when `final_auf`, after it.
std::string pyraminx_class_key(const std::vector<std::string>& path, bool final_auf = true) {
    std::string best;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < (final_auf ? 3 : 1); ++b) {
            PyraminxModel m;
            for (int i = 0; i < a; ++i) m.apply_move("U");
            for (const std::string& mv : path) m.apply_move(mv);
            for (int i = 0; i < b; ++i) m.apply_move("U");
            const std::string k = orientation_key(m);
            if (best.empty() || k < best) best = k;
        }
    return best;
}

// A last-four-edges case up to the viewpoint (the V may stand on any face) and
// a U turn after its algorithm.
std::string pyraminx_l4e_key(const std::string& alg) {
    static const PyraminxModel solved;
    std::string best;
    for (const char* post : {"", " U", " U'"}) {
        PyraminxModel m;
        const std::vector<std::string> list = tokens(alg + post);
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            m.apply_move(it->back() == '\'' ? it->substr(0, it->size() - 1) : *it + "'");
        const std::string k = rigid_view_key(solved, m.orientation_state());
        if (best.empty() || k < best) best = k;
    }
    return best;
}

// Pieces of the Pyraminx by PyraminxModel::PIECE_NAMES.
const std::vector<int> PYRA_FIRST_LAYER = {1, 2, 5, 7, 8, 9, 11, 12, 13};  // all but the top edges, centre and tip
const std::vector<int> PYRA_V_AND_REST = {0, 1, 2, 5, 6, 7, 8, 9, 12, 13};  // tips, centres, edges L-R and B-L

List pyraminx_ll_list() {
    List list{"pyraminx", "LBL", "last_layer", {}};
    PyraminxModel solved;
    const auto states = rigid_bfs(solved, {"R", "R'", "U", "U'", "L", "L'"}, 8, std::nullopt);
    std::set<std::string> seen{pyraminx_class_key({})};
    std::vector<std::pair<std::string, std::string>> found;  // alg, kind
    for (const auto& [model, path] : states) {
        if (!pieces_unturned(*model, PYRA_FIRST_LAYER) || !aligned_by_u(*model, {0, 6})) continue;
        if (!seen.insert(pyraminx_class_key(path)).second) continue;
        auto t = aligned_by_u(*model, {0, 6});
        // A top edge is unflipped when it stands as a U turn would carry it.
        PyraminxModel turned;
        turned.apply_move("U");
        const int g = turned.pieces()[3].orientation;
        const int g2 = solved.rotation_group().product(g, g);
        int flipped = 0, moved = 0;
        for (int e : {3, 4, 10}) {
            const int o = t->pieces()[static_cast<std::size_t>(e)].orientation;
            if (o != 0 && o != g && o != g2) ++flipped;
            if (o != 0) ++moved;
        }
        std::string kind = flipped == 0 ? "cycle" : moved == flipped ? "flip" : "bars";
        if (kind == "cycle") kind = t->pieces()[3].orientation == g ? "cycle+" : "cycle-";
        found.emplace_back(invert_rigid(path), kind);
    }
    require(found.size() == 5, "pyraminx last layer cases " + std::to_string(found.size()));
    std::map<std::string, std::string> name_of{{"cycle+", "Sune"}, {"cycle-", "AntiSune"}, {"flip", "2 Flip"}};
    int bars = 0;
    std::map<std::string, std::string> by_name;
    for (const auto& [alg, kind] : found) {
        const std::string name = kind == "bars" ? (bars++ == 0 ? "Lefty Bars" : "Righty Bars") : name_of.at(kind);
        require(by_name.emplace(name, alg).second, "pyraminx name twice: " + name);
    }
    for (const char* name : {"Sune", "AntiSune", "Lefty Bars", "Righty Bars", "2 Flip"})
        list.rows.push_back({name, by_name.at(name), "Pyraminx Last Layer"});
    return list;
}

// The trigger an algorithm opens with, by the Pyraminx names: A B A' B' with a
// U turn is the sexy move ("Sexy" when both turn one way, "Bad Sexy" when they
// turn opposite ways), without one the sledgehammer ("Sledge", primed first)
// or hedgeslammer ("Hedge"); A B A' is an insert ("Sune" when both turn one
// way, "Anti Sune" otherwise); A B ... B' A' is a "Conjugate", A B A (the same
// turn twice around another) a "Double"; anything else "Mixed".
std::string pyraminx_trigger(const std::string& alg) {
    const std::vector<std::string> t = tokens(alg);
    auto prime = [](const std::string& m) { return m.back() == '\''; };
    auto undoes = [&](const std::string& a, const std::string& b) { return a[0] == b[0] && prime(a) != prime(b); };
    if (t.size() >= 4 && t[0][0] != t[1][0] && undoes(t[0], t[2]) && undoes(t[1], t[3])) {
        if (t[0][0] == 'U' || t[1][0] == 'U') return prime(t[0]) == prime(t[1]) ? "Sexy" : "Bad Sexy";
        return prime(t[0]) ? "Sledge" : "Hedge";
    }
    if (t.size() >= 3 && t[0][0] != t[1][0] && undoes(t[0], t[2])) return prime(t[0]) == prime(t[1]) ? "Sune" : "Anti Sune";
    if (t.size() >= 4 && undoes(t[0], t.back()) && undoes(t[1], t[t.size() - 2])) return "Conjugate";
    if (t.size() >= 3 && t[0] == t[2] && t[0][0] != t[1][0]) return "Double";
    return "Mixed";
}

List pyraminx_l4e_list() {
    List list{"pyraminx", "L4E", "l4e", {}};
    PyraminxModel solved;
    // The last edges count once up to the viewpoint and a U turn after the algorithm.
    const auto states = rigid_bfs(solved, {"R", "R'", "U", "U'", "L", "L'", "B", "B'"}, 7, std::nullopt);
    // Every algorithm found for each case, the case in the order first met.
    const std::string solved_key = pyraminx_l4e_key("");
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> algs_of;
    for (const auto& [model, path] : states) {
        if (!aligned_by_u(*model, PYRA_V_AND_REST)) continue;
        const std::string alg = invert_rigid(path);
        const std::string key = pyraminx_l4e_key(alg);
        if (key == solved_key) continue;
        auto& algs = algs_of[key];
        if (algs.empty()) order.push_back(key);
        if (algs.size() < 64) algs.push_back(alg);
    }
    require(order.size() >= 37, "pyraminx l4e cases " + std::to_string(order.size()));
    // The list opens with the best-known triggers, one case each (the shortest
    // algorithm of that trigger); the shortest cases of the rest follow, each
    // with its shortest algorithm.
    std::vector<std::string> ordered;
    std::set<std::string> used;
    for (const char* lead : {"Sune", "Sledge", "Bad Sexy"}) {
        std::string best, best_key;
        for (const std::string& key : order) {
            if (used.count(key)) continue;
            for (const std::string& alg : algs_of[key])
                if (pyraminx_trigger(alg) == lead && (best.empty() || tokens(alg).size() < tokens(best).size())) {
                    best = alg;
                    best_key = key;
                }
        }
        require(!best.empty(), std::string("pyraminx l4e: no ") + lead);
        used.insert(best_key);
        ordered.push_back(best);
    }
    for (const std::string& key : order) {
        if (ordered.size() == 37) break;
        if (used.insert(key).second) ordered.push_back(algs_of[key].front());
    }
    std::map<std::string, int> count;
    for (const std::string& alg : ordered) {
        const std::string trigger = pyraminx_trigger(alg);
        const int k = ++count[trigger];
        list.rows.push_back({k == 1 ? trigger : trigger + " " + std::to_string(k), alg, "Pyraminx L4E"});
    }
    return list;
}


// Skewb cases: breadth-first search over orientation tables rather than the
// model, since a case with one layer solved can lie eight turns deep (over a
// million states). The tables say where each move carries each piece from each
// orientation; the model's own moves fill them.
struct SkewbSearch {
    static constexpr int GROUP = 24;
    std::vector<std::string> moves;
    // next[move][piece][orientation], -1 where the model never showed it.
    std::vector<std::array<std::array<int, GROUP>, SkewbModel::PIECE_COUNT>> next;

    explicit SkewbSearch(std::vector<std::string> m) : moves(std::move(m)), next(moves.size()) {
        for (auto& per_piece : next)
            for (auto& row : per_piece) row.fill(-1);
        // Four turns from solved show every piece in every orientation it takes.
        for (const auto& [model, path] : rigid_bfs(SkewbModel(), moves, 4, "sarah"))
            for (std::size_t mv = 0; mv < moves.size(); ++mv) {
                auto after = model->clone();
                after->apply_move(moves[mv], "sarah");
                for (int p = 0; p < SkewbModel::PIECE_COUNT; ++p)
                    next[mv][static_cast<std::size_t>(p)][static_cast<std::size_t>(model->pieces()[static_cast<std::size_t>(p)].orientation)] =
                        after->pieces()[static_cast<std::size_t>(p)].orientation;
            }
    }

    SkewbOrientations apply(const SkewbOrientations& s, std::size_t mv) const {
        SkewbOrientations t{};
        for (int p = 0; p < SkewbModel::PIECE_COUNT; ++p) {
            const int o = next[mv][static_cast<std::size_t>(p)][s[static_cast<std::size_t>(p)]];
            require(o >= 0, "skewb table has no entry for a piece's orientation");
            t[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(o);
        }
        return t;
    }
};

List skewb_list() {
    List list{"skewb", "SarahAdv", "skewb_oll", {}};
    const SkewbSearch search({"R", "R'", "r", "r'", "B", "B'", "b", "b'", "l", "l'"});
    struct Node {
        SkewbOrientations state;
        int parent;
        int move;
    };
    std::vector<Node> nodes{{skewb_orientations(SkewbModel()), -1, -1}};
    std::unordered_set<std::string> seen{skewb_case_key(nodes[0].state)};
    seen.reserve(4000000);
    auto algorithm = [&](int node) {
        std::vector<std::string> path;
        for (std::size_t n = static_cast<std::size_t>(node); nodes[n].parent >= 0; n = static_cast<std::size_t>(nodes[n].parent))
            path.push_back(search.moves[static_cast<std::size_t>(nodes[n].move)]);
        std::reverse(path.begin(), path.end());
        return invert_rigid(path);
    };
    // A case counts once up to the viewpoint (which face is down, and a turn
    // about it). The search meets every case, shortest first; the list opens
    // with a well-known first case.
    const std::string opening = "y x R b' r' R' r z B' r B";
    std::set<std::string> classes{skewb_class_key("")};
    std::vector<std::string> algs;
    auto offer = [&](const std::string& alg) {
        const SkewbOrientations s = skewb_orientations(skewb_start(alg));
        if (skewb_solved(s) || !skewb_layer_solved(s)) return false;
        if (!classes.insert(skewb_class_key(alg)).second) return false;
        algs.push_back(alg);
        return true;
    };
    require(offer(opening), "skewb: the opening case has no layer solved");
    std::size_t begin = 0;
    // Every Skewb state lies within eleven turns.
    for (int depth = 0; depth < 11; ++depth) {
        const std::size_t end = nodes.size();
        for (std::size_t i = begin; i < end; ++i)
            for (std::size_t mv = 0; mv < search.moves.size(); ++mv) {
                const SkewbOrientations t = search.apply(nodes[i].state, mv);
                if (!seen.insert(skewb_case_key(t)).second) continue;
                nodes.push_back({t, static_cast<int>(i), static_cast<int>(mv)});
                if (skewb_solved(t) || !skewb_layer_solved(t)) continue;
                offer(algorithm(static_cast<int>(nodes.size() - 1)));
            }
        begin = end;
    }
    std::cerr << "skewb cases " << algs.size() << std::endl;
    // Names. Seen with the solved layer down, a case's upper corners are all
    // home, two are turned or all four are. The cases with turned corners are
    // numbered by the centre pattern (in the order the patterns first appear)
    // and the corners: an odd number for four turned corners, the next even
    // number for two, with the same centres. The letters a..d are the cases of
    // one number. The corners-home cases come last: four centres off, five
    // centres off, then the U perm (the first case with three centres cycled)
    // and the others with three centres off. A number holds at most four
    // cases; further corners-home cases, the longest, are left out.
    std::vector<std::string> patterns;
    std::map<std::pair<std::string, int>, std::vector<std::string>> turned;
    std::map<int, std::vector<std::string>> home;  // by centres off
    std::string u_perm;
    for (const std::string& alg : algs) {
        const SkewbOrientations s = skewb_orientations(skewb_start(alg));
        const SkewbLayerView view = skewb_layer_view(s);
        if (view.corners_off == 0) {
            const int off = skewb_centres_off_with_corners_home(s);
            if (off == 3 && u_perm.empty()) {
                u_perm = alg;
                continue;
            }
            if (home[off].size() < 4) home[off].push_back(alg);
            continue;
        }
        if (std::find(patterns.begin(), patterns.end(), view.centres) == patterns.end()) patterns.push_back(view.centres);
        turned[{view.centres, view.corners_off}].push_back(alg);
    }
    require(!u_perm.empty() && home.size() == 3 && home.count(3) && home.count(4) && home.count(5), "skewb corners-home cases");
    // Two numbers at a time, their letters two at a time: 1a 1b 2a 2b 1c 1d 2c 2d.
    auto add_pair = [&](int first, const std::vector<std::string>& odd, const std::vector<std::string>& even) {
        require(odd.size() <= 4 && even.size() <= 4, "skewb case letters");
        for (std::size_t k = 0; k < 4; k += 2)
            for (const auto& [number, cases] : {std::pair{first, &odd}, std::pair{first + 1, &even}})
                for (std::size_t j = k; j < k + 2 && j < cases->size(); ++j)
                    list.rows.push_back({std::to_string(number) + static_cast<char>('a' + j), (*cases)[j], "Skewb Sarah's Advanced"});
    };
    int number = 1;
    for (const std::string& pattern : patterns) {
        require(turned.count({pattern, 4}) && turned.count({pattern, 2}), "skewb centre pattern without both corner cases");
        add_pair(number, turned[{pattern, 4}], turned[{pattern, 2}]);
        number += 2;
    }
    add_pair(number, home[4], home[5]);
    list.rows.push_back({"U Perm", u_perm, "Skewb Sarah's Advanced"});
    add_pair(number + 2, home[3], {});
    require(list.rows.front().moves == opening && list.rows.size() == 131, "skewb list: " + std::to_string(list.rows.size()) + " rows");
    std::cerr << "skewb last name " << list.rows.back().name << ", numbers " << number + 2 << std::endl;
    return list;
}

// ---- Square-1 ------------------------------------------------------------------

// Amounts as the notation writes them, -5..6.
int sq1_amount(int v) {
    v = ((v % 12) + 12) % 12;
    return v > 6 ? v - 12 : v;
}

// Blank-separated "(t,b)" and "/" tokens; a turn of nothing is left out.
std::string sq1_text(const std::vector<Square1Step>& steps) {
    std::string out;
    auto add = [&](const std::string& t) { out += (out.empty() ? "" : " ") + t; };
    for (const Square1Step& st : steps) {
        const int t = sq1_amount(st.top), b = sq1_amount(st.bottom);
        if (t != 0 || b != 0) add("(" + std::to_string(t) + "," + std::to_string(b) + ")");
        if (st.slash) add("/");
    }
    return out;
}

// The algorithm that undoes a path of turns, each followed by a slash, from the
// solved puzzle: its case is where the path ends.
std::string sq1_undo(const std::vector<std::array<int, 2>>& path) {
    // "/ (-tk,-bk) / ... / (-t1,-b1)", as turn-then-slash steps.
    std::vector<Square1Step> steps{{0, 0, true}};
    for (std::size_t i = path.size(); i-- > 0;) steps.push_back({-path[i][0], -path[i][1], i > 0});
    return sq1_text(steps);
}

// Breadth-first search in slashes from the solved puzzle, turns free: one step
// is a turn of the layers and a slash. States are told apart by what label
// shows of each piece, up to a turn of each layer. visit sees every state
// reached first, with its path; the search stops once visit returns true.
void sq1_search(const std::function<char(std::uint8_t)>& label,
                const std::function<bool(const Square1State&, const std::vector<std::array<int, 2>>&)>& visit,
                std::size_t node_limit) {
    const Square1Puzzle& p = square1_puzzle();
    struct Node {
        Square1State state;
        int parent;
        std::array<int, 2> turn;
    };
    auto key_of = [&](const Square1State& s) {
        std::string key;
        for (int base : {0, 12}) {
            std::string layer;
            for (int k = 0; k < 12; ++k) {
                const std::uint8_t piece = s.cells[static_cast<std::size_t>(base + k)];
                const bool start = piece != s.cells[static_cast<std::size_t>(base + (k + 11) % 12)];
                layer += static_cast<char>(label(piece) + (start ? 0 : 32));
            }
            std::string best = layer;
            for (int r = 1; r < 12; ++r) best = std::min(best, layer.substr(static_cast<std::size_t>(r)) + layer.substr(0, static_cast<std::size_t>(r)));
            key += best;
        }
        return key;
    };
    // Small turns first, so the first path found to a state turns least.
    std::vector<std::array<int, 2>> turns;
    for (int t = -5; t <= 6; ++t)
        for (int b = -5; b <= 6; ++b) turns.push_back({t, b});
    std::stable_sort(turns.begin(), turns.end(), [](const auto& x, const auto& y) {
        return std::abs(x[0]) + std::abs(x[1]) < std::abs(y[0]) + std::abs(y[1]);
    });
    std::vector<Node> nodes{{p.solved(), -1, {0, 0}}};
    std::set<std::string> seen{key_of(p.solved())};
    auto path_of = [&](int n) {
        std::vector<std::array<int, 2>> path;
        for (; nodes[static_cast<std::size_t>(n)].parent >= 0; n = nodes[static_cast<std::size_t>(n)].parent)
            path.push_back(nodes[static_cast<std::size_t>(n)].turn);
        std::reverse(path.begin(), path.end());
        return path;
    };
    std::size_t level_begin = 0;
    while (level_begin < nodes.size()) {
        const std::size_t level_end = nodes.size();
        for (std::size_t n = level_begin; n < level_end; ++n) {
            for (const auto& turn : turns) {
                const Square1State turned = p.turn(nodes[n].state, turn[0], turn[1]);
                if (!p.can_slash(turned)) continue;
                const Square1State next = p.slash(turned);
                if (!seen.insert(key_of(next)).second) continue;
                nodes.push_back({next, static_cast<int>(n), turn});
                if (visit(next, path_of(static_cast<int>(nodes.size() - 1)))) return;
                require(nodes.size() < node_limit, "square-1 search ran past its limit");
            }
        }
        level_begin = level_end;
    }
}

// The same algorithm done with the puzzle turned over about the left-right
// axis, so the slash stays on the right: each layer's turn goes to the other
// layer and, as the notation counts turns, changes its sign.
std::string sq1_turned_over(const std::string& alg) {
    std::string out;
    std::size_t i = 0;
    while (i < alg.size()) {
        if (alg[i] != '(') {
            out += alg[i++];
            continue;
        }
        const std::size_t comma = alg.find(',', i), close = alg.find(')', i);
        require(comma != std::string::npos && close != std::string::npos && comma < close, "square-1 turn: " + alg);
        const int top = std::stoi(alg.substr(i + 1, comma - i - 1)), bottom = std::stoi(alg.substr(comma + 1, close - comma - 1));
        out += "(" + std::to_string(-bottom) + "," + std::to_string(-top) + ")";
        i = close + 1;
    }
    return out;
}

int sq1_slashes(const std::string& alg) {
    return static_cast<int>(std::count(alg.begin(), alg.end(), '/'));
}

// What name_of reads off the start state of an algorithm, as the tab builds it.
std::string sq1_start_name(const std::string& alg, const std::function<std::string(const Square1State&)>& name_of) {
    const auto start = square1_start(alg);
    require(start.has_value(), "square-1 start state does not read: " + alg);
    return name_of(*start);
}

List sq1_cubeshape_list() {
    List list{"square1", "Vandenbergh", "cubeshape", {}};
    const Square1Puzzle& p = square1_puzzle();
    std::map<std::string, std::string> alg_of;
    sq1_search([&](std::uint8_t piece) { return p.is_corner(piece) ? 'C' : 'E'; },
               [&](const Square1State& s, const std::vector<std::array<int, 2>>& path) {
                   const std::string name = square1_shape_name(s);
                   if (name != "Square / Square" && !alg_of.count(name)) alg_of[name] = sq1_undo(path);
                   return alg_of.size() == 169;
               },
               100000);
    require(alg_of.size() == 169, "square-1 shapes: " + std::to_string(alg_of.size()));
    const auto& shapes = square1_layer_shape_names();
    auto place = [&](const std::string& name) {
        const std::size_t cut = name.find(" / ");
        const auto top = std::find(shapes.begin(), shapes.end(), name.substr(0, cut)) - shapes.begin();
        const auto bottom = std::find(shapes.begin(), shapes.end(), name.substr(cut + 3)) - shapes.begin();
        return top * 100 + bottom;
    };
    std::vector<std::pair<std::string, std::string>> rows(alg_of.begin(), alg_of.end());
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        if (sq1_slashes(a.second) != sq1_slashes(b.second)) return sq1_slashes(a.second) < sq1_slashes(b.second);
        return place(a.first) < place(b.first);
    });
    // The list holds 168 of the 169 shapes: the last one whose layers differ is
    // left out, since it is its partner with the top and bottom swapped, held
    // the other way up. That partner takes a second algorithm instead, the left
    // out one's algorithm turned over, so a solver who holds the puzzle either
    // way up finds an algorithm.
    const auto last_mixed = std::find_if(rows.rbegin(), rows.rend(), [](const auto& row) {
        const std::size_t cut = row.first.find(" / ");
        return row.first.substr(0, cut) != row.first.substr(cut + 3);
    });
    require(last_mixed != rows.rend(), "square-1 shapes: no shape with two different layers");
    const std::string left_out = last_mixed->first;
    const std::string turned_over = sq1_turned_over(last_mixed->second);
    rows.erase(std::next(last_mixed).base());
    const std::size_t cut = left_out.find(" / ");
    const std::string partner = left_out.substr(cut + 3) + " / " + left_out.substr(0, cut);
    for (const auto& [name, alg] : rows) {
        require(sq1_start_name(alg, square1_shape_name) == name, "square-1 shape " + name);
        list.rows.push_back({name, alg, "SQ1 Cube Shape"});
        if (name != partner) continue;
        require(turned_over != alg && sq1_start_name(turned_over, square1_shape_name) == partner,
                "square-1 shape turned over " + left_out);
        list.rows.push_back({name, turned_over, "SQ1 Cube Shape"});
    }
    require(list.rows.size() == 169, "square-1 cube shape rows");
    std::cerr << "square-1 cube shape: " << rows.size() << " cases, up to " << sq1_slashes(rows.back().second)
              << " slashes; " << left_out << " held as " << partner << std::endl;
    return list;
}

List sq1_co_list() {
    List list{"square1", "Vandenbergh", "co", {}};
    const Square1Puzzle& p = square1_puzzle();
    const std::vector<std::string> order = {"3-1", "2-2", "Adj / Opp", "Opp / Adj", "Opp / Opp", "1-3", "0-4"};
    std::map<std::string, std::string> alg_of;
    const Square1State& solved = p.solved();
    auto home_top = [&](std::uint8_t piece) {
        return std::find(solved.cells.begin(), solved.cells.begin() + 12, piece) != solved.cells.begin() + 12;
    };
    sq1_search([&](std::uint8_t piece) { return !p.is_corner(piece) ? 'E' : home_top(piece) ? 'U' : 'D'; },
               [&](const Square1State& s, const std::vector<std::array<int, 2>>& path) {
                   const std::string name = square1_co_name(s);
                   if (!name.empty() && !alg_of.count(name)) alg_of[name] = sq1_undo(path);
                   return alg_of.size() == order.size();
               },
               4000000);
    for (const std::string& name : order) {
        require(alg_of.count(name) && sq1_start_name(alg_of[name], square1_co_name) == name, "square-1 CO " + name);
        list.rows.push_back({name, alg_of[name], "SQ1 CO"});
    }
    return list;
}

// A state (by default the solved puzzle) with the pieces of each layer put in
// another order: for the corners (or edges) of the top and of the bottom, the
// piece of the solved reading's place order[i] goes to place i.
Square1State sq1_reordered(bool corners, const std::array<int, 4>& top, const std::array<int, 4>& bottom,
                           std::optional<Square1State> from = std::nullopt) {
    const Square1Puzzle& p = square1_puzzle();
    const Square1State s = p.solved();
    Square1State out = from.value_or(s);
    std::map<std::uint8_t, std::uint8_t> put;
    for (int layer = 0; layer < 2; ++layer) {
        // The solved layer's pieces of the kind, clockwise from its first corner.
        std::vector<std::uint8_t> pieces;
        const int base = layer == 0 ? 0 : 12;
        const int dir = p.turn_step(layer == 0) > 0 ? 1 : -1;
        int k0 = 0;
        while (!(p.is_corner(s.cells[static_cast<std::size_t>(base + k0)]) &&
                 s.cells[static_cast<std::size_t>(base + (k0 - dir + 12) % 12)] != s.cells[static_cast<std::size_t>(base + k0)]))
            ++k0;
        for (int i = 0; i < 12; ++i) {
            const int k = ((k0 + dir * i) % 12 + 12) % 12;
            const std::uint8_t piece = s.cells[static_cast<std::size_t>(base + k)];
            if (p.is_corner(piece) == corners && std::find(pieces.begin(), pieces.end(), piece) == pieces.end())
                pieces.push_back(piece);
        }
        const auto& order = layer == 0 ? top : bottom;
        for (std::size_t i = 0; i < 4; ++i) put[pieces[i]] = pieces[static_cast<std::size_t>(order[i])];
    }
    for (auto& cell : out.cells)
        if (put.count(cell)) cell = put[cell];
    return out;
}

const Square1Tables& sq1_tables() {
    static const std::unique_ptr<const Square1Tables> tables = Square1Tables::build();
    return *tables;
}

// The two-phase search's solution (no time budget, so the same on every run).
std::string sq1_solve(const Square1State& s) {
    SearchLimits limits;
    auto best = sq1_tables().solve(s, limits);
    require(best.has_value(), "square-1 two-phase search found nothing");
    return sq1_text(*best);
}

// Slashes first, then the sum of the turns' amounts.
std::pair<int, int> sq1_cost(const std::string& alg) {
    int turning = 0;
    for (const std::string& t : tokens(alg)) {
        if (t == "/") continue;
        const auto turn = Square1Model::parse_layer_turn(t);
        require(turn.has_value(), "square-1 token " + t);
        turning += std::abs(turn->top) + std::abs(turn->bottom);
    }
    return {sq1_slashes(alg), turning};
}

// One row for each pair of layer cases that keep admits. others: orders of the
// other kind of piece that the case leaves free (the edges' order for CP), each
// tried, with the shortest solution kept; none: that kind stays solved.
List sq1_order_list(const std::string& category, const std::string& note, bool corners,
                    const std::vector<std::pair<std::string, std::array<int, 4>>>& layer_cases,
                    const std::function<bool(const std::string&, const std::string&)>& keep,
                    const std::function<std::string(const Square1State&)>& name_of,
                    const std::vector<std::array<int, 4>>& others = {{0, 1, 2, 3}}) {
    List list{"square1", "Vandenbergh", category, {}};
    for (const auto& [top_name, top] : layer_cases)
        for (const auto& [bottom_name, bottom] : layer_cases) {
            if (!keep(top_name, bottom_name)) continue;
            const std::string name = top_name + " / " + bottom_name;
            // The case turned by quarter turns of the layers is the same case; the
            // shortest of their solutions (fewest slashes, then least turning) is kept.
            std::string alg;
            for (const auto& other_top : others)
                for (const auto& other_bottom : others) {
                    const Square1State start =
                        sq1_reordered(corners, top, bottom, sq1_reordered(!corners, other_top, other_bottom));
                    for (int a = 0; a < 4; ++a)
                        for (int b = 0; b < 4; ++b) {
                            const std::string found = sq1_solve(square1_puzzle().turn(start, 3 * a, 3 * b));
                            if (alg.empty() || sq1_cost(found) < sq1_cost(alg)) alg = found;
                        }
                }
            require(sq1_start_name(alg, name_of) == name, "square-1 " + category + " " + name + ": " + alg);
            list.rows.push_back({name, alg, note});
        }
    return list;
}

List sq1_cp_list() {
    const std::vector<std::pair<std::string, std::array<int, 4>>> cases = {
        {"Solved", {0, 1, 2, 3}}, {"Adj", {1, 0, 2, 3}}, {"Opp", {2, 1, 0, 3}}};
    // The edges stay in their layers, in any order: EP comes after. An edge swap
    // with a lone corner swap keeps the parity even, which is far shorter.
    return sq1_order_list("cp", "SQ1 CP", true, cases,
                          [](const std::string& t, const std::string& b) { return t != "Solved" || b != "Solved"; },
                          square1_cp_name, {{0, 1, 2, 3}, {1, 0, 2, 3}, {2, 1, 0, 3}});
}

List sq1_ep_list() {
    // The edge of place i after the reorder is the one of place order[i].
    const std::vector<std::pair<std::string, std::array<int, 4>>> even = {
        {"Solved", {0, 1, 2, 3}}, {"Ua", {0, 2, 3, 1}}, {"Ub", {0, 3, 1, 2}}, {"H", {2, 3, 0, 1}}, {"Z", {1, 0, 3, 2}}};
    const std::vector<std::pair<std::string, std::array<int, 4>>> odd = {
        {"Adj", {1, 0, 2, 3}}, {"Opp", {2, 1, 0, 3}}, {"Oa", {1, 2, 3, 0}}, {"Ob", {3, 0, 1, 2}}, {"W", {1, 3, 0, 2}}};
    auto all = even;
    all.insert(all.end(), odd.begin(), odd.end());
    auto is_odd = [&](const std::string& n) {
        return std::any_of(odd.begin(), odd.end(), [&](const auto& c) { return c.first == n; });
    };
    // Layers of one parity: the others need a parity algorithm first.
    return sq1_order_list("ep", "SQ1 EP", false, all,
                          [&](const std::string& t, const std::string& b) {
                              return is_odd(t) == is_odd(b) && (t != "Solved" || b != "Solved");
                          },
                          square1_ep_name);
}

}  // namespace

int main(int argc, char** argv) {
    // --only c1,c2 writes the lists of those categories alone (to look at or to
    // splice into the table); --square1 the four Square-1 lists.
    std::string only;
    if (argc == 3 && std::string(argv[1]) == "--square1") only = "cubeshape,co,cp,ep_sq1";
    if (argc == 4 && std::string(argv[1]) == "--only") only = argv[2];
    if (argc != 2 && only.empty()) {
        std::cerr << "usage: korvane_algdb_generator [--square1 | --only <categories>] <output.tsv>" << std::endl;
        return 2;
    }
    const std::vector<std::pair<std::string, std::function<List()>>> makers = {
        {"cross", cross_list},
        {"f2l", f2l_list},
        {"f2l_adv", af2l_list},
        {"oll", oll_list},
        {"pll", pll_list},
        {"coll", coll_list},
        {"zbll", zbll_list},
        {"wv", [] { return variation_list("wv", "WV", "R U R'"); }},
        {"vls", vls_list},
        {"fb", fb_list},
        {"sb", sb_list},
        {"cmll", cmll_list},
        {"lse", lse_list},
        {"edge_pairing", edge_pairing_list},
        {"ep", tredge_list},
        {"cp", centre_list},
        {"zbls", zbls_list},
        {"sv", [] { return variation_list("sv", "SV", "R U' R'"); }},
        {"cubeshape", sq1_cubeshape_list},
        {"co", sq1_co_list},
        {"cp_sq1", sq1_cp_list},
        {"ep_sq1", sq1_ep_list},
        {"skewb_oll", skewb_list},
        {"last_layer", pyraminx_ll_list},
        {"l4e", pyraminx_l4e_list},
        {"oll_2x2", ortega_oll_list},
        {"pbl", ortega_pbl_list},
        {"cll", cll_list},
        {"oll_parity", [] { return flip_parity_list("4x4", "Yau", "oll_parity", 4, "4x4 OLL Parity", oll_parity_case, OLL_PARITY_4); }},
        {"pll_parity", pll_parity_list},
        {"l2e", l2e_list},
        {"parity", [] { return flip_parity_list("5x5+", "Reduction", "parity", 5, "5x5 OLL Parity", flipped_tredge_case, OLL_PARITY_5); }},
    };
    std::set<std::string> wanted;
    for (std::size_t b = 0; b < only.size();) {
        std::size_t e = only.find(',', b);
        if (e == std::string::npos) e = only.size();
        wanted.insert(only.substr(b, e - b));
        b = e + 1;
    }
    std::vector<List> lists;
    for (const auto& [key, make] : makers)
        if (wanted.empty() || wanted.count(key)) lists.push_back(make());
    std::ofstream out(argv[argc - 1]);
    out << "# Built-in algorithm set, written by korvane_algdb_generator; do not edit by hand.\n";
    for (const List& list : lists) {
        out << "@\t" << list.size << '\t' << list.method << '\t' << list.category << '\n';
        for (const Row& r : list.rows) out << r.name << '\t' << r.moves << '\t' << r.note << '\n';
    }
    return out ? 0 : 1;
}
