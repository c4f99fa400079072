#pragma once

#include "tools/benchmark_generator.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QWidget;

namespace korvane {

class DatabaseManager;

// Tools > Benchmark Generator: fills the timer table, or the graphic-solve table
// of the replay file, with random solves. A run goes batch by batch on a worker
// thread of its own (which makes, stores and ends the run, so that the store's
// connection of that thread serves it throughout); the dialog shows its
// progress from a timer, keeps painting and can cancel it. What was stored
// stays when a run is cancelled or a batch fails.
class BenchmarkDialog : public QDialog {
    Q_OBJECT
public:
    explicit BenchmarkDialog(DatabaseManager* db, QWidget* parent = nullptr);
    ~BenchmarkDialog() override;

    DatabaseManager* db = nullptr;
    DatabaseManager* db_replay = nullptr;  // set by the caller before the dialog is shown
    // The session of the last run that stored rows in the timer table.
    std::optional<QString> generated_session_name;

    QRadioButton* radio_normal = nullptr;
    QRadioButton* radio_graphic = nullptr;
    QWidget* source_row = nullptr;
    QComboBox* combo_source = nullptr;
    QSpinBox* spin_count = nullptr;
    QLineEdit* edit_start_date = nullptr;
    QLineEdit* edit_end_date = nullptr;
    QDoubleSpinBox* spin_mean = nullptr;
    QDoubleSpinBox* spin_min = nullptr;
    QDoubleSpinBox* spin_max = nullptr;
    QDoubleSpinBox* spin_stddev = nullptr;
    QDoubleSpinBox* spin_ok_rate = nullptr;
    QDoubleSpinBox* spin_plus2_rate = nullptr;
    QLabel* lbl_dnf_rate = nullptr;
    QLineEdit* edit_session = nullptr;
    QComboBox* combo_cube_size = nullptr;
    QCheckBox* chk_scramble = nullptr;
    QProgressBar* progress_bar = nullptr;
    QLabel* lbl_status = nullptr;
    QPushButton* btn_generate = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_close = nullptr;

    // Stand-ins for tests: the wall clock in seconds, and the seed of each run.
    std::function<double()> now_seconds;
    std::optional<std::uint64_t> seed_for_tests;

    // From the confirmed Generate until the run's report was shown.
    bool is_running() const { return _running; }
    // Rows made so far by the run in progress (read from any thread).
    std::int64_t run_attempted() const { return _attempted.load(std::memory_order_relaxed); }

    // Graphic target allowed (the module flag); off disables its radio.
    void _apply_graphic_flag(bool allowed);
    void _update_dnf_label();
    void _on_target_changed();
    void _generate_data();
    // Asks the run to stop after the batch being stored.
    void _cancel_generation();

    // Closing during a run cancels it; the dialog closes once the run reported.
    void reject() override;

private:
    // What the worker leaves for the report, written before _worker_done.
    struct RunResult {
        std::int64_t count = 0;
        std::int64_t stored = 0;
        int failed_batches = 0;
    };

    // The worker thread's whole run: makes the run, steps it until it is
    // through or cancelled, commits, reports into _result and ends the run.
    void _work(BenchmarkConfig config, std::uint64_t seed, DatabaseManager* target, std::string graphic_source);
    void _on_progress_tick();
    void _finish_run();
    void _stop_worker();
    QString _target_label() const;

    std::thread _worker;
    std::atomic<bool> _cancel_requested{false};
    std::atomic<bool> _worker_done{false};
    std::atomic<std::int64_t> _attempted{0};
    RunResult _result;
    std::int64_t _run_count = 0;
    bool _running = false;
    QTimer* _progress_timer = nullptr;
    bool _graphic_run = false;
    QString _run_label;
    QString _run_session;
    bool _close_after_run = false;
};

}  // namespace korvane
