// The built-in algorithm set: the shape of its lists (counts, names, sort
// orders, notes), that every move is a move of its puzzle, and that every
// algorithm does what its category is about, read off the start state of its
// case (the solved puzzle with the algorithm's inverse applied).
#include "algdb/alg_case_check.h"
#include "algdb/builtin_algorithms.h"
#include "puzzle/pyraminx_model.h"
#include "puzzle/skewb_model.h"
#include "puzzle/square1_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <stdexcept>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace algcase;

// One run of rows that share a place, copied in set order. The place is not unique among views:
// 5x5+/Reduction/ep is cut into two of them, one of 6 rows and one of 31.
struct ListView {
    std::string size, method, category;
    std::vector<AlgCollectionRecord> rows;
};

// The lists as the sort orders cut them: each list counts again from 1.
std::vector<ListView> lists_of(const std::vector<AlgCollectionRecord>& records) {
    std::vector<ListView> lists;
    for (const AlgCollectionRecord& r : records) {
        // A sort order of 1 is the sole sign of a new list; a change of place is not looked at.
        // That keeps two lists of one place apart, and it needs the first record to carry 1, since
        // back() on an empty vector is undefined.
        if (r.sort_order == 1) lists.push_back({r.cube_size, r.method, r.category, {}});
        lists.back().rows.push_back(r);
    }
    return lists;
}

// The set is built on the first call and kept for the rest of the run, so the tests may hold
// pointers and references to its rows. Nothing may alter it, as the tests share it.
const std::vector<AlgCollectionRecord>& builtin() {
    static const std::vector<AlgCollectionRecord> records = builtin_algorithms();
    return records;
}

TEST(BuiltinAlgorithms, table_text_is_read_by_list_with_sort_orders_from_one) {
    // The sample mixes a comment line, two "@" headers, three rows, a line without tabs and a row
    // ending in "\r\n". Three records must come out, so the comment and the broken line are
    // dropped without ending the current list.
    const auto records = parse_builtin_algorithms(
        "# comment\n@\t3x3\tCFOP\tpll\nT Perm\tR U R'\t\nbroken line\n@\t2x2\tOrtega\toll_2x2\nSune\tR U R' U R U2 R'\tx\n"
        "Sune\tR U2 R' U' R U' R'\tx\r\n");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (AlgCollectionRecord{"3x3", "CFOP", "pll", "T Perm", "R U R'", std::nullopt, "", 1}));
    // The second header starts the count again: its two Sune rows get 1 and 2, although they are
    // the second and third records of the text.
    EXPECT_EQ(records[1].sort_order, 1);
    EXPECT_EQ(records[2].sort_order, 2);
    // This row ended in "\r\n", so a note of exactly "x" shows that the carriage return is not
    // kept.
    EXPECT_EQ(records[2].note, "x");
    // A row ahead of any header has no size, method or category to belong to, so it yields no
    // record.
    EXPECT_TRUE(parse_builtin_algorithms("Orphan\tR\t\n").empty());
}

TEST(BuiltinAlgorithms, every_call_returns_a_fresh_list_without_colours_and_no_duplicate_keys) {
    auto first = builtin_algorithms();
    ASSERT_FALSE(first.empty());
    // The change is made to this caller's copy. If the function handed out shared storage, the
    // next call would show "changed" as its first name.
    first.front().name = "changed";
    EXPECT_NE(builtin_algorithms().front().name, "changed");
    std::set<std::string> keys;
    for (const AlgCollectionRecord& r : builtin()) {
        EXPECT_FALSE(r.colors.has_value());
        // The moves are part of the key because one name may have several algorithms, like the
        // four Sune rows of 2x2 Ortega. What must not occur is the same algorithm twice under one
        // name in one place. insert().second is false for a key already present.
        EXPECT_TRUE(keys.insert(r.cube_size + "/" + r.method + "/" + r.category + "/" + r.name + "/" + r.moves).second)
            << r.name;
    }
}

// What one list must look like. Where rows exceeds names, some names carry alternatives: 160 rows
// for 40 names in 2x2/CLL/cll is four algorithms to a name. The patterns must cover the whole
// text, so an empty note pattern accepts nothing but an empty note.
struct ListShape {
    const char* place;  // size/method/category
    int rows;
    int names;
    const char* name_pattern;  // every name matches
    const char* note_pattern;  // every note matches
};

// Entries stand in the order of the lists in the set and are matched by index, so a list added or
// moved there needs the same change here. The two 5x5+/Reduction/ep entries are two separate
// lists. The VLS entry has 189 rows although its names run to 190, because number 24 is not used.
const ListShape SHAPES[] = {
    {"3x3/CFOP/cross", 40, 40, R"(Cross ([1-9]|[1-3][0-9]|40))", R"([1-8]-move: .+)"},
    {"3x3/CFOP/f2l", 41, 41, R"(F2L ([1-9]|[1-3][0-9]|4[01]))", R"(corner .+)"},
    {"3x3/CFOP/f2l_adv", 54, 54, R"(AF2L ([1-9]|[1-3][0-9]|4[0-2]|([1-9]|1[0-2])a))", "Advanced F2L"},
    {"3x3/CFOP/oll", 57, 57, R"(OLL ([1-9]|[1-4][0-9]|5[0-7]) \(.+\))", ""},
    {"3x3/CFOP/pll", 21, 21, R"((Aa|Ab|E|F|Ga|Gb|Gc|Gd|H|Ja|Jb|Na|Nb|Ra|Rb|T|Ua|Ub|V|Y|Z) Perm)", ""},
    {"3x3/Advanced/coll", 40, 40, R"((AS|S|L|U|T|Pi) [1-6]|H [1-4])", "COLL"},
    {"3x3/ZB/zbll", 472, 472, R"(ZBLL (T|U|L|Pi|H|S|AS) [0-9]+)", R"(ZBLL (T|U|L|Pi|H|S|AS))"},
    {"3x3/Advanced/wv", 27, 27, R"(WV ([1-9]|1[0-9]|2[0-7]))", "WV"},
    {"3x3/Advanced/vls", 189, 189, R"(VLS [0-9]+)", R"(VLS (NE|UB|UB UL|UF|UF UB|UF UL|UL))"},
    {"3x3/Roux/fb", 8, 8, R"(FB Example [1-8])", R"(.+ moves.*)"},
    {"3x3/Roux/sb", 8, 8, R"(SB Example [1-8])", R"(.+ moves.*)"},
    {"3x3/Roux/cmll", 42, 42, R"(CMLL (O-Adj|O-Diag|H-(Col|Row|Left|Right)|(Pi|U|T|S|AS|L)-[1-6]))", R"(.+ corners, [0-9]+ moves)"},
    {"3x3/Roux/lse", 12, 12, R"(LSE (EO [1-6]|UL/UR [1-3]|4c [1-3]))", R"(.+ moves)"},
    {"4x4/Yau/edge_pairing", 8, 8, R"(Edge Pair .+|Last 2 Edges.*)", R"(pairs [0-9]+ split edges, centres kept)"},
    {"5x5+/Reduction/ep", 6, 6, R"(5x5 (Edge Pair .+|Last 2 Tredges.*))", R"(pairs [0-9]+ split tredges, centres kept)"},
    {"5x5+/Reduction/cp", 6, 6, R"(Center (Commutator [1-4]|Last 2( Alt)?))", R"(.+centre.+)"},
    {"3x3/ZB/zbls", 20, 20, R"(ZBLS ([1-9]|1[0-9]|20))", R"(pair for .+)"},
    {"3x3/Advanced/sv", 27, 27, R"(SV ([1-9]|1[0-9]|2[0-7]))", "SV"},
    {"square1/Vandenbergh/cubeshape", 169, 168, R"([-0-9A-Za-z ]+ / [-0-9A-Za-z ]+)", "SQ1 Cube Shape"},
    {"square1/Vandenbergh/co", 7, 7, R"(3-1|2-2|(Adj|Opp) / (Adj|Opp)|1-3|0-4)", "SQ1 CO"},
    {"square1/Vandenbergh/cp", 8, 8, R"((Solved|Adj|Opp) / (Solved|Adj|Opp))", "SQ1 CP"},
    {"square1/Vandenbergh/ep", 49, 49, R"((Solved|Ua|Ub|H|Z|Adj|Opp|Oa|Ob|W) / (Solved|Ua|Ub|H|Z|Adj|Opp|Oa|Ob|W))", "SQ1 EP"},
    {"skewb/SarahAdv/skewb_oll", 131, 131, R"([1-9][0-9]?[a-d]|U Perm)", "Skewb Sarah's Advanced"},
    {"pyraminx/LBL/last_layer", 5, 5, R"(Sune|AntiSune|Lefty Bars|Righty Bars|2 Flip)", "Pyraminx Last Layer"},
    {"pyraminx/L4E/l4e", 37, 37, R"((Sune|Anti Sune|Sledge|Hedge|Sexy|Bad Sexy|Conjugate|Double|Mixed)( [2-9]| [1-9][0-9])?)", "Pyraminx L4E"},
    {"2x2/Ortega/oll_2x2", 28, 7, R"(Sune|Anti Sune|Pi|P|L|T|H)", "2x2 Ortega OLL"},
    {"2x2/Ortega/pbl", 24, 6, R"(Adj|Opp|Opp Opp|Adj Adj|Adj Opp|Opp Adj)", "2x2 Ortega PBL"},
    {"2x2/CLL/cll", 160, 40, R"(CLL ((AS|L|Pi|Sune|T|U) [1-6]|H [1-4]))", "2x2 CLL"},
    {"4x4/Yau/oll_parity", 12, 3, R"(Basic|Pure|M)", "4x4 OLL Parity"},
    {"4x4/Yau/pll_parity", 41, 22, R"(OPP Parity|Adj Parity|CwO|CCwO|X|(Aa|Ab|E|F|Ga|Gb|Gc|Gd|H|Ja|Jb|Na|Nb|Ra|Rb|T|Ua|Ub|V|Y|Z) Parity( 2)?)", "4x4 PLL Parity"},
    {"5x5+/Reduction/ep", 31, 13, R"(L2E ([1-9]|1[0-3]))", "5x5 L2E"},
    {"5x5+/Reduction/parity", 12, 3, R"(Basic|Pure|M)", "5x5 OLL Parity"},
};

