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

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QTextBrowser;

namespace korvane {

class DatabaseManager;
class GraphicSolveSortProxy;
class GraphicSolveTableModel;
class PerformanceGraphWidget;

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

    // The filter's rows, then the log, the panel and the graph from them.
    void _reload();
    void _update_log_table();
    void _calc_stats();
    void _update_graph();
    void _update_graph_config();
    void _on_stat_link_clicked(const QUrl& url);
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

    // The selected rows as rows of _current_solves, in view order.
    std::vector<int> selected_rows() const;
    const std::vector<GraphicSolveRow>& current_solves() const { return *_current_solves; }
    GraphicSolveTableModel* log_model() const { return _model; }
    GraphicSolveSortProxy* log_proxy() const { return _proxy; }
    // The HTML the panel was last given (the browser keeps only its own rendering of it).
    const QString& stats_html() const { return _stats_html; }

    DatabaseManager& db_manager;
    bool _needs_update = true;
    GraphicStatHighlights stat_highlights;

    QLineEdit* edit_start = nullptr;
    QLineEdit* edit_end = nullptr;
    QPushButton* btn_apply = nullptr;
    QPushButton* btn_reset = nullptr;
    QComboBox* combo_source = nullptr;
    QComboBox* combo_size = nullptr;
    QPushButton* btn_recalc = nullptr;
    QSplitter* main_splitter = nullptr;
    QSplitter* bottom_splitter = nullptr;
    QTextBrowser* txt_stats = nullptr;
    QTableView* log_table = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _init_ui();
    QWidget* _build_top_bar();
    QWidget* _build_graph_area();
    void _build_bottom();
    void _apply_column_widths();
    void _store_column_widths();
    void _store_splitter_sizes(const QSplitter* splitter, const char* key);
    void _show_context_menu(const QPoint& pos);
    // The ids of the selected rows, in view order.
    std::vector<std::int64_t> _selected_ids() const;

    std::shared_ptr<const std::vector<GraphicSolveRow>> _current_solves;
    GraphicSolveTableModel* _model = nullptr;
    GraphicSolveSortProxy* _proxy = nullptr;
    QString _stats_html;
    // The dark_mode the shown statistics text was written in.
    bool _html_dark = true;
    bool _applying_widths = false;
};

}  // namespace korvane
