#include "graphic/history_panel.h"

#include "core/console.h"
#include "graphic/move_list_editor_model.h"
#include "graphic/move_text_check.h"
#include "graphic/replay_edit_write_back.h"
#include "graphic/session_tree_model.h"
#include "graphic/stage_time_editor_model.h"
#include "widgets/prompts.h"

#include <QAction>
#include <QColor>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <string>

namespace korvane {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString seconds_text(std::int64_t ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 3); }

constexpr const char* ENTER_MOVE_LABEL = "Enter move notation (e.g., R, U', F2):";

// What the moves of the shown solve are checked against: its puzzle, its notation,
// its scramble, and its end (the largest split, or the total without splits, which
// the write-back gives the last move).
MoveTextPuzzle text_puzzle_of(const HistorySolve& solve) {
    MoveTextPuzzle p;
    p.cube_size = solve.cube_size;
    p.skewb_notation = solve.skewb_notation;
    p.scramble = solve.scramble;
    p.square1_hold = solve.square1_hold;
    p.end_ms = replay_edit_final_time(solve.splits, solve.total_ms);
    return p;
}

QString line_seconds(std::int64_t ms) { return seconds_text(ms) + QStringLiteral(" s"); }

QString move_line_error_text(const MoveLineError& e, const MoveTextPuzzle& puzzle) {
    const QString move = qs(e.move);
    const QString name = qs(size_group_label(puzzle.cube_size));
    QString reason;
    switch (e.fault) {
    case MoveLineFault::NO_MOVE: reason = QStringLiteral("The time has no move after it."); break;
    case MoveLineFault::NOT_A_TIME:
        reason = QStringLiteral("The line does not begin with a time in seconds.");
        break;
    case MoveLineFault::MORE_THAN_ONE_MOVE:
        reason = QStringLiteral("\"%1\" is more than one move: each line holds one time and one move.").arg(move);
        break;
    case MoveLineFault::NOT_A_MOVE:
        if (name == QStringLiteral("Skewb")) {
            const QString notation = puzzle.skewb_notation == "sarah" ? QStringLiteral("Sarah's") : QStringLiteral("WCA");
            reason = QStringLiteral("\"%1\" is not a Skewb move in %2 notation, the notation of this solve.")
                         .arg(move, notation);
        } else {
            reason = QStringLiteral("\"%1\" is not a %2 move.").arg(move, name);
        }
        break;
    case MoveLineFault::NOT_POSSIBLE_NOW:
        reason = QStringLiteral("\"%1\" cannot be made: the Square-1's shape blocks it after the moves before it.")
                     .arg(move);
        break;
    case MoveLineFault::BEFORE_PREVIOUS:
        reason = QStringLiteral("%1 is before the previous move at %2.").arg(line_seconds(e.time_ms), line_seconds(e.limit_ms));
        break;
    case MoveLineFault::AFTER_END:
        reason = QStringLiteral("%1 is after the end of the solve at %2.").arg(line_seconds(e.time_ms), line_seconds(e.limit_ms));
        break;
    }
    return QStringLiteral("Line %1: %2\n%3\n\nEach line is a time in seconds and one move, e.g. 0.150 R'. Nothing was saved.")
        .arg(e.line_number)
        .arg(qs(e.line), reason);
}

}  // namespace

