#include "tools/benchmark_dialog.h"

#include "storage/database_manager.h"
#include "storage/sql_probe.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "support/wheel_delivery.h"
#include "tools/data_management_dialog.h"
#include "storage/solve_store.h"
#include "widgets/wheel_focus_filter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvane {
namespace {

using test::ScriptedPrompts;

constexpr double DIALOG_NOW = 1750000000.0;

class BenchmarkDialogTest : public testing::Test {
protected:
    BenchmarkDialogTest() {
        dialog.db_replay = &replay;
        dialog.now_seconds = [] { return DIALOG_NOW; };
        dialog.seed_for_tests = 17;
    }
    // Clicks Generate with a Yes queued and waits for the run to report.
    void generate_and_wait() {
        prompts.answer(int(QMessageBox::Yes));
        dialog.btn_generate->click();
        ASSERT_TRUE(dialog.is_running());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.is_running(); }, 60000));
    }
    QStringList shown() const {
        QStringList out;
        for (const auto& s : prompts.shown()) out << s.kind + QLatin1Char('|') + s.title;
        return out;
    }

    test::TempDataDir dir;
    DatabaseManager timer{dir.file(QStringLiteral("timer.db")), "timer"};
    DatabaseManager replay{dir.file(QStringLiteral("replay.db")), "replay"};
    ScriptedPrompts prompts;
    BenchmarkDialog dialog{&timer};
};

TEST_F(BenchmarkDialogTest, controls_start_as_described_and_follow_each_other) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Benchmark Data Generator"));
    EXPECT_EQ(dialog.minimumSize(), QSize(500, 300));
    EXPECT_EQ(dialog.size(), QSize(500, 600));
    ASSERT_NE(dialog.findChild<QScrollArea*>(), nullptr);
    EXPECT_EQ(dialog.findChild<QScrollArea*>()->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(dialog.radio_normal->isChecked());
    EXPECT_TRUE(dialog.radio_graphic->isEnabled());
    EXPECT_EQ(dialog.spin_count->minimum(), 1);
    EXPECT_EQ(dialog.spin_count->maximum(), 1000000);
    EXPECT_EQ(dialog.spin_count->singleStep(), 100);
    EXPECT_EQ(dialog.spin_count->value(), 1000);
    struct Spin {
        QDoubleSpinBox* spin;
        double min, max, step;
        int decimals;
        double value;
    };
    const Spin spins[] = {{dialog.spin_mean, 0.5, 600, 0.5, 2, 15}, {dialog.spin_min, 0.5, 600, 0.5, 2, 10},
                          {dialog.spin_max, 0.5, 600, 0.5, 2, 20},  {dialog.spin_stddev, 0.1, 60, 0.5, 2, 2},
                          {dialog.spin_ok_rate, 0, 100, 1, 1, 97},  {dialog.spin_plus2_rate, 0, 100, 0.5, 1, 2}};
    for (const Spin& s : spins) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(s.spin->minimum(), s.min);
        EXPECT_EQ(s.spin->maximum(), s.max);
        EXPECT_EQ(s.spin->singleStep(), s.step);
        EXPECT_EQ(s.spin->decimals(), s.decimals);
        EXPECT_EQ(s.spin->value(), s.value);
    }
    EXPECT_EQ(dialog.edit_session->text(), QStringLiteral("Benchmark"));
    EXPECT_EQ(dialog.combo_cube_size->count(), 6);
    EXPECT_EQ(dialog.combo_cube_size->itemText(5), QStringLiteral("7x7x7"));
    EXPECT_EQ(dialog.combo_cube_size->currentData().toInt(), 3);
    EXPECT_TRUE(dialog.chk_scramble->isChecked());
    EXPECT_EQ(dialog.lbl_status->text(), QStringLiteral("Ready"));
    EXPECT_EQ(dialog.progress_bar->value(), 0);
    EXPECT_FALSE(dialog.btn_cancel->isEnabled());

    // The DNF label: the rest of 100 %, never below 0.
    struct Rates {
        double ok, plus2;
        const char* dnf;
    };
    EXPECT_EQ(dialog.lbl_dnf_rate->text(), QStringLiteral("1.0%"));
    for (const Rates& r : {Rates{98, 2, "0.0%"}, Rates{90, 20, "0.0%"}, Rates{0, 0, "100.0%"}, Rates{95.5, 1.5, "3.0%"}}) {
        dialog.spin_ok_rate->setValue(r.ok);
        dialog.spin_plus2_rate->setValue(r.plus2);
        EXPECT_EQ(dialog.lbl_dnf_rate->text(), QString::fromLatin1(r.dnf));
    }

    // The target shows the source row and disables the session field, keeping its text.
    EXPECT_TRUE(dialog.source_row->isHidden());
    dialog.edit_session->setText(QStringLiteral("Mine"));
    dialog.radio_graphic->setChecked(true);
    EXPECT_FALSE(dialog.source_row->isHidden());
    EXPECT_FALSE(dialog.edit_session->isEnabled());
    EXPECT_EQ(dialog.combo_source->currentData().toString(), QStringLiteral("solo"));
    dialog.radio_normal->setChecked(true);
    EXPECT_TRUE(dialog.source_row->isHidden());
    EXPECT_TRUE(dialog.edit_session->isEnabled());
    EXPECT_EQ(dialog.edit_session->text(), QStringLiteral("Mine"));

    dialog.radio_graphic->setChecked(true);
    dialog._apply_graphic_flag(false);
    EXPECT_FALSE(dialog.radio_graphic->isEnabled());
    EXPECT_TRUE(dialog.radio_normal->isChecked());
    EXPECT_EQ(dialog.radio_graphic->toolTip(), QStringLiteral("Graphic mode benchmark generation is disabled"));
}

