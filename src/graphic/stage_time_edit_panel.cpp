#include "graphic/stage_time_edit_panel.h"

#include "core/console.h"
#include "core/translation_manager.h"
#include "graphic/timed_solve_rules.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"
#include "storage/time_attack_store.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

namespace korvane {

namespace {

QString stage_qs(const std::string& text) { return QString::fromStdString(text); }
QString qv(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

const QColor STAGE_TIME_COLOR(60, 60, 80);
const QColor STAGE_TPS_COLOR(60, 80, 60);
const QColor ALL_TIME_COLOR(80, 60, 60);
const QColor NO_COLOR(0, 0, 0, 0);

void set_editable(QTableWidgetItem* item, bool editable, const QColor& color) {
    if (item == nullptr) return;
    item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    item->setBackground(editable ? color : NO_COLOR);
    // Light text on the dark editing colours in every theme; the theme's own elsewhere.
    item->setForeground(editable ? QBrush(Qt::white) : QBrush());
}

QString cell_text(const QTableWidget& table, int row, int col) {
    const QTableWidgetItem* item = table.item(row, col);
    return item ? item->text() : QString();
}

QCheckBox* lock_box(const QTableWidget& table, int row) {
    return qobject_cast<QCheckBox*>(table.cellWidget(row, 3));
}

QPushButton* unfocused_panel_button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

StageTimeEditPanel::StageTimeEditPanel(DatabaseManager& db, std::function<StageEditSolve()> shown_solve,
                                       QWidget* parent)
    : QWidget(parent), _db(db), _shown_solve(std::move(shown_solve)) {
    setObjectName(QStringLiteral("stage_time_edit_panel"));
    auto* cv = new QVBoxLayout(this);
    auto* edit_row = new QHBoxLayout;
    _btn_edit_start = unfocused_panel_button(korvane::tr("edit_times"), this);
    _btn_edit_start->setObjectName(QStringLiteral("btn_edit_start"));
    _btn_edit_start->setToolTip(QStringLiteral("Start editing lap times"));
    _btn_edit_save = unfocused_panel_button(korvane::tr("save"), this);
    _btn_edit_save->setObjectName(QStringLiteral("btn_edit_save"));
    _btn_edit_save->setToolTip(QStringLiteral("Save edited times"));
    _btn_edit_save->hide();
    _btn_edit_cancel = unfocused_panel_button(korvane::tr("cancel"), this);
    _btn_edit_cancel->setObjectName(QStringLiteral("btn_edit_cancel"));
    _btn_edit_cancel->setToolTip(QStringLiteral("Cancel editing"));
    _btn_edit_cancel->hide();
    _btn_undo = unfocused_panel_button(QStringLiteral("Undo"), this);
    _btn_undo->setObjectName(QStringLiteral("btn_undo"));
    _btn_undo->setToolTip(QStringLiteral("Undo last save"));
    _btn_undo->setEnabled(false);
    _chk_move_edit = new QCheckBox(QStringLiteral("Move Edit"), this);
    _chk_move_edit->setFocusPolicy(Qt::NoFocus);
    _chk_move_edit->setObjectName(QStringLiteral("chk_move_edit"));
    _chk_move_edit->setToolTip(QStringLiteral("Enable individual move time editing (locks all stages)"));
    _chk_move_edit->hide();
    _lbl_edit_info = new QLabel(this);
    _lbl_edit_info->setObjectName(QStringLiteral("lbl_edit_info"));
    _lbl_edit_info->setTextFormat(Qt::PlainText);
    _lbl_edit_info->setStyleSheet(QStringLiteral("color: #888; font-size: 10px;"));
    _lbl_edit_info->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{_btn_edit_start, _btn_edit_save, _btn_edit_cancel, _btn_undo,
                                                      _chk_move_edit})
        edit_row->addWidget(w);
    edit_row->addStretch(1);
    cv->addLayout(edit_row);
    // A line of its own: beside the buttons the editor's totals would be cut off.
    cv->addWidget(_lbl_edit_info);
    _tbl_splits = new QTableWidget(0, 4, this);
    _tbl_splits->setObjectName(QStringLiteral("tbl_splits"));
    _tbl_splits->setHorizontalHeaderLabels({QStringLiteral("Stage"), QStringLiteral("Time (Lap)"),
                                            QStringLiteral("TPS(moves)"), QStringLiteral("Lock")});
    _tbl_splits->setFocusPolicy(Qt::NoFocus);
    for (int c = 0; c < 3; ++c) _tbl_splits->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    _tbl_splits->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
    _tbl_splits->setColumnWidth(3, 40);
    cv->addWidget(_tbl_splits, 1);

    // Cells become editable only while the edit mode is open; outside it a double
    // click on a stage time is the quick lap edit, not an inline editor.
    _tbl_splits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(_btn_edit_start, &QPushButton::clicked, this, &StageTimeEditPanel::_on_edit_mode_start);
    connect(_btn_edit_save, &QPushButton::clicked, this, &StageTimeEditPanel::_on_edit_mode_save);
    connect(_btn_edit_cancel, &QPushButton::clicked, this, &StageTimeEditPanel::_on_edit_mode_cancel);
    connect(_btn_undo, &QPushButton::clicked, this, &StageTimeEditPanel::_on_undo);
    connect(_chk_move_edit, &QCheckBox::toggled, this, &StageTimeEditPanel::_on_move_edit_toggled);
    connect(_tbl_splits, &QTableWidget::cellChanged, this, &StageTimeEditPanel::_on_split_cell_changed);
    connect(_tbl_splits, &QTableWidget::cellDoubleClicked, this, &StageTimeEditPanel::_on_split_cell_double_clicked);
}

void StageTimeEditPanel::update_ui_text() {
    _btn_edit_start->setText(korvane::tr("edit_times"));
    _btn_edit_save->setText(korvane::tr("save"));
    _btn_edit_cancel->setText(korvane::tr("cancel"));
}

// ---- rows

void StageTimeEditPanel::clear_rows() { _tbl_splits->setRowCount(0); }

void StageTimeEditPanel::add_split_row(const std::string& stage, std::int64_t ms) {
    const int row = _tbl_splits->rowCount();
    _tbl_splits->insertRow(row);
    _tbl_splits->setItem(row, 0, new QTableWidgetItem(stage_qs(stage)));
    _tbl_splits->setItem(row, 1, new QTableWidgetItem(stage_qs(split_time_text(ms))));
    _tbl_splits->setItem(row, 2, new QTableWidgetItem(QStringLiteral("-")));
    auto* lock = new QCheckBox(_tbl_splits);
    lock->setToolTip(QStringLiteral("Lock this stage time"));
    lock->setFocusPolicy(Qt::NoFocus);
    _tbl_splits->setCellWidget(row, 3, lock);
}

void StageTimeEditPanel::show_rows(const std::vector<ReplaySplitRow>& rows) {
    for (const ReplaySplitRow& r : rows) {
        const int row = _tbl_splits->rowCount();
        _tbl_splits->insertRow(row);
        _tbl_splits->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(r.stage)));
        _tbl_splits->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(r.time_text)));
        _tbl_splits->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(r.tps_text)));
        auto* lock = new QCheckBox(_tbl_splits);
        lock->setFocusPolicy(Qt::NoFocus);
        if (r.is_total) {
            lock->setChecked(true);
            lock->setToolTip(QStringLiteral("Lock ALL time (uncheck to edit)"));
        } else {
            lock->setToolTip(QStringLiteral("Lock this stage time"));
        }
        connect(lock, &QCheckBox::toggled, this,
                [this, stage = QString::fromStdString(r.stage)](bool on) { _on_lock_checkbox_changed(stage, on); });
        _tbl_splits->setCellWidget(row, 3, lock);
    }
}

