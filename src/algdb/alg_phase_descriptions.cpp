/*
 * Keeps a fixed table of category texts and finds one by a linear search for its key. A caller
 * that knows the puzzle uses the lookup with two keys, which replaces two Square-1 keys by keys of
 * their own and hands everything else to the lookup with one key. The table is constant and
 * nothing is built at run time, so the functions can be called in any order.
 */
#include "algdb/alg_phase_descriptions.h"

namespace korvane {

namespace {

// Keys must be unique: the search stops at the first match, so a second entry with the same key
// would never be found by it. The views point to string literals, which last as long as the
// program, so returned texts can be kept without copying.
constexpr AlgPhaseDescription DESCRIPTIONS[] = {
    // 3x3x3
    {"cross", "Cross / クロス: 底面（白面）の十字を作る。4つのエッジをD面センターの周りに正しい色で配置する。"},
    {"f2l", "F2L (First 2 Layers): コーナーとエッジをペアにして4つのスロットに入れ、下の2層を完成させる。"},
    {"f2l_adv", "Advanced F2L: 難しい配置のペアやスロットが埋まった場合の応用手順。持ち替えを減らし、少ない手数でペアを入れる。"},
    {"oll", "OLL (Orientation of Last Layer): 上面の色（黄色）を全て上に向ける。側面の色は問わない。"},
    {"pll", "PLL (Permutation of Last Layer): 上面のパーツの位置を入れ替えて完成させる。向きはOLLで揃っている。"},
    {"coll", "COLL (Corners of Last Layer): 上面エッジの向きが揃った状態で、コーナーの向きと位置を同時に揃える。残りはエッジの入れ替えだけになる。"},
    {"zbll", "ZBLL (Zborowski-Bruchem Last Layer): エッジの向きが揃った最終層を、1手順で一度に完成させる。"},
    {"wv", "WV (Winter Variation): 最後のF2LペアをR U R'の形で入れると同時に、上面コーナーの向きを揃える。"},
    {"sv", "SV (Summer Variation): 最後のF2LペアをR U' R'の形で入れると同時に、上面コーナーの向きを揃える。"},
    {"vls", "VLS (Valk Last Slot): 上面エッジの向きが揃った状態で最後のペアを入れ、同時に上面コーナーの向きも揃える。"},
    {"zbls", "ZBLS (Zborowski-Bruchem Last Slot): 最後のF2Lペアを入れると同時に上面エッジの向きを揃え、ZBLLにつなげる。"},
    // 2x2x2
    {"oll_2x2", "2x2 OLL: 1面を作った後、上面の色を全て上に向ける。"},
    {"cll", "CLL (Corners of Last Layer): 1層目を揃えた後、上面コーナーの向きと位置を1手順で揃えて完成させる。"},
    {"pbl", "PBL (Permutation of Both Layers): 上下の面の色が揃った状態で、両層のコーナーの位置を同時に入れ替えて完成させる。"},
    // Roux
    {"fb", "FB (First Block): 左側に1x2x3のブロックを作る。"},
    {"sb", "SB (Second Block): M列とU面を崩してよい状態で、右側に2つ目の1x2x3ブロックを作る。"},
    {"cmll", "CMLL (Corners of Last Layer): M列を気にせず、上面の4つのコーナーの向きと位置を揃える。"},
    {"lse", "LSE (Last Six Edges): MとUだけを使い、残った6つのエッジの向きと位置を揃える。"},
    // Big cubes
    {"edge_pairing", "Edge Pairing / エッジペアリング: 同じ組のエッジを1本にまとめ、3x3のエッジとして扱えるようにする。"},
    {"oll_parity", "OLL Parity: 3x3では起こらない、最終層のエッジ1本だけが反転した状態を直す。"},
    {"pll_parity", "PLL Parity: 3x3では起こらない、2つのパーツだけが入れ替わった状態を直す。"},
    {"cp", "Centers / センター: 各面のセンターを1色にまとめ、3x3のセンターとして扱えるようにする。"},
    {"ep", "Edge Pairing: 各辺のエッジを1本にまとめる。最後の2本は専用の手順で揃える。"},
    {"parity", "Parity / パリティ: 3x3として解く途中で現れる、大きなキューブ特有のエッジの反転や入れ替えを直す。"},
    // Skewb
    {"first_face", "First Face: センターと4つのコーナーを揃え、1面を完成させる。"},
    {"opposite_face", "Opposite Face: 反対側の面の色を揃える。4つの手順だけで対応できる。"},
    {"pbl_skewb", "PBL: 両層のコーナーの位置を入れ替え、センターも揃えて完成させる。"},
    {"skewb_oll", "Skewb OLL: 1面を作った後、反対側の面の向きを1手順で揃える。"},
    {"skewb_1look_pbl", "1-Look PBL: 上下の面が揃った状態から、残りを1手順で完成させる。"},
    {"skewb_triggers", "Triggers: スレッジ（r' R r R'）とヘッジ（R r' R' r）を組み合わせた基本の動きを身につける。"},
    {"skewb_corners", "Corners: ねじれたコーナーを、他を崩さずに正しい向きへ回す。"},
    // Pyraminx
    {"tips", "Tips: 4つの先端を、隣り合うセンターの色に合わせて回す。"},
    {"first_layer", "First Layer: 1つの面のセンターとエッジを揃え、最初の層を完成させる。"},
    {"v_shape", "V-shape: 上の頂点と1本のエッジを揃え、V字の形を作る。"},
    {"last_layer", "Last Layer: 残った3つのエッジの位置と向きを揃えて完成させる。"},
    {"l4e", "L4E (Last 4 Edges): 残った4つのエッジを1手順で揃えて完成させる。"},
    {"top_layer", "Top Layer: 上の頂点を囲むセンターとエッジを揃える。"},
    {"pyra_oll", "Pyraminx OLL: 底面のエッジの向きを揃え、底面の色を下に向ける。"},
    {"pyra_pbl", "Pyraminx PBL: 向きの揃った底面のエッジの位置を入れ替えて完成させる。"},
    {"pyra_eo", "Pyraminx EO: エッジの向きを揃える。反転したエッジが1本だけ残る形にも対応する。"},
    {"pyra_ep", "Pyraminx EP: 向きの揃ったエッジの位置を入れ替えて完成させる。"},
    // Square-1
    {"cubeshape", "Cube Shape: バラバラの形状を立方体に戻す。色は関係なく形のみ。"},
    {"co", "CO (Corner Orientation): コーナーの色を上面と下面に振り分ける。"},
    {"cp_sq1", "CP (Corner Permutation): コーナーの位置を正しく並べ替える。"},
    {"ep_sq1", "EP (Edge Permutation): エッジの位置を正しく並べ替えて完成させる。"},
    {"csp_algs", "CSP (Cubeshape Parity): 形を立方体に戻すと同時に、パリティも解消する。"},
    {"adv_cubeshape", "Advanced Cubeshape: より少ない手数で形を立方体に戻す応用手順。"},
    {"lin_fb", "Lin FB: 形を戻した後、下層に1つ目のブロックを作る。"},
    {"lin_sb", "Lin SB: 下層に2つ目のブロックを作り、下層を完成させる。"},
    {"lin_l6ep", "Lin L6EP: 残った6つのエッジの位置を揃えて完成させる。"},
};

}  // namespace

// The span refers to the table itself and keeps its order, which is grouped by puzzle.
std::span<const AlgPhaseDescription> alg_phase_descriptions() { return DESCRIPTIONS; }

// The whole key must match, including case: "f2l" does not find "f2l_adv", and "OLL" finds
// nothing.
std::string_view alg_phase_description(std::string_view key) {
    for (const AlgPhaseDescription& d : DESCRIPTIONS)
        if (d.key == key) return d.text;
    return {};
}

std::string_view alg_phase_description(std::string_view size_key, std::string_view category_key) {
    // The size key matters for "square1" alone; any other value, even an unknown or empty one,
    // leads to the plain lookup.
    if (size_key == "square1") {
        // The replacement keys are looked up as text, so they must stay spelled as in the table.
        // If an entry were renamed there, this would still compile but return an empty view.
        if (category_key == "cp") return alg_phase_description("cp_sq1");
        if (category_key == "ep") return alg_phase_description("ep_sq1");
    }
    // The other Square-1 categories arrive here as well: "square1" with "co" finds the entry "co".
    return alg_phase_description(category_key);
}

}  // namespace korvane
