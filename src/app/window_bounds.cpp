#include "app/window_bounds.h"

#include <algorithm>

namespace korvane {

QSize bounded_window_size(QSize stored, QSize minimum, QRect available) {
    const int max_width = available.isValid() ? available.width() : MAX_WINDOW_EDGE;
    const int max_height = available.isValid() ? available.height() : MAX_WINDOW_EDGE;
    const auto bound = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
    return {bound(stored.width(), minimum.width(), std::max(minimum.width(), max_width)),
            bound(stored.height(), minimum.height(), std::max(minimum.height(), max_height))};
}

}  // namespace korvane
