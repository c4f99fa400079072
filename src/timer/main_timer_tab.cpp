#include "timer/main_timer_tab.h"

#include "core/clock.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "stats/stats_calculator.h"
#include "storage/database_manager.h"
#include "timer/manual_time_parser.h"
#include "timer/preview_column.h"
#include "timer/scramble_panel.h"
#include "timer/session_tab_manager.h"
#include "timer/tavrel_logic.h"
#include "timer/timer_choice_bar.h"
#include "timer/timer_stats_column.h"
#include "timer/timer_tab_helpers.h"
#include "widgets/prompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

QString default_time_colour() { return SettingsManager::instance().dark_mode ? "white" : "black"; }

QString manual_status_text() {
    return SettingsManager::instance().manual_input_decimal_digits == 3
               ? QString::fromUtf8("Enter time and press Enter (e.g. 4555→4.555, 1:30.555→90.555)")
               : QString::fromUtf8("Enter time and press Enter (e.g. 355→3.55, 1:30.55→90.55)");
}

// Why a typed text was not recorded, with the text as typed (cut when long).
QString manual_refusal_text(ManualTimeError error, const QString& typed) {
    const QString shown = typed.size() > 24 ? typed.left(23) + QChar(0x2026) : typed;
    const char* key = "timer_manual_not_a_time";
    switch (error) {
    case ManualTimeError::SECONDS_OVER_59: key = "timer_manual_seconds_over_59"; break;
    case ManualTimeError::OVER_A_DAY: key = "timer_manual_over_a_day"; break;
    case ManualTimeError::NONE: key = "timer_manual_not_above_zero"; break;
    case ManualTimeError::EMPTY:
    case ManualTimeError::NOT_A_TIME: break;
    }
    return korvane::tr(key).replace(QStringLiteral("{text}"), shown);
}

}  // namespace

MainTimerTab::MainTimerTab(DatabaseManager& db_handle, TavrelLogic& timer_logic, QWidget* parent, const Clock& clock)
    : MainTab(parent), _db(db_handle), _logic(timer_logic), _clock(clock) {
    _init_ui();

    connect(&_logic, &TavrelLogic::time_updated, _lbl_time, &QLabel::setText);
    connect(&_logic, &TavrelLogic::scramble_generated, this, &MainTimerTab::_on_scramble_generated);
    connect(&_logic, &TavrelLogic::state_changed, this, &MainTimerTab::_on_state_changed);
    connect(&_logic, &TavrelLogic::solve_finished, this, &MainTimerTab::_on_solve_finished);
    // Queued: the box must not open inside the key handler that finished the solve.
    connect(&_logic, &TavrelLogic::solve_not_stored, this, &MainTimerTab::_on_solve_not_stored, Qt::QueuedConnection);
    connect(&_logic, &TavrelLogic::inspection_warning, this, &MainTimerTab::_on_inspection_warning);

    _logic.generate_new_scramble();
    QTimer::singleShot(0, this, &MainTimerTab::refresh_stats);
}

MainTimerTab::~MainTimerTab() = default;

Cube3DCanvas* MainTimerTab::cube_canvas() const { return _preview_column->cube_canvas(); }
Puzzle3DCanvas* MainTimerTab::puzzle_canvas() const { return _preview_column->puzzle_canvas(); }
QLabel* MainTimerTab::lbl_scramble() const { return _scramble_panel->lbl_scramble(); }
QLabel* MainTimerTab::txt_stats() const { return _stats_column->txt_stats(); }

// ---- layout

