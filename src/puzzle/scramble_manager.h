#pragma once

#include "puzzle/nxn_cube_model.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

// A prepared cube scramble: its text, its type key and the stickers it gives
// from a solved cube. Receivers drop one whose sticker count does not fit
// their current size and ask again.
struct ScrambleResult {
    std::string scramble;
    std::string type_key;
    StickerState stickers;
};

// The resident scramble thread: waits for a cube size, makes the scramble
// with ScrambleGenerator and applies it to a fresh model, so the GUI thread
// never waits for a 7x7x7 scramble and its preview. Only the latest request
// that is still waiting is served. Results reach receivers on other threads as
// queued signals.
class ScrambleManager : public QThread {
    Q_OBJECT
public:
    static constexpr int STOP_WAIT_MS = 5000;

    // `seed` fixes the worker's random draws (tests); `colors` are the face
    // colours of the prepared cubes (empty: the default colours).
    explicit ScrambleManager(QObject* parent = nullptr, ColorMap colors = {},
                             std::optional<std::uint64_t> seed = std::nullopt);
    // Stops and joins the worker: a running thread is never destroyed.
    ~ScrambleManager() override;

    // Replaces any size still waiting and wakes the worker.
    void request(int cube_size);
    // The same, with the colours taken on the caller's (GUI) thread.
    void request(int cube_size, ColorMap colors);
    // Colours for the requests from now on.
    void set_colors(ColorMap colors);

    // Ends the loop at its next test (a scramble under way is still emitted)
    // and waits up to timeout_ms for the thread. True once it has ended.
    bool stop(int timeout_ms = STOP_WAIT_MS);
    bool is_running() const;

signals:
    void scramble_ready(const std::string& scramble, const std::string& type_key,
                        const korvane::StickerState& stickers);
    void error_occurred(const std::string& message);

protected:
    void run() override;

private:
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::optional<int> _pending_size;
    bool _is_running = true;
    ColorMap _colors;
    std::optional<std::uint64_t> _seed;
    // Mirrors !_is_running for engine calls, which poll it without the lock.
    std::atomic<bool> _abort{false};
};

}  // namespace korvane
