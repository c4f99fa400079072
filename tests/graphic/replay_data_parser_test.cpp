#include "graphic/replay_data_parser.h"

#include "puzzle/move_tokens.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// Wall time 1,700,000,000 s: 2023-11-14 22:13:20 in UTC, the tests' zone.
constexpr const char* TODAY = "2023-11-14";
constexpr const char* NOW_NAME = "20231114_221320";

std::optional<ParsedReplay> parse(const std::string& text) {
    const test::TestClock clock;
    return ReplayDataParser::parse(text, clock);
}

std::vector<std::string> move_names(const ParsedReplay& r) {
    std::vector<std::string> out;
    for (const ParsedReplayMove& m : r.moves) out.push_back(m.move);
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    for (std::string_view t : blank_tokens(text)) out.emplace_back(t);
    return out;
}

// ------------------------------------------------------------ token rules

TEST(ReplayDataParserTokens, is_move) {
    struct Case {
        const char* token;
        bool move;
    };
    const Case cases[] = {
        {"R", true},      {"U'", true},     {"F2", true},    {"D2'", true},    {"B'2", true},   {"L3", true},
        {"Rw", true},     {"Rw'", true},    {"RW2", true},   {"3Rw2", true},   {"3rw", true},   {"2-3l'", true},
        {"r", true},      {"m'", true},     {"M2", true},    {"E", true},      {"x", true},     {"Y'", true},
        {"z2", true},     {"(R", true},     {"U')", true},   {"[F]", true},    {"Mw", true},    {"Xw'2", true},
        {"(1,0)", true},  {"-2", true},     {"3", true},     {"/", true},      {"/'", true},    {"(/", true},
        {"/)", true},     {"1,-3", true},   {"R'2'", true},  {"  D  ", true},
        {"", false},      {"()", false},    {"//", false},   {"Cross", false}, {"9.59", false}, {"RU", false},
        {"R'U", false},   {"w", false},     {"Q", false},    {"Rx", false},    {"2-", false},   {"-", false},
        {"u2w", false},   {"Sune", false},  {"FR", false},   {"R’", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(ReplayDataParser::_is_move(c.token), c.move);
    }
}

TEST(ReplayDataParserTokens, detect_stage) {
    struct Case {
        const char* comment;
        const char* tag;
    };
    const Case cases[] = {
        {"inspection", "inspection"}, {"Insp", "inspection"},  {"XCross", "xcross"},     {"x-cross", "xcross"},
        {"cross", "cross"},           {"1st pair", "f2l_1"},   {"First Pair", "f2l_1"},  {"2nd pair", "f2l_2"},
        {"second pair", "f2l_2"},     {"3rd pair", "f2l_3"},   {"third pair", "f2l_3"},  {"4th pair", "f2l_4"},
        {"fourth pair", "f2l_4"},     {"last pair", "f2l_4"},  {"pair", "f2l"},          {"F2L", "f2l"},
        {"ZBLS", "ols"},              {"OLS", "ols"},          {"OLL", "oll"},           {"ZBLL", "zbll"},
        {"PLL", "pll"},               {"CMLL", "ll"},          {"", "solve"},            {"nice", "solve"},
        // The first rule that applies wins, whatever comes later in the text.
        {"xcross + 1st pair", "xcross"}, {"pll skip after oll", "oll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        EXPECT_EQ(ReplayDataParser::_detect_stage(c.comment), c.tag);
    }
}

TEST(ReplayDataParserTokens, cube_size_from_moves) {
    struct Case {
        const char* moves;
        int size;
    };
    const Case cases[] = {
        {"3Rw", 4},          // the leading 3 is trimmed away: it counts as Rw
        {"4Rw", 7},          // 2 x 4 = 8, capped at 7
        {"r U R'", 3},       // lower-case turns alone keep 3
        {"r Rw", 4},         // ... with an explicit wide turn they mean 4
        {"2R U", 3},         // "2R" counts as "R"
        {"R U F D", 3},      {"M E S", 3},
        {"Uw", 4},           {"4-5Rw", 6},  // a layer range: its second number + 1
        {"5Uw'", 7},         {"99999999999Fw", 7},
        {"(Rw) [U]", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        EXPECT_EQ(ReplayDataParser::_detect_cube_size_from_moves(blank_tokens(c.moves)), c.size);
    }
}

TEST(ReplayDataParserTokens, puzzle_type_from_moves) {
    struct Case {
        const char* moves;
        std::optional<std::string> type;
    };
    const Case cases[] = {
        {"(1,0) / (-1,2) /", "square1"},
        {"1,0 /'", "square1"},
        {"R U R' U' L B'", "skewb"},  // only R U L B letters and no wide turn
        {"R U R' U2", "skewb"},       // so a 2-gen cube scramble reads as Skewb
        {"R U Rw", "cube"},
        {"3R U", "cube"},
        {"R U F D2", "cube"},
        {"x y z R", "skewb"},
        {"R U hello", std::nullopt},
        {"/ R U", "cube"},  // a slice without a turn is not Square-1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        EXPECT_EQ(ReplayDataParser::_detect_puzzle_type_from_moves(blank_tokens(c.moves)), c.type);
    }
}

TEST(ReplayDataParserTokens, square1_readers) {
    struct Case {
        const char* text;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        {"-20/14/", {"(-2,0)", "/", "(1,0)", "(0,4)", "/"}},
        {"(3,-3)", {"(3,0)", "(0,-3)"}},
        {"3,-3", {"(3,0)", "(0,-3)"}},
        {"-1-1", {"(-1,0)", "(0,-1)"}},
        {"3-3", {"(3,0)", "(0,-3)"}},
        {"(0,-3) / (01,-0)", {"(0,-3)", "/", "(1,0)"}},
        {"x2 / Y'", {"x2", "/", "Y'"}},
        // A blank inside a turn splits it into two parts that both fail.
        {"(1, 0)", {}},
        {"R U (123)", {}},
        {"(99999999999999999999999,0)", {"(99999999999999999999999,0)"}},
        {"", {}},
        {"/", {"/"}},
        // A prime after a slash names no move; a turn with no close still reads.
        {"/' x (2,0", {"/", "x", "(2,0)"}},
        {"(1,0)/'(0,2)", {"(1,0)", "/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        for (const ParsedReplayMove& m : ReplayDataParser::_parse_square1_moves(c.text, "cross")) {
            EXPECT_EQ(m.stage, "cross");
            EXPECT_EQ(m.time, 0);
            got.push_back(m.move);
        }
        EXPECT_EQ(got, c.moves);
    }
}

TEST(ReplayDataParserTokens, square1_scramble_line) {
    EXPECT_TRUE(ReplayDataParser::_is_square1_scramble("(1,0)/(-1, 2)/(3 ,0)/"));
    EXPECT_TRUE(ReplayDataParser::_is_square1_scramble("(1,0) / (-1,2) / (3,0)"));
    EXPECT_FALSE(ReplayDataParser::_is_square1_scramble("(1,0)/(-1,2)/"));      // two turns
    EXPECT_FALSE(ReplayDataParser::_is_square1_scramble("(1,0)(-1,2)(3,0)"));   // no slice
    EXPECT_FALSE(ReplayDataParser::_is_square1_scramble("( 1,0)/(-1,2)/(3,0 )/(1,1)"));
}

TEST(ReplayDataParserTokens, move_line_takes_moves_before_the_comment) {
    const std::vector<ParsedReplayMove> moves =
        ReplayDataParser::_parse_move_line("(R U R') [U'] y Sune // 2nd pair // U R", "cube");
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(moves[0], (ParsedReplayMove{"R", 0, "f2l_2"}));
    EXPECT_EQ(moves[2].move, "R'");
    EXPECT_EQ(moves[3].move, "U'");
    EXPECT_EQ(moves[4].move, "y");
    // A Square-1 line goes to the Square-1 reader.
    EXPECT_EQ(ReplayDataParser::_parse_move_line("(1,0)/ // cubeshape", "square1").size(), 2u);
}

// ------------------------------------------------------------ copy text

TEST(ReplayDataParserCopyText, date_line_gives_date_competition_and_instant) {
    const auto r = parse("Date: 2026-03-10 20:30:00\nPuzzle: 3x3x3\nTime: 12.34s\n\ny2 R U");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->date, "2026-03-10");
    EXPECT_EQ(r->competition, "2026-03-10 20:30:00");
    EXPECT_EQ(r->log_timestamp, 1773174600.0);
    EXPECT_EQ(r->total_time_ms, 12340);
    EXPECT_EQ(r->source, "imported");
}

TEST(ReplayDataParserCopyText, puzzle_first_line_without_date_gets_today) {
    const auto r = parse("Puzzle: 3x3x3\nTime: 9.59s\nScramble: R U F\n\nR U R'");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->date, TODAY);
    EXPECT_FALSE(r->log_timestamp);
    EXPECT_FALSE(r->competition);
    EXPECT_FALSE(r->cuber_name);
    EXPECT_EQ(r->scramble, "R U F");
    EXPECT_EQ(move_names(*r), words("R U R'"));
}

TEST(ReplayDataParserCopyText, header_lines) {
    struct Case {
        const char* text;
        std::optional<std::string> date;
        std::optional<double> instant;
        std::int64_t total_ms;
        CubeSizeCode size;
        const char* type;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        // A date alone reads as local midnight.
        {"Date: 2026-03-10\nTime: 1s", "2026-03-10", 1773100800.0, 1000, 3, "cube", std::nullopt},
        {"Date: 2026-03-10T20:30\nTime: 1s", "2026-03-10", 1773100800.0, 1000, 3, "cube", std::nullopt},
        {"Date: 2026-02-30 20:30:00\nTime: 1s", "2026-02-30", std::nullopt, 1000, 3, "cube", std::nullopt},
        {"Date: yesterday\nTime: 1s", "yesterday", std::nullopt, 1000, 3, "cube", std::nullopt},
        // The first ten characters, not bytes: no character is cut in half.
        {"Date: 日本語のテキストは十文字より長い\nTime: 1s", "日本語のテキストは十", std::nullopt, 1000, 3, "cube",
         std::nullopt},
        {"Puzzle: 5x5x5\nTime: 1:05.32s", TODAY, std::nullopt, 65320, 5, "cube", std::nullopt},
        {"Puzzle: Square-1\nTime: 8.2", TODAY, std::nullopt, 8200, -1, "square1", std::nullopt},
        {"Puzzle: skewb\nTime: 3.001s", TODAY, std::nullopt, 3001, -2, "skewb", std::nullopt},
        {"Puzzle: Pyraminx\nTime: 0.0005s", TODAY, std::nullopt, 1, -3, "pyraminx", std::nullopt},
        {"Puzzle: 10x10x10\nTime: 5s", TODAY, std::nullopt, 5000, 3, "cube", std::nullopt},
        {"Puzzle: 9x9x9\nTime: 5s", TODAY, std::nullopt, 5000, 9, "cube", std::nullopt},
        {"Puzzle: 3x3x3\nName:  Ann \nTime: 5s", TODAY, std::nullopt, 5000, 3, "cube", "Ann"},
        {"Puzzle: 3x3x3\nName:\nTime: 5s", TODAY, std::nullopt, 5000, 3, "cube", std::nullopt},
        // A time that does not read leaves the total alone.
        {"Puzzle: 3x3x3\nTime: 5s\nTime: DNF", TODAY, std::nullopt, 5000, 3, "cube", std::nullopt},
        {"Puzzle: 3x3x3\nTime: 5s\nTime: 99999999999999999999s", TODAY, std::nullopt, 5000, 3, "cube",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = parse(c.text);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->date, c.date);
        EXPECT_EQ(r->log_timestamp, c.instant);
        EXPECT_EQ(r->total_time_ms, c.total_ms);
        EXPECT_EQ(r->cube_size, c.size);
        EXPECT_EQ(r->puzzle_type, c.type);
        EXPECT_EQ(r->cuber_name, c.name);
        EXPECT_TRUE(r->moves.empty());
    }
}

TEST(ReplayDataParserCopyText, timestamped_rows) {
    const auto r = parse(
        "Puzzle: 3x3x3\n"
        "Reconstruction (with timestamps):\n"
        "  Insp(-0.500s): x2\n"
        "  Insp (-0.25s) y\n"
        "  0.600s: D\n"
        "  1.0006s: U\n"
        "  1.200s: R U\n"
        "  1.300s:\n"
        "  2s::F2\n"
        "  // Cross @ 1.20s\n"
        "  2.5: B\n"
        "  3.000s: L'");
    ASSERT_TRUE(r);
    const std::vector<ParsedReplayMove> expected = {
        {"x2", -500, ""}, {"y", -250, ""}, {"D", 600, ""}, {"U", 1001, ""}, {"F2", 2000, ""}, {"L'", 3000, ""}};
    EXPECT_EQ(r->moves, expected);
    EXPECT_TRUE(r->moves[0].is_inspection());
    EXPECT_FALSE(r->moves[2].is_inspection());
}

TEST(ReplayDataParserCopyText, reconstruction_without_timestamps) {
    const auto r = parse("Puzzle: 3x3x3\nReconstruction:\n(R U R') y2 // inspection\n// Cross\nD hello R");
    ASSERT_TRUE(r);
    EXPECT_EQ(move_names(*r), words("R U R' y2 D R"));
    EXPECT_EQ(r->moves[0].stage, "inspection");
}

TEST(ReplayDataParserCopyText, nothing_without_moves_or_time) {
    EXPECT_FALSE(parse("Date: 2024-05-01 12:34:56\nPuzzle: 3x3x3\nScramble: R U"));
    EXPECT_FALSE(parse("Puzzle: 3x3x3\nTime: 0.00s\nScramble: R U"));
    EXPECT_FALSE(parse("Puzzle:"));
}

TEST(ReplayDataParserCopyText, split_rows_and_stats_are_not_moves) {
    const auto r = parse(
        "Puzzle: 3x3x3\nTime: 3.00s\n\nSplits:\n  R: 1.00s (+1.00)\n  U perm: 2.00s (+1.00)\nMoves: 2  TPS: 0.67\n\nF B");
    ASSERT_TRUE(r);
    EXPECT_EQ(move_names(*r), words("F B"));
}

// ------------------------------------------------------------ short form

TEST(ReplayDataParserSimpleForm, header_with_folder) {
    const auto r = parse(
        "Cuber(Club/2024) - 9.59 [3x3]\n"
        "D2 F2 R2 U' L2 D B2 U2\n"
        "x2 y // inspection\n"
        "R' D' F' // xcross\n"
        "U R U' R' // 2nd pair\n"
        "\n"
        "r U R' U' r' F R F' // OLL\n"
        "U2 // PLL");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cuber_name, "Cuber");
    EXPECT_EQ(r->session_path, "Club/2024");
    EXPECT_EQ(r->total_time_ms, 9590);
    EXPECT_EQ(r->cube_size, 3);
    EXPECT_EQ(r->puzzle_type, "cube");
    EXPECT_EQ(r->scramble, "D2 F2 R2 U' L2 D B2 U2");
    EXPECT_EQ(r->competition, TODAY);
    EXPECT_EQ(r->date, TODAY);
    EXPECT_FALSE(r->source);
    EXPECT_EQ(move_names(*r), words("x2 y R' D' F' U R U' R' r U R' U' r' F R F' U2"));
    std::vector<std::string> tags;
    for (const ParsedReplayMove& m : r->moves) tags.push_back(m.stage);
    EXPECT_EQ(tags, (std::vector<std::string>{"inspection", "inspection", "xcross", "xcross", "xcross", "f2l_2",
                                              "f2l_2", "f2l_2", "f2l_2", "oll", "oll", "oll", "oll", "oll", "oll",
                                              "oll", "oll", "pll"}));
    EXPECT_TRUE(r->moves[0].is_inspection());
}

TEST(ReplayDataParserSimpleForm, headers) {
    struct Case {
        const char* header;
        const char* name;
        const char* path;
        std::int64_t total_ms;
        CubeSizeCode size;
        const char* type;
    };
    const Case cases[] = {
        {"A - B - 9.59 [3x3]", "A - B", "", 9590, 3, "cube"},
        {"Ann (Club) - 1.001 [4x4x4]", "Ann", "Club", 1001, 4, "cube"},
        {"Ann ( Club/2024 ) -12 [ 5X5 ]", "Ann", "Club/2024", 12000, 5, "cube"},
        {"Ann (a) (b) - 1 [3x3]", "Ann", "a) (b", 1000, 3, "cube"},
        {"Ann - 9.59 [9x9]", "Ann", "", 9590, 9, "cube"},  // kept as read: the import refuses it
        {"Ann - 9.59 [3x4]", "Ann", "", 9590, 3, "cube"},
        {"Ann - 9.59 [sq1]", "Ann", "", 9590, -1, "square1"},
        {"Ann - 9.59 [Square-1]", "Ann", "", 9590, -1, "square1"},
        {"Ann - 9.59 [skewb]", "Ann", "", 9590, -2, "skewb"},
        {"Ann - 9.59 [Pyraminx]", "Ann", "", 9590, -3, "pyraminx"},
        {"Ann - 9.59 [OH] ", "Ann", "", 9590, 3, "cube"},
        {"A-1 - 2 [[3x3]", "A-1", "", 2000, 3, "cube"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // "(1,0)" is a move for the Square-1 reader and the cube reader alike.
        const auto r = parse(std::string(c.header) + "\nD2 F2 R2 U' L2\n(1,0) R");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->cuber_name, c.name);
        EXPECT_EQ(r->session_path, c.path);
        EXPECT_EQ(r->total_time_ms, c.total_ms);
        EXPECT_EQ(r->cube_size, c.size);
        EXPECT_EQ(r->puzzle_type, c.type);
        EXPECT_EQ(r->competition, TODAY);
    }
}

TEST(ReplayDataParserSimpleForm, scramble_corrects_an_untitled_puzzle_only) {
    // "[OH]" names no puzzle: the R/U/L/B-only scramble makes it a Skewb.
    const auto skewb = parse("Ann - 3.10 [OH]\nR U' L B' R' U L'\nR U' B");
    ASSERT_TRUE(skewb);
    EXPECT_EQ(skewb->cube_size, -2);
    EXPECT_EQ(skewb->puzzle_type, "skewb");
    // A title that names the cube wins over the guess.
    const auto cube = parse("Ann - 3.10 [2x2]\nR U' R2 U R' U2 R\nR U' R");
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->cube_size, 2);
    EXPECT_EQ(cube->puzzle_type, "cube");
    const auto square1 = parse("Ann - 3.10 [OH]\n(1,0)/(-1,2)/ (3,0) /\n(0,-1)/(3,3)");
    ASSERT_TRUE(square1);
    EXPECT_EQ(square1->cube_size, -1);
    EXPECT_EQ(move_names(*square1), (std::vector<std::string>{"(0,-1)", "/", "(3,0)", "(0,3)"}));
}

