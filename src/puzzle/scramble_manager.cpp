#include "puzzle/scramble_manager.h"

#include "puzzle/scramble_generator.h"

#include <QDeadlineTimer>

#include <exception>

namespace korvane {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Applies each blank-separated token, as the views and replays do.
void apply_tokens(NxNCubeModel& model, std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (is_blank(text[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !is_blank(text[end])) ++end;
        model.apply_move(text.substr(pos, end - pos));
        pos = end;
    }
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
