// The Stats tab's normal-mode page: a filter bar, the performance graph with
// its options, the statistics panel and the paged solve log with its edits.
// Every statistic comes from the statistics thread; the page starts runs and
// shows their results, and loads nothing until it is shown and flagged.
#pragma once

#include "core/codes.h"
#include "core/solve_data.h"
#include "stats/stat_calc_thread.h"
#include "stats/stats_run.h"
#include "stats/graph_options_area.h"
#include "widgets/main_tab.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QTextBrowser;
class QTimer;

namespace korvane {

class DatabaseManager;
class PerformanceGraphWidget;
class VirtualizedSolveTableModel;

class AdvancedStatsWidget : public MainTab, public GraphOptionControls {
    Q_OBJECT
public:
    // After a show, the first load waits this long so that the page paints first.
    static constexpr int DEFERRED_RELOAD_MS = 50;
    // Above this many solves under the filter the graph gets a sample.
    static constexpr std::int64_t GRAPH_SAMPLE_TARGET = 2000;

    // `db` is the timer storage handle; it outlives the page.
    explicit AdvancedStatsWidget(DatabaseManager& db, QWidget* parent = nullptr);
    ~AdvancedStatsWidget() override;

    // Flags the page for a reload the next time it is shown; loads nothing.
    void mark_needs_update() { _needs_update = true; }
    // Starts a run for the current filter when the page is visible and either
    // flagged or the number of solves changed; hidden, it only flags the page.
    void reload_data();
    // The Recalculate All button exists in "manual" statistics mode only.
    void _update_recalc_button_state();

    // MainTab
    void apply_theme(const Theme& theme) override;
    // The statistics mode may have changed.
    void refresh_from_settings() override { _update_recalc_button_state(); }
    // The page's texts are fixed; the sub-tab title belongs to the group.
    void update_language() override {}
    // The Stats tab became current: reload when flagged or never loaded.
    void tab_shown() override;

    // Lazy loading.
    void _deferred_reload();
    void _initial_load();
    void _update_session_combo();
    void _restore_saved_session();

    // The filter of the widgets; an unreadable period bound shows the warning
    // and stays open.
    StatsFilter _read_filter();
    void _apply_filter();
    void _reset_filter();
    // Start and End from the selected solves, then the filter applied.
    void _period_from_selection();

    void _on_stats_calculated(const QString& html, const korvane::StatHighlights& highlights,
                              const std::vector<korvane::SolveData>& solves);
    void _update_graph_config();
    void _on_stat_link_clicked(const QUrl& url);

    // The log's context menu for the current selection (empty: nothing selected).
    QMenu* _build_context_menu();
    void _copy_scramble(bool reverse);
    void _set_penalty(Penalty penalty);
    void _edit_time();
    void _change_session();
    void _delete_selected();
    void _recalculate_all();

    // The rows selected in the log, ascending.
    std::vector<int> selected_rows() const;
    // The filter of the run shown or being computed.
    const StatsFilter& run_filter() const { return _run_filter; }
    VirtualizedSolveTableModel* log_model() const { return _log_model; }

    DatabaseManager& db_manager;
    StatCalcThread* _stat_calc_thread = nullptr;
    StatHighlights stat_highlights;
    bool _needs_update = true;
    // The dark_mode the shown statistics text was written in.
    bool _html_dark = true;
    bool _initial_load_done = false;
    bool _is_loading = false;
    bool _is_visible = false;
    std::int64_t _last_solve_count = 0;

    QLineEdit* edit_start = nullptr;
    QLineEdit* edit_end = nullptr;
    QPushButton* btn_apply = nullptr;
    QPushButton* btn_reset = nullptr;
    QComboBox* combo_size = nullptr;
    QComboBox* combo_session = nullptr;
    QPushButton* btn_recalc = nullptr;
    QSplitter* splitter = nullptr;
    QTextBrowser* txt_stats = nullptr;
    QTableView* view_log = nullptr;
    QTimer* _deferred_timer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _init_ui();
    QWidget* _build_top_bar();
    QWidget* _build_graph_area();
    void _build_log();
    void _start_run(const StatsFilter& filter, const QString& loading_html);
    void _show_loading(const QString& html);
    QString _loading_heading() const;
    void _set_log_model(VirtualizedSolveTableModel* model);
    void _apply_column_widths();
    void _store_column_widths();
    void _store_splitter_sizes();
    void _on_size_changed();
    void _on_session_changed();
    void _show_context_menu(const QPoint& pos);
    // Ids of the selected rows from one query, in row order.
    std::vector<std::int64_t> _selected_ids();
    // After an edit: this page and the timer tab read the solves again.
    void _reload_after_edit();
    void _show_error(const QString& what, const std::exception& e);

    VirtualizedSolveTableModel* _log_model = nullptr;
    StatsFilter _run_filter;
    bool _applying_widths = false;
};

}  // namespace korvane
