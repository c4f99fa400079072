#pragma once

// Reads reconstruction text into a replay that the import previews and stores:
// the 3D tab's own copy text, the short "Name - 9.59 [3x3]" form, and free
// reconstruction text as found on the web. Pure logic: no widgets, no
// settings, no storage. Every number is read by hand-written scanners (no
// std::regex, whose recursion can overflow the stack on one long pasted line).

#include "core/clock_fwd.h"
#include "core/codes.h"
#include "storage/replay_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// Stage tags of parsed moves (see ReplayDataParser::_detect_stage).
inline constexpr const char* STAGE_TAG_INSPECTION = "inspection";
inline constexpr const char* STAGE_TAG_SOLVE = "solve";

// One move read from text.
struct ParsedReplayMove {
    std::string move;
    // Milliseconds from the timer start: 0 when the text gives no time,
    // negative for a timed inspection move.
    std::int64_t time = 0;
    // The tag of the comment the move stood under; empty where the text form
    // carries no comments (the timestamped copy text).
    std::string stage;

    // What the import stores before the solve: a negative time or the tag
    // "inspection".
    bool is_inspection() const { return time < 0 || stage == STAGE_TAG_INSPECTION; }
    friend bool operator==(const ParsedReplayMove&, const ParsedReplayMove&) = default;
};

// One replay read from reconstruction text, as the import stores it.
struct ParsedReplay {
    std::optional<std::string> cuber_name;
    std::int64_t total_time_ms = 0;  // 0 when none was found
    std::optional<std::string> competition;
    std::optional<std::string> date;  // YYYY-MM-DD when it came from a date
    std::optional<std::string> scramble;  // one line of blank-separated tokens
    std::vector<ParsedReplayMove> moves;
    std::vector<StageSplit> splits;  // only statistics lines of free text fill it
    CubeSizeCode cube_size = 3;  // as read: may lie outside what the store takes
    std::string puzzle_type = "cube";
    std::string session_path;  // "Club/2024" from the short form; empty for none
    std::optional<double> log_timestamp;  // copy text only: the instant of "Date:"
    std::optional<std::string> source;  // copy text only: "imported"
    friend bool operator==(const ParsedReplay&, const ParsedReplay&) = default;
};

// A token as written and the blank-separated moves it was glued from.
using ConcatenatedMove = std::pair<std::string, std::string>;

// Why a parsed replay cannot be stored as it stands.
enum class ReplayRefusalCode { UNSUPPORTED_CUBE_SIZE };
struct ReplayRefusal {
    ReplayRefusalCode code;
    long long value;  // the offending cube-size code
    friend bool operator==(const ReplayRefusal&, const ReplayRefusal&) = default;
};

class ReplayDataParser {
public:
    // The replay in the text, or nothing when the text is not a
    // reconstruction. Never throws. "Today" (for texts without a date) and the
    // name given to a text without one come from the clock's wall time, in
    // local time.
    static std::optional<ParsedReplay> parse(std::string_view text);
    static std::optional<ParsedReplay> parse(std::string_view text, const Clock& clock);

    // Tokens after the scramble that are several moves written together
    // ("RU'"), each once, in order of first appearance, with the repair
    // ("R U'").
    static std::vector<ConcatenatedMove> detect_concatenated_moves(std::string_view text);
    // Every occurrence of each pair's first text replaced by its second, pair
    // by pair, over the whole text (header and scramble included). A pair with
    // an empty first text is left out.
    static std::string fix_concatenated_moves(std::string_view text, const std::vector<ConcatenatedMove>& pairs);

    // Nothing when the store can take the replay as it stands; otherwise why
    // not. The parser keeps a size as read ("[9x9]" gives 9) so that the
    // preview can show it and an override can replace it; the import asks
    // this before it stores.
    static std::optional<ReplayRefusal> check_storable(const ParsedReplay& replay);
    // The message the import shows for a refusal.
    static std::string refusal_message(const ReplayRefusal& refusal);

    // The token rules, public so that each can be checked on its own.
    static bool _is_move(std::string_view token);
    // The stage tag of a comment, such as "cross" or "f2l_1".
    static std::string _detect_stage(std::string_view comment);
    // "square1", "skewb", "cube" or nothing.
    static std::optional<std::string> _detect_puzzle_type_from_moves(const std::vector<std::string_view>& tokens);
    // 3..7, from the widest turn among the tokens.
    static int _detect_cube_size_from_moves(const std::vector<std::string_view>& tokens);
    static bool _is_square1_scramble(std::string_view line);
    // The moves of one reconstruction line: the moves before its first "//",
    // tagged by the comment after it.
    static std::vector<ParsedReplayMove> _parse_move_line(std::string_view line, std::string_view puzzle_type);
    static std::vector<ParsedReplayMove> _parse_square1_moves(std::string_view text, std::string_view stage);
    // "(a,b)" from Square-1 shorthand ("-20", "3,-3", "(1,0)"), or nothing.
    static std::optional<std::string> _parse_square1_shorthand(std::string_view part);
    // "(a,b)" with both amounts non-zero as "(a,0)" and "(0,b)".
    static std::vector<std::string> _split_square1_compound_move(std::string_view turn);
};

}  // namespace korvane
