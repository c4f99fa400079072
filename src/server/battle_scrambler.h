#pragma once

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace korvane {

// A battle's scramble and the name of the generator that made it, as the battle screen
// shows it after "Scrambler: ".
struct BattleScramble {
    std::string text;
    std::string source;
    friend bool operator==(const BattleScramble&, const BattleScramble&) = default;
};

// The name of a scramble generator's type key: the English text the program shows for
// it, without its "Scramble: " lead ("Korvane Scrambler (random state)").
std::string scramble_source_name(std::string_view type_key);

// A scramble for a room's puzzle (size codes 2..7, -1, -2, -3) from the program's own
// generator, as the timer's scramble thread asks it: a random state for the 2x2x2, the
// 3x3x3, the Square-1, the Skewb and the Pyraminx, random moves for the bigger cubes and
// whenever an engine gives nothing. It may wait for an engine's tables: never call it on
// the thread that relays packets.
BattleScramble generate_battle_scramble(int cube_size, const std::atomic<bool>* abort = nullptr);
// Random moves of the generator's lengths, made at once: for a scramble that is late.
BattleScramble random_move_battle_scramble(int cube_size, std::mt19937_64& rng);

// Where a battle's scramble comes from. The answer is handed back on the asking thread,
// never from inside request().
class BattleScrambler {
public:
    virtual ~BattleScrambler() = default;
    virtual void request(int cube_size, std::function<void(BattleScramble)> done) = 0;
};

// generate_battle_scramble() on a small pool of worker threads, answers queued back to
// the thread that owns this object. It hands the program's engines to the generator and
// starts their table builds at once, so that the first battle finds them ready or nearly
// so. Destroying it stops the engines' waits and searches and drops undelivered answers.
class ThreadedBattleScrambler final : public QObject, public BattleScrambler {
    Q_OBJECT
public:
    explicit ThreadedBattleScrambler(int threads, QObject* parent = nullptr);
    ~ThreadedBattleScrambler() override;

    void request(int cube_size, std::function<void(BattleScramble)> done) override;

private:
    QThreadPool _pool;
    std::shared_ptr<std::atomic<bool>> _abort = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace korvane
