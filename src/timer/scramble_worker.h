#pragma once

#include "puzzle/nxn_cube_model.h"
#include "puzzle/scramble_manager.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The cube-scramble worker as the timer logic sees it: size requests out,
// results and errors back as signals on the GUI thread. Tests hand the logic
// a scripted one; the program uses ResidentScrambleWorker.
class ScrambleWorker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScrambleWorker() override = default;

    virtual void start() = 0;
    // Only the latest request still waiting is served.
    virtual void request(int cube_size, ColorMap colors) = 0;
    // True once the worker has ended within timeout_ms.
    virtual bool stop(int timeout_ms = ScrambleManager::STOP_WAIT_MS) = 0;

signals:
    void scramble_ready(const std::string& scramble, const std::string& type_key,
                        const korvane::StickerState& stickers);
    void error_occurred(const std::string& message);
};

// The resident scramble thread behind the ScrambleWorker surface.
class ResidentScrambleWorker final : public ScrambleWorker {
    Q_OBJECT
public:
    // `seed` fixes the worker's random draws (tests).
    explicit ResidentScrambleWorker(std::optional<std::uint64_t> seed = std::nullopt, QObject* parent = nullptr);
    ~ResidentScrambleWorker() override;

    void start() override;
    void request(int cube_size, ColorMap colors) override;
    bool stop(int timeout_ms = ScrambleManager::STOP_WAIT_MS) override;

    ScrambleManager& manager() { return _thread; }

private:
    ScrambleManager _thread;
};

}  // namespace korvane
