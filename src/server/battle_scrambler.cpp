/*
 * Makes a battle's scramble either through the generator, which takes an abort flag, or as random
 * moves on the spot, and labels it with a readable source name. The threaded class runs the
 * generator on its pool and posts each answer to its own thread, whose event loop must run for
 * answers to arrive.
 */
#include "server/battle_scrambler.h"

#include "core/translation_manager.h"
#include "puzzle/builtin_sources.h"
#include "puzzle/random_moves.h"
#include "puzzle/scramble_generator.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace korvane {

namespace {

std::string_view generator_puzzle_type(int cube_size) {
    switch (cube_size) {
        case -1: return "square1";
        case -2: return "skewb";
        case -3: return "pyraminx";
        default: return "cube";
    }
}

}  // namespace

std::string scramble_source_name(std::string_view type_key) {
    const char* text = TranslationManager::lookup("en", type_key);
    // A key without an English text serves as its own name.
    std::string name = text ? text : std::string(type_key);
    constexpr std::string_view LEAD = "Scramble: ";
    if (name.rfind(LEAD, 0) == 0) name.erase(0, LEAD.size());
    return name;
}

BattleScramble generate_battle_scramble(int cube_size, const std::atomic<bool>* abort) {
    // Negative codes carry no cube size, so 3 goes along with their puzzle type.
    const int size = cube_size > 0 ? cube_size : 3;
    GeneratedScramble g = ScrambleGenerator::generate_with_type(std::nullopt, size, generator_puzzle_type(cube_size), {}, abort);
    return {std::move(g.text), scramble_source_name(g.type_key)};
}

BattleScramble random_move_battle_scramble(int cube_size, std::mt19937_64& rng) {
    switch (cube_size) {
        case -1:
            return {random_square1_moves(rng, ScrambleGenerator::SQUARE1_STEPS), scramble_source_name("scramble_type_square1_rnd")};
        case -2:
            return {random_skewb_moves(rng, ScrambleGenerator::SKEWB_LENGTH), scramble_source_name("scramble_type_skewb_rnd")};
        case -3:
            return {random_pyraminx_moves(rng, ScrambleGenerator::PYRAMINX_LENGTH), scramble_source_name("scramble_type_pyraminx_rnd")};
        default: {
            // Other codes still give a cube: 9 becomes 7, and 0 becomes 2.
            const int size = std::clamp(cube_size, 2, 7);
            return {random_cube_moves(rng, ScrambleGenerator::wca_length(size), size), scramble_source_name("scramble_type_rnd")};
        }
    }
}

ThreadedBattleScrambler::ThreadedBattleScrambler(int threads, QObject* parent) : QObject(parent) {
    _pool.setMaxThreadCount(std::max(1, threads));
    install_builtin_scramble_engines();
}

ThreadedBattleScrambler::~ThreadedBattleScrambler() {
    // Raised before the wait, so that running jobs can stop early instead of holding up the
    // destructor. Waiting here, while the QObject base still exists, keeps `self` valid for them.
    _abort->store(true);
    _pool.waitForDone();
}

void ThreadedBattleScrambler::request(int cube_size, std::function<void(BattleScramble)> done) {
    QPointer<ThreadedBattleScrambler> self(this);
    _pool.start([self, abort = _abort, cube_size, done = std::move(done)]() mutable {
        BattleScramble s = generate_battle_scramble(cube_size, abort.get());
        // Qt discards calls queued to a destroyed receiver, so `done` does not run once this
        // object is gone.
        QMetaObject::invokeMethod(self.data(), [s = std::move(s), done = std::move(done)] { done(s); },
                                  Qt::QueuedConnection);
    });
}

}  // namespace korvane
