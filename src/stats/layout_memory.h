// Sizes of the statistics pages' splitters and log columns, kept in the settings
// under a key per page and saved the moment the user changes them.
#pragma once

#include <vector>

class QSplitter;

namespace korvane {

// Sets the splitter to the two sizes stored under key (fallback when the entry is
// missing or odd) and stores its sizes under key whenever the user moves it.
void keep_splitter_sizes(QSplitter& splitter, const char* key, const std::vector<int>& fallback);

// The widths stored under key in column_widths, or nothing unless at least `columns`
// of them read as widths.
std::vector<int> stored_column_widths(const char* key, int columns);
// Stores the first `columns` widths under key and saves the settings.
void store_column_widths(const char* key, const std::vector<int>& widths);

}  // namespace korvane