void MainTimerTab::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    _choice_bar = new TimerChoiceBar(this);
    connect(_choice_bar, &TimerChoiceBar::puzzle_chosen, this, &MainTimerTab::_on_puzzle_chosen);
    connect(_choice_bar, &TimerChoiceBar::mode_chosen, this, &MainTimerTab::_on_mode_chosen);
    connect(_choice_bar, &TimerChoiceBar::device_chosen, this, &MainTimerTab::_on_device_chosen);
    layout->addWidget(_choice_bar);

    _scramble_panel = new ScramblePanel(this);
    layout->addWidget(_scramble_panel);

    _lbl_time = new QLabel(QString::fromLatin1(TavrelLogic::ZERO_TEXT), this);
    _lbl_time->setObjectName(QStringLiteral("lbl_time"));
    _lbl_time->setTextFormat(Qt::PlainText);
    _lbl_time->setFont(timer_sized_font(120, true));
    _lbl_time->setAlignment(Qt::AlignCenter);
    layout->addWidget(_lbl_time);

    _input_manual = new QLineEdit(this);
    _input_manual->setObjectName(QStringLiteral("input_manual"));
    _input_manual->setFont(timer_sized_font(80, true));
    _input_manual->setAlignment(Qt::AlignCenter);
    _input_manual->setMinimumWidth(400);
    _input_manual->setMaximumWidth(600);
    _input_manual->setPlaceholderText(SettingsManager::instance().manual_input_decimal_digits == 3
                                         ? QStringLiteral("0.000")
                                         : QStringLiteral("0.00"));
    _input_manual->hide();
    connect(_input_manual, &QLineEdit::returnPressed, this, &MainTimerTab::_on_manual_entered);
    layout->addWidget(_input_manual, 0, Qt::AlignHCenter);

    _lbl_status = new QLabel(korvane::tr("hold_space"), this);
    _lbl_status->setObjectName(QStringLiteral("lbl_status"));
    _lbl_status->setTextFormat(Qt::PlainText);
    _lbl_status->setAlignment(Qt::AlignCenter);
    _lbl_status->setStyleSheet(QStringLiteral("font-size: 16px;"));
    layout->addWidget(_lbl_status);

    _splitter = new QSplitter(Qt::Horizontal, this);
    _splitter->setObjectName(QStringLiteral("timer_splitter"));
    _stats_column = new TimerStatsColumn(this);
    connect(_stats_column, &TimerStatsColumn::cumulative_size_changed, this, &MainTimerTab::refresh_stats);
    _splitter->addWidget(_stats_column);
    _attach_session_manager(new SessionTabManager(_db, _logic));
    _splitter->insertWidget(1, _session_manager);
    _preview_column = new PreviewColumn(this);
    connect(_preview_column, &PreviewColumn::show_cube_toggled, this, &MainTimerTab::_apply_preview_column);
    connect(_preview_column, &PreviewColumn::reverse_toggled, _scramble_panel, &ScramblePanel::set_reverse_shown);
    _splitter->addWidget(_preview_column);
    _splitter->setStretchFactor(0, 0);
    _splitter->setStretchFactor(1, 1);
    _splitter->setStretchFactor(2, 0);
    connect(_splitter, &QSplitter::splitterMoved, this, &MainTimerTab::_store_splitter);
    layout->addWidget(_splitter, 1);

    _update_size_row(_session_manager->tabs->currentIndex());
    _preview_column->shape();
    std::vector<int> sizes = stored_splitter_sizes(SPLITTER_KEY, 3);
    if (sizes.empty()) sizes = {180, 550, 220};
    _set_main_sizes(sizes);
}

std::vector<int> MainTimerTab::_sizes_to_store() const {
    const QList<int> now = _splitter->sizes();
    std::vector<int> sizes(now.begin(), now.end());
    // A closed preview column is stored at its open width, so that the next start
    // opens it where it was.
    if (_preview_width > 0 && sizes.size() == 3 && sizes[2] < _preview_width) {
        sizes[1] = std::max(0, sizes[1] - (_preview_width - sizes[2]));
        sizes[2] = _preview_width;
    }
    return sizes;
}

void MainTimerTab::_store_splitter() { store_splitter_sizes(SPLITTER_KEY, _sizes_to_store()); }

void MainTimerTab::_set_main_sizes(std::vector<int> sizes) {
    if (sizes.size() == 3 && !_preview_column->is_open()) {
        // The widths are those of the open column; the session tabs have its room
        // until it opens again.
        const int narrow = _preview_column->closed_width();
        _preview_width = sizes[2];
        if (sizes[2] > narrow) {
            sizes[1] += sizes[2] - narrow;
            sizes[2] = narrow;
        }
    } else {
        _preview_width = 0;
    }
    _splitter->setSizes(QList<int>(sizes.begin(), sizes.end()));
}

