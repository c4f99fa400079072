/*
 * Runs the rotation self-test on its own thread and turns the runner's callbacks into Qt signals.
 * A run ends with test_finished, sent with the runner's result or, when an exception escapes it,
 * with a critical error.
 */
#include "tools/rotation_debug_worker.h"

#include <exception>

namespace korvane {

// The hooks capture this, which holds because the runner is a member and lives no longer than the
// worker.
RotationDebugWorker::RotationDebugWorker(std::vector<int> cube_sizes, RotationCubeFactory factory, QObject* parent)
    : QThread(parent),
      _runner(std::move(cube_sizes),
              RotationSelfTest::Hooks{
                  [this](int current, int total) { emit progress_updated(current, total); },
                  [this](const std::string& line) { emit log_message(QString::fromStdString(line)); }},
              std::move(factory)) {}

RotationDebugWorker::~RotationDebugWorker() {
    // The stop request must come before the unlimited wait: destroying a QThread that still runs
    // is fatal.
    abort();
    wait();
}

void RotationDebugWorker::run() {
    // Nothing may leave the thread's entry: an error outside the single tests ends the
    // run with the critical outcome.
    try {
        _run_all_tests();
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        emit log_message(QStringLiteral("❌ Critical Error: %1").arg(message));
        emit test_finished(false, QStringLiteral("Critical error: %1").arg(message));
    } catch (...) {
        emit log_message(QStringLiteral("❌ Critical Error: unknown error"));
        emit test_finished(false, QStringLiteral("Critical error: unknown error"));
    }
}

void RotationDebugWorker::_run_all_tests() {
    std::string summary;
    const bool success = _runner.run_all(_stop, &summary);
    emit test_finished(success, QString::fromStdString(summary));
}

}  // namespace korvane
