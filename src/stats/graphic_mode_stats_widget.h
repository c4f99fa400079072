// The Stats tab's graphic-mode page: the graphic_solves rows of the replay file
// (keyboard solves of the 3D tab, online battle results, benchmark rows) under a
// source, size and period filter, with the performance graph, a statistics panel
// computed in place on the GUI thread and a sortable log with status changes and
// deletes. Every reload reads all rows of the filter at once.
#pragma once

#include "stats/graphic_solve_stats.h"
#include "storage/replay_records.h"
#include "stats/graph_options_area.h"
#include "widgets/main_tab.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <vector>

class QMenu;
class QPushButton;
class QSplitter;

namespace korvane {

class DatabaseManager;
class GraphicSolveSortProxy;
class GraphicSolveTableModel;
class PeriodFilterBar;
class SolveLogView;
class StatsTextPanel;

class GraphicModeStatsWidget : public MainTab, public GraphOptionControls {
    Q_OBJECT
public:
    // `db` is the replay storage handle; it outlives the page. Builds the widgets and
    // loads nothing.
    explicit GraphicModeStatsWidget(DatabaseManager& db, QWidget* parent = nullptr);
    ~GraphicModeStatsWidget() override;

    // Flags the page for a reload; loads nothing.
    void mark_needs_update() { _needs_update = true; }
    // Reloads at once, shown or not.
    void reload_data() { _reload(); }

    // MainTab
    void apply_theme(const Theme& theme) override;
    // What the page shows from the settings is read at each reload.
    void refresh_from_settings() override {}
    // The page's texts are fixed; the sub-tab title belongs to the group.
    void update_language() override {}
    // The Stats tab became current: reload when flagged.
    void tab_shown() override;

    bool needs_update() const { return _needs_update; }
    // The selected rows as rows of current_solves(), in view order.
    std::vector<int> selected_rows() const;
    // The rows of the last reload, oldest first.
    const std::vector<GraphicSolveRow>& current_solves() const { return *_current_solves; }
    GraphicSolveTableModel* log_model() const { return _model; }
    GraphicSolveSortProxy* log_proxy() const { return _proxy; }
    // Label -> row ids, from the last reload.
    const GraphicStatHighlights& stat_highlights() const { return _stat_highlights; }
    // The HTML the panel was last given (the browser keeps only its own rendering of it).
    const QString& stats_html() const { return _stats_html; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _init_ui();
    void _build_top_bar();
    void _build_bottom();

    // The filter's rows, then the log, the panel and the graph from them.
    void _reload();
    void _update_log_table();
    void _calc_stats();
    void _update_graph();
    void _update_graph_config();
    void _on_stat_link_clicked(const std::string& label);
    // Start and End from the earliest and latest selected row, then a reload.
    void _period_from_selection();
    // Period cleared, "All (excl. Benchmark)", a reload, then the completion box.
    void _recalculate_all();
    // Period cleared and a reload; source and size stay.
    void _reset_filter();

    // The log's context menu for the current selection (empty: nothing selected).
    QMenu* _build_context_menu();
    void _copy_scramble();
    void _copy_reverse_scramble();
    // Writes a GraphicPenalty code (0, 2, -1) to every selected row, then reloads.
    void _set_status(int graphic_penalty);
    void _delete_selected();
    // The ids of the selected rows, in view order.
    std::vector<std::int64_t> _selected_ids() const;

    DatabaseManager& _db;
    bool _needs_update = true;
    GraphicStatHighlights _stat_highlights;

    PeriodFilterBar* _filter = nullptr;
    int _source_box = 0;
    int _size_box = 0;
    QSplitter* _main_splitter = nullptr;
    QSplitter* _bottom_splitter = nullptr;
    StatsTextPanel* _txt_stats = nullptr;
    SolveLogView* _log_table = nullptr;

    std::shared_ptr<const std::vector<GraphicSolveRow>> _current_solves;
    GraphicSolveTableModel* _model = nullptr;
    GraphicSolveSortProxy* _proxy = nullptr;
    QString _stats_html;
    // The dark_mode the shown statistics text was written in.
    bool _html_dark = true;
};

}  // namespace korvane