TEST(ReplayDataParserSimpleForm, scramble_without_valid_moves_gives_nothing) {
    // The free reader takes the header as its competition line and, the
    // scramble being set, reads no moves.
    EXPECT_FALSE(parse("Ann - 9.59 [3x3]\nD2 F2 R2 U' L2\nnice solve\nthanks"));
    EXPECT_FALSE(parse("Ann - 9.59 [3x3]"));
}

TEST(ReplayDataParserSimpleForm, blank_second_line_keeps_moves_with_an_empty_scramble) {
    const auto r = parse("Ann - 9.59 [3x3]\n\nD2 F2 R2 U' L2\nR U R'");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->scramble, "");
    EXPECT_EQ(move_names(*r), words("D2 F2 R2 U' L2 R U R'"));
    EXPECT_EQ(r->competition, "9.59 [3x3]");
    EXPECT_FALSE(r->date);
    EXPECT_EQ(r->cuber_name, "Ann");
}

// ------------------------------------------------------------ free form

constexpr const char* WEB_RECONSTRUCTION =
    "Cuber Name - 7.48 3x3 WR\n"
    "[Comp] - 2024-05-06 - Spring Open 2024 color:#ff0000 - reconstruction\n"
    "D2 F2 R2 U' L2 D B2 U2 R2 U' F2 L' B' D' R F2 U' L2 B R' U'\n"
    "\n"
    "x2 y // inspection\n"
    "R' D' F' R U' R' D2 // xcross\n"
    "U' R U R' y U' R U R' // 2nd pair\n"
    "r U R' U' r' F R F' // OLL\n"
    "Rw U Rw' // PLL\n"
    "https://alg.cubing.net/?alg=R_U_R\n"
    "Total\t7.48\n"
    "Time\t7.48\t5.10\n"
    "Time\tbad\tnot-a-number\n"
    "STM\t29\n";

