#include "graphic/visualizer_tab.h"

#include "core/console.h"
#include "core/constants.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "graphic/copy_text_panel.h"
#include "graphic/cross_hints_widget.h"
#include "graphic/history_panel.h"
#include "graphic/session_stage_stats.h"
#include "graphic/session_stats_page.h"
#include "graphic/session_tree_model.h"
#include "graphic/solve_view_panel.h"
#include "graphic/splitter_sizes.h"
#include "graphic/stage_time_edit_panel.h"
#include "graphic/timed_solve_session.h"
#include "puzzle/scramble_manager.h"
#include "storage/database_manager.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"
#include "widgets/prompts.h"
#include "storage/time_attack_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>

namespace korvane {

namespace {

QString fixed(const char* text) { return QString::fromUtf8(text); }
QString trq(const char* key) { return korvane::tr(key); }

bool supported_size(int size) {
    return std::find(SUPPORTED_CUBE_SIZES.begin(), SUPPORTED_CUBE_SIZES.end(), size) != SUPPORTED_CUBE_SIZES.end();
}

QList<int> to_qlist(const std::vector<int>& sizes) { return QList<int>(sizes.begin(), sizes.end()); }

}  // namespace

VisualizerTab::VisualizerTab(DatabaseManager& db, QWidget* parent, const Clock& clock)
    : MainTab(parent), db_manager(db), _clock(clock) {
    setObjectName(QStringLiteral("tab_visualizer"));
    SettingsManager& settings = SettingsManager::instance();
    // A size from the settings file builds the models and views below: anything but a
    // cube size falls back to the default cube rather than failing the whole tab.
    current_cube_size = supported_size(settings.visualizer_cube_size) ? settings.visualizer_cube_size : DEFAULT_CUBE_SIZE;
    logic_model = NxNCubeModel(current_cube_size);
    _dark_at_build = settings.dark_mode;
    engine_wait = new ScrambleEngineWait(this);
    _solve_session = new TimedSolveSession(_clock, this);

    _init_ui();
    _load_sessions_to_tree();

    cube_target = std::make_unique<CubeViewTarget>(_canvas);
    special_target = std::make_unique<SpecialViewTarget>(_puzzle_canvas);
    controller = new ReplayController(cube_target.get(), _clock, this);
    controller->set_puzzle_canvas(special_target.get());
    connect(controller, &ReplayController::time_updated, this, [this](const QString& text) {
        _view->show_replay_clock(text, SettingsManager::instance().dark_mode);
    });
    connect(controller, &ReplayController::list_scroll_requested, _history_panel, &HistoryPanel::scroll_to_row);
    connect(controller, &ReplayController::replay_finished, this, [this] { _view->set_playing(false); });

    connect(_solve_session, &TimedSolveSession::ticked, this, &VisualizerTab::_on_ui_tick);
    connect(_solve_session, &TimedSolveSession::next_solve_due, this, &VisualizerTab::_scramble_and_reset);
    connect(_view, &SolveViewPanel::puzzle_chosen, this, &VisualizerTab::_on_puzzle_changed);
    connect(_view, &SolveViewPanel::apply_scramble_clicked, this, &VisualizerTab::_apply_manual_scramble);
    connect(_view, &SolveViewPanel::timer_mode_toggled, this, &VisualizerTab::_on_mode_toggled);
    connect(_view, &SolveViewPanel::view_changed, this, &VisualizerTab::_update_visualizer_status_bar);
    connect(_view, &SolveViewPanel::first_clicked, this, &VisualizerTab::_on_first_clicked);
    connect(_view, &SolveViewPanel::prev_clicked, this, [this] { controller->step_backward(); });
    connect(_view, &SolveViewPanel::next_clicked, this, [this] { controller->step_forward(); });
    connect(_view, &SolveViewPanel::play_clicked, this, [this] {
        controller->toggle_play();
        _view->set_playing(controller->is_playing);
    });
    connect(_view, &SolveViewPanel::last_clicked, this, [this] {
        controller->jump_to_end();
        _view->set_playing(controller->is_playing);
    });
    connect(_puzzle_canvas, &Puzzle3DCanvas::animation_finished, this, &VisualizerTab::_on_puzzle_anim_finished);

    setFocusPolicy(Qt::StrongFocus);
    _update_session_stats_table();

    scramble_thread = new ScrambleManager(this);
    connect(scramble_thread, &ScrambleManager::scramble_ready, this, &VisualizerTab::_on_async_scramble_ready);
    connect(scramble_thread, &ScrambleManager::error_occurred, this, [](const std::string& e) {
        console_line("Visualizer Scramble Error: " + e);
    });
    scramble_thread->start();
}

VisualizerTab::~VisualizerTab() {
    if (scramble_thread) scramble_thread->stop();
}

// ---- layout

void VisualizerTab::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);

    _main_splitter = new QSplitter(Qt::Horizontal, this);
    _main_splitter->setObjectName(QStringLiteral("visualizer_main_splitter"));
    // The pane reads the sessions (creating the default one) before any widget shows them.
    _session_pane = new SessionTreePane(db_manager, this);
    connect(_session_pane, &SessionTreePane::tree_rebuilt, this, &VisualizerTab::_update_session_stats_table);
    connect(_session_pane, &SessionTreePane::session_clicked, this, &VisualizerTab::_update_session_stats_table);
    connect(_session_pane, &SessionTreePane::log_clicked, this, [this](std::int64_t log_id) {
        active_log_id = log_id;
        _load_replay(log_id);
    });
    connect(_session_pane, &SessionTreePane::import_requested, this, &VisualizerTab::_import_replay_data);
    connect(_session_pane, &SessionTreePane::export_requested, this, &VisualizerTab::_export_replay_data);
    _main_splitter->addWidget(_session_pane);
    _view = new SolveViewPanel(current_cube_size, _dark_at_build, this);
    _canvas = _view->cube_canvas();
    _puzzle_canvas = _view->special_canvas();
    _keyboard = _view->keyboard();
    _main_splitter->addWidget(_view);
    _main_splitter->addWidget(_build_right_column());
    layout->addWidget(_main_splitter, 1);

    _status_bar = new QLabel(this);
    _status_bar->setObjectName(QStringLiteral("visualizer_status_bar"));
    _status_bar->setTextFormat(Qt::PlainText);
    _status_bar->setFixedHeight(22);
    _style_status_bar(_dark_at_build);
    layout->addWidget(_status_bar);

    _restore_splitters();
    connect(_main_splitter, &QSplitter::splitterMoved, this, &VisualizerTab::_on_main_splitter_moved);
    connect(_view->splitter(), &QSplitter::splitterMoved, this, &VisualizerTab::_on_center_splitter_moved);
    connect(_splitter_visualizer, &QSplitter::splitterMoved, this, &VisualizerTab::_on_splitter_moved);
    _update_visualizer_status_bar();
}

