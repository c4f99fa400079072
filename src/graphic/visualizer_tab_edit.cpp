// The stage-time editor on the 3D tab: the edit mode of the splits table (typed
// times, TPS and totals, the Lock boxes, Move Edit, Save and Cancel), the quick lap
// edit of one split by a double click, the write-back of a log with its undo backup,
// and Undo. The rules live in StageTimeEditorModel; this file only shows them.

#include "graphic/visualizer_tab.h"

#include "core/console.h"
#include "core/main_window_services.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "widgets/main_window_lookup.h"
#include "widgets/prompts.h"
#include "storage/time_attack_store.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

namespace korvane {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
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

}  // namespace

void VisualizerTab::_init_stage_time_editor() {
    // Cells become editable only while the edit mode is open; outside it a double
    // click on a stage time is the quick lap edit, not an inline editor.
    tbl_splits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(btn_edit_start, &QPushButton::clicked, this, &VisualizerTab::_on_edit_mode_start);
    connect(btn_edit_save, &QPushButton::clicked, this, &VisualizerTab::_on_edit_mode_save);
    connect(btn_edit_cancel, &QPushButton::clicked, this, &VisualizerTab::_on_edit_mode_cancel);
    connect(btn_undo, &QPushButton::clicked, this, &VisualizerTab::_on_undo);
    connect(chk_move_edit, &QCheckBox::toggled, this, &VisualizerTab::_on_move_edit_toggled);
    connect(tbl_splits, &QTableWidget::cellChanged, this, &VisualizerTab::_on_split_cell_changed);
    connect(tbl_splits, &QTableWidget::cellDoubleClicked, this, &VisualizerTab::_on_split_cell_double_clicked);
}

// ---- opening and closing

void VisualizerTab::_on_edit_mode_start() {
    try {
        if (is_time_edit_mode) return;
        if (splits.empty() && moves_log.empty()) {
            prompts().warning(this, QStringLiteral("Warning"), QStringLiteral("No data to edit. Please select a replay log."));
            return;
        }
        if (!active_log_id) {
            prompts().warning(this, QStringLiteral("Warning"), korvane::tr("edit_mode_select_log"));
            return;
        }
        // A running playback would keep moving the cube under the edit.
        controller->stop_all();
        btn_play->setText(korvane::tr("btn_play"));
        is_time_edit_mode = true;
        is_move_edit_mode = false;
        original_splits = splits;
        original_moves_log = moves_log;
        edit_log_id = active_log_id;
        edit_model.emplace(splits, moves_log, controller->final_display_time);

        btn_edit_start->hide();
        btn_edit_save->show();
        btn_edit_cancel->show();
        {
            const QSignalBlocker quiet(chk_move_edit);
            chk_move_edit->setChecked(false);
        }
        chk_move_edit->show();
        lbl_edit_info->show();
        // The work data starts unlocked: boxes set outside the editor (where they only
        // steer the quick lap edit) would show locks it does not hold.
        for (int r = 0; r < tbl_splits->rowCount(); ++r) {
            QCheckBox* box = lock_box(*tbl_splits, r);
            if (box == nullptr || cell_text(*tbl_splits, r, 0) == qv(STAGE_ALL_ROW)) continue;
            const QSignalBlocker quiet(box);
            box->setChecked(false);
        }
        // Also without splits: the "ALL" row's total becomes editable through its Lock box.
        _update_splits_table_edit_mode(true);
        _update_edit_info_label();
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Opening the editor failed: ") + e.what());
        _exit_edit_mode();
    }
}

void VisualizerTab::_exit_edit_mode() {
    is_time_edit_mode = false;
    is_move_edit_mode = false;
    edit_model.reset();
    edit_log_id.reset();
    original_splits.clear();
    original_moves_log.clear();
    btn_edit_start->show();
    btn_edit_save->hide();
    btn_edit_cancel->hide();
    lbl_edit_info->hide();
    lbl_edit_info->clear();
    {
        const QSignalBlocker quiet(chk_move_edit);
        chk_move_edit->setChecked(false);
    }
    chk_move_edit->hide();
    for (int r = 0; r < tbl_splits->rowCount(); ++r)
        if (QCheckBox* box = lock_box(*tbl_splits, r)) box->setEnabled(true);
    _update_splits_table_edit_mode(false);
}

void VisualizerTab::_update_splits_table_edit_mode(bool edit_mode) {
    const QSignalBlocker quiet(tbl_splits);
    tbl_splits->setEditTriggers(edit_mode ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                QAbstractItemView::AnyKeyPressed
                                          : QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < tbl_splits->rowCount(); ++r) {
        const QString stage = cell_text(*tbl_splits, r, 0);
        set_editable(tbl_splits->item(r, 0), false, NO_COLOR);
        if (stage == qv(STAGE_F2L_ALL)) {
            // Derived from "F2L #4": shown, never typed into.
            set_editable(tbl_splits->item(r, 1), false, NO_COLOR);
            set_editable(tbl_splits->item(r, 2), false, NO_COLOR);
        } else if (stage == qv(STAGE_ALL_ROW)) {
            const QCheckBox* box = lock_box(*tbl_splits, r);
            const bool unlocked = box != nullptr && !box->isChecked();
            set_editable(tbl_splits->item(r, 1), edit_mode && unlocked, ALL_TIME_COLOR);
            set_editable(tbl_splits->item(r, 2), false, NO_COLOR);
        } else {
            set_editable(tbl_splits->item(r, 1), edit_mode, STAGE_TIME_COLOR);
            set_editable(tbl_splits->item(r, 2), edit_mode, STAGE_TPS_COLOR);
        }
    }
}

