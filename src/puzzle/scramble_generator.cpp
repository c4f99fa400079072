#include "puzzle/scramble_generator.h"

#include "puzzle/move_tokens.h"

#include "core/console.h"
#include "puzzle/cube3_facelets.h"
#include "puzzle/random_moves.h"

#include <exception>
#include <mutex>
#include <vector>

namespace korvane {

namespace {

std::atomic<ScrambleGenerator::Library> g_library{ScrambleGenerator::Library::RANDOM_STATE};

struct Sources {
    std::shared_ptr<RandomStateSource> random_state = std::make_shared<MissingRandomStateSource>();
    std::shared_ptr<TwoPhaseSource> two_phase = std::make_shared<MissingTwoPhaseSource>();
};

std::mutex g_sources_mutex;
Sources& sources_unlocked() {
    static Sources s;
    return s;
}

// A copy, so a source swapped meanwhile stays alive for the call under way.
Sources current_sources() {
    std::lock_guard lock(g_sources_mutex);
    return sources_unlocked();
}

bool is_blank(char c) { return is_blank_char(c); }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}


std::string puzzle_name(CubeSizeCode puzzle) {
    switch (puzzle) {
    case -1: return "Square-1";
    case -2: return "Skewb";
    case -3: return "Pyraminx";
    default: {
        const std::string n = std::to_string(puzzle);
        return n + "x" + n + "x" + n;
    }
    }
}

// One call of the random-state generator: its text, or nothing. A failure
// prints its console line; the caller falls back.
std::optional<std::string> from_random_state(RandomStateSource& source, CubeSizeCode puzzle,
                                             const EngineLimits& limits) {
    if (!source.available()) return std::nullopt;
    SourceReply reply;
    try {
        reply = source.scramble(puzzle, limits);
    } catch (const std::exception& e) {
        reply = SourceReply::failure(e.what());
    } catch (...) {
        reply = SourceReply::failure("unknown error");
    }
    if (reply.status == SourceReply::Status::FAILED) {
        console_line(puzzle_name(puzzle) + " scramble error: " + reply.error);
        return std::nullopt;
    }
    if (reply.status != SourceReply::Status::TEXT || trim(reply.text).empty()) return std::nullopt;
    return std::move(reply.text);
}

// A random state through the solver: scramble a cube with random moves and
// let its solution serve as the scramble. Every failure is silent.
std::optional<std::string> from_two_phase(TwoPhaseSource& solver, const ColorMap& colors,
                                          const EngineLimits& limits) {
    if (!solver.available()) return std::nullopt;
    try {
        NxNCubeModel cube(3, colors);
        const std::string moves = random_cube_moves(ScrambleGenerator::thread_rng(),
                                                    ScrambleGenerator::TWO_PHASE_SCRAMBLE_MOVES, 3);
        for (std::string_view token : blank_tokens(moves)) cube.apply_move(token);
        // Face turns leave the centres in place, so they carry the face colours;
        // two faces of one colour give no text, which the solver would refuse anyway.
        const std::optional<std::string> facelets = cube3_facelet_text(cube);
        if (!facelets) return std::nullopt;
        SourceReply reply = solver.solve(*facelets, limits);
        if (reply.status != SourceReply::Status::TEXT || trim(reply.text).empty()) return std::nullopt;
        return std::move(reply.text);
    } catch (...) {
        return std::nullopt;
    }
}

std::string random_state_key(int cube_size) {
    const std::string d = std::to_string(cube_size);
    return "scramble_type_random_state_" + d + d + d;
}

GeneratedScramble special_scramble(std::optional<int> length, CubeSizeCode puzzle, const Sources& sources,
                                   const EngineLimits& limits) {
    const std::string name = puzzle == -1 ? "square1" : puzzle == -2 ? "skewb" : "pyraminx";
    if (ScrambleGenerator::library() != ScrambleGenerator::Library::RANDOM) {
        if (auto text = from_random_state(*sources.random_state, puzzle, limits)) {
            return {std::string(trim(*text)), "scramble_type_" + name};
        }
    }
    auto& rng = ScrambleGenerator::thread_rng();
    std::string text;
    switch (puzzle) {
    case -1: text = random_square1_moves(rng, length.value_or(ScrambleGenerator::SQUARE1_STEPS)); break;
    case -2: text = random_skewb_moves(rng, length.value_or(ScrambleGenerator::SKEWB_LENGTH)); break;
    default: text = random_pyraminx_moves(rng, length.value_or(ScrambleGenerator::PYRAMINX_LENGTH)); break;
    }
    return {std::move(text), "scramble_type_" + name + "_rnd"};
}

bool is_wca_cube(int cube_size) { return cube_size >= 2 && cube_size <= 7; }

// The bare text of a Square-1 integer, negated: "-3" -> "3", "04" -> "-4", "0" -> "0".
std::string negated_integer(std::string_view sign_and_digits) {
    bool negative = false;
    if (!sign_and_digits.empty() && (sign_and_digits.front() == '-' || sign_and_digits.front() == '+')) {
        negative = sign_and_digits.front() == '-';
        sign_and_digits.remove_prefix(1);
    }
    while (sign_and_digits.size() > 1 && sign_and_digits.front() == '0') sign_and_digits.remove_prefix(1);
    if (sign_and_digits == "0") return "0";
    std::string out;
    if (!negative) out.push_back('-');
    out.append(sign_and_digits);
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Matches "(" blanks integer blanks "," blanks integer blanks ")" at pos; on a
// match gives both integers and the end.
bool match_pair(std::string_view s, std::size_t pos, std::string_view* top, std::string_view* bottom,
                std::size_t* end) {
    if (pos >= s.size() || s[pos] != '(') return false;
    std::size_t p = pos + 1;
    auto skip_blanks = [&] {
        while (p < s.size() && is_blank(s[p])) ++p;
    };
    auto integer = [&](std::string_view* out) {
        const std::size_t start = p;
        if (p < s.size() && (s[p] == '-' || s[p] == '+')) ++p;
        const std::size_t digits = p;
        while (p < s.size() && is_digit(s[p])) ++p;
        if (p == digits) return false;
        *out = s.substr(start, p - start);
        return true;
    };
    skip_blanks();
    if (!integer(top)) return false;
    skip_blanks();
    if (p >= s.size() || s[p] != ',') return false;
    ++p;
    skip_blanks();
    if (!integer(bottom)) return false;
    skip_blanks();
    if (p >= s.size() || s[p] != ')') return false;
    *end = p + 1;
    return true;
}

std::string reverse_corner_scramble(std::string_view text) {
    const auto tokens = blank_tokens(text);
    std::string out;
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        if (!out.empty()) out += ' ';
        if (it->ends_with('\'')) out += it->substr(0, it->size() - 1);
        else {
            out += *it;
            out += '\'';
        }
    }
    return out;
}

thread_local std::optional<std::mt19937_64> t_rng;

}  // namespace

