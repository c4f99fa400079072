#pragma once

#include "graphic/replay_copy_text.h"
#include "graphic/session_stage_stats.h"
#include "graphic/stage_time_editor_model.h"
#include "storage/move_codec.h"
#include "storage/replay_records.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace korvane {

class DatabaseManager;

// The solve whose stage times the splits table shows, as the tab holds it when an
// edit starts or is saved.
struct StageEditSolve {
    std::optional<std::int64_t> log_id;  // absent: a live solve, not stored
    std::vector<ReplayMove> moves;
    std::vector<StageSplit> splits;
    std::int64_t total_ms = 0;
    bool running = false;  // a timed solve is under way and still lapping
};

// The Current Solve page of the Graphic Mode tab: the splits table (live laps and
// the laps of a shown solve) with its stage-time editor. The editor's edit mode takes
// typed times, TPS and totals and the Lock boxes, Move Edit hands the move times to the
// History list, Save writes the log back in one transaction with a one-level undo;
// outside the edit mode a double click on a lap is the quick lap edit. The rules live
// in StageTimeEditorModel; this class shows them and reports changes to the tab.
class StageTimeEditPanel : public QWidget {
    Q_OBJECT

public:
    // shown_solve reads the tab's solve when an edit starts or is saved.
    StageTimeEditPanel(DatabaseManager& db, std::function<StageEditSolve()> shown_solve, QWidget* parent = nullptr);

    void update_ui_text();

    // The rows of the splits table.
    void clear_rows();
    // A live lap: its stage, its time and an unset Lock box.
    void add_split_row(const std::string& stage, std::int64_t ms);
    // The laps of a shown solve, the "ALL" row among them.
    void show_rows(const std::vector<ReplaySplitRow>& rows);
    // Stage and TPS text of each row, for the Session Stats table.
    std::vector<SplitsTableRow> table_rows() const;

    bool is_time_edit_mode() const { return _is_time_edit_mode; }
    bool is_move_edit_mode() const { return _is_move_edit_mode; }
    // The work data while the edit mode is open.
    const std::optional<StageTimeEditorModel>& edit_model() const { return _edit_model; }
    // Closes the edit mode, dropping its work data.
    void exit_edit_mode();
    // A write-back made elsewhere (the History list) that the Undo button takes back.
    void set_undo_backup(const TimeAttackEditBackup& backup);

signals:
    // The editor opens: a running playback would keep moving the cube under it.
    void playback_stop_wanted();
    // A stored log was rewritten or restored: it is to be shown again from the store.
    void log_rewritten(std::int64_t log_id);
    // The laps of a solve that is not stored were edited; the views show them.
    void solve_edited(const std::vector<korvane::StageSplit>& splits, const std::vector<korvane::ReplayMove>& moves,
                      std::int64_t total_ms);
    // The edit mode closed without a write: the shown solve, as given, is shown again.
    void edit_closed(const std::vector<korvane::StageSplit>& splits, const std::vector<korvane::ReplayMove>& moves);
    // Stored totals changed (a save or an undo).
    void stored_solves_changed();

private:
    void _on_edit_mode_start();
    void _on_move_edit_toggled(bool checked);
    void _on_edit_mode_save();
    void _on_edit_mode_cancel();
    void _on_undo();
    void _update_splits_table_edit_mode(bool edit_mode);
    void _on_split_cell_changed(int row, int col);
    void _update_edit_info_label();
    void _update_edit_table_display();
    void _on_lock_checkbox_changed(const QString& stage_name, bool checked);
    void _on_split_cell_double_clicked(int row, int col);
    // Writes one log's splits, moves and total in one transaction, keeping the rows
    // it replaces as the undo backup. Without `final_time` the total is the largest
    // split (the shown total when there are none); the last solve move takes it.
    // A failure is printed and shown in an error box; false then, nothing written.
    bool _save_edited_replay_to_db(std::int64_t log_id, std::int64_t shown_total,
                                   const std::vector<StageSplit>& new_splits, std::vector<ReplayMove> new_moves,
                                   std::optional<std::int64_t> final_time = std::nullopt);

    DatabaseManager& _db;
    std::function<StageEditSolve()> _shown_solve;
    bool _is_time_edit_mode = false;
    bool _is_move_edit_mode = false;
    // The work data and the log it was built from: a save writes only into that log.
    std::optional<StageTimeEditorModel> _edit_model;
    std::optional<std::int64_t> _edit_log_id;
    std::vector<StageSplit> _original_splits;
    std::vector<ReplayMove> _original_moves_log;
    // The last write-back's rows as they were before it; one level of undo.
    std::optional<TimeAttackEditBackup> _undo_backup;

    QPushButton* _btn_edit_start = nullptr;
    QPushButton* _btn_edit_save = nullptr;
    QPushButton* _btn_edit_cancel = nullptr;
    QPushButton* _btn_undo = nullptr;
    QCheckBox* _chk_move_edit = nullptr;
    QLabel* _lbl_edit_info = nullptr;
    QTableWidget* _tbl_splits = nullptr;
};

}  // namespace korvane