std::vector<SplitsTableRow> StageTimeEditPanel::table_rows() const {
    std::vector<SplitsTableRow> table;
    for (int r = 0; r < _tbl_splits->rowCount(); ++r) {
        const QTableWidgetItem* stage = _tbl_splits->item(r, 0);
        const QTableWidgetItem* tps = _tbl_splits->item(r, 2);
        table.push_back({stage ? stage->text().toStdString() : std::string(),
                         tps ? tps->text().toStdString() : std::string()});
    }
    return table;
}

void StageTimeEditPanel::set_undo_backup(const TimeAttackEditBackup& backup) {
    _undo_backup = backup;
    _btn_undo->setEnabled(true);
}

// ---- opening and closing

void StageTimeEditPanel::_on_edit_mode_start() {
    try {
        if (_is_time_edit_mode) return;
        const StageEditSolve solve = _shown_solve();
        if (solve.splits.empty() && solve.moves.empty()) {
            prompts().warning(this, QStringLiteral("Warning"), QStringLiteral("No data to edit. Please select a replay log."));
            return;
        }
        if (!solve.log_id) {
            prompts().warning(this, QStringLiteral("Warning"), korvane::tr("edit_mode_select_log"));
            return;
        }
        // A running playback would keep moving the cube under the edit.
        emit playback_stop_wanted();
        _is_time_edit_mode = true;
        _is_move_edit_mode = false;
        _original_splits = solve.splits;
        _original_moves_log = solve.moves;
        _edit_log_id = solve.log_id;
        _edit_model.emplace(solve.splits, solve.moves, solve.total_ms);

        _btn_edit_start->hide();
        _btn_edit_save->show();
        _btn_edit_cancel->show();
        {
            const QSignalBlocker quiet(_chk_move_edit);
            _chk_move_edit->setChecked(false);
        }
        _chk_move_edit->show();
        _lbl_edit_info->show();
        // The work data starts unlocked: boxes set outside the editor (where they only
        // steer the quick lap edit) would show locks it does not hold.
        for (int r = 0; r < _tbl_splits->rowCount(); ++r) {
            QCheckBox* box = lock_box(*_tbl_splits, r);
            if (box == nullptr || cell_text(*_tbl_splits, r, 0) == qv(STAGE_ALL_ROW)) continue;
            const QSignalBlocker quiet(box);
            box->setChecked(false);
        }
        // Also without splits: the "ALL" row's total becomes editable through its Lock box.
        _update_splits_table_edit_mode(true);
        _update_edit_info_label();
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Opening the editor failed: ") + e.what());
        exit_edit_mode();
    }
}