TEST(BuiltinAlgorithms, lists_keep_their_order_counts_names_and_notes) {
    const std::vector<ListView> lists = lists_of(builtin());
    // Must stop the test when the counts differ, because the loop below indexes SHAPES with the
    // position in lists and would read past its end.
    ASSERT_EQ(lists.size(), std::size(SHAPES));
    std::size_t total = 0;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const ListShape& shape = SHAPES[i];
        const ListView& list = lists[i];
        SCOPED_TRACE(shape.place);
        EXPECT_EQ(list.size + "/" + list.method + "/" + list.category, shape.place);
        EXPECT_EQ(static_cast<int>(list.rows.size()), shape.rows);
        std::set<std::string> names;
        // Sort orders must run 1, 2, 3 ... without a gap. A second 1 inside a list would not show
        // up here but as an extra list, which the count above catches.
        for (std::size_t k = 0; k < list.rows.size(); ++k) {
            const AlgCollectionRecord& r = list.rows[k];
            EXPECT_EQ(r.sort_order, static_cast<std::int64_t>(k + 1));
            EXPECT_TRUE(std::regex_match(r.name, std::regex(shape.name_pattern))) << r.name;
            EXPECT_TRUE(std::regex_match(r.note, std::regex(shape.note_pattern))) << r.note;
            EXPECT_FALSE(r.moves.empty()) << r.name;
            names.insert(r.name);
        }
        // Counting distinct names apart from rows catches a mistyped alternative: the row count
        // stays the same while the name count grows by one.
        EXPECT_EQ(static_cast<int>(names.size()), shape.names);
        total += list.rows.size();
    }
    EXPECT_EQ(total, builtin().size());
}

// The cube-shape list holds every shape pair but one, whose layers differ: it
// is its partner (top and bottom swapped) held the other way up, and that
// partner holds two algorithms. Any other missing shape or second row is a
// fault.
TEST(BuiltinAlgorithms, cube_shapes_leave_out_one_shape_held_the_other_way_up) {
    // Counts rows by shape-pair name. With 169 rows for 168 names, exactly one name should end up
    // with two.
    std::map<std::string, int> rows_of;
    for (const AlgCollectionRecord& r : builtin())
        if (r.cube_size == "square1" && r.category == "cubeshape") ++rows_of[r.name];
    // Swaps the halves around " / ", so "A / B" becomes "B / A"; the 3 skips the separator. The
    // name has to contain it, which the name pattern of this list demands.
    auto turned_over = [](const std::string& name) {
        const std::size_t cut = name.find(" / ");
        return name.substr(cut + 3) + " / " + name.substr(0, cut);
    };
    std::vector<std::string> missing, doubled;
    for (const auto& [name, rows] : rows_of) {
        // A pair with two equal layers is its own partner and so is found at once. Just a pair
        // with differing layers can lack its partner.
        if (!rows_of.count(turned_over(name))) missing.push_back(turned_over(name));
        if (rows != 1) doubled.push_back(name + " x" + std::to_string(rows));
    }
    // Stops here unless exactly one partner is missing, because the two checks below read
    // missing[0].
    ASSERT_EQ(missing.size(), 1u) << ::testing::PrintToString(missing);
    EXPECT_NE(missing[0], turned_over(missing[0]));
    // The one doubled entry must be the partner of the missing name, with two rows. Comparing the
    // whole vector also refuses a second doubled name or a count of three.
    EXPECT_EQ(doubled, std::vector<std::string>{turned_over(missing[0]) + " x2"});
}

TEST(BuiltinAlgorithms, numbered_names_run_in_order) {
    const std::vector<ListView> lists = lists_of(builtin());
    // Collects names row by row, repeats included, from every list of the place. Lists with
    // alternatives therefore need distinct() before their order can be read.
    auto names_of = [&](const std::string& place) {
        std::vector<std::string> names;
        for (const ListView& l : lists)
            if (l.size + "/" + l.method + "/" + l.category == place)
                for (const auto& r : l.rows) names.push_back(r.name);
        return names;
    };
    const std::vector<std::string> vls = names_of("3x3/Advanced/vls");
    // The indexed checks below need the full length. Index 22 holds VLS 23 and index 23 holds VLS
    // 25, so from there on the number is the index plus 2, and the last index, 188, holds VLS 190.
    ASSERT_EQ(vls.size(), 189u);
    EXPECT_EQ(vls[22], "VLS 23");
    EXPECT_EQ(vls[23], "VLS 25");
    EXPECT_EQ(vls.back(), "VLS 190");
    const std::vector<std::string> af2l = names_of("3x3/CFOP/f2l_adv");
    // The 42 plain names fill indexes 0 to 41, and the 12 names with an "a" follow from index 42,
    // which makes 54.
    EXPECT_EQ(af2l[41], "AF2L 42");
    EXPECT_EQ(af2l[42], "AF2L 1a");
    EXPECT_EQ(af2l.back(), "AF2L 12a");
    const std::vector<std::string> oll = names_of("3x3/CFOP/oll");
    EXPECT_EQ(oll.front(), "OLL 1 (Dot)");
    EXPECT_EQ(oll.back(), "OLL 57 (H-shape)");
    // rfind with position 0 looks at the start alone, so a result of 0 means "begins with". The
    // closing " (" keeps "OLL 1" from passing for "OLL 10".
    for (std::size_t i = 0; i < oll.size(); ++i) EXPECT_EQ(oll[i].rfind("OLL " + std::to_string(i + 1) + " (", 0), 0u);
    // Drops repeats but keeps the order of first appearance; a std::set would sort the names and
    // lose the order under test.
    auto distinct = [](const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const std::string& n : names)
            if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
        return out;
    };
    const std::vector<std::string> l4e = names_of("pyraminx/L4E/l4e");
    ASSERT_GE(l4e.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(l4e.begin(), l4e.begin() + 3), (std::vector<std::string>{"Sune", "Sledge", "Bad Sexy"}));
    // A numbered trigger name follows its bare one and counts up without a gap.
    std::map<std::string, int> last_of;
    // "Anti Sune 3" splits into the trigger "Anti Sune" and 3. "Anti Sune" ends in a word that is
    // no number, so the whole name is the trigger and counts as 1. A new trigger's counter starts
    // at 0 and is raised before the comparison, so the bare name has to come first and may come
    // once.
    for (const std::string& n : l4e) {
        const std::size_t cut = n.find_last_of(' ');
        const bool numbered = cut != std::string::npos && std::isdigit(static_cast<unsigned char>(n[cut + 1]));
        const std::string trigger = numbered ? n.substr(0, cut) : n;
        const int k = numbered ? std::stoi(n.substr(cut + 1)) : 1;
        EXPECT_EQ(k, ++last_of[trigger]) << n;
    }
    // 41 rows shrink to 22 names here; the indexes below refer to the names and not to the rows.
    const std::vector<std::string> parity = distinct(names_of("4x4/Yau/pll_parity"));
    ASSERT_EQ(parity.size(), 22u);
    EXPECT_EQ(parity[0], "OPP Parity");
    EXPECT_EQ(parity[1], "Adj Parity");
    EXPECT_EQ(parity[2], "CwO");
    EXPECT_EQ(parity.back(), "X");
    // Skewb: numbers first appear in rising order, letters run a, b, ... within
    // a number; two numbers at a time, letters two at a time; 1 to 37, ending
    // with "37b", and the U perm among them.
    const std::vector<std::string> skewb = names_of("skewb/SarahAdv/skewb_oll");
    ASSERT_GE(skewb.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(skewb.begin(), skewb.begin() + 8),
              (std::vector<std::string>{"1a", "1b", "2a", "2b", "1c", "1d", "2c", "2d"}));
    EXPECT_EQ(skewb.back(), "37b");
    EXPECT_EQ(std::count(skewb.begin(), skewb.end(), "U Perm"), 1);
    int highest = 0;
    std::map<int, char> letter_of;
    // The order starts 1a 1b 2a 2b 1c 1d 2c 2d, so an earlier number may come back. What may not
    // happen is a jump: a number is at most one above the highest seen. "2a" passes with highest
    // at 1, and "1c" passes with highest at 2.
    for (const std::string& n : skewb) {
        // This name has no leading number, and std::stoi would throw on it.
        if (n == "U Perm") continue;
        // std::stoi stops at the first character that is no digit, so "12c" gives 12.
        const int number = std::stoi(n);
        EXPECT_LE(number, highest + 1) << n;
        highest = std::max(highest, number);
        // Letters are followed for each number separately: after "1b" the next name of number 1
        // must be "1c", however many names of number 2 lie between. A number seen for the first
        // time must carry "a".
        const char expected = letter_of.count(number) ? static_cast<char>(letter_of[number] + 1) : 'a';
        EXPECT_EQ(n.back(), expected) << n;
        letter_of[number] = n.back();
    }
    EXPECT_EQ(highest, 37);
    // The highest number alone would not show that the map is complete; 37 keys together with a
    // highest of 37 do.
    EXPECT_EQ(letter_of.size(), 37u);
}

