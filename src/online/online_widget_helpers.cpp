#include "online/online_widget_helpers.h"

#include "core/cube_sizes.h"
#include "view3d/virtual_keyboard_widget.h"

#include <QSplitter>

namespace korvane {

bool apply_sizes(QSplitter* splitter, const std::vector<int>& stored) {
    if (stored.empty() || static_cast<int>(stored.size()) != splitter->count()) return false;
    bool any = false;
    for (const int s : stored) {
        if (s < 0) return false;
        any = any || s > 0;
    }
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

}  // namespace korvane
