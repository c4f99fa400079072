#pragma once

#include "core/clock_fwd.h"
#include "core/codes.h"
#include "online/battle_replay_data.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QSplitter;
class QVBoxLayout;

namespace korvane {

class RemoteCubeWidget;

// The competitors of the battle in the replay viewer: a time label per competitor
// in a row, a read-only view per competitor in a grid and a move history per
// competitor beside it. Applies the battle's events to them, animated while
// playing or at once while seeking. The Clock is the views' animation clock.
// GUI thread only.
class BattleReplayCompetitorViews : public QWidget {
    Q_OBJECT

public:
    explicit BattleReplayCompetitorViews(const Clock& clock, QWidget* parent = nullptr);

    // The splitter between the views and the histories.
    QSplitter* splitter() const { return _splitter; }

    // Per competitor, by name.
    const std::map<QString, RemoteCubeWidget*>& cubes() const { return _cubes; }
    const std::map<QString, QLabel*>& time_labels() const { return _time_labels; }
    const std::map<QString, QListWidget*>& history_lists() const { return _history_lists; }
    // The battle clock at which each competitor's solve started.
    const std::map<QString, std::int64_t>& solve_start_t() const { return _solve_start_t; }

    // Replaces the widgets of the previous battle with those of record's
    // competitors, every view at the scramble.
    void show_battle(const BattleReplayData& record);
    // Every view back to the scrambled start, the histories and time labels empty.
    void reset_to_scramble();
    // One event as it happens while playing: turns are animated, histories scroll.
    void apply_event(const BattleReplayEvent& event);
    // One event at once, as a seek replays it.
    void apply_event_now(const BattleReplayEvent& event);
    // After a seek: the views drawn and the histories at their ends.
    void finish_jump();
    // The running time of every competitor who is solving at battle clock clock_ms.
    void show_clock(std::int64_t clock_ms);

private:
    void _clear();
    void _add_history_line(const QString& player, const QString& line, bool scroll);

    const Clock& _clock;
    bool _loaded = false;
    std::string _scramble;
    CubeSizeCode _cube_size = 3;

    std::map<QString, RemoteCubeWidget*> _cubes;
    std::map<QString, QLabel*> _time_labels;
    std::map<QString, QListWidget*> _history_lists;
    std::map<QString, std::int64_t> _solve_start_t;
    // Competitors whose label keeps a FINISH time or "DNF" while the clock runs.
    std::set<QString> _done;
    // Every widget made for the shown battle, destroyed at the next one.
    std::vector<QWidget*> _widgets;

    QHBoxLayout* _time_row = nullptr;
    QSplitter* _splitter = nullptr;
    QGridLayout* _cube_grid = nullptr;
    QVBoxLayout* _history_layout = nullptr;
};

}  // namespace korvane