// Both ends are included: numbered("AF2L ", 1, 12, "a") gives "AF2L 1a" to "AF2L 12a". When from
// is above to, the result is empty.
std::vector<std::string> numbered(const std::string& prefix, int from, int to, const std::string& suffix = "") {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(prefix + std::to_string(i) + suffix);
    return out;
}

// Puts the parts one after another without dropping repeats, so the caller's order is the order
// that gets compared.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Where the table gives every name, the distinct names of the list in order.
TEST(BuiltinAlgorithms, lists_with_fixed_names_hold_exactly_those_names_in_order) {
    // The order of the shapes matters, since whole vectors are compared. COLL ends with its four H
    // names, while the ZBLL and CLL loops have H in the middle. COLL comes to 6 x 6 + 4 = 40
    // names.
    const std::vector<std::string> six_shapes = {"AS", "S", "L", "U", "T", "Pi"};
    std::vector<std::string> coll, cll, zbll;
    for (const std::string& shape : six_shapes) {
        const auto part = numbered(shape + " ", 1, 6);
        coll.insert(coll.end(), part.begin(), part.end());
    }
    const auto h4 = numbered("H ", 1, 4);
    coll.insert(coll.end(), h4.begin(), h4.end());
    // Six shapes with 72 names and H with 40 give 432 + 40 = 472, the count SHAPES has for this
    // list.
    for (const char* shape : {"T", "U", "L", "Pi", "H", "S", "AS"}) {
        const auto part = numbered(std::string("ZBLL ") + shape + " ", 1, std::string(shape) == "H" ? 40 : 72);
        zbll.insert(zbll.end(), part.begin(), part.end());
    }
    for (const char* shape : {"AS", "H", "L", "Pi", "Sune", "T", "U"}) {
        const auto part = numbered(std::string("CLL ") + shape + " ", 1, std::string(shape) == "H" ? 4 : 6);
        cll.insert(cll.end(), part.begin(), part.end());
    }
    // Built by a loop of its own because numbered() cannot leave out a number: 190 less the unused
    // 24 is 189 names.
    std::vector<std::string> vls;
    for (int i = 1; i <= 190; ++i)
        if (i != 24) vls.push_back("VLS " + std::to_string(i));
    // The vector comparison below makes both completeness and order count. Places whose names come
    // from triggers, shape pairs or lettered numbers are not in this table; patterns and the
    // ordering test cover those.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"3x3/CFOP/cross", numbered("Cross ", 1, 40)},
        {"3x3/CFOP/f2l", numbered("F2L ", 1, 41)},
        {"3x3/CFOP/f2l_adv", joined({numbered("AF2L ", 1, 42), numbered("AF2L ", 1, 12, "a")})},
        {"3x3/CFOP/pll", {"Aa Perm", "Ab Perm", "E Perm", "F Perm", "Ga Perm", "Gb Perm", "Gc Perm", "Gd Perm", "H Perm",
                          "Ja Perm", "Jb Perm", "Na Perm", "Nb Perm", "Ra Perm", "Rb Perm", "T Perm", "Ua Perm", "Ub Perm",
                          "V Perm", "Y Perm", "Z Perm"}},
        {"3x3/Advanced/coll", coll},
        {"3x3/ZB/zbll", zbll},
        {"3x3/Advanced/wv", numbered("WV ", 1, 27)},
        {"3x3/Advanced/vls", vls},
        {"3x3/Roux/fb", numbered("FB Example ", 1, 8)},
        {"3x3/Roux/sb", numbered("SB Example ", 1, 8)},
        {"3x3/Roux/lse", joined({numbered("LSE EO ", 1, 6), numbered("LSE UL/UR ", 1, 3), numbered("LSE 4c ", 1, 3)})},
        {"3x3/ZB/zbls", numbered("ZBLS ", 1, 20)},
        {"3x3/Advanced/sv", numbered("SV ", 1, 27)},
        {"pyraminx/LBL/last_layer", {"Sune", "AntiSune", "Lefty Bars", "Righty Bars", "2 Flip"}},
        {"2x2/Ortega/oll_2x2", {"Sune", "Anti Sune", "Pi", "P", "L", "T", "H"}},
        {"2x2/Ortega/pbl", {"Adj", "Opp", "Opp Opp", "Adj Adj", "Adj Opp", "Opp Adj"}},
        {"2x2/CLL/cll", cll},
        {"4x4/Yau/oll_parity", {"Basic", "Pure", "M"}},
        {"5x5+/Reduction/parity", {"Basic", "Pure", "M"}},
    };
    const std::vector<ListView> lists = lists_of(builtin());
    for (const auto& [place, names] : expected) {
        SCOPED_TRACE(place);
        // Takes the first appearance of each name, so four rows in a row under one name count
        // once.
        std::vector<std::string> got;
        for (const ListView& l : lists)
            if (l.size + "/" + l.method + "/" + l.category == place)
                for (const auto& r : l.rows)
                    if (std::find(got.begin(), got.end(), r.name) == got.end()) got.push_back(r.name);
        EXPECT_EQ(got, names);
    }
    // The 2x2x2 lists with alternatives give each name its four rows together.
    for (const ListView& l : lists) {
        // Lets through the lists of the 2x2 and also the two parity lists, which have 12 rows for
        // 3 names and so four rows to a name as well.
        if (l.size != "2x2" && l.category != "oll_parity" && l.category != "parity") continue;
        SCOPED_TRACE(l.category);
        // k - k % 4 is the first row of the block of four that holds row k: rows 4 to 7 are
        // compared with row 4. A name with three or five rows would shift the blocks after it and
        // fail.
        for (std::size_t k = 0; k < l.rows.size(); ++k) EXPECT_EQ(l.rows[k].name, l.rows[k - k % 4].name) << k;
    }
}

// Decides by puzzle which reader judges the token; sizes not named here go to the cube parser. The
// token must not be empty, since front() and back() are read.
bool token_ok(const AlgCollectionRecord& r, const std::string& token) {
    if (r.cube_size == "pyraminx") {
        PyraminxModel m;
        // A Pyraminx layer is back in place after three turns, so a double turn is just a single
        // turn the other way. A token ending in "2" is refused before the model is asked.
        return token.back() != '2' && m.get_move_animation(token).has_value();
    }
    if (r.cube_size == "square1") {
        // Blank-separated "(t,b)" turns that move something, and slashes.
        if (token == "/") return true;
        // Reading may fail, so turn is tested before its fields. "(0,0)" is refused since it moves
        // nothing, and so is a turn that does not open with a parenthesis, even if the parser
        // would take it.
        const auto turn = Square1Model::parse_layer_turn(token);
        return token.front() == '(' && turn && (turn->top != 0 || turn->bottom != 0) && token.find(' ') == std::string::npos;
    }
    if (r.cube_size == "skewb") {
        SkewbModel m;
        // The notation is named explicitly because the Skewb algorithms are written in it; the
        // token has to be a move in that notation.
        return m.get_move_animation(token, "sarah").has_value();
    }
    return NxNCubeModel::parse_move(token).is_move();
}

TEST(BuiltinAlgorithms, every_token_is_a_move_of_its_puzzle) {
    for (const AlgCollectionRecord& r : builtin())
        for (const std::string& t : tokens(r.moves)) EXPECT_TRUE(token_ok(r, t)) << r.category << " " << r.name << ": " << t;
}

// ---- What each category is about --------------------------------------------

// The case of a record: a key that rows of one name share and rows of
// different names do not; nothing when the algorithm does not fit its category.
using CaseOf = std::function<std::optional<std::string>(const AlgCollectionRecord&)>;

// Shorthand for the cubie state at the start of a 3x3x3 row. The result may be empty, so callers
// test it before use and count an empty one as not fitting.
std::optional<CubieCube> s3(const AlgCollectionRecord& r) { return start_cube3(r.moves); }

// Follows the pieces 4 to 7 in turn and writes, for each, the letter of the slot it is in and its
// eo digit. With those four at home and their eo entries 0 the key is "e0f0g0h0". The other eight
// edges are ignored, so two algorithms for the same four edges share a key.
std::string edges_of_cross(const CubieCube& c) {
    std::string key;
    for (int p = 4; p < 8; ++p)
        for (int i = 0; i < 12; ++i)
            if (c.ep[i] == p) key += {static_cast<char>('a' + i), static_cast<char>('0' + c.eo[i])};
    return key;
}

// The family of an OLL shape name: which last-layer edges show U on top.
std::string oll_edge_family(const std::string& shape) {
    static const std::map<std::string, std::string> family = {
        {"Dot", "none"},       {"Cross", "all"},        {"I-shape", "line"},    {"T-shape", "line"},
        {"C-shape", "line"},   {"Big Lightning", "line"}, {"H-shape", "line"},  {"Corners Oriented", "adjacent"},
        {"Square", "adjacent"}, {"Lightning", "adjacent"}, {"Fish", "adjacent"}, {"Knight", "line"},
        {"Awkward", "adjacent"}, {"P-shape", "adjacent"}, {"W-shape", "adjacent"}, {"L-shape", "adjacent"}};
    auto it = family.find(shape);
    // "?" equals no result of edge_family(), so a shape name absent from the table makes its row
    // fail instead of passing unnoticed.
    return it == family.end() ? "?" : it->second;
}

