#include "graphic/cross_solver_engine.h"

#include <algorithm>
#include <set>

namespace korvane {

namespace {

struct CrossTask {
    const char* name;
    const char* setup;
    const char* hex;
};

constexpr CrossTask TASKS[6] = {
    {"Yellow (Down)", "", "#FFFF00"}, {"White (Up)", "x2", "#FFFFFF"}, {"Green (Front)", "x'", "#00FF00"},
    {"Blue (Back)", "x", "#0000FF"},  {"Red (Right)", "z", "#FF0000"}, {"Orange (Left)", "z'", "#FFA500"},
};

// The y rotations in the order they are tried, with how often the map is applied.
struct YRotation {
    const char* name;
    int times;
};
constexpr YRotation Y_ROTATIONS[4] = {{"", 0}, {"y", 1}, {"y'", 3}, {"y2", 2}};

int face_of(int move) { return move / 3; }

// U D, L R and F B are the pairs 0 1, 2 3 and 4 5.
bool opposite(int face_a, int face_b) { return face_a != face_b && face_a / 2 == face_b / 2; }

std::vector<std::string> split_blanks(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ' ') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string join(const std::vector<std::string>& moves) {
    std::string out;
    for (const std::string& m : moves) {
        if (!out.empty()) out.push_back(' ');
        out += m;
    }
    return out;
}

std::string move_text(const std::vector<int>& moves) {
    std::string out;
    for (int m : moves) {
        if (!out.empty()) out.push_back(' ');
        out += MOVES_STR[static_cast<std::size_t>(m)];
    }
    return out;
}

// Runs of turns on opposite faces commute, so each run is sorted by its text: two
// solutions that differ only in such an order give the same form.
std::string normal_form(const std::vector<int>& moves) {
    std::vector<std::string> out;
    std::vector<std::string> run;
    int prev = -1;
    for (int m : moves) {
        if (!run.empty() && !opposite(face_of(m), prev)) {
            std::sort(run.begin(), run.end());
            out.insert(out.end(), run.begin(), run.end());
            run.clear();
        }
        run.emplace_back(MOVES_STR[static_cast<std::size_t>(m)]);
        prev = face_of(m);
    }
    std::sort(run.begin(), run.end());
    out.insert(out.end(), run.begin(), run.end());
    return join(out);
}

char face_letter(const std::string& move) { return move.empty() ? '\0' : move[0]; }
bool is_plain(const std::string& move) { return move.size() == 1; }
bool is_prime(const std::string& move) { return move.size() >= 2 && move.back() == '\''; }
bool is_rul(char f) { return f == 'R' || f == 'U' || f == 'L'; }

}  // namespace

int score_cross_moves(const std::vector<std::string>& moves) {
    int score = 11 * static_cast<int>(moves.size());
    for (const std::string& m : moves) {
        switch (face_letter(m)) {
        case 'B': score += 20; break;
        case 'F': score += 10; break;
        case 'L': score += 1; break;
        case 'R': score -= 7; break;
        case 'U': score -= 4; break;
        default: break;
        }
    }
    for (std::size_t i = 0; i + 2 < moves.size(); ++i) {
        const std::string& a = moves[i];
        const std::string& b = moves[i + 1];
        const std::string& c = moves[i + 2];
        const char f = face_letter(a);
        if ((f == 'R' || f == 'L') && face_letter(c) == f && face_letter(b) == 'U' &&
            ((is_plain(a) && is_prime(c)) || (is_prime(a) && is_plain(c))))
            score -= 15;
    }
    for (std::size_t i = 0; i + 1 < moves.size(); ++i) {
        const char a = face_letter(moves[i]);
        const char b = face_letter(moves[i + 1]);
        if (is_rul(a) && is_rul(b) && a != b) score -= 5;
    }
    return score;
}

std::string y_rotate_move(const std::string& move) {
    if (move.empty()) return move;
    std::string out = move;
    switch (move[0]) {
    case 'R': out[0] = 'F'; break;
    case 'F': out[0] = 'L'; break;
    case 'L': out[0] = 'B'; break;
    case 'B': out[0] = 'R'; break;
    default: break;
    }
    return out;
}

CrossSolverEngine::CrossSolverEngine(CrossTable table) : _table(std::move(table)) {}

void CrossSolverEngine::_dfs(int id, std::vector<int>& path, int max_len, int limit,
                             std::vector<std::vector<int>>& out) const {
    if (static_cast<int>(out.size()) >= limit) return;
    const int d = _table.dist[static_cast<std::size_t>(id)];
    if (static_cast<int>(path.size()) + d > max_len) return;
    if (d == 0) {
        out.push_back(path);
        return;
    }
    const int prev_face = path.empty() ? -1 : face_of(path.back());
    for (int m = 0; m < CROSS_MOVE_COUNT; ++m) {
        const int f = face_of(m);
        // One face twice in a row is one turn; of two opposite faces only U D, L R and
        // F B are tried, since the two orders give the same state.
        if (f == prev_face) continue;
        if (prev_face >= 0 && f % 2 == 0 && f + 1 == prev_face) continue;
        // A turn that leaves the cross as it is only wastes a move. Skipped here rather
        // than filtered afterwards: otherwise such paths, met first in move order, could
        // use up the whole limit and leave a colour with no hint at all.
        const int next = _table.successor(id, m);
        if (next == id) continue;
        path.push_back(m);
        _dfs(next, path, max_len, limit, out);
        path.pop_back();
        if (static_cast<int>(out.size()) >= limit) return;
    }
}

std::vector<std::vector<int>> CrossSolverEngine::_search_moves(int start_id, int depth_allowance, int limit) const {
    std::vector<std::vector<int>> out;
    std::vector<int> path;
    const int max_len = _table.dist[static_cast<std::size_t>(start_id)] + std::max(0, depth_allowance);
    _dfs(start_id, path, max_len, limit, out);
    return out;
}

std::vector<std::string> CrossSolverEngine::_search(const CrossSignature& start, int depth_allowance, int limit) const {
    const int id = _table.find(start);
    if (id < 0) return {};
    if (_table.dist[static_cast<std::size_t>(id)] == 0) return {CROSS_SOLVED_MARKER};
    std::vector<std::string> out;
    for (const std::vector<int>& moves : _search_moves(id, depth_allowance, limit)) out.push_back(move_text(moves));
    return out;
}

std::vector<CrossHintResult> CrossSolverEngine::solve_all_colors(const CrossHintCubeModel& model, int limit_per_color,
                                                                 int extra_depth) const {
    std::vector<CrossHintResult> results;
    results.reserve(6);
    for (const CrossTask& task : TASKS) {
        CrossHintResult result{task.name, task.hex, task.setup, {}};
        CrossHintCubeModel set_up = model.clone();
        for (const std::string& token : split_blanks(task.setup)) set_up.apply_move(token);
        const std::optional<CrossSignature> sig = get_signature(set_up);
        const int start = sig ? _table.find(*sig) : -1;
        if (start < 0 || limit_per_color <= 0) {
            results.push_back(std::move(result));
            continue;
        }
        if (_table.dist[static_cast<std::size_t>(start)] == 0) {
            result.solutions.push_back({task.setup, CROSS_ALREADY_SOLVED, "", 0, ""});
            results.push_back(std::move(result));
            continue;
        }

        struct Ranked {
            CrossHintSolution hint;
            std::size_t moves;
        };
        std::vector<Ranked> ranked;
        std::set<std::string> forms;
        std::set<std::string> taken;
        for (const std::vector<int>& moves : _search_moves(start, extra_depth, 10 * limit_per_color)) {
            if (!forms.insert(normal_form(moves)).second) continue;

            const std::string text = move_text(moves);
            if (!taken.insert(text).second) continue;
            std::vector<std::string> turned;
            for (int m : moves) turned.emplace_back(MOVES_STR[static_cast<std::size_t>(m)]);
            CrossHintSolution best{task.setup, text, "", 0, ""};
            bool first = true;
            for (const YRotation& y : Y_ROTATIONS) {
                std::vector<std::string> seen = turned;
                for (std::string& m : seen)
                    for (int k = 0; k < y.times; ++k) m = y_rotate_move(m);
                const int score = score_cross_moves(seen);
                if (first || score < best.score) {
                    best.score = score;
                    best.y_setup = y.name;
                    best.converted_solution = join(seen);
                    first = false;
                }
            }
            ranked.push_back({std::move(best), moves.size()});
        }
        std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
            if (a.hint.score != b.hint.score) return a.hint.score < b.hint.score;
            return a.moves < b.moves;
        });
        for (std::size_t i = 0; i < ranked.size() && static_cast<int>(i) < limit_per_color; ++i)
            result.solutions.push_back(std::move(ranked[i].hint));
        results.push_back(std::move(result));
    }
    return results;
}

}  // namespace korvane
