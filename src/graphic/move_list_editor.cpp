/*
 * Edits the shown solve's moves, either as one text in place of the list or one move at a time
 * from the list's context menu. Both ways work on a copy of the tab's moves and hand the result to
 * _store_edit once the model functions accept it. From there the path splits on the active log:
 * live moves are replaced in memory and redrawn, while a stored log is written to the database and
 * then loaded again. The moves, splits and mode flags belong to the tab; this class keeps only the
 * source of an open text and the backup of the last write.
 */
#include "graphic/move_list_editor.h"

#include "core/console.h"
#include "graphic/move_list_editor_model.h"
#include "graphic/replay_edit_write_back.h"
#include "graphic/stage_time_editor_model.h"
#include "graphic/visualizer_tab.h"
#include "widgets/prompts.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>

#include <exception>
#include <string>

namespace korvane {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Fixed three decimals keep every millisecond: 1234 gives "1.234" and 50 gives "0.050".
QString seconds_text(std::int64_t ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 3); }

constexpr const char* ENTER_MOVE_LABEL = "Enter move notation (e.g., R, U', F2):";

}  // namespace

// The tab is the QObject parent and so owns the editor, which holds only a reference to it.
MoveListEditor::MoveListEditor(VisualizerTab& tab) : QObject(&tab), _tab(tab) {
    // Connected to toggled rather than clicked, so that setChecked(false) in _leave_text_mode runs
    // the same slot as a press by the user.
    connect(_tab.btn_history_edit_mode, &QPushButton::toggled, this, &MoveListEditor::_on_history_edit_mode_toggled);
    connect(_tab.btn_history_save, &QPushButton::clicked, this, &MoveListEditor::_on_history_text_save);
    connect(_tab.btn_history_cancel, &QPushButton::clicked, this, &MoveListEditor::_on_history_text_cancel);
    connect(_tab.lst_moves, &QListWidget::customContextMenuRequested, this, &MoveListEditor::_on_moves_context_menu);
}

void MoveListEditor::_on_history_edit_mode_toggled(bool checked) {
    _tab.is_history_inline_edit_mode = checked;
    if (checked) {
        // Remembers which log and which moves the text is made from; Save compares both with what
        // the tab shows by then.
        _text_log_id = _tab.active_log_id;
        _text_moves = _tab.moves_log;
        _tab.btn_history_edit_mode->setStyleSheet(QStringLiteral("background-color: #4CAF50; color: white;"));
        _tab.btn_history_save->show();
        _tab.btn_history_cancel->show();
        _tab.txt_history_edit->setPlainText(qs(moves_to_edit_text(_tab.moves_log)));
        _tab.history_stack->setCurrentIndex(1);
    } else {
        _text_log_id.reset();
        _text_moves.clear();
        _tab.btn_history_edit_mode->setStyleSheet(QString());
        _tab.btn_history_save->hide();
        _tab.btn_history_cancel->hide();
        _tab.history_stack->setCurrentIndex(0);
    }
}

// Unchecking the button emits toggled, and that slot does the actual cleanup. When the button is
// already unchecked, Qt emits nothing and the call has no effect.
void MoveListEditor::_leave_text_mode() { _tab.btn_history_edit_mode->setChecked(false); }

void MoveListEditor::_on_history_text_save() {
    try {
        if (!_tab.is_history_inline_edit_mode) return;
        const std::optional<std::vector<ReplayMove>> moves =
            moves_from_edit_text(_tab.txt_history_edit->toPlainText().toStdString());
        // A text is only written over the moves it was taken from. Loading another log
        // drops it already; this guards a live solve that replaced the shown moves since.
        const bool same_source = _text_log_id == _tab.active_log_id && _text_moves == _tab.moves_log;
        // Must come after the source comparison: leaving text mode clears _text_log_id and
        // _text_moves through the toggle slot.
        _leave_text_mode();
        if (moves && same_source) _store_edit(*moves, Rebuild::WHOLE_DISPLAY);
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Error saving the move text: ") + e.what());
    }
}

void MoveListEditor::_on_history_text_cancel() { _leave_text_mode(); }

void MoveListEditor::_on_log_loading(std::int64_t log_id) {
    // An absent _text_log_id never equals log_id, so a text taken from live moves is dropped on
    // any load. Loading the text's own log again keeps the text open.
    if (_tab.is_history_inline_edit_mode && _text_log_id != log_id) _leave_text_mode();
}

// Turns a row into an index that is valid for the tab's present moves. Rows without the role give
// nothing, and so does an index past the end: with 5 moves, 4 is accepted and 5 is not.
std::optional<std::size_t> MoveListEditor::_move_index_of(const QListWidgetItem* item) const {
    if (item == nullptr) return std::nullopt;
    const QVariant data = item->data(HISTORY_MOVE_INDEX_ROLE);
    if (!data.isValid()) return std::nullopt;
    const qlonglong index = data.toLongLong();
    if (index < 0 || static_cast<std::size_t>(index) >= _tab.moves_log.size()) return std::nullopt;
    return static_cast<std::size_t>(index);
}

