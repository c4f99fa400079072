#pragma once

// Method-stage analysis of one 3x3x3 sticker state for CFOP, ZZ and Roux.
// Pure logic: no widgets, no settings, no storage.

#include "puzzle/nxn_cube_model.h"

#include <string>

namespace korvane {

// Method codes, as StageStatus::method and the analyzer carry them.
inline constexpr const char* METHOD_UNKNOWN = "unknown";
inline constexpr const char* METHOD_CFOP = "cfop";
inline constexpr const char* METHOD_ZZ = "zz";
inline constexpr const char* METHOD_ROUX = "roux";

struct CrossEdges {
    bool f = false;  // DF
    bool b = false;  // DB
    bool l = false;  // DL
    bool r = false;  // DR
    friend bool operator==(const CrossEdges&, const CrossEdges&) = default;
};

struct F2lSlots {
    bool fr = false;
    bool fl = false;
    bool br = false;
    bool bl = false;
    friend bool operator==(const F2lSlots&, const F2lSlots&) = default;
};

struct CfopStatus {
    bool cross = false;
    CrossEdges cross_edges;
    int f2l_count = 0;
    F2lSlots f2l_slots;
    bool f2l_all = false;
    bool oll = false;
    bool pll = false;
    friend bool operator==(const CfopStatus&, const CfopStatus&) = default;
};

struct ZzStatus {
    bool eo = false;
    int eo_count = 0;  // 0..12, by the count in SolveMethodAnalyzer::zz_edge_count
    bool eoline = false;
    bool df_correct = false;
    bool db_correct = false;
    bool left_block = false;
    bool right_block = false;
    bool f2l = false;
    friend bool operator==(const ZzStatus&, const ZzStatus&) = default;
};

struct FirstBlockDetails {
    bool dl_edge = false;
    bool fl_edge = false;
    bool bl_edge = false;
    bool dfl_corner = false;
    bool dbl_corner = false;
    friend bool operator==(const FirstBlockDetails&, const FirstBlockDetails&) = default;
};

struct SecondBlockDetails {
    bool dr_edge = false;
    bool fr_edge = false;
    bool br_edge = false;
    bool dfr_corner = false;
    bool dbr_corner = false;
    friend bool operator==(const SecondBlockDetails&, const SecondBlockDetails&) = default;
};

struct RouxStatus {
    bool first_block = false;
    FirstBlockDetails fb_details;
    bool second_block = false;
    SecondBlockDetails sb_details;
    bool cmll = false;
    bool lse = false;
    friend bool operator==(const RouxStatus&, const RouxStatus&) = default;
};

// One analysis of a state. The flat flags repeat the ones of the three method
// records, so the split rules and the status line read one record.
struct StageStatus {
    std::string method = METHOD_UNKNOWN;  // the detected method after this check
    bool cross = false;
    int f2l_count = 0;  // solved slots, 0 without a cross
    bool f2l_all = false;
    bool oll = false;
    bool pll = false;
    bool eo = false;
    bool eoline = false;
    bool zz_left_block = false;
    bool zz_right_block = false;
    bool zz_f2l = false;
    bool first_block = false;
    bool second_block = false;
    bool cmll = false;
    bool lse = false;
    std::string debug_info;
    CfopStatus cfop_status;
    ZzStatus zz_status;
    RouxStatus roux_status;
    friend bool operator==(const StageStatus&, const StageStatus&) = default;
};

// Reports which stages of CFOP, ZZ and Roux a 3x3x3 state has completed, and
// fixes the solver's method at the first milestone seen (a cross, an EOLine or
// a Roux first block) until reset. Every test compares stickers with the
// centre of the face they lie on and looks at the D face of the given state,
// so any colour scheme and any whole-cube rotation work.
class SolveMethodAnalyzer {
public:
    static constexpr std::size_t STICKER_COUNT = 54;

    SolveMethodAnalyzer() = default;

    void reset();

    // Analyses the state without changing it. While unlocked, the first check
    // that finds a cross, an EOLine or a first block fixes the method (cross
    // before EOLine before first block when several hold at once).
    // A state that is not a 3x3x3 (not 54 entries) gives the empty status with
    // the method "unknown" and leaves the method and the lock alone.
    // The debug line is built on every call; `debug` is accepted for callers
    // that ask for it explicitly and changes nothing.
    StageStatus check_stage(const StickerState& state, bool debug = false);

    const std::string& detected_method() const { return _detected_method; }
    bool method_locked() const { return _method_locked; }

    // The edge count behind ZZ's "EO", 0..12. See the definition for how it
    // differs from edge orientation.
    static int zz_edge_count(const StickerState& state);

    // The one-line summary of a status, such as
    // "[CFOP] C:O(1111) F2L:4 | EO:12/12 Line:O | FB:O SB:O".
    static std::string debug_line(const StageStatus& status);

private:
    std::string _detected_method = METHOD_UNKNOWN;
    bool _method_locked = false;
};

// The 3D tab creates its live analyzer under this name.
using CFOPAnalyzer = SolveMethodAnalyzer;

}  // namespace korvane