std::string edge_family(const CubieCube& c) {
    // An entry of 0 among the first four counts as good. The entries 1,0,1,0 give good = 2 with
    // entries 0 and 2 alike, which is "line"; 1,1,0,0 also gives 2, but the entries differ, which
    // is "adjacent". The OLL check calls this after the first two layers are found solved.
    const int good = 4 - (c.eo[0] + c.eo[1] + c.eo[2] + c.eo[3]);
    if (good == 0) return "none";
    if (good == 4) return "all";
    return c.eo[0] == c.eo[2] ? "line" : "adjacent";
}

// Counts words from 0: word 1 of "ZBLL Pi 12" is "Pi" and word 0 of "T Perm" is "T". A word past
// the end gives an empty string and does not throw.
std::string prefix_word(const std::string& name, std::size_t word) {
    std::vector<std::string> words = tokens(name);
    return word < words.size() ? words[word] : "";
}

// Shared by COLL and ZBLL. The parts mask sets how finely cases are told apart: without LL_EP, two
// rows that differ just in the edge order get one key and so count as one case. An empty shape
// skips the shape test.
std::optional<std::string> last_layer_case(const AlgCollectionRecord& r, int parts, bool edges_oriented, const std::string& shape) {
    auto c = s3(r);
    // The first two layers are tested first, since the shape and key readings below describe the
    // last layer and mean little while other pieces sit in it.
    if (!c || !f2l_solved(*c)) return std::nullopt;
    if (edges_oriented && !ll_edges_oriented(*c)) return std::nullopt;
    if (!shape.empty() && corner_shape(*c) != shape) return std::nullopt;
    return ll_key(*c, parts);
}

std::optional<std::string> after_insert(const AlgCollectionRecord& r, const char* insert, bool edges_free) {
    // start_cube3(insert) is the solved cube with the insert undone, so its inverse is the insert
    // itself. Multiplying it onto the case plays the plain insert; the row belongs here when that
    // alone would solve the first two layers.
    auto c = s3(r);
    auto ins = start_cube3(insert);
    if (!c || !ins) return std::nullopt;
    const CubieCube y = *c * ins->inverse();  // the insert's moves after the case
    if (!f2l_solved(y) || (!edges_free && !ll_edges_oriented(y))) return std::nullopt;
    // The key is read after the insert, from the co entries and the first four eo entries. cp and
    // ep are left out, so cases that differ just there share a key.
    std::string key;
    for (int i = 0; i < 8; ++i) key += static_cast<char>('0' + y.co[i]);
    for (int i = 0; i < 4; ++i) key += static_cast<char>('0' + y.eo[i]);
    return key;
}

// What each perm moves, written as cycle lengths of corners and then of edges. An empty part means
// that kind stays put, and "2+2" stands for two separate swaps. The check asks whether the start
// state has this among its readings, so it ties the name to the moves and not merely to a pattern.
const std::map<std::string, std::string>& pll_cycles() {
    static const std::map<std::string, std::string> cycles = {
        {"Aa", "c:3|e:"},  {"Ab", "c:3|e:"},  {"E", "c:2+2|e:"}, {"H", "c:|e:2+2"}, {"Z", "c:|e:2+2"},
        {"Ua", "c:|e:3"},  {"Ub", "c:|e:3"},  {"T", "c:2|e:2"},  {"F", "c:2|e:2"},  {"Ja", "c:2|e:2"},
        {"Jb", "c:2|e:2"}, {"Ra", "c:2|e:2"}, {"Rb", "c:2|e:2"}, {"V", "c:2|e:2"},  {"Y", "c:2|e:2"},
        {"Na", "c:2|e:2"}, {"Nb", "c:2|e:2"}, {"Ga", "c:3|e:3"}, {"Gb", "c:3|e:3"}, {"Gc", "c:3|e:3"},
        {"Gd", "c:3|e:3"}};
    return cycles;
}

// Every sticker goes into the key, so states are equal here only when they look alike from the
// same side; neither a U turn nor a turn of the whole cube is evened out.
std::string sticker_key(const NxNCubeModel& m) {
    std::string key;
    for (const auto& s : m.state) key += s;
    return key;
}

// Takes the smallest of the keys after none, one, two and three U turns. States that differ by a U
// turn run through the same four keys and so get the same smallest one.
std::string auf_key(const NxNCubeModel& m) {
    std::string best;
    NxNCubeModel t = m;
    for (int a = 0; a < 4; ++a, t.apply_move("U")) {
        const std::string k = sticker_key(t);
        if (best.empty() || k < best) best = k;
    }
    return best;
}

// Compares just the first character, so "U", "U'" and "U2" all count as U. Case matters: 'R' and
// 'r' are separate entries. An empty algorithm passes.
bool only_tokens(const std::string& moves, const std::set<char>& layers) {
    for (const std::string& t : tokens(moves))
        if (!layers.count(t[0])) return false;
    return true;
}

// A 2x2x2 layer's order: "Solved" (up to a layer turn), "Adj" or "Opp" swap.
std::string layer_swap(const CubieCube& c, bool top) {
    // Shifts the layer by none to three places and lists the positions that do not fit. The order
    // 1,0,2,3 leaves positions 0 and 1, an odd distance and so "Adj"; 2,1,0,3 leaves 0 and 2, so
    // "Opp". The corner numbers have to belong to this layer, which the PBL check makes sure of
    // before calling.
    const int base = top ? 0 : 4;
    for (int turn = 0; turn < 4; ++turn) {
        std::vector<int> wrong;
        for (int i = 0; i < 4; ++i)
            if ((c.cp[base + (i + turn) % 4] - base + 4) % 4 != i) wrong.push_back(i);
        if (wrong.empty()) return "Solved";
        if (wrong.size() == 2) return (wrong[1] - wrong[0]) % 2 ? "Adj" : "Opp";
    }
    return "?";
}

// The raw orientations as a string. The viewpoint stays in it, so callers that want views to match
// must even them out themselves.
std::string rigid_key(const RigidPuzzleModel& m) {
    const auto o = m.orientation_state();
    return std::string(o.begin(), o.end());
}

// Builds the case by playing the algorithm backwards with each turn reversed: "R B'" is played as
// "B" and then "R'". Adding or removing the prime is enough as long as no token is a double turn,
// and those are refused for the Pyraminx by token_ok().
template <class Model>
Model rigid_start(const std::string& moves, RigidPuzzleModel::NotationMode notation) {
    Model m;
    const std::vector<std::string> list = tokens(moves);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const std::string inv = it->back() == '\'' ? it->substr(0, it->size() - 1) : *it + "'";
        m.apply_move(inv, notation);
    }
    return m;
}

// A Pyraminx case up to a U turn after its algorithm and the viewpoint (the
// V may stand on any face).
std::string pyraminx_key_up_to_u(const std::string& moves) {
    static const PyraminxModel solved;
    std::string best;
    // Three endings suffice, as a third U turn brings the top back. The turn is added to the
    // algorithm before it is undone, so it becomes the first move of the start state. The smallest
    // of the three keys stands for the case.
    for (const char* after : {"", " U", " U'"}) {
        const std::string key = rigid_view_key(solved, rigid_start<PyraminxModel>(moves + after, std::nullopt).orientation_state());
        if (best.empty() || key < best) best = key;
    }
    return best;
}

// How one place is judged. case_of returns a key for a row that fits and nothing for one that does
// not; distinct_cases is the number of different keys over the whole place. 5x5+/Reduction/ep
// wants 19 because its two lists, with 6 and 13 names, are judged together.
struct CategoryCheck {
    const char* place;
    int distinct_cases;  // the complete count where the list covers every case
    CaseOf case_of;
};

