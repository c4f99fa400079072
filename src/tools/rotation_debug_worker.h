#pragma once

#include "tools/rotation_self_test.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <vector>

namespace korvane {

// Runs the rotation self-test over the chosen cube sizes on its own thread. Every
// single test builds its own cube there; the dialog hears of the run only through the
// three signals, which reach it queued.
class RotationDebugWorker : public QThread {
    Q_OBJECT
public:
    // factory stands in for the model in tests; by default every test gets the real one.
    explicit RotationDebugWorker(std::vector<int> cube_sizes, RotationCubeFactory factory = make_model_cube,
                                 QObject* parent = nullptr);
    // Stops the run and waits for it: a running thread is never destroyed.
    ~RotationDebugWorker() override;

    // Sets the stop flag; the run ends at the next single test.
    void abort() { _stop.store(true); }
    bool abort_requested() const { return _stop.load(); }

    const std::vector<int>& cube_sizes() const { return _runner.sizes(); }
    // What the last run found. Read it once the thread has finished.
    const RotationTestResults& test_results() const { return _runner.results(); }

signals:
    void progress_updated(int current, int total);
    void log_message(const QString& line);
    void test_finished(bool success, const QString& summary);

protected:
    void run() override;

private:
    void _run_all_tests();

    std::atomic<bool> _stop{false};
    RotationSelfTest _runner;
};

}  // namespace korvane
