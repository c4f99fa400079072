/*
 * Tests the cube model's turns by brute force: run_all builds the move list of each size, then
 * drives three tests over it, with a new cube from the factory for each test so that no fault
 * carries over. The tests turn and judge that cube through RotationTestCube, but take parsing,
 * inverses and face numbering straight from NxNCubeModel, whatever the factory supplies. Failures
 * go through _fail into _results, which run_all clears at its start, while text and progress leave
 * through the optional hooks.
 */
#include "tools/rotation_self_test.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace korvane {

namespace {

constexpr char FACE_LETTERS[] = {'R', 'L', 'U', 'D', 'F', 'B'};
constexpr const char* SUFFIXES[] = {"", "'", "2"};

class ModelCube final : public RotationTestCube {
public:
    explicit ModelCube(int n) : _model(n, NxNCubeModel::default_colors()) { _model.reset(NxNCubeModel::default_colors()); }
    void apply_move(std::string_view move) override { _model.apply_move(move); }
    const StickerState& state() const override { return _model.state; }
    bool is_solved() const override { return _model.is_solved(); }

private:
    NxNCubeModel _model;
};

std::string size_tag(int n) { return "[" + std::to_string(n) + "x" + std::to_string(n) + "]"; }

}  // namespace

std::unique_ptr<RotationTestCube> make_model_cube(int n) { return std::make_unique<ModelCube>(n); }

// An empty factory falls back to the real model, so _factory can be called without a check.
RotationSelfTest::RotationSelfTest(std::vector<int> sizes, Hooks hooks, RotationCubeFactory factory)
    : _hooks(std::move(hooks)), _factory(factory ? std::move(factory) : RotationCubeFactory(make_model_cube)) {
    for (int n : sizes)
        if (n >= NxNCubeModel::MIN_SIZE && n <= NxNCubeModel::MAX_SIZE) _sizes.push_back(n);
    // unique drops only adjacent equals, so the sort must come first: {5, 3, 9, 3} ends as {3, 5}.
    std::sort(_sizes.begin(), _sizes.end());
    _sizes.erase(std::unique(_sizes.begin(), _sizes.end()), _sizes.end());
}

// Adds tokens family by family, 6 faces times 3 suffixes each, and the passes run them in this
// order. Size 2 gets 27 tokens (18 face turns and 9 rotations), size 3 gets 72 and size 4 gets 99.
std::vector<std::string> RotationSelfTest::generate_all_moves(int n) {
    std::vector<std::string> moves;
    auto add_family = [&](auto&& token_of_face) {
        for (char face : FACE_LETTERS)
            for (const char* suffix : SUFFIXES) moves.push_back(token_of_face(face) + suffix);
    };
    add_family([](char f) { return std::string(1, f); });
    if (n >= 3) {
        add_family([](char f) { return std::string(1, f) + "w"; });
        add_family([](char f) { return std::string(1, static_cast<char>(f - 'A' + 'a')); });
    }
    // k stops at n - 1 because layer n is the opposite outer face: size 4 gets 2R and 3R.
    if (n >= 4)
        for (int k = 2; k <= n - 1; ++k) add_family([k](char f) { return std::to_string(k) + f; });
    if (n >= 5)
        for (int k = 3; k <= n - 1; ++k) add_family([k](char f) { return std::to_string(k) + f + "w"; });
    if (n == 3)
        for (const char* slice : {"M", "E", "S"})
            for (const char* suffix : SUFFIXES) moves.push_back(std::string(slice) + suffix);
    for (const char* rotation : {"x", "y", "z"})
        for (const char* suffix : SUFFIXES) moves.push_back(std::string(rotation) + suffix);
    return moves;
}