QWidget* VisualizerTab::_build_right_column() {
    _splitter_visualizer = new QSplitter(Qt::Vertical, this);
    _splitter_visualizer->setObjectName(QStringLiteral("visualizer_tab_splitter"));

    auto* analysis = new QGroupBox(QStringLiteral("Analysis"), _splitter_visualizer);
    auto* av = new QVBoxLayout(analysis);
    av->setContentsMargins(4, 4, 4, 4);
    _chk_wca_opt = new QCheckBox(QStringLiteral("WCA Opt"), analysis);
    _chk_wca_opt->setChecked(true);
    _chk_wca_opt->setFocusPolicy(Qt::NoFocus);
    _chk_wca_opt->setObjectName(QStringLiteral("chk_wca_opt"));
    _chk_wca_opt->setToolTip(QStringLiteral(
        "Count moves in the WCA outer block turn metric: two identical turns in a row count as one, "
        "outer-face turns count one and slice turns (M, E, S) count two.\nUnchecked: every turn counts one."));
    av->addWidget(_chk_wca_opt);
    // A solve under way (its inspection included) keeps its live rows; the count
    // follows the box once it has ended.
    connect(_chk_wca_opt, &QCheckBox::toggled, this, [this] {
        if (_solve_session->state() == TimeAttackState::IDLE) _refresh_display();
    });

    _tabs_analysis = new QTabWidget(analysis);
    _tabs_analysis->setObjectName(QStringLiteral("tabs_analysis"));
    _tabs_analysis->setFocusPolicy(Qt::NoFocus);
    // Every sub-tab stays in sight with its whole title: the bar asks for the width of
    // all four, and the splitter gives the column at least that, instead of hiding the
    // last tabs behind scroll arrows on a narrow window.
    _tabs_analysis->setUsesScrollButtons(false);
    _tabs_analysis->setElideMode(Qt::ElideNone);

    // 1. Current Solve
    _stage_panel = new StageTimeEditPanel(db_manager, [this] { return _stage_edit_solve(); }, _tabs_analysis);
    connect(_stage_panel, &StageTimeEditPanel::playback_stop_wanted, this, [this] {
        controller->stop_all();
        _view->set_playing(false);
    });
    connect(_stage_panel, &StageTimeEditPanel::log_rewritten, this, [this](std::int64_t log_id) {
        active_log_id = log_id;
        _load_replay(log_id);
    });
    connect(_stage_panel, &StageTimeEditPanel::solve_edited, this,
            [this](const std::vector<StageSplit>& edited_splits, const std::vector<ReplayMove>& moves,
                   std::int64_t total_ms) {
                // A solve that is not stored: only what is shown changes.
                splits = edited_splits;
                moves_log = moves;
                controller->final_display_time = total_ms;
                _refresh_display();
            });
    connect(_stage_panel, &StageTimeEditPanel::edit_closed, this,
            [this](const std::vector<StageSplit>& shown_splits, const std::vector<ReplayMove>& moves) {
                splits = shown_splits;
                moves_log = moves;
                _refresh_display();
            });
    connect(_stage_panel, &StageTimeEditPanel::stored_solves_changed, this, &VisualizerTab::graphic_solves_changed);
    _tabs_analysis->addTab(_stage_panel, trq("current_solve"));

    // 2. Session Stats
    _stats_page = new SessionStatsPage(_tabs_analysis);
    _tabs_analysis->addTab(_stats_page, trq("session_stats"));

    // 3. Cross Hints
    cross_hints_widget = new CrossHintsWidget(_tabs_analysis);
    cross_hints_widget->set_cube_size_warning(current_cube_size != 3);
    connect(cross_hints_widget, &CrossHintsWidget::solution_selected, this, &VisualizerTab::_on_cross_hint_selected);
    _tabs_analysis->addTab(cross_hints_widget, trq("cross_hints"));

    // 4. Copy
    _copy_panel = new CopyTextPanel(_tabs_analysis);
    connect(_copy_panel, &CopyTextPanel::boxes_changed, this, [this] { _update_copy_text(); });
    _tabs_analysis->addTab(_copy_panel, QStringLiteral("Copy"));
    connect(_tabs_analysis, &QTabWidget::currentChanged, this, &VisualizerTab::_on_analysis_tab_changed);
    av->addWidget(_tabs_analysis, 1);

    _history_panel = new HistoryPanel(db_manager, [this] { return _history_solve(); }, _splitter_visualizer);
    connect(_history_panel, &HistoryPanel::row_activated, this, [this](int event_index) {
        controller->jump_to_index(event_index);
    });
    connect(_history_panel, &HistoryPanel::moves_edited, this,
            [this](const std::vector<ReplayMove>& moves, bool whole_display) {
                moves_log = moves;
                if (whole_display)
                    _refresh_display();
                else
                    _history_panel->show_moves(current_scramble, moves_log);
            });
    // A move edit written back is undone by the same Undo button as a stage-time save.
    connect(_history_panel, &HistoryPanel::log_rewritten, this,
            [this](std::int64_t log_id, const TimeAttackEditBackup& backup) {
                _stage_panel->set_undo_backup(backup);
                emit graphic_solves_changed();
                _load_replay(log_id);
            });

    _splitter_visualizer->addWidget(analysis);
    _splitter_visualizer->addWidget(_history_panel);
    return _splitter_visualizer;
}