void ScrambleGenerator::set_library(std::string_view library) {
    Library value = Library::RANDOM_STATE;
    if (library == "two_phase") value = Library::TWO_PHASE;
    else if (library == "random") value = Library::RANDOM;
    g_library.store(value);
}

ScrambleGenerator::Library ScrambleGenerator::library() { return g_library.load(); }

void ScrambleGenerator::set_sources(std::shared_ptr<RandomStateSource> random_state,
                                    std::shared_ptr<TwoPhaseSource> two_phase) {
    std::lock_guard lock(g_sources_mutex);
    Sources& s = sources_unlocked();
    s.random_state = random_state ? std::move(random_state) : std::make_shared<MissingRandomStateSource>();
    s.two_phase = two_phase ? std::move(two_phase) : std::make_shared<MissingTwoPhaseSource>();
}

bool ScrambleGenerator::engine_ready(std::string_view puzzle_type, int cube_size) {
    const Library lib = library();
    if (lib == Library::RANDOM) return true;
    const Sources sources = current_sources();
    CubeSizeCode code = cube_size;
    if (puzzle_type == "square1") code = -1;
    else if (puzzle_type == "skewb") code = -2;
    else if (puzzle_type == "pyraminx") code = -3;
    else if (!is_wca_cube(cube_size)) return true;
    if (sources.random_state->available() && !sources.random_state->ready(code)) return false;
    if (code == 3 && sources.two_phase->available() && !sources.two_phase->ready()) return false;
    return true;
}

