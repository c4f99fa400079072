#include "graphic/replay_copy_text.h"

#include "graphic/replay_move_rules.h"
#include "storage/solve_csv.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace korvane {

namespace {

std::string join_parts(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// Seconds with three decimals, exact to the millisecond ("-0.001").
std::string copy_seconds_3(std::int64_t ms) {
    const bool negative = ms < 0;
    const std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-(ms + 1)) + 1 : static_cast<std::uint64_t>(ms);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%03u", static_cast<unsigned>(magnitude % 1000));
    return std::string(negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

std::string fixed_2(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

bool is_rotation(const std::string& move) {
    if (move.empty()) return true;  // listed, never counted
    const char c = move.front();
    return c == 'x' || c == 'y' || c == 'z' || c == 'X' || c == 'Y' || c == 'Z';
}

bool is_slice(const std::string& move) {
    std::string base = move;
    while (!base.empty() && (base.back() == '\'' || base.back() == '2')) base.pop_back();
    return base == "M" || base == "E" || base == "S";
}

std::vector<StageSplit> sorted_by_time(std::vector<StageSplit> splits) {
    std::stable_sort(splits.begin(), splits.end(),
                     [](const StageSplit& a, const StageSplit& b) { return a.time < b.time; });
    return splits;
}

std::string split_marker(const StageSplit& split) {
    return "  // " + split.stage + " @ " + replay_clock_text(split.time) + "s";
}

void append_reconstruction(const ReplayCopyInput& in, std::vector<std::string>& lines) {
    const std::vector<StageSplit> splits = sorted_by_time(in.splits);
    if (in.boxes.timestamps) {
        lines.emplace_back("Reconstruction (with timestamps):");
        for (const ReplayMove& m : in.moves) {
            if (m.time < 0) lines.push_back("  " + copy_seconds_3(m.time) + "s: " + m.move);
        }
        std::size_t next_split = 0;
        for (const ReplayMove& m : in.moves) {
            if (m.time < 0) continue;
            lines.push_back("  " + copy_seconds_3(m.time) + "s: " + m.move);
            while (next_split < splits.size() && splits[next_split].time <= m.time) {
                lines.push_back(split_marker(splits[next_split++]));
            }
        }
        while (next_split < splits.size()) lines.push_back(split_marker(splits[next_split++]));
        return;
    }
    if (splits.empty()) {
        std::vector<std::string> all;
        for (const ReplayMove& m : in.moves) all.push_back(m.move);
        lines.push_back(join_parts(all, " "));
        return;
    }
    std::vector<std::string> inspection;
    std::vector<std::vector<std::string>> stages(splits.size());
    for (const ReplayMove& m : in.moves) {
        if (m.time < 0) {
            inspection.push_back(m.move);
            continue;
        }
        // The first stage whose split is at or after the move; a move after
        // the last split belongs to the last stage.
        std::size_t k = 0;
        while (k + 1 < splits.size() && m.time > splits[k].time) ++k;
        stages[k].push_back(m.move);
    }
    if (!inspection.empty()) lines.push_back(join_parts(inspection, " ") + " // inspection");
    for (std::size_t k = 0; k < splits.size(); ++k) {
        if (!stages[k].empty()) lines.push_back(join_parts(stages[k], " ") + " // " + splits[k].stage);
    }
}

}  // namespace

std::string replay_puzzle_text(const std::string& puzzle_type, CubeSizeCode cube_size) {
    if (puzzle_type == "cube") {
        const std::string n = std::to_string(cube_size);
        return n + "x" + n + "x" + n;
    }
    if (puzzle_type == "square1") return "Square-1";
    if (puzzle_type == "skewb") return "Skewb";
    if (puzzle_type == "pyraminx") return "Pyraminx";
    return puzzle_type;
}

std::string build_replay_copy_text(const ReplayCopyInput& in) {
    std::vector<std::string> lines;
    if (in.boxes.date) lines.push_back("Date: " + csv_local_date(in.date));
    if (in.boxes.puzzle) lines.push_back("Puzzle: " + replay_puzzle_text(in.puzzle_type, in.cube_size));
    if (in.boxes.time && in.total_ms > 0) lines.push_back("Time: " + replay_clock_text(in.total_ms) + "s");
    if (in.boxes.scramble && !in.scramble.empty()) lines.push_back("Scramble: " + in.scramble);
    if (in.boxes.splits && !in.splits.empty()) {
        lines.emplace_back();
        lines.emplace_back("Splits:");
        // The first lap runs from the clock start.
        std::int64_t previous = 0;
        for (const StageSplit& s : sorted_by_time(in.splits)) {
            lines.push_back("  " + s.stage + ": " + replay_clock_text(s.time) + "s (+" +
                            replay_clock_text(s.time - previous) + ")");
            previous = s.time;
        }
    }
    if (in.boxes.stats && !in.moves.empty() && in.total_ms > 0) {
        const auto n = std::count_if(in.moves.begin(), in.moves.end(), [](const ReplayMove& m) { return m.time >= 0; });
        const double tps = static_cast<double>(n) / (static_cast<double>(in.total_ms) / 1000.0);
        lines.push_back("Moves: " + std::to_string(n) + "  TPS: " + fixed_2(tps));
    }
    if (in.boxes.reconstruction && !in.moves.empty()) {
        lines.emplace_back();
        append_reconstruction(in, lines);
    }
    return join_parts(lines, "\n");
}

int count_replay_moves(const std::vector<ReplayMove>& moves, std::int64_t start, std::optional<std::int64_t> end,
                       bool wca_opt) {
    std::vector<const std::string*> in_range;
    for (const ReplayMove& m : moves) {
        if (is_rotation(m.move)) continue;
        const bool after_start = start == 0 ? m.time >= start : m.time > start;
        if (after_start && (!end || m.time <= *end)) in_range.push_back(&m.move);
    }
    if (!wca_opt) return static_cast<int>(in_range.size());
    int count = 0;
    for (std::size_t i = 0; i < in_range.size(); ++i) {
        count += is_slice(*in_range[i]) ? 2 : 1;
        if (i + 1 < in_range.size() && *in_range[i + 1] == *in_range[i]) ++i;  // the pair counts once
    }
    return count;
}

ReplayRows build_replay_rows(const ReplayRowsInput& in) {
    ReplayRows out;
    out.history.push_back({"--- SCRAMBLE: " + in.scramble + " ---", std::nullopt, false, std::nullopt});
    if (in.notation_label) out.history.push_back({"--- Notation: " + *in.notation_label + " ---", std::nullopt, true, std::nullopt});

    std::vector<ReplayMove> inspection;
    std::vector<ReplayMove> solve;
    // Each shown move's index into in.moves, for the rows that edit it.
    std::vector<std::size_t> inspection_at;
    std::vector<std::size_t> solve_at;
    for (std::size_t i = 0; i < in.moves.size(); ++i) {
        const ReplayMove& m = in.moves[i];
        const bool inspecting = m.time < 0 || (m.time == 0 && solve.empty() && is_rotation(m.move));
        (inspecting ? inspection : solve).push_back(m);
        (inspecting ? inspection_at : solve_at).push_back(i);
    }
    if (solve.empty()) {
        std::swap(solve, inspection);
        std::swap(solve_at, inspection_at);
    }

    std::set<std::int64_t> positive;
    for (const ReplayMove& m : solve) {
        if (m.time > 0) positive.insert(m.time);
    }
    const bool real_times = positive.size() >= 2 || (positive.size() == 1 && solve.size() == 1);
    if (!real_times) {
        const auto n = static_cast<std::int64_t>(solve.size());
        for (std::int64_t i = 0; i < n; ++i) {
            solve[static_cast<std::size_t>(i)].time = n == 1 ? in.total_ms : in.total_ms * i / (n - 1);
        }
    }
    const auto k = static_cast<std::int64_t>(inspection.size());
    for (std::int64_t i = 0; i < k; ++i) {
        ReplayMove& m = inspection[static_cast<std::size_t>(i)];
        if (m.time >= 0) m.time = -(k - i);
    }

    auto add_event = [&](std::string type, const std::string& data, std::int64_t time, std::string row,
                         std::optional<std::size_t> move_index) {
        const int row_idx = static_cast<int>(out.history.size());
        out.events.push_back({std::move(type), data, time, row_idx});
        out.history.push_back({std::move(row), static_cast<int>(out.events.size()) - 1, false, move_index});
    };
    auto last_event = [&]() -> std::optional<int> {
        if (out.events.empty()) return std::nullopt;
        return static_cast<int>(out.events.size()) - 1;
    };
    const std::string opt = in.wca_opt ? " (WCA)" : "";

    for (std::size_t i = 0; i < inspection.size(); ++i) {
        const ReplayMove& m = inspection[i];
        add_event("move", m.move, m.time, "Insp (" + replay_clock_text(m.time) + "s): " + m.move, inspection_at[i]);
    }
    add_event("log", "TIMER_START", 0, "0.000 --- TIMER_START ---", std::nullopt);

    const std::vector<StageSplit> splits = sorted_by_time(in.splits);
    std::size_t next_split = 0;
    auto write_split = [&]() {
        const StageSplit& s = splits[next_split];
        std::int64_t start = next_split == 0 ? 0 : splits[next_split - 1].time;
        if (s.stage == "F2L All") {
            for (std::size_t j = next_split; j-- > 0;) {
                if (splits[j].stage.find("Cross") != std::string::npos) {
                    start = splits[j].time;
                    break;
                }
            }
        }
        const int cnt = count_replay_moves(solve, start, s.time, in.wca_opt);
        const std::int64_t duration_ms = s.time - start;
        const double tps = duration_ms == 0 ? 0.0 : cnt / (static_cast<double>(duration_ms) / 1000.0);
        out.history.push_back({"--- " + s.stage + " TPS: " + fixed_2(tps) + " (" + std::to_string(cnt) + " moves)" +
                                   opt + " ---",
                               last_event(), false, std::nullopt});
        out.splits_table.push_back({s.stage,
                                    replay_clock_text(s.time) + "s (+" + replay_clock_text(duration_ms) + ")",
                                    fixed_2(tps) + " (" + std::to_string(cnt) + ")", false});
        ++next_split;
    };
    for (std::size_t i = 0; i < solve.size(); ++i) {
        const ReplayMove& m = solve[i];
        while (next_split < splits.size() && splits[next_split].time < m.time) write_split();
        add_event("move", m.move, m.time, copy_seconds_3(m.time) + "s: " + m.move, solve_at[i]);
    }
    while (next_split < splits.size()) write_split();

    const int total_moves = count_replay_moves(solve, 0, std::nullopt, in.wca_opt);
    const double total_tps =
        in.total_ms == 0 ? 0.0 : total_moves / (static_cast<double>(in.total_ms) / 1000.0);
    out.history.push_back({"--- FINISH TPS: " + fixed_2(total_tps) + " (" + std::to_string(total_moves) + " moves)" +
                               opt + " ---",
                           last_event(), false, std::nullopt});
    out.splits_table.push_back({"ALL", replay_clock_text(in.total_ms) + "s",
                                fixed_2(total_tps) + " (" + std::to_string(total_moves) + ")", true});
    return out;
}

std::optional<std::string> replay_notation_label(const std::string& puzzle_type, const std::string& notation) {
    if (puzzle_type != "skewb" || notation.empty()) return std::nullopt;
    return notation == "wca" ? "WCA" : "Sarah";
}

std::string status_with_notation(const std::string& status, const std::optional<std::string>& label) {
    std::string text = status.substr(0, status.find(" | Notation:"));
    if (label) text += " | Notation: " + *label;
    return text;
}

}  // namespace korvane