HistorySolve VisualizerTab::_history_solve() const {
    HistorySolve solve;
    solve.log_id = active_log_id;
    solve.scramble = current_scramble;
    solve.moves = moves_log;
    solve.splits = splits;
    solve.total_ms = controller ? controller->final_display_time : 0;
    solve.move_edit_open = _stage_panel->is_time_edit_mode() && _stage_panel->is_move_edit_mode();
    return solve;
}

StageEditSolve VisualizerTab::_stage_edit_solve() const {
    StageEditSolve solve;
    solve.log_id = active_log_id;
    solve.moves = moves_log;
    solve.splits = splits;
    solve.total_ms = controller ? controller->final_display_time : 0;
    // Live laps are still being written.
    solve.running = _solve_session->state() == TimeAttackState::RUNNING;
    return solve;
}

// ---- splitters

void VisualizerTab::_restore_splitters() {
    const nlohmann::ordered_json& saved = SettingsManager::instance().splitter_sizes;
    // The defaults are proportions (20/50/30 of the width, a taller upper centre); the
    // splitters scale them to their real size once the tab is laid out.
    restored_splitter_sizes.main = choose_splitter_sizes(saved, MAIN_SPLITTER_KEY, 3, {200, 500, 300});
    restored_splitter_sizes.center = choose_splitter_sizes(saved, CENTER_SPLITTER_KEY, 2, {400, 180});
    // Without saved sizes the Analysis and History panes keep the splitter's own share.
    restored_splitter_sizes.tab = choose_splitter_sizes(saved, TAB_SPLITTER_KEY, 2, {});
    _main_splitter->setSizes(to_qlist(restored_splitter_sizes.main));
    _view->splitter()->setSizes(to_qlist(restored_splitter_sizes.center));
    if (!restored_splitter_sizes.tab.empty()) _splitter_visualizer->setSizes(to_qlist(restored_splitter_sizes.tab));
}

