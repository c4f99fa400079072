/*
 * Replays a battle on screen with a time label, a cube view and a move history per competitor, all
 * found by player name. show_battle() builds the widgets; events then come in one at a time,
 * through apply_event() while playing or apply_event_now() while seeking, and show_clock() updates
 * the running times. SOLVE_START records a player's start and FINISH or DNF marks the player done,
 * which together decide whose label the clock may write. To go back, reset_to_scramble() clears
 * that state so that events can be applied afresh from the start, and finish_jump() ends the seek.
 */
#include "online/battle_replay_competitor_views.h"

#include "core/constants.h"
#include "core/translation_manager.h"
#include "online/battle_replay_viewer_rules.h"
#include "online/online_widget_helpers.h"
#include "online/remote_cube_widget.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

// The palette wraps round: with n colours, index n gets the first one again. The palette must not
// be empty, as the modulo would divide by zero.
QString color_of_index(std::size_t i) { return QString::fromStdString(PLAYER_COLORS[i % PLAYER_COLORS.size()]); }

QString group_style(const QString& color) {
    return QStringLiteral("QGroupBox { border: 2px solid %1; border-radius: 4px; margin-top: 14px; }"
                          "QGroupBox::title { subcontrol-origin: margin; left: 8px; color: %1; }")
        .arg(color);
}

// Only fits maps whose values are pointers, since a missing key gives null; callers test the
// result before using it.
template <typename Map>
typename Map::mapped_type find_in(const Map& map, const QString& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

// The clock is held by reference and handed to each cube view, so it must outlive this widget.
BattleReplayCompetitorViews::BattleReplayCompetitorViews(const Clock& clock, QWidget* parent)
    : QWidget(parent), _clock(clock) {
    setObjectName(QStringLiteral("replay_competitors"));
    auto* layout = new QVBoxLayout(this);
    // Laid out as if its rows sat in the play panel itself.
    layout->setContentsMargins(0, 0, 0, 0);
    _time_row = new QHBoxLayout;
    layout->addLayout(_time_row);

    _splitter = new QSplitter(Qt::Horizontal, this);
    _splitter->setObjectName(QStringLiteral("replay_inner_splitter"));
    auto* grid_host = new QWidget(_splitter);
    _cube_grid = new QGridLayout(grid_host);
    auto* history_host = new QWidget(_splitter);
    _history_layout = new QVBoxLayout(history_host);
    _splitter->addWidget(grid_host);
    _splitter->addWidget(history_host);
    _splitter->setStretchFactor(0, 3);
    _splitter->setStretchFactor(1, 1);
    // The stretch gives spare height to the splitter, while the row of times keeps its natural
    // height.
    layout->addWidget(_splitter, 1);
}

void BattleReplayCompetitorViews::_clear() {
    // Animations stop while the cubes still exist, and the maps are emptied before the widgets are
    // deleted, so no map is left with a dangling pointer. _widgets holds just the outer frames and
    // boxes; deleting one also deletes the label, list or cube inside it.
    for (auto& [name, cube] : _cubes) cube->stop_animation();
    _cubes.clear();
    _time_labels.clear();
    _history_lists.clear();
    _solve_start_t.clear();
    _done.clear();
    // Not inside a handler of these widgets, so they can go at once and leave
    // nothing of the old battle on screen.
    for (QWidget* w : _widgets) delete w;
    _widgets.clear();
}

void BattleReplayCompetitorViews::show_battle(const BattleReplayData& record) {
    _clear();
    _loaded = true;
    // Kept because reset_to_scramble() has to scramble the cubes again without being given the
    // record.
    _scramble = record.scramble;
    _cube_size = record.cube_size;

    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(9);
    for (std::size_t i = 0; i < record.players.size(); ++i) {
        const QString name = replay_player_name(record.players[i]);
        // Views are found by name: a second entry of the same name would get no events.
        if (_cubes.count(name)) continue;
        const QString color = color_of_index(i);

        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("replay_time_frame"));
        // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule
        // would draw the border round both labels too.
        frame->setStyleSheet(QStringLiteral("QFrame#replay_time_frame { border: 2px solid %1; border-radius: 4px; }")
                                 .arg(color));
        auto* frame_layout = new QVBoxLayout(frame);
        auto* name_label = new QLabel(name, frame);
        // The name comes from the record, so markup in it is shown literally instead of being
        // rendered.
        name_label->setTextFormat(Qt::PlainText);
        name_label->setAlignment(Qt::AlignCenter);
        name_label->setStyleSheet(QStringLiteral("font-size: 10px; color: %1;").arg(color));
        auto* time_label = new QLabel(QStringLiteral("0.000"), frame);
        time_label->setObjectName(QStringLiteral("replay_player_time"));
        time_label->setTextFormat(Qt::PlainText);
        time_label->setAlignment(Qt::AlignCenter);
        time_label->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold; color: %1;").arg(color));
        frame_layout->addWidget(name_label);
        frame_layout->addWidget(time_label);
        _time_row->addWidget(frame);
        _widgets.push_back(frame);

        auto* history_group = new QGroupBox(literal_title(name), _history_layout->parentWidget());
        history_group->setStyleSheet(group_style(color));
        auto* history_layout = new QVBoxLayout(history_group);
        auto* history = new QListWidget(history_group);
        history->setObjectName(QStringLiteral("replay_history"));
        history->setFont(mono);
        history_layout->addWidget(history);
        _history_layout->addWidget(history_group);
        _widgets.push_back(history_group);

        auto* cube_group = new QGroupBox(literal_title(name), _cube_grid->parentWidget());
        cube_group->setStyleSheet(group_style(color));
        auto* cube_layout = new QVBoxLayout(cube_group);
        auto* cube = new RemoteCubeWidget(name, record.cube_size, cube_group, _clock);
        // Older records name only the recording user's notation: the others' moves are
        // read in the viewer's own, as they were shown then.
        if (!record.players[i].notation_mode.empty()) cube->set_move_notation(record.players[i].notation_mode);
        cube_layout->addWidget(cube);
        // Two views per row, by position in the record: index 3 goes to row 1, column 1. The index
        // also counts a skipped duplicate name, so that cell stays empty and the colours after it
        // do not shift.
        const int index = static_cast<int>(i);
        _cube_grid->addWidget(cube_group, index / 2, index % 2);
        _widgets.push_back(cube_group);

        _cubes.emplace(name, cube);
        _time_labels.emplace(name, time_label);
        _history_lists.emplace(name, history);
    }
    // The second argument is true only for a cube size of -1. reset_to_scramble() must pass the
    // same, or a rewound battle would start differently from a newly shown one.
    for (auto& [name, cube] : _cubes) cube->apply_scramble(record.scramble, record.cube_size == -1);
}