TEST_F(BenchmarkDialogTest, at_its_first_size_the_buttons_and_the_progress_are_in_sight) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(dialog.size(), QSize(500, 600));
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.btn_generate, dialog.btn_close, dialog.progress_bar,
                                                      dialog.lbl_status}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Not clipped by the scrolled options: the whole widget is drawn.
        EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect());
        EXPECT_TRUE(dialog.rect().contains(QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size())));
    }
    // The options still scroll: the last group sits below the visible part.
    auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());
}

TEST_F(BenchmarkDialogTest, bad_input_warns_and_leaves_everything_as_it_was) {
    struct Case {
        double mean, min, max;
        const char *start, *end;
        const char *title, *text;
    };
    const Case cases[] = {
        {15, 20, 20, "", "", "Invalid Range", "Min time must be less than Max time."},
        {9.5, 10, 20, "", "", "Invalid Mean", "Mean time (9.50s) must be between Min (10.00s) and Max (20.00s)."},
        {15, 10, 20, " 2024-02-30 ", "", "Invalid Date", "Invalid start date: 2024-02-30"},
        {15, 10, 20, "2024-01-01", "tomorrow", "Invalid Date", "Invalid end date: tomorrow"},
        {15, 10, 20, "", "2024-01-01", "Invalid Range", "Start date must be before end date."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dialog.spin_mean->setValue(c.mean);
        dialog.spin_min->setValue(c.min);
        dialog.spin_max->setValue(c.max);
        dialog.edit_start_date->setText(QString::fromLatin1(c.start));
        dialog.edit_end_date->setText(QString::fromLatin1(c.end));
        prompts.clear();
        dialog.btn_generate->click();
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.last().kind, QStringLiteral("warning"));
        EXPECT_EQ(prompts.last().title, QString::fromLatin1(c.title));
        EXPECT_EQ(prompts.last().text, QString::fromLatin1(c.text));
        EXPECT_FALSE(dialog.is_running());
        EXPECT_EQ(dialog.lbl_status->text(), QStringLiteral("Ready"));
    }
    EXPECT_EQ(timer.get_solve_count(), 0);
}

