/*
 * Drives the rotation debug dialog as a user would, by clicking its buttons and reading its log,
 * status label and progress bar. A run goes from the start button to a worker thread, which builds
 * cubes through an injected factory and reports back by queued signals, so the tests spin the
 * event loop until both worker and dialog are done. The factories can slow the real model down or
 * break one move. A model the factory points to must outlive the dialog, and is therefore declared
 * before it.
 */
#include "tools/rotation_debug_dialog.h"
#include "tools/rotation_debug_worker.h"

#include "core/settings_manager.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace korvane {
namespace {

using test::ScriptedPrompts;

// The real model, slowed down so that a run is still going when the test acts, and
// recording the threads the cubes are built on.
struct SlowModel {
    // Set before the run starts, because the worker reads it without the lock.
    std::chrono::milliseconds delay{0};
    // Guards threads while a run is going; the test reads the set without it only once the worker
    // has finished.
    std::mutex mutex;
    std::set<QThread*> threads;
    // Atomic because the GUI thread polls it while the worker counts. It is not reset between
    // runs, so one model keeps counting across several starts and dialogs.
    std::atomic<int> cubes{0};

    // The returned lambda keeps a bare pointer to this model, so the model may not move or die
    // while a worker can still call it.
    RotationCubeFactory factory() {
        return [this](int n) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                threads.insert(QThread::currentThread());
            }
            ++cubes;
            // Sleeps after the lock is released, and on the thread that builds the cube, so the
            // GUI thread stays free to act.
            if (delay.count() > 0) std::this_thread::sleep_for(delay);
            return make_model_cube(n);
        };
    }
};

// Points the settings singleton at a file in a temporary directory for the length of one test. The
// directory is a member, so it exists before the constructor body runs and is removed only after
// the destructor body has cleared the singleton.
class RotationDialogTest : public testing::Test {
protected:
    RotationDialogTest() { SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("data/app_settings.json"))); }
    ~RotationDialogTest() override { SettingsManager::clear_instance_for_tests(); }

    static QString log_text(const RotationDebugDialog& d) { return d.log_view->toPlainText(); }
    // True once the thread has ended and the start button is enabled again. The thread alone is
    // not enough: it can be finished while its last signals still wait in the queue, and the label
    // and log would then be read too early. Before the first start there is no worker, hence the
    // null check.
    static bool finished(const RotationDebugDialog& d) {
        return d.worker() && d.worker()->isFinished() && d.btn_start->isEnabled();
    }

    test::TempDataDir dir;
};

TEST_F(RotationDialogTest, starts_with_the_small_sizes_and_refuses_an_empty_choice) {
    RotationDebugDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("🧪 Rotation Debugger / 回転デバッガー"));
    EXPECT_EQ(dialog.size(), QSize(800, 600));
    for (const auto& [n, box] : dialog.size_checkboxes) {
        SCOPED_TRACE(n);
        EXPECT_EQ(box->text(), QStringLiteral("%1x%1").arg(n));
        EXPECT_EQ(box->isChecked(), n <= 4);
    }
    // Needed beside the loop, which would pass without a single check on an empty map.
    EXPECT_EQ(dialog.size_checkboxes.size(), 6u);
    EXPECT_FALSE(dialog.btn_stop->isEnabled());
    EXPECT_EQ(dialog.progress_bar->value(), 0);
    EXPECT_EQ(dialog.lbl_status->text(), QStringLiteral("Ready to start"));
    EXPECT_FALSE(dialog.log_view->openLinks());
    EXPECT_TRUE(dialog.log_view->styleSheet().contains(QStringLiteral("#1e1e1e")));

    // Has to exist before the click, so that it records the warning the empty choice raises.
    ScriptedPrompts prompts;
    dialog.findChild<QPushButton*>(QStringLiteral("btn_deselect_all"))->click();
    dialog.btn_start->click();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, QStringLiteral("warning"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("No Selection"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Please select at least one cube size to test."));
    EXPECT_EQ(dialog.worker(), nullptr);
    EXPECT_TRUE(dialog.btn_start->isEnabled());

    dialog.findChild<QPushButton*>(QStringLiteral("btn_select_all"))->click();
    for (const auto& [n, box] : dialog.size_checkboxes) EXPECT_TRUE(box->isChecked()) << n;
}

// The whole matrix runs on the worker thread; the dialog follows it through the queued
// signals and ends with the pass lines.
TEST_F(RotationDialogTest, the_whole_matrix_runs_off_the_gui_thread_and_passes) {
    SlowModel model;
    RotationDebugDialog dialog(nullptr, model.factory());
    dialog.show();
    dialog._set_all_checkboxes(true);
    dialog.btn_start->click();
    EXPECT_FALSE(dialog.btn_start->isEnabled());
    EXPECT_TRUE(dialog.btn_stop->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished(dialog); }, 30000));

    // One cube is built per test: 765 moves over the sizes 2 to 7, times three checks, gives 2295.
    EXPECT_EQ(model.cubes.load(), 2295);
    ASSERT_EQ(model.threads.size(), 1u);
    EXPECT_NE(*model.threads.begin(), QThread::currentThread());
    EXPECT_EQ(dialog.worker()->test_results().total_tests, 2295);
    EXPECT_EQ(dialog.worker()->test_results().passed, 2295);
    EXPECT_EQ(dialog.progress_bar->value(), 100);
    EXPECT_EQ(dialog.lbl_status->text(), QString::fromUtf8("✅ All tests passed! (Passed: 2295, Failed: 0)"));
    EXPECT_FALSE(dialog.btn_stop->isEnabled());
    const QStringList lines = log_text(dialog).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.mid(lines.size() - 4),
              (QStringList{QString(), QString::fromUtf8("✅ ============================================"),
                           QString::fromUtf8("✅ ALL TESTS PASSED!"),
                           QString::fromUtf8("✅ ============================================")}));
    // Leading blanks survive in the log.
    EXPECT_TRUE(lines.contains(QStringLiteral("   Generated 225 moves to test")));

    // Progress text of one step, as the worker reports it.
    dialog._on_progress(297, 594);
    // The slot is called directly after the run has ended, so no signal from the worker can
    // overwrite the text. 297 of 594 is exactly half.
    EXPECT_EQ(dialog.lbl_status->text(), QStringLiteral("Progress: 297/594 tests (50%)"));
    EXPECT_EQ(dialog.progress_bar->value(), 50);

    dialog.btn_clear->click();
    EXPECT_TRUE(log_text(dialog).isEmpty());
}