HistoryPanel::HistoryPanel(DatabaseManager& db, std::function<HistorySolve()> shown_solve, QWidget* parent)
    : QGroupBox(QStringLiteral("History"), parent), _db(db), _shown_solve(std::move(shown_solve)) {
    setObjectName(QStringLiteral("history_panel"));
    auto* hvl = new QVBoxLayout(this);
    auto* hrow = new QHBoxLayout;
    _btn_history_edit_mode = new QPushButton(QStringLiteral("Edit Mode"), this);
    _btn_history_edit_mode->setObjectName(QStringLiteral("btn_history_edit_mode"));
    _btn_history_edit_mode->setCheckable(true);
    _btn_history_edit_mode->setToolTip(QStringLiteral("Switch to text edit mode for bulk editing"));
    _btn_history_save = new QPushButton(QStringLiteral("Save"), this);
    _btn_history_save->setObjectName(QStringLiteral("btn_history_save"));
    _btn_history_save->hide();
    _btn_history_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    _btn_history_cancel->setObjectName(QStringLiteral("btn_history_cancel"));
    _btn_history_cancel->hide();
    hrow->addWidget(_btn_history_edit_mode);
    hrow->addWidget(_btn_history_save);
    hrow->addWidget(_btn_history_cancel);
    hrow->addStretch(1);
    hvl->addLayout(hrow);
    _history_stack = new QStackedWidget(this);
    _history_stack->setObjectName(QStringLiteral("history_stack"));
    _lst_moves = new QListWidget(_history_stack);
    _lst_moves->setObjectName(QStringLiteral("lst_moves"));
    _lst_moves->setFocusPolicy(Qt::NoFocus);
    _lst_moves->setContextMenuPolicy(Qt::CustomContextMenu);
    _txt_history_edit = new QTextEdit(_history_stack);
    _txt_history_edit->setObjectName(QStringLiteral("txt_history_edit"));
    _txt_history_edit->setAcceptRichText(false);
    _txt_history_edit->setFontFamily(QStringLiteral("monospace"));
    _txt_history_edit->setPlaceholderText(QStringLiteral("Edit moves here...\nFormat: TIME MOVE (e.g., 0.150 R')"));
    _history_stack->addWidget(_lst_moves);
    _history_stack->addWidget(_txt_history_edit);
    hvl->addWidget(_history_stack, 1);

    connect(_lst_moves, &QListWidget::itemDoubleClicked, this, &HistoryPanel::_on_history_double_clicked);
    connect(_btn_history_edit_mode, &QPushButton::toggled, this, &HistoryPanel::_on_history_edit_mode_toggled);
    connect(_btn_history_save, &QPushButton::clicked, this, &HistoryPanel::_on_history_text_save);
    connect(_btn_history_cancel, &QPushButton::clicked, this, &HistoryPanel::_on_history_text_cancel);
    connect(_lst_moves, &QListWidget::customContextMenuRequested, this, &HistoryPanel::_on_moves_context_menu);
}

// ---- rows

void HistoryPanel::clear_rows() { _lst_moves->clear(); }

void HistoryPanel::add_row(const QString& text) { _lst_moves->addItem(text); }

void HistoryPanel::add_event_row(const QString& text, std::optional<int> event_index,
                                 std::optional<std::size_t> move_index) {
    auto* item = new QListWidgetItem(text, _lst_moves);
    if (event_index) item->setData(Qt::UserRole, *event_index);
    if (move_index) item->setData(HISTORY_MOVE_INDEX_ROLE, static_cast<qlonglong>(*move_index));
}

void HistoryPanel::show_rows(const std::vector<ReplayHistoryRow>& rows, bool dark) {
    for (const ReplayHistoryRow& r : rows) {
        auto* item = new QListWidgetItem(QString::fromStdString(r.text));
        if (r.event_index) item->setData(Qt::UserRole, *r.event_index);
        if (r.move_index) item->setData(HISTORY_MOVE_INDEX_ROLE, static_cast<qlonglong>(*r.move_index));
        if (r.notation) item->setForeground(QColor(dark ? "#AAAAFF" : "#3333AA"));
        _lst_moves->addItem(item);
    }
}

void HistoryPanel::show_moves(const std::string& scramble, const std::vector<ReplayMove>& moves) {
    if (moves.empty()) return;
    const int current = _lst_moves->currentRow();
    _lst_moves->clear();
    for (const MoveListRow& r : refreshed_history_rows(scramble, moves)) add_event_row(qs(r.text), r.event_index, r.move_index);
    if (current >= 0 && current < _lst_moves->count()) _lst_moves->setCurrentRow(current);
}

void HistoryPanel::scroll_to_bottom() { _lst_moves->scrollToBottom(); }

void HistoryPanel::scroll_to_row(int row) {
    if (row < 0 || row >= _lst_moves->count()) return;
    _lst_moves->setCurrentRow(row);
    _lst_moves->scrollToItem(_lst_moves->item(row), QAbstractItemView::PositionAtCenter);
}

void HistoryPanel::_on_history_double_clicked(QListWidgetItem* item) {
    if (item == nullptr) return;
    const QVariant index = item->data(Qt::UserRole);
    // Rows without an event (the live solve's, a cross hint's set-up row) do nothing.
    if (!index.isValid() || index.toInt() < 0) return;
    emit row_activated(index.toInt());
}

// ---- the text mode

void HistoryPanel::_on_history_edit_mode_toggled(bool checked) {
    _is_history_inline_edit_mode = checked;
    if (checked) {
        const HistorySolve solve = _shown_solve();
        _text_log_id = solve.log_id;
        _text_moves = solve.moves;
        _btn_history_edit_mode->setStyleSheet(QStringLiteral("background-color: #4CAF50; color: white;"));
        _btn_history_save->show();
        _btn_history_cancel->show();
        _txt_history_edit->setPlainText(qs(moves_to_edit_text(solve.moves)));
        _history_stack->setCurrentIndex(1);
    } else {
        _text_log_id.reset();
        _text_moves.clear();
        _btn_history_edit_mode->setStyleSheet(QString());
        _btn_history_save->hide();
        _btn_history_cancel->hide();
        _history_stack->setCurrentIndex(0);
    }
}