void MainTimerTab::_apply_preview_column() {
    _preview_column->shape();
    QList<int> sizes = _splitter->sizes();
    if (sizes.size() != 3) return;
    if (_preview_column->is_open()) {
        if (_preview_width > sizes[2]) {
            // Taken back from the session tabs, which had it while the column was closed.
            sizes[1] = std::max(0, sizes[1] - (_preview_width - sizes[2]));
            sizes[2] = _preview_width;
            _splitter->setSizes(sizes);
        }
        _preview_width = 0;
        return;
    }
    _set_main_sizes(std::vector<int>(sizes.begin(), sizes.end()));
}

void MainTimerTab::_attach_session_manager(SessionTabManager* manager) {
    _session_manager = manager;
    _session_manager->setObjectName(QStringLiteral("session_manager"));
    connect(_session_manager->tabs, &QTabWidget::currentChanged, this, &MainTimerTab::_on_session_tab_changed);
    connect(_session_manager, &SessionTabManager::solves_changed, this, &MainTimerTab::refresh_stats);
    // The full load swaps every tab's model.
    connect(_session_manager, &SessionTabManager::full_load_finished, this, &MainTimerTab::refresh_stats);
    connect(_session_manager, &SessionTabManager::stats_stale, this, &MainTimerTab::stats_stale);
    // The manager asking may be replaced by the reload; reload_all_data lets it return first.
    connect(_session_manager, &SessionTabManager::reload_requested, this, &MainTimerTab::reload_all_data);
}

// ---- public operations

void MainTimerTab::refresh_stats() { _stats_column->show_stats(_session_manager); }

void MainTimerTab::update_language() {
    _lbl_status->setText(korvane::tr("hold_space"));
    _scramble_panel->retranslate();
    if (_session_manager) _session_manager->input_session->setPlaceholderText(QStringLiteral("New Session Name"));
    refresh_stats();
}

void MainTimerTab::reload_all_data() {
    QString current_name;
    if (_session_manager) {
        const int index = _session_manager->tabs->currentIndex();
        current_name = _session_manager->tab_name(index >= 0 ? index : 0);
    }
    std::vector<int> sizes = stored_splitter_sizes(SPLITTER_KEY, 3);
    if (sizes.empty()) sizes = _sizes_to_store();

    SessionTabManager* old = _session_manager;
    auto* fresh = new SessionTabManager(_db, _logic);
    if (old) {
        disconnect(old->tabs, nullptr, this, nullptr);
        disconnect(old, nullptr, this, nullptr);
        _splitter->replaceWidget(_splitter->indexOf(old), fresh);
        // The splitter lets go of the old manager; it stays this tab's child until it is
        // deleted, so it can never outlive the tab and the storage handle it reads (its
        // delayed full load would otherwise run on a handle already gone).
        old->setParent(this);
        old->hide();
        // The old manager may be the caller (a rename or merge reloads us): let it return first.
        old->deleteLater();
    } else {
        _splitter->insertWidget(1, fresh);
    }
    fresh->show();
    _attach_session_manager(fresh);

    if (sizes.size() >= 3) _set_main_sizes(sizes);
    const int wanted = current_name.isEmpty() ? -1 : fresh->find_tab(current_name);
    fresh->tabs->setCurrentIndex(wanted >= 0 ? wanted : 0);
    _on_session_tab_changed(fresh->tabs->currentIndex());
}

bool MainTimerTab::add_session_by_name(const QString& name) {
    return _session_manager && _session_manager->add_session_by_name(name);
}

void MainTimerTab::save_tab_state() {
    if (_session_manager) _session_manager->save_tab_state();
}

void MainTimerTab::apply_theme(const Theme& theme) {
    const bool light = theme.kind == ThemeKind::LIGHT;
    const bool colored = theme.kind == ThemeKind::COLORED;
    auto color = [&](const char* key, const char* dark, const char* light_value) {
        return colored ? theme.color(key) : QString::fromLatin1(light ? light_value : dark);
    };
    const QString dim = color("dim_text", "#888", "#666");
    _scramble_panel->set_colours(color("scramble_color", "#DDD", "#000"), dim);
    _lbl_time->setStyleSheet(QStringLiteral("color: %1;").arg(color("timer_color", "white", "black")));
    _stats_column->set_colours(color("stats_bg", "#222", "white"), color("text", "white", "#333"));
    _lbl_status->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(dim));
    _choice_bar->set_caption_colour(color("dim_text", "#AAA", "#666"));
    if (_session_manager) {
        // Coloured themes give the session tables the dark table style.
        const QString table = table_style(light ? ThemeKind::LIGHT : ThemeKind::DARK);
        QTabWidget* session_tabs = _session_manager->tabs;
        for (int i = 0; i < session_tabs->count(); ++i)
            if (QWidget* page = session_tabs->widget(i)) page->setStyleSheet(table);
    }
    // The statistics panel writes its colours (from dark_mode) into its text.
    refresh_stats();
}

