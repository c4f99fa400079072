#include "tools/benchmark_dialog.h"

#include "core/console.h"
#include "core/constants.h"
#include "tools/data_management_dialog.h"
#include "tools/settings_widgets.h"
#include "widgets/prompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <random>

namespace korvane {

namespace {

QString commas(std::int64_t value) { return DataManagementDialog::with_commas(value); }
QString two(double value) { return QString::number(value, 'f', 2); }

// Batches stored per turn of the event loop: enough to keep the overhead of the
// turns small, few enough that the dialog repaints and takes a click in time.
constexpr int PROGRESS_MS = 30;

QDoubleSpinBox* time_spin(double min, double max, double step, int decimals, double value) {
    auto* spin = new QDoubleSpinBox;
    spin->setRange(min, max);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    spin->setValue(value);
    return spin;
}

}  // namespace

BenchmarkDialog::BenchmarkDialog(DatabaseManager* database, QWidget* parent) : QDialog(parent), db(database) {
    setObjectName(QStringLiteral("benchmark_dialog"));
    setWindowTitle(QStringLiteral("Benchmark Data Generator"));
    setMinimumSize(500, 300);
    resize(500, 600);
    now_seconds = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(15);
    layout->setContentsMargins(15, 15, 15, 15);

    auto* target_box = new QGroupBox(fixed("Target Mode / 生成先"));
    auto* target_layout = new QVBoxLayout(target_box);
    radio_normal = new QRadioButton(fixed("Normal Mode (Timer) / 通常モード"));
    radio_normal->setObjectName(QStringLiteral("radio_normal"));
    radio_graphic = new QRadioButton(fixed("Graphic Mode / グラフィックモード"));
    radio_graphic->setObjectName(QStringLiteral("radio_graphic"));
    radio_normal->setChecked(true);
    auto* target_group = new QButtonGroup(this);
    target_group->addButton(radio_normal);
    target_group->addButton(radio_graphic);
    target_layout->addWidget(radio_normal);
    target_layout->addWidget(radio_graphic);
    source_row = new QWidget;
    source_row->setObjectName(QStringLiteral("source_row"));
    auto* source_layout = new QHBoxLayout(source_row);
    source_layout->setContentsMargins(0, 0, 0, 0);
    source_layout->addWidget(new QLabel(QStringLiteral("Source:")));
    combo_source = new QComboBox;
    combo_source->setObjectName(QStringLiteral("combo_source"));
    combo_source->addItem(QStringLiteral("Graphic Mode (Solo)"), QStringLiteral("solo"));
    combo_source->addItem(QStringLiteral("Online Mode"), QStringLiteral("online"));
    source_layout->addWidget(combo_source, 1);
    target_layout->addWidget(source_row);
    layout->addWidget(target_box);

    auto* count_box = new QGroupBox(fixed("Data Count / データ件数"));
    auto* count_form = new QFormLayout(count_box);
    spin_count = new QSpinBox;
    spin_count->setObjectName(QStringLiteral("spin_count"));
    spin_count->setRange(1, 1'000'000);
    spin_count->setSingleStep(100);
    spin_count->setValue(1000);
    count_form->addRow(QStringLiteral("Number of records:"), spin_count);
    layout->addWidget(count_box);

    auto* date_box = new QGroupBox(fixed("Date Range / 日付範囲 (empty = past 1 year)"));
    auto* date_form = new QFormLayout(date_box);
    edit_start_date = new QLineEdit;
    edit_start_date->setObjectName(QStringLiteral("edit_start_date"));
    edit_start_date->setPlaceholderText(QStringLiteral("e.g. 2024-01-01 (empty = 1 year ago)"));
    edit_end_date = new QLineEdit;
    edit_end_date->setObjectName(QStringLiteral("edit_end_date"));
    edit_end_date->setPlaceholderText(QStringLiteral("e.g. 2025-01-01 (empty = now)"));
    date_form->addRow(QStringLiteral("Start Date (YYYY-MM-DD):"), edit_start_date);
    date_form->addRow(QStringLiteral("End Date (YYYY-MM-DD):"), edit_end_date);
    layout->addWidget(date_box);

    auto* time_box = new QGroupBox(fixed("Time Range / タイム範囲"));
    auto* time_form = new QFormLayout(time_box);
    spin_mean = time_spin(0.5, 600.0, 0.5, 2, 15.0);
    spin_min = time_spin(0.5, 600.0, 0.5, 2, 10.0);
    spin_max = time_spin(0.5, 600.0, 0.5, 2, 20.0);
    spin_stddev = time_spin(0.1, 60.0, 0.5, 2, 2.0);
    spin_mean->setObjectName(QStringLiteral("spin_mean"));
    spin_min->setObjectName(QStringLiteral("spin_min"));
    spin_max->setObjectName(QStringLiteral("spin_max"));
    spin_stddev->setObjectName(QStringLiteral("spin_stddev"));
    time_form->addRow(QStringLiteral("Mean Time (sec):"), spin_mean);
    time_form->addRow(QStringLiteral("Min Time (sec):"), spin_min);
    time_form->addRow(QStringLiteral("Max Time (sec):"), spin_max);
    time_form->addRow(fixed("Std Dev (σ, sec):"), spin_stddev);
    time_form->addRow(plain_label(fixed("Note: Time = Gaussian(mean=mean, σ=stddev)\n       clipped to [min, max]")));
    layout->addWidget(time_box);

    auto* penalty_box = new QGroupBox(fixed("Penalty Distribution / ペナルティ分布"));
    auto* penalty_form = new QFormLayout(penalty_box);
    spin_ok_rate = time_spin(0.0, 100.0, 1.0, 1, 97.0);
    spin_plus2_rate = time_spin(0.0, 100.0, 0.5, 1, 2.0);
    lbl_dnf_rate = plain_label(QString());
    lbl_dnf_rate->setObjectName(QStringLiteral("lbl_dnf_rate"));
    penalty_form->addRow(QStringLiteral("OK Rate (%):"), spin_ok_rate);
    penalty_form->addRow(QStringLiteral("+2 Rate (%):"), spin_plus2_rate);
    penalty_form->addRow(QStringLiteral("DNF Rate (%): (calculated)"), lbl_dnf_rate);
    layout->addWidget(penalty_box);

    auto* session_box = new QGroupBox(fixed("Session Name / セッション名"));
    auto* session_form = new QFormLayout(session_box);
    edit_session = new QLineEdit(QStringLiteral("Benchmark"));
    edit_session->setObjectName(QStringLiteral("edit_session"));
    edit_session->setPlaceholderText(QStringLiteral("Enter session name"));
    session_form->addRow(QStringLiteral("Session:"), edit_session);
    layout->addWidget(session_box);

    auto* size_box = new QGroupBox(fixed("Cube Size / キューブサイズ"));
    auto* size_form = new QFormLayout(size_box);
    combo_cube_size = new QComboBox;
    combo_cube_size->setObjectName(QStringLiteral("combo_cube_size"));
    for (int size = 2; size <= 7; ++size)
        combo_cube_size->addItem(QStringLiteral("%1x%1x%1").arg(size), size);
    combo_cube_size->setCurrentIndex(combo_cube_size->findData(DEFAULT_CUBE_SIZE));
    size_form->addRow(QStringLiteral("Cube Size:"), combo_cube_size);
    layout->addWidget(size_box);

    auto* scramble_box = new QGroupBox(fixed("Scramble / スクランブル"));
    auto* scramble_layout = new QVBoxLayout(scramble_box);
    chk_scramble = new QCheckBox(QStringLiteral("Generate random scramble for each solve"));
    chk_scramble->setObjectName(QStringLiteral("chk_scramble"));
    chk_scramble->setChecked(true);
    scramble_layout->addWidget(chk_scramble);
    layout->addWidget(scramble_box);

    progress_bar = new QProgressBar;
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    // Progress, status and the buttons stay in sight below the scrolled options: at the
    // dialog's first size the options alone are taller than the window.
    auto* footer = new QVBoxLayout;
    footer->setSpacing(8);
    footer->setContentsMargins(15, 8, 15, 15);
    outer->addLayout(footer);
    footer->addWidget(progress_bar);
    lbl_status = plain_label(QStringLiteral("Ready"));
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    lbl_status->setAlignment(Qt::AlignCenter);
    footer->addWidget(lbl_status);

    auto* buttons = new QHBoxLayout;
    btn_generate = new QPushButton(QStringLiteral("Generate Data"));
    btn_generate->setObjectName(QStringLiteral("btn_generate"));
    btn_cancel = new QPushButton(QStringLiteral("Cancel"));
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    btn_cancel->setEnabled(false);
    btn_close = new QPushButton(QStringLiteral("Close"));
    btn_close->setObjectName(QStringLiteral("btn_close"));
    for (QPushButton* b : {btn_generate, btn_cancel, btn_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    footer->addLayout(buttons);
    layout->addStretch(1);

    _progress_timer = new QTimer(this);
    _progress_timer->setInterval(PROGRESS_MS);
    connect(_progress_timer, &QTimer::timeout, this, &BenchmarkDialog::_on_progress_tick);

    connect(radio_graphic, &QRadioButton::toggled, this, &BenchmarkDialog::_on_target_changed);
    connect(spin_ok_rate, &QDoubleSpinBox::valueChanged, this, &BenchmarkDialog::_update_dnf_label);
    connect(spin_plus2_rate, &QDoubleSpinBox::valueChanged, this, &BenchmarkDialog::_update_dnf_label);
    connect(btn_generate, &QPushButton::clicked, this, &BenchmarkDialog::_generate_data);
    connect(btn_cancel, &QPushButton::clicked, this, &BenchmarkDialog::_cancel_generation);
    connect(btn_close, &QPushButton::clicked, this, &BenchmarkDialog::reject);

    _apply_graphic_flag(ALLOW_GRAPHIC_BENCHMARK);
    _update_dnf_label();
    _on_target_changed();
}

BenchmarkDialog::~BenchmarkDialog() {
    _progress_timer->stop();
    _stop_worker();
}

void BenchmarkDialog::_stop_worker() {
    // A run still going keeps what it stored (its end commits) but reports nothing.
    if (!_worker.joinable()) return;
    _cancel_requested.store(true);
    _worker.join();
}

void BenchmarkDialog::_apply_graphic_flag(bool allowed) {
    radio_graphic->setEnabled(allowed);
    radio_graphic->setToolTip(allowed ? QString() : QStringLiteral("Graphic mode benchmark generation is disabled"));
    if (!allowed && radio_graphic->isChecked()) radio_normal->setChecked(true);
}

void BenchmarkDialog::_update_dnf_label() {
    const double dnf = std::max(0.0, 100.0 - spin_ok_rate->value() - spin_plus2_rate->value());
    lbl_dnf_rate->setText(QString::number(dnf, 'f', 1) + QLatin1Char('%'));
}

void BenchmarkDialog::_on_target_changed() {
    const bool graphic = radio_graphic->isChecked();
    source_row->setVisible(graphic);
    edit_session->setEnabled(!graphic);
}

QString BenchmarkDialog::_target_label() const {
    if (radio_graphic->isChecked()) return QStringLiteral("Graphic Mode (%1)").arg(combo_source->currentData().toString());
    QString session = edit_session->text().trimmed();
    if (session.isEmpty()) session = QStringLiteral("Benchmark");
    return QStringLiteral("Normal Mode (Session: %1)").arg(session);
}

void BenchmarkDialog::_generate_data() {
    // One run at a time, whoever calls.
    if (_running) return;
    const double mean = spin_mean->value();
    const double min = spin_min->value();
    const double max = spin_max->value();
    const double stddev = spin_stddev->value();
    const QString start_text = edit_start_date->text().trimmed();
    const QString end_text = edit_end_date->text().trimmed();
    const BenchmarkRange range =
        check_benchmark_input({mean, min, max, start_text.toStdString(), end_text.toStdString(), now_seconds()});
    switch (range.error) {
    case BenchmarkInputError::NONE:
        break;
    case BenchmarkInputError::MIN_NOT_BELOW_MAX:
        prompts().warning(this, QStringLiteral("Invalid Range"), QStringLiteral("Min time must be less than Max time."));
        return;
    case BenchmarkInputError::MEAN_OUTSIDE_RANGE:
        prompts().warning(this, QStringLiteral("Invalid Mean"),
                          QStringLiteral("Mean time (%1s) must be between Min (%2s) and Max (%3s).")
                              .arg(two(mean), two(min), two(max)));
        return;
    case BenchmarkInputError::BAD_START_DATE:
        prompts().warning(this, QStringLiteral("Invalid Date"), QStringLiteral("Invalid start date: %1").arg(start_text));
        return;
    case BenchmarkInputError::BAD_END_DATE:
        prompts().warning(this, QStringLiteral("Invalid Date"), QStringLiteral("Invalid end date: %1").arg(end_text));
        return;
    case BenchmarkInputError::START_NOT_BEFORE_END:
        prompts().warning(this, QStringLiteral("Invalid Range"), QStringLiteral("Start date must be before end date."));
        return;
    }

    const bool graphic = radio_graphic->isChecked();
    DatabaseManager* target = graphic ? db_replay : db;
    if (!target) {
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("The database for this target is not open."));
        return;
    }
    BenchmarkConfig config;
    config.count = spin_count->value();
    config.start_time = range.start_time;
    config.end_time = range.end_time;
    config.mean_time = mean;
    config.min_time = min;
    config.max_time = max;
    config.time_stddev = stddev;
    config.ok_rate = spin_ok_rate->value() / 100.0;
    config.plus2_rate = spin_plus2_rate->value() / 100.0;
    QString session = edit_session->text().trimmed();
    if (session.isEmpty()) session = QStringLiteral("Benchmark");
    config.session_name = session.toStdString();
    config.cube_size = combo_cube_size->currentData().toInt();
    config.with_scramble = chk_scramble->isChecked();

    const QString label = _target_label();
    // One arg() call per text: a session name holding "%1" must stay as typed.
    const QString question =
        QStringLiteral("Generate %1 records?\nTarget: %2\nCube Size: %3x%3x%3\n")
            .arg(commas(config.count), label, QString::number(config.cube_size)) +
        fixed("Time: μ=%1s, range=[%2s - %3s], σ=%4s").arg(two(mean), two(min), two(max), two(stddev));
    if (prompts().question(this, QStringLiteral("Confirm"), question) != QMessageBox::Yes) return;

    std::uint64_t seed = 0;
    if (seed_for_tests) {
        seed = *seed_for_tests;
    } else {
        std::random_device device;
        seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    const std::string source = graphic ? combo_source->currentData().toString().toStdString() : std::string();
    _graphic_run = graphic;
    _run_label = label;
    _run_session = session;
    _run_count = config.count;
    _result = RunResult{};
    _cancel_requested.store(false);
    _worker_done.store(false);
    _attempted.store(0);
    _running = true;
    btn_generate->setEnabled(false);
    btn_cancel->setEnabled(true);
    progress_bar->setValue(0);
    lbl_status->setText(QStringLiteral("Generating..."));
    _worker = std::thread(&BenchmarkDialog::_work, this, std::move(config), seed, target, source);
    _progress_timer->start();
}

void BenchmarkDialog::_work(BenchmarkConfig config, std::uint64_t seed, DatabaseManager* target,
                            std::string graphic_source) {
    RunResult result;
    result.count = config.count;
    std::unique_ptr<BenchmarkRun> run;
    try {
        run = std::make_unique<BenchmarkRun>(std::move(config), seed, target, std::move(graphic_source));
        while (!_cancel_requested.load(std::memory_order_relaxed) && run->step())
            _attempted.store(run->attempted(), std::memory_order_relaxed);
        _attempted.store(run->attempted(), std::memory_order_relaxed);
        // The last rows are committed before anything is counted or reported.
        run->finish();
    } catch (const std::exception& e) {
        // Counted as one batch lost, so that the report says the run fell short.
        console_line(std::string("Benchmark Error: ") + e.what());
        ++result.failed_batches;
    }
    try {
        if (run) {
            result.stored = run->stored();
            result.failed_batches += run->failed_batches();
            // Ended here, on the thread whose connection it used.
            run.reset();
        }
    } catch (const std::exception& e) {
        console_line(std::string("Benchmark Error: ") + e.what());
    }
    _result = result;
    _worker_done.store(true, std::memory_order_release);
}

void BenchmarkDialog::_cancel_generation() {
    if (_running) _cancel_requested.store(true);
}

void BenchmarkDialog::_on_progress_tick() {
    if (!_running) {
        _progress_timer->stop();
        return;
    }
    if (_worker_done.load(std::memory_order_acquire)) {
        _finish_run();
        return;
    }
    const std::int64_t attempted = run_attempted();
    progress_bar->setValue(_run_count <= 0 ? 100 : static_cast<int>(std::min<std::int64_t>(100, attempted * 100 / _run_count)));
    lbl_status->setText(QStringLiteral("Generating... %1 / %2").arg(commas(attempted), commas(_run_count)));
}

void BenchmarkDialog::_finish_run() {
    _progress_timer->stop();
    _worker.join();
    const RunResult run = _result;
    _running = false;
    const bool cancelled = _cancel_requested.load();
    _cancel_requested.store(false);
    btn_generate->setEnabled(true);
    btn_cancel->setEnabled(false);
    if (!_graphic_run && run.stored > 0) generated_session_name = _run_session;

    const QString count = commas(run.count);
    if (run.stored == run.count) {
        progress_bar->setValue(100);
        lbl_status->setText(QStringLiteral("Generated %1 records!").arg(count));
        prompts().information(this, QStringLiteral("Complete"),
                              QStringLiteral("Successfully generated %1 benchmark records.\nTarget: %2").arg(count, _run_label));
    } else {
        const QString stored = commas(run.stored);
        lbl_status->setText(QStringLiteral("Generated %1 of %2 records").arg(stored, count));
        if (run.failed_batches > 0) {
            QString text = QStringLiteral("Generated %1 of %2 records.\n%3 batch(es) could not be stored; see the console.")
                               .arg(stored, count)
                               .arg(run.failed_batches);
            if (cancelled) text += QStringLiteral("\nThe run was cancelled.");
            prompts().warning(this, QStringLiteral("Generation Incomplete"),
                              text + QStringLiteral("\nTarget: %1").arg(_run_label));
        } else {
            prompts().information(
                this, QStringLiteral("Cancelled"),
                QStringLiteral("Generated %1 of %2 records before the run was cancelled.\nTarget: %3").arg(stored, count, _run_label));
        }
    }
    if (_close_after_run) {
        _close_after_run = false;
        QDialog::reject();
    }
}

void BenchmarkDialog::reject() {
    if (_running) {
        _cancel_requested.store(true);
        _close_after_run = true;
        return;
    }
    QDialog::reject();
}

}  // namespace korvane