void StageTimeEditPanel::exit_edit_mode() {
    _is_time_edit_mode = false;
    _is_move_edit_mode = false;
    _edit_model.reset();
    _edit_log_id.reset();
    _original_splits.clear();
    _original_moves_log.clear();
    _btn_edit_start->show();
    _btn_edit_save->hide();
    _btn_edit_cancel->hide();
    _lbl_edit_info->hide();
    _lbl_edit_info->clear();
    {
        const QSignalBlocker quiet(_chk_move_edit);
        _chk_move_edit->setChecked(false);
    }
    _chk_move_edit->hide();
    for (int r = 0; r < _tbl_splits->rowCount(); ++r)
        if (QCheckBox* box = lock_box(*_tbl_splits, r)) box->setEnabled(true);
    _update_splits_table_edit_mode(false);
}

void StageTimeEditPanel::_update_splits_table_edit_mode(bool edit_mode) {
    const QSignalBlocker quiet(_tbl_splits);
    _tbl_splits->setEditTriggers(edit_mode ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                QAbstractItemView::AnyKeyPressed
                                          : QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < _tbl_splits->rowCount(); ++r) {
        const QString stage = cell_text(*_tbl_splits, r, 0);
        set_editable(_tbl_splits->item(r, 0), false, NO_COLOR);
        if (stage == qv(STAGE_F2L_ALL)) {
            // Derived from "F2L #4": shown, never typed into.
            set_editable(_tbl_splits->item(r, 1), false, NO_COLOR);
            set_editable(_tbl_splits->item(r, 2), false, NO_COLOR);
        } else if (stage == qv(STAGE_ALL_ROW)) {
            const QCheckBox* box = lock_box(*_tbl_splits, r);
            const bool unlocked = box != nullptr && !box->isChecked();
            set_editable(_tbl_splits->item(r, 1), edit_mode && unlocked, ALL_TIME_COLOR);
            set_editable(_tbl_splits->item(r, 2), false, NO_COLOR);
        } else {
            set_editable(_tbl_splits->item(r, 1), edit_mode, STAGE_TIME_COLOR);
            set_editable(_tbl_splits->item(r, 2), edit_mode, STAGE_TPS_COLOR);
        }
    }
}