void BattleReplayCompetitorViews::reset_to_scramble() {
    // Before the first show_battle() there is no scramble to go back to.
    if (!_loaded) return;
    for (auto& [name, cube] : _cubes) {
        // show_battle() scrambles newly made cubes, so the turns made since must be undone first
        // to reach the same start.
        cube->reset_cube();
        cube->apply_scramble(_scramble, _cube_size == -1);
    }
    for (auto& [name, history] : _history_lists) history->clear();
    for (auto& [name, label] : _time_labels) label->setText(QStringLiteral("0.000"));
    // With no start times show_clock() writes no label, so the times stay at zero until a
    // SOLVE_START is applied again.
    _solve_start_t.clear();
    _done.clear();
}

void BattleReplayCompetitorViews::finish_jump() {
    for (auto& [name, cube] : _cubes) cube->update();
    // apply_event_now() adds lines without scrolling, so a seek over many events scrolls each list
    // once, here.
    for (auto& [name, history] : _history_lists) history->scrollToBottom();
}

void BattleReplayCompetitorViews::show_clock(std::int64_t clock_ms) {
    for (const auto& [name, start] : _solve_start_t) {
        // A finished player still has a start time; without this test the next tick would
        // overwrite the result or "DNF" with a running time.
        if (_done.count(name)) continue;
        const auto label = _time_labels.find(name);
        if (label == _time_labels.end()) continue;
        // A start at 5000 and a clock of 7350 show 2350 ms. A clock of 4800, before the start,
        // would give -200 and is held at 0.
        label->second->setText(replay_seconds_text(std::max<std::int64_t>(0, clock_ms - start)));
    }
}

