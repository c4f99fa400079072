#include "online/announcement_marquee.h"

#include "online/visible_server_text.h"

namespace korvane {

QString marquee_text(const QString& message) {
    return QStringLiteral("  ") + QString::fromUtf8("📢 ") + visible_server_text(message) + QStringLiteral("  ");
}

MarqueeStep marquee_step(int offset, int text_width, int bar_width) {
    MarqueeStep step;
    step.offset = offset + MARQUEE_STEP_PX;
    if (step.offset > text_width + bar_width) step.offset = 0;
    step.indent = bar_width - step.offset;
    return step;
}

}  // namespace korvane
