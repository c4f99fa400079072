/*
 * Runs bounded_window_size over a table of stored sizes and screen rectangles, with one minimum of
 * 800 by 500 for the whole table. The rows share a single EXPECT_EQ, so SCOPED_TRACE is what puts
 * the row's name into a failure.
 */
#include "app/window_bounds.h"

#include <gtest/gtest.h>

#include <climits>

namespace korvane {
namespace {

TEST(WindowBounds, the_stored_size_is_kept_within_the_screen_and_the_minimum) {
    struct Case {
        const char* name;
        QSize stored;
        QRect available;
        QSize expected;
    };
    const QSize minimum(800, 500);
    const QRect desktop(0, 0, 1920, 1040);
    // The minimum wins over the screen: 1200x800 on a 640x480 screen gives 800x500. Only the
    // screen's width and height limit the size, not its offset.
    const Case cases[] = {
        {"fits", {1200, 800}, desktop, {1200, 800}},
        {"the whole screen", {1920, 1040}, desktop, {1920, 1040}},
        {"taller than any screen", {1200, INT_MAX}, desktop, {1200, 1040}},
        {"wider than the screen", {100000, 800}, desktop, {1920, 800}},
        {"below the minimum", {0, -5}, desktop, {800, 500}},
        {"lowest int", {INT_MIN, INT_MIN}, desktop, {800, 500}},
        {"a screen offset from the origin", {3000, 3000}, QRect(1920, 200, 1280, 1000), {1280, 1000}},
        {"a screen smaller than the minimum", {1200, 800}, QRect(0, 0, 640, 480), {800, 500}},
        {"no screen", {INT_MAX, 600}, QRect(), {MAX_WINDOW_EDGE, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bounded_window_size(c.stored, minimum, c.available), c.expected);
    }
}

}  // namespace
}  // namespace korvane
