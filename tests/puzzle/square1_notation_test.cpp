#include "puzzle/square1_notation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using Unclosed = Square1ReadOptions::Unclosed;
using Bare = Square1ReadOptions::Bare;

// The readings the program's callers choose.
Square1ReadOptions algorithm_reading() { return {}; }
Square1ReadOptions model_reading() { return {Unclosed::STOP, Bare::NONE, false, true}; }
Square1ReadOptions timed_reading() { return {Unclosed::TO_END, Bare::NUMBER_RUN, false, true}; }
Square1ReadOptions replay_reading() { return {Unclosed::SKIP_BRACKET, Bare::UP_TO_DELIMITER, false, false}; }

// Each piece as "S:/", "S:/'", "B:(1,0)" or "W:x2", with "@offset".
std::vector<std::string> described(const Square1ReadResult& r) {
    std::vector<std::string> out;
    for (const Square1Piece& p : r.pieces) {
        const char kind = p.kind == Square1Piece::Kind::SLICE ? 'S' : p.kind == Square1Piece::Kind::BRACKETED ? 'B' : 'W';
        EXPECT_EQ(p.prime, p.kind == Square1Piece::Kind::SLICE && p.text == "/'");
        out.push_back(std::string(1, kind) + ":" + std::string(p.text) + "@" + std::to_string(p.offset));
    }
    return out;
}

constexpr std::size_t NO_FAULT = static_cast<std::size_t>(-1);

TEST(Square1Notation, readings_differ_where_callers_do) {
    struct Case {
        const char* name;
        Square1ReadOptions options;
        std::string_view text;
        std::vector<std::string> pieces;
        std::size_t fault;
    };
    const Case cases[] = {
        // A prime slash: one piece, or a slash and a stray "'".
        {"algorithm", algorithm_reading(), "(1,0) /'", {"B:(1,0)@0", "S:/'@6"}, NO_FAULT},
        {"model", model_reading(), "(1,0) /'", {"B:(1,0)@0", "S:/@6"}, 7},
        {"timed", timed_reading(), "(1,0) /'", {"B:(1,0)@0", "S:/@6"}, 7},
        {"replay", replay_reading(), "(1,0) /'", {"W:(1,0)@0", "S:/@6", "W:'@7"}, NO_FAULT},
        // An unclosed "(": dropped, the end of reading, or a piece to the end.
        {"algorithm", algorithm_reading(), "/ (1,0 /", {"S:/@0", "W:1,0@3", "S:/@7"}, 2},
        {"model", model_reading(), "/ (1,0 /", {"S:/@0"}, 2},
        {"timed", timed_reading(), "/ (1,0 /", {"S:/@0", "B:(1,0 /@2"}, 2},
        {"replay", replay_reading(), "/ (1,0 /", {"S:/@0", "W:(1,0@2", "S:/@7"}, NO_FAULT},
        // Blanks inside brackets stay in the bracketed piece; the replay reading cuts there.
        {"algorithm", algorithm_reading(), "(1, 0)", {"B:(1, 0)@0"}, NO_FAULT},
        {"replay", replay_reading(), "(1, 0)", {"W:(1,@0", "W:0)@4"}, NO_FAULT},
        // Short forms outside brackets.
        {"algorithm", algorithm_reading(), "-2,3/x2", {"W:-2,3@0", "S:/@4", "W:x2@5"}, NO_FAULT},
        {"model", model_reading(), "-2,3/x2", {"S:/@4"}, 0},
        {"timed", timed_reading(), "1, 0 /-3,2 x", {"W:1, 0@0", "S:/@5", "W:-3,2@6"}, 11},
        {"replay", replay_reading(), "-20/14/", {"W:-20@0", "S:/@3", "W:14@4", "S:/@6"}, NO_FAULT},
        {"algorithm", algorithm_reading(), "", {}, NO_FAULT},
        {"timed", timed_reading(), " \t ", {}, NO_FAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " [" + std::string(c.text) + "]");
        const Square1ReadResult r = read_square1_notation(c.text, c.options);
        EXPECT_EQ(described(r), c.pieces);
        EXPECT_EQ(r.ok(), c.fault == NO_FAULT);
        if (c.fault != NO_FAULT && r.error) {
            EXPECT_EQ(r.error->offset, c.fault);
            EXPECT_FALSE(r.error->message.empty());
        }
    }
}

TEST(Square1Notation, pieces_are_views_into_the_text) {
    const std::string text = "(3,3) / (0,-1)";
    const Square1ReadResult r = read_square1_notation(text);
    ASSERT_EQ(r.pieces.size(), 3u);
    for (const Square1Piece& p : r.pieces) EXPECT_EQ(text.substr(p.offset, p.text.size()), p.text);
}

TEST(Square1Notation, without_blanks_drops_every_blank) {
    EXPECT_EQ(without_blanks(" ( 1 ,\t0 )\n"), "(1,0)");
    EXPECT_EQ(without_blanks(""), "");
}

}  // namespace
}  // namespace korvane
