// Per-move colours: the automatic colour of every kind of token, the runs of
// a moves text, the editing rules of the colour dialog, and the checks that
// keep broken runs out of a cell and markup out of the preview.
#include "algdb/move_colors.h"

#include <QStringList>
#include <QVariantList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(MoveColors, each_token_takes_the_colour_of_its_first_character) {
    struct Case {
        const char* token;
        const char* dark;
        const char* light;
    };
    const Case cases[] = {
        {"R", "#FF6B6B", "#D32F2F"},   {"r", "#FF6B6B", "#D32F2F"},   {"Rw", "#FF6B6B", "#D32F2F"},
        {"R2'", "#FF6B6B", "#D32F2F"}, {"L'", "#FFA726", "#E65100"},  {"l", "#FFA726", "#E65100"},
        {"U2", "#FFEE58", "#F9A825"},  {"u", "#FFEE58", "#F9A825"},   {"D", "#EEEEEE", "#424242"},
        {"d'", "#EEEEEE", "#424242"},  {"F", "#66BB6A", "#2E7D32"},   {"f2", "#66BB6A", "#2E7D32"},
        {"B'", "#42A5F5", "#1565C0"},  {"b", "#42A5F5", "#1565C0"},   {"M2", "#CE93D8", "#7B1FA2"},
        {"E", "#CE93D8", "#7B1FA2"},   {"S", "#CE93D8", "#7B1FA2"},   {"x'", "#90A4AE", "#546E7A"},
        {"y", "#90A4AE", "#546E7A"},   {"z2", "#90A4AE", "#546E7A"},
        // Everything else: numbered layers, Square-1, the Skewb's H, upper-case rotations,
        // lower-case slices, tips in brackets.
        {"2R", "#CCCCCC", "#333333"},  {"3Rw", "#CCCCCC", "#333333"}, {"/", "#CCCCCC", "#333333"},
        {"1,0", "#CCCCCC", "#333333"}, {"(3,-3)", "#CCCCCC", "#333333"}, {"H", "#CCCCCC", "#333333"},
        {"X", "#CCCCCC", "#333333"},   {"m", "#CCCCCC", "#333333"},   {"[u]", "#CCCCCC", "#333333"},
        {"", "#CCCCCC", "#333333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(auto_move_color(c.token, true), c.dark);
        EXPECT_EQ(auto_move_color(c.token, false), c.light);
    }
}

TEST(MoveColors, automatic_runs_have_one_run_per_move_each_ending_in_one_blank) {
    const MoveColorRuns dark = {{"R ", "#FF6B6B"}, {"U ", "#FFEE58"}, {"R' ", "#FF6B6B"}, {"U' ", "#FFEE58"}};
    const MoveColorRuns light = {{"R ", "#D32F2F"}, {"U ", "#F9A825"}, {"R' ", "#D32F2F"}, {"U' ", "#F9A825"}};
    EXPECT_EQ(auto_color_moves("R U R' U'", true), dark);
    EXPECT_EQ(auto_color_moves("R U R' U'", false), light);
    // Extra white space between, before and after the moves changes nothing.
    EXPECT_EQ(auto_color_moves("  R  U\tR'\n U'  ", true), dark);
    EXPECT_THAT(auto_color_moves("", true), IsEmpty());
    EXPECT_THAT(auto_color_moves(" \t ", false), IsEmpty());
    EXPECT_EQ(auto_color_moves("/-1,-2/ 2R", true),
              (MoveColorRuns{{"/-1,-2/ ", "#CCCCCC"}, {"2R ", "#CCCCCC"}}));
}