void BattleReplayCompetitorViews::_add_history_line(const QString& player, const QString& line, bool scroll) {
    const auto history = _history_lists.find(player);
    // An event may name a player who has no widgets here; its line is dropped.
    if (history == _history_lists.end()) return;
    history->second->addItem(line);
    if (scroll) history->second->scrollToBottom();
}

void BattleReplayCompetitorViews::apply_event(const BattleReplayEvent& event) {
    const QString player = QString::fromStdString(event.player);
    RemoteCubeWidget* cube = find_in(_cubes, player);
    if (event.type == "MOVE") {
        // A move event without a move changes nothing and adds no history line, here as well as in
        // a seek.
        if (!event.val || event.val->empty()) return;
        const QString move = QString::fromStdString(*event.val);
        if (cube) {
            cube->apply_move(*event.val);
            cube->show_keyboard_hint(move);
        }
        _add_history_line(player, replay_seconds_text(event.t) + QStringLiteral("s: ") + move, true);
    } else if (event.type == "COUNTDOWN_START") {
        // Countdown and inspection are written to every label, whichever player the event names.
        for (auto& [name, l] : _time_labels) l->setText(QStringLiteral("⏳"));
    } else if (event.type == "INSPECTION_START") {
        for (auto& [name, l] : _time_labels) l->setText(korvane::tr("online_inspection"));
    } else if (event.type == "SOLVE_START" || event.type == "FINISH" || event.type == "DNF") {
        // The same as during a seek, apart from the scrolling.
        apply_event_now(event);
        if (QListWidget* history = find_in(_history_lists, player)) history->scrollToBottom();
    }
}

// Also serves apply_event() for start, finish and DNF, so what those events change is written in
// one place. It never scrolls; the callers' side does that. Event types without a branch here have
// no effect.
void BattleReplayCompetitorViews::apply_event_now(const BattleReplayEvent& event) {
    const QString player = QString::fromStdString(event.player);
    RemoteCubeWidget* cube = find_in(_cubes, player);
    QLabel* label = find_in(_time_labels, player);
    if (event.type == "MOVE") {
        if (!event.val || event.val->empty()) return;
        if (cube) cube->apply_moves_now({*event.val});
        _add_history_line(player, replay_seconds_text(event.t) + QStringLiteral("s: ") +
                                      QString::fromStdString(*event.val), false);
    } else if (event.type == "SOLVE_START") {
        if (cube) cube->set_status(korvane::tr("online_room_solving"));
        // Recorded only for players with a view. The value is the battle clock at the start, which
        // show_clock() subtracts, so each player's time runs from their own start.
        if (_cubes.count(player)) _solve_start_t[player] = event.t;
        if (label) label->setText(QStringLiteral("0.000"));
        _add_history_line(player, QStringLiteral("--- SOLVE START (%1s) ---").arg(replay_seconds_text(event.t)), false);
    } else if (event.type == "FINISH") {
        // The result is the time the event carries, not event.t minus the start, so it can differ
        // from the last running time shown. An event without a time counts as 0.
        const std::int64_t f = event.time.value_or(0);
        if (cube) {
            cube->set_time(f);
            cube->set_status(QStringLiteral("✅"));
        }
        if (label) label->setText(replay_seconds_text(f));
        _done.insert(player);
        _add_history_line(player, QStringLiteral("✅ FINISH: %1s").arg(replay_seconds_text(f)), false);
    } else if (event.type == "DNF") {
        if (cube) {
            cube->set_time(-1);
            cube->set_status(QStringLiteral("DNF"));
        }
        if (label) label->setText(QStringLiteral("DNF"));
        // Marked done even if no SOLVE_START came before, so a later start event would not set
        // this label running again.
        _done.insert(player);
        _add_history_line(player, QStringLiteral("❌ DNF"), false);
    }
}

}  // namespace korvane