void HistoryPanel::_leave_text_mode() { _btn_history_edit_mode->setChecked(false); }

void HistoryPanel::_on_history_text_save() {
    try {
        if (!_is_history_inline_edit_mode) return;
        const HistorySolve solve = _shown_solve();
        // A text is only written over the moves it was taken from. Loading another log
        // drops it already; this guards a live solve that replaced the shown moves since.
        const bool same_source = _text_log_id == solve.log_id && _text_moves == solve.moves;
        const MoveTextPuzzle puzzle = text_puzzle_of(solve);
        const MoveTextCheck checked = check_move_text(_txt_history_edit->toPlainText().toStdString(), puzzle);
        if (checked.error && same_source) {
            // The text stays open so the line can be mended; the log is untouched.
            prompts().warning(this, QStringLiteral("Moves Not Saved"), move_line_error_text(*checked.error, puzzle));
            return;
        }
        _leave_text_mode();
        if (!checked.moves.empty() && same_source) _store_edit(solve, checked.moves, Rebuild::WHOLE_DISPLAY);
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Error saving the move text: ") + e.what());
    }
}

void HistoryPanel::_on_history_text_cancel() { _leave_text_mode(); }

void HistoryPanel::log_loading(std::int64_t log_id) {
    if (_is_history_inline_edit_mode && _text_log_id != log_id) _leave_text_mode();
}

// ---- single moves

std::optional<std::size_t> HistoryPanel::_move_index_of(const QListWidgetItem* item, const HistorySolve& solve) const {
    if (item == nullptr) return std::nullopt;
    const QVariant data = item->data(HISTORY_MOVE_INDEX_ROLE);
    if (!data.isValid()) return std::nullopt;
    const qlonglong index = data.toLongLong();
    if (index < 0 || static_cast<std::size_t>(index) >= solve.moves.size()) return std::nullopt;
    return static_cast<std::size_t>(index);
}