TEST(ReplayDataParserFreeForm, web_reconstruction) {
    const auto r = parse(WEB_RECONSTRUCTION);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cuber_name, "Cuber Name");
    EXPECT_EQ(r->total_time_ms, 7480);
    EXPECT_EQ(r->date, "2024-05-06");
    EXPECT_EQ(r->competition, "Spring Open 2024");
    EXPECT_EQ(r->scramble, "D2 F2 R2 U' L2 D B2 U2 R2 U' F2 L' B' D' R F2 U' L2 B R' U'");
    EXPECT_EQ(move_names(*r), words("x2 y R' D' F' R U' R' D2 U' R U R' y U' R U R' r U R' U' r' F R F' Rw U Rw'"));
    EXPECT_EQ(r->moves.front().stage, "inspection");
    EXPECT_EQ(r->moves.back().stage, "pll");
    EXPECT_EQ(r->splits, (std::vector<StageSplit>{{"F2L All", 5100}}));
    // The title says 3x3: the wide turns of the solution do not make it a 4x4.
    EXPECT_EQ(r->cube_size, 3);
    EXPECT_EQ(r->puzzle_type, "cube");
    EXPECT_TRUE(r->session_path.empty());
}

TEST(ReplayDataParserFreeForm, competition_lines) {
    struct Case {
        const char* line;
        std::optional<std::string> competition;
        std::optional<std::string> date;
    };
    const Case cases[] = {
        // The candidate starts after the first dash, which lies in the date.
        {"2024-05-06 - Spring Open 2024 - reconstruction", "05-06 - Spring Open 2024", "2024-05-06"},
        {"Event - Spring Open 2024 - Reconstruction", "Spring Open 2024 - Reconstruction", std::nullopt},
        {"x - [Round 1] Weekly color: #abc-", "Weekly", std::nullopt},
        {"x - 2023-01-02 - Autumn Cup", "Autumn Cup", "2023-01-02"},
        {"Practice - Unofficial", "unofficial", std::nullopt},
        {"x - color:#123456", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto r = parse(std::string("Ann - 9.59\n") + c.line + "\nD2 F2 R2 U' L2 D\nR U R'");
        if (!c.competition) {
            // No competition: the scramble line is taken as the next try.
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->competition, c.competition);
        EXPECT_EQ(r->date, c.date);
    }
}

TEST(ReplayDataParserFreeForm, line_without_dash_after_header_eats_the_scramble) {
    EXPECT_FALSE(parse("Ann - 9.59\nD2 F2 R2 U' L2 D\nR U R'\nF"));
}

TEST(ReplayDataParserFreeForm, headerless_scramble_is_accepted) {
    const auto r = parse("D2 F2 R2 U' L2 B\nR U R' U' // cross\nF");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cuber_name, NOW_NAME);
    EXPECT_EQ(r->competition, TODAY);
    EXPECT_FALSE(r->date);
    EXPECT_EQ(r->total_time_ms, 0);
    EXPECT_EQ(move_names(*r), words("R U R' U' F"));
}

