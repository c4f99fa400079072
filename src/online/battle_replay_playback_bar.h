#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace korvane {

// The replay viewer's timeline: play/pause, stop, the speed, the clock text and
// the seek slider, with the battle clock they drive. The clock moves by a fixed
// step per tick of the play timer, 16 ms times the speed, not by the time that
// passed; tests call tick() themselves. The bar says where the clock went; what
// happens at a time is up to its owner. GUI thread only.
class BattleReplayPlaybackBar : public QWidget {
    Q_OBJECT

public:
    explicit BattleReplayPlaybackBar(QWidget* parent = nullptr);
    ~BattleReplayPlaybackBar() override;

    const QTimer& play_timer() const { return _play_timer; }
    bool is_playing() const { return _is_playing; }
    std::int64_t current_time_ms() const { return _current_time_ms; }
    std::int64_t max_time_ms() const { return _max_time_ms; }
    double speed() const { return _speed; }

    // A battle of that length is loaded: stopped at 0, the buttons on.
    void load(std::int64_t max_time_ms);
    // One step of the play timer.
    void tick();
    // Jumps to target_ms (nothing before a load).
    void seek_to(std::int64_t target_ms);

signals:
    // The clock moved forward while playing, to clock_ms.
    void advanced(std::int64_t clock_ms);
    // The clock jumped to clock_ms: what happened before it is to be shown at once.
    void jumped(std::int64_t clock_ms);
    // Stop was pressed: back to the start.
    void stopped();

private:
    void _on_play_pause();
    void _on_stop();
    void _on_speed_changed(int index);
    void _on_seek_start();
    void _on_seek_end();
    // Not playing, the clock at 0.
    void _stop_state();
    void _show_clock();
    void _set_slider_quietly(int value);

    bool _loaded = false;
    bool _is_playing = false;
    std::int64_t _current_time_ms = 0;
    std::int64_t _max_time_ms = 0;
    double _speed = 1.0;
    QTimer _play_timer;

    QPushButton* _play_button = nullptr;
    QPushButton* _stop_button = nullptr;
    QComboBox* _speed_combo = nullptr;
    QLabel* _time_label = nullptr;
    QSlider* _seek_slider = nullptr;
};

}  // namespace korvane
