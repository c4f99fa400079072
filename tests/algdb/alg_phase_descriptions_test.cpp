// The purpose texts: one per category key plus Square-1's own cp and ep, each
// a label, a colon and Japanese sentences, and which text each puzzle's
// category shows.
#include "algdb/alg_phase_descriptions.h"

#include "algdb/alg_categories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace korvane {
namespace {

struct Entry {
    const char* key;
    const char* label;
};

// The whole table in its order, each key with the label its text leads with.
constexpr Entry TABLE[] = {
    {"cross", "Cross / クロス"},
    {"f2l", "F2L (First 2 Layers)"},
    {"f2l_adv", "Advanced F2L"},
    {"oll", "OLL (Orientation of Last Layer)"},
    {"pll", "PLL (Permutation of Last Layer)"},
    {"coll", "COLL (Corners of Last Layer)"},
    {"zbll", "ZBLL (Zborowski-Bruchem Last Layer)"},
    {"wv", "WV (Winter Variation)"},
    {"sv", "SV (Summer Variation)"},
    {"vls", "VLS (Valk Last Slot)"},
    {"zbls", "ZBLS (Zborowski-Bruchem Last Slot)"},
    {"oll_2x2", "2x2 OLL"},
    {"cll", "CLL (Corners of Last Layer)"},
    {"pbl", "PBL (Permutation of Both Layers)"},
    {"fb", "FB (First Block)"},
    {"sb", "SB (Second Block)"},
    {"cmll", "CMLL (Corners of Last Layer)"},
    {"lse", "LSE (Last Six Edges)"},
    {"edge_pairing", "Edge Pairing / エッジペアリング"},
    {"oll_parity", "OLL Parity"},
    {"pll_parity", "PLL Parity"},
    {"cp", "Centers / センター"},
    {"ep", "Edge Pairing"},
    {"parity", "Parity / パリティ"},
    {"first_face", "First Face"},
    {"opposite_face", "Opposite Face"},
    {"pbl_skewb", "PBL"},
    {"skewb_oll", "Skewb OLL"},
    {"skewb_1look_pbl", "1-Look PBL"},
    {"skewb_triggers", "Triggers"},
    {"skewb_corners", "Corners"},
    {"tips", "Tips"},
    {"first_layer", "First Layer"},
    {"v_shape", "V-shape"},
    {"last_layer", "Last Layer"},
    {"l4e", "L4E (Last 4 Edges)"},
    {"top_layer", "Top Layer"},
    {"pyra_oll", "Pyraminx OLL"},
    {"pyra_pbl", "Pyraminx PBL"},
    {"pyra_eo", "Pyraminx EO"},
    {"pyra_ep", "Pyraminx EP"},
    {"cubeshape", "Cube Shape"},
    {"co", "CO (Corner Orientation)"},
    {"cp_sq1", "CP (Corner Permutation)"},
    {"ep_sq1", "EP (Edge Permutation)"},
    {"csp_algs", "CSP (Cubeshape Parity)"},
    {"adv_cubeshape", "Advanced Cubeshape"},
    {"lin_fb", "Lin FB"},
    {"lin_sb", "Lin SB"},
    {"lin_l6ep", "Lin L6EP"},
};

constexpr std::string_view FULL_STOP = "。";

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(AlgPhaseDescriptions, each_key_in_order_leads_with_its_label_then_japanese_sentences) {
    const auto table = alg_phase_descriptions();
    ASSERT_EQ(table.size(), std::size(TABLE));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(TABLE[i].key);
        EXPECT_EQ(table[i].key, TABLE[i].key);
        const std::string lead = std::string(TABLE[i].label) + ": ";
        const std::string_view text = table[i].text;
        ASSERT_TRUE(text.starts_with(lead)) << text;
        const std::string_view body = text.substr(lead.size());
        // Japanese sentences: text beyond ASCII, each ended by a full stop, one or two of them.
        EXPECT_TRUE(std::any_of(body.begin(), body.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }))
            << body;
        EXPECT_TRUE(body.ends_with(FULL_STOP)) << body;
        const std::size_t sentences = count_of(body, FULL_STOP);
        EXPECT_TRUE(sentences == 1 || sentences == 2) << body;
    }
}

TEST(AlgPhaseDescriptions, the_four_texts_users_know_read_exactly) {
    const Entry cases[] = {
        {"cross", "Cross / クロス: 底面（白面）の十字を作る。4つのエッジをD面センターの周りに正しい色で配置する。"},
        {"oll", "OLL (Orientation of Last Layer): 上面の色（黄色）を全て上に向ける。側面の色は問わない。"},
        {"cubeshape", "Cube Shape: バラバラの形状を立方体に戻す。色は関係なく形のみ。"},
        {"cp_sq1", "CP (Corner Permutation): コーナーの位置を正しく並べ替える。"},
    };
    for (const Entry& c : cases) EXPECT_EQ(alg_phase_description(c.key), c.label) << c.key;
}

TEST(AlgPhaseDescriptions, covers_every_category_key_and_square1s_own_two_and_nothing_else) {
    std::set<std::string_view> category_keys;
    for (const AlgPuzzleDef& p : alg_puzzles())
        for (const AlgMethodDef& m : p.methods)
            for (const AlgCategoryDef& c : m.categories) category_keys.insert(c.key);
    std::set<std::string_view> expected = category_keys;
    expected.insert({"cp_sq1", "ep_sq1"});

    std::set<std::string_view> table_keys;
    for (const AlgPhaseDescription& d : alg_phase_descriptions()) EXPECT_TRUE(table_keys.insert(d.key).second) << d.key;
    EXPECT_EQ(table_keys, expected);
}

TEST(AlgPhaseDescriptions, a_category_shows_the_text_of_its_puzzle) {
    struct Case {
        const char* size;
        const char* category;
        const char* shown_key;  // nullptr: no text, the label hides
    };
    const Case cases[] = {
        {"square1", "cp", "cp_sq1"},
        {"square1", "ep", "ep_sq1"},
        {"square1", "parity", "parity"},  // Square-1 has no parity text of its own
        {"square1", "cubeshape", "cubeshape"},
        {"5x5+", "cp", "cp"},
        {"5x5+", "ep", "ep"},
        {"5x5+", "parity", "parity"},
        {"", "cp", "cp"},
        {"3x3", "oll", "oll"},
        {"3x3", "no_such_step", nullptr},
        {"3x3", "", nullptr},
        {"3x3", "OLL", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + "/" + c.category);
        const std::string_view shown = alg_phase_description(c.size, c.category);
        if (c.shown_key)
            EXPECT_EQ(shown, alg_phase_description(c.shown_key));
        else
            EXPECT_TRUE(shown.empty()) << shown;
    }
    EXPECT_NE(alg_phase_description("cp"), alg_phase_description("cp_sq1"));
}

}  // namespace
}  // namespace korvane
