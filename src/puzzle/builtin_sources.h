#pragma once

#include "core/clock_fwd.h"
#include "puzzle/scramble_sources.h"

#include <QString>

namespace korvane {

// The random-state scrambles this program makes itself: the 2x2x2, the 3x3x3, the Square-1, the
// Skewb and the Pyraminx. Every other puzzle gives nothing, so the generator falls back to random moves without
// a console line. On a scramble thread a request waits for the puzzle's tables however long
// they take (until its abort flag is set), and the budget covers the search alone. A search that
// runs out of its budget or is aborted is a failure with its reason, and so is a request on the
// GUI thread while the puzzle's tables are still being built: the GUI thread never waits for
// them, its callers ask ready() first (ScrambleGenerator::engine_ready).
class BuiltinRandomStateSource final : public RandomStateSource {
public:
    // `clock` measures the budget; the system clock when absent.
    explicit BuiltinRandomStateSource(const Clock* clock = nullptr) : _clock(clock) {}
    bool available() const override;
    bool ready(CubeSizeCode puzzle) const override;
    SourceReply scramble(CubeSizeCode puzzle, const EngineLimits& limits) override;

private:
    const Clock* _clock;
};

// The built-in two-phase solver behind the solver interface.
class BuiltinTwoPhaseSource final : public TwoPhaseSource {
public:
    explicit BuiltinTwoPhaseSource(const Clock* clock = nullptr) : _clock(clock) {}
    bool available() const override;
    bool ready() const override;
    SourceReply solve(const std::string& facelets, const EngineLimits& limits) override;

private:
    const Clock* _clock;
};

// Hands both built-in engines to the scramble generator without building anything yet: the
// program calls start_scramble_table_builds() once its window is up. Until then a request on a
// scramble thread waits, and one on the GUI thread fails at once (the generator falls back).
void install_builtin_scramble_sources();
// Starts every table build on its own thread, below normal priority; returns at once. Later
// calls do nothing more.
void start_scramble_table_builds();
bool scramble_table_builds_started();
// Both at once, the builds at normal priority: for tools and tests that want the engines now.
void install_builtin_scramble_engines();

// Whether each engine is compiled in and usable: false (with the reason in `error`, when given)
// once its table build has failed.
bool builtin_two_phase_available(QString* error = nullptr);
bool builtin_random_state_available(QString* error = nullptr);

}  // namespace korvane
