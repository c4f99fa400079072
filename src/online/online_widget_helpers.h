#pragma once

#include "widgets/plain_label.h"

#include <QString>

#include <string>
#include <vector>

class QSplitter;
class QWidget;

namespace korvane {

class VirtualKeyboardWidget;

// Small helpers shared by the Online tab's widgets.

inline QString qtext(const std::string& text) { return QString::fromStdString(text); }
inline std::string utf8(const QString& text) { return text.toStdString(); }

// Stored splitter sizes apply only when they fit: one non-negative size per pane, not all
// zero. Returns whether they were applied.
bool apply_sizes(QSplitter* splitter, const std::vector<int>& stored);

std::vector<int> sizes_of(const QSplitter* splitter);

// The keyboard's puzzle for a room: the type of a special code, else a cube of the size.
void set_keyboard_puzzle(VirtualKeyboardWidget* keyboard, int cube_size);

}  // namespace korvane
