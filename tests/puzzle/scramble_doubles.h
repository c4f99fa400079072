#pragma once

#include "puzzle/scramble_generator.h"
#include "puzzle/scramble_sources.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::test {

// One stand-in for either outside engine: it answers with a fixed text,
// nothing, a failure, or blocks its first call until the test releases it.
class ScriptedEngine final : public RandomStateSource, public TwoPhaseSource {
public:
    enum class Behaviour { MISSING, TEXT, EMPTY, BLANK, FAILS, THROWS, BLOCKS };

    explicit ScriptedEngine(Behaviour behaviour, std::string text = "R U F", std::string error = "boom")
        : _behaviour(behaviour), _text(std::move(text)), _error(std::move(error)) {}

    bool available() const override { return _behaviour != Behaviour::MISSING; }
    SourceReply scramble(CubeSizeCode puzzle, const EngineLimits& limits) override {
        return _answer(std::to_string(puzzle), limits);
    }
    SourceReply solve(const std::string& facelets, const EngineLimits& limits) override {
        return _answer(facelets, limits);
    }

    // The puzzle codes or facelet texts of the calls so far.
    std::vector<std::string> calls() const {
        std::lock_guard lock(_mutex);
        return _calls;
    }
    const std::string& text() const { return _text; }
    EngineLimits last_limits() const {
        std::lock_guard lock(_mutex);
        return _last_limits;
    }
    void wait_until_blocked() {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return _blocked; });
    }
    void release() {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

private:
    SourceReply _answer(std::string call, const EngineLimits& limits) {
        std::unique_lock lock(_mutex);
        _calls.push_back(std::move(call));
        _last_limits = limits;
        switch (_behaviour) {
        case Behaviour::EMPTY: return SourceReply::of("");
        case Behaviour::BLANK: return SourceReply::of(" \t ");
        case Behaviour::FAILS: return SourceReply::failure(_error);
        case Behaviour::THROWS: throw std::runtime_error(_error);
        case Behaviour::BLOCKS:
            if (!_released) {
                _blocked = true;
                _changed.notify_all();
                _changed.wait(lock, [this] { return _released; });
            }
            return SourceReply::of(_text);
        case Behaviour::MISSING: return SourceReply::nothing();
        case Behaviour::TEXT:
        default: return SourceReply::of(_text);
        }
    }

    const Behaviour _behaviour;
    const std::string _text;
    const std::string _error;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _calls;
    EngineLimits _last_limits;
    bool _blocked = false;
    bool _released = false;
};

// Puts the generator's process-wide choice and engines back after each test.
class GeneratorGuard {
public:
    GeneratorGuard() = default;
    ~GeneratorGuard() {
        ScrambleGenerator::set_library("random_state");
        ScrambleGenerator::set_sources(nullptr, nullptr);
    }
    GeneratorGuard(const GeneratorGuard&) = delete;
    GeneratorGuard& operator=(const GeneratorGuard&) = delete;
};

}  // namespace korvane::test
