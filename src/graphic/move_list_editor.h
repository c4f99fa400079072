#pragma once

#include "storage/move_codec.h"
#include "storage/replay_records.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <vector>

class QListWidgetItem;
class QMenu;
class QPoint;

namespace korvane {

class VisualizerTab;

// Editing the move list of the solve on display, in the History group of the 3D
// tab: the text mode for the whole list ("Edit Mode", "Save", "Cancel") and the
// context menu of single moves. Each edit goes to the tab's moves_log; with a stored
// log on display it is written back at once (keeping the log as it was for an
// undo) and the log is shown again from the store, otherwise only the list is
// rebuilt. The rules live in move_list_editor_model.h; this class turns the tab's
// widgets and the prompts into calls to them.
class MoveListEditor : public QObject {
    Q_OBJECT

public:
    // Connects to the tab's History widgets; the tab owns this object.
    explicit MoveListEditor(VisualizerTab& tab);

    void _on_history_edit_mode_toggled(bool checked);
    void _on_history_text_save();
    void _on_history_text_cancel();
    void _on_moves_context_menu(const QPoint& position);
    // The menu a right click at position opens (the caller owns it), or nothing for
    // the scramble, timer-start, stage and finish rows.
    QMenu* _build_moves_context_menu(const QPoint& position);
    void _edit_move_notation(QListWidgetItem* item);
    void _edit_move_time(QListWidgetItem* item);
    void _insert_move(QListWidgetItem* item, bool before);
    void _delete_move(QListWidgetItem* item);
    void _add_move_at_end();
    void _apply_move_time_edit_v2(std::size_t index, double seconds);
    void _refresh_history_display();

    // Called as a log is about to be shown: a text taken from another log (or from
    // live moves) is dropped, so a text is only ever written into its own log.
    void _on_log_loading(std::int64_t log_id);

    // The log as it was before the last write-back, for the undo.
    const std::optional<TimeAttackEditBackup>& last_write_backup() const { return _undo_backup; }

signals:
    // After each write-back: the backup that undoes it.
    void edit_written(const korvane::TimeAttackEditBackup& backup);

private:
    enum class Rebuild { HISTORY_ONLY, WHOLE_DISPLAY };
    // The move a row shows: its index into moves_log, when it carries one that is in range.
    std::optional<std::size_t> _move_index_of(const QListWidgetItem* item) const;
    // Stores edited moves: written back and shown again for a stored log (moves_log
    // changes only after the store took them), else kept in memory and rebuilt.
    void _store_edit(std::vector<ReplayMove> moves, Rebuild rebuild);
    void _leave_text_mode();

    VisualizerTab& _tab;
    // The log the text was taken from (absent: live moves), and the moves it showed.
    std::optional<std::int64_t> _text_log_id;
    std::vector<ReplayMove> _text_moves;
    std::optional<TimeAttackEditBackup> _undo_backup;
};

}  // namespace korvane
