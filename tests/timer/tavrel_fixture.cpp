/*
 * Builds the timer logic around a test clock, a scripted scramble worker and a scripted Stackmat,
 * and turns its signals into short texts. Time passes only when a test advances the clock, and a
 * tick comes from a direct call, so a test places each key event at an exact millisecond. What the
 * logic emits gathers in the recorder until the test takes it.
 */
#include "tavrel_fixture.h"

namespace korvane::test {

const char* state_name(int state) {
    switch (static_cast<TimerState>(state)) {
    case TimerState::IDLE: return "IDLE";
    case TimerState::HOLDING: return "HOLDING";
    case TimerState::INSPECTION: return "INSPECTION";
    case TimerState::READY: return "READY";
    case TimerState::RUNNING: return "RUNNING";
    case TimerState::FINISHED: return "FINISHED";
    }
    return "?";
}

Recorder::Recorder(TavrelLogic& logic) {
    QObject::connect(&logic, &TavrelLogic::time_updated, &_context,
                     [this](const QString& t) { _events.push_back("time:" + t.toStdString()); });
    QObject::connect(&logic, &TavrelLogic::state_changed, &_context,
                     [this](int s) { _events.push_back(std::string("state:") + state_name(s)); });
    QObject::connect(&logic, &TavrelLogic::inspection_warning, &_context,
                     [this](int level) { _events.push_back("warn:" + std::to_string(level)); });
    QObject::connect(&logic, &TavrelLogic::scramble_generated, &_context,
                     [this](const std::string& s, const std::string& k, const StickerState& st) {
                         _events.push_back("scramble:" + s + "|" + k + "|" + std::to_string(st.size()));
                     });
    QObject::connect(&logic, &TavrelLogic::solve_finished, &_context, [this](const SolveData& solve) {
        _events.push_back("solve");
        solves.push_back(solve);
    });
}

std::vector<std::string> Recorder::take() {
    std::vector<std::string> out;
    // Swapping with the empty vector clears _events; solves is left alone and keeps growing over
    // the whole test.
    out.swap(_events);
    return out;
}

TavrelFixture::TavrelFixture() {
    auto w = std::make_unique<ScriptedScrambleWorker>();
    auto s = std::make_unique<ScriptedStackmat>();
    // The raw pointers have to be read before the moves below, after which w and s are null.
    worker = w.get();
    stackmat = s.get();
    TavrelLogic::Options options;
    options.clock = &clock;
    options.scramble_worker = std::move(w);
    options.stackmat = std::move(s);
    options.cube_colors = [] { return ColorMap{}; };
    logic = std::make_unique<TavrelLogic>(db, std::move(options));
    rec = std::make_unique<Recorder>(*logic);
}

void TavrelFixture::ready_scramble(const std::string& scramble, const std::string& next) {
    logic->generate_new_scramble();
    worker->deliver(logic->cube_size(), scramble);
    worker->deliver(logic->cube_size(), next);
    rec->take();
}

void TavrelFixture::tick_after(std::int64_t ms) {
    clock.advance(ms);
    logic->_on_tick();
}

void TavrelFixture::run_for(std::int64_t ms) {
    // The last step is cut to what is left: run_for(25) ticks after 10, 10 and 5 ms.
    for (std::int64_t t = 0; t < ms; t += 10) tick_after(std::min<std::int64_t>(10, ms - t));
}

void TavrelFixture::wca_solve(std::int64_t inspect_ms, std::int64_t solve_ms) {
    logic->on_key_press();
    logic->on_key_release();
    // The hold is part of the inspection: for 16000 the key goes down at 15700 and comes up at
    // 16000.
    run_for(inspect_ms - 300);
    logic->on_key_press();
    run_for(300);
    logic->on_key_release();
    run_for(solve_ms);
    logic->on_key_press();
}

}  // namespace korvane::test