void VisualizerTab::_store_splitter(QSplitter* splitter, const char* key) {
    try {
        SettingsManager& s = SettingsManager::instance();
        if (!s.splitter_sizes.is_object()) s.splitter_sizes = nlohmann::ordered_json::object();
        auto list = nlohmann::ordered_json::array();
        for (int size : splitter->sizes()) list.push_back(size);
        s.splitter_sizes[key] = std::move(list);
        s.save_settings();
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error saving splitter sizes: ") + e.what());
    }
}

void VisualizerTab::_on_main_splitter_moved() { _store_splitter(_main_splitter, MAIN_SPLITTER_KEY); }
void VisualizerTab::_on_center_splitter_moved() { _store_splitter(_view->splitter(), CENTER_SPLITTER_KEY); }
void VisualizerTab::_on_splitter_moved() { _store_splitter(_splitter_visualizer, TAB_SPLITTER_KEY); }

// ---- status bar, texts, theme

QString VisualizerTab::status_bar_text() const {
    const PuzzleView* view = _view->shown_view();
    return QString::fromLatin1(STATUS_GUIDE) + QStringLiteral("  |  ") +
           fixed("3D View: RotX=%1° RotY=%2°").arg(view->view_rot_x, 0, 'f', 1).arg(view->view_rot_y, 0, 'f', 1);
}

void VisualizerTab::_update_visualizer_status_bar() { _status_bar->setText(status_bar_text()); }

void VisualizerTab::update_language() {
    _view->update_ui_text(controller->is_playing);
    _tabs_analysis->setTabText(0, trq("current_solve"));
    _tabs_analysis->setTabText(1, trq("session_stats"));
    _stage_panel->update_ui_text();
    const int hints = _tabs_analysis->indexOf(cross_hints_widget);
    if (hints >= 0) _tabs_analysis->setTabText(hints, trq("cross_hints"));
}

void VisualizerTab::_style_status_bar(bool dark) {
    _status_bar->setStyleSheet(
        dark ? QStringLiteral("QLabel { font-size: 11px; padding: 2px 8px; border-top: 1px solid #444; "
                              "background-color: #2a2a2a; color: #aaa; }")
             : QStringLiteral("QLabel { font-size: 11px; padding: 2px 8px; border-top: 1px solid #ccc; "
                              "background-color: #f0f0f0; color: #555; }"));
}

void VisualizerTab::apply_theme(const Theme& theme) {
    _view->apply_theme(theme);
    _style_status_bar(theme.kind != ThemeKind::LIGHT);
}

void VisualizerTab::refresh_from_settings() {
    const SettingsManager& s = SettingsManager::instance();
    _canvas->view_rot_x = s.cube_3d_default_rot_x;
    _canvas->view_rot_y = s.cube_3d_default_rot_y;
    _canvas->base_stickers = _canvas->_init_geometry();
    controller->stop_all();
    // The views go back to solved, so a solve in progress ends here unstored and the
    // model follows the view; Space then restarts the current scramble.
    _solve_session->abandon();
    logic_model.reset();
    analyzer.reset();
    _canvas->reset();
    _puzzle_canvas->reset();
    _canvas->update();
    _puzzle_canvas->update();
    _update_visualizer_status_bar();
}

// ---- Timer Mode and key map

