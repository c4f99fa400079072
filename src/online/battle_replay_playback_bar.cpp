/*
 * Keeps a battle clock in milliseconds and shows it on a slider and a label. Timer ticks push it
 * forward, a released slider or seek_to places it, and stop returns it to 0. On each of these the
 * clock is set first and the signal follows, so a receiver that reads current_time_ms() gets the
 * new value. Until load() has supplied a length, playing, ticking and seeking do nothing.
 */
#include "online/battle_replay_playback_bar.h"

#include "core/translation_manager.h"
#include "online/battle_replay_viewer_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace korvane {

BattleReplayPlaybackBar::BattleReplayPlaybackBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("replay_playback"));
    _play_timer.setInterval(REPLAY_TICK_MS);
    connect(&_play_timer, &QTimer::timeout, this, &BattleReplayPlaybackBar::tick);

    auto* layout = new QVBoxLayout(this);
    // Laid out as if its rows sat in the play panel itself.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* controls = new QHBoxLayout;
    _play_button = new QPushButton(korvane::tr("online_replay_play"), this);
    _play_button->setObjectName(QStringLiteral("replay_play"));
    _play_button->setEnabled(false);
    _stop_button = new QPushButton(korvane::tr("online_replay_stop"), this);
    _stop_button->setObjectName(QStringLiteral("replay_stop"));
    _stop_button->setEnabled(false);
    auto* speed_label = new QLabel(korvane::tr("online_replay_speed") + QStringLiteral(":"), this);
    _speed_combo = new QComboBox(this);
    _speed_combo->setObjectName(QStringLiteral("replay_speed"));
    // Only the index of an entry is passed on, so the order here has to match REPLAY_SPEEDS.
    _speed_combo->addItems({QStringLiteral("0.25x"), QStringLiteral("0.5x"), QStringLiteral("1.0x"),
                            QStringLiteral("1.5x"), QStringLiteral("2.0x"), QStringLiteral("4.0x")});
    // Set before currentIndexChanged is connected, so _on_speed_changed does not run here. Index 2
    // is "1.0x", the value _speed already starts with.
    _speed_combo->setCurrentIndex(REPLAY_SPEED_DEFAULT_INDEX);
    _time_label = new QLabel(replay_clock_text(0, 0), this);
    _time_label->setObjectName(QStringLiteral("replay_time"));
    _time_label->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: bold;"));
    controls->addWidget(_play_button);
    controls->addWidget(_stop_button);
    controls->addWidget(speed_label);
    controls->addWidget(_speed_combo);
    controls->addStretch(1);
    controls->addWidget(_time_label);
    layout->addLayout(controls);

    _seek_slider = new QSlider(Qt::Horizontal, this);
    _seek_slider->setObjectName(QStringLiteral("replay_seek"));
    _seek_slider->setRange(0, REPLAY_SLIDER_MAX);
    layout->addWidget(_seek_slider);

    connect(_play_button, &QPushButton::clicked, this, &BattleReplayPlaybackBar::_on_play_pause);
    connect(_stop_button, &QPushButton::clicked, this, &BattleReplayPlaybackBar::_on_stop);
    connect(_speed_combo, &QComboBox::currentIndexChanged, this, &BattleReplayPlaybackBar::_on_speed_changed);
    connect(_seek_slider, &QSlider::sliderPressed, this, &BattleReplayPlaybackBar::_on_seek_start);
    connect(_seek_slider, &QSlider::sliderReleased, this, &BattleReplayPlaybackBar::_on_seek_end);
}

BattleReplayPlaybackBar::~BattleReplayPlaybackBar() { _play_timer.stop(); }

// Leaves the slider, the time label and the signals to the callers, and keeps _loaded and the
// length, so a stopped battle can be played again.
void BattleReplayPlaybackBar::_stop_state() {
    _is_playing = false;
    _play_timer.stop();
    _play_button->setText(korvane::tr("online_replay_play"));
    _current_time_ms = 0;
}

// Emits no signal: the owner resets its own views when it loads a battle. The chosen speed is kept
// for the next one.
void BattleReplayPlaybackBar::load(std::int64_t max_time_ms) {
    _stop_state();
    _loaded = true;
    _max_time_ms = max_time_ms;
    _play_button->setEnabled(true);
    _stop_button->setEnabled(true);
    _set_slider_quietly(0);
    _time_label->setText(replay_clock_text(0, _max_time_ms));
}

// Pausing leaves _current_time_ms alone, so the next press goes on from the same place.
void BattleReplayPlaybackBar::_on_play_pause() {
    if (_is_playing) {
        _play_timer.stop();
        _is_playing = false;
        _play_button->setText(korvane::tr("online_replay_play"));
        return;
    }
    if (!_loaded) return;
    _is_playing = true;
    _play_button->setText(korvane::tr("online_replay_pause"));
    _play_timer.start(REPLAY_TICK_MS);
}

void BattleReplayPlaybackBar::_on_speed_changed(int index) { _speed = replay_speed_of_index(index); }

void BattleReplayPlaybackBar::tick() {
    if (!_is_playing || !_loaded) return;
    _current_time_ms += replay_tick_step_ms(_speed);
    // The last step is cut to the length: at 96 of 100 ms, a step of 16 gives 112, which becomes
    // 100. Playing ends before advanced is emitted, so its receivers already see is_playing() as
    // false on that tick.
    if (_current_time_ms >= _max_time_ms) {
        _current_time_ms = _max_time_ms;
        _is_playing = false;
        _play_timer.stop();
        _play_button->setText(korvane::tr("online_replay_play"));
    }
    Q_EMIT advanced(_current_time_ms);
    _show_clock();
}

void BattleReplayPlaybackBar::_show_clock() {
    // A battle of length 0 has no position to work out, so the slider stays where it is.
    if (_max_time_ms > 0) _set_slider_quietly(replay_slider_value(_current_time_ms, _max_time_ms));
    _time_label->setText(replay_clock_text(_current_time_ms, _max_time_ms));
}

void BattleReplayPlaybackBar::_set_slider_quietly(int value) {
    // Keeps the slider from emitting valueChanged for a move made by code; the block ends with the
    // function.
    const QSignalBlocker block(_seek_slider);
    _seek_slider->setValue(value);
}

void BattleReplayPlaybackBar::_on_stop() {
    _stop_state();
    _set_slider_quietly(0);
    Q_EMIT stopped();
    _time_label->setText(replay_clock_text(0, _max_time_ms));
}

// _is_playing stays true while the timer rests: ticks cannot pull the slider from under the drag,
// and _on_seek_end can tell whether to go on.
void BattleReplayPlaybackBar::_on_seek_start() { _play_timer.stop(); }

void BattleReplayPlaybackBar::_on_seek_end() {
    if (!_loaded) return;
    seek_to(replay_seek_target(_seek_slider->value(), _max_time_ms));
    if (_is_playing) _play_timer.start(REPLAY_TICK_MS);
}

// Takes target_ms as given; the slider's range keeps _on_seek_end between 0 and the length.
// Playing or paused, that state is not changed.
void BattleReplayPlaybackBar::seek_to(std::int64_t target_ms) {
    if (!_loaded) return;
    _current_time_ms = target_ms;
    Q_EMIT jumped(target_ms);
    _show_clock();
}

}  // namespace korvane