TEST_F(RotationDialogTest, a_broken_move_shows_in_the_log_and_the_status) {
    // Wraps the real model and weakens R2 to R. Two of them add up to a half turn, so the
    // periodicity check fails, and so does invertibility, as R2 is its own inverse. Independence
    // still passes, because a quarter turn moves stickers of the same layer only.
    RotationCubeFactory broken = [](int n) {
        struct Broken final : RotationTestCube {
            explicit Broken(int size) : inner(make_model_cube(size)) {}
            void apply_move(std::string_view move) override {
                inner->apply_move(move == "R2" ? "R" : move);  // R2 turns only a quarter
            }
            const StickerState& state() const override { return inner->state(); }
            bool is_solved() const override { return inner->is_solved(); }
            std::unique_ptr<RotationTestCube> inner;
        };
        return std::make_unique<Broken>(n);
    };
    RotationDebugDialog dialog(nullptr, broken);
    // Sizes 2, 3 and 4 start out checked, so clearing 3 and 4 leaves the 2x2 alone: 27 moves times
    // three checks are 81 tests, 79 passed and 2 failed.
    dialog.size_checkboxes.at(3)->setChecked(false);
    dialog.size_checkboxes.at(4)->setChecked(false);
    dialog.btn_start->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished(dialog); }, 30000));
    EXPECT_EQ(dialog.lbl_status->text(), QString::fromUtf8("❌ Some tests failed! (Passed: 79, Failed: 2)"));
    const QString log = log_text(dialog);
    EXPECT_TRUE(log.contains(QString::fromUtf8("      ❌ [2x2] Periodicity FAIL: R2 x2 != solved")));
    EXPECT_TRUE(log.contains(QString::fromUtf8("      ❌ [2x2] Invertibility FAIL: R2 + R2 != solved")));
    EXPECT_TRUE(log.endsWith(QString::fromUtf8("❌ SOME TESTS FAILED - Please review errors above\n"
                                               "❌ ============================================")));
}

// Stop ends the run at the next single test; closing during a run, with or without
// Stop, ends the worker before the dialog goes away.
TEST_F(RotationDialogTest, stop_and_close_end_the_worker_first) {
    SlowModel model;
    // At 2 ms per cube the full matrix takes at least 4.5 seconds, which leaves time to stop or
    // close in the middle of it.
    model.delay = std::chrono::milliseconds(2);
    {
        RotationDebugDialog dialog(nullptr, model.factory());
        dialog.show();
        dialog._set_all_checkboxes(true);
        dialog.btn_start->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.cubes.load() > 3; }, 5000));
        dialog.btn_stop->click();
        // Read straight after the click with no event loop in between, so the slot itself must set
        // this text.
        EXPECT_EQ(dialog.lbl_status->text(), QStringLiteral("Stopping..."));
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished(dialog); }, 5000));
        EXPECT_LT(dialog.worker()->test_results().passed, 2295);
        EXPECT_TRUE(log_text(dialog).contains(QString::fromUtf8("⚠️ Test aborted by user")));
        // A stopped run without a failure counts as passed.
        EXPECT_TRUE(dialog.lbl_status->text().startsWith(QString::fromUtf8("✅ All tests passed!")));

        // A second start makes a new worker with new results.
        const RotationDebugWorker* first = dialog.worker();
        dialog.btn_start->click();
        EXPECT_NE(dialog.worker(), first);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.cubes.load() > 10; }, 5000));
        // Closed while running, without Stop.
        EXPECT_TRUE(dialog.worker()->isRunning());
        dialog.close();
        // No waiting here: close() must return only after the thread has ended, or the dialog
        // could be destroyed under a running worker.
        EXPECT_TRUE(dialog.worker()->isFinished());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_LT(dialog.worker()->test_results().passed, 2295);
    }
    {
        // Escape takes the same road.
        RotationDebugDialog dialog(nullptr, model.factory());
        dialog.show();
        // Runs the default sizes 2 to 4, whose 594 tests take over a second at this delay, so the
        // worker is still busy when the key arrives.
        dialog.btn_start->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.worker() && dialog.worker()->isRunning(); }, 5000));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.worker()->isFinished());
        EXPECT_FALSE(dialog.isVisible());
    }
}

}  // namespace
}  // namespace korvane
