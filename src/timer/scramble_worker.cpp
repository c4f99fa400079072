#include "timer/scramble_worker.h"

namespace korvane {

ResidentScrambleWorker::ResidentScrambleWorker(std::optional<std::uint64_t> seed, QObject* parent)
    : ScrambleWorker(parent), _thread(nullptr, {}, seed) {
    // The thread emits on itself; this object lives on the GUI thread, so the
    // forwarded signals arrive there queued.
    connect(&_thread, &ScrambleManager::scramble_ready, this, &ScrambleWorker::scramble_ready);
    connect(&_thread, &ScrambleManager::error_occurred, this, &ScrambleWorker::error_occurred);
}

ResidentScrambleWorker::~ResidentScrambleWorker() {
    if (!_thread.stop()) _thread.wait();
}

void ResidentScrambleWorker::start() { _thread.start(); }

void ResidentScrambleWorker::request(int cube_size, ColorMap colors) { _thread.request(cube_size, std::move(colors)); }

bool ResidentScrambleWorker::stop(int timeout_ms) { return _thread.stop(timeout_ms); }

}  // namespace korvane
