#include "graphic/replay_stage_analysis.h"

#include "core/console.h"
#include "graphic/solve_method_analyzer.h"
#include "graphic/stage_split_recorder.h"
#include "puzzle/nxn_cube_model.h"

#include <exception>
#include <string>

namespace korvane {

namespace {

// The default colours, not the settings' ones: the stage tests compare each
// sticker with its face's centre, so the scheme cannot change a result, except
// that two faces given the same colour in the settings would make pieces look
// solved that are not.
NxNCubeModel fresh_cube() { return NxNCubeModel(3); }

std::vector<std::string> split_at_blanks(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\r\n\f\v", pos);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \t\r\n\f\v", start);
        if (end == std::string_view::npos) end = text.size();
        out.emplace_back(text.substr(start, end - start));
        pos = end;
    }
    return out;
}

// Battle clients may send ’ or ‘ (UTF-8 E2 80 99 / E2 80 98) for the prime.
std::string with_plain_quotes(std::string_view move) {
    std::string out;
    out.reserve(move.size());
    for (std::size_t i = 0; i < move.size(); ++i) {
        if (move.substr(i, 2) == "\xE2\x80" && i + 2 < move.size() &&
            (move[i + 2] == '\x98' || move[i + 2] == '\x99')) {
            out += '\'';
            i += 2;
        } else {
            out += move[i];
        }
    }
    return out;
}

std::string what_of(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown error";
    }
}

// Applies a move; on failure hands the error text to `report` and returns false.
template <typename Report>
bool try_apply(NxNCubeModel& cube, std::string_view move, Report&& report) {
    try {
        cube.apply_move(move);
        return true;
    } catch (...) {
        report(what_of(std::current_exception()));
        return false;
    }
}

void apply_inspection_rotations(NxNCubeModel& cube, const std::vector<ReplayMove>& moves, bool report_errors) {
    for (const ReplayMove& m : moves) {
        if (m.time >= 0 || !is_inspection_rotation(m.move)) continue;
        try_apply(cube, m.move, [&](const std::string& e) {
            if (report_errors) console_line("[Analyzer] Inspection rotation error: " + m.move + " - " + e);
        });
    }
}

// Feeds the solve moves (time 0 or more, in order) through the analyzer and
// the recorder. `on_move_error(index, move, error)` reports a move that could
// not be applied; it is then skipped.
template <typename OnMoveError>
std::vector<StageSplit> split_solve(NxNCubeModel& cube, const std::vector<ReplayMove>& moves, bool plain_quotes,
                                    OnMoveError&& on_move_error) {
    SolveMethodAnalyzer analyzer;
    StageSplitRecorder recorder;
    int index = 0;
    for (const ReplayMove& m : moves) {
        if (m.time < 0) continue;
        const int i = index++;
        if (m.move.empty()) continue;
        const std::string move = plain_quotes ? with_plain_quotes(m.move) : m.move;
        if (!try_apply(cube, move, [&](const std::string& e) { on_move_error(i, move, e); })) continue;
        recorder.record(analyzer.check_stage(cube.state), m.time);
    }
    return recorder.splits();
}

bool has_solve_move(const std::vector<ReplayMove>& moves) {
    for (const ReplayMove& m : moves) {
        if (m.time >= 0) return true;
    }
    return false;
}

std::string quoted_list(const std::vector<StageSplit>& splits) {
    std::string out = "[";
    for (std::size_t i = 0; i < splits.size(); ++i) {
        if (i > 0) out += ", ";
        out += "'" + splits[i].stage + "'";
    }
    return out + "]";
}

}  // namespace

bool is_inspection_rotation(std::string_view move) {
    for (std::string_view r : {"x", "y", "z", "x2", "y2", "z2", "x'", "y'", "z'"}) {
        if (move == r) return true;
    }
    return false;
}

std::vector<StageSplit> analyze_replay_for_method(std::string_view scramble, const std::vector<ReplayMove>& moves) {
    try {
        if (scramble.empty() || moves.empty()) return {};
        NxNCubeModel cube = fresh_cube();
        for (const std::string& sm : split_at_blanks(scramble)) {
            try_apply(cube, sm, [&](const std::string& e) { console_line("[Analyzer] Scramble move error: " + sm + " - " + e); });
        }
        apply_inspection_rotations(cube, moves, true);
        if (!has_solve_move(moves)) return {};
        return split_solve(cube, moves, false, [](int i, const std::string& move, const std::string& e) {
            console_line("[Analyzer] Move error at " + std::to_string(i) + ": " + move + " - " + e);
        });
    } catch (...) {
        console_line("[Analyzer] Error analyzing replay: " + what_of(std::current_exception()));
        return {};
    }
}

std::vector<StageSplit> battle_run_stage_splits(CubeSizeCode cube_size, std::string_view scramble,
                                                const std::vector<ReplayMove>& moves, std::int64_t total_ms) {
    std::vector<StageSplit> splits;
    if (cube_size == 3 && !moves.empty()) {
        try {
            NxNCubeModel cube = fresh_cube();
            cube.apply_scramble(scramble);
            apply_inspection_rotations(cube, moves, false);
            splits = split_solve(cube, moves, true, [](int, const std::string& move, const std::string& e) {
                console_line("[Export] apply_move failed for '" + move + "': " + e);
            });
            console_line("[Export] Analyzer detected " + std::to_string(splits.size()) +
                         " splits: " + quoted_list(splits));
        } catch (...) {
            console_line("[Export] Analyzer error: " + what_of(std::current_exception()));
            splits.clear();
        }
    }
    if (splits.empty()) splits.push_back({STAGE_COMPLETE, total_ms});
    return splits;
}

}  // namespace korvane
