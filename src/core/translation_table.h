#pragma once

#include <cstddef>

namespace korvane::translation_data {

struct Row {
    const char* key;
    const char* en;
    const char* ja;
};

// The compiled-in table: one row per key, English and Japanese text.
extern const Row ROWS[];
extern const std::size_t ROW_COUNT;

}  // namespace korvane::translation_data
