#include "algdb/alg_categories.h"

namespace korvane {

namespace {

// ---- 3x3x3
constexpr AlgCategoryDef CFOP[] = {
    {"cross", "Cross / クロス", 40},
    {"f2l", "F2L (First 2 Layers)", 41},
    {"f2l_adv", "Advanced F2L (54 cases)", 54},
    {"oll", "OLL (57 cases)", 57},
    {"pll", "PLL (21 cases)", 21},
};
constexpr AlgCategoryDef ROUX[] = {
    {"fb", "First Block", 8},
    {"sb", "Second Block", 8},
    {"cmll", "CMLL", 42},
    {"lse", "LSE (Last Six Edges)", 12},
};
// The counts inside the labels are the sets' usual sizes, not the built-in rows.
constexpr AlgCategoryDef ZB[] = {
    {"zbls", "ZBLS", 20},
    {"zbll", "ZBLL (493 cases)", 472},
};
constexpr AlgCategoryDef ADVANCED[] = {
    {"coll", "COLL", 40},
    {"wv", "Winter Variation (WV)", 27},
    {"sv", "Summer Variation (SV)", 27},
    {"vls", "VLS", 189},
};

// ---- 2x2x2
constexpr AlgCategoryDef ORTEGA[] = {
    {"oll_2x2", "OLL", 28},
    {"pbl", "PBL", 24},
};
constexpr AlgCategoryDef CLL[] = {
    {"cll", "CLL (42 cases)", 160},
};

// ---- 4x4x4
constexpr AlgCategoryDef YAU[] = {
    {"edge_pairing", "Edge Pairing", 8},
    {"oll_parity", "OLL Parity", 12},
    {"pll_parity", "PLL Parity", 41},
};

// ---- 5x5x5 and up
constexpr AlgCategoryDef REDUCTION[] = {
    {"cp", "Center Building (L2C)", 6},
    {"ep", "Edge Pairing (L2E)", 37},
    {"parity", "Parity", 12},
};

// ---- Pyraminx
constexpr AlgCategoryDef PYRA_LBL[] = {
    {"tips", "Tips", 0},
    {"first_layer", "First Layer", 0},
    {"last_layer", "Last Layer", 5},
};
constexpr AlgCategoryDef PYRA_L4E[] = {
    {"v_shape", "V (Top + 1 Edge)", 0},
    {"l4e", "L4E (Last 4 Edges)", 37},
};
constexpr AlgCategoryDef PYRA_TOP_FIRST[] = {
    {"top_layer", "Top Layer", 0},
    {"pyra_oll", "Bottom Edges (OLL)", 0},
    {"pyra_pbl", "Bottom Permutation (PBL)", 0},
};
constexpr AlgCategoryDef PYRA_OKA[] = {
    {"pyra_eo", "Edge Orientation", 0},
    {"pyra_ep", "Edge Permutation", 0},
};

// ---- Square-1
constexpr AlgCategoryDef VANDENBERGH[] = {
    {"cubeshape", "Cubeshape", 169},
    {"co", "CO (Corner Orientation)", 7},
    {"ep", "EP (Edge Permutation)", 49},
    {"cp", "CP (Corner Permutation)", 8},
    {"parity", "Parity", 0},
};
constexpr AlgCategoryDef CSP[] = {
    {"csp_algs", "Cubeshape + Parity", 0},
    {"adv_cubeshape", "Advanced Cubeshape", 0},
};
constexpr AlgCategoryDef LIN[] = {
    {"lin_fb", "FB (First Block)", 0},
    {"lin_sb", "SB (Second Block)", 0},
    {"lin_l6ep", "L6EP (Last 6 Edge Perm)", 0},
};

// ---- Skewb
constexpr AlgCategoryDef SARAH[] = {
    {"first_face", "First Face", 0},
    {"opposite_face", "Opposite Face (4 Algs)", 0},
    {"pbl_skewb", "PBL (Permute Both Layers)", 0},
};
constexpr AlgCategoryDef SARAH_ADV[] = {
    {"skewb_oll", "1-Look OLL", 131},
    {"skewb_1look_pbl", "1-Look PBL", 0},
};
constexpr AlgCategoryDef INTERMEDIATE[] = {
    {"skewb_triggers", "Sledge / Hedge Combos", 0},
    {"skewb_corners", "Corner Twist Cases", 0},
};

constexpr AlgMethodDef METHODS_3X3[] = {
    {"CFOP", "📁 CFOP", CFOP},
    {"Roux", "📁 Roux", ROUX},
    {"ZB", "📁 ZB Method", ZB},
    {"Advanced", "📁 Advanced / 上級手順", ADVANCED},
};
constexpr AlgMethodDef METHODS_2X2[] = {
    {"Ortega", "📁 Ortega", ORTEGA},
    {"CLL", "📁 CLL", CLL},
};
constexpr AlgMethodDef METHODS_4X4[] = {
    {"Yau", "📁 Yau Method", YAU},
};
constexpr AlgMethodDef METHODS_5X5[] = {
    {"Reduction", "📁 Reduction", REDUCTION},
};
constexpr AlgMethodDef METHODS_PYRAMINX[] = {
    {"LBL", "📁 Layer by Layer", PYRA_LBL},
    {"L4E", "📁 Intuitive / L4E", PYRA_L4E},
    {"TopFirst", "📁 Top-First", PYRA_TOP_FIRST},
    {"Oka", "📁 Oka / 1-Flip", PYRA_OKA},
};
constexpr AlgMethodDef METHODS_SQUARE1[] = {
    {"Vandenbergh", "📁 Vandenbergh", VANDENBERGH},
    {"CSP", "📁 CSP (Cubeshape Parity)", CSP},
    {"Lin", "📁 Lin Method", LIN},
};
constexpr AlgMethodDef METHODS_SKEWB[] = {
    {"Sarah", "📁 Sarah Method", SARAH},
    {"SarahAdv", "📁 Sarah Advanced", SARAH_ADV},
    {"Intermediate", "📁 Intermediate Triggers", INTERMEDIATE},
};

constexpr AlgPuzzleDef PUZZLES[] = {
    {"3x3", "🧊 3x3x3", METHODS_3X3},
    {"2x2", "🧊 2x2x2", METHODS_2X2},
    {"4x4", "🧊 4x4x4", METHODS_4X4},
    {"5x5+", "🧊 5x5x5+", METHODS_5X5},
    {"pyraminx", "🔶 Pyraminx", METHODS_PYRAMINX},
    {"square1", "🔲 Square-1", METHODS_SQUARE1},
    {"skewb", "🔷 Skewb", METHODS_SKEWB},
};

}  // namespace

std::span<const AlgPuzzleDef> alg_puzzles() { return PUZZLES; }

const AlgPuzzleDef* find_alg_puzzle(std::string_view size_key) {
    for (const AlgPuzzleDef& p : PUZZLES)
        if (p.size_key == size_key) return &p;
    return nullptr;
}

const AlgMethodDef* find_alg_method(std::string_view size_key, std::string_view method_key) {
    const AlgPuzzleDef* puzzle = find_alg_puzzle(size_key);
    if (!puzzle) return nullptr;
    for (const AlgMethodDef& m : puzzle->methods)
        if (m.key == method_key) return &m;
    return nullptr;
}

const AlgCategoryDef* find_alg_category(std::string_view size_key, std::string_view method_key,
                                        std::string_view category_key) {
    const AlgMethodDef* method = find_alg_method(size_key, method_key);
    if (!method) return nullptr;
    for (const AlgCategoryDef& c : method->categories)
        if (c.key == category_key) return &c;
    return nullptr;
}

}  // namespace korvane
