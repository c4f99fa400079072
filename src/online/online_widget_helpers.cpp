/*
 * Stateless widget helpers for title text, splitter sizes, the keyboard's puzzle, widget removal
 * and group box styling.
 */
#include "online/online_widget_helpers.h"

#include "core/cube_sizes.h"
#include "view3d/virtual_keyboard_widget.h"

#include <QSplitter>
#include <QWidget>

namespace korvane {

QString literal_title(const QString& text) {
    QString doubled = text;
    // Qt takes a single & in a title as a shortcut marker, so "R&D" becomes "R&&D" to show as
    // typed.
    return doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool apply_sizes(QSplitter* splitter, const std::vector<int>& stored) {
    if (stored.empty() || static_cast<int>(stored.size()) != splitter->count()) return false;
    bool any = false;
    for (const int s : stored) {
        if (s < 0) return false;
        any = any || s > 0;
    }
    // {0, 300} passes, as one pane may be collapsed, but {0, 0} is refused; every refusal comes
    // before setSizes, so the splitter then stays as it was.
    if (!any) return false;
    splitter->setSizes(QList<int>(stored.begin(), stored.end()));
    return true;
}

std::vector<int> sizes_of(const QSplitter* splitter) {
    const QList<int> sizes = splitter->sizes();
    return {sizes.begin(), sizes.end()};
}

void set_keyboard_puzzle(VirtualKeyboardWidget* keyboard, int cube_size) {
    const auto special = CUBE_SIZE_TO_PUZZLE.find(cube_size);
    if (special != CUBE_SIZE_TO_PUZZLE.end())
        keyboard->set_puzzle_type(special->second, cube_size);
    else
        keyboard->set_puzzle_type("cube", cube_size);
}

void retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    // The widget leaves its parent at once, but deletion waits for the event loop, so a slot of
    // its own signal can call this.
    widget->setParent(nullptr);
    widget->deleteLater();
}

QString battle_group_style(const QString& color, int border_px, int title_px) {
    // The single arg(color) fills both %2 places, border and title.
    QString style = QStringLiteral("QGroupBox { border: %1px solid %2; border-radius: 4px; margin-top: 12px; }"
                                   "QGroupBox::title { color: %2; subcontrol-origin: margin; left: 6px; }")
                        .arg(border_px)
                        .arg(color);
    if (title_px > 0) style += QStringLiteral("QGroupBox::title { font-size: %1px; }").arg(title_px);
    return style;
}

}  // namespace korvane
