#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace korvane {

// The pane sizes to give a splitter of pane_count panes from the map of saved splitter
// sizes: the list saved under key when it holds exactly pane_count whole pixel sizes
// (0 to 100000), otherwise fallback. A list from an older layout or a hand-edited file
// would give panes to the wrong widgets, so anything else falls back as a whole.
std::vector<int> choose_splitter_sizes(const nlohmann::ordered_json& saved, const std::string& key,
                                       std::size_t pane_count, const std::vector<int>& fallback);

}  // namespace korvane
