#include "online/battle_replay_list_panel.h"

#include "core/translation_manager.h"
#include "online/battle_replay_file_actions.h"
#include "online/battle_replay_viewer_rules.h"
#include "online/battle_run_export.h"
#include "storage/battle_replay_summary.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace korvane {

BattleReplayListPanel::BattleReplayListPanel(DatabaseManager* db_replay, const Clock& clock, QWidget* parent)
    : QGroupBox(korvane::tr("online_replay_list"), parent), _db_replay(db_replay), _clock(clock) {
    setObjectName(QStringLiteral("replay_list_group"));
    auto* layout = new QVBoxLayout(this);

    _table = new QTableWidget(0, 6, this);
    _table->setObjectName(QStringLiteral("replay_table"));
    _table->setHorizontalHeaderLabels({korvane::tr("online_replay_date"), korvane::tr("online_replay_room"),
                                       korvane::tr("online_cube_size"), korvane::tr("online_replay_players"),
                                       korvane::tr("online_replay_winner"), QString()});
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->verticalHeader()->setVisible(false);
    _table->horizontalHeader()->setStretchLastSection(true);
    // One click (or the arrow keys) on a battle loads it: the buttons below work on the
    // selected row, and a selection that left the player on the last battle, or empty,
    // showed another battle than the one they would act on. A double-click loads as well.
    connect(_table, &QTableWidget::itemSelectionChanged, this, [this] {
        if (_selected_id()) _on_load_selected();
    });
    connect(_table, &QTableWidget::cellDoubleClicked, this, [this](int, int) { _on_load_selected(); });
    layout->addWidget(_table);

    auto* delete_row = new QHBoxLayout;
    _delete_button = new QPushButton(korvane::tr("online_replay_delete"), this);
    _delete_button->setObjectName(QStringLiteral("replay_delete"));
    _refresh_button = new QPushButton(QStringLiteral("🔄"), this);
    _refresh_button->setObjectName(QStringLiteral("replay_refresh"));
    _refresh_button->setFixedWidth(30);
    delete_row->addWidget(_delete_button);
    delete_row->addWidget(_refresh_button);
    layout->addLayout(delete_row);

    _export_graphic_button = new QPushButton(korvane::tr("online_export_to_graphic"), this);
    _export_graphic_button->setObjectName(QStringLiteral("replay_export_graphic"));
    layout->addWidget(_export_graphic_button);

    // One above the other: side by side they are wider than the list usually is.
    auto* json_row = new QVBoxLayout;
    _export_json_button = new QPushButton(korvane::tr("online_export_battle_json"), this);
    _export_json_button->setObjectName(QStringLiteral("replay_export_json"));
    _import_json_button = new QPushButton(korvane::tr("online_import_battle_json"), this);
    _import_json_button->setObjectName(QStringLiteral("replay_import_json"));
    json_row->addWidget(_export_json_button);
    json_row->addWidget(_import_json_button);
    layout->addLayout(json_row);

    connect(_delete_button, &QPushButton::clicked, this, &BattleReplayListPanel::_on_delete_selected);
    connect(_refresh_button, &QPushButton::clicked, this, &BattleReplayListPanel::refresh);
    connect(_export_graphic_button, &QPushButton::clicked, this, &BattleReplayListPanel::_on_export_to_graphic);
    connect(_export_json_button, &QPushButton::clicked, this, &BattleReplayListPanel::_on_export_battle_json);
    connect(_import_json_button, &QPushButton::clicked, this, &BattleReplayListPanel::_on_import_battle_json);
}

void BattleReplayListPanel::refresh() {
    std::vector<BattleReplaySummary> rows;
    if (_db_replay) rows = _db_replay->get_battle_replay_list(LIST_LIMIT);
    _replay_ids.clear();
    _table->setRowCount(0);
    _table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BattleReplaySummary& r = rows[i];
        _replay_ids.push_back(r.id);
        const QStringList cells = {replay_date_text(r.battle_date),     QString::fromStdString(r.room_name),
                                   replay_puzzle_text(r.cube_size),     QString::number(r.player_count),
                                   QString::fromStdString(r.winner_name), replay_results_text(r.results)};
        for (int c = 0; c < cells.size(); ++c) _table->setItem(static_cast<int>(i), c, new QTableWidgetItem(cells[c]));
    }
    _table->resizeColumnsToContents();
}

std::optional<std::int64_t> BattleReplayListPanel::_selected_id() const {
    const int row = _table->currentRow();
    if (row < 0 || row >= static_cast<int>(_replay_ids.size())) return std::nullopt;
    if (!_table->selectionModel() || !_table->selectionModel()->isRowSelected(row, QModelIndex())) return std::nullopt;
    return _replay_ids[static_cast<std::size_t>(row)];
}

std::optional<BattleReplayData> BattleReplayListPanel::_load_selected_record() const {
    const std::optional<std::int64_t> id = _selected_id();
    if (!id || !_db_replay) return std::nullopt;
    return load_stored_battle_replay(*_db_replay, *id);
}

void BattleReplayListPanel::_on_load_selected() {
    // A record that cannot be read leaves the player as it was (the store printed why).
    if (std::optional<BattleReplayData> record = _load_selected_record()) Q_EMIT replay_chosen(*record);
}

void BattleReplayListPanel::_on_delete_selected() {
    const std::optional<std::int64_t> id = _selected_id();
    if (!id || !_db_replay) return;
    const auto answer = prompts().question(this, korvane::tr("online_replay_delete"),
                                           korvane::tr("online_replay_delete_confirm"));
    if (answer != QMessageBox::Yes) return;
    _db_replay->delete_battle_replay(*id);
    refresh();
}

void BattleReplayListPanel::_on_export_battle_json() {
    if (!_db_replay) return;
    export_battle_replay_file(this, *_db_replay, _selected_id(), _clock);
}

void BattleReplayListPanel::_on_import_battle_json() {
    if (!_db_replay) return;
    if (import_battle_replay_files(this, *_db_replay)) refresh();
}

void BattleReplayListPanel::_on_export_to_graphic() {
    const QString title = korvane::tr("online_export_to_graphic");
    if (!_selected_id()) {
        prompts().information(this, title, korvane::tr("online_replay_no_data"));
        return;
    }
    const std::optional<BattleReplayData> record = _load_selected_record();
    if (!record || record->players.empty()) {
        prompts().warning(this, title, korvane::tr("online_export_fail"));
        return;
    }
    QStringList names;
    for (const BattleReplayPlayer& p : record->players) names << replay_player_name(p);
    const std::optional<QString> chosen =
        prompts().get_item(this, title, korvane::tr("online_export_player_select"), names, 0);
    if (!chosen) return;
    try {
        // A record was read, so the store is there.
        export_battle_run(*_db_replay, *record, chosen->toStdString(), _clock);
    } catch (const std::exception& e) {
        prompts().warning(this, title, korvane::tr("online_export_fail") + QStringLiteral("\n") + QString::fromUtf8(e.what()));
        return;
    }
    prompts().information(this, title, korvane::tr("online_export_success"));
    Q_EMIT export_completed();
}

}  // namespace korvane
