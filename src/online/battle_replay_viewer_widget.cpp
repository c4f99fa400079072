/*
 * Joins the list of stored battles, the timeline and the competitors' views. A battle chosen in
 * the list is copied into _replay_data, and from then on the timeline's signals decide which of
 * its events reach the views. _event_index is the first event not yet applied: advancing moves it
 * on, while a jump or a stop sets it back to 0. Both event loops end at the first event later than
 * the clock, so they rely on events being in ascending order of time.
 */
#include "online/battle_replay_viewer_widget.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_replay_competitor_views.h"
#include "online/battle_replay_list_panel.h"
#include "online/battle_replay_playback_bar.h"
#include "online/battle_replay_viewer_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace korvane {

namespace {

// QSplitter works with QList, the settings with std::vector; these two convert between them.
QList<int> to_qlist(const std::vector<int>& sizes) { return QList<int>(sizes.begin(), sizes.end()); }
std::vector<int> to_vector(const QList<int>& sizes) { return std::vector<int>(sizes.begin(), sizes.end()); }

}  // namespace

BattleReplayViewerWidget::BattleReplayViewerWidget(DatabaseManager* db_replay, QWidget* parent, const Clock& clock)
    : QWidget(parent), _clock(clock) {
    _list = new BattleReplayListPanel(db_replay, _clock, this);
    // Needs _list, which it puts into the splitter, and creates _views and _playback, so it has to
    // run between the list's creation and the connections below.
    _init_ui();
    connect(_list, &BattleReplayListPanel::replay_chosen, this, &BattleReplayViewerWidget::_load_replay);
    connect(_list, &BattleReplayListPanel::export_completed, this, &BattleReplayViewerWidget::export_completed);
    connect(_playback, &BattleReplayPlaybackBar::advanced, this, &BattleReplayViewerWidget::_on_advanced);
    connect(_playback, &BattleReplayPlaybackBar::jumped, this, &BattleReplayViewerWidget::_on_jumped);
    connect(_playback, &BattleReplayPlaybackBar::stopped, this, &BattleReplayViewerWidget::_on_stopped);
    // Runs from the event loop, after the constructor has returned. With this as context, the call
    // is dropped if the widget is destroyed first.
    QTimer::singleShot(FIRST_REFRESH_MS, this, &BattleReplayViewerWidget::_refresh_replay_list);
}

void BattleReplayViewerWidget::_init_ui() {
    auto* layout = new QHBoxLayout(this);
    _main_splitter = new QSplitter(Qt::Horizontal, this);
    _main_splitter->setObjectName(QStringLiteral("replay_main_splitter"));
    // No minimum of its own: the list keeps the width its buttons' texts need.
    _main_splitter->addWidget(_list);
    _main_splitter->addWidget(_build_play_panel());
    _main_splitter->setStretchFactor(0, 1);
    _main_splitter->setStretchFactor(1, 3);
    layout->addWidget(_main_splitter);
    // Without stored sizes the list starts wide enough for its buttons' texts,
    // the play panel three times as wide.
    const int list_width = _list->sizeHint().width();
    _main_splitter->setSizes({list_width, 3 * list_width});
    // Comes after the default sizes so that stored ones replace them.
    _restore_splitter_sizes();
    connect(_main_splitter, &QSplitter::splitterMoved, this, &BattleReplayViewerWidget::_on_splitter_moved);
    connect(_views->splitter(), &QSplitter::splitterMoved, this, &BattleReplayViewerWidget::_on_splitter_moved);
}