TEST_F(BenchmarkDialogTest, timer_run_then_graphic_run) {
    dialog.spin_count->setValue(2500);
    dialog.edit_session->setText(QStringLiteral("  <b>100%1</b> "));
    dialog.combo_cube_size->setCurrentIndex(dialog.combo_cube_size->findData(4));
    dialog.edit_start_date->setText(QStringLiteral("2024-01-01"));
    dialog.edit_end_date->setText(QStringLiteral("2024-12-31"));

    // No asks and stores nothing.
    prompts.answer(int(QMessageBox::No));
    dialog.btn_generate->click();
    EXPECT_EQ(prompts.last().title, QStringLiteral("Confirm"));
    EXPECT_EQ(prompts.last().text,
              QString::fromUtf8("Generate 2,500 records?\nTarget: Normal Mode (Session: <b>100%1</b>)\nCube Size: 4x4x4\n"
                                "Time: μ=15.00s, range=[10.00s - 20.00s], σ=2.00s"));
    EXPECT_FALSE(dialog.is_running());

    // While a run goes, Generate is off and a second start does nothing.
    prompts.clear();
    prompts.on_shown = [&](const ScriptedPrompts::Shown& s) {
        if (s.title != QStringLiteral("Complete")) return;
        EXPECT_EQ(dialog.lbl_status->text(), QStringLiteral("Generated 2,500 records!"));
        EXPECT_EQ(dialog.progress_bar->value(), 100);
    };
    prompts.answer(int(QMessageBox::Yes));
    dialog.btn_generate->click();
    ASSERT_TRUE(dialog.is_running());
    EXPECT_FALSE(dialog.btn_generate->isEnabled());
    EXPECT_TRUE(dialog.btn_cancel->isEnabled());
    EXPECT_TRUE(dialog.lbl_status->text().startsWith(QStringLiteral("Generating...")));
    dialog._generate_data();
    EXPECT_EQ(prompts.shown().size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.is_running(); }, 60000));
    prompts.on_shown = nullptr;

    EXPECT_EQ(shown(), (QStringList{"question|Confirm", "information|Complete"}));
    EXPECT_EQ(prompts.last().text,
              QStringLiteral("Successfully generated 2,500 benchmark records.\nTarget: Normal Mode (Session: <b>100%1</b>)"));
    EXPECT_TRUE(dialog.btn_generate->isEnabled());
    EXPECT_FALSE(dialog.btn_cancel->isEnabled());
    EXPECT_EQ(dialog.generated_session_name, QStringLiteral("<b>100%1</b>"));
    const std::string session = "<b>100%1</b>";
    EXPECT_EQ(timer.solves().count_session_solves(session), 2500);
    for (const SolveData& s : timer.get_all_solves()) {
        ASSERT_EQ(s.cube_size, 4);
        ASSERT_GE(s.timestamp, 1704067200.0);
        ASSERT_LE(s.timestamp, 1735689599.0);
    }

    // A graphic run goes to the replay file and keeps the last timer session.
    dialog.radio_graphic->setChecked(true);
    dialog.combo_source->setCurrentIndex(1);
    dialog.chk_scramble->setChecked(false);
    dialog.spin_count->setValue(1);
    prompts.clear();
    generate_and_wait();
    EXPECT_EQ(prompts.shown().front().text.section(QLatin1Char('\n'), 1, 1), QStringLiteral("Target: Graphic Mode (online)"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Successfully generated 1 benchmark records.\nTarget: Graphic Mode (online)"));
    const std::vector<GraphicSolveRow> rows = replay.get_graphic_solves();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].session_name, "Benchmark");
    EXPECT_EQ(rows[0].source, "online");
    EXPECT_EQ(rows[0].scramble, "");
    EXPECT_EQ(rows[0].cube_size, 4);
    EXPECT_EQ(timer.get_solve_count(), 2500);
    EXPECT_EQ(dialog.generated_session_name, QStringLiteral("<b>100%1</b>"));
}