// Returns null for marker rows, and a menu with a single entry for a spot below or beside the
// rows. The caller disposes of the menu.
QMenu* MoveListEditor::_build_moves_context_menu(const QPoint& position) {
    QListWidgetItem* item = _tab.lst_moves->itemAt(position);
    if (item == nullptr) {
        auto* menu = new QMenu(_tab.lst_moves);
        connect(menu->addAction(QStringLiteral("Add Move at End")), &QAction::triggered, this,
                [this] { _add_move_at_end(); });
        return menu;
    }
    if (is_history_marker_row(item->text().toStdString())) return nullptr;
    auto* menu = new QMenu(_tab.lst_moves);
    // The rows are rebuilt by an edit: the actions hold the row's number, not the item.
    const int row = _tab.lst_moves->row(item);
    // The inner lambda holds its own copy of edit because it runs after this function has
    // returned. The row is looked up again when the action fires, and nothing happens if it is
    // gone.
    auto on = [this, menu, row](const QString& text, auto&& edit) {
        connect(menu->addAction(text), &QAction::triggered, this, [this, row, edit] {
            if (QListWidgetItem* it = _tab.lst_moves->item(row)) edit(it);
        });
    };
    on(QStringLiteral("Edit Move Notation"), [this](QListWidgetItem* it) { _edit_move_notation(it); });
    on(QStringLiteral("Edit Move Time"), [this](QListWidgetItem* it) { _edit_move_time(it); });
    menu->addSeparator();
    on(QStringLiteral("Insert Move Before"), [this](QListWidgetItem* it) { _insert_move(it, true); });
    on(QStringLiteral("Insert Move After"), [this](QListWidgetItem* it) { _insert_move(it, false); });
    menu->addSeparator();
    on(QStringLiteral("Delete Move"), [this](QListWidgetItem* it) { _delete_move(it); });
    return menu;
}

void MoveListEditor::_on_moves_context_menu(const QPoint& position) {
    try {
        QMenu* menu = _build_moves_context_menu(position);
        if (menu == nullptr) return;
        // The position is in viewport coordinates, as itemAt expects too, so it is mapped from the
        // viewport and not from the list's frame. exec returns only once the menu has closed.
        menu->exec(_tab.lst_moves->viewport()->mapToGlobal(position));
        menu->deleteLater();
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Error in the move menu: ") + e.what());
    }
}

void MoveListEditor::_edit_move_notation(QListWidgetItem* item) {
    const std::optional<std::size_t> index = _move_index_of(item);
    if (!index) return;
    const HistoryRowParts parts = parse_history_row(item->text().toStdString());
    if (!parts.move_text) return;
    const std::optional<QString> text = prompts().get_text(&_tab, QStringLiteral("Edit Move Notation"),
                                                           QStringLiteral("Edit move notation:"), qs(*parts.move_text));
    // Cancelled, blank and unchanged input all end here without a write. Trimming serves these
    // checks only; set_move_notation receives the text as typed.
    if (!text || text->trimmed().isEmpty() || text->trimmed().toStdString() == *parts.move_text) return;
    std::vector<ReplayMove> moves = _tab.moves_log;
    if (set_move_notation(moves, *index, text->toStdString())) _store_edit(std::move(moves), Rebuild::HISTORY_ONLY);
}

void MoveListEditor::_edit_move_time(QListWidgetItem* item) {
    const std::optional<std::size_t> index = _move_index_of(item);
    if (!index) return;
    const HistoryRowParts parts = parse_history_row(item->text().toStdString());
    if (!parts.move_text || !parts.time_ms) return;
    const MoveTimeRange range = move_time_range(_tab.moves_log, *index, _tab.controller->final_display_time);
    // The three-argument form of arg fills all places in one pass, so a percent sign in the move
    // text cannot be taken for a placeholder.
    const QString label = QStringLiteral("Edit time for '%1'\n(Range: %2s - %3s)")
                              .arg(qs(_tab.moves_log[*index].move), seconds_text(range.min_ms),
                                   seconds_text(range.max_ms));
    const std::optional<double> value =
        prompts().get_double(&_tab, QStringLiteral("Edit Move Time"), label,
                             static_cast<double>(*parts.time_ms) / 1000.0, static_cast<double>(range.min_ms) / 1000.0,
                             static_cast<double>(range.max_ms) / 1000.0, 3);
    // Compared in milliseconds, the unit the row's time is held in, instead of as doubles.
    if (!value || editor_seconds_to_ms(*value) == *parts.time_ms) return;
    _apply_move_time_edit_v2(*index, *value);
}

void MoveListEditor::_apply_move_time_edit_v2(std::size_t index, double seconds) {
    std::vector<ReplayMove> moves = _tab.moves_log;
    if (!set_move_time(moves, index, editor_seconds_to_ms(seconds))) return;
    // This comes before the store, so even for a stored log the new time stays in memory while
    // both modes are on.
    if (_tab.is_time_edit_mode && _tab.is_move_edit_mode) {
        // The stage-time editor is open with Move Edit: its Save writes the times, its
        // Cancel puts the old ones back.
        _tab.moves_log = std::move(moves);
        _refresh_history_display();
        return;
    }
    _store_edit(std::move(moves), Rebuild::WHOLE_DISPLAY);
}