void VisualizerTab::_on_mode_toggled(bool checked) {
    // Either way a solve in progress is abandoned and stores nothing: with the mode
    // off its moves go unrecorded, and a Skewb ending solved after an animation would
    // otherwise be stored with the time spent free-turning.
    _solve_session->abandon();
    controller->stop_all();
    _view->set_playing(false);
    if (checked) {
        if (_stage_panel->is_time_edit_mode()) _stage_panel->exit_edit_mode();
        _view->set_scramble_text(QString());
        _view->set_reverse_text(QString());
        _history_panel->clear_rows();
        _stage_panel->clear_rows();
        _view->reset_clock(SettingsManager::instance().dark_mode);
        _canvas->reset();
        // The model follows the view, so that the status line and the next solve
        // never judge a cube that is not shown.
        logic_model.reset();
        analyzer.reset();
    }
    setFocus();
}

// ---- cross hints

void VisualizerTab::_on_analysis_tab_changed(int index) {
    if (_tabs_analysis->tabText(index) == QStringLiteral("Copy")) {
        _update_copy_text();
        return;
    }
    if (_tabs_analysis->widget(index) != cross_hints_widget) return;
    if (current_puzzle_type != "cube" || current_cube_size != 3) return;
    cross_hints_widget->check_and_load_table();
    if (!current_scramble.empty()) cross_hints_widget->set_scramble(QString::fromStdString(current_scramble));
}

void VisualizerTab::_on_cross_hint_selected(const QString& scramble, const QString& setup, const QString& y_setup,
                                            const QString& solution, const QString& converted_solution) {
    if (solution == QLatin1String(CROSS_ALREADY_SOLVED)) return;
    _load_cross_hint_replay(scramble, setup, y_setup, converted_solution);
}

void VisualizerTab::_load_cross_hint_replay(const QString& scramble, const QString& setup, const QString& y_setup,
                                            const QString& converted_solution) {
    const QString combined = (setup + QLatin1Char(' ') + y_setup).trimmed();
    const QStringList moves = converted_solution.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const double speed = cross_hints_widget->get_move_speed();

    _history_panel->clear_rows();
    _history_panel->add_row(QStringLiteral("--- SCRAMBLE: %1 ---").arg(scramble));
    if (!combined.isEmpty()) _history_panel->add_event_row(QStringLiteral("Setup (Inspection): %1").arg(combined), -1);
    const int first_move_row = combined.isEmpty() ? 1 : 2;
    std::vector<ReplayEvent> events;
    for (int i = 0; i < moves.size(); ++i) {
        _history_panel->add_event_row(QStringLiteral("Move %1: %2").arg(i + 1).arg(moves[i]), i);
        ReplayEvent e;
        e.type = "move";
        e.data = moves[i].toStdString();
        e.time = static_cast<std::int64_t>(i * speed * 1000.0);
        e.row_idx = first_move_row + i;
        events.push_back(std::move(e));
    }

    controller->stop_all();
    _view->set_playing(false);
    controller->current_scramble =
        combined.isEmpty() ? scramble.toStdString() : (scramble + QLatin1Char(' ') + combined).toStdString();
    controller->events = std::move(events);
    controller->current_idx = 0;
    controller->start_offset_time = 0;
    controller->total_replay_time = controller->events.empty() ? 0 : controller->events.back().time;
    controller->final_display_time = controller->total_replay_time;
    controller->replay_current_offset = 0;

    ReplayViewTarget* view = controller->canvas;
    view->reset_model();
    for (const QString& part : {scramble, combined})
        for (const QString& token : part.split(QLatin1Char(' '), Qt::SkipEmptyParts)) view->apply_move(token.toStdString(), std::nullopt);
    view->repaint();

    emit controller->time_updated(QStringLiteral("0.00"));
    // Each turn takes four fifths of the gap between moves, so turns never overlap.
    controller->set_anim_duration(0.8 * speed);
}

// ---- sessions

void VisualizerTab::_load_sessions_to_tree() { _session_pane->load_sessions(); }

std::int64_t VisualizerTab::current_session_id() const { return _session_pane->current_session_id(); }

std::vector<std::int64_t> VisualizerTab::_get_all_descendant_session_ids(std::int64_t session_id) {
    return descendant_session_ids(session_id, [this](std::int64_t id) { return db_manager.time_attack().get_child_session_ids(id); });
}

void VisualizerTab::_update_session_stats_table() {
    if (_stats_page == nullptr) return;
    std::vector<TimeAttackSplitsRow> logs;
    try {
        logs = db_manager.time_attack().get_ta_log_splits(_get_all_descendant_session_ids(_session_pane->current_session_id()), 3);
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error loading session stats: ") + e.what());
        return;
    }
    _stats_page->show_rows(session_stage_stats(splits, moves_log, logs, _stage_panel->table_rows()));
}

}  // namespace korvane