QMenu* HistoryPanel::moves_context_menu(const QPoint& position) {
    QListWidgetItem* item = _lst_moves->itemAt(position);
    if (item == nullptr) {
        auto* menu = new QMenu(_lst_moves);
        connect(menu->addAction(QStringLiteral("Add Move at End")), &QAction::triggered, this,
                [this] { _add_move_at_end(); });
        return menu;
    }
    if (is_history_marker_row(item->text().toStdString())) return nullptr;
    auto* menu = new QMenu(_lst_moves);
    // The rows are rebuilt by an edit: the actions hold the row's number, not the item.
    const int row = _lst_moves->row(item);
    auto on = [this, menu, row](const QString& text, auto&& edit) {
        connect(menu->addAction(text), &QAction::triggered, this, [this, row, edit] {
            if (QListWidgetItem* it = _lst_moves->item(row)) edit(it);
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

void HistoryPanel::_on_moves_context_menu(const QPoint& position) {
    try {
        QMenu* menu = moves_context_menu(position);
        if (menu == nullptr) return;
        menu->exec(_lst_moves->viewport()->mapToGlobal(position));
        menu->deleteLater();
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Error in the move menu: ") + e.what());
    }
}

void HistoryPanel::_edit_move_notation(QListWidgetItem* item) {
    const HistorySolve solve = _shown_solve();
    const std::optional<std::size_t> index = _move_index_of(item, solve);
    if (!index) return;
    const HistoryRowParts parts = parse_history_row(item->text().toStdString());
    if (!parts.move_text) return;
    const std::optional<QString> text = prompts().get_text(this, QStringLiteral("Edit Move Notation"),
                                                           QStringLiteral("Edit move notation:"), qs(*parts.move_text));
    if (!text || text->trimmed().isEmpty() || text->trimmed().toStdString() == *parts.move_text) return;
    std::vector<ReplayMove> moves = solve.moves;
    if (set_move_notation(moves, *index, text->toStdString())) _store_edit(solve, std::move(moves), Rebuild::HISTORY_ONLY);
}

void HistoryPanel::_edit_move_time(QListWidgetItem* item) {
    const HistorySolve solve = _shown_solve();
    const std::optional<std::size_t> index = _move_index_of(item, solve);
    if (!index) return;
    const HistoryRowParts parts = parse_history_row(item->text().toStdString());
    if (!parts.move_text || !parts.time_ms) return;
    const MoveTimeRange range = move_time_range(solve.moves, *index, solve.total_ms);
    const QString label = QStringLiteral("Edit time for '%1'\n(Range: %2s - %3s)")
                              .arg(qs(solve.moves[*index].move), seconds_text(range.min_ms),
                                   seconds_text(range.max_ms));
    const std::optional<double> value =
        prompts().get_double(this, QStringLiteral("Edit Move Time"), label,
                             static_cast<double>(*parts.time_ms) / 1000.0, static_cast<double>(range.min_ms) / 1000.0,
                             static_cast<double>(range.max_ms) / 1000.0, 3);
    if (!value || editor_seconds_to_ms(*value) == *parts.time_ms) return;
    _apply_move_time_edit_v2(*index, *value);
}

void HistoryPanel::_apply_move_time_edit_v2(std::size_t index, double seconds) {
    const HistorySolve solve = _shown_solve();
    std::vector<ReplayMove> moves = solve.moves;
    if (!set_move_time(moves, index, editor_seconds_to_ms(seconds))) return;
    if (solve.move_edit_open) {
        // The stage-time editor is open with Move Edit: its Save writes the times, its
        // Cancel puts the old ones back.
        emit moves_edited(moves, false);
        return;
    }
    _store_edit(solve, std::move(moves), Rebuild::WHOLE_DISPLAY);
}

void HistoryPanel::_insert_move(QListWidgetItem* item, bool before) {
    const HistorySolve solve = _shown_solve();
    const std::optional<std::size_t> index = _move_index_of(item, solve);
    if (!index) return;
    const HistoryRowParts parts = parse_history_row(item->text().toStdString());
    if (!parts.move_text || !parts.time_ms) return;
    const std::optional<QString> text =
        prompts().get_text(this, QStringLiteral("Insert Move"), QString::fromLatin1(ENTER_MOVE_LABEL));
    if (!text) return;
    std::vector<ReplayMove> moves = solve.moves;
    if (insert_move(moves, *index, before, text->toStdString(), *parts.time_ms))
        _store_edit(solve, std::move(moves), Rebuild::HISTORY_ONLY);
}

void HistoryPanel::_delete_move(QListWidgetItem* item) {
    const HistorySolve solve = _shown_solve();
    const std::optional<std::size_t> index = _move_index_of(item, solve);
    if (!index) return;
    const QString text = QStringLiteral("Delete move '%1'?").arg(qs(solve.moves[*index].move));
    if (prompts().question(this, QStringLiteral("Delete Move"), text) != QMessageBox::Yes) return;
    std::vector<ReplayMove> moves = solve.moves;
    if (delete_move(moves, *index)) _store_edit(solve, std::move(moves), Rebuild::HISTORY_ONLY);
}

void HistoryPanel::_add_move_at_end() {
    const HistorySolve solve = _shown_solve();
    if (solve.moves.empty()) return;
    const std::optional<QString> text =
        prompts().get_text(this, QStringLiteral("Add Move"), QString::fromLatin1(ENTER_MOVE_LABEL));
    if (!text) return;
    std::vector<ReplayMove> moves = solve.moves;
    if (add_move_at_end(moves, text->toStdString())) _store_edit(solve, std::move(moves), Rebuild::HISTORY_ONLY);
}

void HistoryPanel::_store_edit(const HistorySolve& solve, std::vector<ReplayMove> moves, Rebuild rebuild) {
    // One move changed can block a later slice as well as its own: the replay would
    // skip it and end elsewhere, so such an edit is not made.
    if (const std::optional<std::size_t> blocked = first_blocked_move(moves, text_puzzle_of(solve))) {
        const QString move = qs(moves[*blocked].move);
        prompts().warning(this, QStringLiteral("Moves Not Saved"),
                          QStringLiteral("Move %1: %2\n\"%2\" cannot be made: the Square-1's shape blocks it after the "
                                         "moves before it.\n\nNothing was saved.")
                              .arg(*blocked + 1)
                              .arg(move));
        return;
    }
    if (!solve.log_id) {
        emit moves_edited(moves, rebuild == Rebuild::WHOLE_DISPLAY);
        return;
    }
    const std::int64_t log_id = *solve.log_id;
    try {
        const std::optional<ReplayEditWrite> written =
            write_back_replay_edit(_db, log_id, solve.splits, std::move(moves), solve.total_ms);
        if (!written) {
            console_line("[Edit] Log " + std::to_string(log_id) + " no longer exists; nothing saved");
            return;
        }
        _undo_backup = written->backup;
    } catch (const std::exception& e) {
        console_line("[Edit] Error saving log " + std::to_string(log_id) + ": " + e.what());
        prompts().critical(this, QStringLiteral("Error"), QStringLiteral("Failed to save: %1").arg(qs(e.what())));
        return;
    }
    emit log_rewritten(log_id, *_undo_backup);
}

}  // namespace korvane