// The chosen row supplies both the index and the time passed to insert_move, so a row without a
// readable time cannot serve as the anchor. Only a cancelled prompt stops here; other text is
// judged by insert_move.
void MoveListEditor::_insert_move(QListWidgetItem* item, bool before) {
    const std::optional<std::size_t> index = _move_index_of(item);
    if (!index) return;
    const HistoryRowParts parts = parse_history_row(item->text().toStdString());
    if (!parts.move_text || !parts.time_ms) return;
    const std::optional<QString> text =
        prompts().get_text(&_tab, QStringLiteral("Insert Move"), QString::fromLatin1(ENTER_MOVE_LABEL));
    if (!text) return;
    std::vector<ReplayMove> moves = _tab.moves_log;
    if (insert_move(moves, *index, before, text->toStdString(), *parts.time_ms))
        _store_edit(std::move(moves), Rebuild::HISTORY_ONLY);
}

void MoveListEditor::_delete_move(QListWidgetItem* item) {
    const std::optional<std::size_t> index = _move_index_of(item);
    if (!index) return;
    const QString text = QStringLiteral("Delete move '%1'?").arg(qs(_tab.moves_log[*index].move));
    // Anything but Yes, including closing the dialog, keeps the move.
    if (prompts().question(&_tab, QStringLiteral("Delete Move"), text) != QMessageBox::Yes) return;
    std::vector<ReplayMove> moves = _tab.moves_log;
    if (delete_move(moves, *index)) _store_edit(std::move(moves), Rebuild::HISTORY_ONLY);
}

void MoveListEditor::_add_move_at_end() {
    // Needs at least one existing move; with an empty list the prompt does not open.
    if (_tab.moves_log.empty()) return;
    const std::optional<QString> text =
        prompts().get_text(&_tab, QStringLiteral("Add Move"), QString::fromLatin1(ENTER_MOVE_LABEL));
    if (!text) return;
    std::vector<ReplayMove> moves = _tab.moves_log;
    if (add_move_at_end(moves, text->toStdString())) _store_edit(std::move(moves), Rebuild::HISTORY_ONLY);
}

// The last step of both editing ways. The rebuild choice matters only for live moves, since a
// stored log is loaded again in full after its write.
void MoveListEditor::_store_edit(std::vector<ReplayMove> moves, Rebuild rebuild) {
    if (!_tab.active_log_id) {
        // Assigned before the redraw, because the list is rebuilt from the tab's moves.
        _tab.moves_log = std::move(moves);
        if (rebuild == Rebuild::WHOLE_DISPLAY)
            _tab._refresh_display();
        else
            _refresh_history_display();
        return;
    }
    // Copied so that the write, the messages and the reload name the same log even if a slot on
    // edit_written changes the active one.
    const std::int64_t log_id = *_tab.active_log_id;
    try {
        // The tab's own moves are left alone here, so a failed write keeps the old ones on screen.
        const std::optional<ReplayEditWrite> written =
            write_back_replay_edit(_tab.db_manager, log_id, _tab.splits, std::move(moves),
                                   _tab.controller->final_display_time);
        if (!written) {
            console_line("[Edit] Log " + std::to_string(log_id) + " no longer exists; nothing saved");
            return;
        }
        // Set before the signal so that a slot already finds the new backup. Each write replaces
        // the previous backup, which leaves one step to undo.
        _undo_backup = written->backup;
        emit edit_written(written->backup);
    } catch (const std::exception& e) {
        console_line("[Edit] Error saving log " + std::to_string(log_id) + ": " + e.what());
        prompts().critical(&_tab, QStringLiteral("Error"), QStringLiteral("Failed to save: %1").arg(qs(e.what())));
        return;
    }
    // Outside the try block, so an error while loading is not reported as a failed save.
    _tab._load_replay(log_id);
}

void MoveListEditor::_refresh_history_display() {
    if (_tab.moves_log.empty()) return;
    QListWidget& list = *_tab.lst_moves;
    // Read before clear, which resets the current row.
    const int current = list.currentRow();
    list.clear();
    for (const MoveListRow& r : refreshed_history_rows(_tab.current_scramble, _tab.moves_log)) {
        auto* item = new QListWidgetItem(qs(r.text));
        if (r.event_index) item->setData(Qt::UserRole, *r.event_index);
        // Set only on rows that stand for a move; _move_index_of relies on the role being absent
        // elsewhere.
        if (r.move_index) item->setData(HISTORY_MOVE_INDEX_ROLE, static_cast<qlonglong>(*r.move_index));
        list.addItem(item);
    }
    // The selection returns by row number, not by move, so after an insert it can rest on a
    // different move. If row 9 was selected and only 9 rows remain, none is selected here.
    if (current >= 0 && current < list.count()) list.setCurrentRow(current);
}

}  // namespace korvane