// Sticker indices run face by face, then row by row: face_index(f) * n * n + r * n + c. On size 3,
// U with layer 1 gives row 0 of F, L, B and R, 12 stickers, plus the 9 of U itself. The caller
// must keep layer within 1..n, or the indices spill into other rows or faces.
std::set<int> RotationSelfTest::get_layer_stickers(int n, char face, int layer) {
    std::set<int> out;
    const int nn = n * n;
    auto offset = [&](char f) { return NxNCubeModel::face_index(f) * nn; };
    auto row = [&](char f, int r) {
        for (int c = 0; c < n; ++c) out.insert(offset(f) + r * n + c);
    };
    auto col = [&](char f, int c) {
        for (int r = 0; r < n; ++r) out.insert(offset(f) + r * n + c);
    };
    const int near = layer - 1;  // the row or column nearest the turned face's own side
    const int far = n - layer;
    switch (face) {
    case 'U': for (char f : {'F', 'L', 'B', 'R'}) row(f, near); break;
    case 'D': for (char f : {'F', 'R', 'B', 'L'}) row(f, far); break;
    // B's columns run the opposite way to those of U, F and D: for R on size 3, layer 1 takes
    // column 2 of those three but column 0 of B.
    case 'R': for (char f : {'U', 'F', 'D'}) col(f, far); col('B', near); break;
    case 'L': for (char f : {'U', 'F', 'D'}) col(f, near); col('B', far); break;
    case 'F': row('U', far); col('R', near); row('D', near); col('L', far); break;
    case 'B': row('U', near); col('L', near); row('D', far); col('R', far); break;
    default: return out;
    }
    if (layer == 1)
        for (int i = 0; i < nn; ++i) out.insert(offset(face) + i);
    return out;
}

// The independence test reads this set as permission to change. A token without a base face, or a
// slice on a size other than 3, gets the empty set and so must leave the cube as it was; rotations
// and 3x3x3 slices may change every index.
std::set<int> RotationSelfTest::get_affected_stickers(int n, std::string_view move) {
    const ParsedMove m = NxNCubeModel::parse_move(move);
    std::set<int> out;
    auto everything = [&] {
        for (int i = 0; i < 6 * n * n; ++i) out.insert(i);
    };
    switch (m.base_face) {
    case 0: return out;
    case 'x': case 'y': case 'z': everything(); return out;
    case 'M': case 'E': case 'S':
        if (n == 3) everything();
        return out;
    case 'U': case 'D': case 'L': case 'R': case 'F': case 'B': break;
    default: return out;
    }
    // A wide turn is the union of its layers: on size 4 with depth 2, 32 stickers for the outer
    // layer and 16 for the next make 48. The cap at n keeps the layer in range.
    if (m.is_wide) {
        for (int d = 1; d <= std::min(m.depth, n); ++d) {
            const std::set<int> ring = get_layer_stickers(n, m.base_face, d);
            out.insert(ring.begin(), ring.end());
        }
        return out;
    }
    return get_layer_stickers(n, m.base_face, m.depth);
}

void RotationSelfTest::_log(const std::string& line) const {
    if (_hooks.log) _hooks.log(line);
}

void RotationSelfTest::_fail(const std::string& text) {
    _log("      ❌ " + text);
    _results.errors.push_back(text);
}

// A null cube becomes an exception, which the calling test records as an ERROR, so the tests use
// the pointer unchecked.
std::unique_ptr<RotationTestCube> RotationSelfTest::_fresh_cube(int n) const {
    std::unique_ptr<RotationTestCube> cube = _factory(n);
    if (!cube) throw std::runtime_error("no cube of size " + std::to_string(n));
    return cube;
}

// Exceptions are caught in each test, so a move that throws costs one failed test and not the
// whole run.
bool RotationSelfTest::test_periodicity(int n, const std::string& move) {
    try {
        auto cube = _fresh_cube(n);
        const ParsedMove m = NxNCubeModel::parse_move(move);
        if (!m.is_move()) return true;
        // A half turn closes the circle after 2 repetitions, a quarter turn in either direction
        // after 4.
        const int repetitions = std::abs(m.turn_count) == 2 ? 2 : 4;
        for (int i = 0; i < repetitions; ++i) cube->apply_move(move);
        if (cube->is_solved()) return true;
        _fail(size_tag(n) + " Periodicity FAIL: " + move + " x" + std::to_string(repetitions) + " != solved");
    } catch (const std::exception& e) {
        _fail(size_tag(n) + " Periodicity ERROR: " + move + " - " + e.what());
    }
    return false;
}

bool RotationSelfTest::test_independence(int n, const std::string& move) {
    try {
        auto cube = _fresh_cube(n);
        // This must be a copy: state() returns a reference, and one kept across the move would
        // show the turned cube on both sides of the comparison.
        const StickerState before = cube->state();
        cube->apply_move(move);
        const StickerState& after = cube->state();
        const std::set<int> expected = get_affected_stickers(n, move);
        std::vector<int> unexpected;
        // Running to the longer length exposes a change in the state's size, since surplus indices
        // count as changed.
        const std::size_t count = std::max(before.size(), after.size());
        for (std::size_t i = 0; i < count; ++i) {
            const bool changed = i >= before.size() || i >= after.size() || before[i] != after[i];
            if (changed && !expected.count(static_cast<int>(i))) unexpected.push_back(static_cast<int>(i));
        }
        if (unexpected.empty()) return true;
        std::string listed = "[";
        for (std::size_t i = 0; i < unexpected.size() && i < static_cast<std::size_t>(MAX_LISTED_INDICES); ++i)
            listed += (i ? ", " : "") + std::to_string(unexpected[i]);
        listed += "]";
        _fail(size_tag(n) + " Independence FAIL: " + move + " - Unexpected sticker changes at indices: " + listed);
    } catch (const std::exception& e) {
        _fail(size_tag(n) + " Independence ERROR: " + move + " - " + e.what());
    }
    return false;
}

