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
#include "graphic/shown_solve_controller.h"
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

QString fixed_text(const char* text) { return QString::fromUtf8(text); }
QString tab_tr(const char* key) { return korvane::tr(key); }

bool supported_size(int size) {
    return std::find(SUPPORTED_CUBE_SIZES.begin(), SUPPORTED_CUBE_SIZES.end(), size) != SUPPORTED_CUBE_SIZES.end();
}

QList<int> to_qlist(const std::vector<int>& sizes) { return QList<int>(sizes.begin(), sizes.end()); }

}  // namespace

VisualizerTab::VisualizerTab(DatabaseManager& db, QWidget* parent, const Clock& clock)
    : MainTab(parent), db_manager(db), _clock(clock) {
    setObjectName(QStringLiteral("tab_visualizer"));
    const SettingsManager& settings = SettingsManager::instance();
    // A size from the settings file builds the models and views below: anything but a
    // cube size falls back to the default cube rather than failing the whole tab.
    const CubeSizeCode cube_size =
        supported_size(settings.visualizer_cube_size) ? settings.visualizer_cube_size : DEFAULT_CUBE_SIZE;
    _dark_at_build = settings.dark_mode;

    _init_ui(cube_size);
    ShownSolvePanels panels;
    panels.view = _view;
    panels.history = _history_panel;
    panels.stages = _stage_panel;
    panels.hints = cross_hints_widget;
    panels.copy = _copy_panel;
    panels.wca_opt = _chk_wca_opt;
    panels.session_id = [this] { return _session_pane->current_session_id(); };
    _solve = new ShownSolveController(db_manager, _clock, std::move(panels), cube_size, this);
    scramble_thread = _solve->scramble_thread;
    _connect_shown_solve();
    _load_sessions_to_tree();

    setFocusPolicy(Qt::StrongFocus);
    _update_session_stats_table();
}

VisualizerTab::~VisualizerTab() {
    // The scramble thread stops, and the playback ends, while the views still exist.
    delete _solve;
    _solve = nullptr;
}

void VisualizerTab::_connect_shown_solve() {
    connect(_solve, &ShownSolveController::solve_stored, this, [this] {
        _load_sessions_to_tree();
        emit graphic_solves_changed();
    });
    connect(_solve, &ShownSolveController::solve_shown, this, &VisualizerTab::_update_session_stats_table);
    connect(_solve, &ShownSolveController::cfop_available, this, &VisualizerTab::_update_cfop_ui_state);
    connect(_solve, &ShownSolveController::view_state_changed, this, &VisualizerTab::_update_visualizer_status_bar);
    connect(_solve, &ShownSolveController::focus_wanted, this, [this] { setFocus(); });
    connect(_view, &SolveViewPanel::view_changed, this, &VisualizerTab::_update_visualizer_status_bar);
}

// ---- layout

void VisualizerTab::_init_ui(CubeSizeCode cube_size) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);

    _main_splitter = new QSplitter(Qt::Horizontal, this);
    _main_splitter->setObjectName(QStringLiteral("visualizer_main_splitter"));
    // The pane reads the sessions (creating the default one) before any widget shows them.
    _session_pane = new SessionTreePane(db_manager, this);
    connect(_session_pane, &SessionTreePane::tree_rebuilt, this, &VisualizerTab::_update_session_stats_table);
    connect(_session_pane, &SessionTreePane::session_clicked, this, &VisualizerTab::_update_session_stats_table);
    connect(_session_pane, &SessionTreePane::log_clicked, this, [this](std::int64_t log_id) { _solve->show_log(log_id); });
    connect(_session_pane, &SessionTreePane::import_requested, this, &VisualizerTab::_import_replay_data);
    connect(_session_pane, &SessionTreePane::export_requested, this, &VisualizerTab::_export_replay_data);
    _main_splitter->addWidget(_session_pane);
    _view = new SolveViewPanel(cube_size, _dark_at_build, this);
    _main_splitter->addWidget(_view);
    _main_splitter->addWidget(_build_right_column(cube_size));
    layout->addWidget(_main_splitter, 1);

    _status_bar = new QLabel(this);
    _status_bar->setObjectName(QStringLiteral("visualizer_status_bar"));
    _status_bar->setTextFormat(Qt::PlainText);
    _status_bar->setFixedHeight(22);
    _style_status_bar(_dark_at_build);
    layout->addWidget(_status_bar);

    _restore_splitters();
    connect(_main_splitter, &QSplitter::splitterMoved, this, [this] { _store_splitter(_main_splitter, MAIN_SPLITTER_KEY); });
    connect(_view->splitter(), &QSplitter::splitterMoved, this,
            [this] { _store_splitter(_view->splitter(), CENTER_SPLITTER_KEY); });
    connect(_splitter_visualizer, &QSplitter::splitterMoved, this,
            [this] { _store_splitter(_splitter_visualizer, TAB_SPLITTER_KEY); });
    _update_visualizer_status_bar();
}

