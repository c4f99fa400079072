#include "storage/id_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace korvane {
namespace {

struct BitmapCase {
    const char* name;
    std::int64_t low;
    std::int64_t span;
    std::vector<std::int64_t> inserted;
    std::vector<std::int64_t> ascending;  // what the set holds, in id order
};

// Ids at the edges of the 64-bit words, repeats, and ids outside the room.
TEST(IdBitmap, holds_each_id_of_its_room_once_and_walks_them_in_either_order) {
    const BitmapCase cases[] = {
        {"empty", 1, 10, {}, {}},
        {"word_edges", 1, 300, {64, 1, 65, 128, 129, 300, 192}, {1, 64, 65, 128, 129, 192, 300}},
        {"repeats_count_once", 5, 20, {7, 7, 9, 7}, {7, 9}},
        {"outside_the_room_left_out", 100, 64, {99, 100, 163, 164, -5}, {100, 163}},
        {"negative_low", -70, 140, {-70, -7, 0, 69}, {-70, -7, 0, 69}},
    };
    for (const BitmapCase& c : cases) {
        SCOPED_TRACE(c.name);
        IdBitmap bits(c.low, c.span);
        for (const std::int64_t id : c.inserted) bits.insert(id);
        EXPECT_EQ(bits.count(), static_cast<std::int64_t>(c.ascending.size()));
        std::vector<std::int64_t> up, down;
        bits.for_each(false, [&](std::int64_t id) { up.push_back(id); });
        bits.for_each(true, [&](std::int64_t id) { down.push_back(id); });
        EXPECT_EQ(up, c.ascending);
        EXPECT_EQ(down, std::vector<std::int64_t>(c.ascending.rbegin(), c.ascending.rend()));
        for (std::int64_t id = c.low - 2; id < c.low + c.span + 2; ++id) {
            const bool held = std::find(c.ascending.begin(), c.ascending.end(), id) != c.ascending.end();
            EXPECT_EQ(bits.contains(id), held) << id;
        }
    }
}

}  // namespace
}  // namespace korvane
