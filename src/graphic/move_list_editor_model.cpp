#include "graphic/move_list_editor_model.h"

#include "graphic/replay_move_rules.h"
#include "graphic/stage_time_editor_model.h"

#include <algorithm>
#include <cstdlib>

namespace korvane {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Seconds with three decimals from whole milliseconds: -150 gives "-0.150".
std::string seconds_3(std::int64_t ms) {
    const std::int64_t abs_ms = ms < 0 ? -ms : ms;
    const std::int64_t frac = abs_ms % 1000;
    std::string out;
    if (ms < 0) out += '-';
    out += std::to_string(abs_ms / 1000);
    out += '.';
    out += static_cast<char>('0' + frac / 100);
    out += static_cast<char>('0' + frac / 10 % 10);
    out += static_cast<char>('0' + frac % 10);
    return out;
}

std::optional<std::int64_t> seconds_text_to_ms(std::string_view text) {
    const std::optional<double> seconds = parse_editor_number(text);
    if (!seconds) return std::nullopt;
    return editor_seconds_to_ms(*seconds);
}

}  // namespace

std::string move_edit_line(const ReplayMove& move) { return seconds_3(move.time) + " " + move.move; }

std::string moves_to_edit_text(const std::vector<ReplayMove>& moves) {
    std::string out;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (i > 0) out += '\n';
        out += move_edit_line(moves[i]);
    }
    return out;
}

std::optional<std::vector<ReplayMove>> moves_from_edit_text(std::string_view text) {
    std::vector<ReplayMove> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto gap = std::find_if(line.begin(), line.end(), is_blank);
        if (gap == line.end()) continue;  // empty, or a time without a move
        const auto split = static_cast<std::size_t>(gap - line.begin());
        const std::string_view move = trimmed(line.substr(split));
        const std::optional<std::int64_t> ms = seconds_text_to_ms(line.substr(0, split));
        if (!ms || move.empty()) continue;
        out.push_back({std::string(move), *ms});
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::vector<MoveListRow> refreshed_history_rows(const std::string& scramble, const std::vector<ReplayMove>& moves) {
    std::vector<MoveListRow> rows;
    rows.push_back({"--- SCRAMBLE: " + scramble + " ---", std::nullopt, std::nullopt});
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const ReplayMove& m = moves[i];
        const int position = static_cast<int>(i);
        if (m.time < 0) {
            rows.push_back({"Insp (" + replay_clock_text(m.time) + "s): " + m.move, position, i});
        } else {
            rows.push_back({seconds_3(m.time) + "s: " + m.move, position + 1, i});
        }
    }
    return rows;
}

bool is_history_marker_row(std::string_view text) {
    for (std::string_view mark : {"SCRAMBLE", "TIMER_START", "FINISH", "---"}) {
        if (text.find(mark) != std::string_view::npos) return true;
    }
    return false;
}

HistoryRowParts parse_history_row(std::string_view text) {
    HistoryRowParts parts;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return parts;
    const std::string_view rest = text.substr(colon + 1);
    parts.move_text = std::string(trimmed(rest.substr(0, rest.find(':'))));

    std::string time(trimmed(text.substr(0, colon)));
    if (time.find("Insp") != std::string::npos) {
        time.erase(time.find("Insp"), 4);
        std::erase(time, '(');
        std::erase(time, ')');
    }
    std::erase(time, 's');
    parts.time_ms = seconds_text_to_ms(time);
    return parts;
}

MoveTimeRange move_time_range(const std::vector<ReplayMove>& moves, std::size_t index, std::int64_t final_time_ms) {
    MoveTimeRange range{0, std::max<std::int64_t>(0, final_time_ms)};
    if (index > 0 && index - 1 < moves.size() && moves[index - 1].time >= 0) range.min_ms = moves[index - 1].time;
    if (index + 1 < moves.size() && moves[index + 1].time >= 0) range.max_ms = moves[index + 1].time;
    range.max_ms = std::max(range.max_ms, range.min_ms);
    return range;
}

bool set_move_notation(std::vector<ReplayMove>& moves, std::size_t index, std::string_view text) {
    text = trimmed(text);
    if (index >= moves.size() || text.empty() || moves[index].move == text) return false;
    moves[index].move = std::string(text);
    return true;
}

bool set_move_time(std::vector<ReplayMove>& moves, std::size_t index, std::int64_t time_ms) {
    if (index >= moves.size() || moves[index].time == time_ms) return false;
    moves[index].time = time_ms;
    return true;
}

bool insert_move(std::vector<ReplayMove>& moves, std::size_t index, bool before, std::string_view text,
                 std::int64_t time_ms) {
    text = trimmed(text);
    if (index >= moves.size() || text.empty()) return false;
    const auto at = static_cast<std::ptrdiff_t>(before ? index : index + 1);
    moves.insert(moves.begin() + at, ReplayMove{std::string(text), time_ms});
    return true;
}

bool delete_move(std::vector<ReplayMove>& moves, std::size_t index) {
    if (index >= moves.size()) return false;
    moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool add_move_at_end(std::vector<ReplayMove>& moves, std::string_view text) {
    text = trimmed(text);
    if (moves.empty() || text.empty()) return false;
    moves.push_back({std::string(text), moves.back().time});
    return true;
}

}  // namespace korvane