TEST(ReplayDataParserFreeForm, header_rest_names_the_puzzle) {
    struct Case {
        const char* header;
        const char* scramble;
        CubeSizeCode size;
        const char* type;
    };
    const Case cases[] = {
        {"Ann - 1:05.32 4x4 avg", "Rw U 3Fw D2 L R", 4, "cube"},
        {"Ann - 20 (7x7)", "R U F D L B", 7, "cube"},
        // "3x3x3" is not a whole word of the NxN shape: the size comes from the moves.
        {"Ann - 20 3x3x3", "Rw U F D L B", 4, "cube"},
        {"Ann - 20 8x8", "R U F D L B", 3, "cube"},
        {"Ann - 12.5 Square-1", "(1,0)/(-1,2)/(3,0)/", -1, "square1"},
        {"Ann - 12.5 sq 1", "(1,0)/(-1,2)/(3,0)/", -1, "square1"},
        {"Ann - 12.5 sq1x", "R U F D L B", 3, "cube"},
        {"Ann - 4.1 Skewb", "R U L' B R' L", -2, "skewb"},
        // A Pyraminx scramble reads as Skewb by its letters; the title wins.
        {"Ann - 4.1 pyraminx", "U L' R B' l r'", -3, "pyraminx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const auto r = parse(std::string(c.header) + "\nx - Meetup\n" + c.scramble + "\n(1,0) R");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->cube_size, c.size);
        EXPECT_EQ(r->puzzle_type, c.type);
        EXPECT_EQ(r->competition, "Meetup");
    }
}

TEST(ReplayDataParserFreeForm, minutes_in_the_header) {
    const auto r = parse("Ann - 1:05.32\nx - Meetup\nD2 F2 R2 U' L2 B\nR");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->total_time_ms, 65320);
}

