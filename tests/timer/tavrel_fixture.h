#pragma once

#include "storage/database_manager.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "timer/scramble_worker.h"
#include "timer/stackmat_input.h"
#include "timer/tavrel_logic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane::test {

// Records requests; results arrive only when the test delivers them.
class ScriptedScrambleWorker final : public ScrambleWorker {
    Q_OBJECT
public:
    void start() override { started = true; }
    void request(int cube_size, ColorMap) override { requests.push_back(cube_size); }
    bool stop(int) override { return true; }

    // A result with the sticker count of an n-cube.
    void deliver(int n, const std::string& scramble, const std::string& type_key = "scramble_type_test") {
        emit scramble_ready(scramble, type_key, StickerState(static_cast<std::size_t>(6 * n * n), "#FFFFFF"));
    }
    void fail(const std::string& message) { emit error_occurred(message); }

    bool started = false;
    std::vector<int> requests;
};

// A Stackmat with one device whose frames the test sends.
class ScriptedStackmat final : public StackmatInput {
    Q_OBJECT
public:
    bool is_available() const override { return true; }
    std::vector<StackmatDevice> get_input_devices() override { return {{0, "Test input"}}; }
    void set_device(std::optional<int>) override {}
    void start_listening() override { listening = true; }
    void stop_listening() override { listening = false; }
    bool is_listening() const override { return listening; }

    void frame(qint64 ms, bool running, bool green) { emit data_received(ms, running, green); }

    bool listening = false;
};

// Everything the logic emits, as short texts in emission order:
// "time:15", "state:READY", "warn:1", "scramble:R U|scramble_type_test|54", "solve".
class Recorder {
public:
    explicit Recorder(TavrelLogic& logic);
    // Returns the events since the last call and forgets them.
    std::vector<std::string> take();

    std::vector<SolveData> solves;

private:
    QObject _context;
    std::vector<std::string> _events;
};

const char* state_name(int state);

// A logic on a fresh timer file, a test clock and scripted workers.
class TavrelFixture : public testing::Test {
protected:
    TavrelFixture();

    // Shows `scramble` for the current size and fills the buffer with `next`.
    void ready_scramble(const std::string& scramble = "R U R' U'", const std::string& next = "F2 D");
    // Advances the clock by ms, then ticks once.
    void tick_after(std::int64_t ms);
    // Advances the clock by ms in 10 ms ticks.
    void run_for(std::int64_t ms);
    // A WCA solve: inspection of inspect_ms, a hold of 300 ms inside it, then
    // a solve of solve_ms. Leaves the logic in FINISHED.
    void wca_solve(std::int64_t inspect_ms, std::int64_t solve_ms);

    TempDataDir dir;
    DatabaseManager db{dir.file("timer_solves.db"), "timer"};
    TestClock clock;
    ScriptedScrambleWorker* worker;
    ScriptedStackmat* stackmat;
    std::unique_ptr<TavrelLogic> logic;
    std::unique_ptr<Recorder> rec;
};

}  // namespace korvane::test
