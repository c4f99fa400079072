#include "puzzle/builtin_sources.h"

#include "puzzle/pocket_cube_solver.h"
#include "puzzle/random_state_scrambler.h"
#include "puzzle/scramble_generator.h"
#include "puzzle/special_puzzle_solvers.h"
#include "puzzle/square1_solver.h"
#include "puzzle/two_phase_solver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace korvane {

namespace {

SearchLimits search_limits(const EngineLimits& limits, const Clock* clock) {
    SearchLimits s;
    s.budget_ms = limits.budget_ms;
    s.clock = clock;
    s.abort = limits.abort;
    return s;
}

// Why a search that gave no result stopped.
std::string stop_reason(const EngineLimits& limits) {
    if (limits.abort && limits.abort->load()) return "aborted";
    return "no result within " + std::to_string(limits.budget_ms) + " ms";
}

std::string facelet_error_text(FaceletError e) {
    switch (e) {
    case FaceletError::WRONG_LENGTH: return "not 54 letters";
    case FaceletError::INVALID_LETTER: return "a letter other than U R F D L B";
    case FaceletError::DUPLICATE_CENTRE: return "two faces share a centre";
    case FaceletError::WRONG_COUNT: return "a letter that does not occur nine times";
    case FaceletError::INVALID_CORNER: return "stickers that form no corner";
    case FaceletError::DUPLICATE_CORNER: return "a corner that occurs twice";
    case FaceletError::INVALID_EDGE: return "stickers that form no edge";
    case FaceletError::DUPLICATE_EDGE: return "an edge that occurs twice";
    case FaceletError::TWISTED_CORNER: return "a twisted corner";
    case FaceletError::FLIPPED_EDGE: return "a flipped edge";
    case FaceletError::PARITY: return "two pieces swapped";
    case FaceletError::NONE:
    default: return "not a cube";
    }
}

const char* const TWO_PHASE_BUILD_FAILED = "the two-phase tables could not be built";
const char* const POCKET_BUILD_FAILED = "the 2x2x2 tables could not be built";

// Where a puzzle's tables stand.
struct TableStatus {
    bool ready = false;
    bool failed = false;
    std::string name;  // "the Skewb tables"
};

std::optional<TableStatus> table_status(CubeSizeCode puzzle) {
    switch (puzzle) {
    case 2: return TableStatus{PocketCubeEngine::instance().is_ready(), PocketCubeEngine::instance().build_failed(),
                               "the 2x2x2 tables"};
    case 3: return TableStatus{TwoPhaseEngine::instance().is_ready(), TwoPhaseEngine::instance().build_failed(),
                               "the two-phase tables"};
    case -1: return TableStatus{Square1Engine::instance().is_ready(), Square1Engine::instance().build_failed(),
                                "the Square-1 tables"};
    case -2: return TableStatus{SlotSolverEngine::skewb().is_ready(), SlotSolverEngine::skewb().build_failed(),
                                "the Skewb tables"};
    case -3: return TableStatus{SlotSolverEngine::pyraminx().is_ready(), SlotSolverEngine::pyraminx().build_failed(),
                                "the Pyraminx tables"};
    default: return std::nullopt;
    }
}

// The builds wait for the program's start (its first frame) unless something opened the gate
// earlier; a request made meanwhile on a scramble thread waits at the gate.
class BuildGate {
public:
    void open() {
        {
            std::lock_guard lock(_mutex);
            _open = true;
        }
        _changed.notify_all();
    }
    bool is_open() const {
        std::lock_guard lock(_mutex);
        return _open;
    }
    // False when the abort flag was set first.
    bool wait(const std::atomic<bool>* abort) {
        std::unique_lock lock(_mutex);
        while (!_open) {
            if (abort && abort->load()) return false;
            _changed.wait_for(lock, std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _open = false;
};

BuildGate& build_gate() {
    static BuildGate gate;
    return gate;
}

void start_all_builds() {
    TwoPhaseEngine::instance().start_building();
    PocketCubeEngine::instance().start_building();
    SlotSolverEngine::skewb().start_building();
    SlotSolverEngine::pyraminx().start_building();
    Square1Engine::instance().start_building();
}

// Waits for a puzzle's tables however long they take: the search budget is for the search,
// and a scramble of the puzzle's own engine is worth the wait (the caller shows its waiting
// text meanwhile). False only when the abort flag was set first.
bool wait_for_tables(CubeSizeCode puzzle, const std::atomic<bool>* abort) {
    if (!build_gate().wait(abort)) return false;
    SearchLimits unlimited;
    unlimited.abort = abort;
    switch (puzzle) {
    case 2: PocketCubeEngine::instance().tables(unlimited); break;
    case 3: TwoPhaseEngine::instance().tables(unlimited); break;
    case -1: Square1Engine::instance().tables(unlimited); break;
    case -2: SlotSolverEngine::skewb().tables(unlimited); break;
    case -3: SlotSolverEngine::pyraminx().tables(unlimited); break;
    default: break;
    }
    return !(abort && abort->load());
}

}  // namespace

bool BuiltinRandomStateSource::available() const { return builtin_random_state_available(); }

bool BuiltinRandomStateSource::ready(CubeSizeCode puzzle) const {
    const std::optional<TableStatus> status = table_status(puzzle);
    return !status || status->ready || status->failed;
}

SourceReply BuiltinRandomStateSource::scramble(CubeSizeCode puzzle, const EngineLimits& limits) {
    if (!table_status(puzzle)) return SourceReply::nothing();
    if (!on_gui_thread()) {
        if (!wait_for_tables(puzzle, limits.abort)) return SourceReply::failure("aborted");
    } else if (!build_gate().is_open()) {
        // Asking now would start a build before the window is up.
        return SourceReply::failure(table_status(puzzle)->name + " are still being built");
    }
    auto text = random_state_scramble_text(puzzle, ScrambleGenerator::thread_rng(), search_limits(limits, _clock));
    if (text) return SourceReply::of(std::move(*text));
    const TableStatus status = *table_status(puzzle);
    if (status.failed) return SourceReply::failure(status.name + " could not be built");
    // The GUI thread never waits for a table: the first scrambles fall back to random moves.
    if (!status.ready && on_gui_thread()) return SourceReply::failure(status.name + " are still being built");
    return SourceReply::failure(stop_reason(limits));
}

bool BuiltinTwoPhaseSource::available() const { return builtin_two_phase_available(); }

bool BuiltinTwoPhaseSource::ready() const {
    return TwoPhaseEngine::instance().is_ready() || TwoPhaseEngine::instance().build_failed();
}

SourceReply BuiltinTwoPhaseSource::solve(const std::string& facelets, const EngineLimits& limits) {
    if (!on_gui_thread()) {
        if (!wait_for_tables(3, limits.abort)) return SourceReply::failure("aborted");
    } else if (!build_gate().is_open()) {
        return SourceReply::failure("the two-phase tables are still being built");
    }
    SolveResult r = TwoPhaseEngine::instance().solve(facelets, TWO_PHASE_MAX_LENGTH, search_limits(limits, _clock));
    switch (r.status) {
    case SolveStatus::OK: return SourceReply::of(std::move(r.solution));
    case SolveStatus::INVALID_CUBE:
        return SourceReply::failure("invalid cube: " + facelet_error_text(r.cube_error));
    case SolveStatus::NO_TABLES: return SourceReply::failure(TWO_PHASE_BUILD_FAILED);
    case SolveStatus::STOPPED: return SourceReply::failure(stop_reason(limits));
    case SolveStatus::NOT_FOUND:
    default: return SourceReply::failure("no solution found");
    }
}

void install_builtin_scramble_sources() {
    ScrambleGenerator::set_sources(std::make_shared<BuiltinRandomStateSource>(),
                                   std::make_shared<BuiltinTwoPhaseSource>());
}

void start_scramble_table_builds() {
    set_table_builds_in_background(true);
    start_all_builds();
    build_gate().open();
}

bool scramble_table_builds_started() { return build_gate().is_open(); }

void install_builtin_scramble_engines() {
    start_all_builds();
    build_gate().open();
    install_builtin_scramble_sources();
}

bool builtin_two_phase_available(QString* error) {
    if (!TwoPhaseEngine::instance().build_failed()) return true;
    if (error) *error = QString::fromLatin1(TWO_PHASE_BUILD_FAILED);
    return false;
}

bool builtin_random_state_available(QString* error) {
    // The 3x3x3 random states come from the two-phase solver, the 2x2x2 ones from its own table.
    if (TwoPhaseEngine::instance().build_failed()) {
        if (error) *error = QString::fromLatin1(TWO_PHASE_BUILD_FAILED);
        return false;
    }
    if (PocketCubeEngine::instance().build_failed()) {
        if (error) *error = QString::fromLatin1(POCKET_BUILD_FAILED);
        return false;
    }
    return true;
}

}  // namespace korvane