// ---- typed values and locks

void StageTimeEditPanel::_on_split_cell_changed(int row, int col) {
    if (!_is_time_edit_mode || !_edit_model) return;
    try {
        const QTableWidgetItem* stage_item = _tbl_splits->item(row, 0);
        const QTableWidgetItem* item = _tbl_splits->item(row, col);
        if (stage_item == nullptr || item == nullptr) return;
        const std::string stage = stage_item->text().toStdString();
        if (stage == STAGE_F2L_ALL) return;
        const std::string text = item->text().toStdString();
        if (stage == STAGE_ALL_ROW) {
            if (col == 1) _edit_model->apply_total_text(text);
        } else {
            const std::optional<std::size_t> index = _edit_model->entry_index(stage);
            if (!index) return;
            bool taken = false;
            if (col == 1) taken = _edit_model->apply_time_text(*index, text);
            if (col == 2) taken = _edit_model->apply_tps_text(*index, text);
            if (taken) {
                if (QCheckBox* box = lock_box(*_tbl_splits, row)) {
                    const QSignalBlocker quiet(box);
                    box->setChecked(true);
                }
            }
        }
        // Also after a text that was not taken: the cell shows the work data again.
        _update_edit_info_label();
        _update_edit_table_display();
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Reading a typed value failed: ") + e.what());
    }
}

void StageTimeEditPanel::_on_lock_checkbox_changed(const QString& stage_name, bool checked) {
    if (!_is_time_edit_mode || !_edit_model) return;
    if (stage_name == qv(STAGE_ALL_ROW)) {
        // The total is editable exactly while its box is cleared.
        _update_splits_table_edit_mode(true);
    } else if (const auto index = _edit_model->entry_index(stage_name.toStdString())) {
        _edit_model->set_locked(*index, checked);
        _update_edit_table_display();
    }
    _update_edit_info_label();
}

void StageTimeEditPanel::_on_move_edit_toggled(bool checked) {
    if (!_is_time_edit_mode || !_edit_model) return;
    _is_move_edit_mode = checked;
    if (checked) _edit_model->lock_all();
    for (int r = 0; r < _tbl_splits->rowCount(); ++r) {
        QCheckBox* box = lock_box(*_tbl_splits, r);
        if (box == nullptr) continue;
        if (checked) {
            const QSignalBlocker quiet(box);
            box->setChecked(true);
        }
        box->setEnabled(!checked);
    }
    // The "ALL" box is set now too: its total is no longer editable.
    _update_splits_table_edit_mode(true);
    if (checked) {
        _lbl_edit_info->setText(QStringLiteral("Move Edit Mode: Edit individual move times in History"));
        _update_edit_table_display();
    } else {
        _update_edit_info_label();
    }
}

void StageTimeEditPanel::_update_edit_info_label() {
    if (!_edit_model || !_edit_model->has_work_data()) {
        _lbl_edit_info->clear();
        return;
    }
    const StageEditInfoLine line = _edit_model->info_line();
    _lbl_edit_info->setText(stage_qs(line.text));
    _lbl_edit_info->setStyleSheet(stage_qs(line.style));
}

void StageTimeEditPanel::_update_edit_table_display() {
    if (!_edit_model) return;
    const QSignalBlocker quiet(_tbl_splits);
    const StageEditTableTexts texts = _edit_model->table_texts();
    auto first_row = [this](std::string_view stage) {
        const QString name = qv(stage);
        for (int r = 0; r < _tbl_splits->rowCount(); ++r)
            if (cell_text(*_tbl_splits, r, 0) == name) return r;
        return -1;
    };
    auto set_text = [this](int row, int col, const std::string& text) {
        if (QTableWidgetItem* item = _tbl_splits->item(row, col)) item->setText(stage_qs(text));
    };
    for (const StageEditRowTexts& r : texts.rows) {
        const int row = first_row(r.stage);
        if (row < 0) continue;
        set_text(row, 1, r.time_text);
        set_text(row, 2, r.tps_text);
    }
    if (texts.f2l_all_time_text) {
        const int row = first_row(STAGE_F2L_ALL);
        if (row >= 0) set_text(row, 1, *texts.f2l_all_time_text);
    }
    const int all = first_row(STAGE_ALL_ROW);
    if (all >= 0) {
        set_text(all, 1, texts.all_time_text);
        // Without stages the model counts no moves: the stored count stays shown.
        if (_edit_model->has_work_data()) set_text(all, 2, texts.all_tps_text);
    }
}