TEST_F(BenchmarkDialogTest, cancel_or_close_keeps_the_batches_already_stored) {
    dialog.spin_count->setValue(1000000);
    prompts.answer(int(QMessageBox::Yes));
    dialog.btn_generate->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.is_running() && dialog.run_attempted() >= 3000; }, 60000));
    dialog.btn_cancel->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.is_running(); }, 60000));
    const std::int64_t stored = timer.get_solve_count();
    EXPECT_GE(stored, 3000);
    EXPECT_LT(stored, 1000000);
    EXPECT_EQ(stored % 1000, 0);
    const QString done = DataManagementDialog::with_commas(stored);
    EXPECT_EQ(shown(), (QStringList{"question|Confirm", "information|Cancelled"}));
    EXPECT_EQ(prompts.last().text,
              QStringLiteral("Generated %1 of 1,000,000 records before the run was cancelled.\nTarget: Normal Mode (Session: Benchmark)")
                  .arg(done));
    EXPECT_EQ(dialog.lbl_status->text(), QStringLiteral("Generated %1 of 1,000,000 records").arg(done));
    EXPECT_LT(dialog.progress_bar->value(), 100);
    EXPECT_TRUE(dialog.btn_generate->isEnabled());
    EXPECT_EQ(dialog.generated_session_name, QStringLiteral("Benchmark"));

    // Closing during a run stops it too; the dialog closes once the run reported.
    dialog.show();
    prompts.clear();
    prompts.answer(int(QMessageBox::Yes));
    dialog.btn_generate->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.is_running() && dialog.run_attempted() >= 1000; }, 60000));
    dialog.btn_close->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.is_running(); }, 60000));
    EXPECT_EQ(shown(), (QStringList{"question|Confirm", "information|Cancelled"}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_GT(timer.get_solve_count(), stored);
}

TEST_F(BenchmarkDialogTest, a_dialog_destroyed_mid_run_stops_its_worker_and_keeps_whole_batches) {
    auto doomed = std::make_unique<BenchmarkDialog>(&timer);
    doomed->now_seconds = [] { return DIALOG_NOW; };
    doomed->seed_for_tests = 5;
    doomed->spin_count->setValue(1000000);
    prompts.answer(int(QMessageBox::Yes));
    doomed->btn_generate->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doomed->run_attempted() >= 2000; }, 60000));
    const std::int64_t made = doomed->run_attempted();
    doomed.reset();
    // Only the confirmation was shown: no report from a dialog that is gone.
    EXPECT_EQ(shown(), (QStringList{"question|Confirm"}));
    const std::int64_t stored = timer.get_solve_count();
    EXPECT_GE(stored, made);
    EXPECT_LT(stored, 1000000);
    EXPECT_EQ(stored % 1000, 0);
    // The file is whole and takes new rows (no transaction was left open).
    generate_and_wait();
    EXPECT_EQ(timer.get_solve_count(), stored + 1000);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Complete"));
}

TEST_F(BenchmarkDialogTest, a_failure_mid_run_reports_the_count_stored) {
    dialog.spin_count->setValue(5000);
    dialog.edit_start_date->setText(QStringLiteral("2024-01-01"));
    dialog.edit_end_date->setText(QStringLiteral("2024-12-31"));
    // The third batch holds the middle of the year: refused once two batches are in.
    const double middle = (1704067200.0 + 1735689599.0) / 2;
    test::thread_connection(timer).exec(
        "CREATE TRIGGER refuse_middle BEFORE INSERT ON solves WHEN NEW.timestamp < " + std::to_string(middle) +
        " AND (SELECT count(*) FROM solves) >= 2000 BEGIN SELECT RAISE(ABORT, 'boom'); END");
    const std::string printed = test::printed_by([&] { generate_and_wait(); });
    EXPECT_NE(printed.find("Bulk Insert Error: "), std::string::npos);
    EXPECT_EQ(shown(), (QStringList{"question|Confirm", "warning|Generation Incomplete"}));
    EXPECT_EQ(prompts.last().text,
              QStringLiteral("Generated 4,000 of 5,000 records.\n1 batch(es) could not be stored; see the console.\n"
                             "Target: Normal Mode (Session: Benchmark)"));
    EXPECT_EQ(dialog.lbl_status->text(), QStringLiteral("Generated 4,000 of 5,000 records"));
    EXPECT_EQ(timer.get_solve_count(), 4000);
    EXPECT_TRUE(dialog.btn_generate->isEnabled());
}

// The wheel over the dialog changed "Mean Time" from 15.00 to 13.00 while the user
// scrolled; a field turns only once the user has put the focus in it.
TEST_F(BenchmarkDialogTest, the_wheel_turns_only_the_time_field_that_has_focus) {
    WheelFocusFilter filter;
    qApp->installEventFilter(&filter);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (const char* name : {"spin_mean", "spin_min", "spin_max", "spin_stddev"}) {
        SCOPED_TRACE(name);
        auto* spin = dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
        ASSERT_NE(spin, nullptr);
        dialog.btn_generate->setFocus();
        const double value = spin->value();
        test::wheel_over(*spin, -2);
        EXPECT_EQ(spin->value(), value);
        spin->setFocus();
        test::wheel_over(*spin, -1);
        EXPECT_EQ(spin->value(), value - spin->singleStep());
    }
    qApp->removeEventFilter(&filter);
}

}  // namespace
}  // namespace korvane
