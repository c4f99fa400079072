#include "graphic/solve_method_analyzer.h"

#include <array>
#include <bitset>

namespace korvane {

namespace {

// Sticker indices of the 3x3x3 StickerState: U 0-8, L 9-17, F 18-26, R 27-35,
// B 36-44, D 45-53, centres at 4, 13, 22, 31, 40, 49.
constexpr int U_CENTRE = 4;
constexpr int L_CENTRE = 13;
constexpr int R_CENTRE = 31;
constexpr int D_CENTRE = 49;

template <std::size_t N>
using Piece = std::array<int, N>;

constexpr Piece<2> DF_EDGE = {46, 25};
constexpr Piece<2> DB_EDGE = {52, 43};
constexpr Piece<2> DL_EDGE = {48, 16};
constexpr Piece<2> DR_EDGE = {50, 34};
constexpr Piece<2> FL_EDGE = {21, 14};
constexpr Piece<2> FR_EDGE = {23, 30};
constexpr Piece<2> BL_EDGE = {41, 12};
constexpr Piece<2> BR_EDGE = {39, 32};
constexpr Piece<3> DFL_CORNER = {45, 24, 17};
constexpr Piece<3> DFR_CORNER = {47, 26, 33};
constexpr Piece<3> DBL_CORNER = {51, 44, 15};
constexpr Piece<3> DBR_CORNER = {53, 42, 35};
// The twelve stickers of the four U-layer corners.
constexpr std::array<int, 12> U_CORNER_STICKERS = {0, 2, 6, 8, 9, 11, 18, 20, 27, 29, 36, 38};

// Which stickers show the colour of their own face's centre.
using SolvedMask = std::bitset<SolveMethodAnalyzer::STICKER_COUNT>;

SolvedMask solved_mask(const StickerState& s) {
    SolvedMask mask;
    for (std::size_t i = 0; i < SolveMethodAnalyzer::STICKER_COUNT; ++i) {
        mask[i] = s[i] == s[(i / 9) * 9 + 4];
    }
    return mask;
}

template <std::size_t N>
bool solved(const SolvedMask& m, const Piece<N>& piece) {
    for (int i : piece) {
        if (!m[static_cast<std::size_t>(i)]) return false;
    }
    return true;
}

bool face_solved(const SolvedMask& m, int face) {
    for (int i = face * 9; i < face * 9 + 9; ++i) {
        if (!m[static_cast<std::size_t>(i)]) return false;
    }
    return true;
}

char mark(bool on) { return on ? 'O' : 'X'; }

}  // namespace

void SolveMethodAnalyzer::reset() {
    _detected_method = METHOD_UNKNOWN;
    _method_locked = false;
}

// ZZ's "EO" as this program has always counted it. It is stricter than edge
// orientation: a U- or D-layer position counts only when its U/D sticker shows
// the U or D colour, and a middle-layer position only when its L/R sticker
// shows the L or R colour. So 12 also needs every edge back in its own layer
// (an oriented FR edge sitting at UF does not count). Stored splits and the
// status line depend on this count; keep it here and nowhere else.
int SolveMethodAnalyzer::zz_edge_count(const StickerState& s) {
    if (s.size() != STICKER_COUNT) return 0;
    const std::string& u = s[U_CENTRE];
    const std::string& d = s[D_CENTRE];
    const std::string& l = s[L_CENTRE];
    const std::string& r = s[R_CENTRE];
    int count = 0;
    for (int i : {1, 3, 5, 7, 46, 48, 50, 52}) {
        const std::string& c = s[static_cast<std::size_t>(i)];
        if (c == u || c == d) ++count;
    }
    for (int i : {12, 14, 30, 32}) {
        const std::string& c = s[static_cast<std::size_t>(i)];
        if (c == l || c == r) ++count;
    }
    return count;
}

StageStatus SolveMethodAnalyzer::check_stage(const StickerState& state, bool /*debug*/) {
    StageStatus st;
    if (state.size() != STICKER_COUNT) {
        // Another size's stickers would be read at 3x3x3 positions: report nothing.
        st.debug_info = debug_line(st);
        return st;
    }
    const SolvedMask m = solved_mask(state);
    const bool cube_solved = m.all();

    // CFOP
    CfopStatus& c = st.cfop_status;
    c.cross_edges = {solved(m, DF_EDGE), solved(m, DB_EDGE), solved(m, DL_EDGE), solved(m, DR_EDGE)};
    c.cross = c.cross_edges.f && c.cross_edges.b && c.cross_edges.l && c.cross_edges.r;
    if (c.cross) {
        c.f2l_slots = {solved(m, DFR_CORNER) && solved(m, FR_EDGE), solved(m, DFL_CORNER) && solved(m, FL_EDGE),
                       solved(m, DBR_CORNER) && solved(m, BR_EDGE), solved(m, DBL_CORNER) && solved(m, BL_EDGE)};
        c.f2l_count = int(c.f2l_slots.fr) + int(c.f2l_slots.fl) + int(c.f2l_slots.br) + int(c.f2l_slots.bl);
    }
    c.f2l_all = c.f2l_count == 4;
    c.oll = c.f2l_all && face_solved(m, 0);
    c.pll = c.oll && cube_solved;

    // Roux blocks; ZZ reuses them.
    RouxStatus& r = st.roux_status;
    r.fb_details = {solved(m, DL_EDGE), solved(m, FL_EDGE), solved(m, BL_EDGE), solved(m, DFL_CORNER),
                    solved(m, DBL_CORNER)};
    r.sb_details = {solved(m, DR_EDGE), solved(m, FR_EDGE), solved(m, BR_EDGE), solved(m, DFR_CORNER),
                    solved(m, DBR_CORNER)};
    const FirstBlockDetails& fb = r.fb_details;
    const SecondBlockDetails& sb = r.sb_details;
    r.first_block = fb.dl_edge && fb.fl_edge && fb.bl_edge && fb.dfl_corner && fb.dbl_corner;
    r.second_block = sb.dr_edge && sb.fr_edge && sb.br_edge && sb.dfr_corner && sb.dbr_corner;
    bool u_corners = true;
    for (int i : U_CORNER_STICKERS) u_corners = u_corners && m[static_cast<std::size_t>(i)];
    r.cmll = r.first_block && r.second_block && u_corners;
    r.lse = r.cmll && cube_solved;

    // ZZ
    ZzStatus& z = st.zz_status;
    z.eo_count = zz_edge_count(state);
    z.eo = z.eo_count == 12;
    z.df_correct = c.cross_edges.f;
    z.db_correct = c.cross_edges.b;
    z.eoline = z.eo && z.df_correct && z.db_correct;
    if (z.eoline) {
        z.left_block = r.first_block;
        z.right_block = r.second_block;
    }
    z.f2l = z.left_block && z.right_block;

    if (!_method_locked) {
        const char* found = c.cross ? METHOD_CFOP : z.eoline ? METHOD_ZZ : r.first_block ? METHOD_ROUX : nullptr;
        if (found != nullptr) {
            _detected_method = found;
            _method_locked = true;
        }
    }

    st.method = _detected_method;
    st.cross = c.cross;
    st.f2l_count = c.f2l_count;
    st.f2l_all = c.f2l_all;
    st.oll = c.oll;
    st.pll = c.pll;
    st.eo = z.eo;
    st.eoline = z.eoline;
    st.zz_left_block = z.left_block;
    st.zz_right_block = z.right_block;
    st.zz_f2l = z.f2l;
    st.first_block = r.first_block;
    st.second_block = r.second_block;
    st.cmll = r.cmll;
    st.lse = r.lse;
    st.debug_info = debug_line(st);
    return st;
}

std::string SolveMethodAnalyzer::debug_line(const StageStatus& st) {
    std::string tag;
    if (st.method == METHOD_UNKNOWN) {
        tag = "?";
    } else {
        for (char ch : st.method) tag += (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
    }
    const CrossEdges& e = st.cfop_status.cross_edges;
    std::string line;
    line.reserve(64);
    line += '[';
    line += tag;
    line += "] C:";
    line += mark(st.cross);
    line += '(';
    for (bool on : {e.f, e.b, e.l, e.r}) line += on ? '1' : '0';
    line += ") F2L:";
    line += std::to_string(st.f2l_count);
    line += " | EO:";
    line += std::to_string(st.zz_status.eo_count);
    line += "/12 Line:";
    line += mark(st.eoline);
    line += " | FB:";
    line += mark(st.first_block);
    line += " SB:";
    line += mark(st.second_block);
    return line;
}

}  // namespace korvane
