#pragma once

#include "core/clock_fwd.h"
#include "core/codes.h"
#include "core/cube_sizes.h"
#include "graphic/replay_controller.h"
#include "graphic/replay_copy_text.h"
#include "graphic/graphic_key_rules.h"
#include "graphic/replay_view_adapters.h"
#include "graphic/session_tree_pane.h"
#include "graphic/solve_method_analyzer.h"
#include "puzzle/nxn_cube_model.h"
#include "puzzle/scramble_engine_wait.h"
#include "storage/move_codec.h"
#include "storage/replay_records.h"
#include "widgets/main_tab.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QSplitter;
class QTabWidget;

namespace korvane {

class CopyTextPanel;
class CrossHintsWidget;
class HistoryPanel;
class SessionStatsPage;
class SolveViewPanel;
struct HistorySolve;
struct StageEditSolve;
class StageTimeEditPanel;
class TimedSolveSession;
class Cube3DCanvas;
class DatabaseManager;
class Puzzle3DCanvas;
struct ReplayImportRecord;
class ScrambleManager;
class VirtualKeyboardWidget;

// The Graphic Mode tab: keyboard solving of a virtual puzzle under a timer, playback
// of stored solves, their stage times and move lists, the session tree and the cross
// hints. The tab holds the shown solve and puts together panels that own their widgets
// and report by signals: the session tree (session_tree_pane.h), the centre column of
// views and controls (solve_view_panel.h), the splits table with the stage-time editor
// (stage_time_edit_panel.h), the Session Stats page (session_stats_page.h), the History
// list with its move editing (history_panel.h) and the copy text (copy_text_panel.h).
// The timed solve's state machine is TimedSolveSession; the tab carries its steps out
// on the views (visualizer_tab_solve.cpp), and the key handling
// (visualizer_tab_keys.cpp) turns key events into moves and actions through
// graphic_key_rules.h.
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

    DatabaseManager& db_manager;
    SolveMethodAnalyzer analyzer;
    CubeSizeCode current_cube_size = DEFAULT_CUBE_SIZE;
    NxNCubeModel logic_model;
    std::string current_puzzle_type = "cube";
    std::string current_scramble;
    std::optional<std::int64_t> active_log_id;
    std::vector<ReplayMove> moves_log;
    std::vector<StageSplit> splits;

    // The cross hints page, whose table builder the program stops at shutdown.
    CrossHintsWidget* cross_hints_widget = nullptr;
    // The sizes handed to each splitter when the tab was built (empty: left to the splitter).
    // The splitters squeeze them into whatever room they have until the tab is laid out.
    struct RestoredSplitterSizes {
        std::vector<int> main, center, tab;
    };
    RestoredSplitterSizes restored_splitter_sizes;

    std::unique_ptr<CubeViewTarget> cube_target;
    std::unique_ptr<SpecialViewTarget> special_target;
    ReplayController* controller = nullptr;
    ScrambleManager* scramble_thread = nullptr;
    // A special-puzzle scramble asked for before its engine was ready waits here, with
    // "Generating..." in the scramble field.
    ScrambleEngineWait* engine_wait = nullptr;

signals:
    // A graphic solve was stored, or a stored log's times were rewritten or restored:
    // whatever shows graphic-mode statistics reads them again.
    void graphic_solves_changed();

public:
    // Entry points of the timed solve: a tick of its clock, the scramble field's Apply,
    // the next automatic scramble (Enter), one from the scramble thread, a move, and the
    // set-up of the next solve after a finish.
    void _on_ui_tick();
    void _apply_manual_scramble();
    void _generate_scramble_auto();
    void _on_async_scramble_ready(const std::string& scramble, const std::string& type_key,
                                  const korvane::StickerState& sticker_state);
    void _on_move_input(const std::string& move);
    void _scramble_and_reset();
    void _start_new_solve(const std::string& scramble);
    // A chosen cross hint is played back on the view (nothing for an already solved cross).
    void _on_cross_hint_selected(const QString& scramble, const QString& setup, const QString& y_setup,
                                 const QString& solution, const QString& converted_solution);

    // The shown solve (visualizer_tab_replay.cpp).
    // Fills the History list, the splits table and the controller's events of
    // one solve; moves_log and splits take the lists as given.
    void _update_views_from_data(const std::string& scramble, const std::vector<ReplayMove>& moves,
                                 const std::vector<StageSplit>& stage_splits);
    // Shows one stored log: its puzzle, scramble, moves and splits, with stage splits
    // found and stored for a 3x3x3 log that has none. An id without a log, or a log
    // of an unknown puzzle size, leaves the views as they were.
    void _load_replay(std::int64_t log_id);