// ---- typed values and locks

void VisualizerTab::_on_split_cell_changed(int row, int col) {
    if (!is_time_edit_mode || !edit_model) return;
    try {
        const QTableWidgetItem* stage_item = tbl_splits->item(row, 0);
        const QTableWidgetItem* item = tbl_splits->item(row, col);
        if (stage_item == nullptr || item == nullptr) return;
        const std::string stage = stage_item->text().toStdString();
        if (stage == STAGE_F2L_ALL) return;
        const std::string text = item->text().toStdString();
        if (stage == STAGE_ALL_ROW) {
            if (col == 1) edit_model->apply_total_text(text);
        } else {
            const std::optional<std::size_t> index = edit_model->entry_index(stage);
            if (!index) return;
            bool taken = false;
            if (col == 1) taken = edit_model->apply_time_text(*index, text);
            if (col == 2) taken = edit_model->apply_tps_text(*index, text);
            if (taken) {
                if (QCheckBox* box = lock_box(*tbl_splits, row)) {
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

void VisualizerTab::_on_lock_checkbox_changed(const QString& stage_name, bool checked) {
    if (!is_time_edit_mode || !edit_model) return;
    if (stage_name == qv(STAGE_ALL_ROW)) {
        // The total is editable exactly while its box is cleared.
        _update_splits_table_edit_mode(true);
    } else if (const auto index = edit_model->entry_index(stage_name.toStdString())) {
        edit_model->set_locked(*index, checked);
        _update_edit_table_display();
    }
    _update_edit_info_label();
}

void VisualizerTab::_on_move_edit_toggled(bool checked) {
    if (!is_time_edit_mode || !edit_model) return;
    is_move_edit_mode = checked;
    if (checked) edit_model->lock_all();
    for (int r = 0; r < tbl_splits->rowCount(); ++r) {
        QCheckBox* box = lock_box(*tbl_splits, r);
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
        lbl_edit_info->setText(QStringLiteral("Move Edit Mode: Edit individual move times in History"));
        _update_edit_table_display();
    } else {
        _update_edit_info_label();
    }
}

void VisualizerTab::_update_edit_info_label() {
    if (!edit_model || !edit_model->has_work_data()) {
        lbl_edit_info->clear();
        return;
    }
    const StageEditInfoLine line = edit_model->info_line();
    lbl_edit_info->setText(qs(line.text));
    lbl_edit_info->setStyleSheet(qs(line.style));
}

void VisualizerTab::_update_edit_table_display() {
    if (!edit_model) return;
    const QSignalBlocker quiet(tbl_splits);
    const StageEditTableTexts texts = edit_model->table_texts();
    auto first_row = [this](std::string_view stage) {
        const QString name = qv(stage);
        for (int r = 0; r < tbl_splits->rowCount(); ++r)
            if (cell_text(*tbl_splits, r, 0) == name) return r;
        return -1;
    };
    auto set_text = [this](int row, int col, const std::string& text) {
        if (QTableWidgetItem* item = tbl_splits->item(row, col)) item->setText(qs(text));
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
        if (edit_model->has_work_data()) set_text(all, 2, texts.all_tps_text);
    }
}

// ---- save, cancel, undo

void VisualizerTab::_on_edit_mode_save() {
    if (!is_time_edit_mode || !edit_model || !edit_log_id) return;
    try {
        const StageEditSaveResult result = edit_model->save(moves_log, is_move_edit_mode);
        if (!result.ok) {
            prompts().warning(this, QStringLiteral("Error"), qs(result.error));
            return;
        }
        const std::int64_t log_id = *edit_log_id;
        if (!result.changed) {
            // Nothing was edited: nothing is written, and no "Saved" claims otherwise.
            _exit_edit_mode();
            _refresh_display();
            return;
        }
        // A failed write keeps the edit mode open with everything as typed.
        if (!_save_edited_replay_to_db(log_id, result.splits, result.moves, result.final_time)) return;
        _exit_edit_mode();
        active_log_id = log_id;
        _load_replay(log_id);
        prompts().information(this, QStringLiteral("Saved"), korvane::tr("edit_saved"));
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Save failed: ") + e.what());
        prompts().critical(this, QStringLiteral("Error"), QStringLiteral("Save failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void VisualizerTab::_on_edit_mode_cancel() {
    if (!is_time_edit_mode) return;
    try {
        splits = original_splits;
        moves_log = original_moves_log;
        _exit_edit_mode();
        _refresh_display();
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Cancel failed: ") + e.what());
    }
}

bool VisualizerTab::_save_edited_replay_to_db(std::int64_t log_id, const std::vector<StageSplit>& new_splits,
                                              std::vector<ReplayMove> new_moves,
                                              std::optional<std::int64_t> final_time) {
    try {
        std::int64_t total = controller->final_display_time;
        if (final_time) {
            total = *final_time;
        } else if (!new_splits.empty()) {
            total = std::max_element(new_splits.begin(), new_splits.end(), [](const StageSplit& a, const StageSplit& b) {
                        return a.time < b.time;
                    })->time;
        }
        set_last_solve_move_time(new_moves, total);

        std::optional<TimeAttackEditBackup> backup = db_manager.time_attack().read_ta_log_edit_backup(log_id);
        if (!backup || !db_manager.time_attack().write_ta_log_edit(log_id, total, new_splits, new_moves)) {
            console_line("[Edit] Log " + std::to_string(log_id) + " no longer exists; nothing was saved");
            prompts().warning(this, QStringLiteral("Error"),
                              QStringLiteral("The log no longer exists. Nothing was saved."));
            return false;
        }
        // The backup is replaced only once the new rows are in: a failed write
        // leaves the earlier undo as it was.
        undo_backup = std::move(backup);
        btn_undo->setEnabled(true);
        // The Stats tab's Graphic Mode figures read these totals.
        if (MainWindowServices* services = main_window_services(this)) services->mark_graphic_stats_needs_update();
        return true;
    } catch (const std::exception& e) {
        console_line("[Edit] Failed to save log " + std::to_string(log_id) + ": " + e.what());
        prompts().critical(this, QStringLiteral("Error"),
                           QStringLiteral("Could not save the log. Nothing was changed.\n%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

void VisualizerTab::_on_undo() {
    try {
        if (!undo_backup) {
            prompts().warning(this, QStringLiteral("Undo"), QStringLiteral("No changes to undo."));
            return;
        }
        if (active_log_id != undo_backup->log_id) {
            prompts().warning(this, QStringLiteral("Undo"), QStringLiteral("Cannot undo: different log is selected."));
            return;
        }
        if (prompts().question(this, QStringLiteral("Confirm Undo"),
                               QStringLiteral("Restore the data to the state before last save?"),
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        const std::int64_t log_id = undo_backup->log_id;
        bool restored = false;
        try {
            restored = db_manager.time_attack().restore_ta_log_edit(*undo_backup);
        } catch (const std::exception& e) {
            // The backup stays: the user can try again.
            console_line("[Edit] Undo of log " + std::to_string(log_id) + " failed: " + e.what());
            prompts().critical(this, QStringLiteral("Error"),
                               QStringLiteral("Could not undo the last save. Nothing was changed.\n%1")
                                   .arg(QString::fromUtf8(e.what())));
            return;
        }
        undo_backup.reset();
        btn_undo->setEnabled(false);
        if (MainWindowServices* services = main_window_services(this)) services->mark_graphic_stats_needs_update();
        if (!restored) {
            console_line("[Edit] Log " + std::to_string(log_id) + " no longer exists; nothing to undo");
            prompts().warning(this, QStringLiteral("Undo"), QStringLiteral("The log no longer exists."));
            return;
        }
        _load_replay(log_id);
        prompts().information(this, QStringLiteral("Undo"), QStringLiteral("Changes have been undone."));
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Undo failed: ") + e.what());
    }
}

// ---- quick lap edit

void VisualizerTab::_on_split_cell_double_clicked(int row, int col) {
    // Not in the editor (a double click edits the cell there), and not under a running
    // solve, whose live laps are still being written.
    if (is_time_edit_mode || state == TimeAttackState::RUNNING || col != 1 || row < 0) return;
    try {
        const QString stage = cell_text(*tbl_splits, row, 0);
        if (stage.isEmpty() || stage == qv(STAGE_ALL_ROW)) return;
        // The table's rows are the splits in time order; a row that does not match
        // its split (a table from elsewhere) is left alone.
        const std::vector<StageSplit> ordered = splits_in_time_order(splits);
        const auto index = static_cast<std::size_t>(row);
        if (index >= ordered.size() || qs(ordered[index].stage) != stage) return;
        const std::optional<QuickLapBounds> bounds = quick_lap_bounds(splits, index);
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
            const QCheckBox* box = lock_box(*tbl_splits, static_cast<int>(r));
            unlocked_rows.push_back(box == nullptr || !box->isChecked());
        }
        const std::optional<QuickLapResult> result =
            apply_quick_lap_edit(splits, moves_log, index, editor_seconds_to_ms(*seconds),
                                 controller->final_display_time, unlocked_rows);
        if (!result) return;
        if (active_log_id) {
            const std::int64_t log_id = *active_log_id;
            if (_save_edited_replay_to_db(log_id, result->splits, result->moves, result->final_time))
                _load_replay(log_id);
            return;
        }
        // A solve that is not stored: only what is shown changes.
        splits = result->splits;
        moves_log = result->moves;
        controller->final_display_time = result->final_time;
        _refresh_display();
    } catch (const std::exception& e) {
        console_line(std::string("[Edit] Quick lap edit failed: ") + e.what());
    }
}

}  // namespace korvane
