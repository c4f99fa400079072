#include "online/announcement_bar.h"

#include "online/announcement_marquee.h"
#include "online/online_network_manager.h"
#include "protocol/online_payloads.h"

#include <QFontMetrics>
#include <QLayout>

namespace korvane {

AnnouncementBar::AnnouncementBar(Scroll scroll, QWidget* parent) : QLabel(parent), _scroll(scroll) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(28);
    // The bar takes the width it is given: the text and the moving indent would otherwise
    // widen its minimum, and with it the window, at every step.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    hide();
    set_timer(std::make_unique<QtIntervalTimer>());
}

AnnouncementBar::~AnnouncementBar() {
    if (_timer) _timer->stop();
}

void AnnouncementBar::follow(OnlineNetworkManager* network) {
    connect(network, &OnlineNetworkManager::announcement_received, this, [this](const OnlinePayload& payload) {
        show_message(QString::fromStdString(Announcement::from_payload(payload).message));
    });
}

void AnnouncementBar::set_timer(std::unique_ptr<IntervalTimer> timer) {
    const bool was_active = scrolling();
    if (_timer) _timer->stop();
    _timer = std::move(timer);
    _timer->set_callback([this] { _on_tick(); });
    if (was_active) _timer->start(MARQUEE_PERIOD_MS);
}

void AnnouncementBar::show_message(const QString& message) {
    if (message.isEmpty()) {
        withdraw();
        return;
    }
    _text = marquee_text(message);
    _offset = 0;
    // An indent left by an earlier scroll would push a short text out of place.
    if (_scroll == Scroll::WHEN_TOO_LONG) setIndent(-1);
    setText(_text);
    if (isHidden()) {
        show();
        // A bar that was hidden has no width of its own yet; lay its parent out now.
        if (parentWidget() && parentWidget()->layout()) parentWidget()->layout()->activate();
    }
    // In the lobby a new text, also one replacing another mid-scroll, enters at the right edge.
    if (_scroll == Scroll::ALWAYS) setIndent(width());
    if (!_timer->is_active()) {
        _offset = 0;
        _timer->start(MARQUEE_PERIOD_MS);
    }
}

void AnnouncementBar::withdraw() {
    if (_timer) _timer->stop();
    _text.clear();
    _offset = 0;
    clear();
    hide();
}

void AnnouncementBar::_on_tick() {
    if (_text.isEmpty()) {
        _timer->stop();
        return;
    }
    ensurePolished();
    const int text_width = QFontMetrics(font()).horizontalAdvance(_text);
    const int bar_width = width();
    if (_scroll == Scroll::WHEN_TOO_LONG && text_width <= bar_width) {
        setIndent(-1);
        setText(_text);
        _timer->stop();
        return;
    }
    const MarqueeStep step = marquee_step(_offset, text_width, bar_width);
    _offset = step.offset;
    // A negative indent is the label's default, which for this frameless bar is none: the
    // text then rests at the left edge until the offset wraps.
    setIndent(step.indent);
    setText(_text);
}

}  // namespace korvane
