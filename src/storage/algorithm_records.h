#pragma once

// Records of the algorithm database that cross the store's boundary: stored
// algorithms, algorithms with their place (export, import, built-in set), and
// the per-move colour runs kept with each algorithm.

#include "core/db_error.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// One colour run: a move token followed by one blank ("R' "), and its colour
// as a #RRGGBB text (upper- or lower-case digits).
using MoveColorRun = std::pair<std::string, std::string>;
// The colours of one algorithm, one run per move in order; empty when it has none.
using MoveColorRuns = std::vector<MoveColorRun>;

// One stored algorithm as read for one category. Records the tab makes
// without a store have no id and no sort order.
struct AlgRecord {
    std::optional<std::int64_t> id;
    std::string name;
    std::string moves;
    MoveColorRuns colors;
    std::string note;
    std::optional<std::int64_t> sort_order;
    friend bool operator==(const AlgRecord&, const AlgRecord&) = default;
};

// One algorithm with its place, as exported, imported and seeded.
struct AlgCollectionRecord {
    std::string cube_size;  // an AlgSizeKey such as "3x3" or "skewb"
    std::string method;
    std::string category;
    std::string name;
    std::string moves;
    std::optional<MoveColorRuns> colors;  // absent when the algorithm has none
    std::string note;
    // Absent in a built-in record (the bulk insert numbers it by its position)
    // and for a stored row whose sort order is NULL.
    std::optional<std::int64_t> sort_order;
    friend bool operator==(const AlgCollectionRecord&, const AlgCollectionRecord&) = default;
};

// One record of a collection file as read, any JSON value. Outside input is
// held in nlohmann's sorted-map form: a growing object never relocates the
// members it already holds (ordered_json copies them, recursing through their
// nesting, and looks each new key up linearly), so neither the depth nor the
// width of a hostile file costs more than its size.
using AlgFileRecord = nlohmann::json;

// What an import did with the records of a file.
struct AlgImportCounts {
    int inserted = 0;
    int skipped = 0;
    friend bool operator==(const AlgImportCounts&, const AlgImportCounts&) = default;
};

// alg_add or alg_update would give a category of a collection a second
// algorithm with the same name and moves; nothing was changed.
class AlgKeyConflict : public DbError {
public:
    using DbError::DbError;
};

// "#RRGGBB" with hexadecimal digits of either case.
bool is_rgb_color_text(std::string_view text);

// The runs held by a JSON value: an array of [text, #RRGGBB] arrays. Absent
// for any other value, also when one element does not fit; an empty array
// gives an empty list.
std::optional<MoveColorRuns> move_color_runs_from_json(const nlohmann::json& value);
nlohmann::ordered_json move_color_runs_to_json(const MoveColorRuns& runs);

}  // namespace korvane
