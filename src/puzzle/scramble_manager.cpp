#include "puzzle/scramble_manager.h"

#include "puzzle/move_tokens.h"

#include "puzzle/scramble_generator.h"

#include <QDeadlineTimer>

#include <exception>

namespace korvane {

namespace {

// Applies each blank-separated token, as the views and replays do.
void apply_tokens(NxNCubeModel& model, std::string_view text) {
    for (std::string_view token : blank_tokens(text)) model.apply_move(token);
}

}  // namespace

ScrambleManager::ScrambleManager(QObject* parent, ColorMap colors, std::optional<std::uint64_t> seed)
    : QThread(parent), _colors(std::move(colors)), _seed(seed) {}

ScrambleManager::~ScrambleManager() {
    if (!stop()) wait();
}

void ScrambleManager::request(int cube_size) {
    {
        std::lock_guard lock(_mutex);
        _pending_size = cube_size;
    }
    _wake.notify_one();
}

void ScrambleManager::request(int cube_size, ColorMap colors) {
    {
        std::lock_guard lock(_mutex);
        _pending_size = cube_size;
        _colors = std::move(colors);
    }
    _wake.notify_one();
}

void ScrambleManager::set_colors(ColorMap colors) {
    std::lock_guard lock(_mutex);
    _colors = std::move(colors);
}

bool ScrambleManager::stop(int timeout_ms) {
    {
        std::lock_guard lock(_mutex);
        _is_running = false;
        _abort.store(true);
    }
    _wake.notify_all();
    return wait(QDeadlineTimer(timeout_ms));
}

bool ScrambleManager::is_running() const {
    std::lock_guard lock(_mutex);
    return _is_running;
}

void ScrambleManager::run() {
    if (_seed) ScrambleGenerator::seed_thread(*_seed);
    for (;;) {
        int size = 0;
        ColorMap colors;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return !_is_running || _pending_size.has_value(); });
            if (!_is_running) return;
            size = *_pending_size;
            _pending_size.reset();
            colors = _colors;
        }
        // Nothing may leave the thread's entry function.
        try {
            const GeneratedScramble scramble =
                ScrambleGenerator::generate_with_type(std::nullopt, size, "cube", colors, &_abort);
            NxNCubeModel model(size, colors);
            apply_tokens(model, scramble.text);
            emit scramble_ready(scramble.text, scramble.type_key, model.state);
        } catch (const std::exception& e) {
            emit error_occurred(e.what());
        } catch (...) {
            emit error_occurred("Unknown scramble error");
        }
    }
}

}  // namespace korvane
