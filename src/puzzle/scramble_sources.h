#pragma once

#include "core/codes.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace korvane {

// What one call into an outside scramble engine gave.
struct SourceReply {
    enum class Status { TEXT, NOTHING, FAILED };
    Status status = Status::NOTHING;
    std::string text;   // TEXT: the scramble or solution
    std::string error;  // FAILED: the engine's own words

    static SourceReply of(std::string text) { return {Status::TEXT, std::move(text), {}}; }
    static SourceReply nothing() { return {}; }
    static SourceReply failure(std::string error) { return {Status::FAILED, {}, std::move(error)}; }
};

// How long one engine call may take. The engine gives up (with nothing or a
// failure) once the budget is spent or the abort flag is set, so a stopping
// scramble thread is never held up for long.
struct EngineLimits {
    std::int64_t budget_ms = 2000;
    const std::atomic<bool>* abort = nullptr;
};

// The random-state scramble generator of the WCA puzzles. Implementations are
// called from several threads at once.
class RandomStateSource {
public:
    virtual ~RandomStateSource() = default;
    // False when the generator was not found at start: it is then never called.
    virtual bool available() const = 0;
    // One scramble of a puzzle: cube sizes 2..7, -1 Square-1, -2 Skewb, -3 Pyraminx.
    virtual SourceReply scramble(CubeSizeCode puzzle, const EngineLimits& limits) = 0;
    // False while the generator is still getting ready to serve that puzzle (building its
    // tables): a call now would wait for it, or fail at once on the GUI thread.
    virtual bool ready(CubeSizeCode /*puzzle*/) const { return true; }
};

// The two-phase 3x3x3 solver. Implementations are called from several threads at once.
class TwoPhaseSource {
public:
    virtual ~TwoPhaseSource() = default;
    virtual bool available() const = 0;
    // A blank-separated solution of a 54-letter facelet text (faces U, R, F, D,
    // L, B); a failure for a text that describes no cube.
    virtual SourceReply solve(const std::string& facelets, const EngineLimits& limits) = 0;
    // False while the solver is still building its tables.
    virtual bool ready() const { return true; }
};

// Stand-ins until a real engine is wired in: they report that they are missing.
class MissingRandomStateSource final : public RandomStateSource {
public:
    bool available() const override { return false; }
    SourceReply scramble(CubeSizeCode, const EngineLimits&) override { return SourceReply::nothing(); }
};

class MissingTwoPhaseSource final : public TwoPhaseSource {
public:
    bool available() const override { return false; }
    SourceReply solve(const std::string&, const EngineLimits&) override { return SourceReply::nothing(); }
};

}  // namespace korvane
