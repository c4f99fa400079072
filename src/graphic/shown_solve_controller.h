#pragma once

#include "core/clock_fwd.h"
#include "core/codes.h"
#include "core/cube_sizes.h"
#include "graphic/replay_controller.h"
#include "graphic/replay_view_adapters.h"
#include "graphic/solve_method_analyzer.h"
#include "puzzle/nxn_cube_model.h"
#include "puzzle/scramble_engine_wait.h"
#include "storage/move_codec.h"
#include "storage/replay_records.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;

namespace korvane {

class CopyTextPanel;
class CrossHintsWidget;
class Cube3DCanvas;
class DatabaseManager;
class HistoryPanel;
struct HistorySolve;
class Puzzle3DCanvas;
class ScrambleManager;
class SolveViewPanel;
struct StageEditSolve;
class StageTimeEditPanel;
class TimedSolveSession;

// The panels of the Graphic Mode tab that show the solve on display.
struct ShownSolvePanels {
    SolveViewPanel* view = nullptr;
    HistoryPanel* history = nullptr;
    StageTimeEditPanel* stages = nullptr;
    CrossHintsWidget* hints = nullptr;
    CopyTextPanel* copy = nullptr;
    // The WCA move count box of the analysis column.
    QCheckBox* wca_opt = nullptr;
    // The session that receives a finished solve.
    std::function<std::int64_t()> session_id;
};

// The solve on display in the Graphic Mode tab, and the timed solve that makes one:
// the puzzle choice, scrambles from its own thread (held one ahead), the move input
// with inspection rotations, live laps, the finish that stores the solve, retry, the
// next scramble and the reset to solved; and the playback of a stored log or of a
// cross hint. It drives the centre column's views through the replay controller and
// fills the History list, the splits table and the copy text; what the rest of the tab
// must follow it says by signals.
class ShownSolveController : public QObject {
    Q_OBJECT

public:
    // Builds the replay controller on the view panel's views and starts the scramble thread.
    ShownSolveController(DatabaseManager& db, const Clock& clock, ShownSolvePanels panels, CubeSizeCode cube_size,
                         QObject* parent = nullptr);
    ~ShownSolveController() override;

    // The timed solve
    void on_ui_tick();
    // The scramble field's text, when it holds one, starts a solve.
    void apply_manual_scramble();
    // The next scramble: the one held in reserve, or one asked of the scramble thread.
    void generate_scramble_auto();
    void on_async_scramble_ready(const std::string& scramble, const std::string& type_key,
                                 const korvane::StickerState& sticker_state);
    void on_move_input(const std::string& move);
    // The set-up of the next solve, 500 ms after a finish.
    void scramble_and_reset();
    void start_new_solve(const std::string& scramble);
    // Space: the current scramble again, or a new one when there is none or Timer Mode is off.
    void retry();
    void reset_to_solved();
    // The views go back to the settings' angles and to solved; a solve under way ends unstored.
    void reset_views_from_settings();
    bool solve_idle() const;

    // The shown solve
    // Fills the History list, the splits table and the controller's events of
    // one solve; moves_log and splits take the lists as given.
    void update_views_from_data(const std::string& scramble, const std::vector<ReplayMove>& moves,
                                const std::vector<StageSplit>& stage_splits);
    // Shows one stored log: its puzzle, scramble, moves and splits, with stage splits
    // found and stored for a 3x3x3 log that has none. An id without a log, or a log
    // of an unknown puzzle size, leaves the views as they were.
    void load_replay(std::int64_t log_id);
    // The log becomes the one on display, and is shown.
    void show_log(std::int64_t log_id);
    // Shows the log on display again, or rebuilds the views of the live moves.
    void refresh_display();
    // Hands the shown solve to the Copy page, which builds its text.
    void update_copy_text();
    // History rows, events and the replay controller's start for one cross hint: the
    // scramble, then the setup rotation and y rotation as inspection, then the moves.
    void load_cross_hint_replay(const QString& scramble, const QString& setup, const QString& y_setup,
                                const QString& converted_solution);
    // Stops a playback under way.
    void stop_playback();
    // The shown solve as the History panel and the stage-time editor read it when an edit starts.
    HistorySolve history_solve() const;
    StageEditSolve stage_edit_solve() const;
    // The Skewb notation the scramble is shown in: a shown log's own, else that of the keys.
    std::string skewb_shown_notation() const;
    // A stored scramble (WCA for a Skewb) as the field, the reverse line and the History show it.
    std::string shown_scramble(const std::string& stored) const;

    SolveMethodAnalyzer analyzer;
    CubeSizeCode current_cube_size = DEFAULT_CUBE_SIZE;
    NxNCubeModel logic_model;
    std::string current_puzzle_type = "cube";
    std::string current_scramble;
    std::optional<std::int64_t> active_log_id;
    std::vector<ReplayMove> moves_log;
    std::vector<StageSplit> splits;

    std::unique_ptr<CubeViewTarget> cube_target;
    std::unique_ptr<SpecialViewTarget> special_target;
    ReplayController* controller = nullptr;
    ScrambleManager* scramble_thread = nullptr;
    // A special-puzzle scramble asked for before its engine was ready waits here, with
    // "Generating..." in the scramble field.
    ScrambleEngineWait* engine_wait = nullptr;

signals:
    // A solve was stored: the session tree and the graphic statistics read again.
    void solve_stored();
    // The views were rebuilt for another solve: the Session Stats follow.
    void solve_shown();
    // The cross hints apply (a 3x3x3 cube is chosen) or not.
    void cfop_available(bool available);
    // The views changed in a way the status line reports.
    void view_state_changed();
    // The keys go to the tab again after a click in the centre column.
    void focus_wanted();

private:
    void _on_puzzle_changed(const std::string& type, int size);
    void _on_mode_toggled(bool checked);
    void _on_first_clicked();
    void _on_puzzle_anim_finished();
    void _generate_scramble_for_puzzle();
    void _apply_scramble_to_puzzle(const std::string& scramble);
    void _start_new_solve_with_precomputed_data(const std::string& scramble, const StickerState& sticker_state);
    void _record_move(const std::string& move, std::int64_t ms);
    void _check_status(std::int64_t ms, bool with_laps = true);
    void _record_laps(const StageStatus& status, std::int64_t ms);
    void _finish(std::int64_t total_ms);
    // Nothing is on display any more: no log, no History, no splits.
    void _forget_shown_solve();
    void _reset_solve_fields();
    void _arm_solve(const std::string& scramble);
    void _add_history_row(const std::string& text);
    // The field and the notation beside it, for a stored scramble.
    void _show_scramble(const std::string& stored);
    void _update_notation_mode_display(const std::string& puzzle_type, const std::optional<std::string>& notation);
    bool _is_special_puzzle() const { return current_puzzle_type != "cube"; }

    DatabaseManager& _db;
    const Clock& _clock;
    ShownSolvePanels _panels;
    SolveViewPanel* _view = nullptr;
    HistoryPanel* _history_panel = nullptr;
    StageTimeEditPanel* _stage_panel = nullptr;
    Cube3DCanvas* _canvas = nullptr;
    Puzzle3DCanvas* _puzzle_canvas = nullptr;
    // The timed solve's state, clock, laps and the scramble held in reserve; its tick
    // drives the clock label, and 500 ms after a finish it sets up the next solve.
    TimedSolveSession* _solve_session = nullptr;
};

}  // namespace korvane