TEST(ReplayDataParserFreeForm, untitled_size_from_scramble_and_moves) {
    struct Case {
        const char* text;
        CubeSizeCode size;
        const char* type;
    };
    const Case cases[] = {
        {"Rw U 3Fw D2 L R\nR U", 4, "cube"},
        {"R U F D L B\nr U Rw", 4, "cube"},  // guessed again from the solution
        {"R U F D L B\nr U R'", 3, "cube"},
        {"R U L' B R' L\nR U", -2, "skewb"},
        {"(1,0)/(-1,2)/(3,0)/\n-20/14/", -1, "square1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = parse(c.text);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->cube_size, c.size);
        EXPECT_EQ(r->puzzle_type, c.type);
    }
}

TEST(ReplayDataParserFreeForm, square1_reconstruction) {
    const auto r = parse(
        "Sq Solver - 12.34 sq1\n"
        "Weekly - Local Meetup\n"
        "(1,0)/(-1,2)/(3,0)/(0,-3)/ // scramble\n"
        "(0,-1)/(3,0)/ // cubeshape\n"
        "-20/14/ // pll");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->scramble, "(1,0)/(-1,2)/(3,0)/(0,-3)/");
    EXPECT_EQ(move_names(*r),
              (std::vector<std::string>{"(0,-1)", "/", "(3,0)", "/", "(-2,0)", "/", "(1,0)", "(0,4)", "/"}));
    EXPECT_EQ(r->moves.back().stage, "pll");
}

