#include "core/big_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

namespace korvane {
namespace {

// Sizes on both sides of the mapped-block threshold, so that growing and shrinking a vector
// hands blocks between the heap and the mapping: each block must go back the way it came.
TEST(BigBlockAllocator, vectors_keep_their_values_across_the_mapping_threshold) {
    constexpr std::size_t edge = BIG_BLOCK_BYTES / sizeof(std::int64_t);
    const std::size_t sizes[] = {0, 1, edge - 1, edge, edge + 1, 3 * edge};
    for (std::size_t n : sizes) {
        SCOPED_TRACE(n);
        BigVector<std::int64_t> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<std::int64_t>(i) * 3);
        ASSERT_EQ(v.size(), n);
        for (std::size_t i = 0; i < n; i += 4097) EXPECT_EQ(v[i], static_cast<std::int64_t>(i) * 3);
        if (n > 0) {
            EXPECT_EQ(v.back(), static_cast<std::int64_t>(n - 1) * 3);
        }
        BigVector<std::int64_t> copy(v);
        v.clear();
        v.shrink_to_fit();
        EXPECT_EQ(std::accumulate(copy.begin(), copy.end(), std::int64_t{0}),
                  static_cast<std::int64_t>(3 * (n * (n == 0 ? 0 : n - 1) / 2)));
    }
}

}  // namespace
}  // namespace korvane
