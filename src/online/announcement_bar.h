#pragma once

#include "online/interval_timer.h"

#include <QLabel>
#include <QString>

#include <memory>

namespace korvane {

// The one-line bar that scrolls the server's announcement, shared by the lobby and the
// battle screen. It is hidden while no announcement stands; the owner gives it its name
// and style. The two screens differ in one point: the lobby scrolls every text, also one
// that fits; the battle screen lets a text that fits stand still.
class OnlineNetworkManager;

class AnnouncementBar : public QLabel {
    Q_OBJECT
public:
    enum class Scroll { ALWAYS, WHEN_TOO_LONG };

    explicit AnnouncementBar(Scroll scroll, QWidget* parent = nullptr);
    ~AnnouncementBar() override;

    // A non-empty message starts (or goes on) scrolling it; an empty one withdraws it.
    void show_message(const QString& message);
    // Shows every announcement the client receives from now on.
    void follow(OnlineNetworkManager* network);
    // Stops the scrolling and empties and hides the bar.
    void withdraw();
    // Replaces the timer that scrolls the text (tests step theirs by hand); a running
    // scroll goes on with the new one.
    void set_timer(std::unique_ptr<IntervalTimer> timer);
    bool scrolling() const { return _timer && _timer->is_active(); }

private:
    void _on_tick();

    Scroll _scroll;
    std::unique_ptr<IntervalTimer> _timer;
    QString _text;
    int _offset = 0;
};

}  // namespace korvane