// A header-less Square-1 text: its turns hold dashes, which must not make a
// scramble or move line read as "name - time".
TEST(ReplayDataParserFreeForm, headerless_square1_with_negative_turns) {
    const auto r = parse("(1,-2)/(-1,2)/(3,0)/\n(-2,0)/(3,-1)/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cuber_name, NOW_NAME);
    EXPECT_EQ(r->scramble, "(1,-2)/(-1,2)/(3,0)/");
    EXPECT_EQ(move_names(*r), (std::vector<std::string>{"(-2,0)", "/", "(3,0)", "(0,-1)", "/"}));
}

TEST(ReplayDataParserFreeForm, pyraminx_whole_turns_keep_their_brackets) {
    const auto r = parse("Ann - 4.1 pyraminx\nx - Meetup\nU L' R B' l r'\n[u] U (R) l' // v");
    ASSERT_TRUE(r);
    EXPECT_EQ(move_names(*r), words("[u] U R l'"));
}

TEST(ReplayDataParserFreeForm, nothing_without_scramble_or_moves) {
    EXPECT_FALSE(parse(""));
    EXPECT_FALSE(parse("   \n\n  "));
    EXPECT_FALSE(parse("hello there"));
    EXPECT_FALSE(parse("D2 F2 R2 U' L2 B"));                    // a scramble, no moves
    EXPECT_FALSE(parse("Ann - 9.59\nx - Meetup\nR U R'\nF"));  // no line of five moves
}

// ------------------------------------------------------------ glued moves

TEST(ReplayDataParserConcatenated, detects_each_glued_token_once) {
    const std::string text =
        "Ann - 9.59 [3x3]\n"
        "D2 F2 RU L2 B2 R2\n"  // the scramble: its glued token is not looked at
        "RU' R U // cross RUR\n"
        "(RU') 3d'd' RU' xyz\n"
        "Sune R2U2 FR’ U";
    const std::vector<ConcatenatedMove> pairs = ReplayDataParser::detect_concatenated_moves(text);
    EXPECT_EQ(pairs, (std::vector<ConcatenatedMove>{
                         {"RU'", "R U'"}, {"(RU')", "R U'"}, {"3d'd'", "3d' d'"}, {"xyz", "x y z"}, {"R2U2", "R2 U2"}}));
    const std::string fixed = ReplayDataParser::fix_concatenated_moves(text, {{"RU'", "R U'"}, {"3d'd'", "3d' d'"}});
    EXPECT_EQ(fixed,
              "Ann - 9.59 [3x3]\n"
              "D2 F2 RU L2 B2 R2\n"
              "R U' R U // cross RUR\n"
              "(R U') 3d' d' R U' xyz\n"
              "Sune R2U2 FR’ U");
}

TEST(ReplayDataParserConcatenated, without_a_scramble_line_nothing_is_reported) {
    EXPECT_TRUE(ReplayDataParser::detect_concatenated_moves("RU RU\nR2U2").empty());
    EXPECT_TRUE(ReplayDataParser::detect_concatenated_moves("").empty());
}

TEST(ReplayDataParserConcatenated, fix_is_a_plain_replacement_everywhere) {
    // Every RU changes, inside other words too, header and scramble included.
    EXPECT_EQ(ReplayDataParser::fix_concatenated_moves("RUTH - 1 [3x3]\nRU F\nRURU", {{"RU", "R U"}}),
              "R UTH - 1 [3x3]\nR U F\nR UR U");
    // Pairs apply in order, each over the result of the one before.
    EXPECT_EQ(ReplayDataParser::fix_concatenated_moves("RU", {{"RU", "R U"}, {"R U", "x"}}), "x");
    EXPECT_EQ(ReplayDataParser::fix_concatenated_moves("RU", {{"", "x"}}), "RU");
}

// ------------------------------------------------------------ storable sizes

TEST(ReplayDataParserStorable, sizes_outside_the_store_are_refused) {
    for (CubeSizeCode size : {2, 3, 7, -1, -2, -3}) {
        ParsedReplay r;
        r.cube_size = size;
        EXPECT_FALSE(ReplayDataParser::check_storable(r)) << size;
    }
    const auto nine = parse("Ann - 9.59 [9x9]\nR U F D L\nR U");
    ASSERT_TRUE(nine);
    const std::optional<ReplayRefusal> refusal = ReplayDataParser::check_storable(*nine);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, (ReplayRefusal{ReplayRefusalCode::UNSUPPORTED_CUBE_SIZE, 9}));
    EXPECT_NE(ReplayDataParser::refusal_message(*refusal).find("Unsupported cube size 9"), std::string::npos);
    for (CubeSizeCode size : {0, 1, 8, -4}) {
        ParsedReplay r;
        r.cube_size = size;
        EXPECT_TRUE(ReplayDataParser::check_storable(r)) << size;
    }
}

