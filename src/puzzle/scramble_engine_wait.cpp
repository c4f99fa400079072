#include "puzzle/scramble_engine_wait.h"

#include "puzzle/scramble_generator.h"

namespace korvane {

ScrambleEngineWait::ScrambleEngineWait(QObject* parent) : QObject(parent) {
    _poll.setInterval(POLL_MS);
    connect(&_poll, &QTimer::timeout, this, &ScrambleEngineWait::_on_poll);
}

bool ScrambleEngineWait::ready_or_wait(const std::string& puzzle_type, int cube_size, std::function<void()> ready) {
    cancel();
    if (ScrambleGenerator::engine_ready(puzzle_type, cube_size)) return true;
    _puzzle_type = puzzle_type;
    _cube_size = cube_size;
    _ready = std::move(ready);
    _poll.start();
    return false;
}

void ScrambleEngineWait::cancel() {
    _poll.stop();
    _ready = nullptr;
}

void ScrambleEngineWait::_on_poll() {
    if (!ScrambleGenerator::engine_ready(_puzzle_type, _cube_size)) return;
    _poll.stop();
    // Taken first: the call may start another wait.
    std::function<void()> ready = std::move(_ready);
    _ready = nullptr;
    if (ready) ready();
}

}  // namespace korvane