// ---- save, cancel, undo

void StageTimeEditPanel::_on_edit_mode_save() {
    if (!_is_time_edit_mode || !_edit_model || !_edit_log_id) return;
    try {
        const StageEditSolve solve = _shown_solve();
        const StageEditSaveResult result = _edit_model->save(solve.moves, _is_move_edit_mode);
        if (!result.ok) {
            prompts().warning(this, QStringLiteral("Error"), stage_qs(result.error));
            return;
        }
        const std::int64_t log_id = *_edit_log_id;
        if (!result.changed) {
            // Nothing was edited: nothing is written, and no "Saved" claims otherwise.
            exit_edit_mode();
            emit edit_closed(solve.splits, solve.moves);
            return;
        }
        // A failed write keeps the edit mode open with everything as typed.
        if (!_save_edited_replay_to_db(log_id, solve.total_ms, result.splits, result.moves, result.final_time)) return;
        exit_edit_mode();
        emit log_rewritten(log_id);
        prompts().information(this, QStringLiteral("Saved"), korvane::tr("edit_saved"));
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Save failed: ") + e.what());
        prompts().critical(this, QStringLiteral("Error"), QStringLiteral("Save failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void StageTimeEditPanel::_on_edit_mode_cancel() {
    if (!_is_time_edit_mode) return;
    try {
        const std::vector<StageSplit> original_splits = _original_splits;
        const std::vector<ReplayMove> original_moves = _original_moves_log;
        exit_edit_mode();
        emit edit_closed(original_splits, original_moves);
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Cancel failed: ") + e.what());
    }
}

bool StageTimeEditPanel::_save_edited_replay_to_db(std::int64_t log_id, std::int64_t shown_total,
                                                   const std::vector<StageSplit>& new_splits,
                                              std::vector<ReplayMove> new_moves,
                                              std::optional<std::int64_t> final_time) {
    try {
        std::int64_t total = shown_total;
        if (final_time) {
            total = *final_time;
        } else if (!new_splits.empty()) {
            total = std::max_element(new_splits.begin(), new_splits.end(), [](const StageSplit& a, const StageSplit& b) {
                        return a.time < b.time;
                    })->time;
        }
        set_last_solve_move_time(new_moves, total);

        std::optional<TimeAttackEditBackup> backup = _db.time_attack().read_ta_log_edit_backup(log_id);
        if (!backup || !_db.time_attack().write_ta_log_edit(log_id, total, new_splits, new_moves)) {
            console_line("[Edit] Log " + std::to_string(log_id) + " no longer exists; nothing was saved");
            prompts().warning(this, QStringLiteral("Error"),
                              QStringLiteral("The log no longer exists. Nothing was saved."));
            return false;
        }
        // The backup is replaced only once the new rows are in: a failed write
        // leaves the earlier undo as it was.
        _undo_backup = std::move(backup);
        _btn_undo->setEnabled(true);
        // The Stats tab's Graphic Mode figures read these totals.
        emit stored_solves_changed();
        return true;
    } catch (const std::exception& e) {
        console_line("[Edit] Failed to save log " + std::to_string(log_id) + ": " + e.what());
        prompts().critical(this, QStringLiteral("Error"),
                           QStringLiteral("Could not save the log. Nothing was changed.\n%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

void StageTimeEditPanel::_on_undo() {
    try {
        if (!_undo_backup) {
            prompts().warning(this, QStringLiteral("Undo"), QStringLiteral("No changes to undo."));
            return;
        }
        if (_shown_solve().log_id != _undo_backup->log_id) {
            prompts().warning(this, QStringLiteral("Undo"), QStringLiteral("Cannot undo: different log is selected."));
            return;
        }
        if (prompts().question(this, QStringLiteral("Confirm Undo"),
                               QStringLiteral("Restore the data to the state before last save?"),
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        const std::int64_t log_id = _undo_backup->log_id;
        bool restored = false;
        try {
            restored = _db.time_attack().restore_ta_log_edit(*_undo_backup);
        } catch (const std::exception& e) {
            // The backup stays: the user can try again.
            console_line("[Edit] Undo of log " + std::to_string(log_id) + " failed: " + e.what());
            prompts().critical(this, QStringLiteral("Error"),
                               QStringLiteral("Could not undo the last save. Nothing was changed.\n%1")
                                   .arg(QString::fromUtf8(e.what())));
            return;
        }
        _undo_backup.reset();
        _btn_undo->setEnabled(false);
        emit stored_solves_changed();
        if (!restored) {
            console_line("[Edit] Log " + std::to_string(log_id) + " no longer exists; nothing to undo");
            prompts().warning(this, QStringLiteral("Undo"), QStringLiteral("The log no longer exists."));
            return;
        }
        emit log_rewritten(log_id);
        prompts().information(this, QStringLiteral("Undo"), QStringLiteral("Changes have been undone."));
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Undo failed: ") + e.what());
    }
}

// ---- quick lap edit

void StageTimeEditPanel::_on_split_cell_double_clicked(int row, int col) {
    // Not in the editor (a double click edits the cell there), and not under a running
    // solve, whose live laps are still being written.
    if (_is_time_edit_mode || col != 1 || row < 0) return;
    try {
        const StageEditSolve solve = _shown_solve();
        if (solve.running) return;
        const QString stage = cell_text(*_tbl_splits, row, 0);
        if (stage.isEmpty() || stage == qv(STAGE_ALL_ROW)) return;
        // The table's rows are the splits in time order; a row that does not match
        // its split (a table from elsewhere) is left alone.
        const std::vector<StageSplit> ordered = splits_in_time_order(solve.splits);
        const auto index = static_cast<std::size_t>(row);
        if (index >= ordered.size() || stage_qs(ordered[index].stage) != stage) return;
        const std::optional<QuickLapBounds> bounds = quick_lap_bounds(solve.splits, index);
        if (!bounds) return;
        const std::int64_t old_ms = ordered[index].time;
        QString label = QStringLiteral("Enter new cumulative time for '%1' (seconds):").arg(stage);
        // The dialog's label guesses the text format; a stage name from a file that
        // looks like markup is shown as the characters it is.
        if (Qt::mightBeRichText(label)) label = Qt::convertFromPlainText(label);
        const std::optional<double> seconds = prompts().get_double(this, QStringLiteral("Edit Lap Time"), label,
                                                                   old_ms / 1000.0, bounds->min_ms / 1000.0,
                                                                   bounds->max_ms / 1000.0, 3);
        if (!seconds || std::abs(*seconds - old_ms / 1000.0) < 0.001) return;

        std::vector<bool> unlocked_rows;
        for (std::size_t r = 0; r < ordered.size(); ++r) {
            const QCheckBox* box = lock_box(*_tbl_splits, static_cast<int>(r));
            unlocked_rows.push_back(box == nullptr || !box->isChecked());
        }
        const std::optional<QuickLapResult> result =
            apply_quick_lap_edit(solve.splits, solve.moves, index, editor_seconds_to_ms(*seconds), solve.total_ms,
                                 unlocked_rows);
        if (!result) return;
        if (solve.log_id) {
            const std::int64_t log_id = *solve.log_id;
            if (_save_edited_replay_to_db(log_id, solve.total_ms, result->splits, result->moves, result->final_time))
                emit log_rewritten(log_id);
            return;
        }
        // A solve that is not stored: only what is shown changes.
        emit solve_edited(result->splits, result->moves, result->final_time);
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Quick lap edit failed: ") + e.what());
    }
}

}  // namespace korvane
