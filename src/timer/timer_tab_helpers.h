#pragma once

#include <QFont>
#include <QString>

#include <cstddef>
#include <vector>

namespace korvane {

// Small pieces the Timer tab and its panels share.

// Grey of captions and of the status line, before a theme says otherwise.
QString timer_dim_colour();
// The application font at point_size.
QFont timer_sized_font(int point_size, bool bold);

// Sizes under `key` of splitter_sizes when they are at least `count` non-negative integers.
std::vector<int> stored_splitter_sizes(const char* key, std::size_t count);
// Writes the sizes under `key` of splitter_sizes and saves the settings.
void store_splitter_sizes(const char* key, const std::vector<int>& sizes);

}  // namespace korvane
