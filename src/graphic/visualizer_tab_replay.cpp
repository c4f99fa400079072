// The shown solve on the 3D tab: loading a stored log, the History rows and splits
// table of a solve, the playback buttons, the copy text and its clipboard button.

#include "core/clock.h"
#include "graphic/visualizer_tab.h"

#include "core/console.h"
#include "core/cube_sizes.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "graphic/move_list_editor.h"
#include "graphic/move_list_editor_model.h"
#include "graphic/replay_move_rules.h"
#include "graphic/replay_stage_analysis.h"
#include "puzzle/move_tokens.h"
#include "puzzle/scramble_generator.h"
#include "storage/database_manager.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"
#include "storage/time_attack_store.h"

#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <string>

namespace korvane {

namespace {

constexpr int COPIED_LABEL_MS = 1500;

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString play_text(bool playing) { return korvane::tr(playing ? "btn_pause" : "btn_play"); }

// The chooser entry whose data names the puzzle type (and, for cubes, the size).
int chooser_index(const QComboBox& combo, const std::string& type, int size) {
    for (int i = 0; i < combo.count(); ++i) {
        const QVariantList data = combo.itemData(i).toList();
        if (data.size() != 2 || data[0].toString().toStdString() != type) continue;
        if (type != "cube" || data[1].toInt() == size) return i;
    }
    return -1;
}

bool is_cube_size(CubeSizeCode size) {
    return std::find(SUPPORTED_CUBE_SIZES.begin(), SUPPORTED_CUBE_SIZES.end(), size) != SUPPORTED_CUBE_SIZES.end();
}

}  // namespace

void VisualizerTab::_load_replay(std::int64_t log_id) {
    try {
        std::optional<TimeAttackLogDetails> details;
        try {
            details = db_manager.get_ta_log_details(log_id);
        } catch (const std::exception& e) {
            console_line("[Load] Error loading log " + std::to_string(log_id) + ": " + e.what());
            return;
        }
        if (!details) return;
        TimeAttackLogDetails& d = *details;
        if (move_list_editor) move_list_editor->_on_log_loading(log_id);

        // A damaged row can hold any size: neither a model nor a view is built for
        // one that no puzzle has.
        const CubeSizeCode size = d.cube_size;
        const auto special = CUBE_SIZE_TO_PUZZLE.find(size);
        if (!is_cube_size(size) && special == CUBE_SIZE_TO_PUZZLE.end()) {
            console_line("[Load] Log " + std::to_string(log_id) + " has an unknown puzzle size " + std::to_string(size));
            lbl_debug_status->setText(
                qs("Status: Cannot show this log (unknown puzzle size " + std::to_string(size) + ")"));
            return;
        }

        // A solve in progress, or the set-up of the next one, would overwrite what
        // is shown now.
        ui_timer.stop();
        next_solve_timer.stop();
        state = TimeAttackState::IDLE;
        _pending_check_time_ms.reset();

        controller->stop_all();
        controller->reset_custom_anim_duration();
        btn_play->setText(play_text(false));
        current_scramble = d.scramble;
        input_scramble->setText(qs(d.scramble));

        if (special == CUBE_SIZE_TO_PUZZLE.end()) {
            puzzle_canvas->hide();
            canvas->show();
            controller->set_puzzle_type("cube");
            // The chooser and the key map follow too when a special puzzle was shown
            // at the same view size: every key of the log's cube then works at once.
            if (canvas->cube_size() != size || current_puzzle_type != "cube" || current_cube_size != size) {
                if (canvas->cube_size() != size) canvas->set_cube_size(size);
                logic_model = NxNCubeModel(size);
                keyboard->set_puzzle_type("cube", size);
                const QSignalBlocker quiet(combo_puzzle);
                combo_puzzle->setCurrentIndex(chooser_index(*combo_puzzle, "cube", size));
            }
            current_cube_size = size;
            current_puzzle_type = "cube";
            lbl_rev_scramble->setText(qs("Reverse: " + NxNCubeModel::get_reverse_scramble(d.scramble)));
        } else {
            const std::string& type = special->second;
            canvas->hide();
            puzzle_canvas->show();
            puzzle_canvas->set_puzzle_type(type);
            puzzle_canvas->reset();
            controller->set_puzzle_type(type);
            controller->set_puzzle_canvas(special_target.get());
            if (type == "square1") {
                for (const std::string& token : _parse_square1_scramble(d.scramble))
                    puzzle_canvas->apply_move_immediate(token);
            } else {
                for (std::string_view token : blank_tokens(d.scramble))
                    puzzle_canvas->apply_move_immediate(token, RigidPuzzleModel::NotationMode("wca"));
            }
            puzzle_canvas->update();
            current_puzzle_type = type;
            current_cube_size = size;
            {
                const QSignalBlocker quiet(combo_puzzle);
                combo_puzzle->setCurrentIndex(chooser_index(*combo_puzzle, type, 0));
            }
            keyboard->set_puzzle_type(type);
            lbl_rev_scramble->setText(qs("Reverse: " + ScrambleGenerator::reverse_scramble(d.scramble, type)));
        }

        controller->final_display_time = d.total_time;
        controller->replay_notation_mode = d.notation_mode;
        _update_notation_mode_display(current_puzzle_type, d.notation_mode);

        std::vector<StageSplit> shown_splits = d.splits;
        if (shown_splits.empty() && size == 3 && !d.moves.empty() && !d.scramble.empty()) {
            std::vector<StageSplit> detected = analyze_replay_for_method(d.scramble, d.moves);
            if (!detected.empty()) {
                console_line("[Load] Auto-detected " + std::to_string(detected.size()) + " splits using analyzer");
                try {
                    db_manager.time_attack().update_ta_log_splits(log_id, detected);
                } catch (const std::exception& e) {
                    console_line(std::string("[Load] Failed to save detected splits: ") + e.what());
                }
                shown_splits = std::move(detected);
            }
        }

        // Rebuilding the views also refreshes the session statistics.
        _update_views_from_data(d.scramble, d.moves, shown_splits);
        if (!chk_timer_mode->isChecked()) controller->reset_to_start();
    } catch (const std::exception& e) {
        console_line("[Load] Error showing log " + std::to_string(log_id) + ": " + e.what());
    }
}

void VisualizerTab::_refresh_display() {
    if (active_log_id) {
        _load_replay(*active_log_id);
    } else if (!moves_log.empty()) {
        // Copies: the rebuild assigns these very members.
        const std::vector<ReplayMove> moves = moves_log;
        const std::vector<StageSplit> stage_splits = splits;
        _update_views_from_data(current_scramble, moves, stage_splits);
    }
}

void VisualizerTab::_update_notation_mode_display(const std::string& puzzle_type,
                                                  const std::optional<std::string>& notation) {
    const std::optional<std::string> label = replay_notation_label(puzzle_type, notation.value_or(""));
    lbl_debug_status->setText(qs(status_with_notation(lbl_debug_status->text().toStdString(), label)));
}

void VisualizerTab::_on_play_clicked() {
    controller->toggle_play();
    btn_play->setText(play_text(controller->is_playing));
}

void VisualizerTab::_on_first_clicked() {
    if (active_log_id) {
        _load_replay(*active_log_id);
    } else {
        controller->reset_to_start();
    }
    btn_play->setText(play_text(controller->is_playing));
}

void VisualizerTab::_on_last_clicked() {
    controller->jump_to_end();
    btn_play->setText(play_text(controller->is_playing));
}

void VisualizerTab::_on_history_double_clicked(QListWidgetItem* item) {
    if (item == nullptr) return;
    const QVariant index = item->data(Qt::UserRole);
    // Rows without an event (the live solve's, a cross hint's set-up row) do nothing.
    if (!index.isValid() || index.toInt() < 0) return;
    controller->jump_to_index(index.toInt());
}

ReplayCopyBoxes VisualizerTab::_copy_boxes() const {
    ReplayCopyBoxes b;
    b.date = chk_copy_datetime->isChecked();
    b.puzzle = chk_copy_puzzle->isChecked();
    b.time = chk_copy_time->isChecked();
    b.scramble = chk_copy_scramble->isChecked();
    b.reconstruction = chk_copy_recon->isChecked();
    b.timestamps = chk_copy_timestamp->isChecked();
    b.splits = chk_copy_splits->isChecked();
    b.stats = chk_copy_stats->isChecked();
    return b;
}

void VisualizerTab::_update_copy_text() {
    if (!txt_copy_preview) return;
    try {
        ReplayCopyInput in;
        in.boxes = _copy_boxes();
        // A shown log carries its own date; a live solve, a log without one, or a
        // failed read the current time.
        in.date = _clock.wall_seconds();
        if (active_log_id) {
            try {
                const std::optional<double> stored = db_manager.time_attack().get_ta_log_date(*active_log_id);
                if (stored && *stored != 0.0) in.date = *stored;
            } catch (const std::exception&) {
            }
        }
        in.puzzle_type = current_puzzle_type;
        in.cube_size = current_cube_size;
        in.scramble = current_scramble;
        in.total_ms = controller ? controller->final_display_time : 0;
        in.moves = moves_log;
        in.splits = splits;
        txt_copy_preview->setPlainText(QString::fromStdString(build_replay_copy_text(in)));
        // The text is read from its first line, wherever the old one was scrolled to.
        txt_copy_preview->verticalScrollBar()->setValue(0);
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Copy text failed: ") + e.what());
    }
}

void VisualizerTab::_update_views_from_data(const std::string& scramble, const std::vector<ReplayMove>& moves,
                                            const std::vector<StageSplit>& stage_splits) {
    // The editor's work data belongs to the solve shown until now.
    if (is_time_edit_mode) _exit_edit_mode();
    splits = stage_splits;
    moves_log = moves;
    lst_moves->clear();
    tbl_splits->setRowCount(0);

    ReplayRowsInput in;
    in.scramble = scramble;
    in.moves = moves;
    in.splits = stage_splits;
    in.total_ms = controller->final_display_time;
    in.wca_opt = chk_wca_opt->isChecked();
    in.notation_label = replay_notation_label(current_puzzle_type, controller->replay_notation_mode.value_or(""));
    ReplayRows rows = build_replay_rows(in);

    const bool dark = SettingsManager::instance().dark_mode;
    for (const ReplayHistoryRow& r : rows.history) {
        auto* item = new QListWidgetItem(QString::fromStdString(r.text));
        if (r.event_index) item->setData(Qt::UserRole, *r.event_index);
        if (r.move_index) item->setData(HISTORY_MOVE_INDEX_ROLE, static_cast<qlonglong>(*r.move_index));
        if (r.notation) item->setForeground(QColor(dark ? "#AAAAFF" : "#3333AA"));
        lst_moves->addItem(item);
    }
    for (const ReplaySplitRow& r : rows.splits_table) {
        const int row = tbl_splits->rowCount();
        tbl_splits->insertRow(row);
        tbl_splits->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(r.stage)));
        tbl_splits->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(r.time_text)));
        tbl_splits->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(r.tps_text)));
        auto* lock = new QCheckBox(tbl_splits);
        lock->setFocusPolicy(Qt::NoFocus);
        if (r.is_total) {
            lock->setChecked(true);
            lock->setToolTip(QStringLiteral("Lock ALL time (uncheck to edit)"));
        } else {
            lock->setToolTip(QStringLiteral("Lock this stage time"));
        }
        connect(lock, &QCheckBox::toggled, this,
                [this, stage = QString::fromStdString(r.stage)](bool on) { _on_lock_checkbox_changed(stage, on); });
        tbl_splits->setCellWidget(row, 3, lock);
    }
    controller->load_replay_data(scramble, std::move(rows.events));
    _update_session_stats_table();
    _update_copy_text();
}

void VisualizerTab::_on_copy_to_clipboard() {
    const QString text = txt_copy_preview->toPlainText();
    if (text.isEmpty()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    btn_copy_clipboard->setText(QString::fromUtf8("✅ Copied!"));
    QPointer<QPushButton> button = btn_copy_clipboard;
    QTimer::singleShot(COPIED_LABEL_MS, this, [button] {
        if (button) button->setText(QString::fromUtf8("📋 Copy to Clipboard / クリップボードにコピー"));
    });
}

}  // namespace korvane
