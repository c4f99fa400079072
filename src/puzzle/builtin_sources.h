#pragma once

#include "core/clock.h"
#include "puzzle/scramble_sources.h"

#include <QString>

namespace korvane {

// The random-state scrambles this program makes itself: the 2x2x2, the 3x3x3, the Square-1, the
// Skewb and the Pyraminx. Every other puzzle gives nothing, so the generator falls back to random moves without
// a console line. A search that runs out of its budget or is aborted is a failure with its
// reason, and so is a request on the GUI thread while the puzzle's tables are still being built:
// the GUI thread never waits for them.
class BuiltinRandomStateSource final : public RandomStateSource {
public:
    // `clock` measures the budget; the system clock when absent.
    explicit BuiltinRandomStateSource(const Clock* clock = nullptr) : _clock(clock) {}
    bool available() const override;
    SourceReply scramble(CubeSizeCode puzzle, const EngineLimits& limits) override;

private:
    const Clock* _clock;
};

// The built-in two-phase solver behind the solver interface.
class BuiltinTwoPhaseSource final : public TwoPhaseSource {
public:
    explicit BuiltinTwoPhaseSource(const Clock* clock = nullptr) : _clock(clock) {}
    bool available() const override;
    SourceReply solve(const std::string& facelets, const EngineLimits& limits) override;

private:
    const Clock* _clock;
};

// Starts the table builds on background threads and hands both built-in engines to the
// scramble generator. Returns at once; a request made before the tables are ready waits for
// them within its own budget on a scramble thread, and falls back at once on the GUI thread.
void install_builtin_scramble_engines();

// Whether each engine is compiled in and usable: false (with the reason in `error`, when given)
// once its table build has failed.
bool builtin_two_phase_available(QString* error = nullptr);
bool builtin_random_state_available(QString* error = nullptr);

}  // namespace korvane