int ScrambleGenerator::wca_length(int cube_size) {
    switch (cube_size) {
    case 2: return 9;
    case 3: return 21;
    case 4: return 40;
    case 5: return 60;
    case 6: return 80;
    case 7: return 100;
    default: return 21;
    }
}

GeneratedScramble ScrambleGenerator::generate_with_type(std::optional<int> length, int cube_size,
                                                        std::string_view puzzle_type, const ColorMap& colors,
                                                        const std::atomic<bool>* abort) {
    const Sources sources = current_sources();
    const EngineLimits limits{ENGINE_BUDGET_MS, abort};
    if (puzzle_type == "square1") return special_scramble(length, -1, sources, limits);
    if (puzzle_type == "skewb") return special_scramble(length, -2, sources, limits);
    if (puzzle_type == "pyraminx") return special_scramble(length, -3, sources, limits);

    const Library lib = library();
    auto random_moves = [&] {
        return GeneratedScramble{_generate_random_moves(length.value_or(wca_length(cube_size)), cube_size),
                                 "scramble_type_rnd"};
    };
    auto random_state = [&]() -> std::optional<GeneratedScramble> {
        if (!is_wca_cube(cube_size)) return std::nullopt;
        auto text = from_random_state(*sources.random_state, cube_size, limits);
        if (!text) return std::nullopt;
        return GeneratedScramble{std::move(*text), random_state_key(cube_size)};
    };
    auto two_phase = [&]() -> std::optional<GeneratedScramble> {
        if (cube_size != 3) return std::nullopt;
        auto text = from_two_phase(*sources.two_phase, colors, limits);
        if (!text) return std::nullopt;
        return GeneratedScramble{std::move(*text), "scramble_type_two_phase"};
    };

    switch (lib) {
    case Library::RANDOM:
        return random_moves();
    case Library::TWO_PHASE:
        if (auto s = two_phase()) return std::move(*s);
        if (auto s = random_state()) return std::move(*s);
        return random_moves();
    case Library::RANDOM_STATE:
    default:
        if (auto s = random_state()) return std::move(*s);
        if (auto s = two_phase()) return std::move(*s);
        return random_moves();
    }
}

std::string ScrambleGenerator::_generate_random_moves(int length, int cube_size) {
    return random_cube_moves(thread_rng(), length, cube_size);
}

std::string ScrambleGenerator::reverse_scramble(std::string_view text, std::string_view puzzle_type) {
    if (puzzle_type == "square1") return _reverse_square1(text);
    if (puzzle_type == "skewb") return _reverse_skewb(text);
    if (puzzle_type == "pyraminx") return _reverse_pyraminx(text);
    return NxNCubeModel::get_reverse_scramble(text);
}

std::string ScrambleGenerator::_reverse_skewb(std::string_view text) { return reverse_corner_scramble(text); }

std::string ScrambleGenerator::_reverse_pyraminx(std::string_view text) { return reverse_corner_scramble(text); }

std::string ScrambleGenerator::_reverse_square1(std::string_view text) {
    std::vector<std::string_view> blocks;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        const std::string_view block = trim(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (!block.empty()) blocks.push_back(block);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        if (!out.empty()) out += " / ";
        const std::string_view block = *it;
        std::size_t p = 0;
        while (p < block.size()) {
            std::string_view top;
            std::string_view bottom;
            std::size_t end = 0;
            if (match_pair(block, p, &top, &bottom, &end)) {
                out += '(' + negated_integer(top) + ',' + negated_integer(bottom) + ')';
                p = end;
            } else {
                out += block[p++];
            }
        }
    }
    return out;
}

std::mt19937_64& ScrambleGenerator::thread_rng() {
    if (!t_rng) {
        std::random_device device;
        const std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        t_rng.emplace(seed);
    }
    return *t_rng;
}

void ScrambleGenerator::seed_thread(std::uint64_t seed) { t_rng.emplace(seed); }

}  // namespace korvane