    // Replay import (visualizer_tab_io.cpp). The import stores the records in one
    // transaction, rebuilds the tree once and shows the last stored replay; it returns
    // that replay's log id (nothing when it was a duplicate or failed).
    std::optional<std::int64_t> _import_replays(const std::vector<ReplayImportRecord>& records);

protected:
    // The Qt key handlers (visualizer_tab_keys.cpp).
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void _update_visualizer_status_bar();
    void _on_main_splitter_moved();
    void _on_center_splitter_moved();
    void _on_splitter_moved();
    void _on_mode_toggled(bool checked);
    void _on_analysis_tab_changed(int index);
    // History rows, events and the replay controller's start for one cross hint: the
    // scramble, then the setup rotation and y rotation as inspection, then the moves.
    void _load_cross_hint_replay(const QString& scramble, const QString& setup, const QString& y_setup,
                                 const QString& converted_solution);

    // The timed solve (visualizer_tab_solve.cpp).
    void _on_puzzle_changed(const std::string& type, int size);
    void _on_puzzle_anim_finished();
    void _reset_to_solved();
    void _handle_space_action();
    void _generate_scramble_for_puzzle();
    void _apply_scramble_to_puzzle(const std::string& scramble);
    void _update_cfop_ui_state(bool enabled);
    void _start_new_solve_with_precomputed_data(const std::string& scramble, const StickerState& sticker_state);
    void _record_move(const std::string& move, std::int64_t ms);
    void _check_status(std::int64_t ms, bool with_laps = true);
    void _record_laps(const StageStatus& status, std::int64_t ms);
    void _finish(std::int64_t total_ms);
    void _reset_solve_fields();
    void _arm_solve(const std::string& scramble);
    void _add_history_row(const std::string& text);

    // Hands the shown solve to the Copy page, which builds its text.
    void _update_copy_text();
    // Shows the log on display again, or rebuilds the views of the live moves.
    void _refresh_display();
    void _update_notation_mode_display(const std::string& puzzle_type, const std::optional<std::string>& notation);
    void _on_first_clicked();

    void _import_replay_data();
    void _export_replay_data();

    void _init_ui();
    QWidget* _build_right_column();
    void _restore_splitters();
    void _store_splitter(QSplitter* splitter, const char* key);
    // The status line under the tab, in the dark or the light colours.
    void _style_status_bar(bool dark);
    // The shown solve as the History panel reads it when an edit starts.
    HistorySolve _history_solve() const;
    StageEditSolve _stage_edit_solve() const;
    bool _is_special_puzzle() const { return current_puzzle_type != "cube"; }
    GraphicKeyBindings _key_bindings() const;

    // The panels, which own their widgets (found by object name from outside).
    // Centre column: the puzzle chooser, scramble field, views, clock, playback and keyboard.
    SolveViewPanel* _view = nullptr;
    // The Session Stats page.
    SessionStatsPage* _stats_page = nullptr;
    // Left column: the session tree and its buttons.
    SessionTreePane* _session_pane = nullptr;
    // The Current Solve page: the splits table and its stage-time editor.
    StageTimeEditPanel* _stage_panel = nullptr;
    // The Copy page: its boxes, preview and clipboard button.
    CopyTextPanel* _copy_panel = nullptr;
    // The History group: the move list and its editing.
    HistoryPanel* _history_panel = nullptr;
    // The timed solve's state, clock, laps and the scramble held in reserve; its tick
    // drives the clock label, and 500 ms after a finish it sets up the next solve.
    TimedSolveSession* _solve_session = nullptr;

    // The centre column's views and keyboard (owned by its panel), which the replay
    // controller and the key handling drive.
    Cube3DCanvas* _canvas = nullptr;
    Puzzle3DCanvas* _puzzle_canvas = nullptr;
    VirtualKeyboardWidget* _keyboard = nullptr;
    QCheckBox* _chk_wca_opt = nullptr;
    QTabWidget* _tabs_analysis = nullptr;
    QSplitter* _main_splitter = nullptr;
    QSplitter* _splitter_visualizer = nullptr;
    QLabel* _status_bar = nullptr;

    const Clock& _clock;
    bool _dark_at_build = true;
};

}  // namespace korvane