QWidget* VisualizerTab::_build_right_column(CubeSizeCode cube_size) {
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
        if (_solve->solve_idle()) _solve->refresh_display();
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
    _stage_panel = new StageTimeEditPanel(db_manager, [this] { return _solve->stage_edit_solve(); }, _tabs_analysis);
    connect(_stage_panel, &StageTimeEditPanel::playback_stop_wanted, this, [this] { _solve->stop_playback(); });
    connect(_stage_panel, &StageTimeEditPanel::log_rewritten, this, [this](std::int64_t log_id) { _solve->show_log(log_id); });
    connect(_stage_panel, &StageTimeEditPanel::solve_edited, this,
            [this](const std::vector<StageSplit>& edited_splits, const std::vector<ReplayMove>& moves,
                   std::int64_t total_ms) {
                // A solve that is not stored: only what is shown changes.
                _solve->splits = edited_splits;
                _solve->moves_log = moves;
                _solve->controller->final_display_time = total_ms;
                _solve->refresh_display();
            });
    connect(_stage_panel, &StageTimeEditPanel::edit_closed, this,
            [this](const std::vector<StageSplit>& shown_splits, const std::vector<ReplayMove>& moves) {
                _solve->splits = shown_splits;
                _solve->moves_log = moves;
                _solve->refresh_display();
            });
    connect(_stage_panel, &StageTimeEditPanel::stored_solves_changed, this, &VisualizerTab::graphic_solves_changed);
    _tabs_analysis->addTab(_stage_panel, tab_tr("current_solve"));

    // 2. Session Stats
    _stats_page = new SessionStatsPage(_tabs_analysis);
    _tabs_analysis->addTab(_stats_page, tab_tr("session_stats"));

    // 3. Cross Hints
    cross_hints_widget = new CrossHintsWidget(_tabs_analysis);
    cross_hints_widget->set_cube_size_warning(cube_size != 3);
    connect(cross_hints_widget, &CrossHintsWidget::solution_selected, this, &VisualizerTab::_on_cross_hint_selected);
    _tabs_analysis->addTab(cross_hints_widget, tab_tr("cross_hints"));

    // 4. Copy
    _copy_panel = new CopyTextPanel(_tabs_analysis);
    connect(_copy_panel, &CopyTextPanel::boxes_changed, this, [this] { _solve->update_copy_text(); });
    _tabs_analysis->addTab(_copy_panel, QStringLiteral("Copy"));
    connect(_tabs_analysis, &QTabWidget::currentChanged, this, &VisualizerTab::_on_analysis_tab_changed);
    av->addWidget(_tabs_analysis, 1);

    _history_panel = new HistoryPanel(db_manager, [this] { return _solve->history_solve(); }, _splitter_visualizer);
    connect(_history_panel, &HistoryPanel::row_activated, this, [this](int event_index) {
        _solve->controller->jump_to_index(event_index);
    });
    connect(_history_panel, &HistoryPanel::moves_edited, this,
            [this](const std::vector<ReplayMove>& moves, bool whole_display) {
                _solve->moves_log = moves;
                if (whole_display)
                    _solve->refresh_display();
                else
                    _history_panel->show_moves(_solve->current_scramble, _solve->moves_log);
            });
    // A move edit written back is undone by the same Undo button as a stage-time save.
    connect(_history_panel, &HistoryPanel::log_rewritten, this,
            [this](std::int64_t log_id, const TimeAttackEditBackup& backup) {
                _stage_panel->set_undo_backup(backup);
                emit graphic_solves_changed();
                _solve->load_replay(log_id);
            });

    _splitter_visualizer->addWidget(analysis);
    _splitter_visualizer->addWidget(_history_panel);
    return _splitter_visualizer;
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


// ---- status bar, texts, theme

QString VisualizerTab::status_bar_text() const {
    const PuzzleView* view = _view->shown_view();
    return QString::fromLatin1(STATUS_GUIDE) + QStringLiteral("  |  ") +
           fixed_text("3D View: RotX=%1° RotY=%2°").arg(view->view_rot_x, 0, 'f', 1).arg(view->view_rot_y, 0, 'f', 1);
}

void VisualizerTab::_update_visualizer_status_bar() { _status_bar->setText(status_bar_text()); }

void VisualizerTab::update_language() {
    _view->update_ui_text(_solve->controller->is_playing);
    _tabs_analysis->setTabText(0, tab_tr("current_solve"));
    _tabs_analysis->setTabText(1, tab_tr("session_stats"));
    _stage_panel->update_ui_text();
    const int hints = _tabs_analysis->indexOf(cross_hints_widget);
    if (hints >= 0) _tabs_analysis->setTabText(hints, tab_tr("cross_hints"));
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
    _solve->reset_views_from_settings();
    _update_visualizer_status_bar();
}

// ---- cross hints

void VisualizerTab::_on_analysis_tab_changed(int index) {
    if (_tabs_analysis->tabText(index) == QStringLiteral("Copy")) {
        _solve->update_copy_text();
        return;
    }
    if (_tabs_analysis->widget(index) != cross_hints_widget) return;
    if (_solve->current_puzzle_type != "cube" || _solve->current_cube_size != 3) return;
    cross_hints_widget->check_and_load_table();
    if (!_solve->current_scramble.empty()) cross_hints_widget->set_scramble(QString::fromStdString(_solve->current_scramble));
}

void VisualizerTab::_on_cross_hint_selected(const QString& scramble, const QString& setup, const QString& y_setup,
                                            const QString& solution, const QString& converted_solution) {
    if (solution == QLatin1String(CROSS_ALREADY_SOLVED)) return;
    _solve->load_cross_hint_replay(scramble, setup, y_setup, converted_solution);
}

void VisualizerTab::_update_cfop_ui_state(bool enabled) {
    const int hints = _tabs_analysis->indexOf(cross_hints_widget);
    if (enabled) {
        if (hints < 0) _tabs_analysis->addTab(cross_hints_widget, tab_tr("cross_hints"));
        cross_hints_widget->setEnabled(true);
        cross_hints_widget->set_cube_size_warning(false);
        return;
    }
    _stats_page->show_3x3_only();
    if (hints >= 0) _tabs_analysis->removeTab(hints);
    cross_hints_widget->setEnabled(false);
    cross_hints_widget->set_cube_size_warning(true);
}

// ---- sessions

void VisualizerTab::_load_sessions_to_tree() { _session_pane->load_sessions(); }

std::int64_t VisualizerTab::current_session_id() const { return _session_pane->current_session_id(); }

std::vector<std::int64_t> VisualizerTab::_get_all_descendant_session_ids(std::int64_t session_id) {
    return descendant_session_ids(session_id, [this](std::int64_t id) { return db_manager.time_attack().get_child_session_ids(id); });
}

void VisualizerTab::_update_session_stats_table() {
    if (_stats_page == nullptr || _solve == nullptr) return;
    std::vector<TimeAttackSplitsRow> logs;
    try {
        logs = db_manager.time_attack().get_ta_log_splits(_get_all_descendant_session_ids(_session_pane->current_session_id()), 3);
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error loading session stats: ") + e.what());
        return;
    }
    _stats_page->show_rows(session_stage_stats(_solve->splits, _solve->moves_log, logs, _stage_panel->table_rows()));
}

}  // namespace korvane