bool RotationSelfTest::test_invertibility(int n, const std::string& move) {
    try {
        auto cube = _fresh_cube(n);
        cube->apply_move(move);
        const std::string inverse = NxNCubeModel::invert_move(move);
        // Without an inverse there is nothing to undo the move with, and the test counts as
        // passed.
        if (inverse.empty()) return true;
        cube->apply_move(inverse);
        if (cube->is_solved()) return true;
        _fail(size_tag(n) + " Invertibility FAIL: " + move + " + " + inverse + " != solved");
    } catch (const std::exception& e) {
        _fail(size_tag(n) + " Invertibility ERROR: " + move + " - " + e.what());
    }
    return false;
}

bool RotationSelfTest::run_all(const std::atomic<bool>& stop, std::string* summary) {
    _results = {};
    std::vector<std::vector<std::string>> moves_by_size;
    for (int n : _sizes) {
        moves_by_size.push_back(generate_all_moves(n));
        _results.total_tests += 3 * static_cast<int>(moves_by_size.back().size());
    }
    const std::string rule60(60, '=');
    _log(rule60);
    _log("🧪 Rotation Debugger - Starting Tests");
    _log(rule60);
    _log("");

    using Test = bool (RotationSelfTest::*)(int, const std::string&);
    const std::pair<const char*, Test> passes[] = {
        {"   [A] 4-Cycle Test (Periodicity)", &RotationSelfTest::test_periodicity},
        {"   [B] Independence Test (Layer Isolation)", &RotationSelfTest::test_independence},
        {"   [C] Invertibility Test", &RotationSelfTest::test_invertibility},
    };
    int current = 0;
    for (std::size_t s = 0; s < _sizes.size(); ++s) {
        if (stop.load()) {
            _log("⚠️ Test aborted by user");
            break;
        }
        const int n = _sizes[s];
        const std::vector<std::string>& moves = moves_by_size[s];
        _log("📦 Testing " + std::to_string(n) + "x" + std::to_string(n) + "x" + std::to_string(n) + " Cube");
        _log(std::string(40, '-'));
        _log("   Generated " + std::to_string(moves.size()) + " moves to test");
        _log("");
        for (const auto& [title, test] : passes) {
            _log(title);
            for (const std::string& move : moves) {
                // Leaves only the current pass. Later passes still log their titles but stop
                // before their first test, and the summary follows with passed + failed below
                // total_tests.
                if (stop.load()) break;
                const bool ok = (this->*test)(n, move);
                ++current;
                // The hook runs before the counters below change, so results() read inside it is
                // one test behind.
                if (_hooks.progress) _hooks.progress(current, _results.total_tests);
                ++(ok ? _results.passed : _results.failed);
            }
        }
        _log("");
    }

    _log(rule60);
    _log("📊 Test Summary");
    _log(rule60);
    _log("   Total Tests: " + std::to_string(_results.total_tests));
    _log("   ✅ Passed: " + std::to_string(_results.passed));
    _log("   ❌ Failed: " + std::to_string(_results.failed));
    if (!_results.errors.empty()) {
        _log("");
        _log("❌ Failed Tests Details:");
        // With 53 errors, 50 are listed and the last line says 3 more.
        const std::size_t listed = std::min(_results.errors.size(), static_cast<std::size_t>(MAX_LISTED_ERRORS));
        for (std::size_t i = 0; i < listed; ++i) _log("   • " + _results.errors[i]);
        if (_results.errors.size() > listed)
            _log("   ... and " + std::to_string(_results.errors.size() - listed) + " more errors");
    }
    if (summary)
        *summary = "Passed: " + std::to_string(_results.passed) + ", Failed: " + std::to_string(_results.failed);
    // Tests skipped by a stop count neither way, so a run stopped before any failure returns true,
    // as does one without sizes.
    return _results.failed == 0;
}

}  // namespace korvane