// Built once and kept, so check_of() may return references into it. The entries follow one scheme:
// set up the start state, return nothing if the category does not apply, then return a key that
// drops what the category does not care about. Their order is free, as they are found by place.
const std::vector<CategoryCheck>& checks() {
    static const std::vector<CategoryCheck> table = {
        {"3x3/CFOP/cross", 40, [](const auto& r) -> std::optional<std::string> {
             auto c = s3(r);
             // If the cross stands already, the algorithm has nothing to solve and the row is
             // refused.
             if (!c || cross_solved(*c)) return std::nullopt;
             // The note's move count is the algorithm's length.
             if (r.note.rfind(std::to_string(tokens(r.moves).size()) + "-move", 0) != 0) return std::nullopt;
             return edges_of_cross(*c);
         }},
        {"3x3/CFOP/f2l", 41, [](const auto& r) -> std::optional<std::string> {
             auto c = s3(r);
             // Both halves are needed: the rest of the first two layers must stand, and the FR
             // slot must not, or a last-layer algorithm would pass as an F2L case.
             if (!c || !f2l_but_fr_solved(*c) || f2l_solved(*c)) return std::nullopt;
             return fr_pair_key(*c);
         }},
        {"3x3/CFOP/f2l_adv", 54, [](const auto& r) -> std::optional<std::string> {
             auto c = s3(r);
             // The pair stuck in another slot: the cross stands, some other slot is broken too.
             if (!c || !cross_solved(*c) || f2l_but_fr_solved(*c)) return std::nullopt;
             // The key covers the FR pair alone. Which other slot is broken does not enter it, so
             // the 54 cases must already differ in that pair.
             return fr_pair_key(*c);
         }},
        {"3x3/CFOP/oll", 57, [](const auto& r) -> std::optional<std::string> {
             auto c = s3(r);
             if (!c || !f2l_solved(*c)) return std::nullopt;
             // Cuts out the text between the parentheses: in "OLL 27 (Cross)" the "(" is at 7 and
             // the length is 14, so 14 - 7 - 2 = 5 characters from index 8 give "Cross".
             const std::string shape = r.name.substr(r.name.find('(') + 1, r.name.size() - r.name.find('(') - 2);
             if (oll_edge_family(shape) != edge_family(*c)) return std::nullopt;
             // Only these two shapes keep every corner oriented among the edge cases
             // (the dot of OLL 20 is all edges).
             const bool corners_done = shape == "Corners Oriented" || shape == "H-shape";
             if (corners_done && !ll_corners_oriented(*c)) return std::nullopt;
             if (edge_family(*c) != "none" && !corners_done && ll_corners_oriented(*c)) return std::nullopt;
             // The order of the pieces is left out of the mask, so two OLL algorithms that turn
             // the same stickers up but permute differently count as one case.
             return ll_key(*c, LL_CO | LL_EO);
         }},
        {"3x3/CFOP/pll", 21, [](const auto& r) -> std::optional<std::string> {
             auto c = s3(r);
             if (!c || !f2l_solved(*c) || !ll_corners_oriented(*c) || !ll_edges_oriented(*c)) return std::nullopt;
             // at() throws for a perm name not in the table, which stops the test rather than
             // letting the row pass.
             if (!ll_cycle_types(*c).count(pll_cycles().at(prefix_word(r.name, 0)))) return std::nullopt;
             return ll_key(*c, LL_CP | LL_EP);
         }},
        {"3x3/Advanced/coll", 40, [](const auto& r) { return last_layer_case(r, LL_CO | LL_CP, true, prefix_word(r.name, 0)); }},
        {"3x3/ZB/zbll", 472,
         [](const auto& r) { return last_layer_case(r, LL_CO | LL_CP | LL_EP, true, prefix_word(r.name, 1)); }},
        {"3x3/Advanced/wv", 27, [](const auto& r) { return after_insert(r, "R U R'", false); }},
        {"3x3/Advanced/vls", 189, [](const auto& r) { return after_insert(r, "U R U' R'", true); }},
        {"3x3/Advanced/sv", 27, [](const auto& r) { return after_insert(r, "R U' R'", false); }},
        {"3x3/ZB/zbls", 20, [](const auto& r) -> std::optional<std::string> {
             auto c = s3(r);
             if (!c || !f2l_but_fr_solved(*c) || f2l_solved(*c)) return std::nullopt;
             std::string key = fr_pair_key(*c);
             int wrong = 0;
             // Goes through the slots in rising order and picks those that hold a piece below 4,
             // so the FR slot counts too if such an edge is in it. Slot 3 with eo 1 adds '0' + 7,
             // which is '7'; slot 8 with eo 1 adds '0' + 17, which is 'A'. The characters need
             // only differ, not be digits. Which of the four edges it is stays out of the key.
             for (int i = 0; i < 12; ++i)
                 if (c->ep[i] < 4) {
                     wrong += c->eo[i];
                     key += static_cast<char>('0' + i * 2 + c->eo[i]);
                 }
             // The slot is solved along with a flip of the last layer's edges.
             if (wrong == 0) return std::nullopt;
             return key;
         }},
        {"3x3/Roux/fb", 8, [](const auto& r) -> std::optional<std::string> {
             const NxNCubeModel m = cube_start_model(3, r.moves);
             // The first block is what these rows build, so it must be unsolved at the start. The
             // full sticker key suits examples, where any difference makes a new case.
             if (roux_block_solved(m, true)) return std::nullopt;
             return sticker_key(m);
         }},
        {"3x3/Roux/sb", 8, [](const auto& r) -> std::optional<std::string> {
             const NxNCubeModel m = cube_start_model(3, r.moves);
             // R, r, U and M leave the lower two rows of the left layer alone, so an algorithm in
             // these turns cannot disturb a first block there. That block has to stand and the
             // second must still be open.
             if (!only_tokens(r.moves, {'R', 'r', 'U', 'M'}) || !roux_block_solved(m, true) || roux_block_solved(m, false))
                 return std::nullopt;
             return sticker_key(m);
         }},
        {"3x3/Roux/cmll", 42, [](const auto& r) -> std::optional<std::string> {
             auto c = s3(r);
             if (!c || !f2b_solved(*c)) return std::nullopt;
             // The text between "CMLL " and the hyphen: in "CMLL Pi-3" the hyphen is at 7, so 2
             // characters from index 5 give "Pi".
             const std::string word = r.name.substr(5, r.name.find('-') - 5);
             if (corner_shape(*c) != word) return std::nullopt;
             // Corners alone make the key. The edges still open after the two blocks may end up
             // differently without making a new case.
             return ll_key(*c, LL_CO | LL_CP);
         }},
        {"3x3/Roux/lse", 12, [](const auto& r) -> std::optional<std::string> {
             const NxNCubeModel m = cube_start_model(3, r.moves);
             if (!only_tokens(r.moves, {'M', 'U'})) return std::nullopt;
             const std::string key = cube_case_key_up_to(3, r.moves, "U");
             // The key for no moves is the solved cube up to a U turn. A row equal to it would
             // solve nothing but a turn of the top.
             if (key == cube_case_key_up_to(3, "", "U")) return std::nullopt;
             // The name's step is the first one the case needs.
             const bool oriented = lse_bad_edges(m) == 0;
             // True only with no bad edge left, which makes the three name tests below exclusive.
             // A bad edge means EO, none but UL/UR not placed means the UL/UR step, and both done
             // means 4c.
             const bool ulur = oriented && lse_ulur_placed(m);
             if (r.name.rfind("LSE EO ", 0) == 0 && oriented) return std::nullopt;
             if (r.name.rfind("LSE UL/UR ", 0) == 0 && (!oriented || ulur)) return std::nullopt;
             if (r.name.rfind("LSE 4c ", 0) == 0 && !ulur) return std::nullopt;
             return key;
         }},
        {"4x4/Yau/edge_pairing", 8, [](const auto& r) -> std::optional<std::string> {
             const NxNCubeModel m = cube_start_model(4, r.moves);
             // The centres must survive the algorithm, and at least one edge must be split at the
             // start; without the second test a plain 3x3x3 algorithm would pass.
             if (!centres_solved(m) || unpaired_edges(m) == 0) return std::nullopt;
             if (r.name.rfind("Last 2", 0) == 0 && unpaired_edges(m) != 2) return std::nullopt;
             return auf_key(m);
         }},
        {"5x5+/Reduction/ep", 19, [](const auto& r) -> std::optional<std::string> {
             const NxNCubeModel m = cube_start_model(5, r.moves);
             if (!centres_solved(m) || unpaired_edges(m) == 0) return std::nullopt;
             // Covers the names of both lists: "L2E 5" by its beginning, "5x5 Last 2 Tredges" by
             // the words inside it. Such a row must start with exactly two split edges, while the
             // other names may have more.
             if ((r.name.rfind("L2E", 0) == 0 || r.name.find("Last 2") != std::string::npos) && unpaired_edges(m) != 2)
                 return std::nullopt;
             return auf_key(m);
         }},
        {"5x5+/Reduction/cp", 6, [](const auto& r) -> std::optional<std::string> {
             const NxNCubeModel m = cube_start_model(5, r.moves);
             // Here the centres are the thing to solve, so a start state with finished centres is
             // refused. The edges are not tested.
             if (centres_solved(m)) return std::nullopt;
             return sticker_key(m);
         }},
        {"4x4/Yau/oll_parity", 3, [](const auto& r) -> std::optional<std::string> {
             const NxNCubeModel m = cube_start_model(4, r.moves);
             // Everything is reduced to a 3x3x3 except that an odd number of last-layer edges is
             // flipped. On a 3x3x3 flips come in even numbers, so this state needs an algorithm
             // made for the bigger cube.
             if (!centres_solved(m) || !big_f2l_solved(m) || unpaired_edges(m) != 0 || ll_edges_flipped(m) % 2 != 1)
                 return std::nullopt;
             return r.name;  // three ways to one case: the names are the ways
         }},
        {"5x5+/Reduction/parity", 3, [](const auto& r) -> std::optional<std::string> {
             const NxNCubeModel m = cube_start_model(5, r.moves);
             // On the 5x5x5 the case shows as exactly one edge whose pieces do not match, since an
             // edge there has a middle piece to disagree with its neighbours. The 4x4x4 check asks
             // instead for no split edge.
             if (!centres_solved(m) || !big_f2l_solved(m) || unpaired_edges(m) != 1) return std::nullopt;
             return r.name;
         }},
        {"4x4/Yau/pll_parity", 22, [](const auto& r) -> std::optional<std::string> {
             const NxNCubeModel m = cube_start_model(4, r.moves);
             if (!centres_solved(m) || !big_f2l_solved(m) || unpaired_edges(m) != 0 || !u_face_one_colour(m))
                 return std::nullopt;
             // The order is read as if the 4x4x4 were a 3x3x3, which works once edges are paired
             // and the U face is one colour. An empty result means no such reading exists.
             auto order = ll_order(m);
             if (!order) return std::nullopt;
             // Odd: the corner and edge orders differ in parity, which no 3x3x3 turn makes.
             int cp = 0, ep = 0;
             // Each pair out of order toggles a bit, so cp and ep end as the parities of the two
             // orders. Corners 1,0,2,3 give 1 and edges 0,1,2,3 give 0: they differ, and the row
             // fits. A U turn cycles four corners and four edges and so toggles both bits, which
             // leaves the comparison unchanged.
             for (int i = 0; i < 4; ++i)
                 for (int j = i + 1; j < 4; ++j) {
                     cp ^= order->cp[i] > order->cp[j];
                     ep ^= order->ep[i] > order->ep[j];
                 }
             if (cp == ep) return std::nullopt;
             return ll_key(*order, LL_CP | LL_EP);
         }},
        {"2x2/Ortega/oll_2x2", 7, [](const auto& r) -> std::optional<std::string> {
             auto c = start_cube2(r.moves);
             if (!c) return std::nullopt;
             // The lower four must be lower-layer pieces with co 0, but their order is free,
             // because this step of the method only brings colours to their faces.
             for (int i = 4; i < 8; ++i)
                 if (c->co[i] != 0 || c->cp[i] < 4) return std::nullopt;
             // Translates the list's names into those corner_shape() gives. Most differ just in
             // spelling, but the case called "P" here is the shape "U".
             static const std::map<std::string, std::string> shape_of = {
                 {"Sune", "S"}, {"Anti Sune", "AS"}, {"Pi", "Pi"}, {"P", "U"}, {"L", "L"}, {"T", "T"}, {"H", "H"}};
             if (corner_shape(*c) != shape_of.at(r.name)) return std::nullopt;
             return ll_key(*c, LL_CO);
         }},
        {"2x2/Ortega/pbl", 6, [](const auto& r) -> std::optional<std::string> {
             auto c = start_cube2(r.moves);
             if (!c) return std::nullopt;
             // Both layers must be finished in colour: co 0 throughout, and the upper four slots
             // filled from the upper four pieces. layer_swap() relies on this.
             for (int i = 0; i < 8; ++i)
                 if (c->co[i] != 0 || (i < 4) != (c->cp[i] < 4)) return std::nullopt;
             const std::string top = layer_swap(*c, true), bottom = layer_swap(*c, false);
             // Top first, bottom second, and a solved bottom is left out: a neighbour swap on top
             // alone is "Adj". A swap in the bottom alone reads "Solved Adj", which no row is
             // called, so such an algorithm has to be written with the swap on top.
             const std::string name = bottom == "Solved" ? top : top + " " + bottom;
             if (name != r.name) return std::nullopt;
             return name;
         }},
        {"2x2/CLL/cll", 40, [](const auto& r) -> std::optional<std::string> {
             auto c = start_cube2(r.moves);
             if (!c || !d_layer_corners_solved(*c)) return std::nullopt;
             std::string shape = prefix_word(r.name, 1);
             // Only this shape is spelled out in the CLL names; "AS" and the others already agree
             // with corner_shape().
             if (shape == "Sune") shape = "S";
             if (corner_shape(*c) != shape) return std::nullopt;
             return ll_key(*c, LL_CO | LL_CP);
         }},
        // Square-1: each name is read off the start state, so a name is its case.
        {"square1/Vandenbergh/cubeshape", 168, [](const auto& r) -> std::optional<std::string> {
             auto s = square1_start(r.moves);
             // A start state already in cube shape is refused, then the name worked out from the
             // two layers must equal the row's name. The name serves as the key, so the two rows
             // of the doubled shape pair count as one case and 169 rows give 168.
             if (!s || square1_cube_shape(*s) || square1_shape_name(*s) != r.name) return std::nullopt;
             return r.name;
         }},
        {"square1/Vandenbergh/co", 7, [](const auto& r) -> std::optional<std::string> {
             auto s = square1_start(r.moves);
             // A state with nothing to read gives an empty name, which equals no row name, so an
             // algorithm that solves nothing of this step is refused here without a test of its
             // own.
             if (!s || square1_co_name(*s) != r.name) return std::nullopt;
             return r.name;
         }},
        {"square1/Vandenbergh/cp", 8, [](const auto& r) -> std::optional<std::string> {
             auto s = square1_start(r.moves);
             if (!s || square1_cp_name(*s) != r.name) return std::nullopt;
             return r.name;
         }},
        {"square1/Vandenbergh/ep", 49, [](const auto& r) -> std::optional<std::string> {
             auto s = square1_start(r.moves);
             if (!s || square1_ep_name(*s) != r.name) return std::nullopt;
             return r.name;
         }},
        {"skewb/SarahAdv/skewb_oll", 131, [](const auto& r) -> std::optional<std::string> {
             const algcase::SkewbOrientations s = algcase::skewb_orientations(algcase::skewb_start(r.moves));
             // One layer must stand and the puzzle must still be unsolved. Without the second test
             // an algorithm that does nothing would get a key of its own.
             if (!algcase::skewb_layer_solved(s) || algcase::skewb_solved(s)) return std::nullopt;
             // The U perm: every corner home, three centres cycled.
             if (r.name == "U Perm" && algcase::skewb_centres_off_with_corners_home(s) != 3) return std::nullopt;
             return algcase::skewb_class_key(r.moves);
         }},
        {"pyraminx/LBL/last_layer", 5, [](const auto& r) -> std::optional<std::string> {
             const PyraminxModel m = rigid_start<PyraminxModel>(r.moves, std::nullopt);
             // Everything but the three top edges, the top centre and the top tip stands unturned.
             for (int p : {1, 2, 5, 7, 8, 9, 11, 12, 13})
                 if (m.pieces()[static_cast<std::size_t>(p)].orientation != 0) return std::nullopt;
             if (m.is_solved()) return std::nullopt;
             // Viewpoint and U turns stay in this key, which is enough to tell five fixed cases
             // apart.
             return rigid_key(m);
         }},
        {"pyraminx/L4E/l4e", 37, [](const auto& r) -> std::optional<std::string> {
             const PyraminxModel m = rigid_start<PyraminxModel>(r.moves, std::nullopt);
             // The V (edges L-R and B-L), the tips and the centres stand, the top
             // after a U turn at most.
             for (int k = 0; k < 3; ++k) {
                 // Each try starts from a fresh clone with k turns, so m stays as it was. Three
                 // tries cover the positions of the top layer.
                 auto t = m.clone();
                 for (int i = 0; i < k; ++i) t->apply_move("U");
                 bool ok = true;
                 for (int p : {0, 1, 2, 5, 6, 7, 8, 9, 12, 13}) ok = ok && t->pieces()[static_cast<std::size_t>(p)].orientation == 0;
                 if (ok) {
                     const std::string key = pyraminx_key_up_to_u(r.moves);
                     // A state that is solved but for a U turn, or for the way it is held, has the
                     // same key as no moves and is no case.
                     if (key == pyraminx_key_up_to_u("")) return std::nullopt;
                     return key;
                 }
             }
             return std::nullopt;
         }},
    };
    return table;
}

