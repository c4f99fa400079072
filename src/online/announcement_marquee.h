#pragma once

#include <QString>

namespace korvane {

// The scrolling of the lobby's announcement bar, as plain arithmetic: the text enters at
// the bar's right edge and moves left by a step each tick until it has left the bar
// entirely, then starts again at the right edge.
inline constexpr int MARQUEE_PERIOD_MS = 50;
inline constexpr int MARQUEE_STEP_PX = 2;

// The text that scrolls for a server message: two blanks, the megaphone, the message and
// two blanks. Shown as plain text.
QString marquee_text(const QString& message);

struct MarqueeStep {
    int offset = 0;  // pixels scrolled so far
    int indent = 0;  // the bar's indent: bar width minus offset (negative reads as none)
};

// One tick: the offset grows by the step and returns to 0 once it exceeds the text width
// plus the bar width.
MarqueeStep marquee_step(int offset, int text_width, int bar_width);

}  // namespace korvane