TEST(MoveColors, the_dialog_adopts_runs_only_when_each_move_has_one_with_a_colour) {
    struct Case {
        const char* name;
        const char* moves;
        MoveColorRuns runs;
        bool dark;
        std::vector<std::string> colors;
    };
    const Case cases[] = {
        {"one run per move, texts not compared", "R U F", {{"x ", "#112233"}, {"y ", "#445566"}, {"z ", "#abcdef"}}, true,
         {"#112233", "#445566", "#abcdef"}},
        {"two runs for three moves", "R U F", {{"R ", "#112233"}, {"U ", "#445566"}}, true,
         {"#CCCCCC", "#CCCCCC", "#CCCCCC"}},
        {"four runs for three moves", "R U F", {{"R ", "#112233"}, {"U ", "#445566"}, {"F ", "#445566"}, {"B ", "#445566"}},
         false, {"#333333", "#333333", "#333333"}},
        {"no runs", "R U", {}, false, {"#333333", "#333333"}},
        {"a colour that is no #RRGGBB", "R U", {{"R ", "#112233"}, {"U ", "red"}}, true, {"#CCCCCC", "#CCCCCC"}},
        {"markup for a colour", "R", {{"R ", "#FFF\"><b>"}}, true, {"#CCCCCC"}},
        {"no moves", "  ", {{"R ", "#112233"}}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoveColorEdit edit(c.moves, c.runs, c.dark);
        EXPECT_EQ(edit.colors(), c.colors);
        EXPECT_THAT(edit.selection(), IsEmpty());
    }
}

TEST(MoveColors, clicks_select_one_move_or_with_ctrl_add_and_take_out) {
    MoveColorEdit edit("R U R' U'", {}, true);
    struct Step {
        const char* what;
        int index;
        bool ctrl;
        std::set<int> selection;
    };
    const Step steps[] = {
        {"a click selects one move", 1, false, {1}},
        {"clicking it again keeps it", 1, false, {1}},
        {"ctrl adds", 3, true, {1, 3}},
        {"ctrl adds another", 0, true, {0, 1, 3}},
        {"a plain click leaves one", 2, false, {2}},
        {"ctrl takes the only one out", 2, true, {}},
        {"a position past the end changes nothing", 4, false, {}},
        {"nor does a negative one", -1, true, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        edit.click(s.index, s.ctrl);
        EXPECT_EQ(edit.selection(), s.selection);
    }
}

TEST(MoveColors, a_colour_goes_to_every_selected_move_and_the_selection_stays) {
    MoveColorEdit edit("R U R' U'", {}, false);
    EXPECT_FALSE(edit.apply_color("#FF6B6B"));  // nothing selected yet
    EXPECT_EQ(edit.colors(), (std::vector<std::string>(4, "#333333")));

    edit.click(0, false);
    edit.click(2, true);
    EXPECT_TRUE(edit.apply_color("#FF6B6B"));
    EXPECT_EQ(edit.selection(), (std::set<int>{0, 2}));
    EXPECT_FALSE(edit.apply_color("#FF6B6"));
    EXPECT_FALSE(edit.apply_color("blue"));
    EXPECT_EQ(edit.colors(), (std::vector<std::string>{"#FF6B6B", "#333333", "#FF6B6B", "#333333"}));

    edit.select_all();
    EXPECT_EQ(edit.selection(), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(edit.colors()[1], "#333333");  // selecting colours nothing
    EXPECT_TRUE(edit.apply_color("#abcdef"));
    EXPECT_EQ(edit.runs(),
              (MoveColorRuns{{"R ", "#abcdef"}, {"U ", "#abcdef"}, {"R' ", "#abcdef"}, {"U' ", "#abcdef"}}));
}

TEST(MoveColors, a_cell_holds_runs_as_string_pairs_and_gives_back_only_well_formed_ones) {
    const MoveColorRuns runs = {{"R ", "#FF6B6B"}, {"<b>U</b> ", "#ffee58"}};
    const std::optional<MoveColorRuns> back = move_color_runs_from_variant(move_color_runs_to_variant(runs));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, runs);

    struct Case {
        const char* name;
        QVariant value;
    };
    const Case refused[] = {
        {"nothing", QVariant()},
        {"a text", QVariant(QStringLiteral("R U"))},
        {"an empty list", QVariant(QVariantList{})},
        {"a run of one text", QVariant(QVariantList{QStringList{QStringLiteral("R ")}})},
        {"a run of three texts",
         QVariant(QVariantList{QStringList{QStringLiteral("R "), QStringLiteral("#FF6B6B"), QStringLiteral("x")}})},
        {"a run that is a number", QVariant(QVariantList{QVariant(3)})},
        {"a colour name", QVariant(QVariantList{QStringList{QStringLiteral("R "), QStringLiteral("red")}})},
        {"a short colour", QVariant(QVariantList{QStringList{QStringLiteral("R "), QStringLiteral("#FFF")}})},
        {"not hex", QVariant(QVariantList{QStringList{QStringLiteral("R "), QStringLiteral("#GG0000")}})},
        {"one bad run among good ones",
         QVariant(QVariantList{QStringList{QStringLiteral("R "), QStringLiteral("#FF0000")},
                               QStringList{QStringLiteral("U "), QStringLiteral("#FF00")}})},
    };
    for (const Case& c : refused) EXPECT_FALSE(move_color_runs_from_variant(c.value)) << c.name;
}

TEST(MoveColors, the_preview_shows_moves_as_text_in_their_colours) {
    EXPECT_EQ(move_colors_preview_html({"R", "U'"}, {"#FF6B6B", "#abcdef"}).toStdString(),
              "<span style=\"color:#FF6B6B\"><b>R</b></span> <span style=\"color:#abcdef\"><b>U'</b></span>");
    // Markup in a move is escaped, and a colour that is no #RRGGBB never reaches the attribute.
    EXPECT_EQ(move_colors_preview_html({"<img src=x>&", "R"}, {"#FF6B6B", "red\"><script>"}).toStdString(),
              "<span style=\"color:#FF6B6B\"><b>&lt;img src=x&gt;&amp;</b></span> <b>R</b>");
    EXPECT_EQ(move_colors_preview_html({}, {}).toStdString(), "");
}

TEST(MoveColors, the_palette_holds_eighteen_colours_in_button_order) {
    const char* expected[][2] = {
        {"#FF6B6B", "Red"},      {"#FFA726", "Orange"},   {"#FFEE58", "Yellow"},   {"#66BB6A", "Green"},
        {"#42A5F5", "Blue"},     {"#CE93D8", "Purple"},   {"#FFFFFF", "White"},    {"#90A4AE", "Gray"},
        {"#CCCCCC", "Light Gray"}, {"#D32F2F", "DkRed"}, {"#E65100", "DkOrange"}, {"#F9A825", "DkYellow"},
        {"#2E7D32", "DkGreen"},  {"#1565C0", "DkBlue"},   {"#7B1FA2", "DkPurple"}, {"#424242", "DkGray"},
        {"#FF80AB", "Pink"},     {"#80DEEA", "Cyan"},
    };
    ASSERT_EQ(ALG_COLOR_PALETTE.size(), std::size(expected));
    for (std::size_t i = 0; i < ALG_COLOR_PALETTE.size(); ++i) {
        EXPECT_EQ(ALG_COLOR_PALETTE[i].color, expected[i][0]) << i;
        EXPECT_EQ(ALG_COLOR_PALETTE[i].name, expected[i][1]) << i;
    }
}

}  // namespace
}  // namespace korvane
