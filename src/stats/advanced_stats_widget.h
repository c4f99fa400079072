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

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QSplitter;
class QThread;
class QTimer;

namespace korvane {

class DatabaseManager;
class PeriodFilterBar;
class SolveLogView;
class StatsTextPanel;
class TimerLogActions;
class VirtualizedSolveTableModel;

class AdvancedStatsWidget : public MainTab, public GraphOptionControls {
    Q_OBJECT
public:
    // After a show, the first load waits this long so that the page paints first.
    static constexpr int DEFERRED_RELOAD_MS = 50;
    // Above this many solves under the filter the graph gets a sample.
    static constexpr std::int64_t GRAPH_SAMPLE_TARGET = StatsRun::GRAPH_SAMPLE_TARGET;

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
    // The Recalculate All button's text follows the language; the other texts of the page
    // are fixed, and the sub-tab title belongs to the group.
    void update_language() override;
    // The Stats tab became current: reload when flagged or never loaded.
    void tab_shown() override;

    bool needs_update() const { return _needs_update; }
    bool initial_load_done() const { return _initial_load_done; }
    // The number of all solves when the page last loaded.
    std::int64_t solve_count_at_last_load() const { return _last_solve_count; }
    // The thread of the statistics runs; the main window stops it in its ordered shut-down.
    StatCalcThread& statistics_thread() const { return *_stat_calc_thread; }
    // Label -> solves, from the last completed run.
    const StatHighlights& stat_highlights() const { return _stat_highlights; }
    // The rows selected in the log, ascending.
    std::vector<int> selected_rows() const;
    // The filter of the run shown or being computed.
    const StatsFilter& run_filter() const { return _run_filter; }
    VirtualizedSolveTableModel* log_model() const { return _log_model; }
    // The counts of every solve for the histogram are being read (after its first show).
    bool reading_time_counts() const { return _counts_reader != nullptr; }

signals:
    // The log's edits changed stored solves: the timer tab reads them again.
    void solves_edited();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _init_ui();
    void _build_top_bar();
    void _build_log();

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
    void _on_choice_changed(int box);
    void _start_run(const StatsFilter& filter, const QString& loading_html);
    // Notes the file's count for a load under `filter`: `known`, or read now, or
    // taken from the run of every solve that the load starts.
    void _note_solve_count(const StatsFilter& filter, std::optional<std::int64_t> known);
    QString _loading_heading() const;

    void _on_stats_calculated(const QString& html, const korvane::StatHighlights& highlights,
                              const std::vector<korvane::SolveData>& solves);
    void _set_log_model(VirtualizedSolveTableModel* model);
    void _update_graph_config();
    // The histogram counts every solve of the filter, not the time series' sample: the
    // counts are read once it is first shown, and the runs keep them from then on.
    void _read_time_counts_if_needed();
    void _on_time_counts_read(std::uint64_t graph_data, TimeCountsPtr counts, std::optional<KeptPageData> page);
    void _stop_counts_reader();
    void _on_stat_link_clicked(const std::string& label);

    void _recalculate_all();
    // After an edit: this page and the timer tab read the solves again.
    void _reload_after_edit();

    DatabaseManager& _db;
    StatCalcThread* _stat_calc_thread = nullptr;
    StatHighlights _stat_highlights;
    bool _needs_update = true;
    // The dark_mode the shown statistics text was written in.
    bool _html_dark = true;
    bool _initial_load_done = false;
    bool _is_loading = false;
    bool _is_visible = false;
    std::int64_t _last_solve_count = 0;
    // The count above comes with the result of the run under way (a run of every solve).
    bool _count_from_run = false;

    PeriodFilterBar* _filter = nullptr;
    int _size_box = 0;
    int _session_box = 0;
    QPushButton* _btn_recalc = nullptr;
    bool _recalculating = false;  // between the confirmation and the end of a recalculation
    QSplitter* _splitter = nullptr;
    StatsTextPanel* _txt_stats = nullptr;
    SolveLogView* _view_log = nullptr;
    TimerLogActions* _actions = nullptr;
    QTimer* _deferred_timer = nullptr;
    VirtualizedSolveTableModel* _log_model = nullptr;
    StatsFilter _run_filter;
    // The graph's data: which result it is (counted up with each), its filter, and whether its
    // rows are a sample whose histogram still waits for the counts of every solve.
    std::uint64_t _graph_data = 0;
    StatsFilter _graph_filter;
    bool _graph_lacks_counts = false;
    bool _counts_wanted = false;
    std::unique_ptr<QThread> _counts_reader;
    std::atomic<bool> _counts_stop{false};
};

}  // namespace korvane
