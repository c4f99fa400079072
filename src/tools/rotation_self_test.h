#pragma once

// The rotation self-test of the NxNxN cube model: for every move token a size must
// support, on a fresh solved cube, (A) repeating the move solves the cube again,
// (B) the move changes no sticker outside the layers it turns, and (C) the move and
// its inverse solve the cube again. Pure logic without Qt: the worker thread runs it
// and turns its callbacks into signals.

#include "puzzle/nxn_cube_model.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The cube a single test turns. The model is the real one; tests plant faults by
// wrapping it.
class RotationTestCube {
public:
    virtual ~RotationTestCube() = default;
    virtual void apply_move(std::string_view move) = 0;
    virtual const StickerState& state() const = 0;
    virtual bool is_solved() const = 0;
};

// A fresh solved cube of size n for each single test.
using RotationCubeFactory = std::function<std::unique_ptr<RotationTestCube>(int n)>;

// The model of size n, solved in six fixed, distinct colours: a user's scheme with two
// equal colours could make a wrong move look right.
std::unique_ptr<RotationTestCube> make_model_cube(int n);

struct RotationTestResults {
    int total_tests = 0;  // three per move over the chosen sizes, fixed before the first test
    int passed = 0;
    int failed = 0;
    std::vector<std::string> errors;  // failure texts in the order they occurred
};

class RotationSelfTest {
public:
    struct Hooks {
        std::function<void(int current, int total)> progress;  // after every single test
        std::function<void(const std::string& line)> log;
    };

    // Sizes outside 2..7 are dropped; the others run once each, in ascending order.
    explicit RotationSelfTest(std::vector<int> sizes, Hooks hooks = {}, RotationCubeFactory factory = make_model_cube);

    const std::vector<int>& sizes() const { return _sizes; }
    const RotationTestResults& results() const { return _results; }

    // The whole run: header, each size's three passes, summary. Returns whether no test
    // failed; summary receives "Passed: P, Failed: F". stop is read between single tests.
    bool run_all(const std::atomic<bool>& stop, std::string* summary = nullptr);

    // Face turns, wide turns, lower-case turns, inner layers, deep wide turns, the
    // slices (3x3x3 only) and the rotations, each with no suffix, "'" and "2".
    static std::vector<std::string> generate_all_moves(int n);
    // The stickers of layer `layer` (1 = outer) of face on a cube of size n: whole rows or
    // columns of the four neighbours, and for layer 1 the face itself.
    static std::set<int> get_layer_stickers(int n, char face, int layer);
    // The stickers a move may change.
    static std::set<int> get_affected_stickers(int n, std::string_view move);

    // The single tests; each logs and records its failure.
    bool test_periodicity(int n, const std::string& move);
    bool test_independence(int n, const std::string& move);
    bool test_invertibility(int n, const std::string& move);

    static constexpr int MAX_LISTED_ERRORS = 50;
    static constexpr int MAX_LISTED_INDICES = 10;

private:
    void _log(const std::string& line) const;
    void _fail(const std::string& text);
    std::unique_ptr<RotationTestCube> _fresh_cube(int n) const;

    std::vector<int> _sizes;
    Hooks _hooks;
    RotationCubeFactory _factory;
    RotationTestResults _results;
};

}  // namespace korvane
