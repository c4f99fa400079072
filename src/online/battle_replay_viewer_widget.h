#pragma once

#include "core/clock_fwd.h"
#include "online/battle_replay_data.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <optional>

class QLabel;
class QSplitter;

namespace korvane {

class BattleReplayCompetitorViews;
class BattleReplayListPanel;
class BattleReplayPlaybackBar;
class DatabaseManager;

// The "Replay Viewer" sub-tab of the Online tab: the list of stored battles
// beside the playback of one battle, which plays the battle's events into a
// read-only view per competitor on the battle's shared clock. It composes the
// list, the competitors' views and the timeline and carries the events between
// them. The Clock given is the views' animation clock and the date of an export
// of a battle without one. GUI thread only.
class BattleReplayViewerWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int FIRST_REFRESH_MS = 100;

    explicit BattleReplayViewerWidget(DatabaseManager* db_replay, QWidget* parent = nullptr,
                                      const Clock& clock = system_clock());

    // The battle in the player and the index of its next event to play.
    const std::optional<BattleReplayData>& replay_data() const { return _replay_data; }
    std::size_t event_index() const { return _event_index; }

public slots:
    // Reads the list of stored battles again.
    void _refresh_replay_list();

signals:
    // A competitor's run was stored as a time-attack log.
    void export_completed();

private:
    void _init_ui();
    QWidget* _build_play_panel();
    void _restore_splitter_sizes();
    void _on_splitter_moved();

    // Loads a record into the player, replacing the previous one.
    void _load_replay(const BattleReplayData& record);
    void _on_advanced(std::int64_t clock_ms);
    void _on_jumped(std::int64_t clock_ms);
    void _on_stopped();

    const Clock& _clock;
    std::optional<BattleReplayData> _replay_data;
    std::size_t _event_index = 0;

    BattleReplayListPanel* _list = nullptr;
    BattleReplayCompetitorViews* _views = nullptr;
    BattleReplayPlaybackBar* _playback = nullptr;
    QLabel* _info_label = nullptr;
    QLabel* _hint_label = nullptr;
    QSplitter* _main_splitter = nullptr;
};

}  // namespace korvane