// Besides returning the panel it sets _info_label, _hint_label, _views and _playback, which the
// rest of the class uses without null checks.
QWidget* BattleReplayViewerWidget::_build_play_panel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);

    _info_label = new QLabel(korvane::tr("online_replay_no_data"), panel);
    _info_label->setObjectName(QStringLiteral("replay_info"));
    // The text will hold the room name and scramble of a battle; as plain text, any markup in them
    // is shown literally.
    _info_label->setTextFormat(Qt::PlainText);
    _info_label->setAlignment(Qt::AlignCenter);
    _info_label->setStyleSheet(QStringLiteral("font-size: 12px; color: #888;"));
    layout->addWidget(_info_label);
    // Says how a battle is loaded, then what a loaded one offers.
    _hint_label = new QLabel(korvane::tr("online_replay_pick_hint"), panel);
    _hint_label->setObjectName(QStringLiteral("replay_hint"));
    _hint_label->setTextFormat(Qt::PlainText);
    _hint_label->setAlignment(Qt::AlignCenter);
    _hint_label->setStyleSheet(QStringLiteral("font-size: 11px; color: #888;"));
    layout->addWidget(_hint_label);

    _views = new BattleReplayCompetitorViews(_clock, panel);
    layout->addWidget(_views, 1);
    _playback = new BattleReplayPlaybackBar(panel);
    layout->addWidget(_playback);
    return panel;
}

// An empty list means that no sizes are stored. Each splitter is checked separately, so one can be
// restored while the other keeps its defaults.
void BattleReplayViewerWidget::_restore_splitter_sizes() {
    const SettingsManager& settings = SettingsManager::instance();
    if (!settings.online_replay_main_splitter_sizes.empty())
        _main_splitter->setSizes(to_qlist(settings.online_replay_main_splitter_sizes));
    if (!settings.online_replay_splitter_sizes.empty())
        _views->splitter()->setSizes(to_qlist(settings.online_replay_splitter_sizes));
}

// Serves both splitters and stores both sizes, whichever of them moved.
void BattleReplayViewerWidget::_on_splitter_moved() {
    SettingsManager& settings = SettingsManager::instance();
    settings.online_replay_main_splitter_sizes = to_vector(_main_splitter->sizes());
    settings.online_replay_splitter_sizes = to_vector(_views->splitter()->sizes());
    settings.save_settings();
}

void BattleReplayViewerWidget::_refresh_replay_list() { _list->refresh(); }

void BattleReplayViewerWidget::_load_replay(const BattleReplayData& record) {
    // A copy is kept because the events are needed long after the signal that passed the reference
    // has returned.
    _replay_data = record;
    _event_index = 0;
    // The length is the latest event time and tick() ends exactly on it, so the last event is
    // still reached. load() emits nothing, hence the index is reset here.
    _playback->load(replay_max_time_ms(record.events));
    _views->show_battle(record);
    _info_label->setText(replay_info_text(record, SettingsManager::instance().skewb_notation_mode));
    _hint_label->setText(korvane::tr("online_replay_loaded"));
}

void BattleReplayViewerWidget::_on_advanced(std::int64_t clock_ms) {
    if (!_replay_data) return;
    const std::vector<BattleReplayEvent>& events = _replay_data->events;
    // Applies all events that became due since the last tick. With events at 100, 110 and 300, a
    // step from 96 to 112 applies the first two and leaves the index at 2. An event at exactly
    // clock_ms counts as due.
    while (_event_index < events.size() && events[_event_index].t <= clock_ms) {
        // The index moves first: the event cannot be applied twice, whatever it does.
        _views->apply_event(events[_event_index++]);
    }
    _views->show_clock(clock_ms);
}

void BattleReplayViewerWidget::_on_jumped(std::int64_t clock_ms) {
    if (!_replay_data) return;
    // Events are only applied forward, so a jump in either direction starts again from the
    // scramble. Going from 5000 back to 1200 replays the events up to 1200, and _on_advanced
    // continues from the index reached.
    _views->reset_to_scramble();
    _event_index = 0;
    const std::vector<BattleReplayEvent>& events = _replay_data->events;
    while (_event_index < events.size() && events[_event_index].t <= clock_ms) {
        _views->apply_event_now(events[_event_index++]);
    }
    // Called once after the whole batch, and before the clock is shown.
    _views->finish_jump();
    _views->show_clock(clock_ms);
}

// Needs no check for a battle: the stop button is enabled only by load(), which _load_replay calls
// after storing the record.
void BattleReplayViewerWidget::_on_stopped() {
    _event_index = 0;
    _views->reset_to_scramble();
}

}  // namespace korvane
