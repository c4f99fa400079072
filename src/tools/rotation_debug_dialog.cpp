/*
 * Lets the user tick cube sizes, runs the rotation self-test for them on a worker thread and shows
 * its progress, log and outcome. A start creates a new worker and connects its signals to the
 * handlers here, which update the widgets; the finish handler then gives the Start button back.
 * The dialog owns the worker, and the worker reports back through signals alone. Closing by the
 * window or by Escape first asks the worker to stop and waits for it, and the dialog stays open if
 * that takes too long.
 */
#include "tools/rotation_debug_dialog.h"

#include "core/settings_manager.h"
#include "tools/rotation_debug_worker.h"
#include "widgets/prompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace korvane {

namespace {

QString debug_fixed(const char* text) { return QString::fromUtf8(text); }

// A run ends within one single test after its stop flag is set; this only guards
// against a worker that never returns.
constexpr unsigned long JOIN_TIMEOUT_MS = 10'000;

}  // namespace

// The factory is kept as a member because each start hands a copy of it to a new worker. The
// button connections come last, when the widgets they use exist.
RotationDebugDialog::RotationDebugDialog(QWidget* parent, RotationCubeFactory factory)
    : QDialog(parent), _factory(std::move(factory)) {
    setObjectName(QStringLiteral("rotation_debug_dialog"));
    setWindowTitle(debug_fixed("🧪 Rotation Debugger / 回転デバッガー"));
    setMinimumSize(700, 500);
    resize(800, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    // Widgets here are created without a parent; adding them to a layout that belongs to a widget
    // gives them one, so Qt deletes them with the dialog.
    auto* header = new QLabel(debug_fixed("<b>Rotation Debugger</b><br>"
                                    "This tool verifies that all rotation operations are geometrically correct.<br>"
                                    "Tests include: (A) Periodicity, (B) Layer Independence, (C) Invertibility"));
    header->setObjectName(QStringLiteral("lbl_header"));
    header->setTextFormat(Qt::RichText);
    header->setWordWrap(true);
    layout->addWidget(header);

    auto* sizes_box = new QGroupBox(debug_fixed("Cube Sizes to Test / テスト対象のキューブサイズ"));
    auto* sizes_row = new QHBoxLayout(sizes_box);
    // The range comes from the cube model's own limits, so the boxes follow when those change.
    for (int n = NxNCubeModel::MIN_SIZE; n <= NxNCubeModel::MAX_SIZE; ++n) {
        // One arg() replaces both %1 markers, so n = 3 gives "3x3".
        auto* box = new QCheckBox(QStringLiteral("%1x%1").arg(n));
        box->setObjectName(QStringLiteral("chk_size_%1").arg(n));
        // Sizes up to 4 start ticked; larger ones are left for the user to choose.
        box->setChecked(n <= 4);
        size_checkboxes[n] = box;
        sizes_row->addWidget(box);
    }
    sizes_row->addStretch();
    auto* select_all = new QPushButton(QStringLiteral("Select All"));
    select_all->setObjectName(QStringLiteral("btn_select_all"));
    auto* deselect_all = new QPushButton(QStringLiteral("Deselect All"));
    deselect_all->setObjectName(QStringLiteral("btn_deselect_all"));
    sizes_row->addWidget(select_all);
    sizes_row->addWidget(deselect_all);
    layout->addWidget(sizes_box);

    auto* progress_box = new QGroupBox(debug_fixed("Progress / 進捗"));
    auto* progress_layout = new QVBoxLayout(progress_box);
    progress_bar = new QProgressBar;
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    // _on_progress() sends percentages, so this range must stay 0 to 100 whatever the number of
    // tests.
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    lbl_status = new QLabel(QStringLiteral("Ready to start"));
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    // The status can contain an exception's message, passed on in the summary. With the default
    // automatic format, a message that looks like markup would be rendered as such.
    lbl_status->setTextFormat(Qt::PlainText);
    progress_layout->addWidget(progress_bar);
    progress_layout->addWidget(lbl_status);
    layout->addWidget(progress_box);

    auto* log_box = new QGroupBox(debug_fixed("Test Log / テストログ"));
    auto* log_layout = new QVBoxLayout(log_box);
    log_view = new QTextBrowser;
    log_view->setObjectName(QStringLiteral("log_view"));
    log_view->setReadOnly(true);
    // With links off, a click in the log cannot navigate the browser away and replace its content.
    log_view->setOpenLinks(false);
    log_view->setOpenExternalLinks(false);
    log_view->setMinimumHeight(250);
    QFont mono(QStringLiteral("Consolas"));
    // Families are tried in order; the style hint asks for some other monospaced font when neither
    // is installed.
    mono.setFamilies({QStringLiteral("Consolas"), QStringLiteral("Courier New")});
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(11);
    log_view->setFont(mono);
    const bool dark = SettingsManager::instance().dark_mode;
    log_view->setStyleSheet(dark ? QStringLiteral("QTextBrowser { background-color: #1e1e1e; color: #d4d4d4; }")
                                 : QStringLiteral("QTextBrowser { background-color: #ffffff; color: #333333; }"));
    log_layout->addWidget(log_view);
    // The stretch of 1 gives the log the extra height when the dialog grows.
    layout->addWidget(log_box, 1);

    auto* buttons = new QHBoxLayout;
    btn_start = new QPushButton(debug_fixed("▶️ Start Test / テスト開始"));
    btn_start->setObjectName(QStringLiteral("btn_start"));
    btn_stop = new QPushButton(debug_fixed("⏹️ Stop / 停止"));
    btn_stop->setObjectName(QStringLiteral("btn_stop"));
    // Stop is usable only during a run: _start_test() enables it and _on_test_finished() disables
    // it again.
    btn_stop->setEnabled(false);
    btn_clear = new QPushButton(debug_fixed("🗑️ Clear Log / ログクリア"));
    btn_clear->setObjectName(QStringLiteral("btn_clear"));
    btn_close = new QPushButton(debug_fixed("Close / 閉じる"));
    btn_close->setObjectName(QStringLiteral("btn_close"));
    // Push buttons in a QDialog are auto-default, so Enter could press them. Turning that off for
    // Close and Start keeps Enter from ending the dialog or starting a run.
    btn_close->setAutoDefault(false);
    btn_start->setAutoDefault(false);
    buttons->addWidget(btn_start);
    buttons->addWidget(btn_stop);
    buttons->addWidget(btn_clear);
    buttons->addStretch();
    buttons->addWidget(btn_close);
    layout->addLayout(buttons);

    connect(select_all, &QPushButton::clicked, this, [this] { _set_all_checkboxes(true); });
    connect(deselect_all, &QPushButton::clicked, this, [this] { _set_all_checkboxes(false); });
    connect(btn_start, &QPushButton::clicked, this, &RotationDebugDialog::_start_test);
    connect(btn_stop, &QPushButton::clicked, this, &RotationDebugDialog::_stop_test);
    connect(btn_clear, &QPushButton::clicked, this, &RotationDebugDialog::_clear_log);
    // close() goes through closeEvent(), so a running test is stopped before the dialog goes away.
    connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
}

// The join takes place after this body, when the _worker member is destroyed, and still before the
// QDialog base deletes the child widgets.
RotationDebugDialog::~RotationDebugDialog() {
    // The worker's own destructor stops and joins it; disconnect first so that no queued
    // signal reaches a half-destroyed dialog.
    if (_worker) _worker->disconnect(this);
}

void RotationDebugDialog::_set_all_checkboxes(bool checked) {
    for (auto& [n, box] : size_checkboxes) box->setChecked(checked);
}

void RotationDebugDialog::_clear_log() { log_view->clear(); }

void RotationDebugDialog::_start_test() {
    if (_worker && _worker->isRunning()) return;  // one run at a time
    std::vector<int> sizes;
    for (const auto& [n, box] : size_checkboxes)
        if (box->isChecked()) sizes.push_back(n);  // the map keeps them ascending
    // Checked before any widget is touched, so an empty selection leaves the previous log and
    // status in place.
    if (sizes.empty()) {
        prompts().warning(this, QStringLiteral("No Selection"), QStringLiteral("Please select at least one cube size to test."));
        return;
    }
    // Start stays disabled until _on_test_finished() runs, so every way a run can end has to emit
    // test_finished, or the dialog could not start another.
    btn_start->setEnabled(false);
    btn_stop->setEnabled(true);
    progress_bar->setValue(0);
    lbl_status->setText(QStringLiteral("Running tests..."));
    log_view->clear();

    // The previous worker has ended its run (Start was disabled until it finished), but
    // its thread may still be returning from run().
    if (_worker) {
        _worker->disconnect(this);
        _worker->wait(JOIN_TIMEOUT_MS);
    }
    // Each run gets a new worker with its own stop flag, so an earlier abort does not carry over.
    // The assignment destroys the previous worker, whose destructor joins its thread. The factory
    // is copied, not moved, because the next start needs it again.
    _worker = std::make_unique<RotationDebugWorker>(std::move(sizes), _factory);
    // The signals are emitted from the worker's thread while the dialog lives in the GUI thread,
    // so Qt queues them and the handlers touch widgets only in the GUI thread, in the order of
    // emission. Connecting before start() makes sure no early message is lost.
    connect(_worker.get(), &RotationDebugWorker::progress_updated, this, &RotationDebugDialog::_on_progress);
    connect(_worker.get(), &RotationDebugWorker::log_message, this, &RotationDebugDialog::_on_log_message);
    connect(_worker.get(), &RotationDebugWorker::test_finished, this, &RotationDebugDialog::_on_test_finished);
    _worker->start();
}

// Only asks for the stop and returns, so the window stays responsive. The buttons change later,
// when test_finished arrives.
void RotationDebugDialog::_stop_test() {
    if (!_worker || !_worker->isRunning()) return;
    _worker->abort();
    lbl_status->setText(QStringLiteral("Stopping..."));
}

void RotationDebugDialog::_on_progress(int current, int total) {
    // Guards the division below; the bar and status keep their last values.
    if (total <= 0) return;
    // Widened before the multiplication so that large counts do not overflow an int. The division
    // rounds down: 45 of 120 gives 4500 / 120 = 37, and 119 of 120 gives 99, so 100 appears only
    // when current reaches total.
    const int percent = static_cast<int>(static_cast<long long>(current) * 100 / total);
    progress_bar->setValue(percent);
    lbl_status->setText(QStringLiteral("Progress: %1/%2 tests (%3%)").arg(current).arg(total).arg(percent));
}

void RotationDebugDialog::_append_line(const QString& line) {
    // Inserted as plain text: the log's lines keep their leading blanks and are never
    // read as markup.
    QTextCursor cursor(log_view->document());
    // This cursor is separate from the view's own, so appending does not move the user's cursor.
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the block an empty document already has; a new block there would
    // leave a blank line on top. An empty first line adds nothing, so the next line still starts
    // at the top.
    if (!log_view->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(line);
    // Keeps the newest line in view, even when the user has scrolled up.
    log_view->verticalScrollBar()->setValue(log_view->verticalScrollBar()->maximum());
}

void RotationDebugDialog::_on_log_message(const QString& line) { _append_line(line); }

// A false success also covers a critical error in the worker, in which case the summary holds the
// error's message.
void RotationDebugDialog::_on_test_finished(bool success, const QString& summary) {
    btn_start->setEnabled(true);
    btn_stop->setEnabled(false);
    const QString rule = QStringLiteral("============================================");
    _append_line(QString());
    if (success) {
        lbl_status->setText(debug_fixed("✅ All tests passed! (%1)").arg(summary));
        _append_line(debug_fixed("✅ ") + rule);
        _append_line(debug_fixed("✅ ALL TESTS PASSED!"));
        _append_line(debug_fixed("✅ ") + rule);
    } else {
        lbl_status->setText(debug_fixed("❌ Some tests failed! (%1)").arg(summary));
        _append_line(debug_fixed("❌ ") + rule);
        _append_line(debug_fixed("❌ SOME TESTS FAILED - Please review errors above"));
        _append_line(debug_fixed("❌ ") + rule);
    }
}

// Also true when no run was ever started. The wait blocks the GUI thread for up to
// JOIN_TIMEOUT_MS, and signals emitted meanwhile are delivered only after control returns to the
// event loop.
bool RotationDebugDialog::_stop_and_join() {
    if (!_worker || !_worker->isRunning()) return true;
    _worker->abort();
    return _worker->wait(JOIN_TIMEOUT_MS);
}

void RotationDebugDialog::closeEvent(QCloseEvent* event) {
    if (!_stop_and_join()) {
        // Never leave a running thread behind: the dialog stays until it has ended.
        lbl_status->setText(QStringLiteral("Stopping..."));
        // An accepted close event would hide the dialog. The stop request stays in force, so a
        // later attempt can succeed.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so the join is needed here too. Returning without
// calling the base keeps the dialog open.
void RotationDebugDialog::reject() {
    if (!_stop_and_join()) {
        lbl_status->setText(QStringLiteral("Stopping..."));
        return;
    }
    QDialog::reject();
}

}  // namespace korvane
