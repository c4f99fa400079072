#pragma once

#include "puzzle/nxn_cube_model.h"
#include "puzzle/scramble_sources.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace korvane {

// A scramble and the translation key that names its source.
struct GeneratedScramble {
    std::string text;
    std::string type_key;
    friend bool operator==(const GeneratedScramble&, const GeneratedScramble&) = default;
};

// Makes the scramble of every puzzle, from the chosen source with fallbacks
// down to random moves, so that a scramble is always produced. Operations of
// the class only; safe to call from several threads at once.
class ScrambleGenerator {
public:
    ScrambleGenerator() = delete;

    enum class Library { RANDOM_STATE, TWO_PHASE, RANDOM };

    static constexpr int SQUARE1_STEPS = 12;
    static constexpr int SKEWB_LENGTH = 11;
    static constexpr int PYRAMINX_LENGTH = 11;
    // Random moves that scramble the cube handed to the two-phase solver.
    static constexpr int TWO_PHASE_SCRAMBLE_MOVES = 60;
    // Budget of one engine call: well inside the scramble thread's stop wait.
    static constexpr std::int64_t ENGINE_BUDGET_MS = 2000;

    // "random_state", "two_phase" or "random"; anything else acts as "random_state".
    static void set_library(std::string_view library);
    static Library library();

    // The outside engines; null puts back the missing stand-in.
    static void set_sources(std::shared_ptr<RandomStateSource> random_state,
                            std::shared_ptr<TwoPhaseSource> two_phase);

    // The scramble of a puzzle type ("cube", "square1", "skewb", "pyraminx")
    // and its type key. `colors` are the face colours of the cube handed to
    // the two-phase solver (empty: the default colours); `abort` cuts engine
    // calls short.
    static GeneratedScramble generate_with_type(std::optional<int> length = std::nullopt,
                                                int cube_size = 3,
                                                std::string_view puzzle_type = "cube",
                                                const ColorMap& colors = {},
                                                const std::atomic<bool>* abort = nullptr);

    // False while an engine that would serve this scramble is still building its tables: a
    // scramble asked for now on the GUI thread would fall back to random moves, so callers
    // there show their waiting text and ask once it holds (ScrambleEngineWait).
    static bool engine_ready(std::string_view puzzle_type, int cube_size = 3);

    // Random moves for a cube, drawn from this thread's generator.
    static std::string _generate_random_moves(int length, int cube_size);
    // The random-move length of a cube size: 9, 21, 40, 60, 80, 100; 21 otherwise.
    static int wca_length(int cube_size);

    // "square1", "skewb", "pyraminx" by their own rules; anything else as a cube scramble.
    static std::string reverse_scramble(std::string_view text, std::string_view puzzle_type);
    static std::string _reverse_skewb(std::string_view text);
    static std::string _reverse_pyraminx(std::string_view text);
    static std::string _reverse_square1(std::string_view text);

    // Each thread draws from its own generator, seeded from the system unless
    // a test seeds it here.
    static std::mt19937_64& thread_rng();
    static void seed_thread(std::uint64_t seed);
};

}  // namespace korvane