void MainTimerTab::refresh_from_settings() { _preview_column->reset_views(); }

void MainTimerTab::probe_input_devices() {
    const bool available = _logic.stackmat_thread().is_available();
    _choice_bar->set_stackmat_available(available);
    if (available) _choice_bar->set_devices(_logic.stackmat_thread().get_input_devices());
}

// ---- choices

void MainTimerTab::_on_puzzle_chosen(const std::string& type, int size) {
    _scramble_panel->set_puzzle_type(type);
    _preview_column->set_puzzle(type, size);
    if (type == "cube")
        _logic.set_cube_size(size);
    else
        _logic.set_puzzle_type(type);
}

void MainTimerTab::_on_mode_chosen(TimerMode mode) {
    _logic.set_mode(mode);
    if (mode == TimerMode::STACKMAT) _choice_bar->set_devices(_logic.stackmat_thread().get_input_devices());
    const bool manual = mode == TimerMode::MANUAL_INPUT;
    _input_manual->setVisible(manual);
    _lbl_time->setVisible(!manual);
    if (manual) {
        _input_manual->clear();
        _input_manual->setFocus();
        _lbl_status->setText(manual_status_text());
    } else {
        _lbl_status->setText(korvane::tr("hold_space"));
    }
}

void MainTimerTab::_on_device_chosen(std::optional<int> device) {
    auto& stackmat = _logic.stackmat_thread();
    stackmat.set_device(device);
    if (_logic.mode() == TimerMode::STACKMAT) {
        stackmat.stop_listening();
        stackmat.start_listening();
    }
}

void MainTimerTab::_update_size_row(int index) {
    const bool cumulative =
        _session_manager && _session_manager->tab_name(index) == QLatin1String(SessionTabManager::CUMULATIVE);
    _stats_column->set_size_choice_shown(cumulative);
}

void MainTimerTab::_on_session_tab_changed(int index) {
    _update_size_row(index);
    refresh_stats();
}

// ---- the logic's signals

void MainTimerTab::_on_scramble_generated(const std::string& scramble, const std::string& type_key,
                                          const StickerState& stickers) {
    _scramble_panel->show_scramble(scramble, type_key);
    _preview_column->show_scramble(scramble, _scramble_panel->placeholder_shown(), stickers);
}

void MainTimerTab::_set_time_colour(const QString& colour) { _lbl_time->setStyleSheet(QStringLiteral("color: %1;").arg(colour)); }

void MainTimerTab::_on_inspection_warning(int level) {
    if (level == 1) _set_time_colour(QStringLiteral("#FFD700"));
    else if (level == 2) _set_time_colour(QStringLiteral("#FF5555"));
    else _set_time_colour(default_time_colour());
}

void MainTimerTab::_on_state_changed(int state) {
    switch (static_cast<TimerState>(state)) {
    case TimerState::IDLE:
        _set_time_colour(default_time_colour());
        _lbl_status->setText(korvane::tr("hold_space"));
        break;
    case TimerState::INSPECTION:
        _lbl_status->setText(QStringLiteral("Inspection Running"));
        _lbl_status->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(timer_dim_colour()));
        break;
    case TimerState::HOLDING:
        _set_time_colour(QStringLiteral("#FF5555"));
        _lbl_status->setText(korvane::tr("wait_green"));
        break;
    case TimerState::READY:
        _set_time_colour(QStringLiteral("#00FF00"));
        _lbl_status->setText(korvane::tr("release_start"));
        break;
    case TimerState::RUNNING:
        _set_time_colour(default_time_colour());
        _lbl_status->setText(korvane::tr("running"));
        break;
    case TimerState::FINISHED: _lbl_status->setText(korvane::tr("finished")); break;
    }
}

