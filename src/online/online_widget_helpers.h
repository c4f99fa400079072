#pragma once

#include "online/visible_server_text.h"
#include "widgets/plain_label.h"

#include <QString>

#include <string>
#include <vector>

class QSplitter;
class QWidget;

namespace korvane {

class VirtualKeyboardWidget;

// Small helpers shared by the Online tab's widgets.

// Text from the server (a name, a room name, a reason) as it is shown.
inline QString qtext(const std::string& text) { return visible_server_text(text); }
inline std::string utf8(const QString& text) { return text.toStdString(); }

// Outside text (a name) for a Qt text that takes '&' as a shortcut mark: a group-box or
// tab title, a button, check-box, menu entry or form label. Every '&' is doubled, so the
// text shows as it is and no character after it becomes a shortcut.
QString literal_title(const QString& text);

// Stored splitter sizes apply only when they fit: one non-negative size per pane, not all
// zero. Returns whether they were applied.
bool apply_sizes(QSplitter* splitter, const std::vector<int>& stored);

std::vector<int> sizes_of(const QSplitter* splitter);

// The keyboard's puzzle for a room: the type of a special code, else a cube of the size.
void set_keyboard_puzzle(VirtualKeyboardWidget* keyboard, int cube_size);

// Out of its layout and out of sight at once; destroyed once control is back in the
// event loop, since the widget may be the sender of the signal being handled. Null is
// let be.
void retire(QWidget* widget);

// The frame of a competitor's group box on the battle screen, in the competitor's colour;
// with title_px the title in that pixel size.
QString battle_group_style(const QString& color, int border_px, int title_px = 0);

}  // namespace korvane