// ------------------------------------------------------------ long pastes

// One pasted line of 100 kB in the shapes that stress each reader: none may
// crash or hang (the time is measured by bench/replay_parser_bench).
TEST(ReplayDataParserLongPaste, single_line_of_100_kb) {
    constexpr std::size_t SIZE = 100 * 1024;
    auto repeat = [](const std::string& unit, const std::string& prefix = "", const std::string& suffix = "") {
        std::string s = prefix;
        while (s.size() + suffix.size() < SIZE) s += unit;
        return s + suffix;
    };
    struct Case {
        const char* name;
        std::string text;
        bool result;
    };
    const Case cases[] = {
        {"moves", repeat("R U R' U' "), false},  // a scramble without moves
        {"glued", repeat("RUR'U'"), false},
        {"dashes", repeat("a - "), false},
        {"header_no_time", repeat("a -  ", "", " - x [3x3]"), false},
        {"simple_header_name", repeat("A - ", "", "9.59 [3x3]"), false},  // header, no scramble line
        {"parentheses", repeat("(R U) (R' U') - 1 [", "", "3x3]"), false},
        {"folder", repeat(") - 1 [x] (", "N (", ") - 2 [3x3]"), false},
        {"digits", repeat("1", "A - ", "x"), false},
        {"copy", repeat("R U ", "Puzzle: 3x3x3 "), false},
        {"copy_moves", repeat("R U ", "Date: 2024-05-01 12:34:56\n"), true},
        {"square1", repeat("(1,-2)/(3,0)/ "), false},
        {"blanks", repeat(" ", "a", "-1"), false},
        {"brackets", repeat("[", "A - 1 ", "]"), false},
        {"binary", repeat(std::string("\0\xff\x80-(/,", 8)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = parse(c.text);
        EXPECT_EQ(r.has_value(), c.result);
        EXPECT_NO_THROW(ReplayDataParser::detect_concatenated_moves(c.text));
    }
    const auto copy = parse(repeat("R U ", "Date: 2024-05-01 12:34:56\n"));
    ASSERT_TRUE(copy);
    EXPECT_GT(copy->moves.size(), 40'000u);
}

}  // namespace
}  // namespace korvane
