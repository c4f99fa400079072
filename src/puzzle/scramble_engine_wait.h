#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

namespace korvane {

// Waits on the GUI thread for the engine of a puzzle's scrambles to finish building its tables
// (ScrambleGenerator::engine_ready), so that a scramble asked for before then comes from that
// engine, not from the random-move fallback. The caller shows its waiting text meanwhile.
class ScrambleEngineWait : public QObject {
    Q_OBJECT
public:
    static constexpr int POLL_MS = 50;

    explicit ScrambleEngineWait(QObject* parent = nullptr);

    // When the engine of `puzzle_type` is ready already: true, and `ready` is not called.
    // Otherwise false, and `ready` is called once from the event loop when it is. A new call
    // replaces a wait under way.
    bool ready_or_wait(const std::string& puzzle_type, int cube_size, std::function<void()> ready);
    void cancel();
    bool is_waiting() const { return _poll.isActive(); }

private:
    void _on_poll();

    QTimer _poll;
    std::string _puzzle_type;
    int _cube_size = 3;
    std::function<void()> _ready;
};

}  // namespace korvane
