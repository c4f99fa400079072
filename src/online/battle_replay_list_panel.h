#pragma once

#include "core/clock_fwd.h"
#include "online/battle_replay_data.h"

#include <QGroupBox>

#include <cstdint>
#include <optional>
#include <vector>

class QPushButton;
class QTableWidget;

namespace korvane {

class DatabaseManager;

// The replay viewer's list of stored battles and what works on its selected row:
// delete, JSON export and import, and the export of one competitor's run to the
// 3D tab's logs. Selecting a row (one click) or a double-click hands the stored
// battle to the player. The Clock
// is the views' clock and the date of an export of a battle without one.
// GUI thread only.
class BattleReplayListPanel : public QGroupBox {
    Q_OBJECT

public:
    static constexpr int LIST_LIMIT = 100;

    BattleReplayListPanel(DatabaseManager* db_replay, const Clock& clock, QWidget* parent = nullptr);

    // The ids of the listed battles, in the table's row order (newest first).
    const std::vector<std::int64_t>& replay_ids() const { return _replay_ids; }

    // Reads the newest battles from the store again.
    void refresh();

signals:
    // A row was selected or double-clicked and its battle read from the store.
    void replay_chosen(const BattleReplayData& record);
    // A competitor's run was stored as a time-attack log.
    void export_completed();

private:
    std::optional<std::int64_t> _selected_id() const;
    std::optional<BattleReplayData> _load_selected_record() const;
    void _on_load_selected();
    void _on_delete_selected();
    void _on_export_to_graphic();
    void _on_export_battle_json();
    void _on_import_battle_json();

    DatabaseManager* _db_replay = nullptr;
    const Clock& _clock;
    std::vector<std::int64_t> _replay_ids;

    QTableWidget* _table = nullptr;
    QPushButton* _delete_button = nullptr;
    QPushButton* _refresh_button = nullptr;
    QPushButton* _export_graphic_button = nullptr;
    QPushButton* _export_json_button = nullptr;
    QPushButton* _import_json_button = nullptr;
};

}  // namespace korvane
