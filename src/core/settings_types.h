#pragma once

#include "core/custom_stats_item.h"
#include "core/ordered_map.h"

#include <memory>
#include <string>
#include <vector>

namespace korvane {

// An immutable copy of the NxNxN face colours that the GUI thread takes and hands to a
// worker thread (the scramble thread colours its cube models with it). Copies share
// the same immutable table and may be read from any thread.
class ColorSnapshot {
public:
    ColorSnapshot();  // the default colours
    explicit ColorSnapshot(FaceColorMap colors);
    // The colour of a face letter, "#808080" for a letter not in the table.
    std::string get_color(const std::string& face) const;
    const FaceColorMap& colors() const { return *_colors; }

private:
    std::shared_ptr<const FaceColorMap> _colors;
};

// What the statistics thread reads of the settings, copied on the GUI thread.
struct StatsSettingsSnapshot {
    std::string stats_calc_mode;
    std::vector<CustomStatsItem> custom_stats_items;
    bool dark_mode = true;  // colours of the statistics HTML
};

}  // namespace korvane
