#pragma once

#include "graphic/replay_copy_text.h"
#include "storage/move_codec.h"
#include "storage/replay_records.h"

#include <QGroupBox>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QPoint;
class QPushButton;
class QStackedWidget;
class QTextEdit;

namespace korvane {

class DatabaseManager;

// The solve whose moves the History list shows, as the tab holds it when an edit starts.
struct HistorySolve {
    std::optional<std::int64_t> log_id;  // absent: live moves, not stored
    std::string scramble;
    std::vector<ReplayMove> moves;
    std::vector<StageSplit> splits;
    std::int64_t total_ms = 0;
    // The stage-time editor is open with Move Edit: a move time edit waits for its Save.
    bool move_edit_open = false;
    // The puzzle the moves are checked against, and the Skewb notation they were recorded in.
    int cube_size = 3;
    std::string skewb_notation = "wca";
    // What the view holds a Square-1 by before its scramble (the starting rotation).
    std::string square1_hold;
};

// The History group of the Graphic Mode tab: the move list of the shown solve and
// its editing, as a whole text ("Edit Mode", "Save", "Cancel") or one move at a time
// from the list's context menu. An edit of a stored log is written back at once
// (keeping the log as it was for an undo) and reported by log_rewritten; an edit of
// moves that are not stored goes back to the tab by moves_edited. The rules live
// in move_list_editor_model.h.
class HistoryPanel : public QGroupBox {
    Q_OBJECT

public:
    // shown_solve reads the tab's solve when an edit starts.
    HistoryPanel(DatabaseManager& db, std::function<HistorySolve()> shown_solve, QWidget* parent = nullptr);

    // The rows of the list.
    void clear_rows();
    void add_row(const QString& text);
    // A row that plays back to an event (event_index) or edits a move (move_index).
    void add_event_row(const QString& text, std::optional<int> event_index,
                       std::optional<std::size_t> move_index = std::nullopt);
    // The rows of a whole solve; notation rows in the theme's accent.
    void show_rows(const std::vector<ReplayHistoryRow>& rows, bool dark);
    // The rows of the moves as they stand, keeping the selected row (nothing for no moves).
    void show_moves(const std::string& scramble, const std::vector<ReplayMove>& moves);
    void scroll_to_bottom();
    // Selects the row and centres it, when there is one.
    void scroll_to_row(int row);

    // Called as a log is about to be shown: a text taken from another log (or from
    // live moves) is dropped, so a text is only ever written into its own log.
    void log_loading(std::int64_t log_id);
    bool is_history_inline_edit_mode() const { return _is_history_inline_edit_mode; }

    // The menu a right click at position opens (the caller owns it), or nothing for
    // the scramble, timer-start, stage and finish rows.
    QMenu* moves_context_menu(const QPoint& position);
    // The log as it was before the last write-back, for the undo.
    const std::optional<TimeAttackEditBackup>& last_write_backup() const { return _undo_backup; }

signals:
    // A double click on a row with a replay event.
    void row_activated(int event_index);
    // Edited moves of a solve that is not stored; whole_display: the whole view is
    // rebuilt, else only this list.
    void moves_edited(const std::vector<korvane::ReplayMove>& moves, bool whole_display);
    // A stored log was rewritten; the backup undoes it. The log is to be shown again.
    void log_rewritten(std::int64_t log_id, const korvane::TimeAttackEditBackup& backup);

private:
    enum class Rebuild { HISTORY_ONLY, WHOLE_DISPLAY };

    void _on_history_edit_mode_toggled(bool checked);
    void _on_history_text_save();
    void _on_history_text_cancel();
    void _on_moves_context_menu(const QPoint& position);
    void _on_history_double_clicked(QListWidgetItem* item);
    void _edit_move_notation(QListWidgetItem* item);
    void _edit_move_time(QListWidgetItem* item);
    void _insert_move(QListWidgetItem* item, bool before);
    void _delete_move(QListWidgetItem* item);
    void _add_move_at_end();
    void _apply_move_time_edit_v2(std::size_t index, double seconds);
    // The move a row shows: its index into the moves, when it carries one that is in range.
    std::optional<std::size_t> _move_index_of(const QListWidgetItem* item, const HistorySolve& solve) const;
    // Stores edited moves: written back for a stored log (the tab's moves change only
    // after the store took them), else handed to the tab.
    void _store_edit(const HistorySolve& solve, std::vector<ReplayMove> moves, Rebuild rebuild);
    void _leave_text_mode();

    DatabaseManager& _db;
    std::function<HistorySolve()> _shown_solve;
    bool _is_history_inline_edit_mode = false;
    // The log the text was taken from (absent: live moves), and the moves it showed.
    std::optional<std::int64_t> _text_log_id;
    std::vector<ReplayMove> _text_moves;
    std::optional<TimeAttackEditBackup> _undo_backup;

    QPushButton* _btn_history_edit_mode = nullptr;
    QPushButton* _btn_history_save = nullptr;
    QPushButton* _btn_history_cancel = nullptr;
    QStackedWidget* _history_stack = nullptr;
    QListWidget* _lst_moves = nullptr;
    QTextEdit* _txt_history_edit = nullptr;
};

}  // namespace korvane
