#pragma once

// Copy texts of the 3D tab, each with the solve it was written for, and the
// check that the reconstruction parser reads the solve back. The texts were
// written by hand, line by line, in the copy-text layout (header lines; an
// empty line and "Splits:"; the stats line; an empty line and the
// reconstruction, timestamped or plain). A test of the copy-text builder can
// build each case's text from its inputs, compare it with `text`, and hand
// the parse of its own output to expect_copy_text_round_trip.

#include "core/codes.h"
#include "graphic/replay_copy_text.h"
#include "graphic/replay_data_parser.h"
#include "storage/move_codec.h"
#include "storage/replay_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::test {

// The Copy sub-tab's check boxes, with their defaults.
using CopyTextBoxes = ReplayCopyBoxes;

struct CopyTextCase {
    const char* name;
    CopyTextBoxes boxes;
    const char* date_time;  // the log's date, local time
    double utc_epoch;  // that date as seconds since the epoch, read in UTC (as the tests run)
    CubeSizeCode cube_size;
    const char* puzzle_type;
    const char* scramble;
    std::int64_t total_ms;
    std::vector<ReplayMove> moves;  // in time order
    std::vector<StageSplit> splits;
    const char* text;  // the copy text of the inputs above
};

inline void PrintTo(const CopyTextCase& c, std::ostream* os) { *os << c.name; }

inline CopyTextBoxes with_timestamps_and_splits() {
    CopyTextBoxes b;
    b.timestamps = true;
    b.splits = true;
    return b;
}

inline CopyTextBoxes with_splits() {
    CopyTextBoxes b;
    b.splits = true;
    return b;
}

inline const std::vector<CopyTextCase>& copy_text_cases() {
    static const std::vector<CopyTextCase> cases = {
        {"timestamps_and_splits_3x3", with_timestamps_and_splits(), "2024-05-01 12:34:56", 1714566896, 3, "cube", "R U R' U'",
         1500, {{"y2", -1}, {"D", 600}, {"R", 1200}}, {{"Cross", 1200}},
         "Date: 2024-05-01 12:34:56\n"
         "Puzzle: 3x3x3\n"
         "Time: 1.50s\n"
         "Scramble: R U R' U'\n"
         "\n"
         "Splits:\n"
         "  Cross: 1.20s (+1.20)\n"
         "\n"
         "Reconstruction (with timestamps):\n"
         "  -0.001s: y2\n"
         "  0.600s: D\n"
         "  1.200s: R\n"
         "  // Cross @ 1.20s"},
        {"plain_with_splits_3x3", with_splits(), "2024-05-01 12:34:56", 1714566896, 3, "cube", "R U R' U'", 1500,
         {{"y2", -1}, {"D", 600}, {"R", 1200}}, {{"Cross", 1200}},
         "Date: 2024-05-01 12:34:56\n"
         "Puzzle: 3x3x3\n"
         "Time: 1.50s\n"
         "Scramble: R U R' U'\n"
         "\n"
         "Splits:\n"
         "  Cross: 1.20s (+1.20)\n"
         "\n"
         "y2 // inspection\n"
         "D R // Cross"},
        // The plain form of a solve without splits puts every move on one
        // line, so nothing marks the inspection move there.
        {"plain_defaults_3x3", CopyTextBoxes{}, "2024-05-01 12:34:56", 1714566896, 3, "cube", "R U R' U'", 1500,
         {{"y2", -1}, {"D", 600}, {"R", 1200}}, {},
         "Date: 2024-05-01 12:34:56\n"
         "Puzzle: 3x3x3\n"
         "Time: 1.50s\n"
         "Scramble: R U R' U'\n"
         "\n"
         "y2 D R"},
        // Two splits at one time leave the second stage without moves, so it
        // gets no line.
        {"plain_cfop_stages_3x3", with_splits(), "2024-06-02 08:00:05", 1717315205, 3, "cube", "F2 D' L2 B R'", 2500,
         {{"y", -2}, {"z2", -1}, {"D", 400}, {"R2", 800}, {"U", 1000}, {"R", 1300}, {"U'", 1600}, {"F", 2000},
          {"R'", 2500}},
         {{"Cross", 800}, {"F2L #1", 1600}, {"F2L All", 1600}, {"OLL", 2000}, {"PLL", 2500}},
         "Date: 2024-06-02 08:00:05\n"
         "Puzzle: 3x3x3\n"
         "Time: 2.50s\n"
         "Scramble: F2 D' L2 B R'\n"
         "\n"
         "Splits:\n"
         "  Cross: 0.80s (+0.80)\n"
         "  F2L #1: 1.60s (+0.80)\n"
         "  F2L All: 1.60s (+0.00)\n"
         "  OLL: 2.00s (+0.40)\n"
         "  PLL: 2.50s (+0.50)\n"
         "\n"
         "y z2 // inspection\n"
         "D R2 // Cross\n"
         "U R U' // F2L #1\n"
         "F // OLL\n"
         "R' // PLL"},
        {"timestamps_stats_4x4", [] {
             CopyTextBoxes b = with_timestamps_and_splits();
             b.stats = true;
             return b;
         }(),
         "2025-01-31 23:59:59", 1738367999, 4, "cube", "Rw2 U 3Fw' D2 L", 2000,
         {{"x2", -900}, {"y", -400}, {"Rw", 300}, {"U2", 700}, {"3Rw'", 1100}, {"F", 1500}},
         {{"Centers", 700}, {"Edges", 1500}},
         "Date: 2025-01-31 23:59:59\n"
         "Puzzle: 4x4x4\n"
         "Time: 2.00s\n"
         "Scramble: Rw2 U 3Fw' D2 L\n"
         "\n"
         "Splits:\n"
         "  Centers: 0.70s (+0.70)\n"
         "  Edges: 1.50s (+0.80)\n"
         "Moves: 4  TPS: 2.00\n"
         "\n"
         "Reconstruction (with timestamps):\n"
         "  -0.900s: x2\n"
         "  -0.400s: y\n"
         "  0.300s: Rw\n"
         "  0.700s: U2\n"
         "  // Centers @ 0.70s\n"
         "  1.100s: 3Rw'\n"
         "  1.500s: F\n"
         "  // Edges @ 1.50s"},
        // Square-1 turns stay as stored, "(-1,-1)" as one move.
        {"plain_square1", CopyTextBoxes{}, "2024-02-29 10:00:00", 1709200800, -1, "square1", "(1,0)/(-1,2)/(3,0)/", 3210,
         {{"/", 500}, {"(3,0)", 1100}, {"/", 1600}, {"(-1,-1)", 2400}, {"/", 3210}}, {},
         "Date: 2024-02-29 10:00:00\n"
         "Puzzle: Square-1\n"
         "Time: 3.21s\n"
         "Scramble: (1,0)/(-1,2)/(3,0)/\n"
         "\n"
         "/ (3,0) / (-1,-1) /"},
        // "[u]" turns the whole Pyraminx; without its brackets it would be a tip.
        {"plain_pyraminx_whole_turn", with_splits(), "2024-07-07 07:07:07", 1720336027, -3, "pyraminx", "U L' R B' l r'",
         65320, {{"[u]", -300}, {"U", 10000}, {"l'", 30000}, {"R", 65320}}, {{"V", 30000}, {"Solve", 65320}},
         "Date: 2024-07-07 07:07:07\n"
         "Puzzle: Pyraminx\n"
         "Time: 65.32s\n"
         "Scramble: U L' R B' l r'\n"
         "\n"
         "Splits:\n"
         "  V: 30.00s (+30.00)\n"
         "  Solve: 65.32s (+35.32)\n"
         "\n"
         "[u] // inspection\n"
         "U l' // V\n"
         "R // Solve"},
        // Without the date box the text begins with "Puzzle:"; without the
        // time box there is no total.
        {"skewb_without_date_and_time", [] {
             CopyTextBoxes b;
             b.date = false;
             b.time = false;
             return b;
         }(),
         nullptr, 0, -2, "skewb", "R U L' B", 1800, {{"R", 0}, {"U'", 700}, {"L", 1200}, {"B'", 1800}}, {},
         "Puzzle: Skewb\n"
         "Scramble: R U L' B\n"
         "\n"
         "R U' L B'"},
        // Without the reconstruction box only the total is left to read.
        {"time_only_7x7", [] {
             CopyTextBoxes b;
             b.reconstruction = false;
             return b;
         }(),
         "2024-12-24 18:30:00", 1735065000, 7, "cube", "3Rw 2U", 754321, {{"R", 1000}}, {},
         "Date: 2024-12-24 18:30:00\n"
         "Puzzle: 7x7x7\n"
         "Time: 754.32s\n"
         "Scramble: 3Rw 2U"},
    };
    return cases;
}

