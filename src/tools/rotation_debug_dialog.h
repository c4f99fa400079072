#pragma once

#include "tools/rotation_self_test.h"

#include <QDialog>
#include <QString>

#include <map>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

namespace korvane {

class RotationDebugWorker;

// Tools > Rotation Debugger: choose cube sizes, run the self-test on a worker thread,
// follow its progress and log. Closing the dialog stops a running test first.
class RotationDebugDialog : public QDialog {
    Q_OBJECT
public:
    // factory stands in for the cube model in tests.
    explicit RotationDebugDialog(QWidget* parent = nullptr, RotationCubeFactory factory = make_model_cube);
    ~RotationDebugDialog() override;

    std::map<int, QCheckBox*> size_checkboxes;
    QProgressBar* progress_bar = nullptr;
    QLabel* lbl_status = nullptr;
    QTextBrowser* log_view = nullptr;
    QPushButton* btn_start = nullptr;
    QPushButton* btn_stop = nullptr;
    QPushButton* btn_clear = nullptr;
    QPushButton* btn_close = nullptr;

    // The worker of the last start; null before the first.
    RotationDebugWorker* worker() const { return _worker.get(); }

    void _start_test();
    void _stop_test();
    void _clear_log();
    void _set_all_checkboxes(bool checked);

public slots:
    void _on_progress(int current, int total);
    void _on_log_message(const QString& line);
    void _on_test_finished(bool success, const QString& summary);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the dialog the same way, so a running test is stopped first.
    void reject() override;

private:
    // Stops and joins a running worker; false when it did not end in time.
    bool _stop_and_join();
    void _append_line(const QString& line);

    RotationCubeFactory _factory;
    std::unique_ptr<RotationDebugWorker> _worker;
};

}  // namespace korvane