// ---- The Square-1 readings the lists are named by ----------------------------

// A solved Square-1 (held as a reset view holds it) with pieces exchanged:
// each pair (a, b) counts pieces of one kind in one layer in slot order.
Square1State sq1_with(bool corners, const std::vector<std::pair<std::pair<bool, int>, std::pair<bool, int>>>& swaps) {
    const Square1Puzzle& p = square1_puzzle();
    Square1State s = p.solved();
    // Finds the n-th corner or edge of a layer by walking its 12 cells in the solved state; cells
    // 0 to 11 are the top and 12 to 23 the bottom. A corner fills two cells, so an id already seen
    // is skipped. at() throws if n is above 3.
    auto piece = [&](bool top, int n) {
        std::vector<std::uint8_t> seen;
        for (int k = 0; k < 12; ++k) {
            const std::uint8_t c = p.solved().cells[static_cast<std::size_t>((top ? 0 : 12) + k)];
            if (p.is_corner(c) == corners && std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
        return seen.at(static_cast<std::size_t>(n));
    };
    // The pairs are worked off in order and name pieces, not places: both are looked up in the
    // solved puzzle. Exchanging 0 with 1 and then 1 with 2 turns 0,1,2 into 1,0,2 and then 2,0,1,
    // a three-cycle.
    for (const auto& [a, b] : swaps) {
        const std::uint8_t x = piece(a.first, a.second), y = piece(b.first, b.second);
        // Exchanges both ids in one pass. Two passes, first x to y and then y to x, would leave
        // every one of these cells holding x.
        for (auto& cell : s.cells) cell = cell == x ? y : cell == y ? x : cell;
    }
    return s;
}

TEST(BuiltinAlgorithms, square1_shapes_are_named_as_the_well_known_first_steps_show_them) {
    // "?" stands for moves that give no state; it matches no shape name, so the comparison fails
    // with a readable text.
    auto shape = [](const char* moves) {
        auto s = square1_start(moves);
        return s ? square1_shape_name(*s) : std::string("?");
    };
    EXPECT_EQ(shape(""), "Square / Square");
    EXPECT_EQ(shape("/"), "Kite / Kite");
    EXPECT_EQ(shape("/ (3,3) /"), "Barrel / Barrel");
    // Either hand is accepted on both layers, so the check fixes the shape of the fist but not
    // which way it is seen.
    const std::string fists = shape("/ (3,0) /");
    EXPECT_TRUE(std::regex_match(fists, std::regex("(Left|Right) Fist / (Left|Right) Fist"))) << fists;
    // The 29 layer shapes have 29 names.
    EXPECT_EQ(std::set<std::string>(square1_layer_shape_names().begin(), square1_layer_shape_names().end()).size(), 29u);
}

TEST(BuiltinAlgorithms, square1_corner_and_edge_readings) {
    const Square1State solved = square1_puzzle().solved();
    // A solved puzzle is in cube shape and gives an empty name in the other three readings. The
    // category checks lean on that to refuse rows that solve nothing.
    EXPECT_TRUE(square1_cube_shape(solved));
    EXPECT_EQ(square1_co_name(solved), "");
    EXPECT_EQ(square1_cp_name(solved), "");
    EXPECT_EQ(square1_ep_name(solved), "");
    // Corners swapped between the layers.
    EXPECT_EQ(square1_co_name(sq1_with(true, {{{true, 0}, {false, 0}}})), "3-1");
    // Two pairs change layers. In the top the strangers are corners 0 and 1, side by side; in the
    // bottom 0 and 2, across from each other: "Adj / Opp". With neighbours in both layers, as in
    // the next check, the name is "2-2".
    EXPECT_EQ(square1_co_name(sq1_with(true, {{{true, 0}, {false, 0}}, {{true, 1}, {false, 2}}})), "Adj / Opp");
    EXPECT_EQ(square1_co_name(sq1_with(true, {{{true, 0}, {false, 1}}, {{true, 1}, {false, 2}}})), "2-2");
    EXPECT_EQ(square1_co_name(sq1_with(true, {{{true, 0}, {false, 0}}, {{true, 1}, {false, 1}}, {{true, 2}, {false, 2}},
                                               {{true, 3}, {false, 3}}})),
              "0-4");
    // A corner order is read only while every piece is in its own layer.
    EXPECT_EQ(square1_cp_name(sq1_with(true, {{{true, 0}, {true, 1}}})), "Adj / Solved");
    EXPECT_EQ(square1_cp_name(sq1_with(true, {{{false, 1}, {false, 3}}})), "Solved / Opp");
    // One corner pair has changed layers, so there is no corner order to read. The next check
    // shows the same for an exchanged edge pair.
    EXPECT_EQ(square1_cp_name(sq1_with(true, {{{true, 0}, {false, 0}}})), "");
    EXPECT_EQ(square1_cp_name(sq1_with(false, {{{true, 0}, {false, 0}}})), "");
    // Edge orders; a swap in one layer alone is a parity case, not in the list.
    EXPECT_EQ(square1_ep_name(sq1_with(false, {{{true, 0}, {true, 2}}, {{false, 0}, {false, 1}}})), "Opp / Adj");
    // Two swaps of neighbours in one layer read as "Z", two swaps across the layer as "H". Both
    // are even, so the other layer may be solved.
    EXPECT_EQ(square1_ep_name(sq1_with(false, {{{true, 0}, {true, 1}}, {{true, 2}, {true, 3}}})), "Z / Solved");
    EXPECT_EQ(square1_ep_name(sq1_with(false, {{{false, 0}, {false, 2}}, {{false, 1}, {false, 3}}})), "Solved / H");
    EXPECT_EQ(square1_ep_name(sq1_with(false, {{{true, 0}, {true, 1}}})), "");
    // Two swaps that share a piece make a three-cycle, and the same swaps in reverse order make
    // the cycle the other way. The check accepts either direction as "Ua", but the two must get
    // different names.
    const std::string u = square1_ep_name(sq1_with(false, {{{true, 0}, {true, 1}}, {{true, 1}, {true, 2}}}));
    const std::string u_back = square1_ep_name(sq1_with(false, {{{true, 1}, {true, 2}}, {{true, 0}, {true, 1}}}));
    EXPECT_TRUE((u == "Ua / Solved" && u_back == "Ub / Solved") || (u == "Ub / Solved" && u_back == "Ua / Solved"))
        << u << ", " << u_back;
    // Edges are read against the corners: with a corner pair swapped there is no edge case.
    EXPECT_EQ(square1_ep_name(sq1_with(true, {{{true, 0}, {true, 1}}})), "");
}

// A Skewb number names what a case shows with its solved layer down: numbers
// 2k-1 and 2k share a centre pattern, with four and with two upper corners
// turned; 35, 36 and 37 have the corners home and four, five and three centres
// off (the U perm is one of the three-centre cases). No two numbers show the
// same.
TEST(BuiltinAlgorithms, skewb_numbers_name_centre_pattern_and_corners) {
    // Two maps hold the relation both ways. The first shows that the letters of a number agree on
    // what they show, the second that no other number shows the same.
    std::map<int, std::pair<std::string, int>> shown_by_number;
    std::map<std::pair<std::string, int>, int> number_showing;
    for (const AlgCollectionRecord& r : builtin()) {
        if (r.category != "skewb_oll") continue;
        const algcase::SkewbOrientations s = algcase::skewb_orientations(algcase::skewb_start(r.moves));
        const algcase::SkewbLayerView view = algcase::skewb_layer_view(s);
        // The pattern is empty when no layer is solved, and then there is nothing to number.
        ASSERT_FALSE(view.centres.empty()) << r.name;
        if (r.name == "U Perm") {
            EXPECT_EQ(view.corners_off, 0);
            EXPECT_EQ(algcase::skewb_centres_off_with_corners_home(s), 3);
            continue;
        }
        const int number = std::stoi(r.name);
        SCOPED_TRACE(r.name);
        std::pair<std::string, int> shown{view.centres, view.corners_off};
        if (number <= 34) {
            EXPECT_EQ(view.corners_off, number % 2 == 1 ? 4 : 2);
        } else {
            EXPECT_EQ(view.corners_off, 0);
            const int off = algcase::skewb_centres_off_with_corners_home(s);
            // Corners are home in these three, so the number of displaced centres tells them
            // apart: 35 has 4, 36 has 5 and 37 has 3.
            EXPECT_EQ(off, number == 35 ? 4 : number == 36 ? 5 : 3);
            // Replaces the centre pattern, so that the maps compare these numbers by the same
            // count that defines them.
            shown = {"centres off", off};
        }
        // emplace() leaves an existing entry alone and returns it, so the first row of a number
        // sets the value and later rows are compared with it.
        EXPECT_EQ(shown_by_number.emplace(number, shown).first->second, shown);
        EXPECT_EQ(number_showing.emplace(shown, number).first->second, number);
    }
    ASSERT_EQ(shown_by_number.size(), 37u);
    // Pairs 1 with 2, 3 with 4, up to 33 with 34. Only the pattern, the first half of the entry,
    // has to agree, as the corner counts differ by design.
    for (int odd = 1; odd < 34; odd += 2) EXPECT_EQ(shown_by_number[odd].first, shown_by_number[odd + 1].first) << odd;
}

// Throws for a place without a check, so a mistyped place in a fixture ends the test with its name
// instead of passing with nothing checked.
const CategoryCheck& check_of(const std::string& place) {
    for (const CategoryCheck& check : checks())
        if (check.place == place) return check;
    throw std::out_of_range(place);
}

// What is wrong with the rows of one category: an algorithm that does not fit
// it, a name for two cases, or one case under two names.
std::vector<std::string> category_faults(const CategoryCheck& check, const std::vector<const AlgCollectionRecord*>& rows,
                                         std::size_t* distinct = nullptr) {
    // Faults are gathered in row order and not stopped at the first, so one run shows them all. An
    // empty result means the rows agree with the check.
    std::vector<std::string> faults;
    std::map<std::string, std::string> case_of_name;
    std::map<std::string, std::string> name_of_case;
    for (const AlgCollectionRecord* r : rows) {
        const std::optional<std::string> key = check.case_of(*r);
        if (!key) {
            faults.push_back(r->name + " does not fit: " + r->moves);
            // A row without a key enters neither map, so it cannot cause a second fault about
            // shared cases and does not count towards distinct.
            continue;
        }
        // Rows of one name are alternatives for one case ...
        auto [n, fresh_name] = case_of_name.emplace(r->name, *key);
        if (!fresh_name && n->second != *key) faults.push_back(r->name + " names two cases");
        // ... and no two names share a case.
        auto [c, fresh_case] = name_of_case.emplace(*key, r->name);
        if (!fresh_case && c->second != r->name) faults.push_back(r->name + " and " + c->second + " share a case");
    }
    // Counts keys, not names. The pointer may be null for callers that want just the faults.
    if (distinct) *distinct = name_of_case.size();
    return faults;
}

TEST(BuiltinAlgorithms, each_algorithm_does_what_its_category_is_about_and_cases_are_distinct) {
    // Groups by place, which joins the two 5x5 edge lists, so a case shared between them is found
    // as well. The pointers stay valid because builtin() keeps its rows.
    std::map<std::string, std::vector<const AlgCollectionRecord*>> by_place;
    for (const AlgCollectionRecord& r : builtin()) by_place[r.cube_size + "/" + r.method + "/" + r.category].push_back(&r);
    // Equal sizes, together with finding every check's place below, mean that no place is left
    // without a check.
    ASSERT_EQ(checks().size(), by_place.size());
    for (const CategoryCheck& check : checks()) {
        SCOPED_TRACE(check.place);
        auto it = by_place.find(check.place);
        ASSERT_NE(it, by_place.end());
        std::size_t distinct = 0;
        // Comparing with an empty vector rather than testing for emptiness makes a failure print
        // the faults themselves.
        EXPECT_EQ(category_faults(check, it->second, &distinct), std::vector<std::string>{});
        EXPECT_EQ(static_cast<int>(distinct), check.distinct_cases);
    }
}

// Rows that are one case seen otherwise (after a U turn, from another face of
// the Skewb), a case of the wrong step, and an algorithm that solves nothing of
// its category: the check names each.
TEST(BuiltinAlgorithms, the_check_finds_shared_cases_wrong_steps_and_wrong_algorithms) {
    struct Fixture {
        const char* place;
        std::vector<AlgCollectionRecord> rows;
        const char* fault;
    };
    // Size, method, category and note stay blank because the check is chosen by the fixture's
    // place, and the case functions used here read just name and moves.
    auto rec = [](const char* name, const char* moves) { return AlgCollectionRecord{"", "", "", name, moves, std::nullopt, "", 1}; };
    // Rows meant to share a case carry different names, since rows of one name are allowed to. In
    // the first entry the second algorithm is the first with its closing U moved to the front. The
    // T Perm entry ends in F where the list's own row ends in F', so the first two layers do not
    // come out solved.
    const Fixture fixtures[] = {
        {"3x3/Roux/lse", {rec("LSE UL/UR 3", "M2 U2 M2 U M2 U M2 U"), rec("LSE UL/UR 2", "U M2 U2 M2 U M2 U M2")}, "share a case"},
        {"3x3/Roux/lse", {rec("LSE UL/UR 1", "M2 U2 M' U2 M2 U2 M")}, "does not fit"},
        {"3x3/Roux/lse", {rec("LSE EO 2", "M U2 M2 U' M U2 M U' M2")}, "does not fit"},
        {"3x3/Roux/lse", {rec("LSE 4c 1", "M U2 M2 U2 M' U2 M2"), rec("LSE 4c 2", "U M U2 M2 U2 M' U2 M2")}, "share a case"},
        {"skewb/SarahAdv/skewb_oll", {rec("10a", "B r' B' R"), rec("11a", "B R' b' R")}, "share a case"},
        {"skewb/SarahAdv/skewb_oll", {rec("1a", "R B")}, "does not fit"},
        {"pyraminx/L4E/l4e", {rec("L4E 5", "B' R B R'"), rec("L4E 12", "U' B U B'")}, "share a case"},
        {"pyraminx/L4E/l4e", {rec("L4E 7", "U R' U' R"), rec("L4E 14", "R B' R' B")}, "share a case"},
        {"3x3/CFOP/pll", {rec("T Perm", "R U R' U' R' F R2 U' R' U' R U R' F"), }, "does not fit"},
        {"3x3/CFOP/oll", {rec("OLL 27 (Cross)", "R U R' U R U2 R'"), rec("OLL 26 (Cross)", "U2 R U R' U R U2 R' U")}, "share a case"},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(std::string(f.place) + " " + f.rows.front().name);
        std::vector<const AlgCollectionRecord*> rows;
        for (const AlgCollectionRecord& r : f.rows) rows.push_back(&r);
        const std::vector<std::string> faults = category_faults(check_of(f.place), rows);
        // Exactly one fault is wanted: in a pair both rows must fit the category, and only the
        // second then collides with the first.
        ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "" : faults.front());
        EXPECT_NE(faults.front().find(f.fault), std::string::npos) << faults.front();
    }
}

// The Skewb readings the list is keyed and numbered by: a case seen from
// another side is the same case; a mirror turns a corner turn into one the
// other way, which no whole-puzzle turn does; a family holds the inverse.
TEST(BuiltinAlgorithms, skewb_viewpoint_mirror_and_family) {
    const std::string alg = "R B' r b R'";
    // Turning the whole puzzle, playing the algorithm and turning back is the same case from
    // another side, so the key must not change. The next line does it with two rotations undone in
    // reverse order.
    EXPECT_EQ(skewb_class_key("x " + alg + " x'"), skewb_class_key(alg));
    EXPECT_EQ(skewb_class_key("y z " + alg + " z' y'"), skewb_class_key(alg));
    EXPECT_NE(skewb_class_key("R"), skewb_class_key("R'"));
    // R and R' have different keys, yet the mirror of one has the key of the other. Mirroring
    // twice must lead back to R.
    const SkewbOrientations turned = skewb_orientations(skewb_start("R"));
    EXPECT_EQ(skewb_state_class_key(skewb_mirrored(turned)), skewb_class_key("R'"));
    EXPECT_EQ(skewb_state_class_key(skewb_mirrored(skewb_mirrored(turned))), skewb_class_key("R"));
    EXPECT_EQ(skewb_family_key("R"), skewb_family_key("R'"));
    // The second algorithm is the first read backwards with each turn reversed, so the two are
    // inverses and belong to one family.
    EXPECT_EQ(skewb_family_key(alg), skewb_family_key("R b' r' B R'"));
    EXPECT_NE(skewb_family_key("R"), skewb_family_key("R B"));
    // The layer view does not depend on the viewpoint, and tells the corners.
    const std::string opening = "y x R b' r' R' r z B' r B";
    const SkewbLayerView view = skewb_layer_view(skewb_orientations(skewb_start(opening)));
    EXPECT_EQ(view.corners_off, 4);
    for (const std::string& held : {"x " + opening + " x'", "y z " + opening + " z' y'", "z' x " + opening + " x' z"}) {
        const SkewbLayerView seen = skewb_layer_view(skewb_orientations(skewb_start(held)));
        EXPECT_EQ(seen.centres, view.centres) << held;
        EXPECT_EQ(seen.corners_off, view.corners_off) << held;
    }
    // After these two turns no layer is solved, and the empty pattern says so; the numbering test
    // above relies on that sign.
    EXPECT_EQ(skewb_layer_view(skewb_orientations(skewb_start("R B"))).centres, "");
}

// The records the set is known by, each exactly: name, moves, note and place.
TEST(BuiltinAlgorithms, sample_records_stand_as_written) {
    // A record is picked by place, sort order and name; moves and note are then compared. The sort
    // order is needed because one name may have several rows, such as the four Sune entries.
    struct Sample {
        const char* place;
        const char* name;
        const char* moves;
        const char* note;
        int sort_order;
    };
    const Sample samples[] = {
        {"3x3/CFOP/cross", "Cross 1", "R' D' F2 L D B2 R", "7-move: edges scattered across all faces", 1},
        {"3x3/CFOP/pll", "T Perm", "R U R' U' R' F R2 U' R' U' R U R' F'", "", 16},
        {"square1/Vandenbergh/cubeshape", "Kite / Kite", "/", "SQ1 Cube Shape", 1},
        {"skewb/SarahAdv/skewb_oll", "1a", "y x R b' r' R' r z B' r B", "Skewb Sarah's Advanced", 1},
        {"2x2/Ortega/oll_2x2", "Sune", "R U R' U R U2 R'", "2x2 Ortega OLL", 1},
        {"2x2/Ortega/oll_2x2", "Sune", "R U R2 U' R2 U R", "2x2 Ortega OLL", 2},
        {"2x2/Ortega/oll_2x2", "Sune", "R U' L' U R' U' L", "2x2 Ortega OLL", 3},
        {"2x2/Ortega/oll_2x2", "Sune", "y' R' U2 R U R' U R", "2x2 Ortega OLL", 4},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(std::string(sample.place) + " " + sample.name);
        // Without this flag a sample whose place, name or order is not in the set would compare
        // nothing and pass.
        bool found = false;
        for (const AlgCollectionRecord& r : builtin())
            if (r.cube_size + "/" + r.method + "/" + r.category == sample.place && r.sort_order == sample.sort_order &&
                r.name == sample.name) {
                found = true;
                EXPECT_EQ(r.moves, sample.moves);
                EXPECT_EQ(r.note, sample.note);
            }
        EXPECT_TRUE(found);
    }
}

// Cases of the 5x5x5 edge pairing come in sort order, the two lists interleaved.
TEST(BuiltinAlgorithms, big_cube_edge_pairing_names_rise_with_the_sort_order) {
    std::vector<const AlgCollectionRecord*> rows;
    for (const AlgCollectionRecord& r : builtin())
        if (r.cube_size == "5x5+" && r.category == "ep") rows.push_back(&r);
    // Both lists count from 1, so sort orders tie. The stable sort keeps tied rows in set order,
    // which puts a row of the first list ahead of the L2E row with the same number; a plain sort
    // could put either first.
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->sort_order < b->sort_order; });
    std::vector<std::string> names;
    // L2E names have alternatives, so a name counts at its first row; the later ones would break
    // the sequence checked below.
    for (const auto* r : rows)
        if (std::find(names.begin(), names.end(), r->name) == names.end()) names.push_back(r->name);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"5x5 Edge Pair Basic", "L2E 1", "5x5 Edge Pair Flip", "L2E 2"}));
    std::vector<std::string> l2e;
    for (const std::string& n : names)
        if (n.rfind("L2E ", 0) == 0) l2e.push_back(n);
    ASSERT_EQ(l2e.size(), 13u);
    // Picked out of the mix, the L2E names must still run from 1 to 13 with none skipped or out of
    // turn.
    for (std::size_t i = 0; i < l2e.size(); ++i) EXPECT_EQ(l2e[i], "L2E " + std::to_string(i + 1));
}

}  // namespace
}  // namespace korvane