void MainTimerTab::_on_solve_finished(const SolveData& solve) {
    if (_session_manager) _session_manager->refresh_data(solve);
    refresh_stats_quick();
    _mark_stats_tab();
}

void MainTimerTab::_mark_stats_tab() { emit stats_stale(); }

// ---- typed times

void MainTimerTab::_on_manual_entered() {
    const QString text = _input_manual->text().trimmed();
    if (text.isEmpty()) return;
    const ManualTime typed = read_manual_time(text.toStdString(), SettingsManager::instance().manual_input_decimal_digits);
    const auto& ms = typed.ms;
    if (!ms || *ms <= 0) {
        // The text stays, selected, to be typed over; the status line says why.
        _lbl_status->setText(manual_refusal_text(typed.error, text));
        _input_manual->selectAll();
        return;
    }
    SolveData solve;
    solve.timestamp = _clock.wall_seconds();
    solve.time_ms = *ms;
    // While the placeholder shows there is no scramble to keep.
    solve.scramble = _scramble_panel->placeholder_shown() ? std::string() : _scramble_panel->scramble();
    solve.penalty = Penalty::NONE;
    solve.session_name = _logic.current_session_name;
    solve.cube_size = _choice_bar->chosen_size_code();
    // A solve that cannot be stored is kept by the logic, which also shows why.
    const bool stored = _logic.store_solve(solve);
    _lbl_status->setText(stored ? QStringLiteral("Recorded: ") + QString::fromStdString(StatsCalculator::format_single(*ms))
                                : QStringLiteral("Not saved: %1 (kept in memory)").arg(QString::fromStdString(solve.display_text())));
    _input_manual->clear();
    _logic.generate_new_scramble();
    if (stored) {
        if (_session_manager) _session_manager->refresh_data(solve);
        refresh_stats_quick();
        _mark_stats_tab();
    }
    _input_manual->setFocus();
}

// ---- closing

bool MainTimerTab::confirm_close() {
    if (_logic.state() != TimerState::RUNNING) return true;
    // The solve ended when the user asked to close, not when the question was answered.
    const std::int64_t asked_at = _logic.clock().now_ms();
    const QString title = korvane::tr("timer_close_running_title");
    if (_logic.mode() == TimerMode::STACKMAT) {
        const int answer = prompts().choice(this, title, korvane::tr("timer_close_stackmat_msg"),
                                            {korvane::tr("timer_close_anyway"), korvane::tr("cancel")});
        return answer == 0;
    }
    const int answer = prompts().choice(
        this, title, korvane::tr("timer_close_running_msg"),
        {korvane::tr("timer_close_stop_and_keep"), korvane::tr("timer_close_without_it"), korvane::tr("cancel")});
    if (answer == 0) _logic.stop_running_solve(asked_at);
    return answer == 0 || answer == 1;
}

void MainTimerTab::_on_solve_not_stored(const SolveData& solve, const QString& reason) {
    // A retry of a later box may already have stored it.
    if (_logic.unsaved_solves().empty()) return;
    _lbl_status->setText(QStringLiteral("Not saved: %1 (kept in memory)").arg(QString::fromStdString(solve.display_text())));
    QString why = reason;
    while (true) {
        const auto unsaved = static_cast<qsizetype>(_logic.unsaved_solves().size());
        const QString text =
            QStringLiteral("The solve %1 could not be saved to %2:\n%3\n\n"
                           "It is kept in memory (%4 unsaved) and Tools > Export All to CSV still writes it. "
                           "Retry once the file can be written again.")
                .arg(QString::fromStdString(solve.display_text()), _db.DB_FILENAME(), why)
                .arg(unsaved);
        const int answer = prompts().choice(this, QStringLiteral("Solve Not Saved"), text,
                                            {QStringLiteral("Retry"), QStringLiteral("Keep in Memory")});
        if (answer != 0) return;
        _logic.retry_unsaved_solves();
        if (_logic.unsaved_solves().empty()) {
            _lbl_status->setText(QStringLiteral("Saved: %1").arg(QString::fromStdString(solve.display_text())));
            return;
        }
        why = _logic.last_store_error();
    }
}

}  // namespace korvane