// Whether the case's text marks the inspection moves: the timestamped block by
// their negative times, the plain form by its "// inspection" line, which it
// writes only together with the split lines.
inline bool marks_inspection(const CopyTextCase& c) {
    return c.boxes.timestamps || !c.splits.empty();
}

inline void expect_copy_text_round_trip(const CopyTextCase& c, const std::optional<ParsedReplay>& parsed) {
    ASSERT_TRUE(parsed.has_value()) << c.text;
    const ParsedReplay& r = *parsed;
    const bool with_moves = c.boxes.reconstruction && !c.moves.empty();
    ASSERT_EQ(r.moves.size(), with_moves ? c.moves.size() : 0u);
    for (std::size_t i = 0; i < r.moves.size(); ++i) {
        SCOPED_TRACE("move " + std::to_string(i));
        EXPECT_EQ(r.moves[i].move, c.moves[i].move);
        if (marks_inspection(c)) {
            EXPECT_EQ(r.moves[i].is_inspection(), c.moves[i].time < 0);
        }
        if (c.boxes.timestamps) {
            EXPECT_EQ(r.moves[i].time, c.moves[i].time);
        } else {
            EXPECT_EQ(r.moves[i].time, 0);
        }
    }
    // Two decimals of seconds keep the total to the hundredth.
    EXPECT_EQ(r.total_time_ms, c.boxes.time ? (c.total_ms + 5) / 10 * 10 : 0);
    EXPECT_EQ(r.scramble, std::optional<std::string>(c.boxes.scramble ? c.scramble : ""));
    EXPECT_EQ(r.cube_size, c.boxes.puzzle ? c.cube_size : 3);
    EXPECT_EQ(r.puzzle_type, c.boxes.puzzle ? std::string(c.puzzle_type) : "cube");
    if (c.boxes.date) {
        EXPECT_EQ(r.date, std::string(c.date_time).substr(0, 10));
        EXPECT_EQ(r.log_timestamp, c.utc_epoch);
    } else {
        EXPECT_FALSE(r.log_timestamp.has_value());
    }
    EXPECT_FALSE(r.cuber_name.has_value());  // no "Name:" line: stored in the current session
    EXPECT_EQ(r.source, "imported");
    EXPECT_TRUE(r.splits.empty());
    EXPECT_TRUE(r.session_path.empty());
}

}  // namespace korvane::test
