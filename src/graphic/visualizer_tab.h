#pragma once

#include "core/clock_fwd.h"
#include "core/codes.h"
#include "graphic/graphic_key_rules.h"
#include "graphic/session_tree_pane.h"
#include "widgets/main_tab.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QSplitter;
class QTabWidget;

namespace korvane {

class CopyTextPanel;
class CrossHintsWidget;
class DatabaseManager;
class HistoryPanel;
struct ReplayImportRecord;
class ScrambleManager;
class SessionStatsPage;
class ShownSolveController;
class SolveViewPanel;
class StageTimeEditPanel;

// The Graphic Mode tab: keyboard solving of a virtual puzzle under a timer, playback
// of stored solves, their stage times and move lists, the session tree and the cross
// hints. The tab puts together panels that own their widgets and report by signals:
// the session tree (session_tree_pane.h), the centre column of views and controls
// (solve_view_panel.h), the splits table with the stage-time editor
// (stage_time_edit_panel.h), the Session Stats page (session_stats_page.h), the History
// list with its move editing (history_panel.h) and the copy text (copy_text_panel.h).
// The solve on display and the timed solve that makes one are ShownSolveController's
// (shown_solve_controller.h); the key handling (visualizer_tab_keys.cpp) turns key
// events into moves and actions through graphic_key_rules.h.
class VisualizerTab : public MainTab {
    Q_OBJECT

public:
    // Splitter keys of the setting splitter_sizes.
    static constexpr const char* MAIN_SPLITTER_KEY = "visualizer_main";
    static constexpr const char* CENTER_SPLITTER_KEY = "visualizer_center";
    static constexpr const char* TAB_SPLITTER_KEY = "visualizer_tab";
    static constexpr const char* DEFAULT_SESSION_NAME = SessionTreePane::DEFAULT_SESSION_NAME;
    static constexpr const char* STATUS_GUIDE =
        "Tree: F1=Move Up | F2=Move Down | F3=Move Out | D&D=Move to folder | Right-click=Menu";

    // Reads the sessions of db (creating "Default Session" in an empty store), builds the
    // widgets and starts the tab's scramble thread. Storage failures while building are
    // printed and leave the tab empty rather than half-built.
    explicit VisualizerTab(DatabaseManager& db, QWidget* parent = nullptr, const Clock& clock = system_clock());
    ~VisualizerTab() override;

    // MainTab
    void apply_theme(const Theme& theme) override;
    void refresh_from_settings() override;
    void update_language() override;
    void tab_shown() override {}

    // Rebuilds the session tree from the store (and with it the Session Stats table).
    void _load_sessions_to_tree();
    // The session that receives new solves and imports, and that Session Stats shows.
    std::int64_t current_session_id() const;
    void _update_session_stats_table();
    std::vector<std::int64_t> _get_all_descendant_session_ids(std::int64_t session_id);
    // The status bar's text as it would be shown now.
    QString status_bar_text() const;

    // Replay import (visualizer_tab_io.cpp). The import stores the records in one
    // transaction, rebuilds the tree once and shows the last stored replay; it returns
    // that replay's log id (nothing when it was a duplicate or failed).
    std::optional<std::int64_t> _import_replays(const std::vector<ReplayImportRecord>& records);

    DatabaseManager& db_manager;
    // The sizes handed to each splitter when the tab was built (empty: left to the splitter).
    // The splitters squeeze them into whatever room they have until the tab is laid out.
    struct RestoredSplitterSizes {
        std::vector<int> main, center, tab;
    };
    RestoredSplitterSizes restored_splitter_sizes;
    // The cross hints page, whose table builder the program stops at shutdown.
    CrossHintsWidget* cross_hints_widget = nullptr;
    // The shown solve's scramble thread, which the program stops at shutdown.
    ScrambleManager* scramble_thread = nullptr;

signals:
    // A graphic solve was stored, or a stored log's times were rewritten or restored:
    // whatever shows graphic-mode statistics reads them again.
    void graphic_solves_changed();

protected:
    // The Qt key handlers (visualizer_tab_keys.cpp).
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void _init_ui(CubeSizeCode cube_size);
    QWidget* _build_right_column(CubeSizeCode cube_size);
    void _connect_shown_solve();
    void _restore_splitters();
    void _store_splitter(QSplitter* splitter, const char* key);
    void _update_visualizer_status_bar();
    // The status line under the tab, in the dark or the light colours.
    void _style_status_bar(bool dark);
    void _on_analysis_tab_changed(int index);
    void _on_cross_hint_selected(const QString& scramble, const QString& setup, const QString& y_setup,
                                 const QString& solution, const QString& converted_solution);
    // The Cross Hints page is offered for a 3x3x3 only.
    void _update_cfop_ui_state(bool enabled);
    void _import_replay_data();
    void _export_replay_data();
    GraphicKeyBindings _key_bindings() const;

    // The panels, which own their widgets (found by object name from outside).
    // Left column: the session tree and its buttons.
    SessionTreePane* _session_pane = nullptr;
    // Centre column: the puzzle chooser, scramble field, views, clock, playback and keyboard.
    SolveViewPanel* _view = nullptr;
    // The Current Solve page: the splits table and its stage-time editor.
    StageTimeEditPanel* _stage_panel = nullptr;
    // The Session Stats page.
    SessionStatsPage* _stats_page = nullptr;
    // The Copy page: its boxes, preview and clipboard button.
    CopyTextPanel* _copy_panel = nullptr;
    // The History group: the move list and its editing.
    HistoryPanel* _history_panel = nullptr;
    // The solve on display, its timed solve and its playback.
    ShownSolveController* _solve = nullptr;

    QCheckBox* _chk_wca_opt = nullptr;
    QTabWidget* _tabs_analysis = nullptr;
    QSplitter* _main_splitter = nullptr;
    QSplitter* _splitter_visualizer = nullptr;
    QLabel* _status_bar = nullptr;

    const Clock& _clock;
    bool _dark_at_build = true;
};

}  // namespace korvane
